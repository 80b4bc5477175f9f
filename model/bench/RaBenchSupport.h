// Shared by the model benchmarks: an output block that writers fill, so
// that they pay for their formatting and not for a growing buffer.
#ifndef RA_BENCH_SUPPORT_H
#define RA_BENCH_SUPPORT_H

#include <streambuf>
#include <vector>

namespace RaBench {

class BlockSink : public std::streambuf {
public:
    explicit BlockSink(size_t size) : block_(size) { rewind(); }
    void rewind() { setp(block_.data(), block_.data() + block_.size()); }
    size_t written() const { return size_t(pptr() - pbase()); }
    const char* data() const { return block_.data(); }

private:
    std::vector<char> block_;
};

} // namespace RaBench

#endif
