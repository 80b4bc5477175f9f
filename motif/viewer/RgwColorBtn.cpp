/*
 * Shows one colour as a swatch beside a button or label and lets the user change it through a
 * chooser dialog. A press arrives through openPressed, or through swatchInput for a GL swatch, and
 * leads to openChooser(), which builds the dialog on first use and loads it with the current
 * colour. The dialog answers through take or takeAndHide; takeChooserColor() then stores the
 * packed colour, repaints the swatch and tells changeCallback. swatchKind and the swatch sizes are
 * read in create(), dialogStyle and chooserButtons when the dialog is built, so they must be set
 * before that.
 */
#include "motif/viewer/RgwColorBtn.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>

#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"

namespace {

RgwColorBtn* buttonOf(void* data)
{
    return static_cast<RgwColorBtn*>(data);
}

void openPressed(Widget, XtPointer client, XtPointer)
{
    buttonOf(client)->openChooser();
}

// The colour is taken while the dialog is still up, so changeCallback runs before it disappears.
void takeAndHide(RgwColorChooserDialog2* chooser, void* data)
{
    buttonOf(data)->takeChooserColor();
    chooser->hide();
}

void take(RgwColorChooserDialog2*, void* data)
{
    buttonOf(data)->takeChooserColor();
}

void swatchListener(RgwGLWidget*, void* data, XEvent* event)
{
    buttonOf(data)->swatchInput(event);
}

void crossingHandler(Widget, XtPointer client, XEvent* event, Boolean*)
{
    buttonOf(client)->swatchCrossing(event);
}

// The shift binds tighter than the mask: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF. Bits
// above the lowest 24 are ignored.
int redOf(int32_t c) { return c & 0xFF; }
int greenOf(int32_t c) { return c >> 8 & 0xFF; }
int blueOf(int32_t c) { return c >> 16 & 0xFF; }

} // namespace

RgwColorBtn::RgwColorBtn()
    : form(nullptr), labelWidget(nullptr), frame(nullptr), dialogStyle(XmDIALOG_FULL_APPLICATION_MODAL),
      swatchKind(2), chooserButtons(0), chooserTitle("Color"), armed(false),
      swatchWidget(nullptr), swatchWidth(50), labelGap(15), color(0),
      frameShadow(RwShadowThickness()), changeCallback(nullptr), openCallback(nullptr),
      userData(nullptr)
{
}

RgwColorBtn::~RgwColorBtn()
{
    // XmCreateFormDialog puts the form inside a shell of its own, so the shell, the dialog's
    // parent, is what has to be destroyed.
    if (chooser.dialog)
        XtDestroyWidget(XtParent(chooser.dialog));
    glSwatch.destroyWidgets();
}

bool RgwColorBtn::hasPushButton() const
{
    return labelWidget && XmIsPushButton(labelWidget);
}

// Button text and plain text exclude each other, so setting one clears the other. After create()
// this changes the text alone; whether the widget is a push button or a label was settled there.
void RgwColorBtn::setButtonLabel(const RtStr& text)
{
    buttonLabel = text;
    plainLabel = RtStr();
    if (labelWidget)
        RwSetLabel(labelWidget, text.c_str());
}

void RgwColorBtn::setPlainLabel(const RtStr& text)
{
    plainLabel = text;
    buttonLabel = RtStr();
    if (labelWidget)
        RwSetLabel(labelWidget, text.c_str());
}

void RgwColorBtn::setChooserTitle(const RtStr& text)
{
    chooserTitle = text;
    if (chooser.dialog)
        RwSetDialogTitle(chooser.dialog, text.c_str());
}

void RgwColorBtn::create(Widget parent, const char* name)
{
    create(parent, name, RwArgList());
}

