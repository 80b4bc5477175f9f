// The row of push buttons under a list and its Move control, over a list
// type L that is a QWidget with a mainLayout() the row is appended to.
#ifndef RQ_LIST_BTNS_H
#define RQ_LIST_BTNS_H

#include <vector>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "base/RtList.h"
#include "base/RtStr.h"
#include "qt/widgets/RqFunction.h"
#include "qt/widgets/RqIncDec.h"
#include "qt/widgets/RqWidgetHandle.h"
#include "viewer/RuList.h"

// One button of the row: the action and its data, the label, and the QPushButton once a row has
// been laid out. Until createPushButton() runs, pushButton is null and widget() wraps a null
// pointer. The QPushButton belongs to its Qt parent, so deleting this object does not delete the
// widget.
template <class L>
class RqListButton : public RuListButton<L>
{
public:
    // The base class depends on L, so its names are not found unqualified; these typedefs and the
    // this-> below make them reachable.
    typedef typename RuListButton<L>::Action Action;
    typedef typename RuListButton<L>::Sensitivity Sensitivity;

    RqListButton(RuListBtnsClient<L>* listClient, const RtStr& text, Action act,
                 Sensitivity sens, void* data, int buttonKind, int isDefaultButton)
        : label(text), pushButton(nullptr)
    {
        this->client = listClient;
        this->action = act;
        this->sensitivity = sens;
        this->userData = data;
        this->kind = buttonKind;
        this->isDefault = isDefaultButton;
    }

    RuWidget widget() const override { return RqWidgetHandle(pushButton); }
    void setSensitive(RuWidget handle, bool sensitive) override
    {
        // A handle that yields no widget is passed over, as for a button whose row is not laid out
        // yet.
        if (QWidget* w = RqWidgetHandle(handle).widget())
            w->setEnabled(sensitive);
    }

    // Reached through pressRelay. The action gets the list as the client reports it at the time of
    // the press; without a client or an action the press does nothing.
    void pressed()
    {
        if (this->client && this->action)
            this->action(this->client->list(), this->userData);
    }

    // On the press, not the click, as the Motif row does.
    QPushButton* createPushButton(QWidget* parent)
    {
        pushButton = new QPushButton(QString::fromLatin1(label.isNull() ? "" : label.c_str()),
                                     parent);
        pressRelay.setMember(this, &RqListButton::pressed);
        pressRelay.connect(pushButton, SIGNAL(pressed()));
        return pushButton;
    }

    RtStr label;
    QPushButton* pushButton;
    RqFunction pressRelay;
};

// Owns the Button and Row objects and creates widgets late: the container appears under the list
// with the first button or Move control. New buttons and the control go into the last row, so a
// row is complete once addButtonRow() has started the next.
template <class L>
class RqListBtns : public RuListBtns<L, RqListButton<L>, RtList<RqListButton<L>*>>
{
    typedef RuListBtns<L, RqListButton<L>, RtList<RqListButton<L>*>> Base;

public:
    typedef RqListButton<L> Button;

    // A null layout marks a row that has no widgets yet; buildRow() sets it.
    struct Row
    {
        Row() : layout(nullptr) {}
        QHBoxLayout* layout;
        std::vector<Button*> buttons;
    };

    explicit RqListBtns(L* owner)
        : container(nullptr), containerLayout(nullptr), moveControl(nullptr), owner_(owner)
    {
        // One row exists from the start, so rows.back() is valid in every method that adds
        // something.
        rows.push_back(new Row);
    }
    ~RqListBtns() override
    {
        for (Row* row : rows) {
            for (Button* button : row->buttons)
                delete button;
            delete row;
        }
    }

    bool isNull() const override { return container == nullptr; }
    bool moveControlExists() const override { return moveControl != nullptr; }
    void updateMoveControlState() override
    {
        if (!moveControl)
            return;
        const typename Base::MoveControlState s = this->moveControlState();
        // An unknown state leaves the control as it is, and the arrows change only when the state
        // covers them.
        if (!s.known)
            return;
        moveControl->setEnabled(s.controlEnabled);
        if (s.setsArrows) {
            moveControl->upButton()->setEnabled(s.upEnabled);
            moveControl->downButton()->setEnabled(s.downEnabled);
        }
    }

    Button* addButton(const RtStr& label, typename Button::Action action,
                      typename Button::Sensitivity sensitivity, void* userData, int kind,
                      int isDefault)
    {
        // The button copies the client pointer here, so the client has to be set before the first
        // button is added.
        Button* button =
            new Button(this->client, label, action, sensitivity, userData, kind, isDefault);
        this->buttons.append(button);
        // Must come before showButton(), which may build the whole row from this vector.
        rows.back()->buttons.push_back(button);
        showButton(button);
        return button;
    }

    void addButtonRow() { rows.push_back(new Row); }

    void addMoveControl(const RtStr& label, typename Base::Moved moved, void* movedData,
                        typename Base::MayMove mayMove, void* mayMoveData,
                        typename Base::MoveState moveState, void* moveStateData,
                        typename Base::DoMove doMove, void* doMoveData)
    {
        this->moveLabel = label;
        this->moved = moved;
        this->movedData = movedData;
        this->mayMove = mayMove;
        this->mayMoveData = mayMoveData;
        this->moveState = moveState;
        this->moveStateData = moveStateData;
        this->doMove = doMove;
        this->doMoveData = doMoveData;
        this->hasMoveControl = true;
        // The Move control has no Button, so it enters the list as null and code walking the list
        // must allow for that.
        this->buttons.append(nullptr);
        // A second call replaces the stored callbacks but keeps the widget already made.
        if (moveControl)
            return;
        // Also without a button before it: the control gets a row of its own.
        if (!container)
            buildContainer();
        Row* row = rows.back();
        if (!row->layout)
            buildRow(row);
        moveControl = new RqIncDec(this->moveLabel, container);
        moveControl->setCallbacks(&RqListBtns::moveUpCallback, &RqListBtns::moveDownCallback,
                                  this);
        row->layout->addWidget(moveControl);
    }

    QWidget* container;
    QVBoxLayout* containerLayout;
    std::vector<Row*> rows;
    RqIncDec* moveControl;

private:
    static void moveUpCallback(RqIncDec*, void* data, int)
    {
        static_cast<RqListBtns*>(data)->moveUp();
    }
    static void moveDownCallback(RqIncDec*, void* data, int)
    {
        static_cast<RqListBtns*>(data)->moveDown();
    }

    void showButton(Button* button)
    {
        if (!container) {
            // This also lays out the new button, since addButton() has already put it in its row;
            // going on would create a second QPushButton for it.
            buildContainer();
            return;
        }
        Row* row = rows.back();
        if (row->layout)
            row->layout->addWidget(button->createPushButton(container));
        else
            buildRow(row);
    }

    void buildContainer()
    {
        container = new QWidget(owner_);
        containerLayout = new QVBoxLayout(container);
        containerLayout->setContentsMargins(0, 0, 0, 0);
        for (Row* row : rows) {
            // Empty rows are left for later. As additions go only to the last row, the layouts
            // still end up in row order.
            if (!row->buttons.empty())
                buildRow(row);
        }
        owner_->mainLayout()->addWidget(container);
    }

    void buildRow(Row* row)
    {
        row->layout = new QHBoxLayout;
        for (Button* button : row->buttons)
            row->layout->addWidget(button->createPushButton(container));
        containerLayout->addLayout(row->layout);
    }

    L* owner_;
};

#endif
