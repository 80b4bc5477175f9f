// Handlers for X and Xt errors that report the failed request and abort, so
// that a core dump shows where the program stood.
#ifndef RW_ERROR_HANDLERS_H
#define RW_ERROR_HANDLERS_H

#include <X11/Intrinsic.h>

void RwInstallErrorHandlers(XtAppContext app);
int RwXErrorHandler(Display* display, XErrorEvent* error);
int RwXIOErrorHandler(Display* display);
// Declared not to return, as Xt wants of its error handlers.
_X_NORETURN void RwXtErrorHandler(String message);

// "X_" and the core protocol's name of a major opcode, or "Unknown".
const char* RwRequestName(int majorCode);

#endif
