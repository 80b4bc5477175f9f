#include "calib/RhCalFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "base/RtDataFileHeader.h"
#include "base/RtFile.h"
#include "base/RtInFile.h"
#include "base/RtNumberText.h"
#include "base/RtRandom.h"
#include "base/RtReadTag.h"
#include "base/RtSaveFile.h"
#include "base/RtSStream.h"

const RtStr RhCalFileId("Ryn Camera Calibration File");
const int64_t RhMaxCalibrationFrames = 1000000;

namespace {

const float kVersion = 1.0f;

const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

RtStr number(int n)
{
    RtStr s;
    s.format("%d", n);
    return s;
}

bool inError(const RtStatus* status)
{
    return status->newestIsError() || RtGlobalStatus.newestIsError();
}

// The text an RtISStream over a value would read: up to its first zero
// byte.
std::string_view untilZero(std::string_view text)
{
    const void* zero = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size());
    return zero ? text.substr(0, size_t(static_cast<const char*>(zero) - text.data())) : text;
}

// Eleven floats as stream extraction takes them, any white space between
// them; text after the eleventh is ignored. Extraction stops at the first
// failure, as a failed stream does.
bool extractCoefficients(std::string_view text, float* const out[RhCalFile_t::CoefficientCount])
{
    float c[RhCalFile_t::CoefficientCount];
    for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
        c[j] = *out[j];
    const size_t n = RtExtractNumbers(text, c, RhCalFile_t::CoefficientCount);
    for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
        *out[j] = c[j];
    return n == RhCalFile_t::CoefficientCount;
}

bool toFloat(std::string_view text, float& value)
{
    return RtTextToFloat(text, value);
}

// A tag against a keyword: the length first, then the characters, in line
// (the keyword's length is known where it is written).
template <size_t N>
inline bool is(std::string_view tag, const char (&keyword)[N])
{
    return tag.size() == N - 1 && std::memcmp(tag.data(), keyword, N - 1) == 0;
}

RtStr strOf(std::string_view s)
{
    return RtStr(s.data() ? s.data() : "", int(s.size()));
}

// Entries of a block read from a stream, in the form of the text reader's.
// A block read from a stream may hold zero bytes, where the readers of its
// value (streams over it, once) stopped: the value is cut there, and only
// the name keeps all of it.
class StreamTagReader {
public:
    explicit StreamTagReader(std::istream& in) : in_(in) {}

    bool read(RtTagEntry& entry, RtStatus* status)
    {
        tag_ = RtStr();
        bool isValue = false;
        if (!RtReadTag(in_, tag_, value_, &isValue, status))
            return false;
        entry.found = !tag_.isNull();
        entry.isValue = isValue;
        entry.tag = std::string_view(textOf(tag_), size_t(tag_.length()));
        entry.value = untilZero(std::string_view(textOf(value_), size_t(value_.length())));
        return true;
    }

    RtStr valueText(const RtTagEntry&) const { return value_; }
    std::string_view exactValue(const RtTagEntry& entry) const { return entry.value; }

private:
    std::istream& in_;
    RtStr tag_;
    RtStr value_;
};

// Names as views of literals: compared with every tag read, and zero-
// terminated where they are written.
struct FloatField {
    std::string_view name;
    float RtLensDistortion::*member;
};

const FloatField kDistortionFields[] = {
    {"RADIAL1", &RtLensDistortion::radial1},         {"RADIAL2", &RtLensDistortion::radial2},
    {"RADIAL3", &RtLensDistortion::radial3},         {"TANGENTIAL1", &RtLensDistortion::tangential1},
    {"TANGENTIAL2", &RtLensDistortion::tangential2}, {"CENTER_X", &RtLensDistortion::centerX},
    {"CENTER_Y", &RtLensDistortion::centerY},        {"SCALE_X", &RtLensDistortion::scaleX},
    {"SCALE_Y", &RtLensDistortion::scaleY},
};

struct RegionField {
    std::string_view name;
    float RtImageRegion::*member;
};

const RegionField kRegionFields[] = {
    {"LEFT_EDGE_X", &RtImageRegion::leftEdgeX},
    {"RIGHT_EDGE_X", &RtImageRegion::rightEdgeX},
    {"TOP_EDGE_Y", &RtImageRegion::topEdgeY},
    {"BOTTOM_EDGE_Y", &RtImageRegion::bottomEdgeY},
};

