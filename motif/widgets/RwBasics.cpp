/*
 * Gathers the helpers other widget code uses for style settings, colours, resources, labels,
 * cursors, nested event loops, window manager hooks and the look of text widgets. Colour queries
 * rest on Xt's type converters, and the editable look is built on top of them: a background is
 * looked up, set against the foreground, and its shadows derived. Style values, the cursor list,
 * parsed translation tables and the modal depth are process-wide statics without locking. Several
 * functions dispatch events, so callbacks can run before they return.
 */
#include "motif/widgets/RwBasics.h"

#include <X11/Xresource.h>
#include <X11/cursorfont.h>
#include <Xm/Display.h>
#include <Xm/Protocols.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/RtCStr.h"
#include "base/RtColor.h"
#include "base/RtDirConfig.h"
#include "base/RtTimedEvent.h"
#include "motif/widgets/RwXmStr.h"

namespace {

int gShadowThickness = 2;
int gHighlightThickness = 2;
int gCompactLayout = 0;
int gCompactListLayout = 0;
int gModalDepth = 0;

// Entries are keyed by display and shape, because a cursor id means something just on the display
// that made it.
struct CachedCursor {
    Display* display;
    int shape;
    Cursor cursor;
    CachedCursor* next;
};
CachedCursor* gCursors = nullptr;

XtTranslations gFieldEditable = nullptr;
XtTranslations gFieldReadOnly = nullptr;
XtTranslations gTextEditable = nullptr;
XtTranslations gTextReadOnly = nullptr;

// Xt's handler ends the process (Xt itself cannot go on after a handler that
// returns); the values after the call are for the record.
void appError(Widget w, const char* message)
{
    XtAppError(XtWidgetToApplicationContext(w), RtUnconst(message));
}

XtTranslations cachedTable(XtTranslations* table, const char* text)
{
    // Parsed on first use and kept, so a slot must belong to a single text: later calls return the
    // stored table whatever text they pass.
    if (*table == nullptr)
        *table = XtParseTranslationTable(text);
    return *table;
}

// Runs an Xt conversion from a value of the given size; false on failure.
bool convert(Widget w, const char* fromType, XtPointer fromAddr, unsigned fromSize,
             const char* toType, XtPointer toAddr, unsigned toSize)
{
    // Xt writes the result into the caller's storage and fails when toSize is too small for it, so
    // the sizes must be those of the real variables.
    XrmValue from;
    from.addr = static_cast<XPointer>(fromAddr);
    from.size = fromSize;
    XrmValue to;
    to.addr = static_cast<XPointer>(toAddr);
    to.size = toSize;
    return XtConvertAndStore(w, fromType, &from, toType, &to) != False;
}

bool convertString(Widget w, const char* text, const char* toType, XtPointer toAddr,
                   unsigned toSize)
{
    // The size includes the terminating null, as Xt expects for string sources.
    return convert(w, XtRString, const_cast<char*>(text),
                   static_cast<unsigned>(std::strlen(text) + 1), toType, toAddr, toSize);
}

bool pixelToColor(Widget w, Pixel pixel, XColor* color)
{
    std::memset(color, 0, sizeof(*color));
    if (convert(w, XtRPixel, &pixel, sizeof(pixel), XtRColor, color, sizeof(*color)))
        return true;
    appError(w, "RwGetColorResource: Pixel to Color conversion failed.");
    std::memset(color, 0, sizeof(*color));
    return false;
}

Pixel blackPixel(Widget w)
{
    Display* display = XtDisplay(w);
    return BlackPixel(display, DefaultScreen(display));
}

int packedColorOf(Widget w, Pixel pixel)
{
    float r, g, b;
    RwPixelToRGB(w, pixel, &r, &g, &b);
    return RtPackColor(r, g, b);
}

Pixel foregroundOf(Widget w)
{
    Pixel foreground = 0;
    XtVaGetValues(w, XmNforeground, &foreground, nullptr);
    return foreground;
}

// The editable look shared by text fields and XmText widgets.
void setEditableLook(Widget w, bool editable, XtTranslations editableTable,
                     XtTranslations readOnlyTable)
{
    // The old state is read before it is changed, since the translations are replaced just when
    // the state really flips. The background is looked up separately and the colours stay
    // untouched when none is found.
    Boolean wasEditable = False;
    XtVaGetValues(w, XmNeditable, &wasEditable, nullptr);
    Pixel background = 0;
    bool found = RwEditableBackground(&background, w, editable);
    XtVaSetValues(w, XmNeditable, static_cast<Boolean>(editable), nullptr);
    if ((wasEditable != False) != editable)
        XtOverrideTranslations(w, editable ? editableTable : readOnlyTable);
    if (found) {
        RwSetBackground(w, background);
        XtVaSetValues(w, XmNhighlightColor, foregroundOf(w), nullptr);
    }
}

}  // namespace

