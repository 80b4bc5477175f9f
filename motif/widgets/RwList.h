// The Motif list: a scrolled list of text items that each carry a data
// pointer, in a form that can also hold a title line, a row of buttons under
// the list and a free child area. Motif's four selection policies each have
// one owner callback; button 3 opens an optional popup menu, the wheel
// scrolls, item bubbles show texts wider than the list, and a double click
// runs the default buttons. Configure the fields, then create; items can be
// added only afterwards.
#ifndef RW_LIST_H
#define RW_LIST_H

#include <Xm/Xm.h>

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtList.h"
#include "base/RtStr.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwListBtns.h"
#include "motif/widgets/RwListHandler.h"
#include "motif/widgets/RwListItemBubbleHandler.h"
#include "motif/widgets/RwListTitle.h"
#include "motif/widgets/RwWheelScroller.h"
#include "viewer/RuList.h"

// Modes other than these act as browse.
enum RwListSelectionMode : int32_t {
    // Fields and setters carry a mode as a plain integer, so these values are what selectionMode
    // holds and what setSelectionMode takes.
    RwListSingle = 0,
    RwListBrowse = 1,
    RwListMultiple = 2,
    RwListExtended = 3,
};

// Implements the RuList interface on top of a Motif list. The three nested client classes each
// present one face of the list through a base class, so the title, the buttons and the bubbles can
// work against those small interfaces instead of against Motif.
class RwList : public RuList
{
public:
    typedef void (*Callback)(RwList* list, void* userData);
    typedef RwListButton<RwList> Button;
    typedef RwListBtns<RwList> Buttons;

    // Gives the title line its view of the list: reading and changing the selection, and fetching
    // all texts and data pointers.
    class ListTitleClient : public RwListTitleClient<RwList>
    {
    public:
        explicit ListTitleClient(RwList* list) : list_(list) {}
        bool isMultiSelect() const override;
        bool hasSelection() const override;
        // Motif counts list positions from 1, which leaves 0 free; RwListBoxFirstSelectedPos
        // returns 0 when nothing is selected.
        int firstSelectedPosition() const override;
        void selectPosition(int position, bool notify) override;
        void selectPositions(const RtArray<int>& positions, bool notify) override;
        void selectAll() override;
        void deselectAll(bool notify) override;
        void scrollToSelection() override;
        RtDArray<RtStr> itemTexts() const override;
        RtDArray<void*> itemData() const override;

    private:
        // Borrowed, not owned. The client must not be used after the list is gone.
        RwList* list_;
    };

    // Gives the button row what it needs to move items and keep them in view: the selection, the
    // visible range and a swap of two positions.
    class ListBtnsClient : public RuListBtnsClient<RwList>
    {
    public:
        explicit ListBtnsClient(RwList* list) : list_(list) {}
        bool hasSelection() const override;
        RtArray<int> selectedPositions() const override;
        int topVisiblePosition() const override;
        int bottomVisiblePosition() const override;
        void swapItems(int position1, int position2) override;
        void selectPosition(int position, bool notify) override;
        void setTopPosition(int position) override;
        void setBottomPosition(int position) override;
        int count() const override;
        // Hands back the typed list, since the button callbacks are declared in terms of RwList
        // rather than of this client.
        RwList* list() const override { return list_; }

    private:
        RwList* list_;
    };

    // Lets the bubble handler find the item under the pointer and fetch its text. The base class
    // also allows for columns, so positions come with a column index here.
    class ItemBubbleClient : public RwListItemBubbleHandler::ListClient
    {
    public:
        explicit ItemBubbleClient(RwList* list) : list_(list) {}
        // Coordinates go in by value; the item found comes back through position and column, and
        // the result tells whether there was one.
        bool itemAt(int* position, int* column, int x, int y) override;
        int count() override;
        // A plain Motif list has a single column, so the count is a constant.
        int columns() override { return 1; }
        RtStr itemText(int position, int column) override;
        Widget widget() override;

    private:
        RwList* list_;
    };

    RwList();
    // A copy would share the widgets of the source, and its copied client pointers would still
    // lead back to the source list.
    RwList(const RwList&) = delete;
    RwList& operator=(const RwList&) = delete;

    // ---- RuList ----
    int count() const override;
    int selectedCount() const override;
    void removeAllItems() override;
    void removeSelectedItem() override;
    void removeItems(const RtArray<void*>& data) override;
    bool hasSelection() const override;
    void* selectedData() const override;
    RtDArray<void*> selectedDataArray() const override;
    RtStr itemText(void* data) const override;
    void scrollToSelection() override;
    // deselectCallback always; the mode's owner callback with notify.
    void deselectAll(bool notify) override;
    bool containsData(void* data) const override;
    void selectData(void* data, bool notify) override;
    // Selects exactly the items of the data found; true when that changed
    // the selection.
    bool selectDataArray(const RtArray<void*>& data, bool notify) override;
    void setItemText(void* data, const RtStr& text, bool keepSelection) override;
    void insertItem(const RtStr& text, void* data, int position) override;
    // The two arrays run in parallel: texts[i] belongs to data[i], so both need the same length.
    void addItems(const RtArray<RtStr>& texts, const RtArray<void*>& data) override;
    RtDArray<RtStr> itemTexts() const override;
    RtDArray<void*> itemData() const override;
    RuWidget widget() override;
    void setVisible(bool visible) override;
    void updateButtons() override;
    // Leaves the buttons as they are.
    void appendItem(const RtStr& text, void* data) override;

