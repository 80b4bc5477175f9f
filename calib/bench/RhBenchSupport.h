// Shared by the calibration benchmarks: the bare loops over the numbers of
// a file, std::from_chars for reading and std::to_chars into one buffer for
// writing, that the readers and writers are measured beside.
#ifndef RH_BENCH_SUPPORT_H
#define RH_BENCH_SUPPORT_H

#include <charconv>
#include <streambuf>
#include <string>
#include <vector>

namespace RhBench {

// A put area over one preallocated block, so that writers pay for their
// formatting and not for a growing buffer.
class BlockSink : public std::streambuf {
public:
    explicit BlockSink(size_t size) : block_(size) { rewind(); }
    void rewind() { setp(block_.data(), block_.data() + block_.size()); }
    size_t written() const { return size_t(pptr() - pbase()); }

private:
    std::vector<char> block_;
};

// A number of a file: its value and the significant digits ("%.*g") it is
// written with; 0 digits for an integer.
struct Number {
    double value;
    int digits;
};

// The numbers through std::to_chars into one buffer, each followed by a line
// feed.
inline size_t writeAll(const std::vector<Number>& numbers, std::vector<char>& buffer)
{
    if (buffer.size() < numbers.size() * 32)
        buffer.resize(numbers.size() * 32);
    char* p = buffer.data();
    char* e = p + buffer.size();
    for (const Number& n : numbers) {
        std::to_chars_result r =
            n.digits > 0 ? std::to_chars(p, e, n.value, std::chars_format::general, n.digits)
                         : std::to_chars(p, e, static_cast<long long>(n.value));
        p = r.ptr;
        *p++ = '\n';
    }
    return size_t(p - buffer.data());
}

inline std::string textOf(const std::vector<Number>& numbers)
{
    std::vector<char> buffer;
    return std::string(buffer.data(), writeAll(numbers, buffer));
}

// Every number of a text of numbers and white space through std::from_chars.
inline float parseAll(const std::string& numbers)
{
    const char* p = numbers.data();
    const char* e = p + numbers.size();
    float sum = 0.0f;
    for (;;) {
        while (p < e && (*p == ' ' || *p == '\n'))
            ++p;
        if (p == e)
            break;
        float v = 0.0f;
        std::from_chars_result r = std::from_chars(p, e, v);
        if (r.ptr == p)
            break;
        p = r.ptr;
        sum += v;
    }
    return sum;
}

} // namespace RhBench

#endif
