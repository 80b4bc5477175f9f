/*
 * Wraps a scrolled Motif list whose items each pair a text with a data pointer, and lays it out in
 * nested forms with an optional title above and an optional child area and button row below.
 * create makes the widgets from the settings made before it; calls that reach the list through
 * box() abort without it. Positions count from 1. A user's selection enters through the static Xt
 * functions, goes to the handler for its mode, which refreshes the buttons, and ends in the
 * client's callback. The title, buttons and bubbles reach the list through small client objects
 * that RwList owns.
 */
#include "motif/widgets/RwList.h"

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>

#include <cstdio>
#include <cstdlib>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwXmStr.h"

namespace {

Cardinal cardinal(const RwArgList& args)
{
    return static_cast<Cardinal>(args.count());
}

// A null RtStr becomes an empty C string for the toolkit calls.
const char* chars(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

template <class T>
RtDArray<T> arrayOf(const RtList<T>& list)
{
    // The cursor yields untyped pointers, so T has to be the element type of the list; the
    // elements are copied.
    RtDArray<T> out;
    for (RtDLListReadCursor c(list); c.isValid(); c.next())
        out.append(*static_cast<const T*>(c.data()));
    return out;
}

RtDArray<int> positionsOf(const RwListBox* box)
{
    int* positions = nullptr;
    int n = 0;
    RwListBoxSelectedPositions(box, &positions, &n);
    RtDArray<int> out;
    for (int i = 0; i < n; ++i)
        out.append(positions[i]);
    // The array was allocated for this caller, so it is copied and freed here. With nothing
    // selected it stays null, n stays 0 and the result is empty.
    std::free(positions);
    return out;
}

}  // namespace

// ---- Clients ----

bool RwList::ListTitleClient::isMultiSelect() const
{
    // Taken from the configured mode and not from the widget, so the title gets the right answer
    // before the list exists.
    const int policy = selectionPolicyOf(list_->selectionMode);
    return policy == XmMULTIPLE_SELECT || policy == XmEXTENDED_SELECT;
}

bool RwList::ListTitleClient::hasSelection() const
{
    return list_->hasSelection();
}

int RwList::ListTitleClient::firstSelectedPosition() const
{
    return RwListBoxFirstSelectedPos(list_->box());
}

void RwList::ListTitleClient::selectPosition(int position, bool notify)
{
    RwListBoxSelectPos(list_->box(), position, notify);
    // This path bypasses RwList::selectPositions, which would have refreshed the buttons.
    list_->updateButtons();
}

void RwList::ListTitleClient::selectPositions(const RtArray<int>& positions, bool notify)
{
    list_->selectPositions(positions, notify);
}

void RwList::ListTitleClient::selectAll()
{
    list_->selectAll();
}

void RwList::ListTitleClient::deselectAll(bool notify)
{
    list_->deselectAll(notify);
}

void RwList::ListTitleClient::scrollToSelection()
{
    list_->scrollToSelection();
}

RtDArray<RtStr> RwList::ListTitleClient::itemTexts() const
{
    return list_->itemTexts();
}

RtDArray<void*> RwList::ListTitleClient::itemData() const
{
    return list_->itemData();
}

bool RwList::ListBtnsClient::hasSelection() const
{
    return list_->hasSelection();
}

RtArray<int> RwList::ListBtnsClient::selectedPositions() const
{
    return list_->selectedPositions();
}

int RwList::ListBtnsClient::topVisiblePosition() const
{
    return RwListBoxTopPos(list_->box());
}

int RwList::ListBtnsClient::bottomVisiblePosition() const
{
    return RwListBoxBottomPos(list_->box());
}

void RwList::ListBtnsClient::swapItems(int position1, int position2)
{
    RwListBoxSwapPos(list_->box(), position1, position2);
}

void RwList::ListBtnsClient::selectPosition(int position, bool notify)
{
    // Goes through RwList::selectPositions as an array of one, so the button refresh comes with
    // it.
    RtDArray<int> one;
    one.append(position);
    list_->selectPositions(one, notify);
}

void RwList::ListBtnsClient::setTopPosition(int position)
{
    RwListBoxSetTopPos(list_->box(), position);
}

void RwList::ListBtnsClient::setBottomPosition(int position)
{
    RwListBoxSetBottomPos(list_->box(), position);
}

int RwList::ListBtnsClient::count() const
{
    return list_->count();
}

// A list has one column, so just y matters. XmListYToPos gives 0 for a point below the last item,
// which is reported as no item.
bool RwList::ItemBubbleClient::itemAt(int* position, int* column, int, int y)
{
    *position = XmListYToPos(list_->listWidget(), static_cast<Position>(y));
    *column = 1;
    return *position > 0;
}

int RwList::ItemBubbleClient::count()
{
    return list_->count();
}

RtStr RwList::ItemBubbleClient::itemText(int position, int)
{
    return RtStr(RwListBoxItemText(list_->box(), position));
}

Widget RwList::ItemBubbleClient::widget()
{
    return list_->listWidget();
}

// ---- Construction ----

RwList::RwList()
    : titleClient(new ListTitleClient(this)), btnsClient(new ListBtnsClient(this)),
      bubbleClient(new ItemBubbleClient(this)), form(nullptr), childArea(nullptr),
      popupMenu(nullptr), listName("scrolledList"), selectionMode(RwListBrowse),
      hasChildArea(false), widthInChars(-1), visibleItems(0), applyShadow(true), innerLeft(15),
      innerRight(15), innerTop(10), innerBottom(15), bubbles(bubbleClient),
      btnFormOffset(RwCompactLayout() ? 5 : 10), childAreaOffset(RwCompactLayout() ? 5 : 10),
      titleOffset(RwCompactLayout() ? 2 : 5), wheelScroller(nullptr), deselectCallback(nullptr),
      deselectData(nullptr), singleSelectCallback(nullptr), singleSelectData(nullptr),
      browseSelectCallback(nullptr), browseSelectData(nullptr), multipleSelectCallback(nullptr),
      multipleSelectData(nullptr), extendedSelectCallback(nullptr), extendedSelectData(nullptr),
      constantSize(true), itemBubbles(false), quickNavigate(true)
{
    // No widget exists yet; these clients are how the title and the button row will ask about the
    // list and change it.
    title.client = titleClient;
    buttons.client = btnsClient;
    bubbles.textCallback = nullptr;
    bubbles.userData = nullptr;
}

// The helpers are released while the list widget they are hooked to still exists, and the form is
// destroyed after them.
RwList::~RwList()
{
    RwWheelScroller::free(wheelScroller);
    wheelScroller = nullptr;
    if (form != nullptr) {
        // Removed so that formDestroyed cannot run with this object after it is gone.
        XtRemoveCallback(form, XmNdestroyCallback, formDestroyed, this);
        Widget doomed = form;
        form = nullptr;
        // Takes the button-press handler off the list, which is possible just while the widget
        // lives.
        setPopupMenu(nullptr);
        XtDestroyWidget(doomed);
    }
    buttons.clear();
    // The title and buttons are members and are destroyed after this body, so they must not keep
    // pointers to the deleted clients.
    title.client = nullptr;
    buttons.client = nullptr;
    delete titleClient;
    delete btnsClient;
    delete bubbleClient;
}

RwListBox* RwList::box() const
{
    // Using the list before create is a programming error and stops the program here, before a
    // null box can reach the list-box functions. listBox and listWidget return null instead and
    // suit callers that may come early.
    if (handler.box == nullptr) {
        std::fprintf(stderr, "RwList: the list is not created\n");
        std::abort();
    }
    return handler.box;
}

RwListBox* RwList::listBox() const
{
    return handler.box;
}

Widget RwList::listWidget() const
{
    return handler.box != nullptr ? handler.box->list : nullptr;
}

int RwList::selectionPolicyOf(int mode)
{
    switch (mode) {
    case RwListSingle:
        return XmSINGLE_SELECT;
    case RwListMultiple:
        return XmMULTIPLE_SELECT;
    case RwListExtended:
        return XmEXTENDED_SELECT;
    // Browse, and a mode that is none of the above, both give browse selection.
    default:
        return XmBROWSE_SELECT;
    }
}

void RwList::create(Widget parent, const RtStr& name)
{
    create(parent, name, RwArgList());
}

void RwList::create(Widget parent, const RtStr& name, const RwArgList& args)
{
    RwArgList formArgs(args);
    XtArgVal unused = 0;
    // A shadow thickness among the caller's arguments is kept; the default is added just when
    // there is none.
    if (applyShadow && !formArgs.find(XmNshadowThickness, &unused))
        formArgs.add(XmNshadowThickness, RwShadowThickness());
    form = XtCreateWidget(chars(name), xmFormWidgetClass, parent, formArgs.args(),
                          cardinal(formArgs));
    // The form may be destroyed along with its parent, and this object has to learn of it.
    XtAddCallback(form, XmNdestroyCallback, formDestroyed, this);

    RwArgList innerArgs;
    innerArgs.add(XmNresizePolicy, XmRESIZE_NONE);
    innerArgs.attachToForm("L", innerLeft);
    innerArgs.attachToForm("R", innerRight);
    innerArgs.attachToForm("T", innerTop);
    innerArgs.attachToForm("B", innerBottom);
    Widget innerForm = XtCreateWidget("innerForm", xmFormWidgetClass, form, innerArgs.args(),
                                      cardinal(innerArgs));

    // The title, button row and child area are created before the list, because the list's
    // attachments name their widgets.
    if (!title.text.isNull() || title.wantSelectForm) {
        RwArgList titleArgs;
        titleArgs.attachToForm("LRT");
        title.build(innerForm, "listTitle", titleArgs);
        XtManageChild(title.form);
    }
    if (buttons.hasEntries()) {
        RwArgList rowArgs;
        rowArgs.attachToForm("LRB");
        buttons.build(innerForm, "btnForm", rowArgs);
        XtManageChild(buttons.btnForm);
    }
    if (hasChildArea) {
        RwArgList areaArgs;
        areaArgs.add(XmNresizePolicy, XmRESIZE_NONE);
        areaArgs.attachToForm("LR");
        // The child area sits on top of the button row, or at the bottom of the form when there is
        // no row.
        if (buttons.btnForm != nullptr)
            areaArgs.attachTo("B", buttons.btnForm, btnFormOffset);
        else
            areaArgs.attachToForm("B");
        childArea = XtCreateManagedWidget("childArea", xmFormWidgetClass, innerForm,
                                          areaArgs.args(), cardinal(areaArgs));
    }

    // Items of the wanted width give the widget its preferred width.
    XmString widthItems[2] = {nullptr, nullptr};
    RwArgList listArgs;
    if (widthInChars != -1) {
        RtStr sample;
        for (int i = 0; i < widthInChars; ++i)
            sample += (i % 2 == 0) ? "W" : "i";
        // Wide and narrow letters alternate to approximate an average width: 5 characters give
        // "WiWiW". Both entries hold the same sample.
        widthItems[0] = RwXmStringCreate(chars(sample));
        widthItems[1] = RwXmStringCreate(chars(sample));
        listArgs.add(XmNitems, reinterpret_cast<XtArgVal>(widthItems));
        listArgs.add(XmNitemCount, 2);
    }
    // A constant size keeps the list from growing or shrinking with the length of its items.
    if (constantSize)
        listArgs.add(XmNlistSizePolicy, XmCONSTANT);
    listArgs.add(XmNresizePolicy, 0);
    listArgs.add(XmNvisualPolicy, 1);
    listArgs.add(XmNscrollingPolicy, 0);
    listArgs.attachToForm("LR");
    if (title.form != nullptr)
        listArgs.attachTo("T", title.form, titleOffset);
    else
        listArgs.attachToForm("T");
    // The list ends at its nearest lower neighbour: the child area if there is one, else the
    // button row, else the form. With both present the order from the top is list, child area,
    // buttons.
    if (childArea != nullptr)
        listArgs.attachTo("B", childArea, childAreaOffset);
    else if (buttons.btnForm != nullptr)
        listArgs.attachTo("B", buttons.btnForm, btnFormOffset);
    else
        listArgs.attachToForm("B");
    if (visibleItems != 0)
        listArgs.add(XmNvisibleItemCount, visibleItems);
    listArgs.add(XmNshadowThickness, RwShadowThickness());
    listArgs.add(XmNhighlightThickness, RwHighlightThickness());
    // The handler keeps the policy as well, so it is set before the box is handed over.
    handler.selectionPolicy = selectionPolicyOf(selectionMode);
    listArgs.add(XmNselectionPolicy, handler.selectionPolicy);
    if (!quickNavigate)
        listArgs.add(XmNmatchBehavior, XmNONE);

    Widget list = XmCreateScrolledList(innerForm, const_cast<char*>(chars(listName)),
                                       listArgs.args(), cardinal(listArgs));
    RwListBox* newBox = new RwListBox;
    RwListBoxInit(newBox, list);
    handler.setBox(newBox, true);
    XtManageChild(list);

    if (itemBubbles)
        bubbles.attach();
    wheelScroller = RwWheelScroller::create(list, verticalScrollBar(), wheelScrolled, this);

    // The samples have done their work once the widget has its size. The list holds its own
    // copies, so the strings can be freed, and position 1 is deleted twice because the second
    // sample moves up after the first deletion.
    if (widthInChars != -1) {
        RwXmStringFree(widthItems[0]);
        RwXmStringFree(widthItems[1]);
        XmListDeletePos(list, 1);
        XmListDeletePos(list, 1);
    }

    // Motif calls just the callback that fits the current policy. With all of them registered,
    // setSelectionMode can change the policy later without touching callbacks.
    XtAddCallback(list, XmNbrowseSelectionCallback, browseCalled, this);
    XtAddCallback(list, XmNmultipleSelectionCallback, multipleCalled, this);
    XtAddCallback(list, XmNsingleSelectionCallback, singleCalled, this);
    XtAddCallback(list, XmNextendedSelectionCallback, extendedCalled, this);
    XtAddCallback(list, XmNdefaultActionCallback, defaultCalled, this);
    // The inner form is managed last, with its contents in place. The outer form stays unmanaged
    // until setVisible or the owner manages it.
    XtManageChild(innerForm);
}

// ---- RuList ----

int RwList::count() const
{
    return RwListBoxItemCount(box());
}

int RwList::selectedCount() const
{
    return handler.selectedCount();
}

void RwList::removeAllItems()
{
    RwListBoxDeleteAll(box());
    updateButtons();
}

void RwList::removeSelectedItem()
{
    RwListBoxDeleteFirstSelected(box());
    updateButtons();
}

void RwList::removeItems(const RtArray<void*>& data)
{
    // The items are named by their data pointers, so the caller needs no positions, which shift as
    // items go.
    handler.removeData(data);
    updateButtons();
}

bool RwList::hasSelection() const
{
    return RwListBoxHasSelection(box());
}

void* RwList::selectedData() const
{
    RwListBox* b = box();
    // Null also comes back for a selected item whose data is null; hasSelection tells the two
    // cases apart.
    return RwListBoxHasSelection(b) ? RwListBoxFirstSelectedData(b) : nullptr;
}

RtDArray<void*> RwList::selectedDataArray() const
{
    RwListBox* b = box();
    RtDArray<void*> out;
    const RtDArray<int> positions = positionsOf(b);
    for (int i = 0; i < positions.count; ++i)
        out.append(RwListBoxPosData(b, positions[i]));
    return out;
}

RtStr RwList::itemText(void* data) const
{
    RwListBox* b = box();
    // Unknown data gives a null string, which differs from the empty text an item may have.
    if (!RwListBoxHasData(b, data))
        return RtStr();
    return RtStr(RwListBoxDataText(b, data));
}

void RwList::scrollToSelection()
{
    const RtDArray<int> positions = positionsOf(box());
    if (positions.count == 0)
        return;
    // The last entry is shown first and the first entry after it, so the first wins when both do
    // not fit. With 10 visible lines from 1 and positions 5 and 40 selected, the view goes to
    // 31-40 and then to 5-14.
    makePositionVisible(positions[positions.count - 1]);
    makePositionVisible(positions[0]);
}

void RwList::deselectAll(bool notify)
{
    RwListBoxDeselectAll(box());
    updateButtons();
    // This callback runs whatever notify says; notify adds the selection callback of the current
    // mode. A browse callback can therefore be called here with nothing selected, which
    // browseSelected prevents.
    if (deselectCallback != nullptr)
        deselectCallback(this, deselectData);
    if (notify)
        notifySelection();
}

bool RwList::containsData(void* data) const
{
    return RwListBoxHasData(box(), data);
}

void RwList::selectData(void* data, bool notify)
{
    RwListBoxSelectData(box(), data, notify);
    updateButtons();
}

bool RwList::selectDataArray(const RtArray<void*>& data, bool notify)
{
    RwListBox* b = box();
    // Copied before the change, as the return value tells whether the selection really differs
    // afterwards.
    const RtDArray<int> before = positionsOf(b);
    RtDArray<int> wanted;
    for (int i = 0; i < data.count; ++i) {
        const int position = RwListBoxDataPos(b, data[i]);
        // Data that is not in the list has no positive position and is passed over.
        if (position > 0)
            wanted.append(position);
    }
    handler.selectPositions(wanted, notify);
    updateButtons();
    const RtDArray<int> after = positionsOf(b);
    // Different counts settle it; equal counts need a comparison entry by entry. Going from
    // positions 2, 5 to 2, 6 differs at the second entry and gives true, while selecting the same
    // items again gives false.
    if (before.count != after.count)
        return true;
    for (int i = 0; i < before.count; ++i) {
        if (before[i] != after[i])
            return true;
    }
    return false;
}

void RwList::setItemText(void* data, const RtStr& text, bool keepSelection)
{
    handler.setItemText(data, text, keepSelection);
}

void RwList::insertItem(const RtStr& text, void* data, int position)
{
    RwListBoxInsertItem(box(), chars(text), data, position);
    updateButtons();
}

void RwList::addItems(const RtArray<RtStr>& texts, const RtArray<void*>& data)
{
    // One past the last position appends: with 3 items the new ones start at 4.
    handler.insertItems(texts, data, count() + 1);
    updateButtons();
}

RtDArray<RtStr> RwList::itemTexts() const
{
    RwListBox* b = box();
    RtDArray<RtStr> out;
    XmStringTable items = nullptr;
    int n = 0;
    // The widget returns its own table and not a copy, so the strings are read here and not freed.
    // Index 0 of the result is position 1.
    XtVaGetValues(b->list, XmNitems, &items, XmNitemCount, &n, nullptr);
    for (int i = 0; i < n && items != nullptr; ++i) {
        const char* text = RwXmStringText(items[i]);
        // An item without readable text still gets an entry, which keeps the indexes in step with
        // the positions.
        out.append(RtStr(text != nullptr ? text : ""));
    }
    return out;
}

RtDArray<void*> RwList::itemData() const
{
    int n = 0;
    void** table = RwListBoxDataTable(box(), &n);
    // The table is copied, so the result stays usable when items are added or removed later.
    RtDArray<void*> out;
    for (int i = 0; i < n; ++i)
        out.append(table[i]);
    return out;
}

RuWidget RwList::widget()
{
    return RuWidget(form);
}

void RwList::setVisible(bool visible)
{
    // Before create, or after the form was destroyed, this does nothing and the wish is not
    // remembered.
    if (form == nullptr)
        return;
    if (visible)
        XtManageChild(form);
    else
        XtUnmanageChild(form);
}

void RwList::updateButtons()
{
    buttons.updateButtons();
}

void RwList::appendItem(const RtStr& text, void* data)
{
    // The buttons are not refreshed here, unlike in insertItem, so after a run of appends one
    // updateButtons call brings them up to date.
    RwListBoxAppendItem(box(), chars(text), data);
}

// ---- Selection handlers ----

void RwList::singleSelected()
{
    // The buttons are refreshed before the client is told, so the client's function sees their
    // current state. In single mode a click can also deselect, so the callback may find nothing
    // selected.
    updateButtons();
    if (singleSelectCallback != nullptr)
        singleSelectCallback(this, singleSelectData);
}

void RwList::browseSelected()
{
    updateButtons();
    // The client is called just with an item selected and can use selectedData without asking
    // first.
    if (browseSelectCallback != nullptr && hasSelection())
        browseSelectCallback(this, browseSelectData);
}

void RwList::multipleSelected()
{
    updateButtons();
    title.clearAll();
    if (multipleSelectCallback != nullptr)
        multipleSelectCallback(this, multipleSelectData);
}

void RwList::extendedSelected()
{
    title.clearAll();
    updateButtons();
    if (extendedSelectCallback != nullptr)
        extendedSelectCallback(this, extendedSelectData);
}

void RwList::activateDefaultButtons()
{
    // Reached through Motif's default action, such as a double click on an item.
    buttons.activateDefaults();
}

// ---- Further operations ----

void RwList::setSelectionMode(int mode)
{
    // Before create the mode is just stored and create reads it; afterwards the live list has to
    // be switched as well.
    selectionMode = mode;
    if (form != nullptr)
        handler.setSelectionPolicy(selectionPolicyOf(mode));
}

void RwList::notifySelection()
{
    Callback callback = nullptr;
    void* data = nullptr;
    // Chooses the callback by policy, not by raw mode, so an unknown mode counts as browse here
    // too. Single mode ends in the default branch and calls nothing.
    switch (selectionPolicyOf(selectionMode)) {
    case XmBROWSE_SELECT:
        callback = browseSelectCallback;
        data = browseSelectData;
        break;
    case XmMULTIPLE_SELECT:
        callback = multipleSelectCallback;
        data = multipleSelectData;
        break;
    case XmEXTENDED_SELECT:
        callback = extendedSelectCallback;
        data = extendedSelectData;
        break;
    default:
        break;
    }
    if (callback != nullptr)
        callback(this, data);
}

void RwList::selectAll()
{
    RtDArray<int> all;
    const int n = count();
    for (int i = 1; i <= n; ++i)
        all.append(i);
    // Selected silently, and then the client is called once for the whole change. In the single
    // and browse modes no callback follows.
    selectPositions(all, false);
    const int policy = selectionPolicyOf(selectionMode);
    if (policy == XmMULTIPLE_SELECT && multipleSelectCallback != nullptr)
        multipleSelectCallback(this, multipleSelectData);
    else if (policy == XmEXTENDED_SELECT && extendedSelectCallback != nullptr)
        extendedSelectCallback(this, extendedSelectData);
}

bool RwList::selectPositions(const RtArray<int>& positions, bool notify)
{
    // Called for its check alone: it stops the program before the handler works without a list.
    // The methods below that ignore its result do so for the same reason.
    box();
    const bool ok = handler.selectPositions(positions, notify);
    updateButtons();
    return ok;
}

bool RwList::selectDataList(const RtList<void*>& data, bool notify)
{
    box();
    const bool ok = handler.selectDataList(data, notify);
    updateButtons();
    return ok;
}

void RwList::insertItems(const RtArray<RtStr>& texts, const RtArray<void*>& data, int position)
{
    box();
    handler.insertItems(texts, data, position);
    updateButtons();
}

void RwList::setItems(const RtArray<RtStr>& texts, const RtArray<void*>& data)
{
    box();
    handler.setItems(texts, data);
    updateButtons();
}

void RwList::addItemsFromLists(const RtList<RtStr>& texts, const RtList<void*>& data)
{
    insertItemsFromLists(texts, data, count() + 1);
}

void RwList::insertItemsFromLists(const RtList<RtStr>& texts, const RtList<void*>& data,
                                  int position)
{
    // Both lists are copied into arrays, so the array version does all the work, including the
    // refresh of the buttons.
    insertItems(arrayOf(texts), arrayOf(data), position);
}

RtDArray<RtStr> RwList::selectedTexts() const
{
    box();
    return handler.selectedTexts();
}

RtDArray<int> RwList::selectedPositions() const
{
    return positionsOf(box());
}

RtList<RtStr> RwList::itemTextList() const
{
    RtList<RtStr> out;
    const RtDArray<RtStr> texts = itemTexts();
    for (int i = 0; i < texts.count; ++i)
        out.append(texts[i]);
    return out;
}

void RwList::makePositionVisible(int position)
{
    RwListBox* b = box();
    // An out-of-range position, such as 0 for an item that was not found, is ignored.
    if (position < 1 || position > RwListBoxItemCount(b))
        return;
    int visible = 0, top = 0;
    XtVaGetValues(b->list, XmNvisibleItemCount, &visible, XmNtopItemPosition, &top, nullptr);
    // Scrolls no further than needed. With 10 visible lines from 5, positions 5 to 14 stay put, 3
    // becomes the top line, and 15 becomes the bottom line, showing 6 to 15.
    if (position < top)
        RwListBoxSetTopPos(b, position);
    else if (position >= top + visible)
        RwListBoxSetBottomPos(b, position);
}

void RwList::makeDataVisible(void* data)
{
    const int position = RwListBoxDataPos(box(), data);
    if (position > 0)
        makePositionVisible(position);
}

Widget RwList::verticalScrollBar() const
{
    Widget list = listWidget();
    if (list == nullptr)
        return nullptr;
    Widget bar = nullptr;
    // XmCreateScrolledList puts the list inside a scrolled window, and that parent owns the scroll
    // bars. The result can be null while a bar does not exist.
    XtVaGetValues(XtParent(list), XmNverticalScrollBar, &bar, nullptr);
    return bar;
}

Widget RwList::horizontalScrollBar() const
{
    Widget list = listWidget();
    if (list == nullptr)
        return nullptr;
    Widget bar = nullptr;
    XtVaGetValues(XtParent(list), XmNhorizontalScrollBar, &bar, nullptr);
    return bar;
}

void RwList::setPopupMenu(Widget menu)
{
    Widget list = listWidget();
    // The handler is added when a first menu arrives and removed when the menu is taken away.
    // Replacing one menu by another keeps the handler, since popupPressed reads popupMenu at each
    // press. The list has to exist for the handler to be added.
    if (list != nullptr && menu != nullptr && popupMenu == nullptr)
        XtAddEventHandler(list, ButtonPressMask, False, popupPressed, this);
    else if (list != nullptr && menu == nullptr && popupMenu != nullptr)
        XtRemoveEventHandler(list, ButtonPressMask, False, popupPressed, this);
    popupMenu = menu;
}

Widget RwList::createPopupMenu()
{
    RwArgList args;
    args.add(XmNshadowThickness, RwShadowThickness());
    // The menu is a child of the list widget and so is destroyed with it.
    Widget menu = XmCreatePopupMenu(box()->list, const_cast<char*>("popupMenu"), args.args(),
                                    cardinal(args));
    setPopupMenu(menu);
    return menu;
}

void RwList::setSensitive(bool sensitive)
{
    // Xt passes the form's sensitivity down to the widgets inside it, without changing their own
    // settings.
    if (form != nullptr)
        XtSetSensitive(form, sensitive ? True : False);
    // The arrows are redrawn to show the new state.
    if (buttons.hasMoveControl)
        buttons.moveControl.redrawArrows();
}

void RwList::destroyForm()
{
    if (form != nullptr)
        XtDestroyWidget(form);
}

void RwList::clearButtonRow()
{
    buttons.clear();
}

RwList::Button* RwList::addButton(const RtStr& label, Button::Action action, void* userData,
                                  int kind, bool isDefault)
{
    // Without a sensitivity function, kind decides when the button can be pressed.
    return buttons.addButton(label, action, nullptr, userData, kind, isDefault);
}

RwList::Button* RwList::addButtonWithSensitivity(const RtStr& label, Button::Action action,
                                                 Button::Sensitivity sensitivity,
                                                 void* userData, bool isDefault)
{
    // The AsksCallback kind makes the given function decide about the sensitivity.
    return buttons.addButton(label, action, sensitivity, userData, Button::AsksCallback,
                             isDefault);
}

void RwList::addMoveControl(const RtStr& label, Buttons::Moved moved, void* movedData,
                            Buttons::MayMove mayMove, void* mayMoveData,
                            Buttons::MoveState moveState, void* moveStateData,
                            Buttons::DoMove doMove, void* doMoveData)
{
    buttons.addMoveControl(label, moved, movedData, mayMove, mayMoveData, moveState,
                           moveStateData, doMove, doMoveData);
}

void RwList::addButtonRow()
{
    buttons.addButtonRow();
}

void RwList::addSpacer()
{
    buttons.addSpacer();
}

// ---- Xt entries ----

void RwList::formDestroyed(Widget, XtPointer self, XtPointer)
{
    RwList* list = static_cast<RwList*>(self);
    // The button row lives inside the form, so its entries must let go of widgets that are being
    // destroyed. Clearing form keeps the destructor from destroying it again.
    list->buttons.clear();
    list->form = nullptr;
}

void RwList::browseCalled(Widget, XtPointer self, XtPointer)
{
    static_cast<RwList*>(self)->browseSelected();
}

void RwList::multipleCalled(Widget, XtPointer self, XtPointer)
{
    static_cast<RwList*>(self)->multipleSelected();
}

void RwList::singleCalled(Widget, XtPointer self, XtPointer)
{
    static_cast<RwList*>(self)->singleSelected();
}

void RwList::extendedCalled(Widget, XtPointer self, XtPointer)
{
    static_cast<RwList*>(self)->extendedSelected();
}

void RwList::defaultCalled(Widget, XtPointer self, XtPointer)
{
    static_cast<RwList*>(self)->activateDefaultButtons();
}

void RwList::wheelScrolled(int value, XtPointer self)
{
    RwList* list = static_cast<RwList*>(self);
    // Scroll-bar values start at 0 and list positions at 1, so value 0 puts item 1 at the top.
    if (list->handler.box != nullptr)
        RwListBoxSetTopPos(list->handler.box, value + 1);
}

void RwList::popupPressed(Widget, XtPointer self, XEvent* event, Boolean*)
{
    RwList* list = static_cast<RwList*>(self);
    // The handler receives the presses of every button, and just the third opens the menu.
    if (event->type != ButtonPress || event->xbutton.button != Button3 ||
        list->popupMenu == nullptr)
        return;
    // Positioned from the event before it is managed, because managing is what pops the menu up.
    XmMenuPosition(list->popupMenu, &event->xbutton);
    XtManageChild(list->popupMenu);
}
