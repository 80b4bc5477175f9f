// The row of push buttons under a Motif list and its move control: each
// button takes its sensitivity from the list's selection or from its owner,
// default buttons run on a double click in the list, and the two arrows of
// the move control move the selected item one place up or down.
#ifndef RW_LIST_BTNS_H
#define RW_LIST_BTNS_H

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtList.h"
#include "base/RtStr.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwIncDec.h"
#include "motif/widgets/RwRedrawWidget.h"
#include "motif/widgets/RwSpacedRow.h"
#include "motif/widgets/RwXmStr.h"
#include "viewer/RuList.h"

// Ties a button description to its push button widget, either of which may go first. The object
// starts without a widget and create makes one. If Xt destroys the widget, the destroy callback
// empties the object; if the object is deleted first, its destructor unhooks the callbacks and
// destroys the widget.
template <class L>
class RwListButton : public RuListButton<L>
{
public:
    typedef typename RuListButton<L>::Action Action;
    typedef typename RuListButton<L>::Sensitivity Sensitivity;

    RwListButton(RuListBtnsClient<L>* listClient, const RtStr& text, Action act, Sensitivity sens,
                 void* data, int buttonKind, bool isDefaultButton)
        : pushButton(nullptr), label(text), isSpacer(false)
    {
        // These fields belong to a base class that depends on L, so they need the this-> prefix to
        // be found, and they cannot be set in the initializer list.
        this->client = listClient;
        this->action = act;
        this->sensitivity = sens;
        this->userData = data;
        this->kind = buttonKind;
        this->isDefault = isDefaultButton ? 1 : 0;
    }
    ~RwListButton() override
    {
        if (pushButton != nullptr) {
            // Both callbacks carry this object as client data. XtDestroyWidget may put off the
            // real destruction until the current event has been dispatched, so a callback left in
            // place could run on an object that is already deleted.
            XtRemoveCallback(pushButton, XmNdestroyCallback, destroyed, this);
            XtRemoveCallback(pushButton, XmNactivateCallback, activated, this);
            // forget clears pushButton, so the handle is saved first for the destroy call.
            Widget doomed = pushButton;
            forget();
            XtDestroyWidget(doomed);
        }
        forget();
    }
    // A copy would hold the same widget, and both destructors would destroy it, while the
    // callbacks would know only the first object.
    RwListButton(const RwListButton&) = delete;
    RwListButton& operator=(const RwListButton&) = delete;

    RuWidget widget() const override { return RuWidget(pushButton); }
    // Only a change is applied, and then drawn at once.
    void setSensitive(RuWidget handle, bool sensitive) override
    {
        Widget w = static_cast<Widget>(handle.get());
        if (w == nullptr)
            return;
        // Reads the button's own flag. XtIsSensitive would also count the ancestors and report
        // false under an insensitive form, even when this flag is already True.
        Boolean current = False;
        XtVaGetValues(w, XmNsensitive, &current, nullptr);
        if ((current != False) == sensitive)
            return;
        XtSetSensitive(w, sensitive ? True : False);
        RwRedrawWidget(w);
    }
    bool isNull() const { return pushButton == nullptr; }

    // above null: at the top of the form.
    void create(Widget form, const char* name, Widget above, int marginWidth, int marginHeight,
                int topOffset)
    {
        // The argument list holds only a pointer to this string, so text has to live until
        // XtCreateWidget has returned. The label widget keeps its own copy.
        RwXmStr text(label.isNull() ? RtStr("") : label);
        RwArgList args;
        args.add(XmNmarginWidth, marginWidth);
        args.add(XmNmarginHeight, marginHeight);
        args.add(XmNlabelString, reinterpret_cast<XtArgVal>(text.xmString()));
        args.add(XmNshadowThickness, RwShadowThickness());
        args.add(XmNhighlightThickness, RwHighlightThickness());
        if (above != nullptr)
            args.attachTo("T", above, topOffset);
        else
            args.attachToForm("T");
        // The widget is created unmanaged. RwListBtns::build manages it after turning off mapping
        // for spacers.
        pushButton = XtCreateWidget(name, xmPushButtonWidgetClass, form, args.args(),
                                    static_cast<Cardinal>(args.count()));
        // XtRemoveCallback matches on both the procedure and the client data, so the destructor
        // has to name the same pairs as these two calls.
        XtAddCallback(pushButton, XmNdestroyCallback, destroyed, this);
        XtAddCallback(pushButton, XmNactivateCallback, activated, this);
    }

