/*
 * Shows a small text window beside a widget, driven by the enter and leave events that crossing
 * receives. An enter starts a timer whose expiry calls show, or shows at once while bubble mode
 * lasts; a leave hides the bubble and starts the timer that ends the mode. The mode and its end
 * timer are shared by the bubbles of the process, while the pending show belongs to one bubble.
 * attach must come before show or place can do anything, and the destruction of the widget returns
 * the bubble to its unattached state.
 */
#include "motif/widgets/RwHelpBubble.h"

#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/Label.h>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/RwTimedEvent.h"
#include "motif/widgets/RwXmStr.h"

namespace {

// Set by show and cleared when the end timer fires; hiding a bubble leaves it alone, which lets
// the next widget show its bubble without a delay.
bool gBubbleMode = false;
// Non-null just while the end of the mode is pending, so at most one such timer runs.
RtTimedEvent* gEndOfMode = nullptr;

void endBubbleMode(RtTimedEvent*, void*)
{
    // The event has fired, so the pointer is dropped and not passed to RtRemoveTimedEvent.
    gEndOfMode = nullptr;
    gBubbleMode = false;
}

void cancelEndOfMode()
{
    if (gEndOfMode != nullptr) {
        RtRemoveTimedEvent(gEndOfMode);
        gEndOfMode = nullptr;
    }
}

void deleteOwnedBubble(Widget, XtPointer bubble, XtPointer)
{
    delete static_cast<RwHelpBubble*>(bubble);
}

}  // namespace

RwHelpBubble::RwHelpBubble()
    : widget(nullptr), anchor(nullptr), shell(nullptr), label(nullptr), pendingShow(nullptr),
      hasColour(false), red(0), green(0), blue(0), text(""), shown(false), centred(true),
      below(true), offsetX(0), offsetY(0), condition(nullptr), conditionData(nullptr)
{
}

RwHelpBubble::~RwHelpBubble()
{
    // The widget is null when it was never attached or died first; widgetDestroyed has then
    // already cancelled the timer. Otherwise the callback, handler and timer must go, since each
    // would later be called with a dangling this.
    if (widget != nullptr) {
        if (shown)
            hide();
        XtRemoveCallback(widget, XmNdestroyCallback, widgetDestroyed, this);
        XtRemoveEventHandler(widget, EnterWindowMask | LeaveWindowMask, False, crossing, this);
        cancelPendingShow();
    }
}

bool RwHelpBubble::bubbleMode()
{
    return gBubbleMode;
}

void RwHelpBubble::attach(Widget widget_, const char* shellName)
{
    widget = widget_;
    // The shell is a popup child of the widget, so Xt destroys it along with the widget.
    // Override-redirect keeps the window manager from decorating or placing it, and
    // allowShellResize lets it follow the label's size.
    shell = XtVaCreatePopupShell(shellName, vendorShellWidgetClass, widget, XmNborderWidth, 0,
                                 XmNallowShellResize, True, XmNoverrideRedirect, True, nullptr);
    Widget form = RwCreateWidget(XmCreateForm, shell, "form");
    RwArgList args;
    XmString blank = args.addXmString(" ");
    args.add(XmNlabelString, reinterpret_cast<XtArgVal>(blank));
    args.add(XmNborderWidth, 1);
    args.add(XmNmarginWidth, 5);
    args.add(XmNmarginHeight, 0);
    // The colour is read here alone, so hasColour and its components have to be set before attach.
    if (hasColour)
        args.add(XmNbackground, RwPixelFromRGB(form, red, green, blue));
    label = RwCreateManagedWidget(XmCreateLabel, form, "label", args);
    XtManageChild(form);
    XtAddEventHandler(widget, EnterWindowMask | LeaveWindowMask, False, crossing, this);
    XtAddCallback(widget, XmNdestroyCallback, widgetDestroyed, this);
}

void RwHelpBubble::setText(const char* newText, bool alignBeginning)
{
    if (newText == nullptr)
        newText = "";
    // An unchanged text returns before the alignment is looked at, so a new alignment takes effect
    // together with a new text.
    if (text == newText)
        return;
    text = newText;
    if (label != nullptr) {
        RwXmStr str(newText);
        XtVaSetValues(label, XmNlabelString, str.xmString(), XmNalignment,
                      alignBeginning ? XmALIGNMENT_BEGINNING : XmALIGNMENT_CENTER, nullptr);
    }
    // A new text changes the width, and a centred bubble on screen has to move to stay centred.
    if (shown)
        place();
}

