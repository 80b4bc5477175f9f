// The overlay the viewer draws over the scene for its cameras: each
// camera's id and image axes, lines from cameras to the matching reference
// cameras, labels of the unmatched reference cameras, the edges of the
// selected cameras' frustums and the known points of the calibration
// object. The document owns the drawable and rewrites its inputs. What it
// derives from the cameras (their axes as triangles, their ids, the
// highlight lines) is kept in arrays between draws and made anew whenever a
// draw finds the cameras or the selection changed, so that a frame draws
// all cameras' axes at once.
#ifndef VIEWER_MAIN_DRAWABLE_H
#define VIEWER_MAIN_DRAWABLE_H

#include <cstdint>
#include <memory>

#include "animgraphics/RagDrawable.h"
#include "base/RtArray.h"
#include "base/RtImageRegion.h"
#include "base/RtNullable.h"
#include "base/RtPoint.h"
#include "base/RtStr.h"

class Cameras;
class RhCalibParams;

// Positions of a matched pair in the current and the reference cameras.
struct CameraConnection {
    int32_t cameraIndex;
    int32_t referenceIndex;
};

// Which coordinates of a known point have been given.
struct CoordSetFlags {
    bool x = false;
    bool y = false;
    bool z = false;
};

class MainDrawable : public RagDrawable
{
public:
    MainDrawable();
    ~MainDrawable() override;

    // A new drawable with empty inputs into the holder, the one it held
    // before deleted.
    static void create(MainDrawable*& holder, Cameras* cameras, Cameras* referenceCameras);

    // Unlit, with the view's context current; not drawn while picking.
    void draw(bool pushMatrix) override;

    Cameras* cameras;           // not owned
    Cameras* referenceCameras;  // not owned; null: no reference drawing
    RtDArray<CameraConnection> connections;
    RtDArray<RtStr> referenceLabels;  // per reference camera; null when matched
    const RhCalibParams* knownPoints; // not owned; null: none
    RtDArray<int> selectedKnownIds;   // 1-based
    RtDArray<int> selectedCameraIds;

private:
    struct Batch;
    void drawCameras(Batch& batch);
    bool drawWithPatches(Batch& batch);
    void drawHighlights(Batch& batch);

    std::unique_ptr<Batch> batch_;
};

// The eye of the world frustum of the camera at that position; null for a
// camera that is not valid.
RtNullable<RtPoint> CameraEye(const Cameras& cameras, int32_t position);
// The number in white at the point; text, when given, is the number as
// printed already.
void DrawIdLabel(int32_t number, const RtPoint& at, const char* text = nullptr);
// White lines from the eye along the four frustum edges, 100 times their
// length.
void DrawFrustumHighlight(const RtCameraFrustum& frustum);

#endif
