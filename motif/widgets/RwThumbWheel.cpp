/*
 * Builds a form holding a frame around a drawing area and, if asked for, a push button, and passes
 * the pointer events from them to the base class through pointerPressed, pointerMoved,
 * pointerReleased and goHome. The overrides work the other way and carry the base's state out to
 * the widgets. create has to come first: until then the widget members are null and the other
 * methods do nothing. It reads placement and homeButtonVisible only while building, so both must
 * be set before the call.
 */
#include "motif/widgets/RwThumbWheel.h"

#include <X11/xpm.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/PushB.h>

#include <cstring>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/images/thumbwheel1H.xpm"
#include "motif/widgets/images/thumbwheel2H.xpm"
#include "motif/widgets/images/thumbwheel3H.xpm"
#include "motif/widgets/images/thumbwheel4H.xpm"

namespace {

// Same order as the images in RwThumbWheelXpm, because create passes a name and an image with the
// same index.
const char* const frameNames[4] = {"thumbwheel1H.xpm", "thumbwheel2H.xpm", "thumbwheel3H.xpm",
                                   "thumbwheel4H.xpm"};

// The pixel's colour scaled by factor on a 0..127 scale; the wheel's dark
// tones come out about half as bright as the factors read.
Pixel scaledPixel(Widget w, Pixel pixel, float factor)
{
    float r = 0, g = 0, b = 0;
    RwPixelToRGB(w, pixel, &r, &g, &b);
    return RwPixelFromRGB(w, static_cast<int>(r * factor * 127), static_cast<int>(g * factor * 127),
                          static_cast<int>(b * factor * 127));
}

}  // namespace

const char** RwThumbWheelXpm(int index)
{
    static const char** const images[4] = {thumbwheel1H_xpm, thumbwheel2H_xpm, thumbwheel3H_xpm,
                                           thumbwheel4H_xpm};
    // The mask keeps every index inside the table by wrapping it: 4 gives image 0 and -1 gives
    // image 3.
    return images[index & 3];
}

RwThumbWheel::RwThumbWheel(bool withHomeButton)
    : RuThumbWheel(withHomeButton), form(nullptr), frame(nullptr), wheelArea(nullptr),
      homeButton(nullptr), framePixmaps{None, None, None, None},
      homePixmaps(RwHomeXpm(), "home.xpm", RwHomeXpm(), "home.xpm"), placement(PlaceLeft)
{
}

RwThumbWheel::~RwThumbWheel()
{
    // form is null if create was never called or areaDestroyed has already run; there is then no
    // widget left to destroy.
    if (form != nullptr) {
        // Taken off before the destroy: while an event is being dispatched, XtDestroyWidget puts
        // the destroy callbacks off until later, and areaDestroyed would then write into a wheel
        // that is gone.
        XtRemoveCallback(wheelArea, XmNdestroyCallback, areaDestroyed, this);
        XtDestroyWidget(form);
    }
    form = frame = wheelArea = homeButton = nullptr;
    homePixmaps.labelName = RtStr();
    homePixmaps.insensitiveName = RtStr();
}

