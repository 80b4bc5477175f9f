/*
 * Checks the directory functions: listing and filtering the names in one directory, searching a
 * tree by pattern, and removing a tree. The fixture builds small trees of files, directories and
 * symbolic links below a temporary root, with helpers that take names relative to it. Links get
 * the most attention, since listing looks through them to their targets while searching and
 * removing must not walk into them. Results are compared in exact order where sorting is
 * requested, and sorted first where the order depends on how the system returns entries.
 */
#include "base/RtDirList.h"

#include <algorithm>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"

namespace {

using namespace RtDirDetails;

std::vector<std::string> toVector(const RtArray<RtStr>& a)
{
    std::vector<std::string> v;
    for (int i = 0; i < a.count; ++i)
        v.push_back(a[i].c_str());
    return v;
}

// For results whose order is not promised. Duplicates stay, so a name reported twice still fails
// the comparison.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

class RtDirListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.ok());
        root = tmp.path();
    }

    std::string path(const std::string& name) const { return root + "/" + name; }

    // Creates a file that contains its own name. An mtime of 0 leaves the current time; other
    // values set access and modification time in whole seconds, so time sorting does not depend on
    // how fast the files are made.
    void file(const std::string& name, time_t mtime = 0)
    {
        RtTest::writeFile(path(name), name);
        if (mtime) {
            struct timeval tv[2] = {{mtime, 0}, {mtime, 0}};
            utimes(path(name).c_str(), tv);
        }
    }
    // Creates one level only, so parents have to be made first.
    void dir(const std::string& name) { ASSERT_EQ(mkdir(path(name).c_str(), 0755), 0); }
    void link(const std::string& target, const std::string& name)
    {
        ASSERT_EQ(symlink(target.c_str(), path(name).c_str()), 0);
    }

    // a.cal a.CAL b.txt .hidden sub/ dirlink -> sub, dangle -> nowhere
    void makeMixed()
    {
        file("b.txt");
        file("a.cal");
        // Differs from the file above only in case, so the tests need a file system that tells the
        // two apart.
        file("a.CAL");
        file(".hidden");
        dir("sub");
        link(path("sub"), "dirlink");
        link(path("nowhere"), "dangle");
    }

    // Leaves the sort direction to its default for the given sort key.
    std::vector<std::string> list(int kind, int sortBy, const char* pattern = nullptr)
    {
        return toVector(RtListDirectory(root.c_str(), kind, sortBy, pattern));
    }

    RtTest::TempDir tmp{"rtdirlist"};
    std::string root;
};

