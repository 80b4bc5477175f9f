/*
 * Turns one frame of numbered float values, with its id, optional master timecode and tags, into
 * text or a fixed-size big-endian record and back. Text output goes through TextFormat, TextLine
 * and ValueLines, which build lines in a local buffer and pass them to the stream in blocks. Text
 * input parses value lines inside the stream's own buffer where it can and otherwise uses the
 * stream's operators. The readers first call resetValues, then fill the frame in the order of the
 * data, and report failures to the process-wide status, while the writers use a status passed in
 * or the stream's failbit. The noMaster flag says whether masterTimecode counts, and the other
 * timecodes are kept as text in the tag list.
 */
#include "model/RaFrame.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <vector>

namespace {

const char kTimecodeTagPrefix[] = "$$tc_";
const char kFrameLinePrefix[] = " Results for frame ";
// Length of the prefix above without its terminating NUL. It is used both to write the prefix and
// to skip it when reading, so it has to change together with the text.
const int kFrameLinePrefixLength = 19;
const char kColumnHeader[] = "    Value      #   Description";
// A value line and the two header lines are skipped up to this many
// characters, through their line end.
const int kSkipLimit = 80;
// readTextUnsized grows its work array by this many values.
const int kUnsizedGrowth = 50;

bool isMaster(const RtStr& name)
{
    return name == "master";
}

// Maps a timecode name to the tag that stores it, so "abc" becomes "$$tc_abc".
RtStr timecodeTag(const RtStr& name)
{
    return RtStr(kTimecodeTagPrefix) + name;
}

bool isTimecodeTag(const RtStr& tag)
{
    return !tag.isNull() && tag.comparePrefix(kTimecodeTagPrefix) == 0;
}

// A double beyond the float range becomes an infinite float.
float narrow(double d)
{
    // Converting a finite double outside the float range is undefined in C++, so such values are
    // caught first: 1e300 gives infinity and -1e300 gives minus infinity. Infinities and NaN fail
    // the isfinite test and take the plain cast.
    if (std::isfinite(d) && std::fabs(d) > double(FLT_MAX))
        return d > 0 ? HUGE_VALF : -HUGE_VALF;
    return float(d);
}

// ---- text output ------------------------------------------------------------

// How the padded fields of a stream are written. Streams in their usual
// state (any adjustment and fill, decimal, classic locale) are formatted
// here with to_chars; any other state goes through a scratch stream with
// the same format, so the text is the stream's own either way.
struct TextFormat {
    explicit TextFormat(std::ostream& os)
    {
        const std::ios_base::fmtflags f = os.flags();
        const std::ios_base::fmtflags basefield = f & std::ios_base::basefield;
        // The fixed flag is missing from this list because appendValue ignores it anyway. A zero
        // basefield counts as decimal here, since streams write integers in decimal when no base
        // is set.
        fast = (f & (std::ios_base::showpos | std::ios_base::showpoint | std::ios_base::uppercase |
                     std::ios_base::scientific | std::ios_base::unitbuf)) == 0 &&
               (basefield == 0 || basefield == std::ios_base::dec) &&
               os.getloc() == std::locale::classic();
        adjust = f & std::ios_base::adjustfield;
        fill = os.fill();
        // Only the address is kept, so the stream must outlive this object. The flags are a
        // snapshot: a change to the stream's format after construction is not seen by the fast
        // path.
        stream = &os;
    }

    bool fast;
    std::ios_base::fmtflags adjust;
    char fill;
    std::ostream* stream;
};

// Characters of one output line, written with one call.
class TextLine {
public:
    explicit TextLine(const TextFormat& format) : format_(format), n_(0) {}

    void append(const char* text, int n)
    {
        // Text beyond the capacity is cut off, which keeps n_ from ever passing the end of buf_.
        if (n > kCapacity - n_)
            n = kCapacity - n_;
        std::memcpy(buf_ + n_, text, size_t(n));
        n_ += n;
    }
    void append(const char* text) { append(text, int(std::strlen(text))); }

    void appendInt(int value, int width)
    {
        if (!format_.fast)
            return appendSlow(width, [&](std::ostream& s) { s << value; });
        // With left adjustment the number is converted in the line itself and the fill follows: 7
        // in a width of 4 becomes the digit and three fill characters. An int needs at most 11
        // characters, so the conversion cannot run out of room.
        if (leftInPlace(width)) {
            char* start = buf_ + n_;
            fillAfter(int(std::to_chars(start, start + kNumberRoom, value).ptr - start), width);
            return;
        }
        char num[16];
        const std::to_chars_result r = std::to_chars(num, num + sizeof num, value);
        appendPadded(num, int(r.ptr - num), width);
    }

    // General notation with 8 significant digits, as the stream writes a
    // value with its fixed-point flag cleared and precision 8.
    void appendValue(float value, int width)
    {
        if (!format_.fast) {
            return appendSlow(width, [&](std::ostream& s) {
                // These changes touch the scratch stream alone; the caller's stream keeps its own
                // flags and precision.
                s.unsetf(std::ios_base::fixed);
                s.precision(8);
                s << value;
            });
        }
        // Eight significant digits in general notation take at most 14 characters, as in
        // -1.2345678e-38, well within kNumberRoom. Trailing zeros are dropped, so 0.1f comes out
        // as 0.1 and the width of 9 adds six fill characters.
        if (leftInPlace(width)) {
            char* start = buf_ + n_;
            const std::to_chars_result r =
                std::to_chars(start, start + kNumberRoom, value, std::chars_format::general, 8);
            fillAfter(int(r.ptr - start), width);
            return;
        }
        char num[32];
        const std::to_chars_result r =
            std::to_chars(num, num + sizeof num, value, std::chars_format::general, 8);
        appendPadded(num, int(r.ptr - num), width);
    }

