/*
 * Holds the state and decisions of a file selection dialog and drives the toolkit's widgets
 * through virtual operations. A change of sort order updates the arrow and then goes to the
 * current path again, which shows the listing in the new order. Directory history is kept by
 * RtDirHistLib under the dialog's context name, and the history box is refilled from there. The
 * dialog is a client of the workspace handler from construction to destruction, so that a new data
 * directory can move the shown directory along.
 */
#include "viewer/RuFSDialogBase.h"

#include "base/RtAppDirs.h"
#include "base/RtDirHistLib.h"
#include "base/RtDirList.h"
#include "base/RtFile.h"
#include "base/RtList.h"
#include "base/RtNullable.h"
#include "base/RtStatus.h"

namespace {

const char* const kDefaultContext = "Default";

bool endsWithSlash(const RtStr& text)
{
    return text.length() > 0 && text[text.length() - 1] == '/';
}

bool isEmpty(const RtStr& text)
{
    return text.isNull() || text.length() == 0;
}

} // namespace

int RuFSDialogBase::defaultSortKey()
{
    return SortByName;
}

RuFSDialogBase::RuFSDialogBase() : RuFSDialogBase(RtStr(kDefaultContext)) {}

// Members are initialised in the order the class declares them, and descending is derived from
// sortKey. Declaring descending first would read sortKey before it is set.
RuFSDialogBase::RuFSDialogBase(const RtStr& contextName)
    : showsDirectories(true), directoryMode(false), sortKey(defaultSortKey()),
      descending(sortKey == SortByTime), historyContext(contextName),
      registeredWith_(RtDirHistLib::workspaceHandler())
{
    if (registeredWith_)
        registeredWith_->addClient(this);
}

RuFSDialogBase::~RuFSDialogBase()
{
    // The pointer kept from construction is used, so the client leaves the same handler it joined.
    // That handler must therefore outlive the dialog.
    if (registeredWith_)
        registeredWith_->removeClient(this);
}

RtDArray<RtStr> RuFSDialogBase::listDirectory() const
{
    const RtStr& dir = directory();
    if (dir.isNull())
        return RtDArray<RtStr>();
    // Any other key would be fatal in the listing.
    const int key = sortKey == SortByTime ? RtDirDetails::SortByTime : RtDirDetails::SortByName;
    const RtNullable<int32_t> direction(descending ? RtDirDetails::Descending
                                                   : RtDirDetails::Ascending);
    return RtListDirectory(dir.c_str(), RtDirDetails::Everything, key, direction, nullptr);
}

void RuFSDialogBase::refreshFileList()
{
    if (!isCreated())
        return;
    // A single selected name survives the refresh; with none or several, the dialog goes to its
    // directory instead.
    RtArray<RtStr> names = selectedNames();
    // Copies: the dialog replaces what it shows while it goes there.
    const RtStr path = names.count == 1 ? names[0] : RtStr(directory());
    goToPath(path, true);
}

void RuFSDialogBase::setSortBy(int key)
{
    if (key == sortKey) {
        descending = !descending;
    } else {
        sortKey = key;
        descending = key == SortByTime;
    }
    updateSortArrow();
    refreshFileList();
}

void RuFSDialogBase::toggleSortDirection()
{
    descending = !descending;
    updateSortArrow();
    refreshFileList();
}

void RuFSDialogBase::updateSortArrow()
{
    if (isCreated())
        showSortDirection(descending);
}

void RuFSDialogBase::clearFilter()
{
    if (isFilterEditable())
        setFilter("");
}

void RuFSDialogBase::clearSelection()
{
    if (isSelectionEditable())
        setSelectionText("");
}

RtStr RuFSDialogBase::withTrailingSlash(const RtStr& directory)
{
    if (isEmpty(directory))
        return RtStr("/");
    return endsWithSlash(directory) ? directory : directory + "/";
}

RtStr RuFSDialogBase::defaultDirectory()
{
    // A null result becomes "/" here, an empty one in withTrailingSlash.
    RtStr dir = RtAppHasDataDir() ? RtAppDataDir() : RtGetEnv("HOME");
    if (dir.isNull())
        return RtStr("/");
    return withTrailingSlash(dir);
}

