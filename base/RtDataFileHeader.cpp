/*
 * Writes and checks the two header lines, in one variant that reports to a given status and one
 * that returns a bool. Both readers draw characters through a HeaderStream, whose HeaderBuf
 * forwards them singly and stops when its allowance is used up. A reader must call line() before
 * each header line to renew the allowance. On any return the HeaderStream destructor passes the
 * stream state back to the caller's stream.
 */
#include "base/RtDataFileHeader.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>

namespace {

const int kLineBufferSize = 80;

// No header line (the blank lines before the version included) is longer;
// a longer one, or an endless one, ends the check.
const std::streamsize kMaxHeaderLine = 4096;
const char kHeaderTooLong[] = "Data file header line is longer than 4096 characters.";

// Passes the characters of another stream buffer one at a time, at most a
// given number, so that the header is read without any limit of its own
// and nothing is read ahead of it: the stream stands at the body afterwards.
class HeaderBuf : public std::streambuf {
public:
    explicit HeaderBuf(std::streambuf* source) : source_(source), left_(0), exhausted_(false) {}

    void allow(std::streamsize n) { left_ = n; }
    bool exhausted() const { return exhausted_; }

protected:
    // No get area is set, so the stream comes here or to uflow for each character. Peeking leaves
    // the allowance alone; only uflow, which consumes, reduces it.
    int_type underflow() override
    {
        if (!source_ || stop())
            return traits_type::eof();
        return source_->sgetc();
    }
    int_type uflow() override
    {
        if (!source_ || stop())
            return traits_type::eof();
        int_type c = source_->sbumpc();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            --left_;
        return c;
    }

private:
    // exhausted_ stays set once a character is asked for beyond the allowance, and allow() does
    // not clear it, so one check after several reads is enough.
    bool stop()
    {
        if (left_ > 0)
            return false;
        exhausted_ = true;
        return true;
    }

    std::streambuf* source_;
    std::streamsize left_;
    bool exhausted_;
};

// A stream over the header part of another, with its state, flags and
// locale; finish() hands the outcome back.
class HeaderStream {
public:
    explicit HeaderStream(std::istream& is) : is_(is), buf_(is.rdbuf()), in_(&buf_)
    {
        in_.flags(is.flags());
        in_.imbue(is.getloc());
        in_.clear(is.rdstate());
        // in_ has a buffer of its own, so a source without one must be marked bad by hand.
        if (!is.rdbuf())
            in_.setstate(std::ios::badbit);
    }
    ~HeaderStream()
    {
        // When the allowance ran out, the end of file seen by in_ was not the source's, so eofbit
        // is dropped and failbit set instead. Otherwise the mask is all ones, goodbit being zero.
        is_.setstate(in_.rdstate() & ~(buf_.exhausted() ? std::ios::eofbit : std::ios::goodbit));
        if (buf_.exhausted())
            is_.setstate(std::ios::failbit);
    }

    std::istream& line()
    {
        buf_.allow(kMaxHeaderLine);
        return in_;
    }
    bool tooLong() const { return buf_.exhausted(); }

private:
    std::istream& is_;
    HeaderBuf buf_;
    std::istream in_;
};

} // namespace

std::ostream& RtWriteDataFileHeader(std::ostream& os, const char* id, float version)
{
    if (!id) {
        os.setstate(std::ios::badbit);
        return os;
    }
    // fixed and setprecision stay in force on a stream, so the caller's settings are put back
    // afterwards; 1.5 is written as v1.50.
    std::ios::fmtflags flags = os.flags();
    std::streamsize precision = os.precision();
    os << id << '\n' << 'v' << std::fixed << std::setprecision(2) << version << '\n';
    os.flags(flags);
    os.precision(precision);
    return os;
}

void RtReadDataFileHeader(std::istream& input, const RtStr& id, RtStatus* status, float version)
{
    const char* idText = id.isNull() ? "" : id.c_str();
    HeaderStream header(input);

    std::istream& is = header.line();
    char line[kLineBufferSize];
    line[0] = '\0';
    // Takes at most 79 characters and leaves the newline. An empty first line sets failbit and so
    // ends in the error below.
    is.get(line, kLineBufferSize);
    if (is.fail() || is.gcount() == 0) {
        RtAddError(status, "Unable to read data file header.");
        RtAddError(status, RtStr("File is not a ") + idText);
        return;
    }
    is.ignore(kLineBufferSize, '\n');

    if (strncmp(line, idText, strlen(idText)) != 0) {
        RtAddError(status, "Invalid datafile header id.");
        RtAddError(status, RtStr("File is not a ") + idText);
        return;
    }

    // The letter before the number is taken but not examined.
    char letter = 0;
    float fileVersion = 0.0f;
    header.line() >> std::ws;
    bool read = is.get(letter) && (is >> fileVersion);
    // Checked before read, because running out of allowance can also make the extraction fail.
    if (header.tooLong()) {
        RtAddError(status, kHeaderTooLong);
        return;
    }
    if (!read) {
        RtAddError(status, "Unable to read data file version.");
        return;
    }
    is.ignore(kLineBufferSize, '\n');

    // Only the whole parts count: a file at 1.75 passes for program version 1.00, one at 2.00 does
    // not.
    if (std::floor(static_cast<double>(fileVersion)) != std::floor(static_cast<double>(version)))
        RtError(status, "Unsupported datafile version %.2f. Application uses version %.2f.",
                static_cast<double>(fileVersion), static_cast<double>(version));
}

bool RtReadDirDataFileHeader(std::istream& input, const char* id, double version)
{
    HeaderStream header(input);
    std::istream& in = header.line();
    char line[80];
    line[0] = '\0';
    in.get(line, sizeof line);
    if (in.fail() || in.gcount() == 0) {
        RtGlobalError("Error reading file.");
        return false;
    }
    // HeaderBuf bounds this unlimited count; the characters taken by get() above count against the
    // same 4096.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (header.tooLong()) {
        RtAddGlobalError(kHeaderTooLong);
        return false;
    }
    if (std::strncmp(line, id, std::strlen(id)) != 0) {
        RtGlobalError("Invalid datafile header id.");
        return false;
    }
    // Takes the letter before the number. Unlike the other reader it skips no blank lines first.
    header.line().get();
    double fileVersion = 0.0;
    bool read = static_cast<bool>(in >> fileVersion);
    if (read)
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (header.tooLong()) {
        RtAddGlobalError(kHeaderTooLong);
        return false;
    }
    if (!read) {
        RtGlobalError("Unable to read datafile version number.");
        return false;
    }
    if (std::floor(fileVersion) != std::floor(version)) {
        RtGlobalError("Unsupported datafile version %.2f.  Application uses version %.2f.",
                      fileVersion, version);
        return false;
    }
    return true;
}

bool RtWriteDirDataFileHeader(std::ostream& out, const char* id, double version)
{
    out << id << '\n';
    // Flushing here brings out a buffered write failure while it can still be reported for the id
    // line.
    out.flush();
    if (!out) {
        RtGlobalError("Unable to write data file id.");
        return false;
    }
    std::ios::fmtflags flags = out.flags();
    std::streamsize precision = out.precision();
    out << 'v' << std::fixed << std::setprecision(2) << version << '\n';
    out.flags(flags);
    out.precision(precision);
    out.flush();
    if (!out) {
        RtGlobalError("Unable to write data file version.");
        return false;
    }
    return true;
}
