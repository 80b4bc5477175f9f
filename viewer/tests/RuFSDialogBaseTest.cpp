/*
 * Checks the logic of a file dialog without real widgets: sorting, listing, finding the directory
 * of a path, selecting items, the directory history and workspace changes. FakeDialog answers the
 * questions the dialog code asks from plain fields and records the actions it is told to do, so a
 * test sets fields, calls a method and compares what take() returns. Several tests change state
 * shared by the whole process, such as HOME, the data directory, the history library or the global
 * status. They put it back afterwards or use a history context of their own.
 */
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtAppDirs.h"
#include "base/RtDirHistLib.h"
#include "base/RtStatus.h"
#include "base/RtWorkspaceHandler.h"
#include "base/tests/RtTestSupport.h"
#include "viewer/RuFSDialogBase.h"

namespace {

typedef std::vector<std::string> Texts;

std::string show(const RtStr& s)
{
    return RtTest::show(s);
}

// Copying into a vector lets one expectation compare a whole list in order and print it on
// failure.
Texts texts(const RtArray<RtStr>& a)
{
    Texts out;
    for (int i = 0; i < a.count; ++i)
        out.push_back(show(a[i]));
    return out;
}

// A dialog whose widgets are plain records; what it is asked to do goes to
// calls.
class FakeDialog : public RuFSDialog
{
public:
    // Starting as created but not shown means that sorting and path requests are logged at once,
    // while rememberDirectory leaves the history box alone until a test sets shown.
    FakeDialog() : shown(false), created(true), filterEditable(true), selectionEditable(true) {}
    explicit FakeDialog(const char* context)
        : RuFSDialog(RtStr(context)), shown(false), created(true), filterEditable(true),
          selectionEditable(true)
    {
    }

    const RtStr& directory() const override { return dir; }
    const RtStr& selectedPath() const override { return selection; }
    RtArray<RtStr> selectedNames() const override
    {
        RtArray<RtStr> out;
        for (const std::string& n : names)
            out.append(RtStr(n.c_str()));
        return out;
    }
    bool isShown() const override { return shown; }
    bool isCreated() const override { return created; }
    bool hasDirectoryItem(const RtStr& name, int* position) const override
    {
        return find(dirItems, name, position);
    }
    bool hasFileItem(const RtStr& name, int* position) const override
    {
        return find(fileItems, name, position);
    }
    void selectDirectoryItem(const RtStr& name, int position) override
    {
        log("dir item " + show(name) + " " + std::to_string(position));
    }
    void selectFileItem(const RtStr& name, int position) override
    {
        log("file item " + show(name) + " " + std::to_string(position));
    }
    void goToPath(const RtStr& path, bool onlyWhenShown) override
    {
        log("go " + show(path) + (onlyWhenShown ? " when shown" : ""));
    }
    // Clearing is logged but the entries added afterwards are not; they collect in history, which
    // the tests compare separately.
    void clearDirHistory() override
    {
        history.clear();
        log("clear history");
    }
    // Entries must arrive unselected, because marking the current directory is the separate job of
    // selectDirHistoryEntry.
    void addDirHistoryEntry(const RtStr& d, bool select) override
    {
        EXPECT_FALSE(select);
        history.push_back(show(d));
    }
    void selectDirHistoryEntry(const RtStr& d) override { log("select history " + show(d)); }
    void showSortDirection(bool descending) override
    {
        log(descending ? "arrow down" : "arrow up");
    }
    bool isFilterEditable() const override { return filterEditable; }
    void setFilter(const RtStr& text) override { log("filter '" + show(text) + "'"); }
    bool isSelectionEditable() const override { return selectionEditable; }
    void setSelectionText(const RtStr& text) override { log("selection '" + show(text) + "'"); }

