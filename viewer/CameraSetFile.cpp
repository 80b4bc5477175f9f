#include "viewer/CameraSetFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/RtDataFileHeader.h"
#include "base/RtFile.h"
#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "base/RtSaveFile.h"
#include "base/RtStatus.h"
#include "calib/RhCameraParams.h"
#include "viewer/Camera.h"
#include "viewer/Cameras.h"

const RtStr CameraSetFileId("Korvo Studios Camera Set File");

namespace {

const float kVersion = 1.0f;

RtStr numberText(int64_t n)
{
    RtStr s;
    s.format("%lld", static_cast<long long>(n));
    return s;
}

const char* textOf(const char* s)
{
    return s ? s : "";
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading

TagFileStream::TagFileStream(const char* path, const char* id, float version)
{
    // Checked and opened in one step: the reasons are those of the
    // readable check.
    if (!open(textOf(path), &RtGlobalStatus)) {
        if (!RtGlobalStatus.newestIsError())
            RtAddGlobalError(RtStr("Could not open ") + textOf(path) + ".");
        return;
    }
    RtReadDataFileHeader(*this, RtStr(id), &RtGlobalStatus, version);
}

namespace {

// A block as a stream or as an entry of a text reader.
template <class Block>
bool readEntry(Block& block, int32_t index, RhCalibrationData& calibration, int64_t framesBefore)
{
    RhCameraParams params;
    if (!params.parse(block)) {
        RtAddGlobalError(RtStr("Could not read camera ") + numberText(int64_t(index) + 1) + "\n");
        return false;
    }
    // The calibration grows by halves, not by one camera per block, so that
    // reading stays linear; readBody cuts it back to the cameras read.
    if (calibration.cameraCount < index + 1)
        calibration.setCameraCount(index + 1 + calibration.cameraCount / 2);
    if (!setCameraFromParams(calibration, index, params, framesBefore)) {
        RtAddGlobalError(RtStr("Error in camera ") + numberText(int64_t(index) + 1) + "\n");
        return false;
    }
    // The block reader goes on past a value it refuses (a unit it does not
    // know, say); its error on the chain still refuses the file.
    return !RtGlobalStatus.newestIsError();
}

// next(index, framesBefore) reads the next entry into camera index: -1
// after an error, 0 at the end, 1 for a camera read.
template <class Next>
bool readBody(RhCalibrationData& calibration, Next next)
{
    int32_t count = 0;
    int64_t frames = 0;
    for (;;) {
        const int read = next(count, frames);
        if (read < 0)
            return false;
        if (read == 0)
            break;
        frames += calibration.frameCount(count);
        ++count;
    }
    calibration.setCameraCount(count);
    return true;
}

}  // namespace

bool ReadCameraSetEntry(Cameras&, std::istream& block, int32_t index,
                        RhCalibrationData& calibration, int64_t framesBefore)
{
    return readEntry(block, index, calibration, framesBefore);
}

bool ReadCameraSetEntry(Cameras&, const RtTagEntry& block, int32_t index,
                        RhCalibrationData& calibration, int64_t framesBefore)
{
    return readEntry(block, index, calibration, framesBefore);
}

bool ReadCameraSetBody(Cameras&, std::istream& in, RhCalibrationData& calibration)
{
    return readBody(calibration, [&](int32_t index, int64_t framesBefore) {
        RtStr tag, value;
        if (!RtReadTag(in, tag, value, nullptr, &RtGlobalStatus))
            return -1;
        if (tag.isNull())
            return 0;
        if (tag != "CAMERA") {
            RtAddGlobalError(RtStr("Unknown tag ") + tag + ".");
            return -1;
        }
        RtISStream block(value.isNull() ? "" : value.c_str());
        return readEntry(block, index, calibration, framesBefore) ? 1 : -1;
    });
}

bool ReadCameraSetBody(Cameras& cameras, std::string_view text, RhCalibrationData& calibration)
{
    RtTagTextReader reader(text, RtTagTextReader::InPlace);
    if (reader.text().size() != text.size()) {
        // The text reader stops at a zero byte, the stream does not.
        RtTextViewStream rest(text);
        return ReadCameraSetBody(cameras, rest, calibration);
    }
    return readBody(calibration, [&](int32_t index, int64_t framesBefore) {
        RtTagEntry entry;
        if (!reader.read(entry, &RtGlobalStatus))
            return -1;
        if (!entry.found)
            return 0;
        if (entry.tag != "CAMERA") {
            RtAddGlobalError(RtStr("Unknown tag ") + RtStr(entry.tag.data(), int(entry.tag.size())) + ".");
            return -1;
        }
        return readEntry(entry, index, calibration, framesBefore) ? 1 : -1;
    });
}

void Cameras::readCameraSet(const char* path)
{
    TagFileStream in(path, CameraSetFileId.c_str(), kVersion);
    if (RtGlobalStatus.newestIsError())
        return;
    // Read in one piece and walked in place.
    std::string storage;
    const std::string_view text = RtReadRest(in, storage);
    RhCalibrationData calibration;
    if (ReadCameraSetBody(*this, text, calibration))
        setFromCalibration(calibration);
}

// ---------------------------------------------------------------------------
// Writing

CameraSetWriter::CameraSetWriter(RtTextOut& out)
    : out_(out), number_(std::ios_base::dec | std::ios_base::skipws, 6, std::locale::classic())
{
}

void CameraSetWriter::beginLine(std::string_view tag)
{
    out_ << std::string_view(indent) << tag;
}

void CameraSetWriter::number(double value)
{
    out_.put(number_, value);
}

void CameraSetWriter::degrees(float radians)
{
    number(radians / 3.1415926536 * 180.0);
}

namespace {

// The written degrees of a field of view (radians), read back as the camera
// block reader does it, give a projection.
bool fieldOfViewReadsBack(float radians, const RtNumberFormat& format)
{
    const double degrees = radians / 3.1415926536 * 180.0;
    if (degrees >= 1e-3 && degrees <= 179.99)
        return true;
    if (!std::isfinite(degrees))
        return false;
    char text[RtNumberTextRoom];
    std::string_view view(text, size_t(format.put(text, text + sizeof text, degrees) - text));
    float value = 0.0f, factor = 1.0f;
    if (!RtParseFloat(view, &value) || !RhUnitFactor(factor, RhUnitDeg, RhUnitRad))
        return false;
    return FieldOfViewInRange(value * factor);
}

// Every number of the pose is finite and the block holding it reads back
// as a camera. Six digits keep a finite float finite.
template <class Pose>
bool poseReadsBack(const Pose& p, const RtNumberFormat& format)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(p.pose(r, c)))
                return false;
    for (float a : p.rotation)
        if (!std::isfinite(a))
            return false;
    return std::isfinite(p.aspectRatio) && fieldOfViewReadsBack(p.fovX, format) &&
           fieldOfViewReadsBack(p.fovY, format);
}

}  // namespace

