/*
 * Reports fatal X and Xt errors on stderr and ends the process with abort. One call installs three
 * handlers: for protocol errors sent by the server, for a lost connection, and for fatal toolkit
 * errors. Only the protocol error handler has a request to describe, and it turns the major opcode
 * into a name through a constant table. No handler returns to its caller, so code after a failed
 * request cannot count on recovering.
 */
#include "motif/widgets/RwErrorHandlers.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Core protocol requests 2 (ChangeWindowAttributes) to 119 (GetModifierMapping).
const char* const kRequestNames[] = {
    "X_ChangeWindowAttributes",
    "X_GetWindowAttributes",
    "X_DestroyWindow",
    "X_DestroySubwindows",
    "X_ChangeSaveSet",
    "X_ReparentWindow",
    "X_MapWindow",
    "X_MapSubwindows",
    "X_UnmapWindow",
    "X_UnmapSubwindows",
    "X_ConfigureWindow",
    "X_CirculateWindow",
    "X_GetGeometry",
    "X_QueryTree",
    "X_InternAtom",
    "X_GetAtomName",
    "X_ChangeProperty",
    "X_DeleteProperty",
    "X_GetProperty",
    "X_ListProperties",
    "X_SetSelectionOwner",
    "X_GetSelectionOwner",
    "X_ConvertSelection",
    "X_SendEvent",
    "X_GrabPointer",
    "X_UngrabPointer",
    "X_GrabButton",
    "X_UngrabButton",
    "X_ChangeActivePointerGrab",
    "X_GrabKeyboard",
    "X_UngrabKeyboard",
    "X_GrabKey",
    "X_UngrabKey",
    "X_AllowEvents",
    "X_GrabServer",
    "X_UngrabServer",
    "X_QueryPointer",
    "X_GetMotionEvents",
    "X_TranslateCoords",
    "X_WarpPointer",
    "X_SetInputFocus",
    "X_GetInputFocus",
    "X_QueryKeymap",
    "X_OpenFont",
    "X_CloseFont",
    "X_QueryFont",
    "X_QueryTextExtents",
    "X_ListFonts",
    "X_ListFontsWithInfo",
    "X_SetFontPath",
    "X_GetFontPath",
    "X_CreatePixmap",
    "X_FreePixmap",
    "X_CreateGC",
    "X_ChangeGC",
    "X_CopyGC",
    "X_SetDashes",
    "X_SetClipRectangles",
    "X_FreeGC",
    "X_ClearArea",
    "X_CopyArea",
    "X_CopyPlane",
    "X_PolyPoint",
    "X_PolyLine",
    "X_PolySegment",
    "X_PolyRectangle",
    "X_PolyArc",
    "X_FillPoly",
    "X_PolyFillRectangle",
    "X_PolyFillArc",
    "X_PutImage",
    "X_GetImage",
    "X_PolyText8",
    "X_PolyText16",
    "X_ImageText8",
    "X_ImageText16",
    "X_CreateColormap",
    "X_FreeColormap",
    "X_CopyColormapAndFree",
    "X_InstallColormap",
    "X_UninstallColormap",
    "X_ListInstalledColormaps",
    "X_AllocColor",
    "X_AllocNamedColor",
    "X_AllocColorCells",
    "X_AllocColorPlanes",
    "X_FreeColors",
    "X_StoreColors",
    "X_StoreNamedColor",
    "X_QueryColors",
    "X_LookupColor",
    "X_CreateCursor",
    "X_CreateGlyphCursor",
    "X_FreeCursor",
    "X_RecolorCursor",
    "X_QueryBestSize",
    "X_QueryExtension",
    "X_ListExtensions",
    "X_ChangeKeyboardMapping",
    "X_GetKeyboardMapping",
    "X_ChangeKeyboardControl",
    "X_GetKeyboardControl",
    "X_Bell",
    "X_ChangePointerControl",
    "X_GetPointerControl",
    "X_SetScreenSaver",
    "X_GetScreenSaver",
    "X_ChangeHosts",
    "X_ListHosts",
    "X_SetAccessControl",
    "X_SetCloseDownMode",
    "X_KillClient",
    "X_RotateProperties",
    "X_ForceScreenSaver",
    "X_SetPointerMapping",
    "X_GetPointerMapping",
    "X_SetModifierMapping",
    "X_GetModifierMapping",
};
// Opcode minus this gives the table index: 2 is entry 0 and 119 is entry 117. Entries must stay in
// opcode order without gaps, or later names shift.
const int kFirstNamedRequest = 2;
const int kNamedRequests = static_cast<int>(sizeof(kRequestNames) / sizeof(kRequestNames[0]));

}  // namespace

const char* RwRequestName(int majorCode)
{
    if (majorCode >= kFirstNamedRequest && majorCode < kFirstNamedRequest + kNamedRequests)
        return kRequestNames[majorCode - kFirstNamedRequest];
    // The core protocol leaves 120 to 126 unassigned, so this last core request stands apart from
    // the table.
    if (majorCode == 127)
        return "X_NoOperation";
    // Extension requests end here too: their major opcodes, from 128 up, are assigned by the
    // server at run time.
    return "Unknown";
}

void RwInstallErrorHandlers(XtAppContext app)
{
    // The two Xlib handlers serve every display of the process; the handlers they replace are not
    // kept.
    XSetErrorHandler(RwXErrorHandler);
    XSetIOErrorHandler(RwXIOErrorHandler);
    XtAppSetErrorHandler(app, RwXtErrorHandler);
}

// Xlib buffers requests, so this may run long after the failing call, and the stack at the abort
// can show an unrelated one. The serial number tells which request it was.
int RwXErrorHandler(Display* display, XErrorEvent* error)
{
    char text[256];
    // Keeps the buffer a valid string even if no text is written to it.
    text[0] = '\0';
    XGetErrorText(display, error->error_code, text, sizeof(text));
    std::fprintf(stderr, "\nX Error of failed request:   %s\n", text);
    std::fprintf(stderr, "  Major opcode of failed request:   %d (%s)\n", error->request_code,
                 RwRequestName(error->request_code));
    std::fprintf(stderr, "  Serial number of failed request:   %lu\n", error->serial);
    // abort need not flush stdio streams.
    std::fflush(stderr);
    std::abort();
}

// Xlib would exit the process if this returned; aborting first leaves the stack for a core dump.
int RwXIOErrorHandler(Display*)
{
    // The 12 is the length of the literal, both newlines included, and must change with it.
    std::fwrite("\nX IO-Error\n", 1, 12, stderr);
    std::fflush(stderr);
    std::abort();
}

void RwXtErrorHandler(String message)
{
    std::fprintf(stderr, "\nXtError\n%s\n", message);
    std::fflush(stderr);
    std::abort();
}
