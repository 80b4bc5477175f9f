#include "calib/RhCameraParams.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/RtDataFileHeader.h"
#include "base/RtEulerAngles.h"
#include "base/RtFile.h"
#include "base/RtInFile.h"
#include "base/RtReadTag.h"
#include "base/RtSaveFile.h"
#include "base/RtSStream.h"

const RtStr RhCameraParamsFileId("Korvo Studios Camera Parameters File");

const RhUnit RhUnits[] = {
    {"IN", RhUnitIn, RhUnitKindLength},
    {"MM", RhUnitMm, RhUnitKindLength},
    {"CM", RhUnitCm, RhUnitKindLength},
    {"RAD", RhUnitRad, RhUnitKindAngle},
    {"DEG", RhUnitDeg, RhUnitKindAngle},
    {"NONE", RhUnitNone, RhUnitKindNone},
    {nullptr, 0, RhUnitKindNone},
};

namespace {

const float kVersion = 1.0f;
const float kRadiansPerDegree = 0.017453292f;

// Metres per unit; 0 for units that are no length.
float lengthSize(int code)
{
    switch (code) {
    case RhUnitIn: return 0.0254f;
    case RhUnitMm: return 0.001f;
    case RhUnitCm: return 0.01f;
    default: return 0.0f;
    }
}

const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

RtStr number(long long n)
{
    RtStr s;
    s.format("%lld", n);
    return s;
}

void putStr(std::ostream& os, const RtStr& s)
{
    if (!s.isNull())
        os.write(s.c_str(), s.length());
}

void writeHead(RtTagWriter& w, const RtStr& tag)
{
    putStr(*w.out, w.indent);
    putStr(*w.out, tag);
    *w.out << ": ";
}

void writeDouble8(std::ostream& os, double value)
{
    std::streamsize old = os.precision(8);
    os << value;
    os.precision(old);
}

// What the reader makes of the text of candidate: the float parser (a
// double rounded to float), then the unit factor in single precision.
bool readsBackTo(double candidate, float backFactor, float stored)
{
    float v = static_cast<float>(candidate);
    return v * backFactor == stored;
}

// g rounded to `digits` significant digits as an integer mantissa and the
// power of ten of its last digit.
void decimalOf(float g, int digits, long long& mantissa, int& exponent)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, static_cast<double>(g));
    const char* p = buf;
    bool negative = *p == '-';
    if (negative)
        ++p;
    mantissa = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            mantissa = mantissa * 10 + (*p - '0');
    exponent = (*p == 'e' ? std::atoi(p + 1) : 0) - (digits - 1);
    if (negative)
        mantissa = -mantissa;
}

double decimalValue(long long mantissa, int exponent)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%llde%d", mantissa, exponent);
    return std::strtod(buf, nullptr);
}

// Texts of at most 8 significant digits near g, in order of preference:
// fewer digits first, then nearer to g. Stops when accept answers true.
template <class Accept>
bool forEachDecimalNear(float g, Accept accept)
{
    static const int near8[] = {0, -1, 1, -2, 2, -3, 3};
    static const int nearShort[] = {0, -1, 1};
    for (int digits = 1; digits <= 8; ++digits) {
        long long mantissa;
        int exponent;
        decimalOf(g, digits, mantissa, exponent);
        const int* steps = digits == 8 ? near8 : nearShort;
        int n = digits == 8 ? 7 : 3;
        for (int i = 0; i < n; ++i)
            if (accept(decimalValue(mantissa + steps[i], exponent)))
                return true;
    }
    return false;
}

// The preferred text that the reader turns back into exactly stored.
bool decimalReadingBack(float stored, float factor, float backFactor, double& out)
{
    float g = stored * factor;
    if (g == 0.0f || !std::isfinite(g))
        return false;
    return forEachDecimalNear(g, [&](double c) {
        if (!readsBackTo(c, backFactor, stored))
            return false;
        out = c;
        return true;
    });
}

