// The file selection dialog logic both front ends share: sort order of the
// listing, the directory history of the dialog's context, the default
// directory, which list item a path selects, and rebasing on a workspace
// change.
#ifndef RU_FS_DIALOG_BASE_H
#define RU_FS_DIALOG_BASE_H

#include "base/RtArray.h"
#include "base/RtStr.h"
#include "base/RtWorkspaceHandler.h"
#include "viewer/RuWidget.h"

class RuFSDialogBase : public RtWorkspaceHandler::Client
{
public:
    enum { SortByName = 1, SortByTime = 2 };

    // Registers with the process-wide workspace handler when there is one.
    RuFSDialogBase();
    explicit RuFSDialogBase(const RtStr& contextName);
    ~RuFSDialogBase() override;

    RuFSDialogBase(const RuFSDialogBase&) = delete;
    RuFSDialogBase& operator=(const RuFSDialogBase&) = delete;

    // Rebases the shown directory when it lay below the old data directory.
    void workspaceChanged(const RtStr& oldDataDir) override;

    // ---- toolkit operations ----
    virtual const RtStr& directory() const = 0;
    virtual const RtStr& selectedPath() const = 0;
    virtual RtArray<RtStr> selectedNames() const = 0;
    virtual bool isShown() const = 0;
    virtual bool isCreated() const = 0;
    // Whether the list holds the name, and where.
    virtual bool hasDirectoryItem(const RtStr& name, int* position) const = 0;
    virtual bool hasFileItem(const RtStr& name, int* position) const = 0;
    virtual void selectDirectoryItem(const RtStr& name, int position) = 0;
    virtual void selectFileItem(const RtStr& name, int position) = 0;
    // Shows the path's directory and takes the path as the selection.
    virtual void goToPath(const RtStr& path, bool onlyWhenShown) = 0;
    virtual void clearDirHistory() = 0;
    virtual void addDirHistoryEntry(const RtStr& directory, bool select) = 0;
    virtual void selectDirHistoryEntry(const RtStr& directory) = 0;
    virtual void showSortDirection(bool descending) = 0;
    virtual bool isFilterEditable() const = 0;
    virtual void setFilter(const RtStr& text) = 0;
    virtual bool isSelectionEditable() const = 0;
    virtual void setSelectionText(const RtStr& text) = 0;

    // ---- shared logic ----
    // Files and directories of the shown directory without "." and "..",
    // in the dialog's order.
    RtDArray<RtStr> listDirectory() const;
    void refreshFileList();
    // The key already in use flips the direction; a new key sorts by name
    // ascending, by time newest first.
    void setSortBy(int key);
    void toggleSortDirection();
    void updateSortArrow();
    void clearFilter();
    void clearSelection();
    // Selects the path's last component in the list it belongs to.
    void selectPathItem(const RtStr& path);
    // Refills the history box with the remembered directories that are
    // still usable.
    void refreshDirHistory();
    // Puts the directory first in the context's history; failures of the
    // history file are dropped.
    void rememberDirectory(const RtStr& directory);
    // After the user confirmed a selection.
    void rememberSelectedDirectory();

    // "/" for an empty text.
    static RtStr withTrailingSlash(const RtStr& directory);
    // The data directory, else $HOME, else "/"; ends in '/'.
    static RtStr defaultDirectory();
    // The directory a path shows; ends in '/'.
    static RtStr directoryOf(const RuFSDialogBase* dialog, const RtStr& path,
                             bool pathIsDirectory);
    // The sort key new dialogs start with.
    static int defaultSortKey();

    // A path naming an existing directory selects it in the directory list.
    bool showsDirectories;
    // The dialog chooses a directory rather than a file.
    bool directoryMode;
    int32_t sortKey;
    bool descending;
    // What a workspace change rebased; null until then.
    RtStr workspaceDirectory;
    RtStr historyContext;

private:
    RtWorkspaceHandler* registeredWith_;
};

// The dialog of the Motif build.
class RuFSDialog : public RuFSDialogBase
{
public:
    RuFSDialog() {}
    explicit RuFSDialog(const RtStr& contextName) : RuFSDialogBase(contextName) {}

    using RuFSDialogBase::goToPath;

    virtual bool isNull() const = 0;
    virtual void enableChildArea() = 0;
    virtual void setDirectory(const RtStr& directory, bool force) = 0;
    virtual void setPattern(const RtStr& pattern) = 0;
    virtual void setTitle(const RtStr& title) = 0;
    // The path's directory once the dialog is shown.
    virtual void goToPath(const RtStr& path) = 0;
    virtual void refresh() = 0;
    virtual void prepareToShow() = 0;
    virtual void finish() = 0;
    virtual RuWidget widget() = 0;
};

#endif
