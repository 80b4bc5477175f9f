/*
 * Builds and runs Motif dialogs: a form in a dialog shell or a popup top-level shell, holding an
 * optional menu bar, a child area and a row of buttons. Settings are collected first, create reads
 * them to build the widgets, and show or runModal puts the dialog up. OK, Cancel and Apply clicks
 * and the window manager's close meet in buttonActivated. There settings->modalResult decides:
 * while runModal waits, a verified choice is stored in it; when idle, the matching pressed method
 * runs its action. A destroy callback clears the widget pointers, so the object can outlive its
 * widgets.
 */
#include "motif/widgets/RwDialogBase.h"

#include <X11/IntrinsicP.h>
#include <X11/Shell.h>
#include <X11/ShellP.h>
#include <Xm/AtomMgr.h>
#include <Xm/DialogS.h>
#include <Xm/Protocols.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <cstdio>

#include "motif/widgets/RwAccelerator.h"
#include "motif/widgets/RwBasics.h"

// The flags choose which dialog styles RwHasShownDialog counts: both kinds here, only the modal
// ones in RwModalDialog.
const RwDialogFlagPair RwAnyDialog = {true, true};
const RwDialogFlagPair RwModalDialog = {true, false};

namespace {

// In the Motif window manager's function mask, bit 1 turns the other bits into exclusions, so both
// values keep it clear and list what to offer. -2 has all other bits set; -20 also lacks 2
// (resize) and 16 (maximize).
const int kAllFunctions = -2;
const int kNoResizeFunctions = -20;  // move, minimize and close only

// The shell keeps the pointer to its geometry text.
char gPlacement[81];

Cardinal cardinal(const RwArgList& args)
{
    return static_cast<Cardinal>(args.count());
}

}  // namespace

// ---- Button row ----

Widget RwCreateDialogButton(Widget form, const char* label, bool isDefault, Widget leftWidget)
{
    // The widget name comes from the label, "OK" giving "OKBtn", so a custom label also changes
    // the name that resource files match. leftWidget is the button to the left, or null for the
    // first one in the row.
    RwArgList args;
    args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString(label)));
    args.add(XmNmarginWidth, RwCompactLayout() ? 5 : 10);
    args.add(XmNmarginHeight, RwCompactLayout() ? 0 : 2);
    args.add(XmNshadowThickness, RwShadowThickness());
    args.add(XmNhighlightThickness, RwHighlightThickness());
    // Only the default button is attached to the form's top and bottom.
    if (isDefault)
        args.attachToForm("TB", 0);
    if (leftWidget != nullptr)
        args.attachTo("L", leftWidget);
    RtStr name(label);
    name += "Btn";
    Widget button = XtCreateManagedWidget(name.c_str(), xmPushButtonWidgetClass, form,
                                          args.args(), cardinal(args));
    if (isDefault)
        XtVaSetValues(form, XmNdefaultButton, button, nullptr);
    return button;
}

// These texts stand unless create copies a non-empty custom label over them before build.
RwDialogButtonRow::RwDialogButtonRow(RwDialogButtons kind_)
    : form(nullptr), hasHelp(false), defaultButton(false), kind(kind_), growResize(false)
{
    labels[kOk] = "OK";
    labels[kApply] = "Apply";
    labels[kClose] = "Close";
    labels[kCancel] = "Cancel";
    labels[kHelp] = "Help...";
}