// Entries of a DISTORTION block; failures go on RtGlobalStatus.
void readDistortion(RtLensDistortion& d, const RtTagEntry& distortion)
{
    RtTagTextReader block(distortion);
    for (;;) {
        RtTagEntry entry;
        if (!block.read(entry, &RtGlobalStatus) || !entry.found)
            return;
        const FloatField* field = nullptr;
        for (const FloatField& f : kDistortionFields)
            if (entry.tag == f.name) {
                field = &f;
                break;
            }
        if (field) {
            float v;
            if (toFloat(block.exactValue(entry), v))
                d.*(field->member) = v;
            else
                RtAddGlobalError(RtStr("Invalid ") + strOf(entry.tag) + " value.");
        } else {
            std::cerr << "Unknown keyword ";
            std::cerr.write(entry.tag.data(), std::streamsize(entry.tag.size()));
            std::cerr << "\n";
        }
        if (RtGlobalStatus.newestIsError())
            return;
    }
}

// The camera block around a NAME line is scanned for nested blocks before
// the line is read as a value: a "{" followed on its line by nothing but
// blanks opens one, and so does one followed by blanks and a "#" comment.
enum BraceAtLineEnd { NoBrace, BraceLast, BraceBeforeComment };

BraceAtLineEnd braceAtLineEnd(const char* s, const char* end)
{
    for (const char* p = s; p < end; ++p) {
        if (*p != '{')
            continue;
        const char* q = p + 1;
        while (q < end && (*q == ' ' || *q == '\t'))
            ++q;
        if (q == end)
            return BraceLast;
        if (*q == '#')
            return BraceBeforeComment;
    }
    return NoBrace;
}

// The text of a calibration for a stream, numbers as the stream would
// write them; the coefficients with 9 digits, never fixed.
class TextOut : public RtTextOut {
public:
    explicit TextOut(std::ostream& os)
        : RtTextOut(os),
          number_(os),
          coefficient_(number_.withPrecision(9).withFlags(os.flags() & ~std::ios_base::fixed))
    {
    }

    void number(double v) { put(number_, v); }
    void integer(int v) { put(number_, v); }
    void coefficient(float v) { put(coefficient_, double(v)); }

private:
    const RtNumberFormat number_;
    const RtNumberFormat coefficient_;
};

std::string_view viewOf(const RtStr& s)
{
    return std::string_view(textOf(s));
}

void writeDlt(TextOut& out, const float* c, std::string_view indent)
{
    out << indent << "DLT {";
    out.endLine();
    for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j) {
        out << indent << "  ";
        out.coefficient(c[j]);
        out.endLine();
    }
    out << indent << "}";
    out.endLine();
}

void writeFloatEntry(TextOut& out, std::string_view name, std::string_view indent, float value)
{
    out << indent << name << ": ";
    out.number(double(value));
    out.endLine();
}

void writeDistortion(TextOut& out, const RhExtraParameters& e, std::string_view indent)
{
    if (e.k != 0.0f) {
        writeFloatEntry(out, "K", indent, e.k);
        return;
    }
    if (!e.hasDistortion())
        return;
    const RtLensDistortion none;
    const std::string inner = std::string(indent) + "  ";
    out << indent << "DISTORTION {";
    out.endLine();
    for (const FloatField& f : kDistortionFields) {
        float v = e.distortion.*(f.member);
        if (v != none.*(f.member))
            writeFloatEntry(out, f.name, inner, v);
    }
    out << indent << "}";
    out.endLine();
}

