// Directory listing filtered by kind and wildcard pattern and sorted by name
// or modification time; a recursive search by pattern and a recursive
// removal of a directory tree.
#ifndef RT_DIR_LIST_H
#define RT_DIR_LIST_H

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtNullable.h"
#include "base/RtStr.h"

namespace RtDirDetails {

// What a listing knows of one entry; both 0 when it was not examined or its
// stat failed.
struct FileStats {
    int64_t modTime;
    int32_t isDirectory;
};

// Kind codes.
enum { FilesOnly = 0, Everything = 1, DirectoriesOnly = 2 };
// Sort codes; any other code is fatal.
enum { SortNone = 0, SortByName = 1, SortByTime = 2 };
// Directions; an unset direction is ascending by name, newest first by time.
enum { Ascending = 0, Descending = 1 };

} // namespace RtDirDetails

// Bare names of the directory's entries without "." and "..". The pattern
// (a case-sensitive wildcard over the whole name) may be null. A directory
// that cannot be opened lists as empty.
RtDArray<RtStr> RtListDirectory(const char* dir, int kind, int sortBy,
                                RtNullable<int32_t> direction, const char* pattern);
RtDArray<RtStr> RtListDirectory(const char* dir, int kind, int sortBy,
                                const char* pattern = nullptr);

// The filtering and sorting stage of RtListDirectory for names the caller
// already has. stats, when given, receives the information kept for each
// returned name, in the same order.
RtDArray<RtStr> RtFilterDirectoryEntries(const char* dir, const RtDArray<RtStr>& names,
                                         int kind, int sortBy, RtNullable<int32_t> direction,
                                         const char* pattern,
                                         RtDArray<RtDirDetails::FileStats>* stats = nullptr);
RtDArray<RtStr> RtFilterDirectoryEntries(const char* dir, const RtDArray<RtStr>& names,
                                         int kind, int sortBy, const char* pattern);

// Full paths of the entries below dir whose names match the pattern, depth
// first; a directory's path comes after what was found inside it. Symbolic
// links to directories count as directories but are not followed.
RtArray<RtStr> RtFindFiles(const char* dir, const char* pattern, int kind);

// Removes the directory and everything below it; symbolic links are removed,
// never followed. False when dir is not a directory or a removal fails.
bool RtRemoveTree(const char* dir);

#endif
