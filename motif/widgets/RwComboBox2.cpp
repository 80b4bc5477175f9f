/*
 * Builds a combo box from a text field, an arrow button and a list in a popup shell, and keeps
 * field, list and current item in step. Positions count from 1, and a selectedPosition of 0 means
 * no current item. The list box has a selection of its own, which can move while the popup is open
 * and becomes the current item only through closePopup(true). Settings such as columns and
 * editable are read by create, which must run before a popup can open. The event handlers lead to
 * showPopup, closePopup or moveSelection, and changedCallback reports changes to the owner.
 */
#include "motif/widgets/RwComboBox2.h"

#include <X11/Shell.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include <cstdlib>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwTextField.h"
#include "motif/widgets/RwXmStr.h"

namespace {

Cardinal cardinal(const RwArgList& args)
{
    return static_cast<Cardinal>(args.count());
}

const char* chars(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

// Parsed by the first create and then shared by all combo boxes of the process, since the table
// depends on no particular widget.
XtTranslations gListTranslations = nullptr;

void doNothing(Widget, XEvent*, String*, Cardinal*) {}

// The right and bottom edges lie outside: x 10 with width 5 covers 10 to 14. An empty rectangle
// therefore contains no point.
struct RootRect {
    int x, y, width, height;
    bool contains(int px, int py) const
    {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// A null or unrealized widget has no window to ask about and yields the empty rectangle, so the
// hit tests built on this answer false for it.
RootRect rootRect(Widget w)
{
    RootRect r = {0, 0, 0, 0};
    if (w == nullptr || !XtIsRealized(w))
        return r;
    Window child = None;
    XTranslateCoordinates(XtDisplay(w), XtWindow(w), RootWindowOfScreen(XtScreen(w)), 0,
                          0, &r.x, &r.y, &child);
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    r.width = width;
    r.height = height;
    return r;
}

// X reports wheel steps as presses of buttons 4 and 5. They scroll the list, so popupEvent must
// not take them for a choice.
bool isWheel(unsigned button)
{
    return button == 4 || button == 5;
}

}  // namespace

RwComboBox2::RwComboBox2()
    : notifyAlways(false), labelOffset(0), changedCallback(nullptr), callbackData(nullptr),
      form(nullptr), label(nullptr), innerForm(nullptr), textField(nullptr), arrow(nullptr),
      popupShell(nullptr), topShell(nullptr), editable(false), useBackground(false),
      background(0), popupShown(false), cursorToEnd(false), selectedPosition(0), columns(1),
      visibleItems(10), ignoreNextRelease(false), settingText(false), armed(false),
      listWidget_(nullptr), scrollBar_(nullptr)
{
}

// The widgets are not destroyed here and may outlive the object, so every handler carrying this
// pointer has to come off. An open popup is closed first to release its grabs. A null form means
// formDestroyed has already run and nothing is left to undo.
RwComboBox2::~RwComboBox2()
{
    if (form != nullptr) {
        if (popupShown)
            closePopup(false);
        removeHandlers();
        XtRemoveCallback(form, XmNdestroyCallback, formDestroyed, this);
    }
}

// Masks, functions and closure must match those of the registration, or Xt leaves the handler in
// place. Two of the list handlers are added only when the popup is first shown; removing them
// before that has no effect.
void RwComboBox2::removeHandlers()
{
    if (topShell != nullptr)
        XtRemoveEventHandler(topShell, StructureNotifyMask, False, topShellChanged, this);
    if (popupShell != nullptr)
        XtRemoveEventHandler(popupShell, ButtonPressMask | ButtonReleaseMask | EnterWindowMask,
                             False, popupEvent, this);
    if (listWidget_ != nullptr) {
        XtRemoveEventHandler(listWidget_, ButtonPressMask | ButtonReleaseMask, False, popupEvent,
                             this);
        XtRemoveEventHandler(listWidget_, KeyPressMask, False, listKey, this);
    }
    if (scrollBar_ != nullptr)
        XtRemoveEventHandler(scrollBar_, ButtonPressMask | ButtonReleaseMask, False,
                             scrollBarReleased, this);
    if (textField != nullptr) {
        XtRemoveEventHandler(textField, KeyPressMask, False, textKey, this);
        XtRemoveCallback(textField, XmNactivateCallback, textActivated, this);
        XtRemoveCallback(textField, XmNvalueChangedCallback, textChanged, this);
    }
    if (arrow != nullptr)
        XtRemoveCallback(arrow, XmNactivateCallback, arrowActivated, this);
}

void RwComboBox2::create(Widget parent, const char* name)
{
    create(parent, name, RwArgList());
}

// The args go to the outer form only. That form is left unmanaged, so the combo box appears once
// the caller uses manage. A label is made only if labelText was set beforehand; setLabel cannot
// add one later.
void RwComboBox2::create(Widget parent, const char* name, const RwArgList& args)
{
    const int shadow = RwShadowThickness();
    form = XtCreateWidget(name, xmFormWidgetClass, parent, args.args(), cardinal(args));
    XtAddCallback(form, XmNdestroyCallback, formDestroyed, this);
    // Return in the field must not reach an enclosing dialog's default button.
    Widget dummy = XtVaCreateWidget("dummyDefaultBtn", xmPushButtonWidgetClass, form,
                                    XmNmappedWhenManaged, False, XmNheight, 1,
                                    XmNshadowThickness, shadow, nullptr);

    RwArgList innerArgs;
    if (!labelText.isNull()) {
        RwXmStr labelString(labelText);
        RwArgList labelArgs;
        labelArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(labelString.xmString()));
        labelArgs.add(XmNalignment, XmALIGNMENT_BEGINNING);
        labelArgs.attachToForm("LTB");
        label = XtCreateManagedWidget("label", xmLabelWidgetClass, form, labelArgs.args(),
                                      cardinal(labelArgs));
        innerArgs.attachTo("L", label, labelOffset);
        innerArgs.attachToForm("RTB");
    } else {
        innerArgs.attachToForm("LRTB");
    }
    innerForm = XtCreateWidget("innerForm", xmFormWidgetClass, form, innerArgs.args(),
                               cardinal(innerArgs));

    // The arrow's frame is made before the text field because the field attaches its right side to
    // it and takes the remaining width.
    RwArgList frameArgs;
    frameArgs.attachToForm("RTB");
    frameArgs.add(XmNnavigationType, XmNONE);
    frameArgs.add(XmNshadowType, XmSHADOW_IN);
    frameArgs.add(XmNshadowThickness, shadow);
    frameArgs.add(XmNtraversalOn, False);
    Widget frame = XtCreateManagedWidget("arrowFrame", xmFrameWidgetClass, innerForm,
                                         frameArgs.args(), cardinal(frameArgs));
    arrow = XtVaCreateManagedWidget(
        "arrowButton", xmArrowButtonWidgetClass, frame, XmNdetailShadowThickness, shadow,
        XmNarrowDirection, XmARROW_DOWN, XmNborderWidth, 0, XmNhighlightThickness, 0,
        XmNmultiClick, XmMULTICLICK_DISCARD, XmNnavigationType, XmNONE, XmNshadowThickness, 0,
        nullptr);
    XtAddCallback(arrow, XmNactivateCallback, arrowActivated, this);

    RwArgList textArgs;
    textArgs.add(XmNshadowThickness, shadow);
    textArgs.add(XmNhighlightThickness, RwHighlightThickness());
    textArgs.attachToForm("LTB");
    textArgs.attachTo("R", frame);
    textArgs.add(XmNcolumns, columns);
    textArgs.add(XmNcursorPositionVisible, editable ? True : False);
    if (!editable) {
        textArgs.add(XmNmarginHeight, 1);
        textArgs.add(XmNmarginWidth, 2);
        textArgs.add(XmNverifyBell, False);
    }
    if (useBackground)
        textArgs.add(XmNbackground, static_cast<XtArgVal>(background));
    textField = XtCreateManagedWidget("comboBoxText", xmTextFieldWidgetClass, innerForm,
                                      textArgs.args(), cardinal(textArgs));
    RwSetTextFieldEditable(textField, editable);
    XtAddCallback(textField, XmNactivateCallback, textActivated, this);
    XtAddCallback(textField, XmNvalueChangedCallback, textChanged, this);
    XtAddEventHandler(textField, KeyPressMask, False, textKey, this);

    // The field draws its highlight ring inside its own window. Insetting the frame by the same
    // amount lines the arrow up with the field's shadow: with a highlight of 2 the frame starts 2
    // pixels lower and ends 2 higher.
    Dimension highlight = 0;
    Pixel fieldBackground = 0, fieldForeground = 0;
    XtVaGetValues(textField, XmNhighlightThickness, &highlight, XmNbackground, &fieldBackground,
                  XmNforeground, &fieldForeground, nullptr);
    XtVaSetValues(frame, XmNtopOffset, static_cast<int>(highlight), XmNbottomOffset,
                  static_cast<int>(highlight), XmNbackground, fieldBackground, XmNforeground,
                  fieldForeground, nullptr);
    XtVaSetValues(arrow, XmNbackground, fieldBackground, XmNforeground, fieldForeground, nullptr);
    XtManageChild(innerForm);
    // Managed last: a form sized by the one-pixel button first stays that high.
    XtManageChild(dummy);
    XtVaSetValues(form, XmNdefaultButton, dummy, nullptr);

    if (gListTranslations == nullptr) {
        static XtActionsRec actions[] = {{const_cast<char*>("DoNothing"), doNothing}};
        XtAppAddActions(XtWidgetToApplicationContext(form), actions, 1);
        // Button 2 starts a drag in a Motif list; binding it to an action that does nothing keeps
        // a drag from starting under the popup's grabs.
        gListTranslations =
            XtParseTranslationTable("#override <Btn2Down>: DoNothing()");
    }
    // Override-redirect keeps the window manager from framing or placing the shell. In return
    // placePopup has to position it and showPopup has to give it the keyboard focus.
    popupShell = XtVaCreatePopupShell("comboBoxShell", vendorShellWidgetClass, form,
                                      XmNbackground, fieldBackground, XmNborderWidth, 0,
                                      XmNallowShellResize, True, XmNoverrideRedirect, True,
                                      nullptr);
    XtAddEventHandler(popupShell, ButtonPressMask | ButtonReleaseMask | EnterWindowMask, False,
                      popupEvent, this);
    list.visibleItems = visibleItems;
    list.applyShadow = false;
    list.innerLeft = list.innerRight = list.innerTop = list.innerBottom = 0;
    RwArgList listFormArgs;
    listFormArgs.add(XmNbackground, static_cast<XtArgVal>(fieldBackground));
    list.create(popupShell, "comboBoxList", listFormArgs);
    listWidget_ = list.listWidget();
    // The list borrows the field's font and colours so that an item looks the same in both. The
    // font list belongs to the text field and must not be freed here.
    XmFontList fontList = nullptr;
    XtVaGetValues(textField, XmNfontList, &fontList, nullptr);
    XtVaSetValues(listWidget_, XmNbackground, fieldBackground, XmNforeground, fieldForeground,
                  XmNfontList, fontList, XmNscrollBarDisplayPolicy, XmSTATIC, nullptr);
    XtOverrideTranslations(listWidget_, gListTranslations);
    list.updateButtons();
    list.setVisible(true);
    scrollBar_ = list.verticalScrollBar();
    if (scrollBar_ != nullptr)
        XtAddEventHandler(scrollBar_, ButtonPressMask | ButtonReleaseMask, False, scrollBarReleased,
                          this);

    // The nearest enclosing shell is watched because the popup is a separate window and would stay
    // behind when the main window moves.
    for (Widget w = XtParent(form); w != nullptr; w = XtParent(w)) {
        if (XtIsShell(w)) {
            topShell = w;
            break;
        }
    }
    if (topShell != nullptr)
        XtAddEventHandler(topShell, StructureNotifyMask, False, topShellChanged, this);
}

// ---- Items ----

void RwComboBox2::appendItem(const RtStr& itemText, void* data)
{
    list.appendItem(itemText, data);
    // A read-only field should not stay blank while there are items, so the first one becomes
    // current, without notification. An editable field keeps what it shows.
    if (list.count() == 1 && !editable)
        selectItem(itemText, false);
}

void RwComboBox2::addItems(const RtArray<RtStr>& texts, const RtArray<void*>& data)
{
    list.addItems(texts, data);
    // The counts are equal only if the list was empty before: adding 3 items to 2 gives 5, not 3,
    // and the current item stays.
    if (texts.count > 0 && list.count() == texts.count && !editable)
        takePosition(1, false);
}

void RwComboBox2::removeAllItems()
{
    list.removeAllItems();
    selectedPosition = 0;
    // Text in an editable field may be the user's own and not that of an item, so it survives the
    // clearing.
    if (!editable)
        setText("");
}

void RwComboBox2::removeItem(void* data)
{
    const int position = positionOfData(data);
    if (position == 0)
        return;
    RwListBoxDeletePos(list.listBox(), position);
    list.updateButtons();
    // Positions after the removed one move up by one: with item 5 current, removing item 3 makes
    // it 4. If the current item itself goes, none is current afterwards. The callback is not
    // called in either case.
    if (position == selectedPosition) {
        setText("");
        selectedPosition = 0;
    } else if (position < selectedPosition) {
        --selectedPosition;
    }
    if (list.count() == 0) {
        XtVaSetValues(textField, XmNcolumns, 1, XmNmaxLength, 1, nullptr);
        columns = 1;
    }
}

void RwComboBox2::removeItems(void* firstData, int n)
{
    const int first = positionOfData(firstData);
    if (first == 0 || n <= 0)
        return;
    // The run is cut at the end of the list: of 10 items, starting at 8, only 3 are left, so an n
    // of 5 becomes 3. The position arithmetic below relies on the reduced number.
    const int available = list.count() - first + 1;
    if (n > available)
        n = available;
    RwListBoxDeleteItemsPos(list.listBox(), n, first);
    list.updateButtons();
    // A current item inside the run is lost; one behind it moves up by the whole run. Removing 2
    // items from position 3 turns a current 6 into 4, while a current 2 is untouched.
    if (selectedPosition >= first && selectedPosition < first + n) {
        setText("");
        selectedPosition = 0;
    } else if (selectedPosition >= first + n) {
        selectedPosition -= n;
    }
}

int RwComboBox2::count() const
{
    return list.count();
}

bool RwComboBox2::hasItem(const RtStr& itemText) const
{
    return RwListBoxItemExists(list.listBox(), chars(itemText));
}

bool RwComboBox2::containsData(void* data) const
{
    return list.containsData(data);
}

// An unknown text leaves field and selection as they were. The notify flag is handed to the list
// box; unlike takePosition, this method does not call changedCallback itself.
void RwComboBox2::selectItem(const RtStr& itemText, bool notify)
{
    RwListBox* box = list.listBox();
    if (!RwListBoxSelectItem(box, chars(itemText), notify))
        return;
    selectedPosition = RwListBoxFirstSelectedPos(box);
    showSelected();
}

void RwComboBox2::selectData(void* data, bool notify)
{
    const int position = positionOfData(data);
    if (position == 0)
        return;
    takePosition(position, notify);
}

// The position must be valid, as it is stored unchecked. The list box is told not to notify,
// because the decision is made here against the previous position.
void RwComboBox2::takePosition(int position, bool notify)
{
    RwListBox* box = list.listBox();
    const int before = selectedPosition;
    RwListBoxSelectPos(box, position, false);
    selectedPosition = position;
    showSelected();
    // Runs last, so the callback already sees the new item in selectedText and selectedData.
    // Selecting the current item again is reported only with notifyAlways.
    if (notify && (notifyAlways || selectedPosition != before) && changedCallback != nullptr)
        changedCallback(this, callbackData);
}

void RwComboBox2::showSelected()
{
    if (selectedPosition <= 0)
        return;
    setText(RtStr(RwListBoxItemText(list.listBox(), selectedPosition)));
    list.makePositionVisible(selectedPosition);
}

bool RwComboBox2::hasSelection() const
{
    return selectedPosition > 0;
}

RtStr RwComboBox2::selectedText()
{
    return static_cast<const RwComboBox2*>(this)->selectedText();
}

RtStr RwComboBox2::selectedText() const
{
    if (selectedPosition <= 0)
        return RtStr();
    return RtStr(RwListBoxItemText(list.listBox(), selectedPosition));
}

void* RwComboBox2::selectedData() const
{
    return selectedPosition > 0 ? RwListBoxPosData(list.listBox(), selectedPosition) : nullptr;
}

void* RwComboBox2::itemData(int position) const
{
    return RwListBoxPosData(list.listBox(), position);
}

void RwComboBox2::setItemText(void* data, const RtStr& itemText)
{
    const int position = positionOfData(data);
    if (position == 0)
        return;
    list.setItemText(data, itemText, true);
    // The field holds a copy of the item's text, so renaming the current item has to refresh it
    // too.
    if (position == selectedPosition)
        setText(itemText);
}

void RwComboBox2::replaceData(void* oldData, void* newData)
{
    RwListBoxReplaceData(list.listBox(), oldData, newData);
}

void RwComboBox2::swapItems(void* data1, void* data2)
{
    // Data that is not found gives position 0, which swapPositions rejects, so an unknown item
    // makes this a no-op.
    swapPositions(positionOfData(data1), positionOfData(data2));
}

void RwComboBox2::swapPositions(int a, int b)
{
    const int n = list.count();
    if (a < 1 || b < 1 || a > n || b > n || a == b)
        return;
    RwListBoxSwapPos(list.listBox(), a, b);
    // The current item stays current where it went.
    if (selectedPosition == a)
        selectedPosition = b;
    else if (selectedPosition == b)
        selectedPosition = a;
}

int RwComboBox2::positionOfData(void* data) const
{
    return RwListBoxDataPos(list.listBox(), data);
}

RtDArray<void*> RwComboBox2::itemDataArray() const
{
    return list.itemData();
}

RuWidget RwComboBox2::widget()
{
    return RuWidget(form);
}

bool RwComboBox2::isCreated() const
{
    return form != nullptr;
}

bool RwComboBox2::hasLabel() const
{
    return label != nullptr;
}

void RwComboBox2::setLabel(const RtStr& newText)
{
    if (label != nullptr)
        RwSetLabel(label, chars(newText));
}

// ---- Field ----

void RwComboBox2::setText(const RtStr& newText)
{
    if (textField == nullptr)
        return;
    // Setting the string makes the field fire its value-changed callback at once. The flag tells
    // textChanged that the program did it, so that only the user's edits are reported from there.
    settingText = true;
    XmTextFieldSetString(textField, const_cast<char*>(chars(newText)));
    if (cursorToEnd)
        XmTextFieldSetInsertionPosition(textField, XmTextFieldGetLastPosition(textField));
    settingText = false;
}

RtStr RwComboBox2::text() const
{
    if (textField == nullptr)
        return RtStr();
    char* value = XmTextFieldGetString(textField);
    RtStr result(value != nullptr ? value : "");
    // The text field returns an allocated copy that the caller must free; XtFree accepts null as
    // well.
    XtFree(value);
    return result;
}

// Only the arrow is greyed. moveSelection checks the arrow's sensitivity, so the Up and Down keys
// stop working with it.
void RwComboBox2::setSensitive(bool sensitive)
{
    if (arrow != nullptr)
        XtSetSensitive(arrow, sensitive ? True : False);
}

void RwComboBox2::manage()
{
    if (form != nullptr)
        XtManageChild(form);
}

void RwComboBox2::unmanage()
{
    if (form != nullptr)
        XtUnmanageChild(form);
}

bool RwComboBox2::isManaged() const
{
    return form != nullptr && XtIsManaged(form);
}

// The number is also stored, so that a call made before create takes effect there.
void RwComboBox2::setColumns(int n)
{
    columns = n;
    if (textField != nullptr)
        XtVaSetValues(textField, XmNcolumns, static_cast<short>(n), nullptr);
}

void RwComboBox2::setVisibleItems(int n)
{
    visibleItems = n;
    list.visibleItems = n;
    if (listWidget_ != nullptr)
        XtVaSetValues(listWidget_, XmNvisibleItemCount, n, nullptr);
}

void RwComboBox2::setEditable(bool isEditable)
{
    editable = isEditable;
    if (textField != nullptr) {
        RwSetTextFieldEditable(textField, isEditable);
        XtVaSetValues(textField, XmNcursorPositionVisible, isEditable ? True : False, nullptr);
    }
}

void RwComboBox2::moveSelection(int step)
{
    // With no current item there is nothing to step from, so the arrow keys do nothing until an
    // item has been selected.
    if (arrow == nullptr || !XtIsSensitive(arrow) || selectedPosition <= 0)
        return;
    const int target = selectedPosition + step;
    // The ends do not wrap: with 4 items, a step down from 4 would give 5, so the bell rings and
    // item 4 stays current.
    if (target < 1 || target > list.count()) {
        XBell(XtDisplay(textField), 100);
        return;
    }
    RwListBoxSelectPos(list.listBox(), target, false);
    selectedPosition = target;
    showSelected();
    // The position has certainly changed here, so notifyAlways need not be consulted.
    if (changedCallback != nullptr)
        changedCallback(this, callbackData);
}

// ---- Popup ----

void RwComboBox2::placePopup()
{
    const RootRect field = rootRect(textField);
    Dimension innerWidth = 0, popupHeight = 0;
    XtVaGetValues(innerForm, XmNwidth, &innerWidth, nullptr);
    XtVaGetValues(popupShell, XmNheight, &popupHeight, nullptr);
    int x = field.x - 4;
    if (x < 0)
        x = 0;
    // The popup hangs below the field and flips above it when it would leave the screen. With a
    // field at y 900 of height 30, a popup of 200 and a screen of 1000, 930 + 200 is too much, so
    // y becomes 700.
    int y = field.y + field.height;
    if (y + popupHeight > HeightOfScreen(XtScreen(form)))
        y = field.y - popupHeight;
    XtVaSetValues(popupShell, XmNx, static_cast<Position>(x), XmNy, static_cast<Position>(y),
                  XmNwidth, static_cast<Dimension>(innerWidth + 4), nullptr);
}

void RwComboBox2::showPopup()
{
    if (popupShell == nullptr)
        return;
    if (popupShown)
        closePopup(false);
    // An earlier popup may have been dismissed after the list's selection had moved, so the list
    // is set back to the current item.
    if (selectedPosition > 0) {
        RwListBoxSelectPos(list.listBox(), selectedPosition, false);
        list.makePositionVisible(selectedPosition);
    }
    // Realizing comes before placePopup, which needs the shell's final height, and happens once,
    // so the two handlers are inserted only once.
    if (!XtIsRealized(popupShell)) {
        XtRealizeWidget(popupShell);
        // After the list's own translations, which settle its selection on
        // the release.
        XtInsertEventHandler(listWidget_, ButtonPressMask | ButtonReleaseMask, False, popupEvent,
                             this, XtListTail);
        XtInsertEventHandler(listWidget_, KeyPressMask, False, listKey, this, XtListTail);
    }
    placePopup();
    XtVaSetValues(arrow, XmNarrowDirection, XmARROW_UP, nullptr);
    // The popup must be mapped before the pointer grab below, since X refuses a grab on a window
    // that is not viewable.
    XtPopupSpringLoaded(popupShell);
    Display* display = XtDisplay(popupShell);
    static Cursor cursor = None;
    if (cursor == None)
        cursor = XCreateFontCursor(display, XC_right_ptr);
    // Owner events are on: clicks in the program's own windows are reported there as usual, while
    // those elsewhere on the screen go to the list, where popupEvent can see that they lie outside
    // and close the popup.
    XtGrabPointer(listWidget_, True, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                  GrabModeAsync, None, cursor, CurrentTime);
    // The spring-loaded shell shuts out other widgets. Adding the arrow, non-exclusively, keeps it
    // usable, so that a second click on it reaches arrowActivated and closes the popup.
    XtAddGrab(arrow, False, False);
    XSetInputFocus(display, XtWindow(popupShell), RevertToParent, CurrentTime);
    popupShown = true;
}

void RwComboBox2::closePopup()
{
    closePopup(false);
}

// With takeChoice the list's selection becomes the current item, or none if the list has no
// selection; without it, field and current item stay as they were. A call with no popup open does
// nothing, so events arriving after the close are harmless.
void RwComboBox2::closePopup(bool takeChoice)
{
    if (!popupShown)
        return;
    armed = false;
    RwListBox* box = list.listBox();
    const bool chosen = takeChoice && RwListBoxHasSelection(box);
    if (chosen)
        setText(RtStr(RwListBoxFirstSelectedText(box)));
    XtVaSetValues(arrow, XmNarrowDirection, XmARROW_DOWN, nullptr);
    // The pointer and the arrow's grab are released before the shell is popped down, undoing
    // showPopup in reverse.
    XtUngrabPointer(listWidget_, CurrentTime);
    XtRemoveGrab(arrow);
    XtPopdown(popupShell);
    popupShown = false;
    if (takeChoice) {
        const int before = selectedPosition;
        selectedPosition = chosen ? RwListBoxFirstSelectedPos(box) : 0;
        // The callback waits until the grabs are gone and popupShown is false, so it may open a
        // dialog or the popup itself. If item 2 was current and is chosen again, it is called only
        // with notifyAlways.
        if ((notifyAlways || selectedPosition != before) && changedCallback != nullptr)
            changedCallback(this, callbackData);
    }
}

void RwComboBox2::pickItemAt(int rootX, int rootY)
{
    if (!insideList(rootX, rootY))
        return;
    const RootRect r = rootRect(listWidget_);
    // The list wants a y relative to itself: a root y of 340 over a list at 300 asks for 40. Space
    // below the last item belongs to no position, and the range check then leaves the selection
    // alone.
    const int position = XmListYToPos(listWidget_, static_cast<Position>(rootY - r.y));
    if (position >= 1 && position <= list.count())
        RwListBoxSelectPos(list.listBox(), position, false);
}

bool RwComboBox2::insideList(int rootX, int rootY) const
{
    return rootRect(listWidget_).contains(rootX, rootY);
}

bool RwComboBox2::insideShell(int rootX, int rootY) const
{
    return rootRect(popupShell).contains(rootX, rootY);
}

bool RwComboBox2::onArrow(int rootX, int rootY) const
{
    return rootRect(arrow).contains(rootX, rootY);
}

// The arrow works as a toggle. Closing this way accepts the item selected in the list, unlike a
// press outside, which abandons it.
void RwComboBox2::arrowActivated(Widget, XtPointer self, XtPointer)
{
    RwComboBox2* combo = static_cast<RwComboBox2*>(self);
    if (combo->popupShown)
        combo->closePopup(true);
    else
        combo->showPopup();
}

void RwComboBox2::textActivated(Widget, XtPointer self, XtPointer)
{
    static_cast<RwComboBox2*>(self)->showPopup();
}

// Every edit by the user is reported, whatever notifyAlways says, and selectedPosition is not
// touched: after typing, text and selectedText can differ.
void RwComboBox2::textChanged(Widget, XtPointer self, XtPointer)
{
    RwComboBox2* combo = static_cast<RwComboBox2*>(self);
    if (!combo->settingText && combo->changedCallback != nullptr)
        combo->changedCallback(combo, combo->callbackData);
}

void RwComboBox2::textKey(Widget, XtPointer self, XEvent* event, Boolean*)
{
    if (event->type != KeyPress)
        return;
    // Index 0 is the key's unshifted symbol, so Shift or Ctrl with an arrow key steps as well.
    const KeySym key = XLookupKeysym(&event->xkey, 0);
    RwComboBox2* combo = static_cast<RwComboBox2*>(self);
    if (key == XK_Up || key == XK_KP_Up)
        combo->moveSelection(-1);
    else if (key == XK_Down || key == XK_KP_Down)
        combo->moveSelection(1);
}

// Serves both the shell and the list, so it decides by root coordinates and not by the widget that
// got the event. If one delivery closes the popup, the check of popupShown stops a following one.
void RwComboBox2::popupEvent(Widget, XtPointer self, XEvent* event, Boolean*)
{
    RwComboBox2* combo = static_cast<RwComboBox2*>(self);
    if (!combo->popupShown)
        return;
    // The shell asks for the focus again when the pointer enters, in case it was lost meanwhile;
    // otherwise listKey would get no keys.
    if (event->type == EnterNotify) {
        XSetInputFocus(XtDisplay(combo->popupShell), XtWindow(combo->popupShell),
                       RevertToParent, CurrentTime);
        return;
    }
    const int x = event->xbutton.x_root;
    const int y = event->xbutton.y_root;
    const unsigned button = event->xbutton.button;
    if (event->type == ButtonPress) {
        // A press outside both the shell and the arrow dismisses the popup without a choice. A
        // press on the arrow is left to arrowActivated. A press in the list only arms, since the
        // item is settled on release.
        if (!combo->insideShell(x, y) && !combo->onArrow(x, y))
            combo->closePopup(false);
        else if (combo->insideList(x, y) && !isWheel(button))
            combo->armed = true;
        return;
    }
    if (event->type != ButtonRelease)
        return;
    // Set by scrollBarReleased while the bar is being dragged; one release is swallowed and the
    // flag is used up.
    if (combo->ignoreNextRelease) {
        combo->ignoreNextRelease = false;
        return;
    }
    // Once armed, a release counts even if the pointer has left the list: pickItemAt then picks
    // nothing and closePopup takes what the list has selected. A release over the list also counts
    // without an earlier press there.
    if ((combo->armed || combo->insideList(x, y)) && !combo->onArrow(x, y) && !isWheel(button)) {
        combo->pickItemAt(x, y);
        combo->closePopup(true);
    }
}

// Runs after the list's own key handling, so Return accepts the item that the list's keyboard
// navigation has selected by then.
void RwComboBox2::listKey(Widget, XtPointer self, XEvent* event, Boolean*)
{
    if (event->type != KeyPress)
        return;
    RwComboBox2* combo = static_cast<RwComboBox2*>(self);
    const KeySym key = XLookupKeysym(&event->xkey, 0);
    if (key == XK_Return || key == XK_KP_Enter)
        combo->closePopup(true);
    else if (key == XK_Escape)
        combo->armed = false;
}

// A release on the bar itself clears the flag here; one that lands elsewhere is consumed by
// popupEvent.
void RwComboBox2::scrollBarReleased(Widget, XtPointer self, XEvent* event, Boolean*)
{
    RwComboBox2* combo = static_cast<RwComboBox2*>(self);
    if (!combo->popupShown)
        return;
    // A drag of the bar that ends over the list must not take an item: its
    // release is ignored wherever it lands.
    if (event->type == ButtonPress)
        combo->ignoreNextRelease = true;
    else if (event->type == ButtonRelease)
        combo->ignoreNextRelease = false;
}

// Recomputes the position from the field's new place on the screen whenever the window is moved or
// resized under an open popup.
void RwComboBox2::topShellChanged(Widget, XtPointer self, XEvent* event, Boolean*)
{
    RwComboBox2* combo = static_cast<RwComboBox2*>(self);
    if (event->type == ConfigureNotify && combo->popupShown)
        combo->placePopup();
}

// The widgets are going away while the object lives on. Nulling the pointers lets the methods that
// test them, and the destructor, skip the dead widgets. The owner is not notified.
void RwComboBox2::formDestroyed(Widget, XtPointer self, XtPointer)
{
    RwComboBox2* combo = static_cast<RwComboBox2*>(self);
    if (combo->popupShown) {
        XtUngrabPointer(combo->listWidget_, CurrentTime);
        combo->popupShown = false;
    }
    combo->form = combo->label = combo->innerForm = combo->textField = combo->arrow = nullptr;
    combo->popupShell = combo->listWidget_ = combo->scrollBar_ = nullptr;
    // The enclosing shell can outlive the form, so its handler must be removed explicitly;
    // handlers on the form's own descendants vanish with them.
    if (combo->topShell != nullptr)
        XtRemoveEventHandler(combo->topShell, StructureNotifyMask, False, topShellChanged, combo);
    combo->topShell = nullptr;
}