    bool isNull() const override { return false; }
    void enableChildArea() override {}
    void setDirectory(const RtStr& d, bool) override { dir = d; }
    void setPattern(const RtStr&) override {}
    void setTitle(const RtStr&) override {}
    // Forwards to the logging overload, so a request made through either form ends up in calls.
    void goToPath(const RtStr& path) override { goToPath(path, true); }
    void refresh() override {}
    void prepareToShow() override { shown = true; }
    void finish() override { shown = false; }
    RuWidget widget() override { return RuWidget(this); }

    // The swap leaves calls empty, so the next expectation sees only what happened since this one.
    Texts take()
    {
        Texts out;
        out.swap(calls);
        return out;
    }

    RtStr dir;
    RtStr selection;
    Texts names;
    Texts dirItems, fileItems;
    // Holds the entries offered by the last refresh of the box; take() does not empty it.
    Texts history;
    bool shown, created, filterEditable, selectionEditable;
    Texts calls;

private:
    void log(const std::string& call) { calls.push_back(call); }
    // Positions count from 1, so "sub" in {"..", "sub"} is at 2. When the name is absent,
    // *position stays unwritten and only the returned false may be used.
    static bool find(const Texts& items, const RtStr& name, int* position)
    {
        for (size_t i = 0; i < items.size(); ++i) {
            if (name == items[i].c_str()) {
                *position = int(i) + 1;
                return true;
            }
        }
        return false;
    }
};

// Reads the remembered directories from the library itself, not from the dialog's box. The texts
// are copied out before deleteAll() empties the list, since the cursor only gives pointers to its
// entries.
Texts historyOf(const char* context)
{
    RtList<RtStr> entries;
    RtDirHistLib::instance().getEntries(context, entries);
    Texts out;
    for (RtDLListReadCursor c(entries); c.isValid(); c.next())
        out.push_back(static_cast<const RtStr*>(c.data())->c_str());
    entries.deleteAll();
    return out;
}

// Replaces the history of one context in a single step. The local entries are deleted straight
// after setEntries, so nothing read back later may depend on this list.
void setHistory(const char* context, const Texts& dirs)
{
    RtList<RtStr> entries;
    for (const std::string& d : dirs)
        entries.append(RtStr(d.c_str()));
    RtDirHistLib::instance().setEntries(context, entries);
    entries.deleteAll();
}

// Sets fixed times in whole seconds, so that an order by time does not depend on how quickly the
// files were made. A failed ASSERT here leaves only this helper; the calling test goes on.
void setModTime(const std::string& path, long seconds)
{
    struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(0, utimes(path.c_str(), times));
}

// Puts HOME and the data directory back after a test changed them.
class EnvironmentGuard
{
public:
    EnvironmentGuard()
        : home(RtGetEnv("HOME")), hadData(RtAppHasDataDir()),
          data(hadData ? RtAppDataDir() : RtStr())
    {
    }
    // A null home is taken as HOME not having been set, which differs from an empty one, so the
    // variable is removed again. The same distinction is kept for the data directory, which is
    // reset if there was none.
    ~EnvironmentGuard()
    {
        if (home.isNull())
            unsetenv("HOME");
        else
            setenv("HOME", home.c_str(), 1);
        if (hadData)
            RtAppReplaceDataDir(data);
        else
            RtAppResetDataDir();
    }

private:
    // The order of these members matters: hadData must stay ahead of data, whose initialiser reads
    // it.
    RtStr home;
    bool hadData;
    RtStr data;
};

TEST(RuFSDialogBaseTest, NewDialogSortsByNameInItsContext)
{
    FakeDialog d;
    EXPECT_TRUE(d.showsDirectories);
    EXPECT_FALSE(d.directoryMode);
    EXPECT_EQ(1, d.sortKey);
    EXPECT_FALSE(d.descending);
    EXPECT_TRUE(d.workspaceDirectory.isNull());
    EXPECT_EQ("Default", show(d.historyContext));
    FakeDialog named("Calibration");
    EXPECT_EQ("Calibration", show(named.historyContext));
}

TEST(RuFSDialogBaseTest, SortKeyAndDirection)
{
    FakeDialog d;
    d.dir = "/data/";
    // Choosing the active key again flips the direction, while changing to the other key sets that
    // key's own first direction: ascending for 1, descending for 2. So key 1 chosen while 2 is
    // descending gives ascending, and key 2 chosen from ascending 1 gives descending.
    const struct {
        int key; // 0: toggle the direction
        int sortKey;
        bool descending;
    } steps[] = {
        {1, 1, true}, {1, 1, false}, {2, 2, true}, {2, 2, false},
        {0, 2, true}, {1, 1, false}, {0, 1, true}, {2, 2, true},
    };
    for (const auto& s : steps) {
        if (s.key)
            d.setSortBy(s.key);
        else
            d.toggleSortDirection();
        EXPECT_EQ(s.sortKey, d.sortKey) << s.key;
        EXPECT_EQ(s.descending, d.descending) << s.key;
        // The arrow is set before the dialog goes to the path again, and take() makes each step
        // start with an empty record.
        EXPECT_EQ((Texts{s.descending ? "arrow down" : "arrow up", "go /data/ when shown"}),
                  d.take());
    }

    // One selected name is gone to instead of the directory.
    d.names = {"/data/a.cal"};
    d.setSortBy(1);
    EXPECT_EQ((Texts{"arrow up", "go /data/a.cal when shown"}), d.take());
    // Two names give no single target, so the directory is used again. Key 1 was already active,
    // which is why the arrow also turns.
    d.names = {"/data/a.cal", "/data/b.cal"};
    d.setSortBy(1);
    EXPECT_EQ((Texts{"arrow down", "go /data/ when shown"}), d.take());

    // Before the widgets exist only the fields change.
    d.created = false;
    // No arrow and no path request may be sent here, as there is nothing yet to receive them.
    d.setSortBy(2);
    EXPECT_EQ(2, d.sortKey);
    EXPECT_TRUE(d.take().empty());
}

TEST(RuFSDialogBaseTest, ListingFollowsKeyAndDirection)
{
    RtTest::TempDir tmp("fsdialog");
    ASSERT_TRUE(tmp.ok());
    RtTest::writeFile(tmp.file("b"), "");
    RtTest::writeFile(tmp.file("a"), "");
    ASSERT_EQ(0, mkdir(tmp.file("c").c_str(), 0700));
    // The times run b 1000, c 2000, a 3000, an order different from the names. The directory c
    // lies between the two files, so a listing that put directories first or last would be
    // noticed.
    setModTime(tmp.file("a"), 3000);
    setModTime(tmp.file("b"), 1000);
    setModTime(tmp.file("c"), 2000);

    FakeDialog d;
    EXPECT_TRUE(texts(d.listDirectory()).empty()); // no directory yet
    d.dir = tmp.path().c_str();
    EXPECT_EQ((Texts{"a", "b", "c"}), texts(d.listDirectory()));
    d.setSortBy(1);
    EXPECT_EQ((Texts{"c", "b", "a"}), texts(d.listDirectory()));
    // Changing to key 2 starts descending, which puts the newest first: a, c, b. Choosing it again
    // gives the oldest first.
    d.setSortBy(2);
    EXPECT_EQ((Texts{"a", "c", "b"}), texts(d.listDirectory()));
    d.setSortBy(2);
    EXPECT_EQ((Texts{"b", "c", "a"}), texts(d.listDirectory()));
    // A key no listing knows sorts by name rather than ending the program.
    d.sortKey = 9;
    // Writing sortKey directly bypasses setSortBy, so the direction is set by hand as well.
    d.descending = false;
    EXPECT_EQ((Texts{"a", "b", "c"}), texts(d.listDirectory()));
}

TEST(RuFSDialogBaseTest, ClearingOnlyEditableFields)
{
    // Clearing means setting an empty text. A field that cannot be edited must get no call at all,
    // not even one with an empty text.
    FakeDialog d;
    d.clearFilter();
    d.clearSelection();
    EXPECT_EQ((Texts{"filter ''", "selection ''"}), d.take());
    d.filterEditable = d.selectionEditable = false;
    d.clearFilter();
    d.clearSelection();
    EXPECT_TRUE(d.take().empty());
}

TEST(RuFSDialogBaseTest, TrailingSlashAndDefaultDirectory)
{
    // A slash is added only where none ends the path, so applying this twice changes nothing.
    // Empty and null paths both become the root.
    const char* const slashes[][2] = {{"", "/"}, {"/", "/"}, {"/a", "/a/"}, {"/a/", "/a/"},
                                      {"rel", "rel/"}};
    for (const auto& s : slashes)
        EXPECT_EQ(s[1], show(RuFSDialogBase::withTrailingSlash(s[0]))) << s[0];
    EXPECT_EQ("/", show(RuFSDialogBase::withTrailingSlash(RtStr())));

    // Must be made before the first change below, because it restores what it finds when it is
    // constructed.
    EnvironmentGuard guard;
    RtAppReplaceDataDir("/work/data");
    setenv("HOME", "/home/u", 1);
    // The data directory comes first, then HOME. With no data directory and HOME empty or unset,
    // the root is what remains.
    EXPECT_EQ("/work/data/", show(RuFSDialogBase::defaultDirectory()));
    RtAppResetDataDir();
    EXPECT_EQ("/home/u/", show(RuFSDialogBase::defaultDirectory()));
    setenv("HOME", "/home/v/", 1);
    EXPECT_EQ("/home/v/", show(RuFSDialogBase::defaultDirectory()));
    setenv("HOME", "", 1);
    EXPECT_EQ("/", show(RuFSDialogBase::defaultDirectory()));
    unsetenv("HOME");
    EXPECT_EQ("/", show(RuFSDialogBase::defaultDirectory()));
}

TEST(RuFSDialogBaseTest, DirectoryOfAPath)
{
    EnvironmentGuard guard;
    RtAppReplaceDataDir("/work/data/");
    RtTest::TempDir tmp("fsdialog");
    ASSERT_TRUE(tmp.ok());
    ASSERT_EQ(0, mkdir(tmp.file("sub").c_str(), 0700));
    const std::string t = tmp.path();

    FakeDialog lists, flat;
    flat.showsDirectories = false;
    // A path is its own directory only if the caller says it is one and the dialog shows
    // directories; otherwise it is cut after its last slash. The flag decides, not the disk: the
    // existing sub with false gives its parent. A bare or empty name falls back to the default
    // directory, and a null dialog acts like one that shows no directories.
    const struct {
        const FakeDialog* dialog;
        std::string path;
        bool isDirectory;
        std::string directory;
    } cases[] = {
        {&lists, t + "/sub", true, t + "/sub/"},
        {&flat, t + "/sub", true, t + "/"},
        {&lists, t + "/sub", false, t + "/"},
        {&flat, t + "/sub/", false, t + "/sub/"},
        {&lists, t + "/x.cal", false, t + "/"},
        {&lists, "/x.cal", false, "/"},
        {&lists, "x.cal", false, "/work/data/"},
        {&lists, "", true, "/work/data/"},
        {nullptr, t + "/sub", true, t + "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.directory,
                  show(RuFSDialogBase::directoryOf(c.dialog, c.path.c_str(), c.isDirectory)))
            << c.path;
}

TEST(RuFSDialogBaseTest, PathSelectsItsItemInTheRightList)
{
    RtTest::TempDir tmp("fsdialog");
    ASSERT_TRUE(tmp.ok());
    ASSERT_EQ(0, mkdir(tmp.file("sub").c_str(), 0700));
    RtTest::writeFile(tmp.file("f.cal"), "");

    FakeDialog d;
    // Both lists have the wanted name in second place, and so the log shows position 2 twice. The
    // path that is in neither list and the empty path must pass without any request.
    d.dirItems = {"..", "sub"};
    d.fileItems = {"e.cal", "f.cal"};
    d.selectPathItem(tmp.file("sub").c_str());
    d.selectPathItem(tmp.file("f.cal").c_str());
    d.selectPathItem(tmp.file("gone.cal").c_str());
    d.selectPathItem("");
    EXPECT_EQ((Texts{"dir item sub 2", "file item f.cal 2"}), d.take());

    // With no directory list in the dialog, a directory path selects nothing, even though dirItems
    // still holds sub.
    d.showsDirectories = false;
    d.selectPathItem(tmp.file("sub").c_str());
    EXPECT_TRUE(d.take().empty());
}

// Run as a plain user: the superuser may read and search every directory.
TEST(RuFSDialogBaseTest, HistoryBoxOffersOnlyUsableDirectories)
{
    // The checks run inside a lambda, so a failed ASSERT ends only the lambda. The paths are built
    // below the top directory it is given.
    RtTest::asPlainUser([](const std::string& top) {
        const std::string kept = top + "/kept", gone = top + "/gone", file = top + "/file",
                          unreadable = top + "/unreadable", closed = top + "/closed";
        for (const std::string& d : {kept, gone, unreadable, closed})
            ASSERT_EQ(0, mkdir(d.c_str(), 0700));
        RtTest::writeFile(file, "");
        // Mode 0300 allows writing and searching but not reading, and 0600 reading and writing but
        // not searching, so each of the two needed rights is missing once.
        ASSERT_EQ(0, chmod(unreadable.c_str(), 0300));
        ASSERT_EQ(0, chmod(closed.c_str(), 0600));
        ASSERT_EQ(0, rmdir(gone.c_str()));

        const char* context = "FSDialogTest.box";
        // Of the five entries one was removed, one is a plain file and two lack a right, which
        // leaves kept as the only one to offer.
        setHistory(context, {gone, kept, file, unreadable, closed});
        FakeDialog d(context);
        d.dir = kept.c_str();
        d.refreshDirHistory();

        // Without the rights to read or search a directory it is not offered.
        EXPECT_EQ(Texts{kept}, d.history);
        EXPECT_EQ((Texts{"clear history", "select history " + kept}), d.take());
        // The history itself forgets nothing.
        EXPECT_EQ((Texts{gone, kept, file, unreadable, closed}), historyOf(context));

        // The shown directory is selected only when remembered.
        d.dir = top.c_str();
        d.refreshDirHistory();
        EXPECT_EQ(Texts{"clear history"}, d.take());
    });
}

TEST(RuFSDialogBaseTest, RememberingKeepsTheCallersStatus)
{
    RtTest::TempDir tmp("fsdialog");
    ASSERT_TRUE(tmp.ok());
    const char* context = "FSDialogTest.remember";
    FakeDialog d(context);

    // A history file that cannot be written: its report must not take the
    // caller's records with it.
    RtDirHistLib& lib = RtDirHistLib::instance();
    const RtStr oldPath = lib.filePath();
    // The directory named missing was never made, so the history file cannot be created in it.
    lib.setFilePath((tmp.path() + "/missing/dir_history").c_str());
    RtGlobalStatus.clear();
    RtGlobalError("Earlier.");
    // The failed write is expected to be reported on stderr; capturing it keeps it out of the
    // test's output.
    testing::internal::CaptureStderr();
    d.rememberDirectory("/a/");
    testing::internal::GetCapturedStderr();
    // The old path is put back before the checks, so that later writes of the shared library go to
    // the usual place again.
    lib.setFilePath(oldPath);
    EXPECT_EQ(Texts{"Earlier."}, RtTest::messages(RtGlobalStatus));
    RtGlobalStatus.clear();
    // The entry is remembered in memory although it could not be written to the file.
    EXPECT_EQ(Texts{"/a/"}, historyOf(context));
    EXPECT_TRUE(d.take().empty()); // hidden: the box is not refreshed

    d.shown = true;
    d.dir = "/a/";
    d.rememberDirectory("/b/");
    // The newest directory comes first.
    EXPECT_EQ((Texts{"/b/", "/a/"}), historyOf(context));
    // Neither exists, so none is offered; the shown one is still marked.
    EXPECT_EQ((Texts{"clear history", "select history /a/"}), d.take());
    // An empty or null directory is ignored and leaves the order as it was.
    d.rememberDirectory("");
    d.rememberDirectory(RtStr());
    EXPECT_EQ((Texts{"/b/", "/a/"}), historyOf(context));
}

TEST(RuFSDialogBaseTest, RememberSelectedDirectory)
{
    RtTest::TempDir tmp("fsdialog");
    ASSERT_TRUE(tmp.ok());
    ASSERT_EQ(0, mkdir(tmp.file("sub").c_str(), 0700));
    const std::string t = tmp.path();
    const char* context = "FSDialogTest.selected";
    FakeDialog d(context);

    // The selected path is an existing directory and is remembered itself. The next one, f.cal,
    // does not exist, so the part before its last slash is taken, without that slash.
    d.selection = (t + "/sub").c_str();
    d.rememberSelectedDirectory();
    d.selection = (t + "/f.cal").c_str();
    d.rememberSelectedDirectory();
    d.selection = "bare.cal"; // no directory part
    d.rememberSelectedDirectory();
    d.selection = RtStr();
    d.rememberSelectedDirectory();
    EXPECT_EQ((Texts{t, t + "/sub"}), historyOf(context));

    // In directory mode the dialog's current directory is remembered and the selection is not
    // looked at, so /chosen/ goes to the front instead of sub.
    d.directoryMode = true;
    d.dir = "/chosen/";
    d.selection = (t + "/sub").c_str();
    d.rememberSelectedDirectory();
    EXPECT_EQ((Texts{"/chosen/", t, t + "/sub"}), historyOf(context));
}

TEST(RuFSDialogBaseTest, WorkspaceChangeRebasesTheDirectory)
{
    EnvironmentGuard guard;
    RtDirHistLib::instance(); // exists before the handler, so it stays out of it
    RtWorkspaceHandler handler;
    // Dialogs find the handler through the history library and register with it when constructed,
    // so it has to be set before the dialogs below exist.
    RtDirHistLib::setWorkspaceHandler(&handler);
    {
        // The inner scope makes the dialogs end before the handler does; each has to take itself
        // off the handler's clients, which the count of 0 confirms.
        FakeDialog inside, outside, hidden;
        EXPECT_TRUE(handler.hasClient(&inside));
        inside.dir = "/ws/old/calib/";
        outside.dir = "/elsewhere/";
        hidden.dir = "/ws/old/calib/";
        // This dialog lies inside the old workspace as well, but without widgets it must not be
        // asked to go anywhere.
        hidden.created = false;

        RtAppReplaceDataDir("/ws/old/");
        // The old workspace prefix is exchanged and the rest kept: /ws/old/calib/ becomes
        // /ws/new/calib/. The path /elsewhere/ does not begin with the old prefix, so outside
        // stays as it is.
        handler.setWorkspace("/ws/new/");
        EXPECT_EQ("/ws/new/calib/", show(inside.workspaceDirectory));
        EXPECT_EQ((Texts{"go /ws/new/calib/ when shown", "clear history"}), inside.take());
        EXPECT_TRUE(outside.take().empty());
        EXPECT_TRUE(outside.workspaceDirectory.isNull());
        EXPECT_TRUE(hidden.take().empty());

        // Rebased again from what the last change gave, not the shown text.
        handler.setWorkspace("/ws/third/");
        EXPECT_EQ("/ws/third/calib/", show(inside.workspaceDirectory));
        // The same directory again is no change.
        inside.take();
        inside.workspaceChanged("/ws/third/");
        EXPECT_TRUE(inside.take().empty());
    }
    EXPECT_EQ(0, handler.clientCount());
    // The handler is a local object, so the library must let go of it before the test returns. A
    // dialog made afterwards no longer registers.
    RtDirHistLib::setWorkspaceHandler(nullptr);

    FakeDialog unregistered;
    EXPECT_FALSE(handler.hasClient(&unregistered));
}

} // namespace