// Names sort by character code: "." comes before letters and "a.CAL" before "a.cal". A link to a
// directory counts as a directory. Patterns respect case, "*" also matches .hidden, and "?.*"
// needs exactly one character before the dot.
TEST_F(RtDirListTest, KindSelectsEntriesAndDanglingLinksFollowTheKind)
{
    makeMixed();
    struct Case {
        int kind;
        const char* pattern;
        std::vector<std::string> expected;
    } cases[] = {
        {Everything, nullptr, {".hidden", "a.CAL", "a.cal", "b.txt", "dangle", "dirlink", "sub"}},
        {DirectoriesOnly, nullptr, {"dirlink", "sub"}},
        // A dangling link cannot be examined: kept as a file for kind 0...
        {FilesOnly, nullptr, {".hidden", "a.CAL", "a.cal", "b.txt", "dangle"}},
        // ...unless a pattern asks whether it exists.
        {FilesOnly, "*", {".hidden", "a.CAL", "a.cal", "b.txt"}},
        {Everything, "*", {".hidden", "a.CAL", "a.cal", "b.txt", "dirlink", "sub"}},
        {FilesOnly, "*.cal", {"a.cal"}},
        {Everything, "?.*", {"a.CAL", "a.cal", "b.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + (c.pattern ? c.pattern : "(none)"));
        EXPECT_EQ(list(c.kind, SortByName, c.pattern), c.expected);
    }
}

TEST_F(RtDirListTest, NameSortDirections)
{
    file("b");
    file("C");
    file("a");
    EXPECT_EQ(list(Everything, SortByName), (std::vector<std::string>{"C", "a", "b"}));
    EXPECT_EQ(toVector(RtListDirectory(root.c_str(), Everything, SortByName,
                                       RtNullable<int32_t>(Descending), nullptr)),
              (std::vector<std::string>{"b", "a", "C"}));
    // Without sorting, the order is whatever the system returns, so only the set of names is
    // checked.
    EXPECT_EQ(sorted(list(Everything, SortNone)), (std::vector<std::string>{"C", "a", "b"}));
}

TEST_F(RtDirListTest, TimeSortIsNewestFirstByDefault)
{
    file("old", 1000);
    file("new", 3000);
    file("mid", 2000);
    RtDArray<FileStats> stats;
    RtDArray<RtStr> names = RtListDirectory(root.c_str(), Everything, SortNone);
    // The statistics come back in the same order as the sorted names, so stats[0] belongs to
    // "new".
    RtDArray<RtStr> bytime = RtFilterDirectoryEntries(root.c_str(), names, Everything, SortByTime,
                                                      RtNullable<int32_t>(), nullptr, &stats);
    EXPECT_EQ(toVector(bytime), (std::vector<std::string>{"new", "mid", "old"}));
    ASSERT_EQ(stats.count, 3);
    EXPECT_EQ(stats[0].modTime, 3000);
    EXPECT_EQ(stats[2].modTime, 1000);

    // Ascending by time means oldest first, the reverse of the default.
    EXPECT_EQ(toVector(RtListDirectory(root.c_str(), FilesOnly, SortByTime,
                                       RtNullable<int32_t>(Ascending), nullptr)),
              (std::vector<std::string>{"old", "mid", "new"}));
}

TEST_F(RtDirListTest, EverythingByNameExaminesNothing)
{
    file("f", 5000);
    dir("d");
    RtDArray<RtStr> names = RtListDirectory(root.c_str(), Everything, SortNone);
    RtDArray<FileStats> stats;
    // Needs no details of the entries, so the statistics are filled with zeros, and even the
    // directory "d" shows isDirectory 0. Callers cannot rely on these fields for this combination.
    RtDArray<RtStr> out = RtFilterDirectoryEntries(root.c_str(), names, Everything, SortByName,
                                                   RtNullable<int32_t>(), nullptr, &stats);
    ASSERT_EQ(stats.count, 2);
    for (int i = 0; i < stats.count; ++i) {
        EXPECT_EQ(stats[i].modTime, 0);
        EXPECT_EQ(stats[i].isDirectory, 0);
    }
    // Examined when the kind needs it.
    RtFilterDirectoryEntries(root.c_str(), names, DirectoriesOnly, SortByName,
                             RtNullable<int32_t>(), nullptr, &stats);
    // The array passed in is replaced, not extended: it held two elements before.
    ASSERT_EQ(stats.count, 1);
    EXPECT_EQ(stats[0].isDirectory, 1);
    EXPECT_NE(stats[0].modTime, 0);
}

TEST_F(RtDirListTest, ManyEntriesAndFilteringGivenNames)
{
    std::vector<std::string> expected;
    for (int i = 0; i < 123; ++i) {
        char name[16];
        // Padding to three digits makes the order by name equal the order by number; without it,
        // f10 would come before f2.
        snprintf(name, sizeof name, "f%03d", i);
        file(name);
        expected.push_back(name);
    }
    EXPECT_EQ(list(FilesOnly, SortByName), expected);

    // Filters names the caller supplies instead of reading the directory. They come back sorted,
    // and the pattern excludes "missing".
    RtDArray<RtStr> given{"f001", "missing", "f000"};
    EXPECT_EQ(toVector(RtFilterDirectoryEntries(root.c_str(), given, Everything, SortByName, "f*")),
              (std::vector<std::string>{"f000", "f001"}));
}

// An empty directory and an absent one both give an empty list, so the result alone does not tell
// them apart. The entries "." and ".." are not reported.
TEST_F(RtDirListTest, UnreadableDirectoryListsEmpty)
{
    EXPECT_TRUE(list(Everything, SortByName).empty());
    EXPECT_EQ(RtListDirectory(path("absent").c_str(), Everything, SortByName).count, 0);
}

TEST_F(RtDirListTest, UnknownSortCodeIsFatal)
{
    file("x");
    // The call runs in a child process, which must end with this text on stderr; the test process
    // itself carries on.
    EXPECT_DEATH(list(Everything, 3), "Unknown sort by type\\.");
}

TEST_F(RtDirListTest, FindFilesWalksDepthFirst)
{
    dir("d1");
    dir("d1/d2");
    dir("outside");
    file("a.txt");
    file("d1/b.txt");
    file("d1/d2/c.txt");
    file("d1/d2/notes");
    file("outside/e.txt");
    // If the search followed this link, e.txt would turn up a second time under d1/dlink.
    link(path("outside"), "d1/dlink");

    // The pattern selects results but not where to search: d1 does not match "*.txt", yet its
    // files are found. Results carry the full path.
    std::vector<std::string> txt = toVector(RtFindFiles(root.c_str(), "*.txt", FilesOnly));
    EXPECT_EQ(sorted(txt), sorted({path("a.txt"), path("d1/b.txt"), path("d1/d2/c.txt"),
                                   path("outside/e.txt")}));

    // Directories only; the link counts as one but is not walked into, and a
    // directory comes after what was found inside it.
    std::vector<std::string> dirs = toVector(RtFindFiles(root.c_str(), "d*", DirectoriesOnly));
    EXPECT_EQ(sorted(dirs), sorted({path("d1"), path("d1/d2"), path("d1/dlink")}));
    // Gives the index of a path in the result. The comparison above has already shown that both
    // paths are present, so neither index is the end position.
    auto pos = [&](const std::string& p) { return std::find(dirs.begin(), dirs.end(), p) - dirs.begin(); };
    EXPECT_LT(pos(path("d1/d2")), pos(path("d1")));

    // The starting directory itself is not part of the result, even with a pattern that matches
    // everything.
    std::vector<std::string> all = toVector(RtFindFiles(path("d1").c_str(), "*", Everything));
    EXPECT_EQ(sorted(all), sorted({path("d1/b.txt"), path("d1/d2"), path("d1/d2/c.txt"),
                                   path("d1/d2/notes"), path("d1/dlink")}));

    EXPECT_EQ(RtFindFiles(path("missing").c_str(), "*", Everything).count, 0);
    // Starting from a regular file gives an empty result, just like a missing directory.
    EXPECT_EQ(RtFindFiles(path("a.txt").c_str(), "*", Everything).count, 0);
}

TEST_F(RtDirListTest, RemoveTreeRemovesLinksNotTheirTargets)
{
    dir("keep");
    file("keep/k.txt");
    dir("tree");
    dir("tree/a");
    dir("tree/a/b");
    file("tree/a/b/f");
    file("tree/g");
    // Following this link would delete keep/k.txt, so the removal has to unlink it without going
    // inside.
    link(path("keep"), "tree/a/linkdir");
    link(path("keep/k.txt"), "tree/linkfile");

    EXPECT_TRUE(RtRemoveTree(path("tree").c_str()));
    EXPECT_FALSE(RtTest::exists(path("tree")));
    struct stat st;
    EXPECT_EQ(stat(path("keep/k.txt").c_str(), &st), 0);

    // Neither a file nor a link to a directory is removed as a tree.
    link(path("keep"), "keeplink");
    EXPECT_FALSE(RtRemoveTree(path("keep/k.txt").c_str()));
    // A link at the top is refused outright, while links found inside a tree are removed. Both the
    // link and its target must still be there afterwards.
    EXPECT_FALSE(RtRemoveTree(path("keeplink").c_str()));
    EXPECT_EQ(stat(path("keep/k.txt").c_str(), &st), 0);
    EXPECT_TRUE(RtTest::exists(path("keeplink")));

    dir("empty");
    EXPECT_TRUE(RtRemoveTree(path("empty").c_str()));
    // The directory is already gone, and removing a missing tree counts as a failure.
    EXPECT_FALSE(RtRemoveTree(path("empty").c_str()));
}

} // namespace