// A name is one value line; line feeds in it become continuations, and a
// blank after a final backslash keeps the next line from being joined on.
// A brace that ends the line gets a continuation after it (the empty line
// joined on is trimmed away again). A name the block around it would still
// misread (a carriage return ends a line there, and nothing escapes a
// comment after a brace) is left out, so that the rest stays readable.
void writeName(TextOut& out, const RtStr& name)
{
    const char* s = name.c_str();
    const char* firstEnd = std::strchr(s, '\n');
    const bool oneLine = !firstEnd;
    if (oneLine)
        firstEnd = s + std::strlen(s);
    const BraceAtLineEnd brace = braceAtLineEnd(s, firstEnd);
    if (std::strchr(s, '\r') || brace == BraceBeforeComment)
        return;
    out << "  NAME: ";
    for (; *s; ++s) {
        if (*s == '\n')
            out << "\\\n";
        else
            out << *s;
    }
    if (name.length() > 0 && name[name.length() - 1] == '\\')
        out << ' ';
    else if (oneLine && brace == BraceLast)
        out << "\\\n";
    out.endLine();
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and access

RhCalFile_t::RhCalFile_t() : cameraCount(0), framesBefore_(0)
{
}

RhCalFile_t::~RhCalFile_t()
{
}

void RhCalFile_t::setCameraCount(int n)
{
    if (n < 0)
        n = 0;
    cameraCount = n;
    resizeCameras(n);
}

void RhCalFile_t::resizeCameras(int n)
{
    for (int j = 0; j < CoefficientCount; ++j)
        dlt[j].resizeFill(n, 0.0f);
    extras.resize(n);
    frames.resize(n);
}

void RhCalFile_t::cameraDlt(RtDArray<float>& out, int camera) const
{
    if (out.count != CoefficientCount)
        out.resizeStorage(CoefficientCount);
    for (int j = 0; j < CoefficientCount; ++j)
        out[j] = dlt[j][camera];
}

void RhCalFile_t::setCameraDlt(int camera, const RtDArray<float>& c)
{
    for (int j = 0; j < CoefficientCount; ++j)
        dlt[j][camera] = c[j];
}

void RhCalFile_t::setDltCoefficients(const RtDArray<float> c[CoefficientCount])
{
    for (int j = 0; j < CoefficientCount; ++j)
        for (int i = 0; i < cameraCount; ++i)
            dlt[j][i] = c[j][i];
}

void RhCalFile_t::frameDlt(RtDArray<float>& out, int camera, int frame) const
{
    const RtDArray<RtDArray<float>>& list = frames[camera];
    if (list.count == 0) {
        cameraDlt(out, camera);
        return;
    }
    int f = frame < list.count ? frame : list.count;
    if (f < 1)
        f = 1;
    out = list[f - 1];
}

bool RhCalFile_t::hasFrames(int camera) const
{
    return frames[camera].count > 0;
}

bool RhCalFile_t::hasAnyFrames() const
{
    for (int i = 0; i < frames.count; ++i)
        if (frames[i].count > 0)
            return true;
    return false;
}

bool RhCalFile_t::isCalibrated(int camera) const
{
    if (hasFrames(camera))
        return true;
    for (int j = 0; j < CoefficientCount; ++j)
        if (dlt[j][camera] != 0.0f)
            return true;
    return false;
}

RhCalFile_t::Camera RhCalFile_t::camera(int camera) const
{
    Camera c;
    cameraDlt(c.dlt, camera);
    c.extras = extras[camera];
    c.frames = frames[camera];
    return c;
}

void RhCalFile_t::setCamera(int camera, const Camera& c)
{
    setCameraDlt(camera, c.dlt);
    extras[camera] = c.extras;
    frames[camera] = c.frames;
}

void RhCalFile_t::resetCamera(int camera)
{
    for (int j = 0; j < CoefficientCount; ++j)
        dlt[j][camera] = 0.0f;
    extras[camera].distortion = RtLensDistortion();
    frames[camera].freeAll();
}

// ---------------------------------------------------------------------------
// Writing

// The steps write to the stream as its own insertions would: nothing at all
// after a null indent, which makes the stream bad.
void RhCalFile_t::writeDltBlock(std::ostream& os, int camera, const RtStr& indent) const
{
    if (indent.isNull()) {
        os.setstate(std::ios::badbit);
        return;
    }
    float c[CoefficientCount];
    for (int j = 0; j < CoefficientCount; ++j)
        c[j] = dlt[j][camera];
    TextOut out(os);
    writeDlt(out, c, viewOf(indent));
}

void RhCalFile_t::writeFloatEntry(std::ostream& os, const char* name, const RtStr& indent,
                                  float value) const
{
    if (indent.isNull() || !name) {
        if (!indent.isNull())
            os << indent;
        os.setstate(std::ios::badbit);
        return;
    }
    TextOut out(os);
    ::writeFloatEntry(out, name, viewOf(indent), value);
}

void RhCalFile_t::writeDistortion(std::ostream& os, int camera, const RtStr& indent) const
{
    if (indent.isNull()) {
        if (extras[camera].k != 0.0f || extras[camera].hasDistortion())
            os.setstate(std::ios::badbit);
        return;
    }
    TextOut out(os);
    ::writeDistortion(out, extras[camera], viewOf(indent));
}

void RhCalFile_t::write(std::ostream& os) const
{
    RtWriteDataFileHeader(os, RhCalFileId.c_str(), kVersion);
    TextOut out(os);
    // A count preset before a failed read can exceed what was read.
    int count = std::min(cameraCount, std::min(extras.count, frames.count));
    for (int j = 0; j < CoefficientCount; ++j)
        count = std::min(count, dlt[j].count);
    for (int i = 0; i < count; ++i) {
        const RhExtraParameters& e = extras[i];
        out << "CAMERA {";
        out.endLine();
        if (!e.name.isNull())
            writeName(out, e.name);
        const RtDArray<RtDArray<float>>& list = frames[i];
        if (list.count == 0) {
            float c[CoefficientCount];
            for (int j = 0; j < CoefficientCount; ++j)
                c[j] = dlt[j][i];
            writeDlt(out, c, "  ");
        } else {
            for (int f = 0; f < list.count; ++f) {
                out << "  FRAME {";
                out.endLine();
                out << "    FRAME_ID: ";
                out.integer(f + 1);
                out.endLine();
                writeDlt(out, list[f].data, "    ");
                out << "  }";
                out.endLine();
            }
        }
        ::writeDistortion(out, e, "  ");
        if (e.imageRegion != RtImageRegion()) {
            out << "  IMAGE_REGION {";
            out.endLine();
            for (const RegionField& r : kRegionFields)
                ::writeFloatEntry(out, r.name, "    ", e.imageRegion.*(r.member));
            out << "  }";
            out.endLine();
        }
        out << "}";
        out.endLine();
    }
}

void RhCalFile_t::write(const char* path) const
{
    if (!RtCheckWritableFile(path, &RtGlobalStatus))
        return;
    // The old file stays until a complete new one replaces it.
    RtSaveFile out;
    if (!out.open(path, &RtGlobalStatus)) {
        RtAddGlobalError(RtStr("Cannot write calibration data file '") + path + "'.");
        return;
    }
    write(out.stream());
    if (!out.commit() || RtGlobalStatus.newestIsError())
        RtAddGlobalError(RtStr("Unable to write calibration file '") + path + "'.");
}

// ---------------------------------------------------------------------------
// Reading

void RhCalFile_t::read(const char* path)
{
    const char* p = path ? path : "";
    RtInFile in(p, &RtGlobalStatus, RtInFile::TypeOnly);
    if (!in.is_open()) {
        RtAddGlobalError(RtStr("Cannot open calibration data file '") + p + "'.");
        return;
    }
    read(in);
    if (RtGlobalStatus.newestIsError())
        RtAddGlobalError(RtStr("Unable to read calibration file '") + p + "'.");
}

void RhCalFile_t::read(std::istream& in)
{
    int first = in.peek();
    if (first != static_cast<unsigned char>(RhCalFileId[0])) {
        RtGlobalError("Invalid calibration file header.");
        return;
    }
    readBody(in);
}

namespace {

// The frames of one camera while its blocks are read. A new camera's frames
// are kept as plain numbers and handed to its list in one step when reading
// stops, since the list has no spare room and growing it frame by frame
// would copy it over and over; a list that has frames already is worked on
// directly.
// Frames of N coefficients each, collected in one array, into a camera's
// empty frame list.
void storeFrames(RtDArray<RtDArray<float>>& list, const std::vector<float>& values)
{
    enum { N = RhCalFile_t::CoefficientCount };
    const int n = int(values.size() / N);
    if (n == 0)
        return;
    list.resize(n);
    for (int f = 0; f < n; ++f) {
        list[f].resizeStorage(N);
        std::memcpy(list[f].data, &values[size_t(f) * N], sizeof(float) * N);
    }
}

class FrameBuffer {
public:
    enum { N = RhCalFile_t::CoefficientCount };

    explicit FrameBuffer(RtDArray<RtDArray<float>>& list) : list_(list), direct_(list.count > 0) {}
    ~FrameBuffer()
    {
        if (!direct_)
            storeFrames(list_, values_);
    }
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    int count() const { return direct_ ? list_.count : int(values_.size() / N); }

    // Frames up to number n, each a copy of the last one.
    void repeatLast(int n)
    {
        if (direct_) {
            list_.resizeFill(n, list_[list_.count - 1]);
            return;
        }
        float last[N];
        std::memcpy(last, &values_[values_.size() - N], sizeof last);
        fill(n, last);
    }

    // Frames up to number n, each holding c.
    void fill(int n, const float* c)
    {
        if (direct_) {
            RtDArray<float> frame;
            frame.resizeStorage(N);
            std::memcpy(frame.data, c, sizeof(float) * N);
            list_.resizeFill(n, frame);
            return;
        }
        while (count() < n)
            values_.insert(values_.end(), c, c + N);
    }

private:
    RtDArray<RtDArray<float>>& list_;
    const bool direct_;
    std::vector<float> values_;
};

// One frame block; all errors go to RtGlobalStatus.
// Frame numbers above maxFrameId are refused.
template <class Reader>
bool readFrameEntries(FrameBuffer& list, Reader& block, int camera, int64_t maxFrameId)
{
    int frameId = 0;
    bool haveDlt = false;
    float coefficients[RhCalFile_t::CoefficientCount] = {};
    for (;;) {
        RtTagEntry entry;
        if (!block.read(entry, &RtGlobalStatus))
            return false;
        if (!entry.found) {
            if (frameId == 0) {
                RtGlobalError("No FRAME_ID specified.");
                return false;
            }
            if (!haveDlt) {
                RtGlobalError("No DLT specified.");
                return false;
            }
            int c = list.count();
            if (c >= frameId) {
                RtGlobalError("Camera frames must be in order.");
                return false;
            }
            // A gap repeats the frame before it; frames before the first
            // listed one take its coefficients.
            if (c > 0 && c < frameId - 1)
                list.repeatLast(frameId - 1);
            list.fill(frameId, coefficients);
            return true;
        }
        if (is(entry.tag, "FRAME_ID")) {
            if (frameId > 0) {
                RtGlobalError("FRAME_ID specified multiple times.");
                return false;
            }
            std::string_view text = block.exactValue(entry);
            int id = 0;
            if (!RtParseInt(text, &id)) {
                RtGlobalError("Error reading FRAME_ID.");
                return false;
            }
            if (id <= 0 || id > maxFrameId) {
                RtGlobalError("Invalid value for FRAME_ID.");
                return false;
            }
            frameId = id;
        } else if (is(entry.tag, "DLT")) {
            if (haveDlt) {
                RtGlobalError("DLT specified multiple times.");
                return false;
            }
            float* out[RhCalFile_t::CoefficientCount];
            for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
                out[j] = &coefficients[j];
            if (!extractCoefficients(entry.value, out)) {
                RtGlobalError("Error reading DLT parameters in camera %d.", camera + 1);
                return false;
            }
            haveDlt = true;
        } else {
            RtAddGlobalError(RtStr("Unknown keyword ") + strOf(entry.tag) + ".");
            return false;
        }
    }
}

template <class Reader>
void readRegionEntries(RtImageRegion& region, Reader& block, RtStatus* st)
{
    for (;;) {
        RtTagEntry entry;
        if (!block.read(entry, &RtGlobalStatus) || !entry.found)
            return;
        const RegionField* field = nullptr;
        for (const RegionField& r : kRegionFields)
            if (entry.tag == r.name) {
                field = &r;
                break;
            }
        if (!field) {
            RtAddGlobalWarning(RtStr("Unknown keyword ") + strOf(entry.tag) + ".");
            continue;
        }
        float v;
        if (toFloat(block.exactValue(entry), v))
            region.*(field->member) = v;
        else
            RtAddError(st, RtStr("Invalid ") + strOf(entry.tag) + " value.");
        if (inError(st))
            return;
    }
}

template <class Reader>
void readCameraEntries(RhCalFile_t& cal, Reader& block, int camera, RtStatus* st, int64_t maxFrameId)
{
    const int n = camera + 1;
    RhExtraParameters& e = cal.extras[camera];
    FrameBuffer frames(cal.frames[camera]);
    for (;;) {
        RtTagEntry entry;
        if (!block.read(entry, &RtGlobalStatus) || !entry.found)
            return;
        const std::string_view tag = entry.tag;
        if (is(tag, "DLT")) {
            float* out[RhCalFile_t::CoefficientCount];
            for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
                out[j] = &cal.dlt[j][camera];
            if (!extractCoefficients(entry.value, out)) {
                RtError(st, "Error reading DLT parameters in camera %d.", n);
                return;
            }
        } else if (is(tag, "NAME")) {
            e.name = block.valueText(entry);
        } else if (is(tag, "K")) {
            float k;
            if (!toFloat(block.exactValue(entry), k)) {
                RtError(st, "Invalid K value in camera %d.", n);
                return;
            }
            e.k = k;
        } else if (is(tag, "DISTORTION")) {
            readDistortion(e.distortion, entry);
            if (inError(st)) {
                RtGlobalError("Error reading DISTORTION parameters in camera %d.", n);
                return;
            }
        } else if (is(tag, "IMAGE_REGION")) {
            RtTagTextReader sub(entry);
            readRegionEntries(e.imageRegion, sub, st);
            if (inError(st)) {
                RtGlobalError("Error reading IMAGE_REGION parameters in camera %d.", n);
                return;
            }
        } else if (is(tag, "FRAME")) {
            RtTagTextReader sub(entry);
            if (!readFrameEntries(frames, sub, camera, maxFrameId)) {
                RtGlobalError("Error reading FRAME parameters in camera %d.", n);
                return;
            }
        } else {
            // The rest of this camera is skipped; the file goes on.
            RtAddGlobalWarning(RtStr("Unknown keyword \"") + strOf(tag) + "\" in camera " +
                               number(n) + ".");
            return;
        }
    }
}

// ---- Cameras read straight from the text ----

inline const char* skipBlanks(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    return p;
}

inline std::string_view between(const char* from, const char* to)
{
    while (to > from && (to[-1] == ' ' || to[-1] == '\t'))
        --to;
    return std::string_view(from, size_t(to - from));
}

enum PlainLine { NoPlainLine, BlankLine, ValueLine, OpeningLine, ClosingLine };

// The line from p in one of the plain shapes (RtPlainLineStop): blank, a
// value line (tag and value as the keyword reader trims them), the opening
// line of a block (its tag) or a closing "}" line, which may end the text;
// p moves past it. NoPlainLine, with p untouched, for anything else.
PlainLine plainLine(const char*& p, const char* end, std::string_view& tag, std::string_view& value)
{
    const char* q = skipBlanks(p, end);
    if (q == end)
        return NoPlainLine;
    if (*q == '\n') {
        p = q + 1;
        return BlankLine;
    }
    if (*q == '}') {
        q = skipBlanks(q + 1, end);
        if (q < end && *q++ != '\n')
            return NoPlainLine;
        p = q;
        return ClosingLine;
    }
    const char* stop = RtPlainLineStop(q, end);
    if (stop == end)
        return NoPlainLine;
    const char* colon = static_cast<const char*>(std::memchr(q, ':', size_t(stop - q)));
    if (*stop == '{') {
        const char* lf = skipBlanks(stop + 1, end);
        if (colon || lf == end || *lf != '\n')
            return NoPlainLine;
        tag = between(q, stop);
        p = lf + 1;
        return OpeningLine;
    }
    if (*stop != '\n' || !colon)
        return NoPlainLine;
    tag = between(q, colon);
    value = between(skipBlanks(colon + 1, stop), stop);
    p = stop + 1;
    return ValueLine;
}

// The lines of a block after its opening line, up to its closing line, all
// plain: the block's value as the keyword reader gives it in place.
bool plainBlockValue(const char*& p, const char* end, std::string_view& value)
{
    // Plain lines up to a brace, which must then be the closing line's.
    const char* start = p;
    const char* brace = RtPlainLinesStop(p, end);
    if (brace == end || *brace != '}')
        return false;
    const char* line = brace;
    while (line > start && (line[-1] == ' ' || line[-1] == '\t'))
        --line;
    const char* lf = skipBlanks(brace + 1, end);
    if ((line > start && line[-1] != '\n') || lf == end || *lf != '\n')
        return false;
    value = std::string_view(start, size_t(line - start));
    p = lf + 1;
    return true;
}

// The value lines of a DISTORTION or IMAGE_REGION block as its reader takes
// them, every one a known field with a good value.
template <class Field, size_t N, class Target>
bool plainFields(const char*& p, const char* end, const Field (&fields)[N], Target& target)
{
    for (;;) {
        std::string_view tag, value;
        const PlainLine line = plainLine(p, end, tag, value);
        if (line == BlankLine)
            continue;
        if (line != ValueLine)
            return line == ClosingLine && p[-1] == '\n';
        const Field* field = nullptr;
        for (const Field& f : fields)
            if (tag == f.name) {
                field = &f;
                break;
            }
        float v;
        if (!field || !toFloat(value, v))
            return false;
        target.*(field->member) = v;
    }
}

// What readCameraEntries takes from a camera of the plain shape nearly
// every file has, kept aside until the whole camera is read.
struct PlainCamera {
    enum { N = RhCalFile_t::CoefficientCount };
    float dlt[N];
    bool haveDlt = false;
    std::vector<float> frames;  // N coefficients a frame
    RtStr name;
    bool haveName = false;
    float k = 0.0f;
    bool haveK = false;
    RhExtraParameters extras;
};

// DLT as a value line or a block, as readCameraEntries and readFrameEntries
// take it.
bool plainDlt(PlainLine line, const char*& p, const char* end, std::string_view value, float* c)
{
    float* out[RhCalFile_t::CoefficientCount];
    for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
        out[j] = &c[j];
    if (line == OpeningLine && !plainBlockValue(p, end, value))
        return false;
    return extractCoefficients(value, out);
}

// A FRAME block after its opening line as readFrameEntries reads it: one
// FRAME_ID and one DLT, the frames after the last one read filled up to it.
bool plainFrame(const char*& p, const char* end, PlainCamera& c, int64_t maxFrameId)
{
    enum { N = RhCalFile_t::CoefficientCount };
    int frameId = 0;
    bool haveDlt = false;
    float coefficients[N] = {};
    for (;;) {
        std::string_view tag, value;
        const PlainLine line = plainLine(p, end, tag, value);
        if (line == BlankLine)
            continue;
        if (line == ClosingLine)
            break;
        if (line == ValueLine && is(tag, "FRAME_ID") && frameId == 0) {
            long id = 0;
            if (!RtExtractNumber(value, id) || id <= 0 || id > maxFrameId || id > INT_MAX)
                return false;
            frameId = int(id);
        } else if (line != NoPlainLine && is(tag, "DLT") && !haveDlt) {
            if (!plainDlt(line, p, end, value, coefficients))
                return false;
            haveDlt = true;
        } else {
            return false;
        }
    }
    const int count = int(c.frames.size() / N);
    if (p[-1] != '\n' || frameId == 0 || !haveDlt || count >= frameId)
        return false;
    // A gap repeats the frame before it; frames before the first listed
    // one take its coefficients.
    if (count > 0 && count < frameId - 1) {
        const size_t last = c.frames.size() - N;
        while (c.frames.size() / N < size_t(frameId - 1))
            c.frames.insert(c.frames.end(), c.frames.begin() + last, c.frames.begin() + last + N);
    }
    while (c.frames.size() / N < size_t(frameId))
        c.frames.insert(c.frames.end(), coefficients, coefficients + N);
    return true;
}

// A CAMERA block at the front of the text from at (after any blank lines)
// whose lines are all plain, holding only DLT, NAME and K entries, FRAME
// blocks and DISTORTION and IMAGE_REGION blocks of known fields, every value
// good: read as readCameraEntries reads it, which would give no message for
// it, its frame ids at most maxFrameId; at moves past its closing line.
// False, with at untouched, for anything else: the keyword reader then
// takes the camera, and gives the messages.
bool readPlainCamera(const char*& at, const char* end, PlainCamera& c, int64_t maxFrameId)
{
    const char* p = at;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n'))
        ++p;
    std::string_view tag, value;
    if (plainLine(p, end, tag, value) != OpeningLine || !is(tag, "CAMERA"))
        return false;
    for (;;) {
        switch (plainLine(p, end, tag, value)) {
        case BlankLine:
            continue;
        case ClosingLine:
            at = p;
            return true;
        case ValueLine:
            if (is(tag, "NAME")) {
                c.name = strOf(value);
                c.haveName = true;
            } else if (is(tag, "K") && toFloat(value, c.k)) {
                c.haveK = true;
            } else if (is(tag, "DLT") && plainDlt(ValueLine, p, end, value, c.dlt)) {
                c.haveDlt = true;
            } else {
                return false;
            }
            continue;
        case OpeningLine:
            if (is(tag, "DLT")) {
                if (!plainDlt(OpeningLine, p, end, value, c.dlt))
                    return false;
                c.haveDlt = true;
            } else if (is(tag, "FRAME")) {
                if (!plainFrame(p, end, c, maxFrameId))
                    return false;
            } else if (is(tag, "DISTORTION")) {
                if (!plainFields(p, end, kDistortionFields, c.extras.distortion))
                    return false;
            } else if (is(tag, "IMAGE_REGION")) {
                if (!plainFields(p, end, kRegionFields, c.extras.imageRegion))
                    return false;
            } else {
                return false;
            }
            continue;
        case NoPlainLine:
            return false;
        }
    }
}

// The stream has no text to read from.
bool takePlainCamera(StreamTagReader&, PlainCamera&, int64_t)
{
    return false;
}

bool takePlainCamera(RtTagTextReader& top, PlainCamera& c, int64_t maxFrameId)
{
    const std::string_view rest = top.rest();
    const char* p = rest.data();
    if (!readPlainCamera(p, rest.data() + rest.size(), c, maxFrameId))
        return false;
    top.skipTo(p);
    return true;
}

} // namespace

void RhCalFile_t::readBody(std::istream& in)
{
    for (int j = 0; j < CoefficientCount; ++j)
        dlt[j].freeAll();
    extras.freeAll();
    frames.freeAll();
    framesBefore_ = 0;

    RtReadDataFileHeader(in, RhCalFileId, &RtGlobalStatus, kVersion);
    if (RtGlobalStatus.newestIsError())
        return;

    // The cameras are read in place from the text of the file. A file
    // holding a zero byte, which would end the text, is read as a stream.
    const std::streampos bodyStart = in.good() ? in.tellg() : std::streampos(-1);
    std::string storage;
    const std::string_view text = RtReadRest(in, storage);
    // The arrays hold no spare room, so growing them by one camera at a
    // time would copy them over and over: they grow in steps of default
    // cameras, and on every way out are cut back to the cameras read.
    int n = 0;
    struct CutBack {
        RhCalFile_t& cal;
        const int& n;
        ~CutBack() { cal.resizeCameras(n); }
    } cutBack{*this, n};
    // The checks after camera n - 1 was read; false after an error.
    auto cameraRead = [this](int n) {
        if (extras[n - 1].k != 0.0f && extras[n - 1].hasDistortion()) {
            RtGlobalError("A camera cannot have both K and DISTORTION values\n");
            return false;
        }
        framesBefore_ += frames[n - 1].count;
        return true;
    };
    auto readCameras = [this, &n, &cameraRead](auto& top) {
        for (;;) {
            if (n == extras.count)
                resizeCameras(n < 16 ? 16 : 2 * n);
            // Most cameras are read straight from the text, into a camera
            // that holds no frames yet.
            PlainCamera plain;
            plain.extras = extras[n];
            if (frames[n].count == 0 && takePlainCamera(top, plain, RhMaxCalibrationFrames - framesBefore_)) {
                RhExtraParameters& e = extras[n];
                if (plain.haveDlt)
                    for (int j = 0; j < CoefficientCount; ++j)
                        dlt[j][n] = plain.dlt[j];
                storeFrames(frames[n], plain.frames);
                if (plain.haveName)
                    e.name = plain.name;
                if (plain.haveK)
                    e.k = plain.k;
                e.distortion = plain.extras.distortion;
                e.imageRegion = plain.extras.imageRegion;
                ++n;
                if (!cameraRead(n))
                    return;
                continue;
            }
            RtTagEntry entry;
            if (!top.read(entry, &RtGlobalStatus))
                return;
            // Only the absence of an entry ends the file: an entry that runs
            // into the end of the input (no final line end) is still a camera.
            if (!entry.found) {
                if (cameraCount == 0)
                    cameraCount = n;
                else if (cameraCount != n)
                    RtGlobalError("The calibration file contains %d cameras, but %d cameras were expected.",
                                  n, int(cameraCount));
                return;
            }
            if (!is(entry.tag, "CAMERA")) {
                RtAddGlobalError(RtStr("Invalid keyword \"") + strOf(entry.tag) + "\".");
                return;
            }
            RtTagTextReader block(entry);
            readCameraEntries(*this, block, n, &RtGlobalStatus, RhMaxCalibrationFrames - framesBefore_);
            if (RtGlobalStatus.newestIsError()) {
                ++n;
                return;
            }
            // The camera read when an error came is kept.
            ++n;
            if (!cameraRead(n))
                return;
        }
    };
    // The text is the reader's own: blocks put together are put together
    // over their lines, and the file is held only once.
    RtTagTextReader top(&storage[0], storage.size(), RtTagTextReader::InPlace);
    if (top.text().size() == text.size()) {
        readCameras(top);
        return;
    }
    // Read again from the stream where it can go back, so that the text is
    // not held beside the blocks read from it; else from the text itself.
    if (bodyStart != std::streampos(-1)) {
        in.clear();
        if (in.seekg(bodyStart)) {
            std::string().swap(storage);
            StreamTagReader stream(in);
            readCameras(stream);
            return;
        }
    }
    RtTextViewStream rest(storage);
    StreamTagReader stream(rest);
    readCameras(stream);
}

void RhCalFile_t::readCamera(std::istream& block, int camera, RtStatus* status)
{
    StreamTagReader reader(block);
    readCameraEntries(*this, reader, camera, status ? status : &RtGlobalStatus,
                      RhMaxCalibrationFrames - framesBefore_);
}

void RhCalFile_t::readImageRegion(RtImageRegion& region, std::istream& block, RtStatus* status)
{
    StreamTagReader reader(block);
    readRegionEntries(region, reader, status ? status : &RtGlobalStatus);
}

bool RhCalFile_t::readFrame(std::istream& block, int camera)
{
    StreamTagReader reader(block);
    FrameBuffer list(frames[camera]);
    return readFrameEntries(list, reader, camera, RhMaxCalibrationFrames - framesBefore_);
}
