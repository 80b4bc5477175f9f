// Numbers to and from text at the speed of std::from_chars and
// std::to_chars, with exactly the results of the slower standard forms that
// the readers and writers were built on: formatted stream extraction
// (`in >> value`) and strtod on input, "%.*g" and a stream's own `<<` on
// output.
//
// Readers work on a std::string_view cursor: each call removes from the
// front of the view what it consumed, so successive calls walk a text. White
// space means the C locale's (blank, \t, \n, \v, \f, \r).
#ifndef RT_NUMBER_TEXT_H
#define RT_NUMBER_TEXT_H

#include <ios>
#include <istream>
#include <locale>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// ---- Reading as `in >> value` does ----
//
// The rules of formatted extraction on a stream in the classic locale with
// the default flags:
// - White space is skipped. When nothing else is left the view is empty,
//   value is left alone and the answer is false (the stream's sentry fails).
// - Then the extraction takes the characters that may form a number: an
//   optional '+' or '-', then for integers decimal digits, for floating
//   point digits with at most one '.' and, after a digit, one 'e' or 'E'
//   with an optional sign followed by digits. The view always loses them,
//   also when they turn out not to be a number.
// - A complete number in range: value = the number (correctly rounded to the
//   type, so ".5", "7.", "1E2" and "-0" read as the stream reads them), true.
// - No number (a bare sign, ".", "1e", "inf", "nan", ...): value = 0, false.
//   "0x10" is the number 0 followed by the text "x10".
// - Beyond the type's range: value = its largest (or, for a negative
//   integer, smallest) value with the sign of the text, false. A floating
//   point number too small for the type reads as the nearest value (0 or a
//   subnormal), true.
bool RtExtractNumber(std::string_view& text, float& value);
bool RtExtractNumber(std::string_view& text, double& value);
bool RtExtractNumber(std::string_view& text, int& value);
bool RtExtractNumber(std::string_view& text, long& value);

// count extractions in a row into values[0..count), stopping at the first
// that fails, which stores what a failed extraction stores (nothing at the
// end of the text). Answers how many succeeded.
size_t RtExtractNumbers(std::string_view& text, float* values, size_t count);
size_t RtExtractNumbers(std::string_view& text, double* values, size_t count);

// `in >> value` itself, with the same stream state afterwards (value, fail,
// eof and position), taken from the stream buffer's characters in place
// when the whole number lies in them; any other case (another locale,
// flags, a tied stream, a number running to the end of the buffered text)
// is left to the stream. True when the stream has not failed.
bool RtExtractNumber(std::istream& in, float& value);
bool RtExtractNumber(std::istream& in, double& value);
bool RtExtractNumber(std::istream& in, int& value);
bool RtExtractNumber(std::istream& in, long& value);

// ---- Reading as strtod does ----
//
// strtod of the text in the C locale: white space, an optional sign, then a
// decimal or "0x" hexadecimal number, "inf", "infinity" or "nan" (with an
// optional "(...)"), any case. Answers whether anything converted; value is
// strtod's result (0 when nothing converts, an infinity on overflow, 0 or a
// subnormal on underflow) and rangeError, when given, tells whether strtod
// would set ERANGE. When nothing converts the view is left as it was;
// otherwise it loses the white space and the number.
bool RtConvertNumber(std::string_view& text, double& value, bool* rangeError = nullptr);
// The same as strtof does it: rounded once, straight to float.
bool RtConvertNumber(std::string_view& text, float& value, bool* rangeError = nullptr);

// ---- Writing ----
//
// Each appends its text to out.

// Room enough for any number in the default notation of up to 17 digits,
// and for any integer.
enum { RtNumberTextRoom = 32 };

// snprintf "%.*g" with the given number of significant digits (a negative
// precision counts as 6, 0 as 1).
void RtAppendGeneral(std::string& out, double value, int precision);
// snprintf "%.*f".
void RtAppendFixed(std::string& out, double value, int precision);
// The shortest text that reads back to exactly the value (std::to_chars
// without a format: plain or exponent form, whichever is shorter).
void RtAppendShortest(std::string& out, double value);
void RtAppendShortest(std::string& out, float value);
// Decimal digits with a '-' for negative values.
void RtAppendInteger(std::string& out, long long value);

