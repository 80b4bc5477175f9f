#include "calib/RhCalFile.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "base/RtDataFileHeader.h"
#include "base/RtFile.h"
#include "base/RtInFile.h"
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

// Eleven floats by stream extraction, any white space between them; text
// after the eleventh is ignored.
bool extractCoefficients(const RtStr& text, float* const out[RhCalFile_t::CoefficientCount])
{
    RtISStream in(textOf(text));
    for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
        in >> *out[j];
    return !in.fail();
}

struct FloatField {
    const char* name;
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
    const char* name;
    float RtImageRegion::*member;
};

const RegionField kRegionFields[] = {
    {"LEFT_EDGE_X", &RtImageRegion::leftEdgeX},
    {"RIGHT_EDGE_X", &RtImageRegion::rightEdgeX},
    {"TOP_EDGE_Y", &RtImageRegion::topEdgeY},
    {"BOTTOM_EDGE_Y", &RtImageRegion::bottomEdgeY},
};

// Entries of a DISTORTION block; failures go on RtGlobalStatus.
void readDistortion(RtLensDistortion& d, const RtStr& text)
{
    RtISStream block(textOf(text));
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(block, tag, value, nullptr, &RtGlobalStatus) || tag.isNull())
            return;
        const FloatField* field = nullptr;
        for (const FloatField& f : kDistortionFields)
            if (tag == f.name) {
                field = &f;
                break;
            }
        if (field) {
            float v;
            if (value.toFloat(v))
                d.*(field->member) = v;
            else
                RtAddGlobalError(RtStr("Invalid ") + tag + " value.");
        } else {
            std::cerr << "Unknown keyword " << tag << "\n";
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

// A name is one value line; line feeds in it become continuations, and a
// blank after a final backslash keeps the next line from being joined on.
// A brace that ends the line gets a continuation after it (the empty line
// joined on is trimmed away again). A name the block around it would still
// misread (a carriage return ends a line there, and nothing escapes a
// comment after a brace) is left out, so that the rest stays readable.
void writeName(std::ostream& os, const RtStr& name)
{
    const char* s = name.c_str();
    const char* firstEnd = std::strchr(s, '\n');
    const bool oneLine = !firstEnd;
    if (oneLine)
        firstEnd = s + std::strlen(s);
    const BraceAtLineEnd brace = braceAtLineEnd(s, firstEnd);
    if (std::strchr(s, '\r') || brace == BraceBeforeComment)
        return;
    os << "  NAME: ";
    for (; *s; ++s) {
        if (*s == '\n')
            os << "\\\n";
        else
            os << *s;
    }
    if (name.length() > 0 && name[name.length() - 1] == '\\')
        os << ' ';
    else if (oneLine && brace == BraceLast)
        os << "\\\n";
    os << "\n";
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
    for (int j = 0; j < CoefficientCount; ++j)
        dlt[j].resizeFill(n, 0.0f);
    extras.resize(n);
    frames.resize(n);
}

void RhCalFile_t::appendDefaultCamera()
{
    for (int j = 0; j < CoefficientCount; ++j)
        dlt[j].append(0.0f);
    extras.append(RhExtraParameters());
    frames.append(RtDArray<RtDArray<float>>());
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

void RhCalFile_t::writeDlt(std::ostream& os, const float* c, const RtStr& indent) const
{
    os << indent << "DLT {\n";
    for (int j = 0; j < CoefficientCount; ++j) {
        os << indent << "  ";
        RtWriteFloat9(os, c[j]);
        os << "\n";
    }
    os << indent << "}\n";
}

void RhCalFile_t::writeDltBlock(std::ostream& os, int camera, const RtStr& indent) const
{
    float c[CoefficientCount];
    for (int j = 0; j < CoefficientCount; ++j)
        c[j] = dlt[j][camera];
    writeDlt(os, c, indent);
}

void RhCalFile_t::writeFloatEntry(std::ostream& os, const char* name, const RtStr& indent,
                                  float value) const
{
    os << indent << name << ": " << double(value) << "\n";
}

void RhCalFile_t::writeDistortion(std::ostream& os, int camera, const RtStr& indent) const
{
    const RhExtraParameters& e = extras[camera];
    if (e.k != 0.0f) {
        writeFloatEntry(os, "K", indent, e.k);
        return;
    }
    if (!e.hasDistortion())
        return;
    const RtLensDistortion none;
    RtStr inner = indent + "  ";
    os << indent << "DISTORTION {\n";
    for (const FloatField& f : kDistortionFields) {
        float v = e.distortion.*(f.member);
        if (v != none.*(f.member))
            writeFloatEntry(os, f.name, inner, v);
    }
    os << indent << "}\n";
}

void RhCalFile_t::write(std::ostream& os) const
{
    const RtStr indent1("  ");
    const RtStr indent2("    ");
    RtWriteDataFileHeader(os, RhCalFileId.c_str(), kVersion);
    // A count preset before a failed read can exceed what was read.
    int count = std::min(cameraCount, std::min(extras.count, frames.count));
    for (int j = 0; j < CoefficientCount; ++j)
        count = std::min(count, dlt[j].count);
    for (int i = 0; i < count; ++i) {
        const RhExtraParameters& e = extras[i];
        os << "CAMERA {\n";
        if (!e.name.isNull())
            writeName(os, e.name);
        const RtDArray<RtDArray<float>>& list = frames[i];
        if (list.count == 0) {
            writeDltBlock(os, i, indent1);
        } else {
            for (int f = 0; f < list.count; ++f) {
                os << "  FRAME {\n";
                os << "    FRAME_ID: " << f + 1 << "\n";
                writeDlt(os, list[f].data, indent2);
                os << "  }\n";
            }
        }
        writeDistortion(os, i, indent1);
        if (e.imageRegion != RtImageRegion()) {
            os << "  IMAGE_REGION {\n";
            for (const RegionField& r : kRegionFields)
                writeFloatEntry(os, r.name, indent2, e.imageRegion.*(r.member));
            os << "  }\n";
        }
        os << "}\n";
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

    int n = 0;
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(in, tag, value, nullptr, &RtGlobalStatus))
            return;
        // Only the absence of an entry ends the file: an entry that runs
        // into the end of the input (no final line end) is still a camera.
        if (tag.isNull()) {
            if (cameraCount == 0)
                cameraCount = n;
            else if (cameraCount != n)
                RtGlobalError("The calibration file contains %d cameras, but %d cameras were expected.",
                              n, int(cameraCount));
            return;
        }
        if (tag != "CAMERA") {
            RtAddGlobalError(RtStr("Invalid keyword \"") + tag + "\".");
            return;
        }
        appendDefaultCamera();
        RtISStream block(textOf(value));
        readCamera(block, n, &RtGlobalStatus);
        if (RtGlobalStatus.newestIsError())
            return;
        if (extras[n].k != 0.0f && extras[n].hasDistortion()) {
            RtGlobalError("A camera cannot have both K and DISTORTION values\n");
            return;
        }
        framesBefore_ += frames[n].count;
        ++n;
    }
}

void RhCalFile_t::readCamera(std::istream& block, int camera, RtStatus* status)
{
    RtStatus* st = status ? status : &RtGlobalStatus;
    const int n = camera + 1;
    RhExtraParameters& e = extras[camera];
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(block, tag, value, nullptr, &RtGlobalStatus) || tag.isNull())
            return;
        if (tag == "DLT") {
            float* out[CoefficientCount];
            for (int j = 0; j < CoefficientCount; ++j)
                out[j] = &dlt[j][camera];
            if (!extractCoefficients(value, out)) {
                RtError(st, "Error reading DLT parameters in camera %d.", n);
                return;
            }
        } else if (tag == "NAME") {
            e.name = value;
        } else if (tag == "K") {
            float k;
            if (!value.toFloat(k)) {
                RtError(st, "Invalid K value in camera %d.", n);
                return;
            }
            e.k = k;
        } else if (tag == "DISTORTION") {
            readDistortion(e.distortion, value);
            if (inError(st)) {
                RtGlobalError("Error reading DISTORTION parameters in camera %d.", n);
                return;
            }
        } else if (tag == "IMAGE_REGION") {
            RtISStream sub(textOf(value));
            readImageRegion(e.imageRegion, sub, st);
            if (inError(st)) {
                RtGlobalError("Error reading IMAGE_REGION parameters in camera %d.", n);
                return;
            }
        } else if (tag == "FRAME") {
            RtISStream sub(textOf(value));
            if (!readFrame(sub, camera)) {
                RtGlobalError("Error reading FRAME parameters in camera %d.", n);
                return;
            }
        } else {
            // The rest of this camera is skipped; the file goes on.
            RtAddGlobalWarning(RtStr("Unknown keyword \"") + tag + "\" in camera " + number(n) + ".");
            return;
        }
    }
}

