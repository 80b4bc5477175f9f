// The library's dialog: an optional menu bar, an inner form, a child area
// that each concrete dialog fills, and an optional row of standard buttons.
// It runs modeless, with the buttons calling actions, or in a nested modal
// loop that returns which button ended it.
#ifndef RW_DIALOG_BASE_H
#define RW_DIALOG_BASE_H

#include <Xm/Xm.h>

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtStr.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwCallbackHandler.h"
#include "motif/widgets/RwSpacedRow.h"

// Buttons of the row ("Help..." is appended when asked for, also to 0).
enum RwDialogButtons : int32_t {
    RwNoButtons = 0,
    RwOkButtons = 1,        // OK
    RwOkCancelButtons = 2,  // OK, Cancel
    RwCloseButtons = 3,     // Close
    RwOkApplyCancelButtons = 4,
    RwApplyCancelButtons = 5,
};

// modalResult and the answer of runModal.
enum RwDialogResult : int32_t {
    RwDialogWaiting = 0,  // as an answer: the loop ended without a button
    RwDialogOk = 1,
    RwDialogCancel = 2,  // also Close and the window manager's close
    RwDialogApply = 3,
    RwDialogHelp = 4,
    // The value modalResult starts with in RwDialogSettings, distinct from RwDialogWaiting, which
    // is 0.
    RwDialogIdle = 5,
};

Widget RwCreateDialogButton(Widget form, const char* label, bool isDefault, Widget leftWidget);

class RwDialogButtonRow
{
public:
    explicit RwDialogButtonRow(RwDialogButtons kind);
    RwDialogButtonRow(const RwDialogButtonRow&) = delete;
    RwDialogButtonRow& operator=(const RwDialogButtonRow&) = delete;

    void build(Widget parent, const char* name, Widget topWidget, int topOffset);
    void manage();
    Widget okButton() const;
    Widget applyButton() const;
    Widget cancelButton() const;  // "Close" for kind 3
    Widget helpButton() const;
    void setSensitive(bool sensitive);

    // These run from 0 to 4 and labels has five slots, so a further kind of button needs a larger
    // array too.
    enum { kOk, kApply, kClose, kCancel, kHelp };
    Widget form;
    RtStr labels[5];
    bool hasHelp;
    bool defaultButton;
    RwSpacedRow spacing;
    RtDArray<Widget> buttons;
    RwDialogButtons kind;
    bool growResize;

private:
    Widget buttonAt(int index) const;
};

// buttons and modalResult are kept as int32_t, so turning them back into RwDialogButtons or
// RwDialogResult takes an explicit cast.
struct RwDialogSettings {
    Widget shell = nullptr;
    RtStr title;
    RtStr iconName;
    RtStr okLabel, applyLabel, closeLabel, cancelLabel, helpLabel;
    // A plain pointer: destroying the settings does not free the row, and a copy of the settings
    // would point to the same one.
    RwDialogButtonRow* buttonRow = nullptr;
    bool hasHelp = false;
    bool defaultButton = false;
    int32_t margin = -1;
    int32_t modality = 1;
    int32_t modalResult = RwDialogIdle;
    int32_t buttons = RwNoButtons;
    bool resizable = false;
    bool hasMenuBar = false;
    bool growResize = false;
    bool useShell = false;
    bool placeOverParent = false;
};

struct RwDialogFlagPair {
    bool modal;
    bool modeless;
};
extern const RwDialogFlagPair RwAnyDialog;
extern const RwDialogFlagPair RwModalDialog;

// Whether a dialog of this library (a form in a popup shell) below w is shown.
bool RwHasShownDialog(Widget w, const RwDialogFlagPair& pair);
void RwGetRootGeometry(Widget w, short* rootX, short* rootY, Dimension* width,
                       Dimension* height);

// Abstract: a concrete dialog supplies the four actions and createChildArea, either directly or,
// for the actions, through RwDialog below. Setters such as setButtons can run in a derived
// constructor, before any widget exists, as RwExceptionDialog does. Copying is disabled, since the
// object's address is what the static Xt callbacks work with.
class RwDialogBase
{
public:
    RwDialogBase();
    RwDialogBase(const RwDialogBase&) = delete;
    RwDialogBase& operator=(const RwDialogBase&) = delete;
    virtual ~RwDialogBase();

    virtual void show();
    virtual void hide();
    virtual void okAction() = 0;
    // The answer matters on the OK path: when applyPressed returns false, RwDialog::okAction does
    // not go on to cancelPressed.
    virtual bool applyAction() = 0;
    virtual void cancelAction() = 0;
    virtual bool helpAction() = 0;
    // RwDialog::okAction calls applyPressed and cancelPressed rather than the matching actions, so
    // an override of either also takes effect when OK falls back to them. An overridden
    // cancelPressed must therefore expect to run after a successful apply, not just after Cancel.
    virtual void okPressed();
    virtual bool applyPressed();
    virtual void cancelPressed();
    virtual void helpPressed();
    // The verify methods answer true here, so a dialog overrides just those where it has something
    // to check.
    virtual bool verifyOk() { return true; }
    virtual bool verifyApply() { return true; }
    virtual bool verifyCancel() { return true; }
    virtual bool verifyHelp() { return true; }
    virtual void createChildArea(Widget childArea) = 0;

    void create(Widget parent, const char* name);
    void create(Widget parent, const char* name, const RwArgList& args);

