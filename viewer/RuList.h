// The lists of the core as each front end implements them: a list of text
// items that each carry a data pointer, and the optional row of buttons
// under it with its move control.
#ifndef RU_LIST_H
#define RU_LIST_H

#include "base/RtArray.h"
#include "base/RtList.h"
#include "base/RtStr.h"
#include "viewer/RuWidget.h"

// Items are addressed by their data pointer; positions count from 1. With
// notify false no selection notification follows a change.
class RuList
{
public:
    virtual int count() const = 0;
    virtual int selectedCount() const = 0;
    virtual void removeAllItems() = 0;
    // The first selected item.
    virtual void removeSelectedItem() = 0;
    // The first item of each data pointer.
    virtual void removeItems(const RtArray<void*>& data) = 0;
    virtual bool hasSelection() const = 0;
    // The first selected item's data, null without a selection.
    virtual void* selectedData() const = 0;
    // In list order.
    virtual RtDArray<void*> selectedDataArray() const = 0;
    virtual RtStr itemText(void* data) const = 0;
    virtual void scrollToSelection() = 0;
    virtual void deselectAll(bool notify) = 0;
    virtual bool containsData(void* data) const = 0;
    virtual void selectData(void* data, bool notify) = 0;
    // Selects exactly these items; true when the selection changed.
    virtual bool selectDataArray(const RtArray<void*>& data, bool notify) = 0;
    virtual void setItemText(void* data, const RtStr& text, bool keepSelection) = 0;
    virtual void insertItem(const RtStr& text, void* data, int position) = 0;
    // Appended in order.
    virtual void addItems(const RtArray<RtStr>& texts, const RtArray<void*>& data) = 0;
    virtual RtDArray<RtStr> itemTexts() const = 0;
    virtual RtDArray<void*> itemData() const = 0;
    virtual RuWidget widget() = 0;
    virtual void setVisible(bool visible) = 0;
    // Re-evaluates the button row after a change the list did not see.
    virtual void updateButtons() = 0;
    virtual void appendItem(const RtStr& text, void* data) = 0;

protected:
    ~RuList() = default;
};

// The row of buttons under a list, as the list drives it.
class RuListBtnsBase
{
public:
    virtual ~RuListBtnsBase() {}

    // No row exists.
    virtual bool isNull() const = 0;
    virtual void updateButtons() = 0;
    // The row has select-all and unselect-all buttons.
    virtual bool hasSelectButtons() const = 0;
    virtual void updateSelectButtonStates() = 0;
    virtual bool moveControlExists() const = 0;
    virtual void updateMoveControlState() = 0;

    // After every change of the list's items or selection.
    void selectionChanged();
};

// The list as its button row sees it.
template <class L>
class RuListBtnsClient
{
public:
    virtual ~RuListBtnsClient() {}

    virtual bool hasSelection() const = 0;
    // From 1, in list order.
    virtual RtArray<int> selectedPositions() const = 0;
    virtual int topVisiblePosition() const = 0;
    virtual int bottomVisiblePosition() const = 0;
    // Exchanges texts and data.
    virtual void swapItems(int position1, int position2) = 0;
    virtual void selectPosition(int position, bool notify) = 0;
    virtual void setTopPosition(int position) = 0;
    virtual void setBottomPosition(int position) = 0;
    virtual int count() const = 0;
    // The list handed to the buttons' and the move control's callbacks.
    virtual L* list() const = 0;
};

// One button of a row.
template <class L>
class RuListButton
{
public:
    typedef void (*Action)(L* list, void* userData);
    typedef bool (*Sensitivity)(L* list, void* userData);

    // What decides the button's sensitivity.
    enum { Fixed = 0, FollowsSelection = 1, AsksCallback = 2 };

    RuListButton()
        : action(nullptr), sensitivity(nullptr), userData(nullptr), isDefault(0), client(nullptr),
          kind(Fixed)
    {
    }
    virtual ~RuListButton() {}

    virtual RuWidget widget() const = 0;
    virtual void setSensitive(RuWidget widget, bool sensitive) = 0;

    Action action;
    Sensitivity sensitivity;
    void* userData;
    int32_t isDefault;
    RuListBtnsClient<L>* client;
    int32_t kind;
};

// The button row over list type L with its buttons Btn and the move
// control, whose arrows move the selected item one place up or down.
template <class L, class Btn, class Buttons = RtList<Btn*>>
class RuListBtns : public RuListBtnsBase
{
public:
    enum { Up = 0, Down = 1 };
    // Answers of the moveState callback.
    enum { OnlyUp = 0, OnlyDown = 1, BothArrows = 2, ControlOff = 3 };