void RwThumbWheel::create(Widget parent, const char* name, const RwArgList& args)
{
    form = RwCreateWidgetVa(XmCreateForm, parent, name,
                            args, XmNresizePolicy, XmRESIZE_NONE, XmNmarginWidth, 0,
                            XmNmarginHeight, 0, XmNhighlightOnEnter, True, XmNtraversalOn,
                            False, nullptr);
    Pixel formBackground = 0;
    XtVaGetValues(form, XmNbackground, &formBackground, nullptr);

    RwArgList frameArgs;
    // Centring puts the left edge half the total width before the middle: 120 / 2 = 60 for the
    // wheel alone, (120 + 16) / 2 = 68 with the home button beside it. A change to either width
    // must be carried over to these offsets.
    if (placement == PlaceCentre)
        frameArgs.attachToPosition("L", 50, homeButtonVisible ? -68 : -60);
    else if (placement == PlaceRight)
        frameArgs.attachToForm("R");
    else
        frameArgs.attachToForm("L");
    // A negative bottom offset moves the edge below the 50% line, so the 16 high wheel reaches
    // from 8 above the middle to 8 below it. The home button uses the same numbers and so lines
    // up.
    frameArgs.attachToPosition("B", 50, -8);
    frameArgs.add(XmNshadowThickness, RwShadowThickness());
    frameArgs.add(XmNmarginWidth, 0);
    frameArgs.add(XmNmarginHeight, 0);
    frameArgs.add(XmNshadowType, XmSHADOW_OUT);
    frameArgs.add(XmNtraversalOn, False);
    frameArgs.add(XmNbackground, formBackground);
    frame = RwCreateWidget(XmCreateFrame, form, "thumbWheelFrame", frameArgs);

    Pixel background = 0, foreground = 0, topShadow = 0, bottomShadow = 0;
    XtVaGetValues(frame, XmNbackground, &background, XmNforeground, &foreground,
                  XmNtopShadowColor, &topShadow, XmNbottomShadowColor, &bottomShadow, nullptr);
    RwArgList areaArgs;
    areaArgs.add(XmNtraversalOn, False);
    areaArgs.add(XmNchildType, XmFRAME_WORKAREA_CHILD);
    areaArgs.attachToForm("LTB");
    areaArgs.add(XmNwidth, 120);
    areaArgs.add(XmNheight, 16);
    areaArgs.add(XmNbackground, background);
    areaArgs.add(XmNforeground, foreground);
    areaArgs.add(XmNtopShadowColor, topShadow);
    areaArgs.add(XmNbottomShadowColor, bottomShadow);
    wheelArea = RwCreateManagedWidget(XmCreateDrawingArea, frame, "thumbWheel", areaArgs);
    // Both lines run DrawingAreaInput, which calls the input callback, so a button 1 press with
    // Ctrl held reaches areaInput too.
    XtOverrideTranslations(
        wheelArea,
        XtParseTranslationTable("<BtnMotion>: DrawingAreaInput() ManagerGadgetButtonMotion()\n"
                                "c<Btn1Down>: DrawingAreaInput() ManagerGadgetTraverseCurrent()\n"));

    // Read back from the drawing area, so that the images are coloured with the values really in
    // effect on the widget that shows them.
    XtVaGetValues(wheelArea, XmNbackground, &background, XmNtopShadowColor, &topShadow,
                  XmNbottomShadowColor, &bottomShadow, nullptr);
    const char* values[6] = {"none", "topShadow", "select", "dark1", "dark2", "dark3"};
    // pixels[i] belongs to values[i]. The factors work on 127 with the fraction dropped: a
    // component of 1.0 becomes 101 at 0.8 and 203 at 1.6.
    Pixel pixels[6] = {background,
                       topShadow,
                       scaledPixel(wheelArea, topShadow, 0.8f),
                       scaledPixel(wheelArea, bottomShadow, 0.95f),
                       scaledPixel(wheelArea, bottomShadow, 0.9f),
                       scaledPixel(wheelArea, bottomShadow, 1.6f)};
    XpmColorSymbol symbols[6];
    // Clearing leaves each symbol's name null, and Xpm then matches on the colour value instead.
    // The strings above must therefore equal the colour texts used in the images; "none" puts the
    // background where an image is transparent.
    std::memset(symbols, 0, sizeof(symbols));
    for (int i = 0; i < 6; ++i) {
        symbols[i].value = const_cast<char*>(values[i]);
        symbols[i].pixel = pixels[i];
    }
    for (int i = 0; i < 4; ++i) {
        XpmAttributes attributes;
        std::memset(&attributes, 0, sizeof(attributes));
        // Xpm reads only the attribute fields flagged in valuemask; without this flag the symbols
        // would be ignored.
        attributes.valuemask = XpmColorSymbols;
        attributes.colorsymbols = symbols;
        attributes.numsymbols = 6;
        framePixmaps[i] = RwCreatePixmapFromXpm(XtDisplay(wheelArea),
                                                RootWindowOfScreen(XtScreen(wheelArea)),
                                                RwThumbWheelXpm(i), frameNames[i], &attributes);
    }

    XtAddCallback(wheelArea, XmNdestroyCallback, areaDestroyed, this);
    XtAddCallback(wheelArea, XmNinputCallback, areaInput, this);
    // PointerMotionMask reports motion with no button held as well, so the handler has to pass on
    // whether button 1 is down.
    XtAddEventHandler(wheelArea, PointerMotionMask, False, areaMotion, this);
    XtManageChild(frame);

    // The button exists only if it was wanted at this point; setHomeButtonVisible can later show
    // or hide it but does not create one.
    if (homeButtonVisible) {
        RwArgList homeArgs;
        homeArgs.add(XmNtraversalOn, False);
        homeArgs.attachTo("L", frame, 0);
        homeArgs.attachToPosition("B", 50, -8);
        homeArgs.add(XmNshadowThickness, RwShadowThickness());
        homeArgs.add(XmNborderWidth, 0);
        homeArgs.add(XmNhighlightOnEnter, False);
        homeArgs.add(XmNhighlightThickness, 0);
        homeArgs.add(XmNmarginWidth, 0);
        homeArgs.add(XmNmarginHeight, 0);
        homeArgs.add(XmNwidth, 16);
        homeArgs.add(XmNheight, 16);
        homeButton = RwCreateWidget(XmCreatePushButton, form, "homeBtn", homeArgs);
        XtAddCallback(homeButton, XmNactivateCallback, homeActivated, this);
        XtManageChild(homeButton);
        homePixmaps.apply(homeButton);
    }
    // The qualifier is needed because the Widget member frame hides the base's frame, which is the
    // image index. This gives the area its first image.
    showFrame(RuThumbWheel::frame);
}