    void setTitle(const char* title);
    void setMargin(int margin);
    void setModality(int modality);
    void setResizable(bool resizable);
    void setHasMenuBar(bool hasMenuBar);
    void setButtons(RwDialogButtons buttons);
    void setHasHelp(bool hasHelp);
    void setDefaultButton(bool defaultButton);
    void setGrowResize(bool growResize);
    void useShell(const RtStr& iconName, bool placeOverParent);
    void setOkLabel(const RtStr& label);
    void setApplyLabel(const RtStr& label);
    void setCloseLabel(const RtStr& label);
    void setCancelLabel(const RtStr& label);
    void setHelpLabel(const RtStr& label);

    RwDialogButtons buttons() const;
    const char* title() const;
    Widget buttonRowWidget() const;
    Widget okButton() const;
    Widget applyButton() const;
    Widget cancelButton() const;
    Widget helpButton() const;
    void setButtonsSensitive(bool sensitive);
    bool isShown() const;
    bool isShellShown() const;
    Widget childAreaWidget() const { return childArea; }
    Widget menuBarWidget() const { return menuBar; }
    Widget widget() const { return dialogWidget; }

    // The dialog object has to outlive this call. RwExceptionDialog::run shows the order for a
    // temporary dialog: runModal, hide, destroyWidget, then delete.
    RwDialogResult runModal();
    RwDialogResult runModalAndHide();
    void pressOk();
    void pressCancel();
    void pressApply();
    void connectCancel(Widget w);
    bool hasShownChildDialog() const;
    bool hasModalChildDialog() const;
    bool lastGeometry(int* x, int* y, int* width, int* height) const;
    void destroyWidget();

    // The entry of the row's buttons and of the window's close: 1 OK,
    // 2 Cancel, 3 Apply.
    void buttonActivated(int kind);

    Widget menuBar;
    Widget childArea;
    bool everShown;
    RwDialogSettings* settings;
    bool accepted;
    Widget dialogWidget;

private:
    Widget shellWidget() const;
    void placeOverParent(Widget parent);
    void removeCloseHandler();
    // Static because Xt calls plain functions without an object; the dialog arrives through the
    // client data argument, self.
    static void okActivated(Widget, XtPointer self, XtPointer);
    static void cancelActivated(Widget, XtPointer self, XtPointer);
    static void applyActivated(Widget, XtPointer self, XtPointer);
    static void helpActivated(Widget, XtPointer self, XtPointer);
    static void windowClosed(Widget, XtPointer self, XtPointer);
    static void widgetDestroyed(Widget, XtPointer self, XtPointer);

    Widget closeShell_;  // where the close handler is registered
};

// Binds the four actions to plain callbacks of the owner.
template <class T>
class RwDialog : public RwDialogBase, public RwCallbackHandler<T>
{
public:
    typedef void (*Callback)(T* dialog, void* data);
    typedef bool (*BoolCallback)(T* dialog, void* data);

    // A dialog with no callbacks set still works: apply counts as successful, cancel hides the
    // dialog, help answers false, and OK applies and then cancels.
    RwDialog()
        : RwCallbackHandler<T>(&RwDialog::owner), okCallback_(nullptr),
          applyCallback_(nullptr), cancelCallback_(nullptr), helpCallback_(nullptr),
          callbackData(nullptr)
    {
    }

    void okCallback(Callback callback) { okCallback_ = callback; }
    void applyCallback(BoolCallback callback) { applyCallback_ = callback; }
    void cancelCallback(Callback callback) { cancelCallback_ = callback; }
    void helpCallback(BoolCallback callback) { helpCallback_ = callback; }

    // An OK callback takes over completely: neither apply nor cancel follows it, so the callback
    // itself must hide the dialog if that is wanted.
    void okAction() override
    {
        if (okCallback_ != nullptr) {
            okCallback_(static_cast<T*>(this), callbackData);
            return;
        }
        // Without an OK callback, OK means apply and then close. If the apply callback rejects the
        // input with false, and applyPressed passes that on, cancelPressed is skipped and the user
        // can correct the entry.
        if (applyPressed())
            cancelPressed();
    }
    bool applyAction() override
    {
        // A missing callback counts as success; answering false instead would keep the OK fallback
        // from ever reaching cancelPressed.
        return applyCallback_ != nullptr ? applyCallback_(static_cast<T*>(this), callbackData)
                                         : true;
    }
    void cancelAction() override
    {
        // hide() is just the default. Once a cancel callback is set, hiding the dialog is up to
        // that callback.
        if (cancelCallback_ != nullptr)
            cancelCallback_(static_cast<T*>(this), callbackData);
        else
            hide();
    }
    bool helpAction() override
    {
        return helpCallback_ != nullptr ? helpCallback_(static_cast<T*>(this), callbackData)
                                        : false;
    }

private:
    // Given to the RwCallbackHandler constructor so that the handler can get from its own part of
    // the object to the full dialog.
    static T* owner(RwCallbackHandler<T>* handler)
    {
        // The handler is the second base class, so its address can differ from the dialog's.
        // static_cast adjusts the pointer at each step, which a reinterpret_cast would not do. The
        // last step is valid only if T itself derives from RwDialog<T>.
        return static_cast<T*>(static_cast<RwDialog*>(handler));
    }

public:
    Callback okCallback_;
    BoolCallback applyCallback_;
    Callback cancelCallback_;
    BoolCallback helpCallback_;
    // Handed unchanged to each of the four callbacks. The class never frees it, so the owner must
    // keep it valid as long as a button can be pressed.
    void* callbackData;
};

#endif
