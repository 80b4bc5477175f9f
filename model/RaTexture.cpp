/*
 * Reads and writes a material's texture entry, and copies and compares textures. An image entry is
 * the kind 1, a quoted file name and a list of integers ended by -1. write() puts the code 100 in
 * front, while read() starts behind it, so the caller must have consumed the code. The quoting and
 * unquoting helpers depend on each other: a change to the escapes in one needs the same change in
 * the other.
 */
#include "model/RaTexture.h"

#include <cctype>
#include <string>

#include "base/RtStatus.h"

RaTexture::RaTexture() : signature(Signature), source(ImageFile), type(0), unit(-1) {}

// The signature is set here because the assignment below does not copy it.
RaTexture::RaTexture(const RaTexture& other) : signature(Signature), source(ImageFile), type(0), unit(-1)
{
    *this = other;
}

RaTexture& RaTexture::operator=(const RaTexture& other)
{
    source = other.source;
    type = other.type;
    unit = other.unit;
    fileName = other.fileName;
    alphaOverrideImage = other.alphaOverrideImage;
    return *this;
}

RaTexture::~RaTexture()
{
    releaseImage();
}

bool RaTexture::operator==(const RaTexture& other) const
{
    return source == other.source && type == other.type && unit == other.unit &&
           fileName == other.fileName && alphaOverrideImage == other.alphaOverrideImage;
}

namespace {

// A name between two delimiters: the first character after white space is
// the delimiter, a backslash takes the next character literally, and a line
// end before the closing delimiter leaves the name null.
RtStr readQuotedName(std::istream& in)
{
    char delimiter;
    // The cast is needed because isspace() is undefined for negative values other than EOF, which
    // a plain char can hold.
    do {
        if (!in.get(delimiter)) {
            RtGlobalError("Unable to read character.");
            return RtStr();
        }
    } while (std::isspace(static_cast<unsigned char>(delimiter)));

    std::string name;
    for (;;) {
        char c;
        if (!in.get(c)) {
            RtGlobalError("Unable to read character.");
            return RtStr();
        }
        if (c == delimiter)
            break;
        // No error is recorded here; the null name alone tells read() that the closing delimiter
        // is missing.
        if (c == '\n')
            return RtStr();
        // The second get() replaces the backslash in c with the character after it. An escaped
        // delimiter therefore joins the name without ending it, and a backslash before the letter
        // n gives n, not a line end.
        if (c == '\\' && !in.get(c)) {
            RtGlobalError("Unable to read character.");
            return RtStr();
        }
        name.push_back(c);
    }
    return RtStr(name.c_str(), int(name.size()));
}

// The reader takes a backslash's next character literally: escaping the
// delimiter, the backslash and line ends lets every name read back.
void writeQuotedName(std::ostream& out, const RtStr& name)
{
    if (name.isNull())
        return;
    const char* s = name.c_str();
    // run marks the first character not yet written. After a backslash is put out, run stays on
    // the escaped character, which leaves with the next piece: a"b goes out as a, a backslash,
    // then "b.
    const char* run = s;
    for (const char* p = s; *p; ++p) {
        if (*p == '"' || *p == '\\' || *p == '\n') {
            out.write(run, p - run);
            out.put('\\');
            run = p;
        }
    }
    out << run;
}

}  // namespace

// type, unit and alphaOverrideImage keep their values, as the entry does not carry them.
void RaTexture::read(std::istream& in)
{
    int kind;
    if (!(in >> kind)) {
        RtGlobalError("Unable to read texture data type.");
        return;
    }
    if (kind == 1) {
        source = ImageFile;
        fileName = readQuotedName(in);
        // Tells the two null results of readQuotedName() apart: a failed get() has recorded an
        // error, a bare line end has not.
        if (RtGlobalStatus.newestIsError()) {
            RtGlobalError("Unable to read texture file name.");
            return;
        }
        if (fileName.isNull()) {
            RtGlobalError("Unterminated texture file name.");
            return;
        }
        // No parameters are defined: pass over everything up to the -1.
        for (;;) {
            // For 7 3 -1 the loop drops 7 and 3 and returns at -1; text that is not an integer
            // ends it with an error.
            int parameter;
            if (!(in >> parameter)) {
                RtGlobalError("Unable to read texture parameter type.");
                return;
            }
            if (parameter == -1)
                return;
        }
    }
    if (kind == 2) {
        source = ExplicitImage;
        RtGlobalError("Explicit texture images not implemented.");
        return;
    }
    RtGlobalError("Unknown texture image specification.");
}

void RaTexture::write(std::ostream& out) const
{
    out << "100 ";
    if (!out) {
        RtGlobalError("Unable to write texture type id.");
        return;
    }
    // With any other source the entry is just 100 and -1.
    if (source == ImageFile) {
        out << "1 \"";
        writeQuotedName(out, fileName);
        out << "\"\n";
        if (!out) {
            RtGlobalError("Unable to write texture file name.");
            return;
        }
    } else if (source == ExplicitImage) {
        out << "2\n[\n  EXPLICIT IMAGE OUTPUT NOT IMPLEMENTED\n]\n";
        if (!out) {
            RtGlobalError("Unable to write explicit texture image data.");
            return;
        }
    }
    out << "-1\n";
}