    // Null before create and again once the widget is gone, so code that walks the buttons has to
    // test it.
    Widget pushButton;
    RtStr label;
    // Set by RwListBtns::addSpacer after construction; build then keeps the widget unmapped while
    // it still takes up its place in the row.
    bool isSpacer;

private:
    // The object stays, inert, once its widget is gone.
    void forget()
    {
        pushButton = nullptr;
        label = RtStr();
        this->action = nullptr;
        this->sensitivity = nullptr;
        this->userData = nullptr;
        this->isDefault = 0;
        isSpacer = false;
    }
    // Runs when Xt destroys the widget, for instance along with its parent form. Clearing
    // pushButton here stops the destructor from destroying it a second time.
    static void destroyed(Widget, XtPointer self, XtPointer)
    {
        static_cast<RwListButton*>(self)->forget();
    }
    static void activated(Widget, XtPointer self, XtPointer)
    {
        // Without a client the action still runs, with a null list, so actions have to accept
        // that.
        RwListButton* b = static_cast<RwListButton*>(self);
        if (b->action != nullptr)
            b->action(b->client != nullptr ? b->client->list() : nullptr, b->userData);
    }
};

// Collects entries first and makes widgets later. The add functions fill the inherited buttons
// list, in which a null entry marks the place of the move control, and build turns that list into
// a form with one or more rows. The base class holds the entries and the move rules, while this
// class holds the widgets and their layout.
template <class L>
class RwListBtns : public RuListBtns<L, RwListButton<L>, RtList<RwListButton<L>*>>
{
    typedef RuListBtns<L, RwListButton<L>, RtList<RwListButton<L>*>> Base;

public:
    typedef RwListButton<L> Button;
    typedef void (*DefaultAction)(L* list, void* data, RuListBtnsClient<L>* client,
                                  RwListBtns* row);

    RwListBtns()
        : btnForm(nullptr), rowSpacing(RwCompactLayout() ? 2 : 5), buttonMarginWidth(10),
          buttonMarginHeight(2), defaultAction(nullptr), defaultData(nullptr)
    {
    }
    // Runs while layout, moveControl and the inherited list still exist, since clear uses all
    // three.
    ~RwListBtns() override { clear(); }

    bool isNull() const override { return btnForm == nullptr; }
    bool moveControlExists() const override { return moveControl.container != nullptr; }
    void updateMoveControlState() override
    {
        if (moveControl.container == nullptr)
            return;
        const typename Base::MoveControlState s = this->moveControlState();
        if (s.known) {
            // Insensitivity is inherited in Xt, so a disabled container disables both arrows
            // whatever their own flags say.
            XtSetSensitive(moveControl.container, s.controlEnabled ? True : False);
            if (s.setsArrows) {
                XtSetSensitive(moveControl.incButton, s.upEnabled ? True : False);
                XtSetSensitive(moveControl.decButton, s.downEnabled ? True : False);
            }
        }
        // Reached even when the state is not known; in that case the sensitivities stay as they
        // were and only the drawing is refreshed.
        moveControl.redrawArrows();
    }