// ---- Style ----

int RwShadowThickness() { return gShadowThickness; }
void RwSetShadowThickness(int thickness) { gShadowThickness = thickness; }
int RwHighlightThickness() { return gHighlightThickness; }
void RwSetHighlightThickness(int thickness) { gHighlightThickness = thickness; }
bool RwCompactLayout() { return gCompactLayout != 0; }
void RwSetCompactLayout(bool compact) { gCompactLayout = compact ? 1 : 0; }
bool RwCompactListLayout() { return gCompactListLayout != 0; }
void RwSetCompactListLayout(bool compact) { gCompactListLayout = compact ? 1 : 0; }

void RwStyleToggleButton(Widget toggle, bool setShadow)
{
    XtVaSetValues(toggle, XmNhighlightThickness, static_cast<Dimension>(gHighlightThickness),
                  nullptr);
    if (setShadow)
        XtVaSetValues(toggle, XmNshadowThickness, static_cast<Dimension>(gShadowThickness),
                      nullptr);
    Boolean indicatorOn = True;
    Boolean fillOnSelect = False;
    Pixel selectColor = 0;
    XtVaGetValues(toggle, XmNindicatorOn, &indicatorOn, XmNfillOnSelect, &fillOnSelect,
                  XmNselectColor, &selectColor, nullptr);
    // Without an indicator, Motif fills the whole button with the select colour when it is set, so
    // that colour lies behind the label and must stand out from the foreground.
    if (!indicatorOn && fillOnSelect)
        XtVaSetValues(toggle, XmNselectColor, RwContrastColor(toggle, selectColor), nullptr);
}

void RwStyleScrolledWindow(Widget scrolledWindow)
{
    XtVaSetValues(scrolledWindow, XmNshadowThickness, static_cast<Dimension>(gShadowThickness),
                  nullptr);
    Widget horizontal = nullptr;
    Widget vertical = nullptr;
    XtVaGetValues(scrolledWindow, XmNhorizontalScrollBar, &horizontal, XmNverticalScrollBar,
                  &vertical, nullptr);
    // Either bar may be null, for instance when the window has none yet.
    for (Widget bar : {horizontal, vertical}) {
        if (bar != nullptr)
            XtVaSetValues(bar, XmNshadowThickness, static_cast<Dimension>(gShadowThickness),
                          XmNhighlightThickness, static_cast<Dimension>(gHighlightThickness),
                          nullptr);
    }
    if (gCompactListLayout) {
        XtVaSetValues(scrolledWindow, XmNspacing, static_cast<Dimension>(1), nullptr);
        if (horizontal != nullptr)
            XtVaSetValues(horizontal, XmNheight, static_cast<Dimension>(15), nullptr);
        if (vertical != nullptr)
            XtVaSetValues(vertical, XmNwidth, static_cast<Dimension>(15), nullptr);
    }
}

// ---- Colours ----

void RwPixelToRGB(Widget w, Pixel pixel, float* r, float* g, float* b)
{
    // XColor components are 16 bits wide, so dividing by 65535 maps them to 0 through 1.
    XColor color;
    pixelToColor(w, pixel, &color);
    *r = color.red / 65535.0f;
    *g = color.green / 65535.0f;
    *b = color.blue / 65535.0f;
}