// The same texts written at out, for writers that fill a buffer of their
// own: the end of the text, or null when it would not fit before end or is
// longer than 128 characters (very long fixed texts; the RtAppend forms
// write those). After a null the characters from out on are undefined.
char* RtFormatGeneral(char* out, char* end, double value, int precision);
char* RtFormatFixed(char* out, char* end, double value, int precision);
char* RtFormatInteger(char* out, char* end, long long value);
// "%.*g" of the decimal mantissa * 10^exponent when it has at most
// precision significant digits (1 to 9): the text RtFormatGeneral writes
// for the double nearest to it. Null also when it has more digits or lies
// beyond the exponents of a double.
char* RtFormatDecimalGeneral(char* out, char* end, long long mantissa, int exponent, int precision);

// What `os << value` writes on a stream, taken from the stream's format once
// (flags, precision and locale) so that writers can put text in a
// buffer and hand it over in large pieces. A float is written as the double
// it converts to, as the stream does. The stream's width is not used: it
// applies to one insertion only, which writers spend on their first text.
class RtNumberFormat {
public:
    explicit RtNumberFormat(const std::ios& stream);
    RtNumberFormat(std::ios_base::fmtflags flags, std::streamsize precision,
                   const std::locale& locale);

    // The same format with other flags or another precision.
    RtNumberFormat withFlags(std::ios_base::fmtflags flags) const;
    RtNumberFormat withPrecision(std::streamsize precision) const;

    std::ios_base::fmtflags flags() const { return flags_; }
    std::streamsize precision() const { return precision_; }
    // The default notation of the classic locale. That, and fixed or
    // scientific notation without further flags, std::to_chars writes
    // directly; any other format goes through a stream of its own.
    bool isPlain() const { return notation_ == General; }

    void append(std::string& out, double value) const;
    void append(std::string& out, int value) const;
    void append(std::string& out, long value) const;
    void append(std::string& out, long long value) const;

    // The same text into [first, last): the end of it, or null when it does
    // not fit (RtNumberTextRoom always holds a number in the default
    // notation with up to 17 digits).
    char* put(char* first, char* last, double value) const;
    char* put(char* first, char* last, int value) const;
    // put of value, the double nearest to the decimal mantissa *
    // 10^exponent, which writers that made it from those hand over: in the
    // default notation with up to 9 digits its text comes from them.
    char* putDecimal(char* first, char* last, long long mantissa, int exponent, double value) const;

private:
    void classify();
    template <class T>
    void appendThroughStream(std::string& out, T value) const;

    std::ios_base::fmtflags flags_;
    std::streamsize precision_;
    std::locale locale_;
    enum Notation { ThroughStream, General, Fixed, Scientific };
    Notation notation_;
    bool plainIntegers_;
};

// Text for a stream, collected in a buffer and handed to the stream in
// large pieces: at the end of a line once 64 KiB are collected, on flush and
// at the end. Numbers go into the buffer as their format writes them.
class RtTextOut {
public:
    explicit RtTextOut(std::ostream& os);
    ~RtTextOut();
    RtTextOut(const RtTextOut&) = delete;
    RtTextOut& operator=(const RtTextOut&) = delete;

    RtTextOut& operator<<(std::string_view s)
    {
        room(s.size());
        s.copy(pos_, s.size());
        pos_ += s.size();
        return *this;
    }
    RtTextOut& operator<<(char c)
    {
        room(1);
        *pos_++ = c;
        return *this;
    }
    void put(const RtNumberFormat& format, double value);
    void put(const RtNumberFormat& format, int value);
    // put of value, the double nearest to mantissa * 10^exponent.
    void putDecimal(const RtNumberFormat& format, long long mantissa, int exponent, double value);

    // A line feed; then, once enough is collected, the text goes on.
    void endLine()
    {
        room(1);
        *pos_++ = '\n';
        if (pos_ >= full_)
            flush();
    }
    // Hands everything collected to the stream.
    void flush();

    std::ostream& stream() const { return os_; }

private:
    enum { Piece = 65536, Slack = 4096 };

    void room(size_t n)
    {
        if (size_t(text_.data() + text_.size() - pos_) < n)
            grow(n);
    }
    void grow(size_t n);
    template <class T>
    void putNumber(const RtNumberFormat& format, T value);

    std::ostream& os_;
    std::vector<char> text_;
    char* pos_;
    char* full_;
};

#endif
