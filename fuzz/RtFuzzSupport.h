// Shared by the fuzz targets: the input as text and as a stream, a private
// temporary directory for readers that only take a path, and clearing the
// status chains so that nothing carries over from one input to the next.
#ifndef RT_FUZZ_SUPPORT_H
#define RT_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <string>

#include "base/RtStatus.h"

// Made once per process under $TMPDIR (or /tmp) and removed with everything
// in it when the process exits normally.
const std::string& RtFuzzTempDir();

// Writes the bytes to name inside the private directory; returns the path.
std::string RtFuzzWriteFile(const char* name, const uint8_t* data, size_t size);

class RtFuzzInput {
public:
    RtFuzzInput(const uint8_t* data, size_t size);

    // Zero-terminated; ends at the first zero byte of the input.
    const char* text() const { return bytes_.c_str(); }
    bool hasZeroByte() const { return bytes_.size() != std::strlen(bytes_.c_str()); }

    // A fresh stream over the input: an RtISStream, as readers of blocks
    // use, or, when the input holds a zero byte, a stream over every byte,
    // as a file would give them.
    std::istream& stream();

private:
    std::string bytes_;
    std::unique_ptr<std::istream> stream_;
};

// Clears RtGlobalStatus and, when given, a local chain.
void RtFuzzClearStatus(RtStatus* local = nullptr);

// A fault the reader must never show: abort, so that libFuzzer keeps the
// input.
#define RT_FUZZ_CHECK(cond)                                                   \
    do {                                                                      \
        if (!(cond))                                                          \
            RtFuzzFail(#cond, __FILE__, __LINE__);                            \
    } while (0)
[[noreturn]] void RtFuzzFail(const char* what, const char* file, int line);

#endif
