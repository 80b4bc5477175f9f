/*
 * Lists a directory's bare names and passes them through one stage that filters by kind, then by
 * pattern, and sorts last; callers holding their own names can enter at that stage. While
 * filtering, names and stat results sit in two parallel arrays that are compacted in step. The
 * recursive search and the tree removal take the unfiltered, unsorted listing, because they have
 * to see each entry, and then test the joined paths themselves.
 */
#include "base/RtDirList.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/RtFile.h"
#include "base/RtStrMatcher.h"

using RtDirDetails::FileStats;

namespace {

// Arrays grow by this many entries at a time, then are trimmed.
const int kGrowStep = 50;

// Adds the slash where it is missing: "/a" and "/a/" both give "/a/b" for "b". A null or empty dir
// gives "/b".
RtStr joinEntry(const char* dir, const RtStr& name)
{
    RtStr path(dir ? dir : "");
    if (path.length() == 0 || path[path.length() - 1] != '/')
        path.append("/");
    path.append(name);
    return path;
}

int compareNames(const RtStr* a, const RtStr* b)
{
    return a->collate(b->isNull() ? "" : b->c_str());
}

void swapEntries(RtDArray<int64_t>& times, RtDArray<RtStr>& names,
                 RtDArray<FileStats>& stats, int i, int j)
{
    if (i == j)
        return;
    int64_t t = times[i];
    times[i] = times[j];
    times[j] = t;
    RtStr n = names[i];
    names[i] = names[j];
    names[j] = n;
    FileStats s = stats[i];
    stats[i] = stats[j];
    stats[j] = s;
}

// The quicksort scheme of RtArray::quickSort over the times, carrying the
// names and their information along.
void sortByTime(RtDArray<int64_t>& times, RtDArray<RtStr>& names, RtDArray<FileStats>& stats,
                int descending, int first, int last)
{
    // The middle entry is moved to the front as pivot, so input that is already sorted does not
    // degrade. b is the end of the run that belongs before the pivot. Ascending {3,1,2}: 1 becomes
    // the pivot and stays in front, then {3,2} is handled by the next round of the loop. An empty
    // listing arrives with last = -1 and ends at once. Entries with equal times come out in no
    // particular order.
    while (first < last) {
        swapEntries(times, names, stats, first, (first + last) / 2);
        int b = first;
        for (int j = first + 1; j <= last; ++j) {
            bool before = descending ? times[j] > times[first] : times[j] < times[first];
            if (before)
                swapEntries(times, names, stats, ++b, j);
        }
        swapEntries(times, names, stats, first, b);
        sortByTime(times, names, stats, descending, first, b - 1);
        first = b + 1;
    }
}

void findFiles(const RtStr& dir, const RtStrMatcher& matcher, int kind, RtArray<RtStr>& found)
{
    // Listed without kind or pattern, since a directory whose own name does not match may still
    // contain matches.
    RtDArray<RtStr> names = RtListDirectory(dir.c_str(), RtDirDetails::Everything,
                                            RtDirDetails::SortNone);
    for (int i = 0; i < names.count; ++i) {
        RtStr path = joinEntry(dir.c_str(), names[i]);
        if (RtIsDirectory(path.c_str(), true)) {
            // Skipping links keeps a link that points to a parent directory from causing endless
            // recursion. Descending before the append below puts the contents ahead of the
            // directory.
            if (!RtIsSymlink(path.c_str()))
                findFiles(path, matcher, kind, found);
            if (kind == RtDirDetails::FilesOnly)
                continue;
        } else if (kind == RtDirDetails::DirectoriesOnly) {
            continue;
        }
        // The pattern sees the bare name, while the full path is what gets collected.
        if (matcher.matches(names[i].c_str()))
            found.append(path);
    }
}

} // namespace

RtDArray<RtStr> RtListDirectory(const char* dir, int kind, int sortBy,
                                RtNullable<int32_t> direction, const char* pattern)
{
    RtDArray<RtStr> names;
    DIR* d = opendir(dir ? dir : "");
    if (!d)
        return names;
    // n counts the names filled in, names.count the room: 120 entries grow the array to 150, and
    // the final resize trims it to 120.
    int n = 0;
    while (struct dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if ((name[0] == '.' && name[1] == '\0') ||
            (name[0] == '.' && name[1] == '.' && name[2] == '\0'))
            continue;
        if (n == names.count)
            names.resize(names.count + kGrowStep);
        names[n++] = name;
    }
    closedir(d);
    names.resize(n);
    return RtFilterDirectoryEntries(dir, names, kind, sortBy, direction, pattern);
}

RtDArray<RtStr> RtListDirectory(const char* dir, int kind, int sortBy, const char* pattern)
{
    return RtListDirectory(dir, kind, sortBy, RtNullable<int32_t>(), pattern);
}