// stored (in the record's unit) written in the file's unit with at most 8
// significant digits. The plainly rounded value does not always read back
// to stored, and then a second write would differ in the last digit. So the
// shortest nearby text that reads back is written; when none does, one that
// reads back to the nearest float neighbour of stored that has one; that
// neighbour writes the same text again, so the file is stable from the
// first write on. Zero and non-finite values are written as they are.
void writeConverted8(std::ostream& os, float stored, float factor, float backFactor)
{
    float g = stored * factor;
    double c = 0.0;
    if (g != 0.0f && std::isfinite(g)) {
        bool found = decimalReadingBack(stored, factor, backFactor, c);
        float below = stored, above = stored;
        for (int step = 0; !found && step < 16; ++step) {
            below = std::nextafter(below, -HUGE_VALF);
            above = std::nextafter(above, HUGE_VALF);
            found = decimalReadingBack(below, factor, backFactor, c) ||
                    decimalReadingBack(above, factor, backFactor, c);
        }
        if (found) {
            writeDouble8(os, c);
            return;
        }
    }
    RhWriteFloat8(os, g);
}

bool isAxisOrder(const RtIntArray& order)
{
    if (order.count != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (order[i] < 1 || order[i] > 3)
            return false;
    return true;
}

void copyFrames(RtDArray<RhCameraParams::Frame*>& to, const RtDArray<RhCameraParams::Frame*>& from)
{
    for (int i = 0; i < from.count; ++i)
        to.append(new RhCameraParams::Frame(*from[i]));
}

void writeFrameValues(RtTagWriter& w, const RtNullable<RtPoint>& translation,
                      const RtNullable<RtPoint>& rotation, const RtNullable<float>& focalLength,
                      const RtNullable<float>& fovX, const RtNullable<float>& fovY)
{
    if (translation.isSet())
        RhWriteTagUnitPoint(w, translation.value, RhUnitIn, RhUnitCm, "TRANSLATION");
    if (rotation.isSet())
        RhWriteTagUnitPoint(w, rotation.value, RhUnitRad, RhUnitDeg, "ROTATION");
    if (focalLength.isSet())
        RhWriteTagFocalLength(w, focalLength.value);
    if (fovX.isSet())
        RhWriteTagAngle(w, fovX.value, "FOV_X");
    if (fovY.isSet())
        RhWriteTagAngle(w, fovY.value, "FOV_Y");
}

}  // namespace

// ---------------------------------------------------------------------------
// Units

const RhUnit& RhUnitByCode(int code)
{
    const RhUnit* u = RhUnits;
    while (u->name && u->code != code)
        ++u;
    return *u;
}

bool RhUnitFactor(float& factor, int fromUnit, int toUnit)
{
    int fromKind = RhUnitByCode(fromUnit).kind;
    int toKind = RhUnitByCode(toUnit).kind;
    if (fromKind != toKind)
        return false;
    if (fromUnit == toUnit || fromKind == RhUnitKindNone) {
        factor = 1.0f;
    } else if (fromKind == RhUnitKindLength) {
        factor = lengthSize(fromUnit) / lengthSize(toUnit);
    } else if (fromUnit == RhUnitDeg) {
        factor = kRadiansPerDegree;
    } else {
        factor = 1.0f / kRadiansPerDegree;
    }
    return true;
}

RtStr RhRotationOrderText(const RtArray<int>& order)
{
    if (order.count == 0)
        return RtStr();
    char text[4] = {'-', '-', '-', '\0'};
    for (int i = 0; i < 3 && i < order.count; ++i) {
        switch (order[i]) {
        case 1: text[i] = 'X'; break;
        case 2: text[i] = 'Y'; break;
        case 3: text[i] = 'Z'; break;
        default: break;
        }
    }
    return RtStr(text);
}

// ---------------------------------------------------------------------------
// Keyword access