void RwHelpBubble::place()
{
    Widget w = anchor != nullptr ? anchor : widget;
    if (w == nullptr || shell == nullptr)
        return;
    Position x = 0, y = 0, rx = 0, ry = 0;
    Dimension width = 0, height = 0, border = 0;
    XtVaGetValues(w, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, XmNborderWidth,
                  &border, nullptr);
    // Gives the root position of the inside of the window, so the border is added separately
    // below.
    XtTranslateCoords(w, 0, 0, &rx, &ry);
    int bx, by;
    if (centred) {
        XmFontList fonts = nullptr;
        XmString str = nullptr;
        Dimension lb = 0, mw = 0, mh = 0;
        XtVaGetValues(label, XmNfontList, &fonts, XmNlabelString, &str, XmNborderWidth, &lb,
                      XmNmarginWidth, &mw, XmNmarginHeight, &mh, nullptr);
        int textWidth = 0, textHeight = 0;
        if (fonts != nullptr && str != nullptr) {
            textWidth = XmStringWidth(fonts, str);
            textHeight = XmStringHeight(fonts, str);
        }
        // The label hands out a copy of its string, which the caller must free; the font list is
        // not a copy and stays.
        if (str != nullptr)
            XmStringFree(str);
        // Half the outer width of the anchor minus half the bubble's. With rx 200, width 100,
        // border 1, a text 60 wide, label border 1 and margin 5, bx is 200 + 51 - 36 = 215.
        bx = rx + (width + 2 * border) / 2 - (textWidth / 2 + lb + mw);
        by = below ? ry + height + 2 * border : ry - border - (2 * lb + 2 * mh + textHeight);
        // Only the left and top edges of the screen are guarded.
        if (bx < 0)
            bx = 0;
        if (by < 0)
            by = 0;
    } else {
        // Taking off the anchor's position within its parent makes the offsets count from the
        // parent's origin, not the anchor's: rx 340, x 40 and offsetX 10 give 310.
        bx = rx + offsetX - x;
        by = ry + offsetY - y;
    }
    XtVaSetValues(shell, XmNx, static_cast<Position>(bx), XmNy, static_cast<Position>(by),
                  nullptr);
}

void RwHelpBubble::show()
{
    if (shell == nullptr)
        return;
    place();
    XtPopup(shell, XtGrabNone);
    shown = true;
    gBubbleMode = true;
}

void RwHelpBubble::hide()
{
    if (shell != nullptr)
        XtPopdown(shell);
    shown = false;
}

bool RwHelpBubble::allowed()
{
    return condition == nullptr || condition(this, conditionData);
}

void RwHelpBubble::cancelPendingShow()
{
    if (pendingShow != nullptr) {
        RtRemoveTimedEvent(pendingShow);
        pendingShow = nullptr;
    }
}

void RwHelpBubble::showTimeout(RtTimedEvent*, void* self)
{
    RwHelpBubble* bubble = static_cast<RwHelpBubble*>(self);
    // Cleared first, because the event has fired and must not be removed later by
    // cancelPendingShow.
    bubble->pendingShow = nullptr;
    if (bubble->allowed())
        bubble->show();
}

void RwHelpBubble::crossing(Widget w, XtPointer self, XEvent* event, Boolean*)
{
    RwHelpBubble* bubble = static_cast<RwHelpBubble*>(self);
    if (event->type == EnterNotify) {
        bubble->cancelPendingShow();
        // Entering another widget before the end timer fires keeps the mode alive.
        cancelEndOfMode();
        if (bubble->shown)
            return;
        // The condition is asked at the moment of showing, here and in showTimeout, so it may
        // change during the wait.
        if (gBubbleMode) {
            if (bubble->allowed())
                bubble->show();
            return;
        }
        bubble->pendingShow =
            RwAddTimedEvent(XtWidgetToApplicationContext(w), HoverDelay, showTimeout, bubble);
    } else if (event->type == LeaveNotify) {
        bubble->hide();
        bubble->cancelPendingShow();
        if (gBubbleMode && gEndOfMode == nullptr)
            gEndOfMode =
                RwAddTimedEvent(XtWidgetToApplicationContext(w), HoverDelay, endBubbleMode, nullptr);
    }
}

void RwHelpBubble::widgetDestroyed(Widget, XtPointer self, XtPointer)
{
    RwHelpBubble* bubble = static_cast<RwHelpBubble*>(self);
    bubble->cancelPendingShow();
    bubble->widget = nullptr;
    bubble->shell = nullptr;
    bubble->label = nullptr;
    bubble->shown = false;
    // Emptied so that setText after a new attach does not take the same words for unchanged and
    // leave the new label blank.
    bubble->text = "";
}

RwHelpBubble* RwAttachHelpBubble(Widget widget, const RtStr& shellName, const RtStr& text,
                                 bool alignBeginning)
{
    RwHelpBubble* bubble = new RwHelpBubble;
    bubble->attach(widget, shellName.isNull() ? "helpBubble" : shellName.c_str());
    bubble->setText(text.isNull() ? "" : text.c_str(), alignBeginning);
    // Xt runs destroy callbacks in the order they were added. attach has added widgetDestroyed
    // before, so the widget is already null when the bubble is deleted and the destructor touches
    // nothing of it.
    XtAddCallback(widget, XmNdestroyCallback, deleteOwnedBubble, bubble);
    return bubble;
}
