/*
 * Positions two panes and a sash directly inside a drawing area, and recomputes them when the area
 * resizes, when a drag ends or when a caller asks. Before the form has a window, firstPlacement()
 * starts from the widths the panes already have; later layout() keeps one pane's width and gives
 * the other the rest. A drag only moves an XOR line over the form, and endDrag() turns the
 * pointer's travel into a new left width. Pane widths are not stored but read back from the
 * widgets, corrected by two flags for empty panes.
 */
#include "motif/widgets/RwSplitPane.h"

#include <X11/IntrinsicP.h>
#include <X11/cursorfont.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/SeparatoG.h>

#include <algorithm>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"

namespace {

Dimension widthOf(Widget w)
{
    Dimension width = 0;
    XtVaGetValues(w, XmNwidth, &width, nullptr);
    return width;
}

}  // namespace

// X has no empty windows: a pane pushed to nothing keeps one column under the
// sash and counts as empty.
void RwSplitPane::place(Widget w, int x, int width, int height)
{
    // The flags take the requested width, before it is raised to 1 below; paneWidth() needs them
    // to report 0 instead of that one column.
    if (w == leftForm)
        leftEmpty_ = width <= 0;
    else if (w == rightForm)
        rightEmpty_ = width <= 0;
    // XtConfigureWidget sets the geometry outright, without a request that the parent could refuse
    // or alter.
    XtConfigureWidget(w, static_cast<Position>(x), 0, static_cast<Dimension>(std::max(width, 1)),
                      static_cast<Dimension>(std::max(height, 1)), 0);
}

int RwSplitPane::paneWidth(Widget pane) const
{
    if ((pane == leftForm && leftEmpty_) || (pane == rightForm && rightEmpty_))
        return 0;
    return widthOf(pane);
}

// The initialiser in the class only declares the constant; this definition gives it storage for
// uses that bind a reference to it.
const int RwSplitPane::kSashWidth;

RwSplitPane::RwSplitPane()
    : RwCallbackHandler<RwSplitPane>(this), form(nullptr), leftForm(nullptr), sash(nullptr),
      rightForm(nullptr), leftHidden(false), rightHidden(false), dragging(false), dragStartX(0),
      lastLineX(-1), keepLeftWidth(true), xorGC(nullptr), leftEmpty_(false),
      rightEmpty_(false)
{
}

RwSplitPane::~RwSplitPane()
{
    // A null form means that build() never ran or that formDestroyed() has already cleaned up.
    if (form == nullptr)
        return;
    XtRemoveCallback(form, XmNdestroyCallback, formDestroyed, this);
    XtRemoveEventHandler(form, VisibilityChangeMask, False, formVisible, this);
    XtRemoveEventHandler(sash, ButtonPressMask | ButtonReleaseMask, False, sashButton, this);
    XtRemoveEventHandler(sash, PointerMotionMask, False, sashMotion, this);
    // A grab left active would keep sending the pointer's events to the sash.
    if (dragging)
        XtUngrabPointer(sash, CurrentTime);
    if (xorGC != nullptr)
        XtReleaseGC(form, xorGC);
}

// Creates the widgets but leaves the form unmanaged, so nothing appears until show(). The caller's
// arguments are copied first and then extended. The sash listens for buttons from the start, while
// its motion handler exists only during a drag.
void RwSplitPane::build(Widget parent, const RtStr& name, const RwArgList& args)
{
    RwArgList formArgs(args);
    // layout() places the panes from x = 0 over the full form width, so no margin may take space
    // from them.
    formArgs.add(XmNmarginWidth, 0);
    formArgs.add(XmNmarginHeight, 0);
    formArgs.add(XmNallowOverlap, True);
    form = RwCreateWidget(XmCreateDrawingArea, parent, name.c_str(), formArgs);
    addCallback(form, XmNresizeCallback, &RwSplitPane::resized, nullptr);
    XtAddCallback(form, XmNdestroyCallback, formDestroyed, this);

    RwArgList leftArgs(XmNresizable, static_cast<XtArgVal>(True), XmNresizePolicy,
                       static_cast<XtArgVal>(XmRESIZE_GROW), static_cast<const char*>(nullptr));
    leftForm = RwCreateManagedWidget(XmCreateForm, form, "leftForm", leftArgs);

    RwArgList sashArgs(XmNwidth, static_cast<XtArgVal>(kSashWidth), XmNshadowThickness,
                       static_cast<XtArgVal>(RwShadowThickness()), XmNshadowType,
                       static_cast<XtArgVal>(XmSHADOW_OUT), static_cast<const char*>(nullptr));
    sash = RwCreateWidget(XmCreateForm, form, "sash", sashArgs);
    RwArgList sepArgs(XmNorientation, static_cast<XtArgVal>(XmVERTICAL), XmNseparatorType,
                      static_cast<XtArgVal>(XmSINGLE_LINE), static_cast<const char*>(nullptr));
    sepArgs.attachToForm("LRTB");
    RwCreateManagedWidget(XmCreateSeparatorGadget, sash, "sashSep", sepArgs);
    XtManageChild(sash);

    RwArgList rightArgs(XmNresizable, static_cast<XtArgVal>(False),
                        static_cast<const char*>(nullptr));
    rightForm = RwCreateManagedWidget(XmCreateForm, form, "rightForm", rightArgs);

    XtAddEventHandler(sash, ButtonPressMask | ButtonReleaseMask, False, sashButton, this);
    XtAddEventHandler(form, VisibilityChangeMask, False, formVisible, this);
}

