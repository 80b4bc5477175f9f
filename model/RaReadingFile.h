// The files whose reading is under way, outermost first, so that files that
// include one another end with an error instead of recursing for ever. A
// file is known by its device and inode (a compressed variant of a missing
// path counts as the path), so two names of one file are one file.
#ifndef RA_READING_FILE_H
#define RA_READING_FILE_H

#include "base/RtStr.h"

// Marks the file as being read for the lifetime of the object, unless it is
// being read already: that is a cycle. A path that does not exist is not
// marked (opening it will fail).
class RaReadingFile {
public:
    explicit RaReadingFile(const RtStr& path);
    ~RaReadingFile();
    RaReadingFile(const RaReadingFile&) = delete;
    RaReadingFile& operator=(const RaReadingFile&) = delete;

    bool isCycle() const { return cycle_; }

private:
    bool pushed_;
    bool cycle_;
};

#endif