// "/a/b/" gives "/a/b/" in any case. "/a/b" gives the same only when pathIsDirectory is set and a
// dialog that shows directories is passed; otherwise, also with a null dialog, it gives "/a/". An
// empty path or a null RtDirName falls back to the default directory.
RtStr RuFSDialogBase::directoryOf(const RuFSDialogBase* dialog, const RtStr& path,
                                  bool pathIsDirectory)
{
    RtStr dir;
    if (!isEmpty(path)) {
        const bool listsDirectories = dialog && dialog->showsDirectories;
        if (endsWithSlash(path) || (pathIsDirectory && listsDirectories))
            dir = path;
        else
            dir = RtDirName(path);
    }
    if (dir.isNull())
        dir = defaultDirectory();
    return withTrailingSlash(dir);
}

void RuFSDialogBase::selectPathItem(const RtStr& path)
{
    if (isEmpty(path))
        return;
    const RtStr name = RtBaseName(path);
    int position = 0;
    // A directory that is not listed selects nothing, since the file list is not tried for it. A
    // path ending in a slash skips the directory test and is looked up among the files.
    if (!endsWithSlash(path) && RtIsDirectory(path.c_str(), true)) {
        if (showsDirectories && hasDirectoryItem(name, &position))
            selectDirectoryItem(name, position);
    } else if (hasFileItem(name, &position)) {
        selectFileItem(name, position);
    }
}

void RuFSDialogBase::refreshDirHistory()
{
    RtList<RtStr> remembered;
    RtDirHistLib::instance().getEntries(historyContext, remembered);
    clearDirHistory();

    const RtStr shown = directory();
    RtStr current;
    for (RtDLListReadCursor c(remembered); c.isValid(); c.next()) {
        const RtStr& dir = *static_cast<const RtStr*>(c.data());
        if (dir == shown)
            current = dir;
        // A directory that went away or cannot be entered stays in the
        // history but is not offered.
        const char* p = dir.c_str();
        if (RtFileExists(p) && RtIsDirectory(p, true) && RtFileIsExecutable(p) &&
            RtFileIsReadable(p))
            addDirHistoryEntry(dir, false);
    }
    // The references taken in the loop point into these entries, so they are deleted only after
    // it; current is a string of its own.
    remembered.deleteAll();
    if (!current.isNull())
        selectDirHistoryEntry(current);
}

void RuFSDialogBase::rememberDirectory(const RtStr& dir)
{
    if (isEmpty(dir))
        return;
    // Whatever the history file reports is not the user's concern here.
    RtStatus saved(RtGlobalStatus);
    // The saved status is put back after addEntry, so an error recorded before this call is still
    // there for the caller.
    RtGlobalStatus.clear();
    RtDirHistLib::instance().addEntry(historyContext, dir);
    RtGlobalStatus = saved;
    if (isShown())
        refreshDirHistory();
}

// In directory mode the shown directory counts, whatever is selected. Otherwise it is the selected
// path if that is a directory, else the directory containing it.
void RuFSDialogBase::rememberSelectedDirectory()
{
    if (directoryMode) {
        rememberDirectory(RtStr(directory()));
        return;
    }
    const RtStr path = selectedPath();
    if (path.isNull())
        return;
    if (RtIsDirectory(path.c_str(), true)) {
        rememberDirectory(path);
        return;
    }
    const RtStr dir = RtDirName(path);
    if (!dir.isNull())
        rememberDirectory(dir);
}

void RuFSDialogBase::workspaceChanged(const RtStr& oldDataDir)
{
    if (!isCreated() || isEmpty(oldDataDir))
        return;
    // Must already name the new directory when the handler calls; an unchanged one ends the method
    // here.
    const RtStr dataDir = RtAppDataDir();
    if (dataDir == oldDataDir)
        return;
    // After a first rebase its result is the starting point, not the directory shown now.
    const RtStr dir = workspaceDirectory.isNull() ? RtStr(directory()) : workspaceDirectory;
    if (dir.isNull() || dir.compare(oldDataDir.c_str(), oldDataDir.length()) != 0)
        return;
    // With "/w/a/" replaced by "/w/b/", the directory "/w/a/cal/" keeps its tail from position 5,
    // "cal/", and becomes "/w/b/cal/". Both data directories must agree on the trailing slash for
    // the parts to join properly.
    workspaceDirectory = dataDir + dir.mid(oldDataDir.length());
    goToPath(RtStr(workspaceDirectory), true);
    refreshDirHistory();
}