void RhCalFile_t::readImageRegion(RtImageRegion& region, std::istream& block, RtStatus* status)
{
    RtStatus* st = status ? status : &RtGlobalStatus;
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(block, tag, value, nullptr, &RtGlobalStatus) || tag.isNull())
            return;
        const RegionField* field = nullptr;
        for (const RegionField& r : kRegionFields)
            if (tag == r.name) {
                field = &r;
                break;
            }
        if (!field) {
            RtAddGlobalWarning(RtStr("Unknown keyword ") + tag + ".");
            continue;
        }
        float v;
        if (value.toFloat(v))
            region.*(field->member) = v;
        else
            RtAddError(st, RtStr("Invalid ") + tag + " value.");
        if (inError(st))
            return;
    }
}

bool RhCalFile_t::readFrame(std::istream& block, int camera)
{
    int frameId = 0;
    bool haveDlt = false;
    RtDArray<float> coefficients;
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(block, tag, value, nullptr, &RtGlobalStatus))
            return false;
        if (tag.isNull()) {
            if (frameId == 0) {
                RtGlobalError("No FRAME_ID specified.");
                return false;
            }
            if (!haveDlt) {
                RtGlobalError("No DLT specified.");
                return false;
            }
            RtDArray<RtDArray<float>>& list = frames[camera];
            int c = list.count;
            if (c >= frameId) {
                RtGlobalError("Camera frames must be in order.");
                return false;
            }
            // A gap repeats the frame before it; frames before the first
            // listed one take its coefficients.
            if (c > 0 && c < frameId - 1)
                list.resizeFill(frameId - 1, list[c - 1]);
            list.resizeFill(frameId, coefficients);
            return true;
        }
        if (tag == "FRAME_ID") {
            if (frameId > 0) {
                RtGlobalError("FRAME_ID specified multiple times.");
                return false;
            }
            RtStr text(value);
            int id = 0;
            if (!RtParseInt(text, &id)) {
                RtGlobalError("Error reading FRAME_ID.");
                return false;
            }
            if (id <= 0 || id > RhMaxCalibrationFrames - framesBefore_) {
                RtGlobalError("Invalid value for FRAME_ID.");
                return false;
            }
            frameId = id;
        } else if (tag == "DLT") {
            if (haveDlt) {
                RtGlobalError("DLT specified multiple times.");
                return false;
            }
            coefficients.resizeFill(CoefficientCount, 0.0f);
            float* out[CoefficientCount];
            for (int j = 0; j < CoefficientCount; ++j)
                out[j] = &coefficients[j];
            if (!extractCoefficients(value, out)) {
                RtGlobalError("Error reading DLT parameters in camera %d.", camera + 1);
                return false;
            }
            haveDlt = true;
        } else {
            RtAddGlobalError(RtStr("Unknown keyword ") + tag + ".");
            return false;
        }
    }
}