void RgwColorBtn::create(Widget parent, const char* name, const RwArgList& args)
{
    // With neither a button nor a swatch there would be nothing to press, so the swatch is forced
    // on, even when a plain label is set.
    if (swatchKind == 0 && buttonLabel.isNull())
        swatchKind = 2;
    RwArgList formArgs(args);
    XtArgVal found;
    if (buttonLabel.isNull() && plainLabel.isNull() && !formArgs.find(XmNheight, &found))
        formArgs.add(XmNheight, 20);
    form = RwCreateWidget(XmCreateForm, parent, name, formArgs);

    const bool compact = RwCompactLayout();
    if (!buttonLabel.isNull() || !plainLabel.isNull()) {
        RwArgList labelArgs;
        const RtStr& text = !buttonLabel.isNull() ? buttonLabel : plainLabel;
        labelArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(labelArgs.addXmString(text.c_str())));
        // Without a swatch the text fills the form; otherwise its right edge stays free, because
        // the frame attaches itself to that side below.
        labelArgs.attachToForm(swatchKind == 0 ? "LTBR" : "LTB");
        if (compact) {
            labelArgs.add(XmNmarginWidth, 5);
            labelArgs.add(XmNmarginHeight, 0);
        }
        if (!buttonLabel.isNull()) {
            labelArgs.add(XmNshadowThickness, RwShadowThickness());
            labelArgs.add(XmNhighlightThickness, RwHighlightThickness());
            labelWidget = RwCreateManagedWidget(XmCreatePushButton, form, "button", labelArgs);
            XtAddCallback(labelWidget, XmNactivateCallback, openPressed, this);
        } else {
            labelArgs.add(XmNtopOffset, 2);
            labelArgs.add(XmNbottomOffset, 2);
            labelWidget = RwCreateManagedWidget(XmCreateLabel, form, "label", labelArgs);
        }
    }

    if (swatchKind != 1 && swatchKind != 2)
        return;
    const bool push = hasPushButton();
    RwArgList frameArgs;
    frameArgs.attachToForm("RTB");
    if (labelWidget)
        frameArgs.attachTo("L", labelWidget, labelGap);
    else
        frameArgs.attachToForm("L");
    // A kind 2 swatch beside a plain label is a push button with a shadow of its own, so the frame
    // gives up its shadow there.
    int shadow = frameShadow;
    if (swatchKind == 2 && !push && labelWidget)
        shadow = 0;
    frameArgs.add(XmNshadowThickness, shadow);
    // Sunken when the swatch merely displays the colour next to a button, raised when the swatch
    // itself is what the user presses.
    frameArgs.add(XmNshadowType, push ? XmSHADOW_IN : XmSHADOW_OUT);
    frame = RwCreateWidget(XmCreateFrame, form, "colorBtnFrame", frameArgs);

    if (swatchKind == 1) {
        glSwatch.main.doubleBuffer = true;
        glSwatch.main.clearColour = static_cast<uint32_t>(color);
        glSwatch.focusPolicy = 2;
        glSwatch.create(frame, "colorGLWidget",
                        RwArgList(XmNwidth, swatchWidth, XmNheight, 5, nullptr), nullptr);
        // Beside a push button the GL swatch takes no clicks; otherwise swatchInput() imitates a
        // button with the frame's shadow.
        if (!push)
            glSwatch.addInputListener(swatchListener, this);
        glSwatch.manage();
    } else {
        // The arm colour equals the background, so a swatch that is a push button keeps showing
        // the chosen colour while it is held down.
        const Pixel pixel = RwPixelFromRGB(form, redOf(color), greenOf(color), blueOf(color));
        RwArgList swatchArgs(XmNwidth, swatchWidth, XmNheight, frameShadow * 2 + 5,
                             XmNbackground, pixel, XmNarmColor, pixel, nullptr);
        if (push) {
            swatchWidget =
                RwCreateManagedWidget(XmCreateDrawingArea, frame, "colorDrawingArea", swatchArgs);
        } else {
            swatchArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(swatchArgs.addXmString("")));
            swatchArgs.add(XmNhighlightThickness, RwHighlightThickness());
            swatchArgs.add(XmNrecomputeSize, False);
            swatchWidget =
                RwCreateManagedWidget(XmCreatePushButton, frame, "colorDrawingArea", swatchArgs);
            XtAddCallback(swatchWidget, XmNactivateCallback, openPressed, this);
        }
    }
    XtManageChild(frame);
}

void RgwColorBtn::showColor()
{
    if (!form)
        return;
    if (swatchKind == 1) {
        glSwatch.main.clearColour = static_cast<uint32_t>(color);
        // A swatch that is hidden or has no window yet is not redrawn; the new clear colour is
        // already stored for its next drawing.
        if (glSwatch.isManaged() && glSwatch.main.isRealized())
            glSwatch.main.scheduleRedraw();
    } else if (swatchKind == 2 && swatchWidget) {
        const Pixel pixel = RwPixelFromRGB(form, redOf(color), greenOf(color), blueOf(color));
        XtVaSetValues(swatchWidget, XmNbackground, pixel, XmNarmColor, pixel, nullptr);
    }
}

// Neither calls changeCallback nor touches an open chooser; the chooser receives this colour at
// the next openChooser().
void RgwColorBtn::setColor(int32_t packed)
{
    color = packed;
    showColor();
}

void RgwColorBtn::manage()
{
    if (form)
        XtManageChild(form);
}

void RgwColorBtn::unmanage()
{
    if (form)
        XtUnmanageChild(form);
}

