/*
 * Builds the viewer's camera list from calibration data, a camera parameters file or a view,
 * writes it back out, and poses one glyph body per camera. Data comes in through an intermediate
 * record, a DLT set or a calibration, from which new cameras are made with ids from 1 upwards. It
 * goes out through toCalibration, whose slot i stands for the camera at position i. The writers
 * first test whether the result could be read back, and afterwards warn of what the file leaves
 * out. Errors and warnings gather in the shared RtGlobalStatus, which may still hold older ones.
 */
#include "viewer/Cameras.h"

#include <cmath>
#include <sstream>
#include <unordered_set>
#include <utility>
#include <vector>

#include "animgraphics/RagAnim.h"
#include "base/RtDataFileHeader.h"

#include "base/RtStatus.h"
#include "calib/RhCalFile.h"
#include "calib/RhCameraParams.h"
#include "calib/RhDlt.h"
#include "model/RaBodyPose.h"
#include "model/RaMapping.h"
#include "model/RaModel.h"
#include "model/RaMotion.h"
#include "viewer/CameraParamsConversion.h"

void Cameras::setFromDlt(const RhDlt_t& set)
{
    // The array holds bare pointers and freeAll releases their storage alone, so the cameras are
    // deleted first, while count still tells how many there are.
    for (int i = 0; i < count; ++i)
        delete data[i];
    freeAll();
    if (set.cameraCount <= 0)
        return;
    resizeStorage(set.cameraCount);
    for (int i = 0; i < count; ++i) {
        data[i] = new Camera(i + 1, CameraGeometryFromDlt(set, i));
        data[i]->extras = set.extras[i];
        // The set may carry fewer frame counts than cameras: with 4 cameras and 2 counts, the last
        // two get 0, and saving them later gives no warning about lost frames.
        data[i]->framesRead = i < set.frameCounts.count ? set.frameCounts[i] : 0;
    }
}

void Cameras::loadCalibration(const char* path)
{
    RhDlt_t set;
    set.load(path);
    // There is no early return after load, so the old cameras are deleted even when the read
    // failed.
    setFromDlt(set);
}

void Cameras::setFromCalibration(const RhCalibrationData& calibration)
{
    // Camera by camera: going through the calibration's file and a camera
    // set copies every frame and coefficient twice.
    for (int i = 0; i < count; ++i)
        delete data[i];
    freeAll();
    if (calibration.cameraCount <= 0)
        return;
    resizeStorage(calibration.cameraCount);
    for (int i = 0; i < count; ++i) {
        data[i] = new Camera(i + 1, CameraGeometryFromCalibration(calibration, i));
        data[i]->extras = calibration.extras[i];
        data[i]->framesRead = calibration.frameCount(i);
    }
}

RhCalibrationData Cameras::toCalibration() const
{
    RhCalibrationData calibration;
    calibration.setCameraCount(count);
    for (int i = 0; i < count; ++i) {
        const Camera& camera = *data[i];
        // A skipped camera still has its slot, so an index into the calibration stays equal to the
        // position here. saveCalibration and exportCameraParams look slots up by that position.
        if (!camera.isValid())
            continue;
        calibration.setDlt(i, camera.dlt);
        calibration.extras[i] = camera.extras;
        // The calibration keeps k alone; a full distortion goes with k 0.
        calibration.applyK(i);
    }
    return calibration;
}