    typedef void (*Moved)(L* list, void* data, int direction);
    typedef bool (*MayMove)(L* list, void* data, int direction);
    typedef int (*MoveState)(L* list, void* data);
    typedef void (*DoMove)(L* list, void* data, int direction);

    // What the move control shows. The arrows keep their own state unless
    // setsArrows; nothing changes unless known.
    struct MoveControlState {
        bool known;
        bool controlEnabled;
        bool setsArrows;
        bool upEnabled;
        bool downEnabled;
    };

    RuListBtns()
        : hasMoveControl(false), moved(nullptr), movedData(nullptr), mayMove(nullptr),
          mayMoveData(nullptr), moveState(nullptr), moveStateData(nullptr), doMove(nullptr),
          doMoveData(nullptr), client(nullptr)
    {
    }
    // The button objects are the front end's; only the entries go here.
    ~RuListBtns() override { buttons.deleteAll(); }

    RuListBtns(const RuListBtns&) = delete;
    RuListBtns& operator=(const RuListBtns&) = delete;

    void updateButtons() override;
    // The rows of both front ends have no select buttons.
    bool hasSelectButtons() const override { return false; }
    void updateSelectButtonStates() override {}

    // For updateMoveControlState: the moveState answer, or without the
    // callback the whole control following the selection.
    MoveControlState moveControlState() const;

    // The two arrows: only the first (up) or last (down) selected item moves.
    void moveUp();
    void moveDown();

    Buttons buttons; // a null entry marks the move control's place
    bool hasMoveControl;
    RtStr moveLabel;
    Moved moved;
    void* movedData;
    MayMove mayMove;
    void* mayMoveData;
    MoveState moveState;
    void* moveStateData;
    DoMove doMove;
    void* doMoveData;
    RuListBtnsClient<L>* client; // not owned

private:
    L* list() const { return client ? client->list() : nullptr; }
    void move(int direction);
};

// ---------------------------------------------------------------------------

template <class L, class Btn, class Buttons>
void RuListBtns<L, Btn, Buttons>::updateButtons()
{
    for (RtDLListReadCursor c(buttons); c.isValid(); c.next()) {
        Btn* button = *static_cast<Btn**>(c.data());
        if (!button)
            continue;
        if (button->kind == Btn::FollowsSelection)
            button->setSensitive(button->widget(), client && client->hasSelection());
        else if (button->kind == Btn::AsksCallback)
            button->setSensitive(button->widget(), button->sensitivity &&
                                                       button->sensitivity(list(), button->userData));
    }
    selectionChanged();
}

template <class L, class Btn, class Buttons>
typename RuListBtns<L, Btn, Buttons>::MoveControlState
RuListBtns<L, Btn, Buttons>::moveControlState() const
{
    MoveControlState s = {true, true, true, true, true};
    if (!moveState) {
        s.controlEnabled = client && client->hasSelection();
        s.setsArrows = false;
        return s;
    }
    switch (moveState(list(), moveStateData)) {
    case OnlyUp:
        s.downEnabled = false;
        break;
    case OnlyDown:
        s.upEnabled = false;
        break;
    case BothArrows:
        break;
    case ControlOff:
        s.controlEnabled = false;
        s.setsArrows = false;
        break;
    default:
        s.known = false;
        break;
    }
    return s;
}

template <class L, class Btn, class Buttons>
void RuListBtns<L, Btn, Buttons>::moveUp()
{
    move(Up);
}

template <class L, class Btn, class Buttons>
void RuListBtns<L, Btn, Buttons>::moveDown()
{
    move(Down);
}

template <class L, class Btn, class Buttons>
void RuListBtns<L, Btn, Buttons>::move(int direction)
{
    if (!client)
        return;
    RtArray<int> selected = client->selectedPositions();
    if (selected.count == 0)
        return;
    const bool up = direction == Up;
    const int from = up ? selected[0] : selected[selected.count - 1];
    if (up ? from <= 1 : from >= client->count())
        return;
    if (mayMove && !mayMove(list(), mayMoveData, direction)) {
        selectionChanged();
        return;
    }
    if (doMove) {
        doMove(list(), doMoveData, direction);
    } else {
        const int to = up ? from - 1 : from + 1;
        const int top = client->topVisiblePosition();
        const int bottom = client->bottomVisiblePosition();
        client->swapItems(from, to);
        client->selectPosition(to, false);
        // Keep the moved item in view.
        if (to < top)
            client->setTopPosition(to);
        else if (to > bottom)
            client->setBottomPosition(to);
    }
    if (moved)
        moved(list(), movedData, direction);
    selectionChanged();
}

#endif