// Labels, hasHelp, defaultButton and growResize must be set before this call, which uses them to
// make the buttons. The form is left unmanaged for manage() to show once its children exist.
void RwDialogButtonRow::build(Widget parent, const char* name, Widget topWidget, int topOffset)
{
    RwArgList args;
    args.attachToForm("LRB");
    if (topWidget != nullptr)
        args.attachTo("T", topWidget, topOffset);
    if (growResize)
        args.add(XmNresizePolicy, XmRESIZE_GROW);
    else
        args.add(XmNresizable, False);
    form = XtCreateWidget(name, xmFormWidgetClass, parent, args.args(), cardinal(args));

    // The positions chosen here are the ones okButton, applyButton and cancelButton return by
    // index, so a change of order must be made there too.
    RtDArray<int> order;
    switch (kind) {
    case RwOkButtons: order = RtDArray<int>{kOk}; break;
    case RwOkCancelButtons: order = RtDArray<int>{kOk, kCancel}; break;
    case RwCloseButtons: order = RtDArray<int>{kClose}; break;
    case RwOkApplyCancelButtons: order = RtDArray<int>{kOk, kApply, kCancel}; break;
    case RwApplyCancelButtons: order = RtDArray<int>{kApply, kCancel}; break;
    default: break;
    }
    Widget left = nullptr;
    for (int i = 0; i < order.count; ++i) {
        // With OK, Apply and Cancel the default is Apply, at index 1; in the other kinds it is the
        // first button. Help is never the default.
        bool isDefault = defaultButton
                         && (kind == RwOkApplyCancelButtons ? order[i] == kApply : i == 0);
        left = RwCreateDialogButton(form, labels[order[i]].c_str(), isDefault, left);
        buttons.append(left);
    }
    // Help goes in last, whatever the kind, which is how helpButton finds it. A kind without
    // buttons of its own gives a row of Help alone.
    if (hasHelp) {
        left = RwCreateDialogButton(form, labels[kHelp].c_str(), false, left);
        buttons.append(left);
    }
    for (int i = 0; i < buttons.count; ++i)
        spacing.add(buttons[i]);
    // Escape presses whatever cancelButton returns, so in a row with just Close it presses Close.
    // A row with only OK gets no such key.
    if (Widget cancel = cancelButton())
        _addAccelerator(cancel, "<Key>Esc");
}

void RwDialogButtonRow::manage()
{
    if (form != nullptr)
        XtManageChild(form);
}

// An index outside the row gives null, so the lookups below also work before build has made any
// buttons.
Widget RwDialogButtonRow::buttonAt(int index) const
{
    return index >= 0 && index < buttons.count ? buttons[index] : nullptr;
}

Widget RwDialogButtonRow::okButton() const
{
    if (kind == RwOkButtons || kind == RwOkCancelButtons || kind == RwOkApplyCancelButtons)
        return buttonAt(0);
    return nullptr;
}

Widget RwDialogButtonRow::applyButton() const
{
    if (kind == RwOkApplyCancelButtons)
        return buttonAt(1);
    if (kind == RwApplyCancelButtons)
        return buttonAt(0);
    return nullptr;
}

// Close counts as the cancel button, so create connects it to the cancel path and no separate
// close handling exists.
Widget RwDialogButtonRow::cancelButton() const
{
    switch (kind) {
    case RwOkCancelButtons:
    case RwApplyCancelButtons: return buttonAt(1);
    case RwCloseButtons: return buttonAt(0);
    case RwOkApplyCancelButtons: return buttonAt(2);
    default: return nullptr;
    }
}

Widget RwDialogButtonRow::helpButton() const
{
    return hasHelp ? buttonAt(buttons.count - 1) : nullptr;
}

void RwDialogButtonRow::setSensitive(bool sensitive)
{
    for (int i = 0; i < buttons.count; ++i)
        XtSetSensitive(buttons[i], sensitive ? True : False);
}

// ---- Shown dialogs and geometry ----

