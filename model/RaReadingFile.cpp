/*
 * Keeps a process-wide stack of file identities. The constructor looks its path up there and
 * pushes it when absent; the destructor pops the last entry, so objects must be destroyed in
 * reverse order of construction.
 */
#include "model/RaReadingFile.h"

#include <sys/stat.h>

#include <vector>

#include "base/RtFile.h"

namespace {

struct FileIdentity {
    dev_t device;
    ino_t inode;
};

std::vector<FileIdentity>& filesBeingRead()
{
    static std::vector<FileIdentity> files;
    return files;
}

}  // namespace

RaReadingFile::RaReadingFile(const RtStr& path) : pushed_(false), cycle_(false)
{
    const RtStr resolved = RtFindCompressedVariant(path);
    struct stat st;
    if (stat(resolved.isNull() ? "" : resolved.c_str(), &st) != 0)
        return;
    for (const FileIdentity& f : filesBeingRead())
        if (f.device == st.st_dev && f.inode == st.st_ino)
            cycle_ = true;
    if (!cycle_) {
        filesBeingRead().push_back(FileIdentity{st.st_dev, st.st_ino});
        pushed_ = true;
    }
}

RaReadingFile::~RaReadingFile()
{
    // After a cycle or a failed stat() nothing was pushed, and a pop would drop an outer file's
    // entry.
    if (pushed_)
        filesBeingRead().pop_back();
}