    int length() const { return n_; }
    bool hasRoom(int n) const { return kCapacity - n_ >= n; }

    // Writes the text and empties the line. Returns the number of
    // characters the stream took: all of them, or fewer with badbit or
    // failbit set.
    int flush()
    {
        std::ostream& os = *format_.stream;
        const int n = n_;
        // Emptied before the stream is tried, so the line can be reused after a failure and
        // refused text is not sent twice.
        n_ = 0;
        if (!os.good()) {
            os.setstate(std::ios_base::failbit);
            return 0;
        }
        // The characters go straight to the stream buffer, past the formatted operators, so a
        // width set on the stream neither applies to them nor is used up.
        const int written = int(os.rdbuf()->sputn(buf_, n));
        if (written != n)
            os.setstate(std::ios_base::badbit);
        else if (os.flags() & std::ios_base::unitbuf)
            os.flush();
        return written;
    }
    bool flushAll()
    {
        // The length has to be saved first because flush() sets n_ to zero. The good() test also
        // catches a stream that took all characters but then failed in the flush that unitbuf asks
        // for.
        const int n = n_;
        return flush() == n && format_.stream->good();
    }

private:
    enum { kCapacity = 8192, kNumberRoom = 32 };

    // Left-adjusted numbers are converted straight into the line, the fill
    // after them (the layout of motion files).
    bool leftInPlace(int width) const
    {
        // Room for the longest number plus the whole width is checked before converting, which is
        // why fillAfter can write its padding without a check of its own.
        return format_.adjust == std::ios_base::left && hasRoom(kNumberRoom + width);
    }
    void fillAfter(int n, int width)
    {
        n_ += n;
        if (n < width) {
            std::memset(buf_ + n_, format_.fill, size_t(width - n));
            n_ += width - n;
        }
    }

    void appendPadded(const char* text, int n, int width)
    {
        const int pad = width - n;
        // A number as wide as its field or wider is written in full, never cut to the width.
        // Padding that would not fit in the buffer is left out.
        if (pad <= 0 || pad > kCapacity - n_ - n) {
            append(text, n);
            return;
        }
        if (format_.adjust == std::ios_base::left) {
            append(text, n);
            std::memset(buf_ + n_, format_.fill, size_t(pad));
            n_ += pad;
            return;
        }
        // Internal adjustment puts the fill between a sign and the digits.
        if (format_.adjust == std::ios_base::internal && n > 0 && (text[0] == '-' || text[0] == '+')) {
            // With internal adjustment and fill '0', -5 in a width of 4 gives -005: the sign goes
            // out here, then two fill characters, then the digit. Right adjustment would give
            // 00-5.
            append(text, 1);
            ++text;
            --n;
        }
        std::memset(buf_ + n_, format_.fill, size_t(pad));
        n_ += pad;
        append(text, n);
    }

    // Formats one value through a scratch stream that copies the target's flags, precision, fill
    // and locale. The width applies to the first formatted output only, so the functor must write
    // exactly one item.
    template <class F>
    void appendSlow(int width, F write)
    {
        std::ostringstream s;
        s.flags(format_.stream->flags());
        s.precision(format_.stream->precision());
        s.fill(format_.stream->fill());
        s.imbue(format_.stream->getloc());
        s.width(width);
        write(s);
        const std::string text = s.str();
        append(text.data(), int(text.size()));
    }

    const TextFormat& format_;
    char buf_[kCapacity];
    int n_;
};

// Value lines gathered into blocks of one write each; a short write tells
// which line and which of its fields the stream refused.
class ValueLines {
public:
    ValueLines(const TextFormat& format, RtStatus* status)
        : line_(format), status_(status), lines_(0) {}

    // Gathers one line; true means that it was stored, not that the stream took it. A refused
    // block shows up in a later add() or in flush(), so the caller must end with flush() or the
    // last block is lost.
    bool add(float value, int id)
    {
        // The block goes out when fewer than 128 characters are free or the offset arrays are
        // full. At the usual 18 characters a line (4 + 9 + 1 + 3 + 1), 256 lines need 4608
        // characters, so the line count is reached first.
        if ((!line_.hasRoom(kLineRoom) || lines_ == kMaxLines) && !flush())
            return false;
        line_.append("    ", 4);
        line_.appendValue(value, 9);
        // The offset just past the value, which flush() compares with the number of characters
        // written to tell a lost value from a lost id.
        valueEnd_[lines_] = line_.length();
        line_.append(" ", 1);
        line_.appendInt(id, 3);
        line_.append("\n", 1);
        lineEnd_[lines_++] = line_.length();
        return true;
    }

    bool flush()
    {
        const int n = line_.length();
        const int lines = lines_;
        lines_ = 0;
        const int written = line_.flush();
        if (written == n)
            return true;
        // Finds the first line that did not go out whole. With two lines of 18 characters and 20
        // written, the first ends at 18 and the second is at fault; its value ends at 31, so the
        // value is reported. With 32 written, the id would be.
        int i = 0;
        while (i < lines - 1 && lineEnd_[i] <= written)
            ++i;
        RtError(status_, written < valueEnd_[i] ? "Unable to write system variable value."
                                                : "Unable to write system variable id.");
        return false;
    }

private:
    enum { kLineRoom = 128, kMaxLines = 256 };