bool RhReadTagMap(std::istream& in, RhTagMap& map)
{
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(in, tag, value, nullptr, &RtGlobalStatus))
            return false;
        if (tag.isNull())
            return true;
        map.insert(std::make_pair(tag, value));
    }
}

bool RhTagValue(RtStr& out, const RhTagMap& map, const RtStr& name, bool optional)
{
    RhTagMap::size_type n = map.count(name);
    if (n == 1) {
        out = map.find(name)->second;
        return true;
    }
    if (n > 1) {
        RtAddGlobalError(RtStr("Multiple values specified for ") + name + ".");
        return false;
    }
    if (optional)
        return true;
    RtAddGlobalError(RtStr("No value specified for ") + name + ".");
    return false;
}

void RhReportInvalidValue(const RtStr& name)
{
    RtOSStream os;
    os << "Invalid value specified for " << name << ".";
    RtAddGlobalError(RtStr(os.c_str()));
}

bool RhTagInts(RtIntArray& out, int count, const RhTagMap& map, const RtStr& name, bool optional)
{
    out.freeAll();
    RtStr text;
    RhTagValue(text, map, name, optional);
    if (text.isNull()) {
        if (optional)
            return true;
        text = "";
    }
    for (;;) {
        text.trimLeft();
        if (text.length() == 0)
            break;
        int v;
        if (!RtParseInt(text, &v)) {
            RhReportInvalidValue(name);
            return false;
        }
        out.append(v);
    }
    if (optional && out.count == 0)
        return true;
    if (out.count != count) {
        RtAddGlobalError(RtStr("Wrong number of values specified for ") + name + "\n");
        return false;
    }
    return true;
}

bool RhTagFloats(RtFloatArray& out, int count, int targetUnit, int defaultUnit,
                 const RhTagMap& map, const RtStr& name, bool optional)
{
    out.freeAll();
    RtStr text;
    RhTagValue(text, map, name, optional);
    const RhUnit* given = nullptr;
    if (!text.isNull()) {
        for (;;) {
            text.trimLeft();
            if (text.length() == 0)
                break;
            for (const RhUnit* u = RhUnits; u->name; ++u) {
                if (text == u->name) {
                    given = u;
                    break;
                }
            }
            if (given)
                break;
            float v;
            if (!RtParseFloat(text, &v)) {
                RhReportInvalidValue(name);
                break;
            }
            out.append(v);
        }
    }
    if (optional && out.count == 0)
        return true;
    if (out.count != count) {
        RtAddGlobalError(number(count) + " values should have been specified for " + name +
                         ", but only " + number(out.count) + " were actually specified.");
        return false;
    }
    int unit = (given && given->code != RhUnitNone) ? given->code : defaultUnit;
    float factor = 1.0f;
    if (!RhUnitFactor(factor, unit, targetUnit)) {
        RtAddGlobalError(RtStr("Invalid units (") + textOf(RhUnitByCode(unit).name) + ") " +
                         "specified for " + name + ".");
        return false;
    }
    for (int i = 0; i < out.count; ++i)
        out[i] *= factor;
    return true;
}

bool RhTagFloat(RtNullable<float>& value, int targetUnit, int defaultUnit, const RhTagMap& map,
                const RtStr& name)
{
    RtFloatArray v;
    if (!RhTagFloats(v, 1, targetUnit, defaultUnit, map, name, true))
        return false;
    if (v.count == 1)
        value.set(v[0]);
    return true;
}

bool RhTagPoint(RtNullable<RtPoint>& point, int targetUnit, const RhTagMap& map,
                const RtStr& name, bool optional)
{
    RtFloatArray v;
    if (!RhTagFloats(v, 3, targetUnit, RhUnitNone, map, name, optional))
        return false;
    if (v.count == 3)
        point.set(RtPoint(v[0], v[1], v[2]));
    return true;
}