float RwLuminance(Widget w, Pixel pixel)
{
    float r, g, b;
    RwPixelToRGB(w, pixel, &r, &g, &b);
    // A perceived brightness from weighted squares. The weights add up to 1, so a grey of 0.5
    // gives 0.5. Pure green gives about 0.77, pure red 0.55 and pure blue 0.34, so of these three
    // blue alone counts as dark.
    return std::sqrt(0.299f * r * r + 0.587f * g * g + 0.114f * b * b);
}

bool RwIsLightColor(Widget w, Pixel pixel)
{
    return RwLuminance(w, pixel) >= 0.5f;
}

bool RwIsLightBackground(Widget w)
{
    Pixel background = 0;
    XtVaGetValues(w, XmNbackground, &background, nullptr);
    return RwIsLightColor(w, background);
}

bool RwIsLightForeground(Widget w)
{
    return RwIsLightColor(w, foregroundOf(w));
}

Pixel RwShadeColor(Widget w, Pixel pixel, bool toBlack)
{
    RtRgb mixed;
    RtBlendColors(mixed, toBlack ? 0x000000 : 0xFFFFFF, packedColorOf(w, pixel), 0.6f);
    // The casts cut off the fraction: a component of 0.5 becomes 127.
    return RwPixelFromRGB(w, static_cast<int>(255 * mixed.red),
                          static_cast<int>(255 * mixed.green),
                          static_cast<int>(255 * mixed.blue));
}

Pixel RwContrastColor(Widget w, Pixel pixel)
{
    float f = RwLuminance(w, foregroundOf(w));
    float p = RwLuminance(w, pixel);
    // A colour more than 0.5 away from the foreground in luminance is kept. Otherwise it is mixed
    // away from the foreground: with a foreground of 0.9 and a colour of 0.6 the distance is 0.3,
    // so the colour is mixed with black.
    if (std::fabs(p - f) > 0.5f)
        return pixel;
    return RwShadeColor(w, pixel, f >= 0.5f);
}

Pixel RwPixelFromRGB(Widget w, int r, int g, int b)
{
    // Callers pass 16-bit components too; unclamped they would not fit "#rrggbb".
    auto clamp = [](int c) { return c < 0 ? 0 : (c > 255 ? 255 : c); };
    // Holds the hash sign, six hex digits and the terminating null. For example, 300, 0, 16 gives
    // "#ff0010".
    char text[8];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x", clamp(r), clamp(g), clamp(b));
    return RwStringToPixel(w, text);
}

Pixel RwStringToPixel(Widget w, const char* colour)
{
    Pixel pixel = 0;
    // A null text takes the same path as a failed conversion.
    if (colour != nullptr && convertString(w, colour, XtRPixel, &pixel, sizeof(pixel)))
        return pixel;
    appError(w, "String to Pixel conversion failed.");
    return blackPixel(w);
}

const char* RwPixelToString(Widget w, Pixel pixel)
{
    String text = nullptr;
    if (convert(w, XtRPixel, &pixel, sizeof(pixel), XtRString, &text, sizeof(text)))
        return text;
    appError(w, "Pixel to String conversion failed.");
    return nullptr;
}

// ---- Resources ----

char* RwFullResourceName(Widget w, const char* name)
{
    if (std::strchr(name, '*') != nullptr)
        std::fprintf(stderr, "WARNING: Invalid resource \"%s\" queried.\n", name);
    String appName = nullptr;
    String appClass = nullptr;
    XtGetApplicationNameAndClass(XtDisplay(w), &appName, &appClass);
    // The two added ones are for the dot and the terminating null. Class "Viewer" and name "font"
    // need 6 + 1 + 4 + 1 = 12 bytes for "Viewer.font". The caller must free the result.
    size_t length = std::strlen(appClass) + 1 + std::strlen(name) + 1;
    char* full = static_cast<char*>(std::malloc(length));
    if (full == nullptr) {
        std::fprintf(stderr, "Unable to allocate memory!\n");
        std::abort();
    }
    std::snprintf(full, length, "%s.%s", appClass, name);
    return full;
}