namespace {

// Stops at the first NaN or infinity; an empty array counts as finite.
bool finite(const RtDArray<float>& values)
{
    for (int i = 0; i < values.count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Everything the calibration file holds of the camera is finite: its
// reader refuses any other number.
bool finiteSlot(const RhCalibrationData& calibration, int32_t camera)
{
    // Coefficients are indexed by coefficient first and camera second, while frames and extras
    // below start with the camera.
    for (int j = 0; j < RhCalibrationData::CoefficientCount; ++j)
        if (!std::isfinite(calibration.dlt[j][camera]))
            return false;
    const RtDArray<RtDArray<float>>& frames = calibration.frames[camera];
    for (int f = 0; f < frames.count; ++f)
        if (!finite(frames[f]))
            return false;
    const RhCalibrationData::ExtraParameters& e = calibration.extras[camera];
    const RtLensDistortion& d = e.distortion;
    const RtImageRegion& r = e.imageRegion;
    for (float v : {e.k, d.radial1, d.radial2, d.radial3, d.tangential1, d.tangential2, d.centerX,
                    d.centerY, d.scaleX, d.scaleY, r.leftEdgeX, r.rightEdgeX, r.topEdgeY, r.bottomEdgeY})
        if (!std::isfinite(v))
            return false;
    return true;
}

// The record written as a camera parameters file reads back and converts
// to a camera, as importCameraParams takes it. The status is left as it was.
bool importable(const RhCameraParams& params)
{
    std::stringstream text;
    params.writeBody(text);
    // An error already in the status could make newestIsError true for a good record, so the
    // status is copied, cleared for the trial and put back at the end.
    const RtStatus saved(RtGlobalStatus);
    RtGlobalStatus.clear();
    RtReadDataFileHeader(text, RhCameraParamsFileId, &RtGlobalStatus, 1.0f);
    bool ok = !RtGlobalStatus.newestIsError();
    if (ok) {
        RhCameraParams back;
        back.parse(text);
        ok = !RtGlobalStatus.newestIsError();
        RhCalibrationData calibration;
        calibration.setCameraCount(1);
        // The slot in a throwaway calibration takes the converted camera; only the success of the
        // conversion matters here.
        ok = ok && setCameraFromParams(calibration, 0, back);
    }
    RtGlobalStatus = saved;
    return ok;
}

// Walks the status from the newest record to the oldest. The writers take this count before and
// after a write, and a larger one afterwards means that the write failed.
int errorCount(const RtStatus& status)
{
    int n = 0;
    for (const RtStatusRecord* r = status.newest(); r; r = r->older())
        n += r->isError();
    return n;
}

// The distortion as the calibration file holds it: k alone when k is not
// 0, so a distortion that k alone gives is nothing of its own.
bool distortionBeyondK(const RhCalibrationData::ExtraParameters& e)
{
    // With k 0.1 and a distortion equal to RtLensDistortion(0.1) the result is false; with k 0 and
    // a distortion present it is true.
    return e.hasDistortion() && !(e.k != 0.0f && e.distortion == RtLensDistortion(e.k));
}

// What slot of the calibration, written as a file, does not keep of the
// camera.
int calibrationLosses(const Camera& camera, const RhCalibrationData& calibration, int32_t slot)
{
    const RhCalibrationData::ExtraParameters& held = camera.extras;
    const RhCalibrationData::ExtraParameters& kept = calibration.extras[slot];
    int losses = 0;
    if (camera.framesRead > 0 && calibration.frameCount(slot) == 0)
        losses |= CameraLostFrames;
    // Two cases set the same bit: a k other than 0 did not arrive unchanged, or a distortion of
    // its own did not arrive whole beside a k of 0.
    if ((held.k != 0.0f && kept.k != held.k) ||
        (distortionBeyondK(held) && !(kept.k == 0.0f && kept.distortion == held.distortion)))
        losses |= CameraLostDistortion;
    if (!held.name.isNull() && (kept.name.isNull() || kept.name != held.name))
        losses |= CameraLostName;
    if (!held.imageRegion.isEmpty() && kept.imageRegion != held.imageRegion)
        losses |= CameraLostImageRegion;
    return losses;
}

}  // namespace

RtStr CameraLossText(const Camera& camera, int losses, const char* verb)
{
    const struct {
        int loss;
        const char* name;
    } parts[] = {{CameraLostFrames, "frames"},
                 {CameraLostDistortion, "distortion"},
                 {CameraLostName, "name"},
                 {CameraLostImageRegion, "image region"}};
    std::vector<const char*> names;
    for (const auto& p : parts)
        if (losses & p.loss)
            names.push_back(p.name);
    RtStr list("");
    for (size_t i = 0; i < names.size(); ++i) {
        // Three parts read "frames, distortion and name": the last separator is the word, those
        // before it are commas.
        if (i > 0)
            list += i + 1 == names.size() ? " and " : ", ";
        list += names[i];
    }
    // A single part takes the singular, except frames, whose name is already plural.
    const bool plural = names.size() > 1 || losses == CameraLostFrames;
    return CameraItemText(camera) + ": " + list + (plural ? " are not " : " is not ") + verb + ".";
}

void WarnOfCameraLosses(const std::vector<std::pair<const Camera*, int>>& losses, const char* verb)
{
    // The test comes before the decrement, so the unsigned index stops at 0 and an empty list runs
    // no round.
    for (size_t i = losses.size(); i-- > 0;)
        if (losses[i].second != 0)
            RtAddGlobalWarning(CameraLossText(*losses[i].first, losses[i].second, verb));
}

void Cameras::saveCalibration(const char* path) const
{
    const RhCalibrationData calibration = toCalibration();
    for (int i = 0; i < count; ++i) {
        if (!finiteSlot(calibration, i)) {
            RtAddGlobalError(CameraItemText(*data[i]) +
                             " has values that are not finite; the calibration was not saved.");
            return;
        }
    }
    // Errors of earlier work may still stand in the status, so only a rise in their number shows
    // that this write failed. In that case no loss warnings follow, as they would describe a file
    // that was not written.
    const int errors = errorCount(RtGlobalStatus);
    calibration.save(path);
    if (errorCount(RtGlobalStatus) > errors)
        return;
    std::vector<std::pair<const Camera*, int>> losses;
    for (int i = 0; i < count; ++i)
        losses.emplace_back(data[i], calibrationLosses(*data[i], calibration, i));
    WarnOfCameraLosses(losses, "saved");
}

void Cameras::exportCameraParams(const char* path, int32_t index) const
{
    // The position is tested before it indexes either the calibration or the cameras.
    if (index < 0 || index >= count) {
        RtStr message;
        message.format("No camera at position %d.", int(index));
        RtAddGlobalError(message);
        return;
    }
    const RhCalibrationData calibration = toCalibration();
    // Without a region the fields of view of a 0 x 0 image are not finite:
    // take them over 640 x 480, as the camera set writer does.
    const bool noRegion = calibration.extras[index].imageRegion.isEmpty();
    RhCameraParams params;
    if (calibration.isValid(index)) {
        CameraParamsFromCalibration(params, calibration, RtNullable<float>(), noRegion ? 640 : 0,
                                    noRegion ? 480 : 0, index, -1, -1);
        // A stored size of 0 x 0 tells importCameraParams to work the region out from the fields
        // of view instead of from a size in pixels.
        params.imageSize = RhCameraParams::ImageSize{0, 0};
    }
    // A file its import refuses is not written, and an old one stays.
    if (!calibration.isValid(index) || !importable(params)) {
        RtAddGlobalError(CameraItemText(*data[index]) +
                         " has no valid calibration; its parameters were not exported.");
        return;
    }
    const int errors = errorCount(RtGlobalStatus);
    params.write(path);
    // The file could hold frames of poses, but the camera keeps none.
    if (errorCount(RtGlobalStatus) == errors && data[index]->framesRead > 0)
        WarnOfCameraLosses({{data[index], CameraLostFrames}}, "exported");
}

void Cameras::importCameraParams(const char* path)
{
    RhCameraParams params;
    params.read(path);
    if (RtGlobalStatus.newestIsError())
        return;
    RhCalibrationData calibration;
    calibration.setCameraCount(1);
    // Both failure returns lie before setFromCalibration, so the present cameras stay when the
    // file cannot be used.
    if (!setCameraFromParams(calibration, 0, params))
        return;
    if (params.imageSize.isSet() && params.imageSize->width == 0 && params.imageSize->height == 0) {
        RtImageRegion& region = calibration.extras[0].imageRegion;
        // The two fields of view together are preferred. If either is absent, the aperture gives
        // only a ratio of width to height, 1.5 for 36 by 24, and without an aperture the region is
        // reset to its default.
        if (params.fovX.isSet() && params.fovY.isSet())
            region = ImageRegionForFieldsOfView(params.fovX.get(), params.fovY.get());
        else if (!params.cameraAperture.isSet())
            region = RtImageRegion();
        else
            region = ImageRegionForAspect(params.cameraAperture->width / params.cameraAperture->height);
    }
    setFromCalibration(calibration);
}

void Cameras::addCameraFromView(const RtCoordSystem& viewPose)
{
    RhCameraParams params;
    params.rotationMatrix = viewPose.getRotation();
    params.translation = viewPose.translation();
    // The value is a quarter of pi, so the angles are in radians; equal fields of view go with the
    // square image below.
    params.fovX = 0.7853982f;
    params.fovY = 0.7853982f;
    params.imageSize = RhCameraParams::ImageSize{512, 512};
    RhCalibrationData calibration;
    calibration.setCameraCount(1);
    setCameraFromParams(calibration, 0, params);

    // The camera is made in a temporary collection, where it gets id 1; appendCopies then gives
    // the copy another id if 1 is taken here.
    Cameras made;
    made.setFromCalibration(calibration);
    appendCopies(made);
    // Deletes the temporary camera, because the destructor of a collection releases only the
    // pointer storage.
    made.setFromDlt(RhDlt_t());
}

RtDArray<Camera*> Cameras::insertCopies(int32_t position, const Cameras& source)
{
    // Starting from 0 makes the first id given out at least 1, even for an empty collection or one
    // with negative ids.
    int64_t largest = 0;
    std::unordered_set<int32_t> ids;
    for (int i = 0; i < count; ++i) {
        ids.insert(data[i]->id);
        if (data[i]->id > largest)
            largest = data[i]->id;
    }
    int64_t nextId = largest + 1;

    if (position < 0)
        position = 0;
    if (position > count)
        position = count;
    RtDArray<Camera*> inserted;
    if (source.count == 0)
        return inserted;
    inserted.resizeStorage(source.count);
    // The source may be this collection, which the insertion shifts.
    const RtDArray<Camera*> from(source);
    // The gap is opened once with null pointers and then filled, so the cameras behind it move a
    // single time.
    insert(position, from.count, nullptr);
    for (int i = 0; i < from.count; ++i) {
        Camera* copy = new Camera(*from[i]);
        data[position + i] = copy;
        // With ids 1, 2 and 5 present, copies of cameras 2 and 6 get 6 and 7: 2 is taken and
        // receives the first id above 5, which in turn makes 6 taken for the next copy.
        if (ids.count(copy->id))
            copy->id = static_cast<int32_t>(nextId++);
        ids.insert(copy->id);
        inserted[i] = copy;
    }
    return inserted;
}

RtDArray<Camera*> Cameras::appendCopies(const Cameras& source)
{
    return insertCopies(count, source);
}

void Cameras::updateGlyphAnimation(RagAnim& anim) const
{
    RaMapping* mapping = anim.mapping();
    RaMotion* motion = anim.motion();
    if (!mapping || !motion)
        return;
    const int n = count;

    mapping->clear();
    for (int k = 0; k < n; ++k) {
        const int id = data[k]->id;
        // The model has no body for other ids, and the mapping would
        // keep a slot for every id up to this one.
        if (id < 1 || id > RaModel::MaxBodyId)
            continue;
        // Variables go by position, not by id, and count from 1: the camera at position 2 has 13
        // to 18. A camera skipped above leaves its six unused, so those of later cameras do not
        // shift.
        const int b = 1 + 6 * k;
        RaUnlockedBodyMap* map = new RaUnlockedBodyMap;
        map->bodyId = id;
        map->appendTransform(1, b);
        map->appendTransform(2, b + 1);
        map->appendTransform(3, b + 2);
        map->appendTransform(6, b + 3);
        map->appendTransform(5, b + 4);
        map->appendTransform(4, b + 5);
        mapping->adoptBodyMap(map);
    }
    mapping->numSysVars = 6 * n;

    RaFrame* frame = motion->frames.count > 0 ? motion->frames[0] : nullptr;
    if (frame) {
        // The frame needs room for all 6n variables before the poses are written into it.
        frame->setNumVars(6 * n);
        RaPoseFitOptions options;
        options.report = false;
        options.rotationTolerance = 0.1f;
        options.translationTolerance = 0.1f;
        for (int k = 0; k < n; ++k) {
            // A camera whose id was skipped above has no map, and its pose is not written.
            const RaUnlockedBodyMap* map = mapping->bodyMap(data[k]->id);
            if (map)
                RaSetBodyPose(data[k]->pose, *frame, RaBodyMapRef(map, &mapping->filter), nullptr, options);
        }
    }

    motion->setNumVars(6 * n);
    // The body data is rebuilt only after the mapping and the motion both have their new number of
    // variables.
    anim.rebuildBodyData();
    anim.setMapping(mapping);
}