bool RhTagInt(int& value, const RhTagMap& map, const RtStr& name, bool optional)
{
    RtIntArray v;
    if (!RhTagInts(v, 1, map, name, optional))
        return false;
    if (v.count == 1)
        value = v[0];
    return true;
}

// ---------------------------------------------------------------------------
// Writing

void RhWriteFloat8(std::ostream& os, float value)
{
    std::streamsize old = os.precision(8);
    os << value;
    os.precision(old);
}

void RhWriteTagInt(RtTagWriter& writer, int value, const RtStr& tag)
{
    writeHead(writer, tag);
    *writer.out << value << "\n";
}

void RhWriteTagUnitFloat(RtTagWriter& writer, float value, int unit, const RtStr& tag)
{
    writeHead(writer, tag);
    std::ostream& os = *writer.out;
    os << value << " ";
    const char* name = RhUnitByCode(unit).name;
    if (!name) {
        os.setstate(std::ios::badbit);
        return;
    }
    os << name << "\n";
}

void RhWriteTagAngle(RtTagWriter& writer, float radians, const RtStr& tag)
{
    float factor = 1.0f;
    RhUnitFactor(factor, RhUnitRad, RhUnitDeg);
    RhWriteTagUnitFloat(writer, radians * factor, RhUnitDeg, tag);
}

void RhWriteTagFocalLength(RtTagWriter& writer, float inches)
{
    float factor = 1.0f;
    RhUnitFactor(factor, RhUnitIn, RhUnitMm);
    RhWriteTagUnitFloat(writer, inches * factor, RhUnitMm, "FOCAL_LENGTH");
}

void RhWriteTagUnitPoint(RtTagWriter& writer, const RtPoint& point, int fromUnit, int toUnit,
                         const RtStr& tag)
{
    std::ostream& os = *writer.out;
    float factor = 1.0f, back = 1.0f;
    const char* name = RhUnitByCode(toUnit).name;
    if (!name || !RhUnitFactor(factor, fromUnit, toUnit) || !RhUnitFactor(back, toUnit, fromUnit)) {
        os.setstate(std::ios::badbit);
        return;
    }
    writeHead(writer, tag);
    const float v[3] = {point.x, point.y, point.z};
    for (float x : v) {
        writeConverted8(os, x, factor, back);
        os << " ";
    }
    os << name << "\n";
}

// ---------------------------------------------------------------------------
// The record

RhCameraParams::RhCameraParams() {}

RhCameraParams::RhCameraParams(const RhCameraParams& other)
    : cameraAperture(other.cameraAperture),
      rotationMatrix(other.rotationMatrix),
      translation(other.translation),
      rotation(other.rotation),
      focalLength(other.focalLength),
      fovX(other.fovX),
      fovY(other.fovY),
      rotationOrder(other.rotationOrder),
      imageSize(other.imageSize)
{
    copyFrames(frames, other.frames);
}

RhCameraParams& RhCameraParams::operator=(const RhCameraParams& other)
{
    if (&other == this)
        return *this;
    cameraAperture = other.cameraAperture;
    rotationMatrix = other.rotationMatrix;
    translation = other.translation;
    rotation = other.rotation;
    focalLength = other.focalLength;
    fovX = other.fovX;
    fovY = other.fovY;
    rotationOrder = other.rotationOrder;
    imageSize = other.imageSize;
    clearFrames();
    copyFrames(frames, other.frames);
    return *this;
}

RhCameraParams::~RhCameraParams()
{
    clearFrames();
}

void RhCameraParams::clearFrames()
{
    for (int i = 0; i < frames.count; ++i)
        delete frames[i];
    frames.freeAll();
}

void RhCameraParams::read(const RtStr& path)
{
    // Checked and opened in one step: the reasons are those of the
    // readable check.
    RtInFile in(textOf(path), &RtGlobalStatus);
    if (!in.is_open())
        return;
    RtReadDataFileHeader(in, RhCameraParamsFileId, &RtGlobalStatus, kVersion);
    if (RtGlobalStatus.newestIsError())
        return;
    parse(in);
}