namespace {

bool lookupResource(Widget w, const char* name, XrmValue* value, char** fullName)
{
    char* full = RwFullResourceName(w, name);
    char* type = nullptr;
    // The same string serves as name and class, so the query is made under the application class
    // and not the instance name. The value points into the resource database and must be neither
    // freed nor changed.
    bool found = XrmGetResource(XtDatabase(XtDisplay(w)), full, full, &type, value) != False;
    // A caller that asks for the full name takes over its memory, on failure too.
    if (fullName != nullptr)
        *fullName = full;
    else
        std::free(full);
    return found;
}

}  // namespace

bool RwHasResource(Widget w, const char* name)
{
    XrmValue value;
    return lookupResource(w, name, &value, nullptr);
}

const char* RwGetStrResource(Widget w, const char* name)
{
    XrmValue value;
    char* full = nullptr;
    // A missing resource ends the process, and with it the typed getters that read through here;
    // RwHasResource can test for it beforehand.
    if (!lookupResource(w, name, &value, &full)) {
        std::fprintf(stderr, "RwGetStrResource: cannot retrieve \"%s\" from resource database.\n",
                     full);
        std::free(full);
        std::abort();
    }
    std::free(full);
    return static_cast<const char*>(value.addr);
}

char* RwGetTrimmedStrResource(Widget w, const char* name)
{
    // Trimming works on a copy because the original belongs to the resource database. Callers free
    // the result.
    return RtStrTrimEnd(RtStrDup(RwGetStrResource(w, name)));
}

int RwGetIntResource(Widget w, const char* name)
{
    char* text = RwGetTrimmedStrResource(w, name);
    int value = 0;
    bool ok = convertString(w, text, XtRInt, &value, sizeof(value));
    std::free(text);
    if (ok)
        return value;
    appError(w, "String to Int conversion failed.");
    return 0;
}

float RwGetFloatResource(Widget w, const char* name)
{
    char* text = RwGetTrimmedStrResource(w, name);
    float value = 0;
    bool ok = convertString(w, text, XtRFloat, &value, sizeof(value));
    // The message quotes the text, so it has to be printed before the text is freed.
    if (!ok) {
        std::fprintf(stderr, "\n");
        std::fprintf(stderr,
                     "Converting \"%s\" with a value of \"%s\" to a floating point value failed!\n",
                     name, text);
        std::fprintf(stderr, "\n");
    }
    std::free(text);
    if (ok)
        return value;
    appError(w, "String to Float conversion failed.");
    return 0.0f;
}

bool RwGetBoolResource(Widget w, const char* name)
{
    char* text = RwGetTrimmedStrResource(w, name);
    Boolean value = False;
    bool ok = convertString(w, text, XtRBoolean, &value, sizeof(value));
    std::free(text);
    if (ok)
        return value != False;
    appError(w, "String to Boolean conversion failed.");
    return false;
}

Pixel RwGetPixelResource(Widget w, const char* name)
{
    char* text = RwGetTrimmedStrResource(w, name);
    Pixel pixel = RwStringToPixel(w, text);
    std::free(text);
    return pixel;
}

XColor RwGetColorResource(Widget w, const char* name)
{
    XColor color;
    pixelToColor(w, RwGetPixelResource(w, name), &color);
    return color;
}

void RwGetRGBResource(Widget w, const char* name, short* r, short* g, short* b)
{
    XColor color = RwGetColorResource(w, name);
    *r = static_cast<short>(color.red);
    *g = static_cast<short>(color.green);
    *b = static_cast<short>(color.blue);
}

int RwGetPackedColorResource(Widget w, const char* name)
{
    XColor color = RwGetColorResource(w, name);
    // Keeps the high byte of each component and puts red lowest. Red 0xFFFF, green 0x8000 and blue
    // 0 give 0x0080FF.
    return (color.red >> 8) | ((color.green >> 8) << 8) | ((color.blue >> 8) << 16);
}