std::vector<int32_t> CameraSetWriter::writeCameras(const RhCalibrationData& calibration)
{
    std::vector<int32_t> leftOut;
    int32_t written = 0;
    for (int i = 0; i < calibration.cameraCount; ++i) {
        CameraPoseParameters pose;
        if (calibration.isValid(i))
            cameraPoseParameters(calibration, i, 640, 480, pose);
        if (!calibration.isValid(i) || !poseReadsBack(pose, number_)) {
            leftOut.push_back(i);
            continue;
        }
        beginLine("CAMERA {\n");
        indent += "  ";
        beginLine("ID: ");
        out_.put(number_, static_cast<int>(++written));
        out_.endLine();
        writePose(pose);
        indent.resize(indent.size() - 2);
        beginLine("}");
        out_.endLine();
    }
    return leftOut;
}

// The text between the numbers of a CAMERA block at one indent.
struct CameraSetWriter::Layout {
    explicit Layout(const std::string& indent)
    {
        const std::string in = indent + "  ";
        open = indent + "CAMERA {\n" + in + "ID: ";
        position = "\n" + in + "POSITION: ";
        matrix = "\n" + in + "ROTATION_MATRIX {\n" + in + "  ";
        row = "\n" + in + "  ";
        rotation = "\n" + in + "}\n" + in + "ROTATION: ";
        aspect = "DEG\n" + in + "ROTATION_ORDER: XYZ\n" + in + "ASPECT_RATIO: ";
        fovX = "\n" + in + "FOV_X: ";
        fovY = "\n" + in + "FOV_Y: ";
        close = "\n" + indent + "}";
        // With the id, the 19 numbers and a blank after each.
        blockSize = open.size() + position.size() + matrix.size() + 2 * row.size() + rotation.size() +
                    aspect.size() + fovX.size() + fovY.size() + close.size() +
                    20 * (RtNumberTextRoom + 1);
    }

    std::string open, position, matrix, row, rotation, aspect, fovX, fovY, close;
    size_t blockSize;
};