bool RhCameraParams::parse(std::istream& in)
{
    RhTagMap map;
    if (!RhReadTagMap(in, map))
        return false;

    RtFloatArray aperture;
    if (!RhTagFloats(aperture, 2, RhUnitIn, RhUnitNone, map, "CAMERA_APERTURE", true))
        return false;
    if (aperture.count == 2)
        cameraAperture.set(Aperture{aperture[0], aperture[1]});

    if (!RhTagPoint(translation, RhUnitIn, map, "TRANSLATION", true))
        return false;
    if (!RhTagPoint(translation, RhUnitNone, map, "POSITION", true))
        return false;
    if (!RhTagPoint(rotation, RhUnitRad, map, "ROTATION", true))
        return false;
    RtStr orderText;
    if (!RhTagValue(orderText, map, "ROTATION_ORDER", true))
        return false;

    RtIntArray size;
    if (!RhTagInts(size, 2, map, "IMAGE_SIZE", true))
        return false;
    if (size.count == 2)
        imageSize.set(ImageSize{size[0], size[1]});

    if (!RhTagFloat(focalLength, RhUnitIn, RhUnitNone, map, "FOCAL_LENGTH"))
        return false;

    RtStr matrixText;
    if (!RhTagValue(matrixText, map, "ROTATION_MATRIX", true))
        return false;
    if (!matrixText.isNull()) {
        RtISStream block(matrixText.c_str());
        RtRotMatrix m;
        for (int row = 0; row < 3; ++row) {
            RtStr line;
            line.readLine(block);
            if (line.isNull()) {
                RtAddGlobalError(RtStr("Could not read row ") + number(row + 1) + "\n");
                return false;
            }
            for (int col = 0; col < 3; ++col) {
                line.trimLeft();
                if (!RtParseFloat(line, &m.m[3 * row + col])) {
                    RhReportInvalidValue("ROTATION_MATRIX");
                    return false;
                }
            }
        }
        rotationMatrix.set(m);
    }

    if (!RhTagFloat(fovX, RhUnitRad, RhUnitDeg, map, "FOV_X"))
        return false;
    if (!RhTagFloat(fovY, RhUnitRad, RhUnitDeg, map, "FOV_Y"))
        return false;

    int baseFrame = 1;
    if (!RhTagInt(baseFrame, map, "BASE_FRAME", true))
        return false;

    rotationOrder.freeAll();
    rotationOrder.resizeFill(3, 0);
    if (orderText.isNull()) {
        rotationOrder[0] = 1;
        rotationOrder[1] = 2;
        rotationOrder[2] = 3;
    } else if (orderText.length() != 3) {
        RtAddGlobalError("Invalid value specified for ROTATION_ORDER");
        return false;
    } else {
        for (int i = 0; i < 3; ++i) {
            switch (orderText[i]) {
            case 'X': rotationOrder[i] = 1; break;
            case 'Y': rotationOrder[i] = 2; break;
            case 'Z': rotationOrder[i] = 3; break;
            default: rotationOrder[i] = 0; break;
            }
        }
    }

    auto range = map.equal_range(RtStr("FRAME"));
    bool first = true;
    for (auto it = range.first; it != range.second; ++it, first = false) {
        Frame* frame = new Frame;
        RtISStream block(textOf(it->second));
        RhTagMap frameMap;
        RhReadTagMap(block, frameMap);
        int id = 0;
        bool ok = RhTagPoint(frame->translation, RhUnitIn, frameMap, "TRANSLATION", false) &&
                  RhTagPoint(frame->rotation, RhUnitRad, frameMap, "ROTATION", false) &&
                  RhTagInt(id, frameMap, "FRAME_ID", false);
        frame->frameId = id;
        ok = ok && RhTagFloat(frame->focalLength, RhUnitIn, RhUnitNone, frameMap, "FOCAL_LENGTH") &&
             RhTagFloat(frame->fovX, RhUnitRad, RhUnitDeg, frameMap, "FOV_X") &&
             RhTagFloat(frame->fovY, RhUnitRad, RhUnitDeg, frameMap, "FOV_Y");
        if (ok) {
            // 64 bits: an id near the int limits must not overflow the shift;
            // a shifted id outside the int range is kept as 0.
            long long shifted = static_cast<long long>(id) - baseFrame + 1;
            frame->frameId = (shifted < INT_MIN || shifted > INT_MAX) ? 0 : static_cast<int32_t>(shifted);
            if (shifted < 1 || shifted > INT_MAX) {
                RtAddGlobalError("Invalid frame id.");
                ok = false;
            }
        }
        if (!ok) {
            RtStr what;
            if (frame->frameId != 0)
                what = RtStr("frame ") + number(frame->frameId);
            else if (!first && frames.count > 0)
                what = RtStr("frame after frame ") + number(frames[frames.count - 1]->frameId);
            else
                what = "first frame";
            RtAddGlobalError(RtStr("Error reading ") + what + ".");
            delete frame;
            return false;
        }
        frames.append(frame);
    }
    return true;
}

