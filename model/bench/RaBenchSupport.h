// Shared by the model benchmarks: an output block that writers fill, so
// that they pay for their formatting and not for a growing buffer; and the
// bare loops over the numbers of frames in the text form (each value with
// 8 significant digits and its id), which the readers and writers of the
// frame and motion files are measured against.
#ifndef RA_BENCH_SUPPORT_H
#define RA_BENCH_SUPPORT_H

#include <charconv>
#include <streambuf>
#include <string>
#include <vector>

#include "model/RaFrame.h"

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

// The value lines of a frame through to_chars; returns where they end.
// The block must have room.
inline char* toCharsValues(char* p, char* end, const RaFrame& frame)
{
    for (int v = 0; v < frame.count; ++v) {
        p = std::to_chars(p, end, float(frame[v]), std::chars_format::general, 8).ptr;
        *p++ = ' ';
        p = std::to_chars(p, end, v + 1).ptr;
        *p++ = '\n';
    }
    return p;
}

inline const RaFrame& frameOf(const RaFrame& f) { return f; }
inline const RaFrame& frameOf(const RaFrame* f) { return *f; }

// The numbers of the frames' value lines as text; frames holds frames or
// pointers to them.
template <class Frames>
std::string valuesText(const Frames& frames)
{
    std::string out;
    std::vector<char> buf;
    for (const auto& item : frames) {
        const RaFrame& f = frameOf(item);
        buf.resize(size_t(f.count) * 40 + 1);
        out.append(buf.data(), toCharsValues(buf.data(), buf.data() + buf.size(), f));
    }
    return out;
}

// Reads the pairs of valuesText back through from_chars.
inline void fromCharsValues(const std::string& text, std::vector<float>& values)
{
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (float& value : values) {
        double d = 0;
        int id = 0;
        p = std::from_chars(p, end, d).ptr + 1;
        p = std::from_chars(p, end, id).ptr + 1;
        value = float(d);
        benchmark::DoNotOptimize(id);
    }
}

} // namespace RaBench

#endif