    // ---- configuration, before build ----
    Button* addButton(const RtStr& label, typename Button::Action action,
                      typename Button::Sensitivity sensitivity, void* userData, int kind,
                      bool isDefault)
    {
        // The button takes the client as it stands at this call.
        Button* button =
            new Button(this->client, label, action, sensitivity, userData, kind, isDefault);
        // The list stores the pointer, and clear deletes the button. The returned pointer is for
        // adjusting the entry, not for deleting it.
        this->buttons.append(button);
        return button;
    }
    void addMoveControl(const RtStr& label, typename Base::Moved moved, void* movedData,
                        typename Base::MayMove mayMove, void* mayMoveData,
                        typename Base::MoveState moveState, void* moveStateData,
                        typename Base::DoMove doMove, void* doMoveData)
    {
        this->hasMoveControl = true;
        this->moveLabel = label;
        this->moved = moved;
        this->movedData = movedData;
        this->mayMove = mayMove;
        this->mayMoveData = mayMoveData;
        this->moveState = moveState;
        this->moveStateData = moveStateData;
        this->doMove = doMove;
        this->doMoveData = doMoveData;
        // The null entry reserves a place for the move control among the buttons, so it appears
        // where it was added.
        this->buttons.append(nullptr);
    }
    // Stores the index of the next entry to be added. Two buttons, then this call, then a third
    // button gives rowStarts {2}, and the third button opens the second row.
    void addButtonRow() { rowStarts.append(this->buttons.length()); }
    void addSpacer()
    {
        // The label is never seen, but it gives the hidden button a natural size.
        Button* spacer = addButton("X", nullptr, nullptr, nullptr, Button::Fixed, false);
        spacer->isSpacer = true;
    }
    bool hasEntries() const { return this->buttons.length() > 0 || this->hasMoveControl; }

    // The form is left unmanaged.
    void build(Widget parent, const char* name, const RwArgList& args)
    {
        // Works on a copy so that the caller's argument list is not extended.
        RwArgList formArgs(args);
        formArgs.add(XmNresizePolicy, XmRESIZE_NONE);
        btnForm = XtCreateWidget(name, xmFormWidgetClass, parent, formArgs.args(),
                                 static_cast<Cardinal>(formArgs.count()));
        Widget above = nullptr;
        int next = 0;  // the next entry of rowStarts
        int i = 0;
        for (RtDLListReadCursor c(this->buttons); c.isValid(); c.next(), ++i) {
            // Skips starts that have already been passed, such as duplicates. With rowStarts {2,
            // 2} the first is used at i = 2, and at i = 3 the second is less than i and is
            // dropped.
            while (next < rowStarts.count && rowStarts[next] < i)
                ++next;
            if (next < rowStarts.count && rowStarts[next] == i) {
                ++next;
                // Has to come before the entry's widget is added, because the group starts at the
                // current widget count.
                startGroup();
                // The new row hangs below the last widget of the previous row. When the very first
                // entry starts a row there is no such widget, so above stays null and the row
                // attaches to the form.
                if (layout.widgets.count > 0)
                    above = layout.widgets[layout.widgets.count - 1];
            }
            Button* button = *static_cast<Button**>(c.data());
            if (button == nullptr) {
                createMoveControl(btnForm, above, rowSpacing);
                layout.add(moveControl.container);
                continue;
            }
            // The number is the entry's index, and the move control and spacers count too: with
            // the move control as entry 1, the button after it is named button2.
            RtStr buttonName;
            buttonName.format("button%d", i);
            button->create(btnForm, buttonName.c_str(), above, buttonMarginWidth,
                           buttonMarginHeight, rowSpacing);
            // A managed but unmapped widget still takes part in the layout, which leaves a gap the
            // size of the button.
            if (button->isSpacer)
                XtVaSetValues(button->pushButton, XmNmappedWhenManaged, False, nullptr);
            XtManageChild(button->pushButton);
            layout.add(button->pushButton);
        }
        // addMoveControl adds an entry of its own, so this branch serves only a row where
        // hasMoveControl is set while buttons is empty.
        if (i == 0 && this->hasMoveControl) {
            createMoveControl(btnForm, nullptr, rowSpacing);
            layout.add(moveControl.container);
        }
        layout.relayout();
    }

    // Runs the sensitive default buttons, then defaultAction.
    void activateDefaults()
    {
        L* owner = list();
        for (RtDLListReadCursor c(this->buttons); c.isValid(); c.next()) {
            Button* button = *static_cast<Button**>(c.data());
            // A null entry is the move control. XtIsSensitive also looks at the ancestors, so a
            // button on an insensitive form is skipped even if its own flag is on.
            if (button == nullptr || !button->isDefault || button->pushButton == nullptr ||
                button->action == nullptr || !XtIsSensitive(button->pushButton))
                continue;
            // The walk goes on after each action with the cursor still in buttons, so it relies on
            // actions leaving the row's entries in place.
            button->action(owner, button->userData);
        }
        // Runs whether or not a default button ran above.
        if (defaultAction != nullptr)
            defaultAction(owner, defaultData, this->client, this);
    }

