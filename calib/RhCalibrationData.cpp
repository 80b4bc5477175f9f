/*
 * Moves camera calibrations between the file form and the working form, edits cameras and their
 * animation frames, and derives a pose and field of view for an image region. Data comes in
 * through read into a temporary file object and then fromCalFile, which loads frame 1; it goes out
 * through toCalFile, writeTo and save. The coefficient arrays hold the current state, with the
 * frames stored beside them: setFrame copies from that store and storeFrame copies back into it.
 * Derived points follow the coefficients only when updateDerivedPoints runs, so code that writes
 * dlt directly has to call it.
 */
#include "calib/RhCalibrationData.h"

#include <cmath>

#include "base/RtFile.h"
#include "base/RtInFile.h"
#include "base/RtSaveFile.h"
#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "calib/RhCalFile.h"
#include "calib/RhDlt.h"

namespace {

// A field added to the distortion has to be added here too, or operator== would miss a difference
// in it.
bool sameDistortion(const RtLensDistortion& a, const RtLensDistortion& b)
{
    // Written out so that a NaN is unequal whatever RtLensDistortion::operator== does.
    return a.radial1 == b.radial1 && a.radial2 == b.radial2 && a.radial3 == b.radial3 &&
           a.tangential1 == b.tangential1 && a.tangential2 == b.tangential2 &&
           a.centerX == b.centerX && a.centerY == b.centerY && a.scaleX == b.scaleX &&
           a.scaleY == b.scaleY;
}

// Exact comparison without tolerance. A NaN differs even from itself, so a calibration holding one
// in its coefficients does not equal its own copy.
bool sameCoefficients(const RtDArray<float>& a, const RtDArray<float>& b)
{
    if (a.count != b.count)
        return false;
    for (int j = 0; j < a.count; ++j)
        if (!(a[j] == b[j]))
            return false;
    return true;
}

// Brings a 1-based frame number into 1..count: with 5 frames, 9 becomes 5 and -2 becomes 1. A
// count of 0 still gives 1, so callers test for an empty list before they index with the result.
int clampFrame(int frame, int count)
{
    if (frame > count)
        frame = count;
    return frame < 1 ? 1 : frame;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and comparison

RhCalibrationData::RhCalibrationData() : cameraCount(0)
{
}

RhCalibrationData::RhCalibrationData(const RhCalFile_t& f) : cameraCount(0)
{
    fromCalFile(f);
}

RhCalibrationData::~RhCalibrationData()
{
}

bool RhCalibrationData::operator==(const RhCalibrationData& o) const
{
    if (cameraCount != o.cameraCount)
        return false;
    for (int i = 0; i < cameraCount; ++i) {
        if (valid[i] != o.valid[i])
            return false;
        const RtDArray<RtDArray<float>>& a = frames[i];
        const RtDArray<RtDArray<float>>& b = o.frames[i];
        if (a.count != b.count)
            return false;
        for (int f = 0; f < a.count; ++f)
            if (!sameCoefficients(a[f], b[f]))
                return false;
        if (!(extras[i].k == o.extras[i].k) ||
            !sameDistortion(extras[i].distortion, o.extras[i].distortion))
            return false;
        for (int j = 0; j < CoefficientCount; ++j)
            if (!(dlt[j][i] == o.dlt[j][i]))
                return false;
    }
    return true;
}

bool RhCalibrationData::isEmpty() const
{
    for (int i = 0; i < cameraCount; ++i)
        if (valid[i] != 0 || frames[i].count > 0)
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Size and clearing

void RhCalibrationData::setCameraCount(int n)
{
    if (n < 0)
        n = 0;
    // The old count marks where the new cameras begin. The clearing loop runs last because
    // clearCamera writes into all the arrays resized here; after shrinking it has nothing to do.
    int old = cameraCount;
    frames.resize(n);
    extras.resize(n);
    for (int j = 0; j < CoefficientCount; ++j)
        dlt[j].resizeFill(n, 0.0f);
    position.resize(n);
    xAxis.resize(n);
    yAxis.resize(n);
    zAxis.resize(n);
    lookPoint.resize(n);
    valid.resizeFill(n, 0);
    cameraCount = n;
    for (int i = old; i < n; ++i)
        clearCamera(i);
}

void RhCalibrationData::clearCamera(int camera)
{
    valid[camera] = 0;
    for (int j = 0; j < CoefficientCount; ++j)
        dlt[j][camera] = 0.0f;
    position[camera] = RtPoint();
    xAxis[camera] = RtPoint();
    yAxis[camera] = RtPoint();
    zAxis[camera] = RtPoint();
    lookPoint[camera] = RtPoint();
    extras[camera].k = 0.0f;
    extras[camera].distortion = RtLensDistortion(0.0f);
    frames[camera].freeAll();
}

// Leaves the object empty in the sense of isEmpty, although the camera count and the coefficients
// remain.
void RhCalibrationData::invalidateAll()
{
    for (int i = 0; i < cameraCount; ++i) {
        valid[i] = 0;
        frames[i].freeAll();
    }
}

// ---------------------------------------------------------------------------
// Coefficients and extra parameters

void RhCalibrationData::setDlt(int camera, const RtDArray<float>& c)
{
    // A short list would be read past its end; its missing coefficients count as 0.
    for (int j = 0; j < CoefficientCount; ++j)
        dlt[j][camera] = j < c.count ? c[j] : 0.0f;
    // The flag is set whatever the values are, even for a list of zeros. The derived points come
    // last since they are computed from the coefficients just stored; entries of c beyond the
    // eleventh are ignored.
    valid[camera] = 1;
    updateDerivedPoints(camera);
}

// Replaces the whole distortion even when k is 0, which is how it differs from applyK.
void RhCalibrationData::setK(int camera, float k)
{
    extras[camera].k = k;
    extras[camera].distortion = RtLensDistortion(k);
}

void RhCalibrationData::applyK(int camera)
{
    float k = extras[camera].k;
    // A k of 0 means the distortion is described by its own fields, so those stay as they were
    // loaded or shifted.
    if (k != 0.0f)
        extras[camera].distortion = RtLensDistortion(k);
}

void RhCalibrationData::updateAllDerivedPoints()
{
    // A camera that is not valid may have all-zero coefficients, whose matrix has no inverse, so
    // its points are left alone.
    for (int i = 0; i < cameraCount; ++i)
        if (valid[i])
            updateDerivedPoints(i);
}

void RhCalibrationData::copyCamera(int camera, const RhCalibrationData& from, int fromCamera)
{
    for (int j = 0; j < CoefficientCount; ++j)
        dlt[j][camera] = from.dlt[j][fromCamera];
    extras[camera] = from.extras[fromCamera];
    valid[camera] = from.valid[fromCamera];
    // When the source camera is not valid, the coefficients are still copied but the derived
    // points here keep their former values.
    if (valid[camera])
        updateDerivedPoints(camera);
}

// ---------------------------------------------------------------------------
// Frames

RtDArray<int> RhCalibrationData::frameIds(int camera) const
{
    RtDArray<int> ids;
    int n = frames[camera].count;
    if (n > 0) {
        ids.resizeStorage(n);
        for (int f = 0; f < n; ++f)
            ids[f] = f + 1;
    }
    return ids;
}

// The result points into this object's frame list, so don't hold it across calls that change the
// frames, such as storeFrame, setCameraCount or invalidateAll.
const RtDArray<float>* RhCalibrationData::frameCoefficients(int camera, int frame) const
{
    const RtDArray<RtDArray<float>>& list = frames[camera];
    if (list.count == 0)
        return nullptr;
    return &list[clampFrame(frame, list.count) - 1];
}

// Clamping is done per camera: frame 7 selects frame 5 of a camera with 5 frames and frame 7 of
// one with 10. Cameras without frames keep their coefficients and valid flag, and the extra
// parameters do not change with the frame.
void RhCalibrationData::setFrame(int frame)
{
    for (int i = 0; i < cameraCount; ++i) {
        const RtDArray<RtDArray<float>>& list = frames[i];
        if (list.count > 0)
            setDlt(i, list[clampFrame(frame, list.count) - 1]);
    }
}

// Copies the current coefficients into the frame store. With 3 frames, numbers 1 to 3 overwrite, 4
// appends, and 0 or 5 does nothing, so the list can't get gaps.
void RhCalibrationData::storeFrame(int camera, int frame)
{
    RtDArray<RtDArray<float>>& list = frames[camera];
    if (frame < 1 || frame > list.count + 1)
        return;
    if (frame == list.count + 1) {
        RtDArray<float> zeros;
        zeros.resizeFill(CoefficientCount, 0.0f);
        list.append(zeros);
    }
    RtDArray<float>& target = list[frame - 1];
    // A frame taken over from a file can have another length; it is brought to 11 entries before
    // the loop below writes them all.
    if (target.count != CoefficientCount)
        target.resizeFill(CoefficientCount, 0.0f);
    for (int j = 0; j < CoefficientCount; ++j)
        target[j] = dlt[j][camera];
}

// ---------------------------------------------------------------------------
// Conversions

void RhCalibrationData::fromCalFile(const RhCalFile_t& f)
{
    if (f.cameraCount > 0)
        setCameraCount(f.cameraCount);
    // With no cameras in f there is nothing to take over.
    int n = f.cameraCount > 0 ? cameraCount : 0;
    for (int i = 0; i < n; ++i) {
        // The extras have to be in place before applyK, which reads k from them and may replace
        // the distortion that came along.
        extras[i] = f.extras[i];
        applyK(i);
        frames[i] = f.frames[i];
        // Without frames, the file's still coefficients become current, and the camera counts as
        // valid once one of them is non-zero. A camera with frames is skipped here because
        // setFrame(1) below fills its coefficients and sets its flag.
        if (frames[i].count == 0) {
            int set = 0;
            for (int j = 0; j < CoefficientCount; ++j) {
                dlt[j][i] = f.dlt[j][i];
                if (f.dlt[j][i] != 0.0f)
                    set = 1;
            }
            valid[i] = set;
        }
    }
    // This serves the cameras without frames, whose coefficients were written directly above.
    // Those with frames get their points through setDlt inside setFrame.
    updateAllDerivedPoints();
    setFrame(1);
}

// Writes both the stored frames and the current coefficients, which can differ if setDlt was
// called without storeFrame. The valid flags are not passed on; fromCalFile works them out again.
void RhCalibrationData::toCalFile(RhCalFile_t& out) const
{
    out.setCameraCount(cameraCount);
    for (int i = 0; i < cameraCount; ++i) {
        out.frames[i] = frames[i];
        out.extras[i] = extras[i];
    }
    out.setDltCoefficients(dlt);
}

void RhCalibrationData::toCalFileAtFrame(RhCalFile_t* out, int frame) const
{
    if (!out)
        return;
    out->setCameraCount(cameraCount);
    for (int i = 0; i < cameraCount; ++i) {
        RtDArray<float> c;
        // A camera with frames supplies the clamped frame, padded with zeros if that is short; one
        // without supplies its current coefficients. This object's current frame is not disturbed.
        const RtDArray<float>* fc = frameCoefficients(i, frame);
        for (int j = 0; j < CoefficientCount; ++j)
            c.append(fc ? (j < fc->count ? (*fc)[j] : 0.0f) : dlt[j][i]);
        out->setCameraDlt(i, c);
        out->extras[i] = extras[i];
        out->frames[i].freeAll();
    }
}

void RhCalibrationData::writeTo(std::ostream& os) const
{
    RhCalFile_t f;
    toCalFile(f);
    f.write(os);
}

// ---------------------------------------------------------------------------
// Files

void RhCalibrationData::save(const char* path) const
{
    const char* p = path ? path : "";
    if (!RtCheckWritableFile(p, &RtGlobalStatus))
        return;
    // The old file stays until a complete new one replaces it.
    RtSaveFile out;
    if (!out.open(p, &RtGlobalStatus)) {
        RtGlobalError("Cannot create calibration file '%s'.", p);
        return;
    }
    writeTo(out.stream());
    if (!out.commit())
        RtGlobalError("Unable to write calibration file '%s'.", p);
}

void RhCalibrationData::read(std::istream& in)
{
    RhCalFile_t f;
    // Telling the file object the present count first is what lets it reject a file with a
    // different number of cameras. Reading into f rather than into this object keeps the
    // calibration intact on failure.
    f.setCameraCount(cameraCount);
    f.read(in);
    if (!RtGlobalStatus.newestIsError())
        fromCalFile(f);
}

void RhCalibrationData::read(const char* path)
{
    const char* p = path ? path : "";
    RtInFile in(p, &RtGlobalStatus, RtInFile::TypeOnly);
    if (!in.is_open()) {
        RtGlobalError("Cannot open calibration file '%s'.", p);
        return;
    }
    read(in);
    // Added after the parser's own message, so the status holds the reason as well as the file's
    // name.
    if (RtGlobalStatus.newestIsError())
        RtAddGlobalError(RtStr("Unable to read ") + p);
}

// ---------------------------------------------------------------------------
// Pose and field of view

namespace {

// The vector must not be zero, as its length is the divisor.
void normalize(RtPoint& v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    v.x /= len;
    v.y /= len;
    v.z /= len;
}

} // namespace

// The arguments need not have unit length, since the cross and dot products scale alike: (1,0,0)
// and (0,2,0) give atan2(2, 0), a right angle. Unlike an arc cosine of the dot product, this stays
// accurate for nearly parallel vectors.
float RtAngleBetweenVectors(const float a[3], const float b[3])
{
    RtPoint c;
    RtCrossProduct(c, RtPoint(a[0], a[1], a[2]), RtPoint(b[0], b[1], b[2]));
    const float cross = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return std::atan2(cross, dot);
}

// Gathers one camera's coefficients, which are stored across eleven arrays. The valid flag is not
// checked.
void RhCalibrationData::computeCameraPose(int camera, const RtImageRegion& region,
                                          RtCoordSystem& pose, float& fovX, float& fovY) const
{
    float coefficients[CoefficientCount];
    for (int j = 0; j < CoefficientCount; ++j)
        coefficients[j] = dlt[j][camera];
    RhComputeCameraPose(coefficients, region, pose, fovX, fovY);
}

void RhComputeCameraPose(const float dlt[RhCalibrationData::CoefficientCount],
                         const RtImageRegion& region, RtCoordSystem& pose, float& fovX,
                         float& fovY)
{
    // The double-precision geometry keeps the rays accurate for long lenses.
    double coefficients[RhCalibrationData::CoefficientCount];
    for (int j = 0; j < RhCalibrationData::CoefficientCount; ++j)
        coefficients[j] = dlt[j];
    RhDlt_t::Double3 geometry[4];
    RhDltCameraGeometry(coefficients, geometry);

    const float L = region.leftEdgeX, R = region.rightEdgeX;
    const float T = region.topEdgeY, B = region.bottomEdgeY;
    const float cx = 0.5f * (L + R), cy = 0.5f * (T + B);

    const RhDlt_t::Double3& pd = geometry[0];
    const RhDlt_t::Double3& xd = geometry[1];
    const RtPoint p(static_cast<float>(pd.x), static_cast<float>(pd.y), static_cast<float>(pd.z));
    RtPoint x(static_cast<float>(xd.x), static_cast<float>(xd.y), static_cast<float>(xd.z));

    // Rays through the middles of the region's four edges. Their unit length matters further down,
    // where the top and bottom rays are averaged.
    RtPoint rL = RhDltImageRayDirection(geometry, L, cy);
    RtPoint rR = RhDltImageRayDirection(geometry, R, cy);
    RtPoint rT = RhDltImageRayDirection(geometry, cx, T);
    RtPoint rB = RhDltImageRayDirection(geometry, cx, B);
    normalize(rL);
    normalize(rR);
    normalize(rT);
    normalize(rB);

    const float l3[3] = {rL.x, rL.y, rL.z}, r3[3] = {rR.x, rR.y, rR.z};
    const float t3[3] = {rT.x, rT.y, rT.z}, b3[3] = {rB.x, rB.y, rB.z};
    fovX = RtAngleBetweenVectors(l3, r3);
    fovY = RtAngleBetweenVectors(t3, b3);

    // Look along the middle of the region's vertical extent; x stays tied to
    // the image's u direction.
    RtPoint z = -0.5f * (rT + rB);
    normalize(z);
    normalize(x);
    RtPoint y;
    // x need not be perpendicular to the new z. Taking y from z and x, then x again from y and z,
    // removes x's part along z and leaves three perpendicular axes.
    RtCrossProduct(y, z, x);
    normalize(y);
    RtCrossProduct(x, y, z);
    normalize(x);

    pose = RtCoordSystem();
    // Rows are the axes followed by the position, for points written as row vectors.
    const RtPoint rows[4] = {x, y, z, p};
    for (int r = 0; r < 4; ++r) {
        pose(r, 0) = rows[r].x;
        pose(r, 1) = rows[r].y;
        pose(r, 2) = rows[r].z;
        pose(r, 3) = r == 3 ? 1.0f : 0.0f;
    }
}
