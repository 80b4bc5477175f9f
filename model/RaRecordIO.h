// Small stream helpers shared by the readers and writers of the v1 model
// records: names that may be null, real numbers read in double precision and
// kept as float, element counts, and arrays that grow with what a record
// really holds rather than with the count it claims.
#ifndef RA_RECORD_IO_H
#define RA_RECORD_IO_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "base/RtArray.h"
#include "base/RtNumberText.h"
#include "base/RtStr.h"

// Writes the text of a name; a null name writes nothing and leaves the stream
// as it is (the RtStr operator<< marks the stream bad for it).
std::ostream& RaWriteName(std::ostream& out, const RtStr& name);

// Composes the text of a record and hands it to the stream in pieces: at
// every check (good()) and at the end, through the stream's sentry, so that
// the stream fails where and as its insertions would have failed. Numbers
// come out as the stream's insertion writes them with its flags and
// precision; a format other than plain or fixed notation in the classic
// locale, or a field width, sends every insertion to the stream itself.
// Line ends are not flushed one by one: the bytes are the same, and the
// caller's close or flush reports a failing device.
class RaRecordWriter {
public:
    explicit RaRecordWriter(std::ostream& out);
    ~RaRecordWriter() { handOver(); }
    RaRecordWriter(const RaRecordWriter&) = delete;
    RaRecordWriter& operator=(const RaRecordWriter&) = delete;

    // Literal text.
    template <size_t N>
    RaRecordWriter& operator<<(const char (&text)[N])
    {
        return append(text, N - 1);
    }
    RaRecordWriter& operator<<(char c) { return append(&c, 1); }
    RaRecordWriter& operator<<(int value)
    {
        if (direct_)
            return insertDirect(value);
        char* at = room(kNumberRoom);
        // Codes, flags and the end marker -1 are most of the integers.
        if (value >= 0 && value < 10) {
            *at++ = char('0' + value);
        } else if (value == -1) {
            *at++ = '-';
            *at++ = '1';
        } else {
            at = RtFormatInteger(at, text_ + kSize, value);
        }
        length_ = size_t(at - text_);
        return *this;
    }
    // As the double it converts to, as the stream does.
    RaRecordWriter& operator<<(float value) { return *this << double(value); }
    RaRecordWriter& operator<<(double value)
    {
        if (direct_)
            return insertDirect(value);
        char* at = room(kNumberRoom);
        char* end = fixed_ ? RtFormatFixed(at, text_ + kSize, value, precision_)
                           : RtFormatGeneral(at, text_ + kSize, value, precision_);
        if (!end)
            return appendLong(value);
        length_ = size_t(end - text_);
        return *this;
    }
    // The text of a name; nothing for a null name.
    RaRecordWriter& operator<<(const RtStr& name);

    // On the stream, for what follows.
    void setFixed();
    // Returns the previous precision.
    std::streamsize setPrecision(std::streamsize precision);

    // Hands the text over; false when the stream has failed.
    bool good();
    // The stream itself, with everything composed so far handed over.
    std::ostream& stream();

private:
    // Room for any number the formatters write into a buffer.
    static const size_t kNumberRoom = 130;
    static const size_t kSize = 4096;

    // At least n characters free at the end of the text (n <= kSize).
    char* room(size_t n)
    {
        if (length_ + n > kSize)
            handOver();
        return text_ + length_;
    }
    RaRecordWriter& append(const char* text, size_t n)
    {
        if (direct_)
            return appendDirect(text, n);
        if (n <= kSize - length_) {
            std::memcpy(text_ + length_, text, n);
            length_ += n;
            return *this;
        }
        return appendLongText(text, n);
    }
    RaRecordWriter& appendLongText(const char* text, size_t n);
    RaRecordWriter& appendLong(double value);
    RaRecordWriter& appendDirect(const char* text, size_t n);
    RaRecordWriter& insertDirect(int value);
    RaRecordWriter& insertDirect(double value);
    void handOver();
    void readFormat();

    std::ostream& out_;
    bool direct_;  // every insertion goes to the stream
    bool fixed_;
    int precision_;
    size_t length_;
    char text_[kSize];
};

// One number read as double and stored as float; on failure the value is
// left unchanged.
bool RaReadFloat(std::istream& in, float& value);
// n numbers; the values are stored only when all of them were read.
bool RaReadFloats(std::istream& in, float* values, int n);

// Three numbers into three fields, stored only when all were read.
bool RaReadFloat3(std::istream& in, float& a, float& b, float& c);

// The body id and the material id that begin most element records; a
// failure records "Unable to read body id." or "Unable to read material id."
bool RaReadBodyAndMaterialIds(std::istream& in, int& bodyId, int& materialId);

// An element count: a failed read or a negative number is refused.
bool RaReadCount(std::istream& in, int& count);

// The version line of a data file: one character ("v"), the version and,
// with skipNewline, the line end before binary data. False after
// "Unable to read datafile version number." or, when its major version is
// not that of expected, the unsupported-version message, on RtGlobalStatus.
bool RaReadFileVersion(std::istream& in, double expected, bool skipNewline, double* version);

// Makes index a valid element of a (index < total), growing in doubling
// steps towards total. A huge count in a short record then fails on the
// missing data instead of allocating for all of it up front.
template <class T>
void RaGrowForIndex(RtArray<T>& a, int index, int total)
{
    if (index < a.count)
        return;
    int64_t n = int64_t(a.count) * 2;
    if (n < 64)
        n = 64;
    if (n <= index)
        n = int64_t(index) + 1;
    if (n > total)
        n = total;
    a.resize(int(n));
}

#endif
