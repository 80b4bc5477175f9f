// Repainting a widget at once, without waiting for the server's exposures.
#ifndef RW_REDRAW_WIDGET_H
#define RW_REDRAW_WIDGET_H

#include <Xm/Xm.h>

// Calls the class's expose procedure for the whole widget; nothing without a window.
void RwRedrawWidget(Widget w);
// Clears the window first (without exposures).
void RwClearAndRedrawWidget(Widget w);

#endif
