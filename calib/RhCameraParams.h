// The camera parameters file (.cpf): one camera described by physical
// parameters (film aperture, position, orientation, image size, focal length
// and fields of view), optionally animated by per-frame blocks. Lengths are
// held in inches and angles in radians whatever unit the file used.
#ifndef RH_CAMERA_PARAMS_H
#define RH_CAMERA_PARAMS_H

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtIntArray.h"
#include "base/RtNullable.h"
#include "base/RtPoint.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"
#include "base/RtTagWriter.h"

struct RtTagEntry;

// "Korvo Studios Camera Parameters File".
extern const RtStr RhCameraParamsFileId;

// ---- Units ----

enum {
    RhUnitNone = 0,
    RhUnitDeg = 1,
    RhUnitRad = 2,
    RhUnitIn = 3,
    RhUnitCm = 4,
    RhUnitMm = 5
};

enum {
    RhUnitKindNone = 0,
    RhUnitKindLength = 1,
    RhUnitKindAngle = 2
};

struct RhUnit {
    const char* name;
    int32_t code;
    int32_t kind;
};

// IN, MM, CM, RAD, DEG, NONE, then a row with a null name.
extern const RhUnit RhUnits[];

// The row of a code; the end row (null name, kind 0) when there is none.
const RhUnit& RhUnitByCode(int code);

// Factor taking a value in fromUnit to toUnit, in single precision. False,
// with factor untouched, when the two units measure different kinds.
bool RhUnitFactor(float& factor, int fromUnit, int toUnit);

// "XYZ"-style text of the first three ids ('-' for an id that is no axis, or
// a missing one); null for an empty order.
RtStr RhRotationOrderText(const RtArray<int>& order);

// ---- Keyword access ----
// Every message goes to RtGlobalStatus.

typedef std::multimap<RtStr, RtStr> RhTagMap;

// Every entry up to the end of input (true) or a syntax error (false). Equal
// tags keep their file order; a block's value is its content text.
bool RhReadTagMap(std::istream& in, RhTagMap& map);

// The single value of name. Absent and optional leaves out untouched and
// answers true.
bool RhTagValue(RtStr& out, const RhTagMap& map, const RtStr& name, bool optional);

// count integers of name.
bool RhTagInts(RtIntArray& out, int count, const RhTagMap& map, const RtStr& name,
               bool optional);

// count floats of name, optionally followed by a unit name, converted to
// targetUnit. Values without a unit are in defaultUnit.
bool RhTagFloats(RtFloatArray& out, int count, int targetUnit, int defaultUnit,
                 const RhTagMap& map, const RtStr& name, bool optional);

// Optional single float; value is set only when one was read.
bool RhTagFloat(RtNullable<float>& value, int targetUnit, int defaultUnit,
                const RhTagMap& map, const RtStr& name);
// Three floats, unitless values in "NONE".
bool RhTagPoint(RtNullable<RtPoint>& point, int targetUnit, const RhTagMap& map,
                const RtStr& name, bool optional);
bool RhTagInt(int& value, const RhTagMap& map, const RtStr& name, bool optional);

void RhReportInvalidValue(const RtStr& name);

// ---- Writing ----
// Each writes one line: indent, tag, ": ", the values, a line feed.

void RhWriteTagInt(RtTagWriter& writer, int value, const RtStr& tag);
// The value in the stream's precision and the unit's name; an unknown unit
// sets the stream's bad state.
void RhWriteTagUnitFloat(RtTagWriter& writer, float value, int unit, const RtStr& tag);
// In "DEG".
void RhWriteTagAngle(RtTagWriter& writer, float radians, const RtStr& tag);
// "FOCAL_LENGTH" in "MM".
void RhWriteTagFocalLength(RtTagWriter& writer, float inches);
// Each coordinate converted from -> to with at most 8 significant digits
// and a blank, then the name of to. Of the texts next to the converted value
// the shortest that reads back to the stored value is written, so a written
// file reads back and writes again unchanged.
void RhWriteTagUnitPoint(RtTagWriter& writer, const RtPoint& point, int fromUnit, int toUnit,
                         const RtStr& tag);
// One float with precision 8; the stream's precision is restored.
void RhWriteFloat8(std::ostream& os, float value);

// ---- The record ----

class RhCameraParams {
public:
    struct Aperture {
        float width;
        float height;
        bool operator==(const Aperture& o) const { return width == o.width && height == o.height; }
    };

    struct ImageSize {
        int32_t width;
        int32_t height;
        bool operator==(const ImageSize& o) const { return width == o.width && height == o.height; }
    };

    // Values of one frame that replace the base ones.
    class Frame {
    public:
        Frame() : frameId(0) {}

        int32_t frameId;   // 1-based after reading
        RtNullable<RtPoint> translation;
        RtNullable<RtPoint> rotation;
        RtNullable<float> focalLength;
        RtNullable<float> fovX;
        RtNullable<float> fovY;
    };

    // The effective camera at one frame.
    struct FrameCamera {
        RtPoint translation;
        RtRotMatrix rotation;
        float filmBackWidth;
        float filmBackHeight;
        float focalLength;
    };

    RhCameraParams();
    // Copies own copies of the frames.
    RhCameraParams(const RhCameraParams& other);
    RhCameraParams& operator=(const RhCameraParams& other);
    ~RhCameraParams();

    // Failures go on RtGlobalStatus; callers test its newest record.
    void read(const RtStr& path);
    // The keyword part, after the header; false at the first failure, with
    // the fields read so far kept.
    bool parse(std::istream& in);
    // The same of a block entry that an RtTagTextReader read, as parse of a
    // stream of the block's value does, without copying the block.
    bool parse(const RtTagEntry& block);

    // Failures, a failed write among them, go on RtGlobalStatus.
    void write(const RtStr& path) const;
    void writeBody(std::ostream& os) const;

    // Frame 0 is the base values. An id no frame has gives an unset result
    // without a message; other failures are recorded on status.
    RtNullable<FrameCamera> cameraAtFrame(int frameId, RtStatus* status) const;

    Frame* findFrame(int frameId);
    const Frame* findFrame(int frameId) const;
    // The largest frame id, 0 when there is no frame with a positive id.
    int lastFrameId() const;

    // Deletes the frames.
    void clearFrames();

    RtNullable<Aperture> cameraAperture;      // inches
    RtNullable<RtRotMatrix> rotationMatrix;   // row-major
    RtNullable<RtPoint> translation;          // inches
    RtNullable<RtPoint> rotation;             // radians about x, y, z
    RtNullable<float> focalLength;            // inches
    RtNullable<float> fovX;                   // radians
    RtNullable<float> fovY;                   // radians
    RtIntArray rotationOrder;                 // axis ids, 1 = X, 2 = Y, 3 = Z
    RtNullable<ImageSize> imageSize;          // pixels
    RtDArray<RhCameraParams::Frame*> frames;  // owned
};

#endif