bool RwHasShownDialog(Widget w, const RwDialogFlagPair& pair)
{
    // Looks first at the popups of w itself, then through its managed composite children, and
    // stops at the first match. Contents of the popup shells are not searched. Null gives false,
    // so callers may pass a dialog that has no widget.
    if (w == nullptr)
        return false;
    for (Cardinal i = 0; i < w->core.num_popups; ++i) {
        Widget popup = w->core.popup_list[i];
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(popup, XmNchildren, &children, XmNnumChildren, &count, nullptr);
        // A shown dialog here is a shell whose single child is a managed form. This passes over
        // menus, whose shells hold a row-column, and dialogs that are hidden.
        if (count != 1 || !XtIsManaged(children[0]) || !XmIsForm(children[0]))
            continue;
        unsigned char style = 0;
        XtVaGetValues(children[0], XmNdialogStyle, &style, nullptr);
        // Style 0 is XmDIALOG_MODELESS and 1 to 3 are the modal styles, from primary application
        // to system modal. Higher values match neither flag.
        bool found = style == 0 ? pair.modeless : (style <= 3 ? pair.modal : false);
        if (found)
            return true;
    }
    if (XtIsComposite(w)) {
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
        for (Cardinal i = 0; i < count; ++i) {
            if (XtIsManaged(children[i]) && XtIsComposite(children[i])
                && RwHasShownDialog(children[i], pair))
                return true;
        }
    }
    return false;
}

// Each size pointer may be null on its own, but the position is written only when both rootX and
// rootY are given.
void RwGetRootGeometry(Widget w, short* rootX, short* rootY, Dimension* width,
                       Dimension* height)
{
    Position x = 0, y = 0;
    Dimension wd = 0, ht = 0;
    XtVaGetValues(w, XmNx, &x, XmNy, &y, XmNwidth, &wd, XmNheight, &ht, nullptr);
    if (width != nullptr)
        *width = wd;
    if (height != nullptr)
        *height = ht;
    if (rootX != nullptr && rootY != nullptr) {
        Position rx = x, ry = y;
        // XmNx and XmNy are relative to the parent, so the widget's own origin is translated to
        // root coordinates.
        XtTranslateCoords(w, 0, 0, &rx, &ry);
        *rootX = rx;
        *rootY = ry;
    }
}

// ---- Dialog ----

RwDialogBase::RwDialogBase()
    : menuBar(nullptr), childArea(nullptr), everShown(false), settings(new RwDialogSettings),
      accepted(false), dialogWidget(nullptr), closeShell_(nullptr)
{
}

RwDialogBase::~RwDialogBase()
{
    removeCloseHandler();
    if (dialogWidget != nullptr) {
        // Xt may put off the destruction until the current event is done. The callback must go
        // first, or it would run with a pointer to a deleted object.
        XtRemoveCallback(dialogWidget, XmNdestroyCallback, widgetDestroyed, this);
        // Asked for before settings is deleted, as a top-level shell is known only there.
        // Destroying the shell takes the form with it.
        Widget shell = shellWidget();
        XtDestroyWidget(shell != nullptr ? shell : dialogWidget);
        dialogWidget = nullptr;
    }
    delete settings->buttonRow;
    delete settings;
}

Widget RwDialogBase::shellWidget() const
{
    if (settings->useShell)
        return settings->shell;
    return dialogWidget != nullptr ? XtParent(dialogWidget) : nullptr;
}

// Clearing closeShell_ makes a second call do nothing, so both destroyWidget and the destructor
// can call this.
void RwDialogBase::removeCloseHandler()
{
    if (closeShell_ == nullptr)
        return;
    Atom protocols = XmInternAtom(XtDisplay(closeShell_), const_cast<char*>("WM_PROTOCOLS"), False);
    Atom deleteWindow =
        XmInternAtom(XtDisplay(closeShell_), const_cast<char*>("WM_DELETE_WINDOW"), False);
    // The removal matches on procedure and client data, so these must be the same pair that create
    // registered.
    XmRemoveProtocolCallback(closeShell_, protocols, deleteWindow, windowClosed, this);
    closeShell_ = nullptr;
}

void RwDialogBase::create(Widget parent, const char* name)
{
    create(parent, name, RwArgList());
}