    // Virtual, so deleting a subclass through an RwList pointer runs the subclass destructor too.
    virtual ~RwList();

    // The handlers of the list widget's callbacks.
    virtual void browseSelected();
    // These handlers receive no Motif call data. RwListBoxSelectPositions runs the widget's
    // callbacks with null call data, so an override should ask the list for its selection instead
    // of expecting an event structure.
    virtual void multipleSelected();
    virtual void singleSelected();
    virtual void extendedSelected();
    virtual void activateDefaultButtons();

    void create(Widget parent, const RtStr& name, const RwArgList& args);
    void create(Widget parent, const RtStr& name);

    void setSelectionMode(int mode);
    // The Motif policy of a mode.
    static int selectionPolicyOf(int mode);
    void notifySelection();
    void selectAll();
    bool selectPositions(const RtArray<int>& positions, bool notify);
    bool selectDataList(const RtList<void*>& data, bool notify);
    void insertItems(const RtArray<RtStr>& texts, const RtArray<void*>& data, int position);
    void setItems(const RtArray<RtStr>& texts, const RtArray<void*>& data);
    // Takes the same parallel pairs as addItems, for callers that hold linked RtList values rather
    // than arrays.
    void addItemsFromLists(const RtList<RtStr>& texts, const RtList<void*>& data);
    void insertItemsFromLists(const RtList<RtStr>& texts, const RtList<void*>& data,
                              int position);
    RtDArray<RtStr> selectedTexts() const;
    RtDArray<int> selectedPositions() const;
    RtList<RtStr> itemTextList() const;
    void makePositionVisible(int position);
    void makeDataVisible(void* data);
    Widget verticalScrollBar() const;
    Widget horizontalScrollBar() const;
    // Null removes the menu.
    void setPopupMenu(Widget menu);
    Widget createPopupMenu();
    void setSensitive(bool sensitive);
    void destroyForm();
    void clearButtonRow();
    // The list widget; null before create.
    Widget listWidget() const;
    // Gives access to the box that pairs the widget with its table of data pointers. Add or remove
    // items through this class or the RwListBox functions, because a direct XmList call changes
    // the widget but not the table, and later positions would then yield the wrong data.
    RwListBox* listBox() const;

    // ---- button row, before create ----
    Button* addButton(const RtStr& label, Button::Action action, void* userData, int kind,
                      bool isDefault);
    Button* addButtonWithSensitivity(const RtStr& label, Button::Action action,
                                     Button::Sensitivity sensitivity, void* userData,
                                     bool isDefault);
    // Each of the four callbacks is followed by its own data pointer. Those pointers are all
    // void*, so the compiler will not notice two of them passed in the wrong order.
    void addMoveControl(const RtStr& label, Buttons::Moved moved, void* movedData,
                        Buttons::MayMove mayMove, void* mayMoveData, Buttons::MoveState moveState,
                        void* moveStateData, Buttons::DoMove doMove, void* doMoveData);
    void addButtonRow();
    void addSpacer();

    ListTitleClient* titleClient;
    ListBtnsClient* btnsClient;
    ItemBubbleClient* bubbleClient;
    Widget form;
    Widget childArea;
    Widget popupMenu;
    RtStr listName;
    int32_t selectionMode;
    bool hasChildArea;
    int32_t widthInChars;
    int32_t visibleItems;
    bool applyShadow;
    int32_t innerLeft, innerRight, innerTop, innerBottom;
    RwListHandler handler;
    RwListTitle title;
    Buttons buttons;
    RwListItemBubbleHandler bubbles;
    int16_t btnFormOffset;
    int16_t childAreaOffset;
    int16_t titleOffset;
    RwWheelScroller* wheelScroller;
    // Callbacks and data pointers come in pairs: the void* field after a callback is the userData
    // meant for it. Set both together.
    Callback deselectCallback;
    void* deselectData;
    Callback singleSelectCallback;
    void* singleSelectData;
    Callback browseSelectCallback;
    void* browseSelectData;
    Callback multipleSelectCallback;
    void* multipleSelectData;
    Callback extendedSelectCallback;
    void* extendedSelectData;
    bool constantSize;
    bool itemBubbles;
    bool quickNavigate;

private:
    RwListBox* box() const;
    // The private static functions exist because Xt accepts only plain function pointers. The list
    // travels as the client data and arrives as self.
    static void formDestroyed(Widget, XtPointer self, XtPointer);
    static void browseCalled(Widget, XtPointer self, XtPointer);
    static void multipleCalled(Widget, XtPointer self, XtPointer);
    static void singleCalled(Widget, XtPointer self, XtPointer);
    static void extendedCalled(Widget, XtPointer self, XtPointer);
    static void defaultCalled(Widget, XtPointer self, XtPointer);
    // Has the wheel scroller's signature rather than Xt's: the value comes first and there is no
    // widget argument.
    static void wheelScrolled(int value, XtPointer self);
    // An Xt event handler, not a callback. The Boolean* is Xt's flag for passing the event on to
    // further handlers; it is unnamed here, so this handler leaves it as it is.
    static void popupPressed(Widget, XtPointer self, XEvent* event, Boolean*);
};

#endif