    TextLine line_;
    RtStatus* status_;
    int lines_;
    // End offsets of the value field and of the whole line within the current block; they have
    // meaning only for indexes below the number of gathered lines.
    int valueEnd_[kMaxLines];
    int lineEnd_[kMaxLines];
};

// ---- text input ---------------------------------------------------------------

// Reaches the get area of any stream buffer through pointers to its
// protected members, which a derived class may form.
class GetArea : public std::streambuf {
public:
    static char* next(std::streambuf* sb) { return (sb->*(&GetArea::gptr))(); }
    static char* end(std::streambuf* sb) { return (sb->*(&GetArea::egptr))(); }
    static void advance(std::streambuf* sb, int n) { (sb->*(&GetArea::gbump))(n); }
};

// The same six characters that the classic locale treats as white space, so the buffer parser and
// the stream skip alike.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// True when the stream reads numbers as the fast path below does.
bool plainInput(std::istream& in)
{
    // Input needs the dec flag itself, unlike output: with no base set, a stream detects prefixes
    // and would read 010 as octal 8. Such streams are left to the stream operators.
    const std::ios_base::fmtflags f = in.flags();
    return (f & std::ios_base::skipws) && (f & std::ios_base::basefield) == std::ios_base::dec &&
           in.getloc() == std::locale::classic();
}

// LineReadFailed leaves the value and id arguments untouched. With LineSkipFailed both were read
// and stored, and only skipping the rest of the line failed.
enum LineResult { LineOk, LineReadFailed, LineSkipFailed };

// One value line as `in >> double >> int` and ignore(80, '\n') read it.
// Lines that lie whole in the stream's buffer are parsed there; the rest,
// and anything unusual, go through the stream.
LineResult readVarLine(std::istream& in, bool plain, float& value, int& id)
{
    std::streambuf* sb = in.rdbuf();
    if (plain && in.good() && sb) {
        // An empty get area would send the line down the slow path, so sgetc() makes the buffer
        // refill itself without consuming a character.
        if (GetArea::next(sb) == GetArea::end(sb))
            sb->sgetc();
        // Parsing moves only local pointers until the whole line is accepted. When any check below
        // fails, the stream code at the end starts from the same first character.
        const char* begin = GetArea::next(sb);
        const char* end = GetArea::end(sb);
        const char* p = begin;
        while (p < end && isSpace(*p))
            ++p;
        // A plain decimal number (from_chars would also take "inf" and
        // "nan", which the stream refuses) that white space follows within
        // the buffer: then both read the same characters.
        const char* first = p < end && *p == '-' ? p + 1 : p;
        double d = 0.0;
        std::from_chars_result r{p, std::errc::invalid_argument};
        if (first < end && (isDigit(*first) || *first == '.'))
            r = std::from_chars(p, end, d);
        // The white space after the number must lie in the buffer too. Without it the number might
        // go on in the next refill, as when the buffer ends after "12" of "12.5". Out-of-range
        // numbers also fail here and go to the stream.
        if (r.ec == std::errc() && r.ptr < end && isSpace(*r.ptr)) {
            const char* q = r.ptr;
            while (q < end && isSpace(*q))
                ++q;
            const char* s = q;
            bool negative = false;
            if (s < end && *s == '-')
                negative = true, ++s;
            int digits = 0;
            long v = 0;
            // Counts up to ten digits, but only ids of one to nine are accepted below, and
            // 999999999 fits an int. Longer ids go to the stream, which checks the range itself.
            // Asking for s < end makes sure that the last digit was not cut by the buffer's end.
            while (s < end && isDigit(*s) && digits < 10)
                v = v * 10 + (*s++ - '0'), ++digits;
            if (digits > 0 && digits < 10 && s < end) {
                // The limit counts from the character after the id and includes the line end,
                // matching what ignore(80, '\n') would extract.
                const char* limit = end - s > kSkipLimit ? s + kSkipLimit : end;
                const char* nl = static_cast<const char*>(std::memchr(s, '\n', size_t(limit - s)));
                const char* stop = nl ? nl + 1 : limit;
                value = narrow(d);
                id = int(negative ? -v : v);
                // Consumes the leading space, both numbers and the skipped text in one step.
                GetArea::advance(sb, int(stop - begin));
                // The buffer ran out before a line end or the 80 characters were reached. If 30
                // characters were skipped here, the stream may still skip 50, refilling as it
                // goes.
                if (!nl && limit == end && stop - s < kSkipLimit)
                    in.ignore(kSkipLimit - (stop - s), '\n');
                return in.fail() ? LineSkipFailed : LineOk;
            }
        }
    }

    // The slow path reads into locals first, so value and id change only when both numbers were
    // read.
    double d = 0.0;
    if (!(in >> d))
        return LineReadFailed;
    int readId = 0;
    if (!(in >> readId))
        return LineReadFailed;
    value = narrow(d);
    id = readId;
    // A last line that ends with its id is complete.
    if (!in.eof())
        in.ignore(kSkipLimit, '\n');
    return in.fail() ? LineSkipFailed : LineOk;
}

// What RaVar::read records for one line; true when the value was taken.
bool reportVarLine(LineResult result, int expectedId, int id)
{
    if (result == LineReadFailed) {
        RtGlobalError("Error reading file");
        return false;
    }
    // A wrong id is recorded but does not make the result false: the value still counts as taken,
    // and the callers decide what the mismatch means.
    if (id != expectedId) {
        RtStr text;
        text.format("Invalid id for system variable %d.", expectedId);
        RtAddGlobalError(text);
    }
    if (result == LineSkipFailed) {
        RtGlobalError("Error reading file");
        return false;
    }
    return true;
}

// Names the last id that was read rather than the failing one: a failure at id 5 is reported as
// being after id 4.
void reportValueFailure(int id)
{
    if (id == 1)
        RtGlobalError("Unable to read first system variable.");
    else
        RtGlobalError("Unable to the read system variable after system variable id %d.", id - 1);
}

// Skips the frame line's prefix and reads the id as a decimal number.
bool readFrameId(std::istream& in, int32_t& id)
{
    // Skips 19 characters by count, without comparing them with the prefix. The id's own leading
    // blanks are then skipped by the number input.
    in.ignore(kFrameLinePrefixLength);
    const std::ios_base::fmtflags flags = in.flags();
    // Forces base ten so that a padded id such as 0010 is read as 10. The flags are put back
    // before the failure test, so the caller's format is restored on both outcomes.
    in.setf(std::ios_base::dec, std::ios_base::basefield);
    int value = 0;
    in >> value;
    in.flags(flags);
    if (in.fail()) {
        RtGlobalError("Error reading file.");
        return false;
    }
    // The id is stored before the range check, so an out-of-range id remains in the caller's
    // variable when false is returned.
    id = value;
    if (id < RaFrame::MinId || id > RaFrame::MaxId) {
        RtGlobalError("Invalid frame id %d.", id);
        return false;
    }
    return true;
}

// ---- binary form ---------------------------------------------------------------

void putBig32(unsigned char* p, uint32_t v)
{
    // Most significant byte first, whatever the byte order of the machine: 0x01020304 is stored as
    // 01 02 03 04.
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

uint32_t getBig32(const unsigned char* p)
{
    // The bytes are widened to unsigned 32 bits before shifting; a first byte of 128 or more would
    // otherwise be shifted into the sign bit of an int.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A record's bytes: small records on the stack, larger ones on the heap.
class RecordBuffer {
public:
    // Up to 2048 bytes come from the array inside the object, more from the vector. The pointer
    // belongs to this object and may be invalid after the next reserve() or grow().
    unsigned char* reserve(size_t n)
    {
        if (n <= sizeof small_)
            return small_;
        large_.resize(n);
        return large_.data();
    }
    // Keeps the first `have` bytes and makes room for n in all.
    unsigned char* grow(unsigned char* data, size_t have, size_t n)
    {
        if (n <= sizeof small_)
            return small_;
        // Bytes held in the small array must be copied over when the record moves to the heap.
        // Data already in the vector is kept by resize(), though its address may change, so
        // callers must use the returned pointer.
        if (data == small_)
            large_.assign(small_, small_ + have);
        large_.resize(n);
        return large_.data();
    }

private:
    unsigned char small_[2048];
    std::vector<unsigned char> large_;
};

// Reads exactly n bytes. The buffer grows with what arrives, so a record
// size taken from a damaged file costs no more memory than the file holds.
unsigned char* readRecord(std::istream& in, RecordBuffer& buffer, int n)
{
    // A negative size gives null, like a short read. A size of zero gives a non-null pointer to no
    // bytes, so callers must check the size before looking at the data.
    if (n < 0)
        return nullptr;
    const size_t chunk = 1 << 20;
    size_t have = 0;
    unsigned char* data = buffer.reserve(size_t(n) < chunk ? size_t(n) : chunk);
    while (have < size_t(n)) {
        // Reads at most 1 MiB at a time. For a claimed 3 MiB with only 1.5 MiB present, the second
        // read falls short and null is returned before room for the third is requested.
        size_t want = size_t(n) - have;
        if (want > chunk)
            want = chunk;
        data = buffer.grow(data, have, have + want);
        in.read(reinterpret_cast<char*>(data + have), std::streamsize(want));
        if (size_t(in.gcount()) != want)
            return nullptr;
        have += want;
    }
    return data;
}

const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

} // namespace

// ---- RaVar ------------------------------------------------------------------------

bool RaVar::write(std::ostream& out, int id, RtStatus* status) const
{
    TextFormat format(out);
    ValueLines line(format, status);
    // add() only gathers the line, so the flush is what sends it and shows whether the stream took
    // it.
    return line.add(value, id) && line.flush();
}

bool RaVar::read(std::istream& in, int expectedId)
{
    float v = value;
    int id = 0;
    const LineResult result = readVarLine(in, plainInput(in), v, id);
    const bool taken = reportVarLine(result, expectedId, id);
    // The value is replaced even when the id is not the expected one; the result is then false.
    // After a failed read the old value stays.
    if (taken)
        value = v;
    return taken && id == expectedId;
}

// ---- RaFrame: construction -----------------------------------------------------------

RaFrame::RaFrame()
    : id(0), tags(nullptr), masterTimecode(0), noMaster(true), masterFraction(0.0f), extra(0)
{
}

// Delegating first gives the remaining members their defaults, above all a null tag list and
// noMaster set, before any values are stored.
RaFrame::RaFrame(int frameId, int numVars) : RaFrame()
{
    id = frameId;
    setNumVars(numVars);
}

RaFrame::RaFrame(int frameId, const RtArray<RaVar>& values) : RaFrame()
{
    id = frameId;
    setValues(values);
}

RaFrame::RaFrame(int frameId, const RtArray<float>& values) : RaFrame()
{
    id = frameId;
    resizeStorage(values.count);
    for (int i = 0; i < count; ++i)
        new (static_cast<void*>(data + i)) RaVar(values.data[i]);
}

// tags starts as null because RtTagListAssignPtr receives the pointer, which would otherwise be
// uninitialized.
RaFrame::RaFrame(const RaFrame& other) : RtDArray<RaVar>(other), tags(nullptr)
{
    id = other.id;
    RtTagListAssignPtr(tags, other.tags, true);
    masterTimecode = other.masterTimecode;
    noMaster = other.noMaster;
    masterFraction = other.masterFraction;
    extra = other.extra;
}

RaFrame::~RaFrame()
{
    freeAll();
    noMaster = true;
    RtTagListDelete(tags);
    id = -1;
}

RaFrame& RaFrame::operator=(const RaFrame& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

void RaFrame::copyFrom(const RaFrame& other)
{
    id = other.id;
    RtDArray<RaVar>::operator=(other);
    RtTagListAssignPtr(tags, other.tags, true);
    masterTimecode = other.masterTimecode;
    noMaster = other.noMaster;
    masterFraction = other.masterFraction;
    extra = other.extra;
}

// Ignores masterFraction and extra, and compares the master timecodes only when both frames have
// one. Values are compared as floats, so a frame holding NaN differs even from its own copy, while
// 0.0 and -0.0 are equal.
bool RaFrame::operator==(const RaFrame& other) const
{
    if (id != other.id || !RtTagListsEqual(tags, other.tags) || noMaster != other.noMaster)
        return false;
    if (!noMaster && masterTimecode != other.masterTimecode)
        return false;
    if (count != other.count)
        return false;
    for (int i = 0; i < count; ++i)
        if (!(data[i].value == other.data[i].value))
            return false;
    return true;
}

// ---- values ----------------------------------------------------------------------------

void RaFrame::setNumVars(int n)
{
    resize(n);
}

void RaFrame::clear()
{
    freeAll();
    noMaster = true;
}

// Drops the values and marks the master timecode as absent. The id, the tags and the stored
// masterTimecode are not touched.
void RaFrame::resetValues()
{
    freeAll();
    noMaster = true;
}

void RaFrame::setValues(const RtArray<RaVar>& values)
{
    // Assigns the array part alone, so id, timecode and tags keep their state.
    RtArray<RaVar>::operator=(values);
}

void RaFrame::setAllValues(float value)
{
    fill(RaVar(value));
}

// Builds the new value list from 1-based ids into the old one. Old values 10, 20, 30 with ids 3,
// 1, 7 become 30, 10 and a default RaVar, since 7 is out of range. An id may appear more than
// once.
void RaFrame::remapValues(const RtArray<int>& ids)
{
    // The copy is needed because the loop overwrites slots that later ids may still refer to.
    RtDArray<RaVar> old(*this);
    resize(ids.count);
    for (int i = 0; i < ids.count; ++i) {
        const int n = ids.data[i];
        data[i] = (n >= 1 && n <= old.count) ? old.data[n - 1] : RaVar();
    }
}

// ---- timecodes ----------------------------------------------------------------------------

bool RaFrame::hasTimecode(const RtStr& name) const
{
    // A timecode exists only if its text can be parsed, so a tag with unreadable text counts as
    // none.
    RtTimecode tc;
    float fraction;
    return getTimecode(name, tc, fraction);
}

// Sets out and fraction only when it returns true, which lets callers preset their own defaults.
bool RaFrame::getTimecode(const RtStr& name, RtTimecode& out, float& fraction) const
{
    if (isMaster(name)) {
        if (noMaster)
            return false;
        out = masterTimecode;
        fraction = masterFraction;
        return true;
    }
    const RtStr text = tagValue(timecodeTag(name));
    if (text.isNull())
        return false;
    RtTimecode tc = 0;
    // A negative start value shows afterwards whether the parser found a fraction.
    float f = -1.0f;
    if (!RtParseTimecode(text, tc, &f, nullptr, false))
        return false;
    out = tc;
    // A text without a fraction stands for the frame's beginning.
    fraction = f < 0.0f ? 0.0f : f;
    return true;
}

RtTimecode RaFrame::timecode(const RtStr& name) const
{
    // The master timecode is returned without looking at noMaster. Callers that must tell a
    // missing one from a stored one need hasTimecode. For other names, a missing timecode gives 0.
    if (isMaster(name))
        return masterTimecode;
    RtTimecode tc = 0;
    float fraction = 0.0f;
    getTimecode(name, tc, fraction);
    return tc;
}

float RaFrame::timecodeFraction(const RtStr& name) const
{
    RtTimecode tc = 0;
    float fraction = 0.0f;
    return getTimecode(name, tc, fraction) ? fraction : 0.0f;
}

void RaFrame::setTimecode(const RtStr& name, const RtTimecode& tc, float fraction)
{
    if (isMaster(name)) {
        masterTimecode = tc;
        masterFraction = fraction;
        noMaster = false;
        return;
    }
    setTag(timecodeTag(name), RtFormatTimecode(tc, false, false, fraction));
}

void RaFrame::clearTimecode(const RtStr& name)
{
    // Clearing the master only sets the flag, leaving masterTimecode and masterFraction in place.
    // Other names hand a null value to setTag.
    if (isMaster(name))
        noMaster = true;
    else
        setTag(timecodeTag(name), RtStr());
}

void RaFrame::timecodeNames(std::set<RtStr>& names) const
{
    // The master is listed whether or not the frame has one. Names are added to the set, which is
    // not emptied first.
    names.insert(RtStr("master"));
    if (!tags)
        return;
    // sizeof counts the terminating NUL, hence the minus one: the prefix has 5 characters.
    const int prefix = int(sizeof kTimecodeTagPrefix) - 1;
    for (RtDLListReadCursor c(*tags); c.isValid(); c.next()) {
        const RtTagValue& e = *static_cast<const RtTagValue*>(c.data());
        if (isTimecodeTag(e.tag))
            names.insert(e.tag.mid(prefix));
    }
}

RtFractionalTimecode RaFrame::interpolatedTimecode(const RaFrame& a, const RaFrame& b, float t)
{
    RtFractionalTimecode out;
    // noMaster is not consulted, so both frames should have a master timecode; otherwise whatever
    // masterTimecode holds is used, 0 in a newly built frame.
    RtInterpolateTimecode(out.timecode, out.fraction, a.masterTimecode, b.masterTimecode,
                          a.masterFraction, b.masterFraction, t);
    return out;
}

// ---- tags ---------------------------------------------------------------------------------

RtStr RaFrame::tagValue(const RtStr& tag) const
{
    return tags ? RtTagListValue(*tags, tag) : RtStr();
}

void RaFrame::setTag(const RtStr& tag, const RtStr& value)
{
    if (!tags) {
        // A null value never creates a list. The list is made on the first real value and deleted
        // again once a change leaves it empty.
        if (value.isNull())
            return;
        tags = new RtTagList;
    }
    RtTagListSet(*tags, tag, value);
    if (tags->isEmpty())
        RtTagListDelete(tags);
}

void RaFrame::addTags(const RaFrame& other, const std::set<RtStr>* exclude)
{
    if (!other.tags)
        return;
    // A copy, so that adding a frame's tags to itself sees only the old ones.
    RtTagList source(*other.tags);
    for (RtDLListReadCursor c(source); c.isValid(); c.next()) {
        const RtTagValue& e = *static_cast<const RtTagValue*>(c.data());
        // The exclusion is tested against the original tag, before a number is added to it.
        if (exclude && exclude->count(e.tag))
            continue;
        RtStr name = e.tag;
        // Finds a free name by counting up: if "take" is present, a further "take" is stored as
        // "take2", or as "take3" when that exists too. Existing tags are therefore never
        // overwritten.
        for (int suffix = 2; !tagValue(name).isNull(); ++suffix) {
            char number[16];
            std::snprintf(number, sizeof number, "%d", suffix);
            name = RtStr(textOf(e.tag)) + number;
        }
        setTag(name, e.value);
    }
    source.deleteAll();
}

// ---- text form ------------------------------------------------------------------------------

bool RaFrame::writeText(std::ostream& out, const RtTagList* tagList, RtStatus* status) const
{
    TextFormat format(out);
    TextLine line(format);
    line.append(kFrameLinePrefix, kFrameLinePrefixLength);
    // With right adjustment, id 12 gives " Results for frame   12". Each part of the line is
    // flushed separately so that the error can name the part that failed.
    line.appendInt(id, 4);
    if (!line.flushAll()) {
        RtError(status, "Unable to write frame number.");
        return false;
    }
    if (!noMaster) {
        // masterFraction does not go into the text; -1.0f is passed in its place.
        const RtStr tc = RtFormatTimecode(masterTimecode, false, false, -1.0f);
        line.append(" ", 1);
        line.append(textOf(tc));
        if (!line.flushAll()) {
            RtError(status, "Unable to write timecode.");
            return false;
        }
    }
    line.append("\n", 1);
    bool ok = line.flushAll();
    if (ok) {
        // The second line comes from the caller's tagList, not from the frame's own tags. It is
        // written with the stream's operator, so the buffered text has to be flushed before it to
        // keep the order.
        const RtStr header = tagList ? RtTagListFormat(*tagList, true) : RtStr(kColumnHeader);
        ok = bool(out << header << '\n');
    }
    if (!ok) {
        RtError(status, "Unable to write system variable header.");
        return false;
    }
    ValueLines lines(format, status);
    for (int i = 0; i < count; ++i) {
        // A failure here may concern an earlier line than i, because lines leave in blocks.
        // ValueLines has by then reported the field, and this adds the general message.
        if (!lines.add(data[i].value, i + 1)) {
            RtError(status, "Unable to write system variable.");
            return false;
        }
    }
    if (!lines.flush()) {
        RtError(status, "Unable to write system variable.");
        return false;
    }
    return true;
}

bool RaFrame::readText(std::istream& in, int numVars)
{
    resetValues();
    if (!readFrameId(in, id))
        return false;

    // Reads what is left of the frame line after the id. If only blanks remain there is no master
    // timecode, and noMaster stays true from resetValues.
    RtStr line;
    if (!line.readLine(in)) {
        RtGlobalError("Error reading file.");
        return false;
    }
    line.trimLeft();
    line.trimRight();
    if (!line.isNull() && line.length() > 0) {
        RtTimecode tc = 0;
        if (!RtParseTimecode(line, tc, false)) {
            RtGlobalError("Unable to convert \"%s\" to timecode.", line.c_str());
            return false;
        }
        masterTimecode = tc;
        noMaster = false;
    }

    RtStr tagLine;
    if (!tagLine.readLine(in)) {
        RtGlobalError("Unexpected end of file encountered.");
        resetValues();
        return false;
    }
    RtTagListParse(tagLine, tags, true, &RtGlobalStatus);
    // Whether the tag line was parsed is judged by the process-wide status, not by a return value.
    if (RtGlobalStatus.newestIsError()) {
        resetValues();
        return false;
    }
    if (in.fail()) {
        RtGlobalError("Error reading file.");
        resetValues();
        return false;
    }

    // Grown with what is read, so that a count from a damaged file does not
    // allocate more than the values that are there.
    const int total = numVars > 0 ? numVars : 0;
    const bool plain = plainInput(in);
    resize(total < 4096 ? total : 4096);
    for (int i = 0; i < total; ++i) {
        // Doubles the array, or goes straight to the total when doubling would pass it: for 10000
        // values the sizes are 4096, 8192, 10000. Comparing with total - count avoids computing a
        // doubled count that could overflow.
        if (i == count)
            resize(count > total - count ? total : 2 * count);
        float value = 0.0f;
        int readId = 0;
        const LineResult result = readVarLine(in, plain, value, readId);
        if (reportVarLine(result, i + 1, readId))
            data[i].value = value;
        // The status decides whether reading goes on, since reportVarLine also returns true for a
        // line whose id is wrong.
        if (RtGlobalStatus.newestIsError()) {
            reportValueFailure(i + 1);
            resetValues();
            return false;
        }
    }
    return true;
}

bool RaFrame::readTextUnsized(std::istream& in)
{
    resetValues();
    if (!readFrameId(in, id))
        return false;
    // Passes over the rest of the frame line and the header line, so neither a timecode nor tags
    // are taken from them. Each skip covers at most 80 characters.
    for (int i = 0; i < 2; ++i) {
        in.ignore(kSkipLimit, '\n');
        if (!in.good()) {
            RtGlobalError("Unexpected end of file encountered.");
            return false;
        }
    }

    const bool plain = plainInput(in);
    int read = 0;
    for (;;) {
        if (read == count)
            resize(count + kUnsizedGrowth);
        float value = 0.0f;
        int readId = 0;
        const LineResult result = readVarLine(in, plain, value, readId);
        // Tested before anything is reported. A line that cannot be read as two numbers ends the
        // values just as the end of the stream does, and the stream keeps its failbit. The surplus
        // slots from the last growth are cut off.
        if (in.fail()) {
            // The end of the values: whatever this read would report is no
            // error, and nothing older is dropped.
            resize(read);
            return true;
        }
        if (reportVarLine(result, read + 1, readId))
            data[read].value = value;
        if (RtGlobalStatus.newestIsError()) {
            reportValueFailure(read + 1);
            resetValues();
            return false;
        }
        ++read;
    }
}

// ---- binary form ------------------------------------------------------------------------------

bool RaFrame::encode(std::ostream& out, int recordSize, bool withTimecode) const
{
    // The tag block: its length L, a count byte and NUL-terminated pairs.
    int tagCount = 0;
    // Starts at 1 for the count byte. A single tag "a" with value "bc" gives 1 + 1 + 2 + 2 = 6,
    // the last 2 being the terminators.
    int64_t tagBlock = 1;
    if (tags) {
        for (RtDLListReadCursor c(*tags); c.isValid(); c.next()) {
            const RtTagValue& e = *static_cast<const RtTagValue*>(c.data());
            tagBlock += int64_t(e.tag.isNull() ? 0 : e.tag.length()) +
                        int64_t(e.value.isNull() ? 0 : e.value.length()) + 2;
            ++tagCount;
        }
    }
    const bool master = withTimecode && !noMaster;
    // The values start after the 4-byte id, after one more byte for the timecode flag, or after
    // five further bytes when a timecode is present.
    const int64_t valuesAt = withTimecode ? (master ? 10 : 5) : 4;
    const int64_t needed = valuesAt + 4 * int64_t(count) + 2 + tagBlock;
    // The tag count is stored in one byte and the block length in two, which sets the first two
    // limits. Three values without timecode or tags need 4 + 12 + 2 + 1 = 19 bytes. On failure no
    // bytes are written and failbit is set.
    if (tagCount > 255 || tagBlock > 65535 || recordSize < 0 || needed > recordSize) {
        out.setstate(std::ios_base::failbit);
        return false;
    }

    RecordBuffer buffer;
    unsigned char* rec = buffer.reserve(size_t(recordSize));
    // Records have a fixed size, so the part behind the tag block is written as zeros. The
    // buffer's small array is not initialized, which makes this step necessary.
    std::memset(rec, 0, size_t(recordSize));
    putBig32(rec, uint32_t(id));
    if (withTimecode) {
        rec[4] = master ? 1 : 0;
        if (master) {
            RtTimecodeParts p;
            RtUnpackTimecode(masterTimecode, p);
            rec[5] = static_cast<unsigned char>(p.hour);
            rec[6] = static_cast<unsigned char>(p.minute);
            rec[7] = static_cast<unsigned char>(p.second);
            rec[8] = static_cast<unsigned char>(p.frame);
            rec[9] = static_cast<unsigned char>(p.rate);
        }
    }
    unsigned char* p = rec + valuesAt;
    for (int i = 0; i < count; ++i, p += 4) {
        uint32_t bits;
        // Copies the bit pattern rather than converting the number, so infinities and NaN are
        // stored as they are.
        std::memcpy(&bits, &data[i].value, 4);
        putBig32(p, bits);
    }
    p[0] = static_cast<unsigned char>(tagBlock >> 8);
    p[1] = static_cast<unsigned char>(tagBlock);
    p[2] = static_cast<unsigned char>(tagCount);
    p += 3;
    if (tags) {
        for (RtDLListReadCursor c(*tags); c.isValid(); c.next()) {
            const RtTagValue& e = *static_cast<const RtTagValue*>(c.data());
            for (const RtStr* s : {&e.tag, &e.value}) {
                const size_t n = s->isNull() ? 0 : size_t(s->length());
                std::memcpy(p, textOf(*s), n);
                p[n] = 0;
                p += n + 1;
            }
        }
    }
    out.write(reinterpret_cast<const char*>(rec), recordSize);
    return bool(out);
}

bool RaFrame::decode(std::istream& in, int numVars, bool withTimecode, int recordSize)
{
    resetValues();
    RecordBuffer buffer;
    // The whole record is taken from the stream before it is examined, so a bad field inside it
    // does not leave the stream in the middle of the record.
    const unsigned char* rec = readRecord(in, buffer, recordSize);
    if (!rec) {
        RtGlobalError("Error reading %d bytes.", recordSize);
        return false;
    }
    const int size = recordSize;
    if (size < 4) {
        RtGlobalError("Unable to read frame id.");
        return false;
    }
    id = int32_t(getBig32(rec));
    if (id < MinId || id > MaxId) {
        RtGlobalError("Invalid frame id %d.", id);
        resetValues();
        return false;
    }

    int at = 4;
    if (withTimecode) {
        if (size == 4) {
            RtGlobalError("Unable to read existence of timecode.");
            return false;
        }
        if (rec[4] == 0) {
            at = 5;
        } else {
            static const char* const parts[] = {"hour", "minute", "second", "frame", "frame_rate"};
            for (int i = 0; i < 5; ++i) {
                // Part i is at byte 5 + i and so needs a size of at least 6 + i. A record of 7
                // bytes holds hour and minute, and the error names the second.
                if (size < 6 + i) {
                    RtGlobalError("Unable to read timecode (%s).", parts[i]);
                    return false;
                }
            }
            const RtTimecodeParts p(rec[5], rec[6], rec[7], rec[8], rec[9]);
            masterTimecode = p.pack();
            noMaster = false;
            at = 10;
        }
    }

    const int total = numVars > 0 ? numVars : 0;
    // Computed in 64 bits because four times a large count would overflow an int. The checks above
    // guarantee that at does not exceed size.
    if (int64_t(total) * 4 > int64_t(size - at)) {
        RtGlobalError("Unable to read sys var value.");
        resetValues();
        return false;
    }
    resizeStorage(total);
    for (int i = 0; i < total; ++i, at += 4) {
        const uint32_t bits = getBig32(rec + at);
        float v;
        std::memcpy(&v, &bits, 4);
        new (static_cast<void*>(data + i)) RaVar(v);
    }

    // With fewer than two bytes left there is no length field, and the record is accepted as one
    // without tags.
    if (size - at <= 1)
        return true;
    const int length = (int(rec[at]) << 8) | int(rec[at + 1]);
    at += 2;
    if (size - at < length)
        return true;  // a block longer than the record is not read
    // The length includes the count byte, so a present block has at least 1; encode writes 1 when
    // there are no tags.
    if (length == 0) {
        RtGlobalError("Unable to read the number of tag values.");
        resetValues();
        return false;
    }
    const int tagsWanted = rec[at];
    const char* p = reinterpret_cast<const char*>(rec + at + 1);
    // Just past the block. The searches stop here, so a missing terminator cannot lead into the
    // bytes behind it. If the count promises more pairs than there are, p reaches end and the
    // empty search finds nothing.
    const char* end = reinterpret_cast<const char*>(rec + at + length);
    for (int i = 0; i < tagsWanted; ++i) {
        const char* tagEnd = static_cast<const char*>(std::memchr(p, 0, size_t(end - p)));
        if (!tagEnd) {
            RtGlobalError("Unable to read the tag.");
            resetValues();
            return false;
        }
        const char* value = tagEnd + 1;
        const char* valueEnd = static_cast<const char*>(std::memchr(value, 0, size_t(end - value)));
        if (!valueEnd) {
            RtGlobalError("Unable to read the tag value.");
            resetValues();
            return false;
        }
        setTag(RtStr(p, int(tagEnd - p)), RtStr(value, int(valueEnd - value)));
        p = valueEnd + 1;
    }
    return true;
}

void* RaFrameAllocate(size_t size)
{
    // malloc(0) may return null, so at least one byte is requested and a null result always means
    // that the allocation failed. The memory has to be released with free().
    void* p = std::malloc(size ? size : 1);
    if (!p)
        RtArrayAllocFailed(1, size);
    return p;
}
