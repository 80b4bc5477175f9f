// The lowest layer of the Motif widget library: process-wide style values,
// colours derived from the widgets' own, X resources through the Xt
// converters, widget lookup and single resources, cursors, the event-loop
// steps of modal waits, the window manager's close protocol and the editable
// look of text fields.
#ifndef RW_BASICS_H
#define RW_BASICS_H

#include <Xm/Xm.h>

#include "base/RtStr.h"

// ---- Style ----

int RwShadowThickness();
void RwSetShadowThickness(int thickness);
int RwHighlightThickness();
void RwSetHighlightThickness(int thickness);
bool RwCompactLayout();
void RwSetCompactLayout(bool compact);
bool RwCompactListLayout();
void RwSetCompactListLayout(bool compact);

void RwStyleToggleButton(Widget toggle, bool setShadow);
void RwStyleScrolledWindow(Widget scrolledWindow);

// ---- Colours (components 0..1; packed colours 0x00BBGGRR) ----

void RwPixelToRGB(Widget w, Pixel pixel, float* r, float* g, float* b);
float RwLuminance(Widget w, Pixel pixel);
bool RwIsLightColor(Widget w, Pixel pixel);
bool RwIsLightBackground(Widget w);
bool RwIsLightForeground(Widget w);
// 40 % black (toBlack) or white, 60 % the pixel's colour.
Pixel RwShadeColor(Widget w, Pixel pixel, bool toBlack);
// The pixel when it stands out from the widget's foreground by more than
// half the luminance range, else a shade of it.
Pixel RwContrastColor(Widget w, Pixel pixel);
// Components 0..255; values outside are clamped.
Pixel RwPixelFromRGB(Widget w, int r, int g, int b);
// On failure the black pixel of the default screen.
Pixel RwStringToPixel(Widget w, const char* colour);
// Null on failure.
const char* RwPixelToString(Widget w, Pixel pixel);

// ---- Resources (bare names, looked up as <class>.<name>) ----

char* RwFullResourceName(Widget w, const char* name);  // malloc'd
bool RwHasResource(Widget w, const char* name);
const char* RwGetStrResource(Widget w, const char* name);  // aborts when absent
char* RwGetTrimmedStrResource(Widget w, const char* name);  // malloc'd
int RwGetIntResource(Widget w, const char* name);
float RwGetFloatResource(Widget w, const char* name);
bool RwGetBoolResource(Widget w, const char* name);
Pixel RwGetPixelResource(Widget w, const char* name);
XColor RwGetColorResource(Widget w, const char* name);
void RwGetRGBResource(Widget w, const char* name, short* r, short* g, short* b);
int RwGetPackedColorResource(Widget w, const char* name);
bool RwNamedColorResource(Widget w, const char* name, const char* resourceClass, Pixel* out);

// ---- Widgets and values ----

// Aborts when nothing has the name.
Widget RwWidgetByName(Widget w, const char* name);
bool RwWidgetExists(Widget w, const char* name);
void RwSetValue(Widget w, const char* resource, XtArgVal value);
void RwGetValue(Widget w, const char* resource, void* out);
void RwGetSize(Widget w, Dimension* width, Dimension* height);
void RwSetLabel(Widget w, const char* text);
void RwSetIntLabel(Widget w, int value);
void RwSetLabelf(Widget w, const char* format, ...) RT_PRINTF_FORMAT(2, 3);
void RwSetDialogTitle(Widget w, const char* text);

// ---- Cursors ----

void RwSetCursor(Widget w, int fontCursorShape);
void RwUnsetCursor(Widget w);
void RwSetBlankCursor(Widget w);

// ---- Event loop ----

void RwFlushEvents(XtAppContext app);
void RwSync(Widget w);
void RwUpdateDisplay(XtAppContext app, Widget w);
void RwUpdateDisplay(Widget w);
void RwManageAndWait(Widget w);
// False when an ancestor of w that is not a shell is unmanaged.
bool RwIsShowing(Widget w);
// Runs events until *done is set (true) or w stops showing (false).
bool RwWaitUntil(Widget w, int* done);
int RwModalDepth();
// Refuses every drag the toolkit would start on the display of w: the
// programs offer no drag and drop, and a drag start holds the pointer,
// keyboard and server while it runs its own loop, so a modal box opened
// inside it (a field validated as it loses the focus) cannot be answered
// and the drag's state is stale when it returns.
void RwRefuseDrags(Widget w);

// ---- Window manager ----

void RwAddProtocolCallback(Widget shell, Atom protocol, XtCallbackProc callback,
                           XtPointer closure);
void RwAddDeleteWindowCallback(Widget shell, XtCallbackProc callback, XtPointer closure);
Window RwFrameWindow(Widget w);

struct RwGeometry {
    int x;
    int y;
    int width;
    int height;
};
RwGeometry RwFrameGeometry(Widget w);

// ---- Text appearance ----

bool RwEditableBackground(Pixel* out, Widget w, bool editable);
void RwSetBackground(Widget w, Pixel background);
void RwSetSensitive(Widget w, bool sensitive);
void RwSetTextFieldEditable(Widget textField, bool editable);
void RwSetTextEditable(Widget text, bool editable);
void RwSetScrolledTextEditable(Widget text, bool editable);
bool RwIsEditable(Widget w);

#endif