// Settings apply as they are at this call. The caller's arguments go to the shell in the useShell
// case and to XmCreateFormDialog otherwise, with those from the settings added after them.
void RwDialogBase::create(Widget parent, const char* name, const RwArgList& callerArgs)
{
    RwDialogSettings& s = *settings;
    Widget shell = nullptr;
    if (s.useShell) {
        RwArgList args(callerArgs);
        if (s.title.length() > 0)
            args.add(XmNtitle, reinterpret_cast<XtArgVal>(s.title.c_str()));
        if (s.iconName.length() > 0)
            args.add(XmNiconName, reinterpret_cast<XtArgVal>(s.iconName.c_str()));
        // Keeps Motif from acting on the window manager's close itself; windowClosed decides
        // instead and can leave the dialog open.
        args.add(XmNdeleteResponse, XmDO_NOTHING);
        RtStr shellName(name);
        shellName += "Shell";
        // A popup shell joins the parent's popup list rather than its children, and that list is
        // what RwHasShownDialog walks.
        shell = XtCreatePopupShell(shellName.c_str(), topLevelShellWidgetClass, parent,
                                   args.args(), cardinal(args));
        s.shell = shell;
        RwArgList formArgs;
        if (s.growResize)
            formArgs.add(XmNresizePolicy, XmRESIZE_GROW);
        dialogWidget = XtCreateWidget(name, xmFormWidgetClass, shell, formArgs.args(),
                                      cardinal(formArgs));
    } else {
        RwArgList args(callerArgs);
        if (s.title.length() > 0)
            args.add(XmNdialogTitle, reinterpret_cast<XtArgVal>(args.addXmString(s.title.c_str())));
        // Any modality other than 0 or 1 leaves the style to the caller's arguments or Motif's
        // default. The useShell branch does not read modality at all.
        if (s.modality == 0)
            args.add(XmNdialogStyle, XmDIALOG_MODELESS);
        else if (s.modality == 1)
            args.add(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
        // Without this Motif would take the form down on any button press, even when a verify
        // method refuses the choice.
        args.add(XmNautoUnmanage, False);
        args.add(XmNdeleteResponse, XmDO_NOTHING);
        if (s.growResize)
            args.add(XmNresizePolicy, XmRESIZE_GROW);
        dialogWidget = XmCreateFormDialog(parent, const_cast<char*>(name), args.args(),
                                          cardinal(args));
        // XmCreateFormDialog returns the form, not the dialog shell it makes around it.
        shell = XtParent(dialogWidget);
    }
    // Registered at once rather than at the first map: the same effect.
    closeShell_ = shell;
    RwAddDeleteWindowCallback(shell, windowClosed, this);
    XtAddCallback(dialogWidget, XmNdestroyCallback, widgetDestroyed, this);
    XtVaSetValues(shell, XmNmwmFunctions, s.resizable ? kAllFunctions : kNoResizeFunctions,
                  nullptr);

    if (s.hasMenuBar) {
        RwArgList args;
        args.add(XmNshadowThickness, RwShadowThickness());
        args.attachToForm("LRT");
        menuBar = XmCreateMenuBar(dialogWidget, const_cast<char*>("menuBar"), args.args(),
                                  cardinal(args));
        XtManageChild(menuBar);
    }
    // A margin of -1 means the default: 5 in the compact layout, 15 otherwise.
    int m = s.margin != -1 ? s.margin : (RwCompactLayout() ? 5 : 15);
    RwArgList innerArgs;
    innerArgs.attachToForm("LRB", m);
    if (menuBar != nullptr)
        innerArgs.attachTo("T", menuBar, m);
    else
        innerArgs.attachToForm("T", m);
    if (s.growResize)
        innerArgs.add(XmNresizePolicy, XmRESIZE_GROW);
    Widget innerForm = XtCreateWidget("innerForm", xmFormWidgetClass, dialogWidget,
                                      innerArgs.args(), cardinal(innerArgs));

    RwDialogButtonRow* row = nullptr;
    if (s.buttons != 0 || s.hasHelp) {
        // A row may be left from an earlier create, since destroyWidget removes the widgets but
        // keeps the row object.
        delete s.buttonRow;
        row = new RwDialogButtonRow(static_cast<RwDialogButtons>(s.buttons));
        s.buttonRow = row;
        row->growResize = s.growResize;
        // The same i indexes this table and row->labels, so the order here must match the values
        // of kOk, kApply, kClose, kCancel and kHelp. An empty custom label keeps the row's own
        // text.
        const RtStr* custom[5] = {&s.okLabel, &s.applyLabel, &s.closeLabel, &s.cancelLabel,
                                  &s.helpLabel};
        for (int i = 0; i < 5; ++i) {
            if (custom[i]->length() > 0)
                row->labels[i] = *custom[i];
        }
        row->hasHelp = s.hasHelp;
        row->defaultButton = s.defaultButton;
        row->build(innerForm, "btnForm", nullptr, 0);
        row->manage();
        if (Widget ok = row->okButton())
            XtAddCallback(ok, XmNactivateCallback, okActivated, this);
        if (Widget apply = row->applyButton())
            XtAddCallback(apply, XmNactivateCallback, applyActivated, this);
        if (Widget cancel = row->cancelButton())
            XtAddCallback(cancel, XmNactivateCallback, cancelActivated, this);
        if (Widget help = row->helpButton())
            XtAddCallback(help, XmNactivateCallback, helpActivated, this);
    }

    // The child area comes after the row because its bottom edge is attached to the row's form.
    RwArgList childArgs;
    childArgs.attachToForm("LRT");
    if (row != nullptr)
        childArgs.attachTo("B", row->form, RwCompactLayout() ? 5 : 10);
    else
        childArgs.attachToForm("B");
    childArea = XtCreateWidget("childArea", xmFormWidgetClass, innerForm, childArgs.args(),
                               cardinal(childArgs));
    // The content is made while childArea is unmanaged, so the forms are laid out with their
    // children in place. The outer dialogWidget stays unmanaged, and showing it is left to show().
    createChildArea(childArea);
    XtManageChild(childArea);
    XtManageChild(innerForm);

    if (s.useShell && s.placeOverParent)
        placeOverParent(parent);
}

void RwDialogBase::placeOverParent(Widget parent)
{
    Widget shell = settings->shell;
    // The form has no reliable size until it is managed and its shell realized, so both are done
    // just to measure it. The shell is unrealized again so that the geometry set below counts when
    // it is next realized.
    XtManageChild(dialogWidget);
    XtRealizeWidget(shell);
    short parentX = 0, parentY = 0;
    Dimension parentWidth = 0, parentHeight = 0, formWidth = 0, formHeight = 0;
    RwGetRootGeometry(parent, &parentX, &parentY, &parentWidth, &parentHeight);
    RwGetRootGeometry(dialogWidget, nullptr, nullptr, &formWidth, &formHeight);
    XtUnrealizeWidget(shell);
    // Centres the form on the parent. A parent at 100 and 800 wide with a form 300 wide gives 100
    // + 400 - 150 = 350.
    int x = static_cast<short>(parentX + parentWidth / 2) - formWidth / 2;
    int y = static_cast<short>(parentY + parentHeight / 2) - formHeight / 2;
    // A negative offset prints as "+-30", which X reads as 30 pixels beyond the left edge; "-30"
    // would count from the right edge.
    std::snprintf(gPlacement, sizeof(gPlacement), "+%d+%d", x, y);
    XtVaSetValues(shell, XmNgeometry, gPlacement, nullptr);
}

// ---- Settings ----

void RwDialogBase::setTitle(const char* title)
{
    // Works before and after create: the stored title is used at creation, and an existing dialog
    // is changed at once.
    settings->title = title;
    if (dialogWidget != nullptr) {
        if (settings->useShell)
            XtVaSetValues(settings->shell, XmNtitle, settings->title.c_str(), nullptr);
        else
            RwSetDialogTitle(dialogWidget, title);
    }
}

void RwDialogBase::setMargin(int margin) { settings->margin = margin; }
void RwDialogBase::setModality(int modality) { settings->modality = modality; }
void RwDialogBase::setResizable(bool resizable) { settings->resizable = resizable; }
void RwDialogBase::setHasMenuBar(bool hasMenuBar) { settings->hasMenuBar = hasMenuBar; }
void RwDialogBase::setButtons(RwDialogButtons buttons) { settings->buttons = buttons; }
void RwDialogBase::setHasHelp(bool hasHelp) { settings->hasHelp = hasHelp; }
void RwDialogBase::setDefaultButton(bool defaultButton) { settings->defaultButton = defaultButton; }
void RwDialogBase::setGrowResize(bool growResize) { settings->growResize = growResize; }

// Call this before create. Showing, hiding, titles and shellWidget all branch on useShell, so it
// has to agree with the kind of shell that was built.
void RwDialogBase::useShell(const RtStr& iconName, bool placeOverParent_)
{
    settings->iconName = iconName;
    settings->useShell = true;
    settings->placeOverParent = placeOverParent_;
}

void RwDialogBase::setOkLabel(const RtStr& label) { settings->okLabel = label; }
void RwDialogBase::setApplyLabel(const RtStr& label) { settings->applyLabel = label; }
void RwDialogBase::setCloseLabel(const RtStr& label) { settings->closeLabel = label; }
void RwDialogBase::setCancelLabel(const RtStr& label) { settings->cancelLabel = label; }
void RwDialogBase::setHelpLabel(const RtStr& label) { settings->helpLabel = label; }

// ---- Queries ----

RwDialogButtons RwDialogBase::buttons() const
{
    return static_cast<RwDialogButtons>(settings->buttons);
}

const char* RwDialogBase::title() const
{
    return settings->title.isNull() ? "" : settings->title.c_str();
}

Widget RwDialogBase::buttonRowWidget() const
{
    return settings->buttonRow != nullptr ? settings->buttonRow->form : nullptr;
}

Widget RwDialogBase::okButton() const
{
    return settings->buttonRow != nullptr ? settings->buttonRow->okButton() : nullptr;
}

Widget RwDialogBase::applyButton() const
{
    return settings->buttonRow != nullptr ? settings->buttonRow->applyButton() : nullptr;
}

Widget RwDialogBase::cancelButton() const
{
    return settings->buttonRow != nullptr ? settings->buttonRow->cancelButton() : nullptr;
}

Widget RwDialogBase::helpButton() const
{
    return settings->buttonRow != nullptr ? settings->buttonRow->helpButton() : nullptr;
}

void RwDialogBase::setButtonsSensitive(bool sensitive)
{
    if (settings->buttonRow != nullptr)
        settings->buttonRow->setSensitive(sensitive);
}

bool RwDialogBase::isShellShown() const
{
    if (!settings->useShell || settings->shell == nullptr || dialogWidget == nullptr)
        return false;
    // popped_up is a private field of the shell, which is why ShellP.h is included.
    return reinterpret_cast<ShellWidget>(settings->shell)->shell.popped_up != False;
}

bool RwDialogBase::isShown() const
{
    if (settings->useShell)
        return isShellShown();
    // A form in a dialog shell is up exactly while it is managed, as Motif ties the shell's popup
    // to its child.
    return dialogWidget != nullptr && XtIsManaged(dialogWidget);
}

bool RwDialogBase::hasShownChildDialog() const
{
    return RwHasShownDialog(dialogWidget, RwAnyDialog);
}

bool RwDialogBase::hasModalChildDialog() const
{
    return RwHasShownDialog(dialogWidget, RwModalDialog);
}

bool RwDialogBase::lastGeometry(int* x, int* y, int* width, int* height) const
{
    // everShown stays set after hide, so a hidden dialog still reports its geometry. Before the
    // first show, or without a widget, the outputs are untouched.
    if (!everShown || dialogWidget == nullptr)
        return false;
    XWindowAttributes attributes;
    if (XtWindow(dialogWidget) != None
        && XGetWindowAttributes(XtDisplay(dialogWidget), XtWindow(dialogWidget), &attributes)) {
        *x = attributes.x;
        *y = attributes.y;
    }
    Dimension w = 0, h = 0;
    XtVaGetValues(XtParent(dialogWidget), XmNwidth, &w, XmNheight, &h, nullptr);
    *width = w;
    *height = h;
    return true;
}

// Leaves the object and its settings in place. As in the destructor, the callbacks are removed
// before the widget is destroyed.
void RwDialogBase::destroyWidget()
{
    if (dialogWidget == nullptr)
        return;
    removeCloseHandler();
    XtRemoveCallback(dialogWidget, XmNdestroyCallback, widgetDestroyed, this);
    Widget shell = shellWidget();
    XtDestroyWidget(shell != nullptr ? shell : dialogWidget);
    dialogWidget = nullptr;
    settings->shell = nullptr;
}

// ---- Showing and the modal loop ----

void RwDialogBase::show()
{
    accepted = false;
    if (dialogWidget == nullptr)
        return;
    if (settings->useShell) {
        if (!isShellShown())
            XtManageChild(dialogWidget);
        // Managing the form does not bring up a top-level shell, so it needs its own XtPopup, and
        // hide needs the matching XtPopdown.
        XtPopup(settings->shell, XtGrabNone);
        Window frame = RwFrameWindow(settings->shell);
        if (frame != None)
            XRaiseWindow(XtDisplay(settings->shell), frame);
    } else if (XtIsManaged(dialogWidget)) {
        // Already up: map and raise the window so that it comes out from behind others.
        Widget shell = XtParent(dialogWidget);
        if (XtIsRealized(shell))
            XMapRaised(XtDisplay(shell), XtWindow(shell));
    } else {
        // Managing the child of a dialog shell is what pops the shell up.
        XtManageChild(dialogWidget);
    }
    everShown = true;
}

void RwDialogBase::hide()
{
    if (dialogWidget == nullptr)
        return;
    XtUnmanageChild(dialogWidget);
    if (settings->useShell)
        XtPopdown(settings->shell);
}

// The dialog stays up when this returns; runModalAndHide also takes it down. Without a widget
// there is no wait, and RwDialogWaiting comes back as the result.
RwDialogResult RwDialogBase::runModal()
{
    if (!isShown())
        show();
    accepted = false;
    // Must be set before the wait, since this value makes buttonActivated store a choice instead
    // of running an action.
    settings->modalResult = RwDialogWaiting;
    if (dialogWidget != nullptr)
        RwWaitUntil(dialogWidget, &settings->modalResult);
    int result = settings->modalResult;
    accepted = result == RwDialogOk;
    // Back to idle, so clicks while the dialog is still up run the actions of a modeless dialog.
    settings->modalResult = RwDialogIdle;
    return static_cast<RwDialogResult>(result);
}

RwDialogResult RwDialogBase::runModalAndHide()
{
    RwDialogResult result = runModal();
    hide();
    // The widget may have been destroyed while events were handled in the wait, so it is tested
    // again.
    if (dialogWidget != nullptr)
        RwSync(dialogWidget);
    return result;
}

// Clicks on a dialog that is not shown are dropped. A kind other than OK or Cancel is handled as
// Apply.
void RwDialogBase::buttonActivated(int kind)
{
    if (!isShown())
        return;
    int32_t& result = settings->modalResult;
    if (result == RwDialogWaiting) {
        bool verified = kind == RwDialogOk       ? verifyOk()
                        : kind == RwDialogCancel ? verifyCancel()
                                                 : verifyApply();
        // A refused choice leaves the value at RwDialogWaiting, so the modal run goes on and the
        // user can try again.
        if (verified)
            result = kind;
        return;
    }
    if (result == RwDialogIdle) {
        if (kind == RwDialogOk)
            okPressed();
        else if (kind == RwDialogCancel)
            cancelPressed();
        else
            applyPressed();
        return;
    }
    // Here a choice is already stored but runModal has not yet taken it, so the first click wins.
    std::fputs("Ignoring second click\n", stderr);
}

// buttonActivated comes here only when idle. A direct call during a modal run stores the result
// instead, and okAction is then not run.
void RwDialogBase::okPressed()
{
    if (!verifyOk())
        return;
    if (settings->modalResult == RwDialogWaiting) {
        settings->modalResult = RwDialogOk;
        return;
    }
    // Set before okAction, so the action already sees the dialog as accepted.
    accepted = true;
    okAction();
}

// False means refused, or stored as the result of a modal run; otherwise the answer is
// applyAction's own.
bool RwDialogBase::applyPressed()
{
    if (!verifyApply())
        return false;
    if (settings->modalResult == RwDialogWaiting) {
        settings->modalResult = RwDialogApply;
        return false;
    }
    return applyAction();
}

void RwDialogBase::cancelPressed()
{
    if (!verifyCancel())
        return;
    if (settings->modalResult == RwDialogWaiting) {
        settings->modalResult = RwDialogCancel;
        return;
    }
    cancelAction();
}

void RwDialogBase::helpPressed()
{
    if (!verifyHelp())
        return;
    // Unlike the other choices, Help in a modal run both sets the result and runs its action.
    if (settings->modalResult == RwDialogWaiting)
        settings->modalResult = RwDialogHelp;
    helpAction();
}

// These three act like a click, so they do nothing while the dialog is not shown.
void RwDialogBase::pressOk() { buttonActivated(RwDialogOk); }
void RwDialogBase::pressCancel() { buttonActivated(RwDialogCancel); }
void RwDialogBase::pressApply() { buttonActivated(RwDialogApply); }

// The callback keeps a pointer to this dialog and nothing here removes it, so w must not be
// activated after the dialog object is gone.
void RwDialogBase::connectCancel(Widget w)
{
    XtAddCallback(w, XmNactivateCallback, cancelActivated, this);
}

void RwDialogBase::okActivated(Widget, XtPointer self, XtPointer)
{
    static_cast<RwDialogBase*>(self)->buttonActivated(RwDialogOk);
}

void RwDialogBase::cancelActivated(Widget, XtPointer self, XtPointer)
{
    static_cast<RwDialogBase*>(self)->buttonActivated(RwDialogCancel);
}

void RwDialogBase::applyActivated(Widget, XtPointer self, XtPointer)
{
    static_cast<RwDialogBase*>(self)->buttonActivated(RwDialogApply);
}

void RwDialogBase::helpActivated(Widget, XtPointer self, XtPointer)
{
    static_cast<RwDialogBase*>(self)->helpPressed();
}

// Closing the window counts as Cancel, which verifyCancel may refuse. While a modal dialog is up
// beneath this one the close is ignored, so that one has to be answered first.
void RwDialogBase::windowClosed(Widget, XtPointer self, XtPointer)
{
    RwDialogBase* dialog = static_cast<RwDialogBase*>(self);
    if (!RwHasShownDialog(dialog->dialogWidget, RwModalDialog))
        dialog->buttonActivated(RwDialogCancel);
}

// Runs when the widgets go by another route, such as the parent's destruction. With both pointers
// null, the destructor does not touch the dead widgets.
void RwDialogBase::widgetDestroyed(Widget, XtPointer self, XtPointer)
{
    RwDialogBase* dialog = static_cast<RwDialogBase*>(self);
    dialog->dialogWidget = nullptr;
    dialog->closeShell_ = nullptr;
}