void RhCameraParams::write(const RtStr& path) const
{
    if (!RtCheckWritableFile(path))
        return;
    // The old file stays until a complete new one replaces it.
    RtSaveFile out;
    if (!out.open(textOf(path), &RtGlobalStatus)) {
        RtAddGlobalError(RtStr("Could not open ") + textOf(path) + ".");
        return;
    }
    writeBody(out.stream());
    if (!out.commit())
        RtAddGlobalError(RtStr("Could not write ") + textOf(path) + ".");
}

void RhCameraParams::writeBody(std::ostream& os) const
{
    RtWriteDataFileHeader(os, RhCameraParamsFileId.c_str(), kVersion);
    RtTagWriter w(os);

    if (cameraAperture.isSet()) {
        writeHead(w, "CAMERA_APERTURE");
        os << cameraAperture.value.width << " " << cameraAperture.value.height << " "
           << RhUnitByCode(RhUnitIn).name << "\n";
    }
    if (translation.isSet())
        RhWriteTagUnitPoint(w, translation.value, RhUnitIn, RhUnitCm, "TRANSLATION");
    if (rotation.isSet())
        RhWriteTagUnitPoint(w, rotation.value, RhUnitRad, RhUnitDeg, "ROTATION");
    if (rotationOrder.count > 0)
        w.writeValue("ROTATION_ORDER", RhRotationOrderText(rotationOrder).c_str());
    if (imageSize.isSet()) {
        writeHead(w, "IMAGE_SIZE");
        os << imageSize.value.width << " " << imageSize.value.height << "\n";
    }
    if (focalLength.isSet())
        RhWriteTagFocalLength(w, focalLength.value);
    if (rotationMatrix.isSet()) {
        putStr(os, w.indent);
        os << "ROTATION_MATRIX {\n";
        for (int row = 0; row < 3; ++row) {
            putStr(os, w.indent);
            os << "  ";
            for (int col = 0; col < 3; ++col) {
                if (col > 0)
                    os << " ";
                RhWriteFloat8(os, rotationMatrix.value.m[3 * row + col]);
            }
            os << "\n";
        }
        putStr(os, w.indent);
        os << "}\n";
    }
    if (fovX.isSet())
        RhWriteTagAngle(w, fovX.value, "FOV_X");
    if (fovY.isSet())
        RhWriteTagAngle(w, fovY.value, "FOV_Y");
    RhWriteTagInt(w, 1, "BASE_FRAME");

    for (int i = 0; i < frames.count; ++i) {
        const Frame* f = frames[i];
        putStr(os, w.indent);
        os << "FRAME {\n";
        RtStr outer = w.indent;
        w.indent = outer + "  ";
        RhWriteTagInt(w, f->frameId, "FRAME_ID");
        writeFrameValues(w, f->translation, f->rotation, f->focalLength, f->fovX, f->fovY);
        w.indent = outer;
        putStr(os, w.indent);
        os << "}\n";
    }
}