RtDArray<RtStr> RtFilterDirectoryEntries(const char* dir, const RtDArray<RtStr>& names,
                                         int kind, int sortBy, RtNullable<int32_t> direction,
                                         const char* pattern, RtDArray<FileStats>* statsOut)
{
    // stat is called just where the kind or the sort order needs it. Otherwise the information
    // stays zero, and that is what statsOut receives.
    const bool examine = kind == RtDirDetails::FilesOnly || kind == RtDirDetails::DirectoriesOnly ||
                         sortBy == RtDirDetails::SortByTime;

    RtDArray<RtStr> kept;
    RtDArray<FileStats> stats;
    int n = 0;
    for (int i = 0; i < names.count; ++i) {
        FileStats info = {0, 0};
        bool examined = false;
        if (examine) {
            struct stat st;
            RtStr path = RtStr(dir ? dir : "") + "/" + names[i];
            // stat follows links, so a link to a directory counts as a directory. If it fails, as
            // for a dangling link, the entry keeps zeros: DirectoriesOnly drops it, FilesOnly
            // keeps it at this point, and by time it ranks with the oldest.
            if (stat(path.c_str(), &st) == 0) {
                examined = true;
                info.modTime = static_cast<int64_t>(st.st_mtime);
                info.isDirectory = S_ISDIR(st.st_mode) ? 1 : 0;
            }
        }
        bool keep;
        if (kind == RtDirDetails::DirectoriesOnly)
            keep = examined && info.isDirectory;
        else if (kind == RtDirDetails::FilesOnly)
            keep = !info.isDirectory;
        else
            keep = true;
        if (!keep)
            continue;
        // Both arrays grow together, so one index n serves them both.
        if (n == kept.count) {
            kept.resize(kept.count + kGrowStep);
            stats.resize(stats.count + kGrowStep);
        }
        kept[n] = names[i];
        stats[n] = info;
        ++n;
    }
    kept.resize(n);
    stats.resize(n);

    if (pattern) {
        RtStrMatcher matcher;
        matcher.setPattern(pattern, true, false);
        int m = 0;
        for (int i = 0; i < kept.count; ++i) {
            // A dangling link has nothing to match against.
            if (!RtFileExists(joinEntry(dir, kept[i]).c_str()) || !matcher.matches(kept[i].c_str()))
                continue;
            // Compacts in place, with m never ahead of i: if entries 0 and 2 of three match, entry
            // 2 moves to position 1.
            if (m != i) {
                kept[m] = kept[i];
                stats[m] = stats[i];
            }
            ++m;
        }
        kept.resize(m);
        stats.resize(m);
    }

    switch (sortBy) {
    case RtDirDetails::SortNone:
        break;
    case RtDirDetails::SortByName:
        kept.quickSort(compareNames, direction.isSet() ? direction.get() : RtDirDetails::Ascending);
        break;
    case RtDirDetails::SortByTime: {
        RtDArray<int64_t> times;
        // The times are copied out as sort keys; sortByTime() swaps names and information along
        // with them.
        times.resize(kept.count);
        for (int i = 0; i < kept.count; ++i)
            times[i] = stats[i].modTime;
        sortByTime(times, kept, stats,
                   direction.isSet() ? direction.get() : RtDirDetails::Descending, 0,
                   kept.count - 1);
        break;
    }
    // An unknown code ends the process even when no names are left to sort.
    default:
        fputs("Unknown sort by type.\n", stderr);
        abort();
    }

    if (statsOut)
        *statsOut = stats;
    return kept;
}

RtDArray<RtStr> RtFilterDirectoryEntries(const char* dir, const RtDArray<RtStr>& names,
                                         int kind, int sortBy, const char* pattern)
{
    return RtFilterDirectoryEntries(dir, names, kind, sortBy, RtNullable<int32_t>(), pattern);
}

RtArray<RtStr> RtFindFiles(const char* dir, const char* pattern, int kind)
{
    RtArray<RtStr> found;
    // dir itself may be a link to a directory; links met further down are not followed.
    if (!dir || !RtIsDirectory(dir, true))
        return found;
    RtStrMatcher matcher;
    matcher.setPattern(pattern, true, false);
    findFiles(RtStr(dir), matcher, kind, found);
    return found;
}

bool RtRemoveTree(const char* dir)
{
    // Unlike in the search, a link to a directory is refused here, so the recursion stays inside
    // the tree.
    if (!dir || !RtIsDirectory(dir, false))
        return false;
    RtDArray<RtStr> names = RtListDirectory(dir, RtDirDetails::Everything, RtDirDetails::SortNone);
    // Remembers which names were directories, since these are already gone when the second pass
    // unlinks the rest. Links to directories are not marked and so are unlinked like files.
    RtDArray<char> isDir;
    isDir.resizeFill(names.count, 0);
    for (int i = 0; i < names.count; ++i) {
        RtStr path = joinEntry(dir, names[i]);
        if (!RtIsDirectory(path.c_str(), false))
            continue;
        isDir[i] = 1;
        // The first failure stops the work; what was removed up to then stays removed.
        if (!RtRemoveTree(path.c_str()))
            return false;
    }
    for (int i = 0; i < names.count; ++i) {
        if (!isDir[i] && unlink(joinEntry(dir, names[i]).c_str()) != 0)
            return false;
    }
    // rmdir needs an empty directory, hence its place after both passes. An entry created since
    // the listing makes it fail.
    return rmdir(dir) == 0;
}