namespace {

char* appendText(char* p, const std::string& s)
{
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

}  // namespace

std::vector<int32_t> CameraSetWriter::writeCameras(const Cameras& cameras)
{
    std::vector<int32_t> leftOut;
    int32_t written = 0;
    const Layout layout(indent);
    // Each block is composed here, then handed on whole.
    std::string block(layout.blockSize, '\0');
    const RtImageRegion noRegion = RtImageRegionForImageSize(640, 480);
    const int32_t n = RhCalibrationData::CoefficientCount;
    for (int i = 0; i < cameras.count; ++i) {
        const Camera& camera = *cameras[i];
        if (!camera.isValid()) {
            leftOut.push_back(i);
            continue;
        }
        // As toCalibration leaves the camera: a short list padded with zeros.
        float coefficients[n] = {};
        const int32_t given = camera.dlt.count < n ? camera.dlt.count : n;
        for (int j = 0; j < given; ++j)
            coefficients[j] = camera.dlt[j];
        const RtImageRegion* region =
            camera.extras.imageRegion.isEmpty() ? &noRegion : &camera.extras.imageRegion;
        CameraPose pose;
        cameraPoseOverRegion(coefficients, *region, pose);
        if (!poseReadsBack(pose, number_)) {
            leftOut.push_back(i);
            continue;
        }
        writeCamera(layout, &block[0], ++written, pose);
    }
    return leftOut;
}

void CameraSetWriter::writeCamera(const Layout& l, char* block, int32_t id, const CameraPose& p)
{
    // The format is the default notation: a number always fits its room.
    char* const last = block + l.blockSize;
    char* at = appendText(block, l.open);
    at = number_.put(at, last, static_cast<int>(id));
    auto value = [&](double v) { at = number_.put(at, last, v); };
    auto angle = [&](float radians) { value(radians / 3.1415926536 * 180.0); };
    at = appendText(at, l.position);
    value(double(p.pose(3, 0)));
    *at++ = ' ';
    value(double(p.pose(3, 1)));
    *at++ = ' ';
    value(double(p.pose(3, 2)));
    at = appendText(at, l.matrix);
    for (int r = 0; r < 3; ++r) {
        if (r > 0)
            at = appendText(at, l.row);
        value(double(p.pose(r, 0)));
        *at++ = ' ';
        value(double(p.pose(r, 1)));
        *at++ = ' ';
        value(double(p.pose(r, 2)));
    }
    at = appendText(at, l.rotation);
    for (int k = 0; k < 3; ++k) {
        angle(p.rotation[k]);
        *at++ = ' ';
    }
    at = appendText(at, l.aspect);
    value(double(p.aspectRatio));
    at = appendText(at, l.fovX);
    angle(p.fovX);
    at = appendText(at, l.fovY);
    angle(p.fovY);
    at = appendText(at, l.close);
    out_ << std::string_view(block, size_t(at - block));
    out_.endLine();
}

void CameraSetWriter::writePose(const CameraPoseParameters& p)
{
    const RtPoint t = p.pose.translation();
    beginLine("POSITION: ");
    number(double(t.x));
    out_ << ' ';
    number(double(t.y));
    out_ << ' ';
    number(double(t.z));
    out_.endLine();

    beginLine("ROTATION_MATRIX {\n");
    for (int r = 0; r < 3; ++r) {
        beginLine("  ");
        for (int c = 0; c < 3; ++c) {
            if (c > 0)
                out_ << ' ';
            number(double(p.pose(r, c)));
        }
        out_.endLine();
    }
    beginLine("}");
    out_.endLine();

    beginLine("ROTATION: ");
    for (int k = 0; k < 3; ++k) {
        degrees(p.rotation[k]);
        out_ << ' ';
    }
    out_ << "DEG";
    out_.endLine();

    beginLine("ROTATION_ORDER: ");
    const RtStr order = RhRotationOrderText(p.rotationOrder);
    if (!order.isNull())
        out_ << std::string_view(order.c_str(), size_t(order.length()));
    out_.endLine();

    beginLine("ASPECT_RATIO: ");
    number(double(p.aspectRatio));
    out_.endLine();
    beginLine("FOV_X: ");
    degrees(p.fovX);
    out_.endLine();
    beginLine("FOV_Y: ");
    degrees(p.fovY);
    out_.endLine();
}

void Cameras::writeCameraSet(const char* path) const
{
    const char* p = textOf(path);
    if (!RtCheckWritableFile(p))
        return;
    // The old file stays until a complete new one replaces it.
    RtSaveFile out;
    if (out.open(p, &RtGlobalStatus)) {
        RtWriteDataFileHeader(out.stream(), CameraSetFileId.c_str(), kVersion);
        std::vector<int32_t> leftOut;
        {
            RtTextOut text(out.stream());
            CameraSetWriter writer(text);
            leftOut = writer.writeCameras(*this);
        }
        if (out.commit()) {
            // Its blocks could hold frames of poses, but the cameras keep none.
            std::vector<std::pair<const Camera*, int>> losses;
            for (int i = 0; i < count; ++i)
                if (data[i]->framesRead > 0 && std::find(leftOut.begin(), leftOut.end(), i) == leftOut.end())
                    losses.emplace_back(data[i], CameraLostFrames);
            WarnOfCameraLosses(losses, "exported");
            // A camera the file cannot hold would make the whole set unreadable.
            for (int32_t i : leftOut)
                RtAddGlobalWarning(CameraItemText(*data[i]) + " has no valid calibration and was not written.");
            return;
        }
    }
    RtAddGlobalError(RtStr("Could not create ") + p + ".");
}