bool RwSplitPane::isShown() const
{
    return form != nullptr && XtIsManaged(form);
}

void RwSplitPane::show()
{
    XtManageChild(form);
}

void RwSplitPane::hide()
{
    XtUnmanageChild(form);
}

void RwSplitPane::resized(XtPointer, XtPointer)
{
    // Without a window the form has not been realized, and the children's widths are still those
    // they came with.
    if (XtWindow(form) != None)
        layout(false, 0);
    else
        firstPlacement();
}

// Brings the managed state in line with leftHidden and rightHidden. The sash is managed only while
// both panes are; changing a flag has no effect until the next placement calls this.
void RwSplitPane::applyVisibility()
{
    if (leftHidden) {
        XtUnmanageChild(leftForm);
        XtUnmanageChild(sash);
    }
    if (rightHidden) {
        XtUnmanageChild(rightForm);
        XtUnmanageChild(sash);
    }
    if (!leftHidden && !rightHidden) {
        XtManageChild(leftForm);
        XtManageChild(sash);
        XtManageChild(rightForm);
    } else if (!leftHidden) {
        XtManageChild(leftForm);
    } else if (!rightHidden) {
        XtManageChild(rightForm);
    }
}

void RwSplitPane::layout(bool explicitWidth, int leftWidth)
{
    applyVisibility();
    Dimension formWidth = 0, formHeight = 0;
    XtVaGetValues(form, XmNwidth, &formWidth, XmNheight, &formHeight, nullptr);
    int W = formWidth;
    int H = formHeight;
    // The widths are read after applyVisibility() and before anything is placed, so they are those
    // of the previous layout.
    int L = explicitWidth ? leftWidth : paneWidth(leftForm);
    int R = paneWidth(rightForm);
    if (leftHidden && rightHidden)
        return;
    if (leftHidden) {
        if (W == 0)
            place(leftForm, 0, 0, H);
        else
            place(rightForm, 0, W, H);
        return;
    }
    if (rightHidden) {
        place(leftForm, 0, W, H);
        return;
    }
    // With W = 609, a left pane of 200 that is kept gives the right one 609 - 200 - 9 = 400. If
    // the right pane's 300 is kept instead, the left one becomes 609 - 9 - 300 = 300.
    if (L + kSashWidth < W) {
        if (explicitWidth || keepLeftWidth) {
            R = W - L - kSashWidth;
        } else {
            L = W - kSashWidth - R;
            // The kept right pane no longer fits beside the sash: with W = 200 and R = 250, L
            // would be -59, so the left pane becomes empty and the right one gets 191.
            if (L < 0) {
                L = 0;
                R = W - kSashWidth;
            }
        }
        place(leftForm, 0, L, H);
        place(sash, L, kSashWidth, H);
        place(rightForm, L + kSashWidth, R, H);
    } else {
        // Too narrow for the left pane's width, so it gives way to keep the sash at the right
        // edge: with W = 150 it gets 141, whatever it had before.
        place(leftForm, 0, std::max(W - kSashWidth, 0), H);
        place(sash, W - kSashWidth, kSashWidth, H);
    }
}

void RwSplitPane::firstPlacement()
{
    applyVisibility();
    Dimension formWidth = 0, formHeight = 0;
    XtVaGetValues(form, XmNwidth, &formWidth, XmNheight, &formHeight, nullptr);
    int W = formWidth;
    int H = formHeight;
    // The form has no size yet; placing the panes now would overwrite their own widths with
    // nothing useful.
    if (W == 0)
        return;
    if (leftHidden && rightHidden)
        return;
    if (leftHidden || rightHidden) {
        place(leftHidden ? rightForm : leftForm, 0, W, H);
        return;
    }
    int l = std::min<int>(paneWidth(leftForm), W - kSashWidth);
    int R = paneWidth(rightForm);
    // The surplus, or the shortage if negative, goes to the pane whose width is not kept. With W =
    // 500, left 120 and right 100, rest is 271, so the right pane becomes 371, or the left one 391
    // when keepLeftWidth is off.
    int rest = W - (l + kSashWidth + R);
    if (keepLeftWidth)
        R += rest;
    else
        l += rest;
    l = std::max(l, 0);
    R = std::max(R, 0);
    place(leftForm, 0, l, H);
    place(sash, l, kSashWidth, H);
    place(rightForm, l + kSashWidth, R, H);
}

