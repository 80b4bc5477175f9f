// The input file stream of the readers: it opens only regular files and
// never blocks while opening (see RtOpenRegularFile).
#ifndef RT_IN_FILE_H
#define RT_IN_FILE_H

#include <istream>

#include "base/RtFdStreamBuf.h"
#include "base/RtStatus.h"

class RtInFile : public std::istream {
public:
    // AllReasons pushes what RtCheckReadableFile would. TypeOnly is for
    // readers with a message of their own for a file they cannot open: only
    // a refusal for the file's type (which that message would not tell) is
    // pushed, before the reader adds its own.
    enum Reasons { AllReasons, TypeOnly };

    RtInFile();
    // Opens at once; test is_open() (or the stream state) afterwards.
    RtInFile(const char* path, RtStatus* status, Reasons reasons = AllReasons);
    ~RtInFile() override;

    RtInFile(const RtInFile&) = delete;
    RtInFile& operator=(const RtInFile&) = delete;

    // False, after the reasons were pushed on status (null: RtGlobalStatus),
    // when the path is not a readable regular file; the stream then fails.
    bool open(const char* path, RtStatus* status, Reasons reasons = AllReasons);
    bool is_open() const { return buf_ != nullptr; }
    // True after an open that refused the file for its type.
    bool refusedType() const { return refusedType_; }
    // The descriptor read from; -1 when closed.
    int fd() const;
    void close();

private:
    RtFdStreamBuf* buf_;
    bool refusedType_;
};

#endif