    // Deletes the buttons and forgets the move control; rowStarts and
    // defaultAction stay.
    void clear()
    {
        for (RtDLListReadCursor c(this->buttons); c.isValid(); c.next()) {
            Button* button = *static_cast<Button**>(c.data());
            // The layout has to let go of the widget first, because deleting the button destroys
            // it and clears the handle. A button whose widget is already gone has no handle left
            // to remove.
            if (button != nullptr && button->pushButton != nullptr)
                layout.remove(button->pushButton);
            delete button;
        }
        // The list holds plain pointers, so the loop above deletes the buttons and this call drops
        // the entries that pointed to them.
        this->buttons.deleteAll();
        if (moveControl.container != nullptr)
            layout.remove(moveControl.container);
        // Only the handle is dropped, which makes isNull true; the form widget is not destroyed
        // here.
        btnForm = nullptr;
        this->hasMoveControl = false;
        this->moveLabel = RtStr();
        this->moved = nullptr;
        this->movedData = nullptr;
        this->mayMove = nullptr;
        this->mayMoveData = nullptr;
        this->moveState = nullptr;
        this->moveStateData = nullptr;
        this->doMove = nullptr;
        this->doMoveData = nullptr;
    }

    Widget btnForm;
    // Indexes into buttons, counting null entries and spacers. build goes through them once, front
    // to back, so it relies on ascending order.
    RtDArray<int32_t> rowStarts;
    int16_t rowSpacing;
    int16_t buttonMarginWidth;
    int16_t buttonMarginHeight;
    RwSpacedRow layout;
    RwIncDec moveControl;
    DefaultAction defaultAction;
    void* defaultData;

private:
    L* list() const { return this->client != nullptr ? this->client->list() : nullptr; }

    void startGroup()
    {
        // Group starts index layout.widgets, not buttons. A start equal to the last one is not
        // added again, so no empty group arises: with 3 widgets and starts {0, 3} nothing changes.
        const int32_t start = layout.widgets.count;
        RtDArray<int32_t>& starts = layout.groupStarts;
        if (starts.count == 0 || starts[starts.count - 1] != start)
            starts.append(start);
    }

    void createMoveControl(Widget form, Widget above, int offset)
    {
        moveControl.labelText = this->moveLabel;
        moveControl.incCallback = &RwListBtns::upPressed;
        moveControl.decCallback = &RwListBtns::downPressed;
        // The two press callbacks cast this pointer back to the row, so the row has to stay at the
        // same address while the control is in use.
        moveControl.clientData = this;
        RwArgList args;
        if (above != nullptr)
            args.attachTo("T", above, offset);
        else
            args.attachToForm("T");
        moveControl.build(form, "moveButton", args);
        moveControl.manage();
        // The parts exist only after build, so their sizes are read here and the container is
        // sized from them. Arrows 20 wide and a label of 50 by 16 give 20 + 20 + 50 + 8 = 98 wide
        // and 16 + 12 = 28 high.
        Dimension upWidth = 0, downWidth = 0, labelWidth = 0, labelHeight = 0;
        XtVaGetValues(moveControl.incButton, XmNwidth, &upWidth, nullptr);
        XtVaGetValues(moveControl.decButton, XmNwidth, &downWidth, nullptr);
        XtVaGetValues(moveControl.label, XmNwidth, &labelWidth, XmNheight, &labelHeight, nullptr);
        XtVaSetValues(moveControl.container, XmNwidth,
                      static_cast<Dimension>(upWidth + downWidth + labelWidth + 8), XmNheight,
                      static_cast<Dimension>(labelHeight + 12), nullptr);
    }

    // A static function can serve as the plain callback; it passes the press on to the inherited
    // move logic.
    static void upPressed(RwIncDec*, XtPointer self) { static_cast<RwListBtns*>(self)->moveUp(); }
    static void downPressed(RwIncDec*, XtPointer self)
    {
        static_cast<RwListBtns*>(self)->moveDown();
    }
};

#endif