bool RgwColorBtn::isManaged() const
{
    return form && XtIsManaged(form);
}

bool RgwColorBtn::isChooserShown() const
{
    return chooser.isShown();
}

void RgwColorBtn::hideChooser()
{
    if (chooser.isShown())
        chooser.hide();
}

// The new colour is stored and shown before the callback, so changeCallback can read it from the
// color field.
void RgwColorBtn::takeChooserColor()
{
    color = chooser.color();
    showColor();
    if (changeCallback)
        changeCallback(this, userData);
}

// Needs create() to have run, since the dialog's parent is the form. The dialog is built once and
// reused, so later changes to dialogStyle or chooserButtons don't reach an existing one.
void RgwColorBtn::openChooser()
{
    if (!chooser.isCreated()) {
        RwArgList args;
        args.add(XmNdialogTitle,
                 reinterpret_cast<XtArgVal>(args.addXmString(chooserTitle.c_str())));
        args.add(XmNdialogStyle, dialogStyle);
        // 1 offers OK and Cancel. 3 and 4 leave just a Close button and take changes at once: 3
        // when a drag ends or a text changes, 4 during a drag as well. Other values give OK, Apply
        // and Cancel.
        switch (chooserButtons) {
        case 1:
            chooser.okCallback = takeAndHide;
            break;
        case 3:
            chooser.cancelLabel = "Close";
            chooser.changeCallback = take;
            break;
        case 4:
            chooser.cancelLabel = "Close";
            chooser.dragCallback = take;
            chooser.changeCallback = take;
            break;
        default:
            chooser.okCallback = takeAndHide;
            chooser.applyCallback = take;
            break;
        }
        // setAllCallbackData() overwrites cancelData too, but the cancel callback is not one of
        // the handlers above and doesn't expect this object, so its own data is put back.
        void* cancelData = chooser.cancelData;
        chooser.setAllCallbackData(this);
        chooser.cancelData = cancelData;
        // Both branches give the form. With swatchKind 0 there is no frame, so the button has to
        // supply it.
        Widget parent = hasPushButton() ? XtParent(labelWidget) : XtParent(frame);
        chooser.create(parent, "colorDialog", args);
        // The buttons exist only after create(), so the unwanted ones are taken out here.
        if (chooserButtons == 1) {
            chooser.hideApplyButton();
        } else if (chooserButtons == 3 || chooserButtons == 4) {
            chooser.hideOkButton();
            chooser.hideApplyButton();
        }
        chooser.relayoutButtons();
    }
    // Each opening starts from the button's colour and drops whatever was left in the dialog from
    // last time.
    chooser.setColor(color);
    chooser.show();
    if (openCallback)
        openCallback(this, userData);
}

// Acts like a push button: a press arms the swatch, and a release opens the chooser if it is still
// armed. Pressing, dragging out and letting go does nothing; dragging back in before letting go
// arms it again.
void RgwColorBtn::swatchInput(XEvent* event)
{
    if (event->type == ButtonPress && event->xbutton.button == Button1) {
        XtVaSetValues(frame, XmNshadowType, XmSHADOW_IN, nullptr);
        armed = true;
        // The press has started an automatic pointer grab. Widening its event mask makes the
        // server report crossings while the button is down; the release still arrives when the
        // pointer is outside.
        XChangeActivePointerGrab(XtDisplay(frame),
                                 ButtonReleaseMask | EnterWindowMask | LeaveWindowMask, None,
                                 CurrentTime);
        XtAddEventHandler(glSwatch.mainWidget(), EnterWindowMask | LeaveWindowMask, False,
                          crossingHandler, this);
    } else if (event->type == ButtonRelease && event->xbutton.button == Button1) {
        XtVaSetValues(frame, XmNshadowType, XmSHADOW_OUT, nullptr);
        // Must name the same mask, function and data as the XtAddEventHandler call, or the handler
        // stays installed.
        XtRemoveEventHandler(glSwatch.mainWidget(), EnterWindowMask | LeaveWindowMask, False,
                             crossingHandler, this);
        if (armed) {
            armed = false;
            openChooser();
        }
    }
}

void RgwColorBtn::swatchCrossing(XEvent* event)
{
    if (event->type == LeaveNotify) {
        XtVaSetValues(frame, XmNshadowType, XmSHADOW_OUT, nullptr);
        // Entering without button 1 held must not arm the swatch, hence the test of the button
        // state in the branch below.
        armed = false;
    } else if (event->type == EnterNotify && (event->xcrossing.state & Button1Mask)) {
        XtVaSetValues(frame, XmNshadowType, XmSHADOW_IN, nullptr);
        armed = true;
    }
}
