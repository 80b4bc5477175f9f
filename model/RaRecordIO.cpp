/*
 * Composes record text in a fixed buffer and parses numbers back from streams. The writer caches
 * the stream's format: while that is plain, text and numbers gather in the buffer until it fills,
 * a check is made or the writer ends; otherwise insertions go straight to the stream. The float
 * and count readers parse into locals first, so a failed read leaves the caller's values alone.
 */
#include "model/RaRecordIO.h"

#include <cmath>
#include <string_view>

#include "base/RtNumberText.h"
#include "base/RtStatus.h"

std::ostream& RaWriteName(std::ostream& out, const RtStr& name)
{
    if (!name.isNull())
        out << name.c_str();
    return out;
}

// ---------------------------------------------------------------------------

RaRecordWriter::RaRecordWriter(std::ostream& out)
    : out_(out), direct_(true), fixed_(false), precision_(6), length_(0)
{
    readFormat();
}

// The cached format goes stale when flags or precision are changed on the stream directly;
// setFixed() and setPrecision() read it again.
void RaRecordWriter::readFormat()
{
    const std::ios_base::fmtflags f = out_.flags();
    const std::ios_base::fmtflags floatField = f & std::ios_base::floatfield;
    const std::ios_base::fmtflags base = f & std::ios_base::basefield;
    const std::streamsize p = out_.precision();
    direct_ = out_.width() != 0 || (f & (std::ios_base::showpos | std::ios_base::showpoint | std::ios_base::uppercase)) ||
              (floatField != std::ios_base::fmtflags(0) && floatField != std::ios_base::fixed) ||
              base == std::ios_base::oct || base == std::ios_base::hex || p > 1000 ||
              out_.getloc() != std::locale::classic();
    fixed_ = floatField == std::ios_base::fixed;
    // A negative precision counts as 6, the stream default. A value too large for int does no
    // harm, since above 1000 direct_ keeps precision_ from being used.
    precision_ = p < 0 ? 6 : int(p);
}

void RaRecordWriter::handOver()
{
    if (length_ == 0)
        return;
    const std::ostream::sentry ready(out_);
    if (ready) {
        const std::streamsize n = std::streamsize(length_);
        if (out_.rdbuf()->sputn(text_, n) != n)
            out_.setstate(std::ios_base::badbit);
    }
    // Reset even when the stream has failed: the text is then dropped, and room() can count on an
    // empty buffer after a hand-over.
    length_ = 0;
}

RaRecordWriter& RaRecordWriter::appendLongText(const char* text, size_t n)
{
    // With 4000 characters held and 5000 to add, room(4096) hands over the 4000 and 4096 are
    // copied; room(904) then hands those over and the last 904 stay in the buffer. room() may
    // change length_, so it must run before part is worked out.
    while (n > 0) {
        char* at = room(n < kSize ? n : kSize);
        const size_t part = n < kSize - length_ ? n : kSize - length_;
        std::memcpy(at, text, part);
        length_ += part;
        text += part;
        n -= part;
    }
    return *this;
}

RaRecordWriter& RaRecordWriter::appendLong(double value)
{
    // Taken when a formatter returns null. In fixed notation 1e300 has 301 digits before the
    // point, more than the 130 characters room() was asked for.
    std::string text;
    if (fixed_)
        RtAppendFixed(text, value, precision_);
    else
        RtAppendGeneral(text, value, precision_);
    return appendLongText(text.data(), text.size());
}

RaRecordWriter& RaRecordWriter::appendDirect(const char* text, size_t n)
{
    // A single insertion, so that a field width pads the text once as a whole and is then reset.
    out_ << std::string_view(text, n);
    return *this;
}

RaRecordWriter& RaRecordWriter::insertDirect(int value)
{
    out_ << value;
    return *this;
}

RaRecordWriter& RaRecordWriter::insertDirect(double value)
{
    out_ << value;
    return *this;
}

RaRecordWriter& RaRecordWriter::operator<<(const RtStr& name)
{
    if (direct_)
        RaWriteName(out_, name);
    else if (!name.isNull())
        append(name.c_str(), size_t(name.length()));
    return *this;
}

// Text composed before a switch to direct insertions goes ahead of them.
void RaRecordWriter::setFixed()
{
    out_.setf(std::ios_base::fixed, std::ios_base::floatfield);
    readFormat();
    if (direct_)
        handOver();
}

std::streamsize RaRecordWriter::setPrecision(std::streamsize precision)
{
    const std::streamsize old = out_.precision(precision);
    readFormat();
    if (direct_)
        handOver();
    return old;
}

bool RaRecordWriter::good()
{
    handOver();
    return !out_.fail();
}

std::ostream& RaRecordWriter::stream()
{
    handOver();
    return out_;
}

// ---------------------------------------------------------------------------

bool RaReadFloat(std::istream& in, float& value)
{
    double d;
    if (!RtExtractNumber(in, d))
        return false;
    value = float(d);
    return true;
}

bool RaReadFloats(std::istream& in, float* values, int n)
{
    // The size of d bounds n: callers may ask for at most 16 numbers.
    double d[16];
    for (int i = 0; i < n; ++i)
        if (!RtExtractNumber(in, d[i]))
            return false;
    for (int i = 0; i < n; ++i)
        values[i] = float(d[i]);
    return true;
}

bool RaReadFloat3(std::istream& in, float& a, float& b, float& c)
{
    float v[3];
    if (!RaReadFloats(in, v, 3))
        return false;
    a = v[0];
    b = v[1];
    c = v[2];
    return true;
}

bool RaReadBodyAndMaterialIds(std::istream& in, int& bodyId, int& materialId)
{
    if (!RtExtractNumber(in, bodyId)) {
        RtGlobalError("Unable to read body id.");
        return false;
    }
    if (!RtExtractNumber(in, materialId)) {
        RtGlobalError("Unable to read material id.");
        return false;
    }
    return true;
}

bool RaReadCount(std::istream& in, int& count)
{
    int n;
    if (!RtExtractNumber(in, n) || n < 0)
        return false;
    count = n;
    return true;
}

bool RaReadFileVersion(std::istream& in, double expected, bool skipNewline, double* version)
{
    // The character before the version is taken without being looked at.
    in.get();
    double found = 0.0;
    in >> found;
    // At the end of the input get() sets failbit, so a missing line end is reported below as an
    // unreadable version.
    if (skipNewline)
        in.get();
    if (in.fail()) {
        RtGlobalError("Unable to read datafile version number.");
        return false;
    }
    // The whole parts alone are compared: 1.9 passes where 1.0 is expected, 2.0 does not.
    if (std::floor(found) != std::floor(expected)) {
        RtGlobalError("Unsupported datafile version %.2f.  Application uses version %.2f.", found,
                      expected);
        return false;
    }
    if (version)
        *version = found;
    return true;
}
