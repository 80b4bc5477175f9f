// The Motif file selection dialog: a directory-history box, a filter field,
// the directory and file lists side by side, and a selection field. It keeps
// per-directory hidden-file marks, sorts by name or time, makes new
// directories, offers to create a missing one, and runs modally for the
// front end's file commands.
#ifndef RW_FS_DIALOG_H
#define RW_FS_DIALOG_H

#include <Xm/Xm.h>

#include "base/RtArray.h"
#include "base/RtDirConfig.h"
#include "base/RtStr.h"
#include "base/RtStrMatcher.h"
#include "motif/widgets/RwComboBox2.h"
#include "motif/widgets/RwDialogBase.h"
#include "motif/widgets/RwList.h"
#include "motif/widgets/RwSplitPane.h"
#include "motif/widgets/RwStrDialog.h"
#include "viewer/RuFSDialogBase.h"

// What runWithState swaps in and out.
struct RwFSDialogState {
    RtStr directory;
    RtStr pattern;
    RtStr selection;
    RtStr contextName;
};

class RwFSDialog : public RuFSDialog, public RwDialog<RwFSDialog>
{
public:
    typedef bool (*VerifyCallback)(RwFSDialog* dialog, void* data);

    RwFSDialog();
    explicit RwFSDialog(const char* contextName);
    ~RwFSDialog() override;

    // ---- RuFSDialogBase ----
    const RtStr& directory() const override { return currentDirectory; }
    // The selection field's text, trimmed.
    const RtStr& selectedPath() const override;
    // The selection field's text, or with several selected files their
    // full paths.
    RtArray<RtStr> selectedNames() const override;
    bool isShown() const override;
    bool isCreated() const override;
    bool hasDirectoryItem(const RtStr& name, int* position) const override;
    // File items are compared without their hidden marks.
    bool hasFileItem(const RtStr& name, int* position) const override;
    void selectDirectoryItem(const RtStr& name, int position) override;
    void selectFileItem(const RtStr& name, int position) override;
    void goToPath(const RtStr& path, bool onlyWhenShown) override;
    void clearDirHistory() override;
    void addDirHistoryEntry(const RtStr& directory, bool select) override;
    void selectDirHistoryEntry(const RtStr& directory) override;
    void showSortDirection(bool descending) override;
    bool isFilterEditable() const override;
    void setFilter(const RtStr& text) override;
    bool isSelectionEditable() const override;
    void setSelectionText(const RtStr& text) override;

    // ---- RuFSDialog ----
    bool isNull() const override;
    void enableChildArea() override;
    // Without force only a usable directory is taken (and remembered once
    // the dialog exists); anything else gives the default directory.
    void setDirectory(const RtStr& directory, bool force) override;
    void setPattern(const RtStr& pattern) override;
    void setTitle(const RtStr& title) override;
    using RwDialogBase::setTitle;
    void goToPath(const RtStr& path) override;
    // Checks the directory and fills both lists from the disk.
    void refresh() override;
    void prepareToShow() override;
    void finish() override;
    RuWidget widget() override;
    using RwDialogBase::widget;

    // After a directory-list selection and after a file-selection change.
    virtual void directorySelected() {}
    virtual void fileSelectionChanged() {}
    // The OK check: a missing directory of the selection is offered for
    // creation, then verifyCallback decides.
    virtual bool verifySelection();
    virtual void createWidgets(Widget childArea);

    // ---- RwDialogBase ----
    void show() override { prepareToShow(); }
    void hide() override { finish(); }
    bool verifyOk() override { return verifySelection(); }
    void createChildArea(Widget area) override { createWidgets(area); }

    // Runs the dialog with another state and gives the previous one back;
    // state receives what the run left.
    RwDialogResult runWithState(RwFSDialogState& state);
    void saveState(RwFSDialogState& state) const;
    void restoreState(const RwFSDialogState& state);

    void goToDirectory(const RtStr& path);
    // The directory a directory item stands for, ending in '/'.
    RtStr selectedDirectoryPath() const;
    // The name of a file item: without its mark while hidden files show.
    RtStr stripHiddenMark(const RtStr& text) const;
    bool showsHidden() const;
    void applyFilterText();
    void applyDirPattern();
    void openNewDirectoryPrompt();
    // The prompt's value callback; the prompt stays open after a message.
    void createNewDirectory();
    void hiddenToggled();

    Widget showHiddenToggle;
    Widget sortByNameToggle;
    Widget sortByTimeToggle;
    Widget sortArrow;
    Widget filterText;
    Widget filterForm;
    Widget selectionForm;
    RwSplitPane splitPane;
    RwList dirList;
    Widget dirPatternText;
    Widget newDirButton;
    RwList fileList;
    Widget extraArea;
    Widget selectionText;
    Widget popupMenu;
    Widget hiddenToggle;
    RwComboBox2 history;
    bool hasExtraArea;
    RtStr currentDirectory;
    RtStr filePattern;
    RtStr dirPattern;
    mutable RtStr selectionPath;
    VerifyCallback verifyCallback;
    bool firstShow;
    RtDirConfig dirConfig;
    RwStrDialog newDirDialog;
    bool multipleSelection;
    RtStr startDirectory;

private:
    void init();
    void setSortToggles();
    // The directory when usable, else the default one; whether it was usable.
    bool takeDirectory(const RtStr& dir, bool remember);
    void showSelectionPath();
    static void historySelected(RwComboBox2* combo, void* self);
    static void dirListSelected(RwList* list, void* self);
    static void dirListActivated(RwList*, void* self, RuListBtnsClient<RwList>*,
                                 RwListBtns<RwList>*);
    static void fileListChanged(RwList* list, void* self);
    static void fileListActivated(RwList*, void* self, RuListBtnsClient<RwList>*,
                                  RwListBtns<RwList>*);
    static void newDirectoryValue(RuStrDialog* prompt, void* self);
    static void fileListPressed(Widget, XtPointer self, XEvent* event, Boolean*);
    void filterActivated(XtPointer, XtPointer);
    void clearFilterActivated(XtPointer, XtPointer);
    void selectionActivated(XtPointer, XtPointer);
    void clearSelectionActivated(XtPointer, XtPointer);
    void dirPatternActivated(XtPointer, XtPointer);
    void newDirActivated(XtPointer, XtPointer);
    void sortArrowActivated(XtPointer, XtPointer);
    void sortToggleChanged(XtPointer key, XtPointer callData);
    void showHiddenChanged(XtPointer, XtPointer);
    void hiddenChanged(XtPointer, XtPointer);
    void popUpHidden(XEvent* event);
};

// Asks whether to make the missing directory; true only when it was made.
bool RwAskCreateDirectory(Widget parent, const RtStr& path);
// The path when it is (or, asked, becomes) a directory; otherwise failed is
// set and the fallback (or the default directory) returned.
RtStr RwResolveDirectory(Widget parent, const RtStr& path, const RtStr& fallback, bool* failed);

#endif