void RwThumbWheel::manage()
{
    if (form != nullptr)
        XtManageChild(form);
}

void RwThumbWheel::unmanage()
{
    if (form != nullptr)
        XtUnmanageChild(form);
}

// XmNONE takes each widget out of the keyboard tab groups. The null test covers a wheel built
// without a home button and a call before create.
void RwThumbWheel::disableTraversal()
{
    Widget widgets[4] = {form, frame, wheelArea, homeButton};
    for (Widget w : widgets)
        if (w != nullptr)
            XtVaSetValues(w, XmNnavigationType, XmNONE, nullptr);
}

void RwThumbWheel::setHomeButtonVisible(bool visible)
{
    if (form == nullptr || homeButton == nullptr)
        return;
    if (visible)
        XtManageChild(homeButton);
    else
        XtUnmanageChild(homeButton);
}

void RwThumbWheel::showPointer(bool shown)
{
    // The cursor is set on a window, and a widget has none until it is realized.
    if (form == nullptr || !XtIsRealized(form))
        return;
    if (shown)
        RwUnsetCursor(form);
    else
        RwSetBlankCursor(form);
}

void RwThumbWheel::warpPointer(int x, int y)
{
    if (wheelArea == nullptr || !XtIsRealized(wheelArea))
        return;
    // With None as the source window the pointer moves wherever it is now, and x and y count from
    // the top left corner of the wheel area.
    XWarpPointer(XtDisplay(wheelArea), None, XtWindow(wheelArea), 0, 0, 0, 0, x, y);
}

void RwThumbWheel::showFrame(int index)
{
    if (wheelArea == nullptr)
        return;
    // The image is the area's background, so the X server paints it on exposure and no expose
    // callback is needed. The index wraps, so 4 shows image 0 again.
    XtVaSetValues(wheelArea, XmNbackgroundPixmap, framePixmaps[index & 3], nullptr);
}

// Runs when the toolkit destroys the area, for instance along with a parent. Clearing form keeps
// the destructor from destroying it a second time, and clearing wheelArea makes showFrame and
// warpPointer return early.
void RwThumbWheel::areaDestroyed(Widget, XtPointer self, XtPointer)
{
    RwThumbWheel* wheel = static_cast<RwThumbWheel*>(self);
    wheel->form = nullptr;
    wheel->wheelArea = nullptr;
    wheel->homeButton = nullptr;
}

void RwThumbWheel::areaInput(Widget, XtPointer self, XtPointer callData)
{
    RwThumbWheel* wheel = static_cast<RwThumbWheel*>(self);
    const XmDrawingAreaCallbackStruct* cbs =
        static_cast<const XmDrawingAreaCallbackStruct*>(callData);
    if (cbs == nullptr || cbs->event == nullptr)
        return;
    const XEvent* event = cbs->event;
    if (event->type == ButtonPress && event->xbutton.button == Button1)
        wheel->pointerPressed(event->xbutton.x, event->xbutton.y);
    else if (event->type == ButtonRelease && (event->xbutton.button & 1) != 0)
        wheel->pointerReleased();
}

void RwThumbWheel::areaMotion(Widget, XtPointer self, XEvent* event, Boolean*)
{
    if (event->type != MotionNotify)
        return;
    // The modifier and button state comes with the event itself, so it fits the moment of the
    // motion even if the event is handled late.
    const unsigned state = event->xmotion.state;
    static_cast<RwThumbWheel*>(self)->pointerMoved(
        (state & Button1Mask) != 0, (state & ShiftMask) != 0, (state & ControlMask) != 0,
        (state & Mod1Mask) != 0, event->xmotion.x, event->xmotion.y);
}

void RwThumbWheel::homeActivated(Widget, XtPointer self, XtPointer)
{
    static_cast<RwThumbWheel*>(self)->goHome();
}