RhCameraParams::Frame* RhCameraParams::findFrame(int frameId)
{
    for (int i = 0; i < frames.count; ++i)
        if (frames[i]->frameId == frameId)
            return frames[i];
    return nullptr;
}

const RhCameraParams::Frame* RhCameraParams::findFrame(int frameId) const
{
    return const_cast<RhCameraParams*>(this)->findFrame(frameId);
}

int RhCameraParams::lastFrameId() const
{
    int last = 0;
    for (int i = 0; i < frames.count; ++i)
        if (frames[i]->frameId > last)
            last = frames[i]->frameId;
    return last;
}

RtNullable<RhCameraParams::FrameCamera> RhCameraParams::cameraAtFrame(int frameId,
                                                                       RtStatus* status) const
{
    RtNullable<RtPoint> t = translation;
    RtNullable<RtPoint> r = rotation;
    RtNullable<float> focal = focalLength;
    RtNullable<float> fx = fovX;
    RtNullable<float> fy = fovY;

    if (frameId != 0) {
        const Frame* f = findFrame(frameId);
        if (!f)
            return RtNullable<FrameCamera>();
        if (f->translation.isSet())
            t = f->translation;
        if (f->rotation.isSet())
            r = f->rotation;
        if (f->focalLength.isSet())
            focal = f->focalLength;
        if (f->fovX.isSet())
            fx = f->fovX;
        if (f->fovY.isSet())
            fy = f->fovY;
    }

    if ((!fx.isSet() || !fy.isSet()) && !cameraAperture.isSet()) {
        RtAddError(status, "If CAMERA_APERTURE is not specified, then FOV_X and FOV_Y must be specified.");
        return RtNullable<FrameCamera>();
    }
    if (!r.isSet() && !rotationMatrix.isSet()) {
        RtAddError(status, "No ROTATION or ROTATION_MATRIX specified.");
        return RtNullable<FrameCamera>();
    }
    if (!t.isSet()) {
        if (frameId > 0)
            RtAddError(status, RtStr("No ") + "translation" + " for frame " + number(frameId) + ".");
        else
            RtAddError(status, RtStr("No ") + "translation" + ".");
        return RtNullable<FrameCamera>();
    }

    FrameCamera cam;
    cam.translation = t.value;
    if (rotationMatrix.isSet()) {
        cam.rotation = rotationMatrix.value;
    } else {
        // Ids that name no axis (a misspelt order letter reads as 0) are
        // refused here rather than handed to the Euler code.
        if (!isAxisOrder(rotationOrder)) {
            RtAddError(status, "Invalid rotation order.");
            return RtNullable<FrameCamera>();
        }
        const float angles[3] = {r.value.x, r.value.y, r.value.z};
        const int order[3] = {rotationOrder[0], rotationOrder[1], rotationOrder[2]};
        RtEulerToRotMatrix(cam.rotation, angles, order);
    }

    if (cameraAperture.isSet()) {
        cam.filmBackWidth = cameraAperture.value.width;
        cam.filmBackHeight = cameraAperture.value.height;
    } else {
        cam.filmBackWidth = 2.0f * std::tan(fx.value / 2.0f);
        cam.filmBackHeight = 2.0f * std::tan(fy.value / 2.0f);
    }

    if (focal.isSet()) {
        cam.focalLength = focal.value;
    } else if (fx.isSet() && fy.isSet()) {
        cam.focalLength = 1.0f;
    } else {
        RtAddError(status, "If FOCAL_LENGTH is not specified, then FOV_X and FOV_Y must be specified.");
        return RtNullable<FrameCamera>();
    }
    return RtNullable<FrameCamera>(cam);
}