bool RwNamedColorResource(Widget w, const char* name, const char* resourceClass, Pixel* out)
{
    // Xt stores the resource in this variable. The null default makes an absent resource
    // recognizable after the call.
    String value = nullptr;
    XtResource resource;
    resource.resource_name = RtUnconst(name);
    resource.resource_class = RtUnconst(resourceClass);
    resource.resource_type = RtUnconst(XtRString);
    resource.resource_size = sizeof(String);
    resource.resource_offset = 0;
    resource.default_type = RtUnconst(XtRImmediate);
    resource.default_addr = nullptr;
    // Unlike lookupResource, this goes through Xt's application resources, so the separate class
    // name can match as well. The output is written just on success.
    XtGetApplicationResources(w, &value, &resource, 1, nullptr, 0);
    if (value == nullptr)
        return false;
    Display* display = XtDisplay(w);
    XColor screenColor;
    XColor exactColor;
    if (!XAllocNamedColor(display, DefaultColormap(display, DefaultScreen(display)), value,
                          &screenColor, &exactColor))
        return false;
    *out = screenColor.pixel;
    return true;
}

// ---- Widgets and values ----

namespace {

Widget findByName(Widget w, const char* name)
{
    // Room for the asterisk, 79 characters of the name and the null; a longer name is cut. The
    // asterisk lets the widget sit at any depth below w.
    char pattern[81];
    std::snprintf(pattern, sizeof(pattern), "*%s", name);
    return XtNameToWidget(w, pattern);
}

}  // namespace

Widget RwWidgetByName(Widget w, const char* name)
{
    Widget found = findByName(w, name);
    if (found == nullptr) {
        std::printf("RwWidgetByName(): unable to locate widget with name = '%s'\n", name);
        // abort() leaves stdio buffers unwritten; the reason must reach the user.
        std::fflush(stdout);
        std::abort();
    }
    return found;
}

bool RwWidgetExists(Widget w, const char* name)
{
    return findByName(w, name) != nullptr;
}

void RwSetValue(Widget w, const char* resource, XtArgVal value)
{
    Arg arg;
    XtSetArg(arg, RtUnconst(resource), value);
    XtSetValues(w, &arg, 1);
}

void RwGetValue(Widget w, const char* resource, void* out)
{
    Arg arg;
    XtSetArg(arg, RtUnconst(resource), out);
    XtGetValues(w, &arg, 1);
}

void RwGetSize(Widget w, Dimension* width, Dimension* height)
{
    Arg args[2];
    Cardinal count = 0;
    // Either pointer may be null; the count then covers just the sizes asked for.
    if (width != nullptr) {
        XtSetArg(args[count], XmNwidth, width);
        ++count;
    }
    if (height != nullptr) {
        XtSetArg(args[count], XmNheight, height);
        ++count;
    }
    XtGetValues(w, args, count);
}

void RwSetLabel(Widget w, const char* text)
{
    // The local string has to last through the call only, as a Motif label keeps its own copy.
    RwXmStr label(text);
    XtVaSetValues(w, XmNlabelString, label.xmString(), nullptr);
}

void RwSetIntLabel(Widget w, int value)
{
    // Enough for a 32-bit int, whose longest text is the 11 characters of -2147483648.
    char text[21];
    std::snprintf(text, sizeof(text), "%d", value);
    RwSetLabel(w, text);
}

void RwSetLabelf(Widget w, const char* format, ...)
{
    // The formatted text is cut after 20 characters.
    char text[21];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    RwSetLabel(w, text);
}

void RwSetDialogTitle(Widget w, const char* text)
{
    RwXmStr title(text);
    XtVaSetValues(w, XmNdialogTitle, title.xmString(), nullptr);
}

// ---- Cursors ----

