#include "base/RtTagWriter.h"

#include <cstring>

#include "base/RtAppDirs.h"

namespace {

void put(std::ostream& out, const RtStr& s)
{
    // A null RtStr would set badbit on the stream; write nothing instead.
    if (!s.isNull())
        out.write(s.c_str(), s.length());
}

void put(std::ostream& out, const char* s, size_t n)
{
    out.write(s, static_cast<std::streamsize>(n));
}

void writeHead(RtTagWriter& w, const RtStr& tag)
{
    put(*w.out, w.indent);
    put(*w.out, tag);
    *w.out << ": ";
}

// Backslashes doubled, then quotes escaped. A line feed inside the text is
// written as a backslash continuation so the entry stays on one logical
// line; the reader turns it back into a line feed.
void putQuoted(std::ostream& out, const char* text)
{
    out << '"';
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '\\': out << "\\\\"; break;
        case '"':  out << "\\\""; break;
        case '\n': out << "\\\n"; break;
        default:   out << *p; break;
        }
    }
    out << '"';
}

}  // namespace

void RtTagWriter::writeValue(const RtStr& tag, const char* value)
{
    writeHead(*this, tag);
    const char* p = value ? value : "";
    bool first = true;
    bool endsInBackslash = false;
    while (*p) {
        const char* nl = std::strchr(p, '\n');
        size_t n = nl ? size_t(nl - p) : std::strlen(p);
        if (n > 0) {
            if (!first)
                *out << "\\\n";
            put(*out, p, n);
            endsInBackslash = p[n - 1] == '\\';
            first = false;
        }
        p += n;
        if (*p == '\n')
            ++p;
    }
    // A value that really ends in a backslash would be taken as continued;
    // the blank after it stops that and is trimmed away by the reader.
    if (endsInBackslash)
        *out << ' ';
    *out << '\n';
}

void RtTagWriter::writeLines(const RtStr& text)
{
    if (text.isNull())
        return;
    const char* p = text.c_str();
    bool continued = false;
    while (*p) {
        const char* nl = std::strchr(p, '\n');
        size_t n = nl ? size_t(nl - p) : std::strlen(p);
        if (continued) {
            // The line after a trailing backslash is read verbatim: no
            // indent, and even an empty one is part of the entry.
            put(*out, p, n);
            *out << '\n';
        } else if (n > 0) {
            put(*out, indent);
            put(*out, p, n);
            *out << '\n';
        }
        if (continued || n > 0)
            continued = n > 0 && p[n - 1] == '\\';
        p += n;
        if (*p == '\n')
            ++p;
    }
    // A continuation at the very end must not swallow the next line written
    // (a block's closing brace, say).
    if (continued)
        *out << '\n';
}

void RtTagWriter::writeBlock(const RtStr& tag, const RtStr& text)
{
    put(*out, indent);
    put(*out, tag);
    *out << " {\n";
    indent.append("  ");
    writeLines(text);
    indent = indent.mid(2);
    put(*out, indent);
    *out << "}\n";
}

void RtTagWriter::writePath(const RtStr& tag, const RtStr& path)
{
    RtStr p(path.isNull() ? "" : path.c_str());
    RtCollapseEnvPrefixInPlace(p, RtAppDataDirVarName());
    writeValue(tag, p.c_str());
}

void RtTagWriter::writeTimecode(const RtStr& tag, const RtTimecode& timecode, bool withRate)
{
    writeValue(tag, RtFormatTimecode(timecode, withRate).c_str());
}

void RtTagWriter::writePoint(const RtStr& tag, const RtPoint& point)
{
    writeHead(*this, tag);
    *out << point.x << " " << point.y << " " << point.z << '\n';
}

void RtTagWriter::writeHex(const RtStr& tag, uint64_t value, bool withPrefix)
{
    writeHead(*this, tag);
    if (withPrefix)
        *out << "0x";
    *out << std::hex << value << std::dec << '\n';
}

void RtTagWriter::writeQuoted(const RtStr& tag, const char* text)
{
    writeHead(*this, tag);
    putQuoted(*out, text);
    *out << '\n';
}

void RtWriteQuoted(RtTagWriter& writer, const char* text)
{
    putQuoted(*writer.out, text);
}

RtStr RtQuotedText(const RtStr& text)
{
    RtStr s(text.isNull() ? "" : text.c_str());
    s.replaceAll("\\", "\\\\");
    s.replaceAll("\"", "\\\"");
    return RtStr("\"") + s + "\"";
}

bool RtLineReadsBackInBlock(const RtStr& line)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    const char* s = line.isNull() ? "" : line.c_str();
    if (std::strpbrk(s, "\n\r"))
        return false;
    const char* t = s;
    while (isBlank(*t))
        ++t;
    if (*t == '#' || *t == '}')
        return false;
    size_t n = std::strlen(s);
    if (n > 0 && s[n - 1] == '\\')
        return false;
    for (const char* b = std::strchr(s, '{'); b; b = std::strchr(b + 1, '{')) {
        const char* a = b + 1;
        while (isBlank(*a))
            ++a;
        if (*a == '\0' || *a == '#')
            return false;
    }
    return true;
}