// Moves the drag line to the pointer. Drawing a line twice with XOR restores the pixels, so the
// old line is erased by drawing it again; lastLineX must therefore match what is on screen, with
// -1 for no line.
void RwSplitPane::drawLine(int rootX)
{
    Display* display = XtDisplay(form);
    Window child = None;
    int formRootX = 0, formRootY = 0;
    // Pointer positions arrive in root coordinates; the form's origin on the root window converts
    // them to columns of the form.
    XTranslateCoordinates(display, XtWindow(form), RootWindowOfScreen(XtScreen(form)), 0, 0,
                          &formRootX, &formRootY, &child);
    Dimension formWidth = 0, formHeight = 0;
    XtVaGetValues(form, XmNwidth, &formWidth, XmNheight, &formHeight, nullptr);
    int x = std::max(0, std::min(rootX - formRootX, formWidth - 1));
    if (x == lastLineX)
        return;
    if (xorGC == nullptr) {
        Pixel background = 0, foreground = 0;
        XtVaGetValues(sash, XmNbackground, &background, XmNforeground, &foreground, nullptr);
        XGCValues values;
        values.function = GXxor;
        // Turns background pixels into foreground ones and back, as b ^ (b ^ f) = f.
        values.foreground = background ^ foreground;
        // Without this the panes' windows would clip the line, since they cover the form.
        values.subwindow_mode = IncludeInferiors;
        xorGC = XtAllocateGC(sash, 0, GCFunction | GCForeground | GCSubwindowMode, &values, 0, 0);
    }
    if (lastLineX != -1)
        XDrawLine(display, XtWindow(form), xorGC, lastLineX, 0, lastLineX, formHeight);
    XDrawLine(display, XtWindow(form), xorGC, x, 0, x, formHeight);
    lastLineX = x;
}

void RwSplitPane::endDrag(int rootX)
{
    // The line must be erased before layout() moves the panes, as XOR restores only pixels that
    // have not changed since.
    if (lastLineX != -1) {
        Dimension formHeight = 0;
        XtVaGetValues(form, XmNheight, &formHeight, nullptr);
        XDrawLine(XtDisplay(form), XtWindow(form), xorGC, lastLineX, 0, lastLineX, formHeight);
        lastLineX = -1;
    }
    XtUngrabPointer(sash, XtLastTimestampProcessed(XtDisplay(sash)));
    XtRemoveEventHandler(sash, PointerMotionMask, False, sashMotion, this);
    dragging = false;
    int W = widthOf(form);
    // Only the distance travelled counts, not where on the sash the press was: a left width of
    // 200, pressed at 410 and released at 460, becomes 250. The clamp keeps the sash inside the
    // form.
    int left = paneWidth(leftForm) + rootX - dragStartX;
    left = std::max(0, std::min(left, W - kSashWidth));
    layout(true, left);
}

void RwSplitPane::sashButton(Widget, XtPointer self, XEvent* event, Boolean*)
{
    RwSplitPane* pane = static_cast<RwSplitPane*>(self);
    XButtonEvent& button = event->xbutton;
    if (button.button != Button1)
        return;
    if (event->type == ButtonPress) {
        if (button.state & (ShiftMask | ControlMask | Mod1Mask))
            return;
        // A press during a drag means that its release was not seen; this press ends the drag
        // instead of starting a second one.
        if (pane->dragging) {
            pane->endDrag(button.x_root);
            return;
        }
        pane->dragging = true;
        // Created on the first drag and shared by all split panes from then on.
        static Cursor cursor = None;
        if (cursor == None)
            cursor = XCreateFontCursor(XtDisplay(pane->sash), XC_sb_h_double_arrow);
        XtGrabPointer(pane->sash, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                      GrabModeAsync, GrabModeAsync, None, cursor,
                      XtLastTimestampProcessed(XtDisplay(pane->sash)));
        XtAddEventHandler(pane->sash, PointerMotionMask, False, sashMotion, pane);
        pane->dragStartX = button.x_root;
        pane->drawLine(button.x_root);
    } else if (event->type == ButtonRelease && pane->dragging) {
        pane->endDrag(button.x_root);
    }
}

void RwSplitPane::sashMotion(Widget, XtPointer self, XEvent* event, Boolean*)
{
    RwSplitPane* pane = static_cast<RwSplitPane*>(self);
    if (pane->dragging && event->type == MotionNotify)
        pane->drawLine(event->xmotion.x_root);
}

void RwSplitPane::formVisible(Widget, XtPointer self, XEvent*, Boolean*)
{
    RwSplitPane* pane = static_cast<RwSplitPane*>(self);
    // The cursor belongs to the sash's window, which does not exist yet in build(), so it is set
    // when the form's visibility changes.
    if (XtIsRealized(pane->sash))  // a hidden sash may have no window yet
        RwSetCursor(pane->sash, XC_sb_h_double_arrow);
}

void RwSplitPane::formDestroyed(Widget, XtPointer self, XtPointer)
{
    RwSplitPane* pane = static_cast<RwSplitPane*>(self);
    // The GC is released while the form can still name its display; the null form then tells
    // isShown() and the destructor that nothing is left.
    if (pane->xorGC != nullptr)
        XtReleaseGC(pane->form, pane->xorGC);
    pane->xorGC = nullptr;
    pane->form = nullptr;
}