void RwSetCursor(Widget w, int fontCursorShape)
{
    Display* display = XtDisplay(w);
    CachedCursor* entry = gCursors;
    // Reuses the cursor of an earlier call with the same display and shape, so repeated changes do
    // not create new server resources. The widget must be realized, since its window is used
    // below.
    while (entry != nullptr && !(entry->display == display && entry->shape == fontCursorShape))
        entry = entry->next;
    if (entry == nullptr) {
        entry = new CachedCursor{display, fontCursorShape,
                                 XCreateFontCursor(display, static_cast<unsigned>(fontCursorShape)),
                                 gCursors};
        gCursors = entry;
    }
    XDefineCursor(display, XtWindow(w), entry->cursor);
    // Sends the request now, so the cursor changes even if the caller goes on working without
    // returning to the event loop.
    XFlush(display);
}

void RwUnsetCursor(Widget w)
{
    XUndefineCursor(XtDisplay(w), XtWindow(w));
    XFlush(XtDisplay(w));
}

void RwSetBlankCursor(Widget w)
{
    Display* display = XtDisplay(w);
    static const char bits[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    Pixmap bitmap = XCreateBitmapFromData(display, XtWindow(w), bits, 8, 8);
    XColor colour;
    std::memset(&colour, 0, sizeof(colour));
    // The one bitmap is both shape and mask. Where a mask bit is 0 nothing is drawn, so the
    // pointer disappears and the colour does not matter.
    Cursor cursor = XCreatePixmapCursor(display, bitmap, bitmap, &colour, &colour, 0, 0);
    XFreePixmap(display, bitmap);
    XDefineCursor(display, XtWindow(w), cursor);
    // The server keeps the cursor as long as a window uses it, so the id can be released right
    // after it is defined.
    XFreeCursor(display, cursor);
}

// ---- Event loop ----

void RwFlushEvents(XtAppContext app)
{
    if (RtHasEventLoopHook()) {
        // An installed hook replaces the Xt loop; it is run until it returns 0.
        while (RtRunEventLoopHook(0) != 0) {
        }
        return;
    }
    while (XtAppPending(app))
        XtAppProcessEvent(app, XtIMAll);
}

void RwSync(Widget w)
{
    // The round trip makes the server carry out earlier requests first, so the events they cause
    // have arrived when the queue is flushed. Callers must expect their state to be changed by
    // callbacks.
    XSync(XtDisplay(w), False);
    RwFlushEvents(XtWidgetToApplicationContext(w));
}

void RwUpdateDisplay(XtAppContext app, Widget w)
{
    Display* display = XtDisplay(w);
    bool dispatched;
    // Dispatching can issue new requests that cause further events, so the loop syncs again until
    // a pass finds no X event. Input that keeps coming prolongs it.
    do {
        dispatched = false;
        XSync(display, False);
        while (XtAppPending(app) & XtIMXEvent) {
            XEvent event;
            XtAppNextEvent(app, &event);
            XtDispatchEvent(&event);
            dispatched = true;
        }
        XmUpdateDisplay(w);
    } while (dispatched);
}

void RwUpdateDisplay(Widget w)
{
    RwUpdateDisplay(XtWidgetToApplicationContext(w), w);
}

void RwManageAndWait(Widget w)
{
    XtManageChild(w);
    XtAppContext app = XtWidgetToApplicationContext(w);
    // A quarter of the system's tick rate: at 100 ticks per second the limit is 25.
    int64_t limit = static_cast<int64_t>(sysconf(_SC_CLK_TCK) * 0.25);
    int64_t start = RtClockTicks();
    bool exposed = false;
    while (!exposed && RtClockTicks() - start < limit) {
        // Waiting only for what has arrived keeps the time limit in force.
        if (!(XtAppPending(app) & XtIMXEvent)) {
            // A short sleep keeps the wait from using a whole processor.
            usleep(1000);
            continue;
        }
        XEvent event;
        XtAppNextEvent(app, &event);
        XtDispatchEvent(&event);
        // Tested after dispatch, and for realization first, since w has a window to compare with
        // only once it is realized. Exposures of other windows are dispatched but do not end the
        // wait.
        if (event.type == Expose && XtIsRealized(w) && event.xexpose.window == XtWindow(w))
            exposed = true;
    }
    RwUpdateDisplay(app, w);
}

bool RwIsShowing(Widget w)
{
    // Looks at the ancestors and not at w itself. Shells are passed over because a popup shell is
    // never managed by its parent, yet its contents may well be on screen.
    for (Widget p = XtParent(w); p != nullptr; p = XtParent(p)) {
        if (!XtIsShell(p) && !XtIsManaged(p))
            return false;
    }
    return true;
}

bool RwWaitUntil(Widget w, int* done)
{
    ++gModalDepth;
    XtAppContext app = XtWidgetToApplicationContext(w);
    // The flag is set by a callback that runs inside this loop. If it is already set on entry, the
    // result is true and no event is handled. Both exits must lower the depth again, or
    // RwModalDepth would report a wait that is over.
    while (*done == 0) {
        if (RtHasEventLoopHook()) {
            RtRunEventLoopHook(1);
        } else {
            XEvent event;
            XtAppNextEvent(app, &event);
            XtDispatchEvent(&event);
        }
        // Without this, hiding the dialog without setting the flag would leave the loop waiting
        // forever. False tells the caller that an ancestor is no longer managed.
        if (!RwIsShowing(w)) {
            --gModalDepth;
            return false;
        }
    }
    --gModalDepth;
    return true;
}

int RwModalDepth()
{
    return gModalDepth;
}

namespace {

void refuseDrag(Widget, XtPointer, XtPointer callData)
{
    static_cast<XmDragStartCallbackStruct*>(callData)->doit = False;
}

}  // namespace

void RwRefuseDrags(Widget w)
{
    Widget display = XmGetXmDisplay(XtDisplay(w));
    // Removing first keeps repeated calls from piling up entries. The callback sits on the
    // XmDisplay object, so it refuses drags started from other widgets of that display too.
    XtRemoveCallback(display, XmNdragStartCallback, refuseDrag, nullptr);
    XtAddCallback(display, XmNdragStartCallback, refuseDrag, nullptr);
}

// ---- Window manager ----

void RwAddProtocolCallback(Widget shell, Atom protocol, XtCallbackProc callback,
                           XtPointer closure)
{
    // False lets the atom be created if the server does not know it yet.
    Atom property = XmInternAtom(XtDisplay(shell), RtUnconst("WM_PROTOCOLS"), False);
    XmAddProtocolCallback(shell, property, protocol, callback, closure);
}

void RwAddDeleteWindowCallback(Widget shell, XtCallbackProc callback, XtPointer closure)
{
    Atom deleteWindow = XmInternAtom(XtDisplay(shell), RtUnconst("WM_DELETE_WINDOW"), False);
    RwAddProtocolCallback(shell, deleteWindow, callback, closure);
}

Window RwFrameWindow(Widget w)
{
    Display* display = XtDisplay(w);
    Window rootOfScreen = RootWindow(display, DefaultScreen(display));
    Window window = XtWindow(w);
    // Climbs one parent at a time until the parent is the root. Under a window manager that
    // reparents, this ends at its frame; without one, at the top-level window itself. A failed
    // query ends the climb at the window reached so far.
    while (window != None) {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            break;
        // Only the parent is wanted, but Xlib allocates the list of children and leaves freeing it
        // to the caller.
        if (children != nullptr)
            XFree(children);
        if (parent == rootOfScreen || parent == None)
            break;
        window = parent;
    }
    return window;
}

RwGeometry RwFrameGeometry(Widget w)
{
    RwGeometry geometry = {0, 0, 0, 0};
    XWindowAttributes attributes;
    // The position is that of the outer frame, while the size below comes from the parent widget
    // and so excludes the decorations. If the query fails, x and y stay 0.
    if (XGetWindowAttributes(XtDisplay(w), RwFrameWindow(w), &attributes)) {
        geometry.x = attributes.x;
        geometry.y = attributes.y;
    }
    Dimension width = 0;
    Dimension height = 0;
    RwGetSize(XtParent(w), &width, &height);
    geometry.width = width;
    geometry.height = height;
    return geometry;
}

// ---- Text appearance ----

bool RwEditableBackground(Pixel* out, Widget w, bool editable)
{
    Pixel pixel = 0;
    // The specific colour is adjusted to contrast with the current foreground, while the general
    // background below is taken as it is. False means neither was usable.
    if (RwNamedColorResource(w, editable ? "textFieldBackground" : "readOnlyBackground",
                             "Background", &pixel)) {
        *out = RwContrastColor(w, pixel);
        return true;
    }
    if (RwNamedColorResource(w, "background", "Background", &pixel)) {
        *out = pixel;
        return true;
    }
    return false;
}

void RwSetBackground(Widget w, Pixel background)
{
    Colormap colormap = 0;
    XtVaGetValues(w, XmNcolormap, &colormap, nullptr);
    Pixel foreground, topShadow, bottomShadow, select;
    XmGetColors(XtScreen(w), colormap, background, &foreground, &topShadow, &bottomShadow,
                &select);
    // XmGetColors also computes a foreground and a select colour, but these are not applied, so
    // the foreground the background was matched to stays in force.
    XtVaSetValues(w, XmNbackground, background, XmNtopShadowColor, topShadow,
                  XmNbottomShadowColor, bottomShadow, nullptr);
}

void RwSetSensitive(Widget w, bool sensitive)
{
    XtSetSensitive(w, sensitive);
    Pixel background = 0;
    // Shows an insensitive widget with the read-only background, through the same lookup as the
    // editable state.
    if (RwEditableBackground(&background, w, sensitive))
        RwSetBackground(w, background);
}

void RwSetTextFieldEditable(Widget textField, bool editable)
{
    // The read-only table binds the same keys to no action, so it takes the place of the activate
    // bindings when it overrides them.
    setEditableLook(
        textField, editable,
        cachedTable(&gFieldEditable,
                    ":<Key>osfActivate: activate()\n~s ~m ~a <Key>Return: activate()"),
        cachedTable(&gFieldReadOnly, ":<Key>osfActivate:\n~s ~m ~a <Key>Return:"));
}

void RwSetTextEditable(Widget text, bool editable)
{
    // Return activates here only together with Ctrl, because plain Return starts a new line in a
    // multi-line text.
    setEditableLook(
        text, editable,
        cachedTable(&gTextEditable,
                    ":<Key>osfActivate: activate()\n~s c ~m ~a <Key>Return: activate()"),
        cachedTable(&gTextReadOnly, ":<Key>osfActivate:\n~s c ~m ~a <Key>Return:"));
}

void RwSetScrolledTextEditable(Widget text, bool editable)
{
    Pixel background = 0;
    if (!RwEditableBackground(&background, text, editable))
        return;
    Colormap colormap = 0;
    XtVaGetValues(text, XmNcolormap, &colormap, nullptr);
    Pixel foreground, topShadow, bottomShadow, select;
    XmGetColors(XtScreen(text), colormap, background, &foreground, &topShadow, &bottomShadow,
                &select);
    XtVaSetValues(text, XmNbackground, background, XmNtopShadowColor, topShadow,
                  XmNbottomShadowColor, bottomShadow, XmNeditable, static_cast<Boolean>(editable),
                  XmNhighlightColor, foregroundOf(text), nullptr);
    // The scroll bars are separate children of the scrolled window, so they need the colours set
    // on them too. A text with any other parent is finished here.
    Widget scrolledWindow = XtParent(text);
    if (scrolledWindow == nullptr || !XmIsScrolledWindow(scrolledWindow))
        return;
    Widget horizontal = nullptr;
    Widget vertical = nullptr;
    XtVaGetValues(scrolledWindow, XmNhorizontalScrollBar, &horizontal, XmNverticalScrollBar,
                  &vertical, nullptr);
    for (Widget bar : {horizontal, vertical}) {
        if (bar != nullptr)
            XtVaSetValues(bar, XmNbackground, background, XmNtopShadowColor, topShadow,
                          XmNbottomShadowColor, bottomShadow, nullptr);
    }
}

bool RwIsEditable(Widget w)
{
    Boolean editable = False;
    XtVaGetValues(w, XmNeditable, &editable, nullptr);
    return editable != False;
}
