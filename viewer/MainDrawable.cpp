#include "viewer/MainDrawable.h"

#include <cstdio>

#include "animgraphics/RagAxes.h"
#include "animgraphics/RagMaterial.h"
#include "calib/RhCalibParams.h"
#include "graphics/RgGl.h"
#include "graphics/RgGlShapes.h"
#include "viewer/Cameras.h"

namespace {

const uint32_t White = 0xFFFFFF;
const uint32_t Magenta = 0xFF00FF;
const uint32_t KnownPointColor = 0x00BF00;
const uint32_t SelectedKnownPointColor = 0x00BFBF;

void vertex(const RtPoint& p)
{
    RgGlVertex3f(p.x, p.y, p.z);
}

void line(const RtPoint& a, const RtPoint& b)
{
    RgGlBeginLineStrip();
    vertex(a);
    vertex(b);
    RgGlEndLineStrip();
}

const Camera* cameraWithId(const Cameras& cameras, int id)
{
    for (int i = 0; i < cameras.count; ++i)
        if (cameras[i]->id == id)
            return cameras[i];
    return nullptr;
}

bool contains(const RtDArray<int>& ids, int id)
{
    for (int i = 0; i < ids.count; ++i)
        if (ids[i] == id)
            return true;
    return false;
}

void drawKnownPoints(const RhCalibParams& known, const RtDArray<int>& selectedIds)
{
    const int n = known.pointCount;
    if (n <= 0)
        return;
    RtDArray<RtPoint> points;
    RtDArray<CoordSetFlags> given;
    points.resizeFill(n, RtPoint());
    given.resizeFill(n, CoordSetFlags());
    for (int i = 0; i < known.params.count; ++i) {
        const RhCalibParam* param = known.params[i];
        if (!param || !(param->isX() || param->isY() || param->isZ()))
            continue;
        const RhCalibXYZParam* xyz = static_cast<const RhCalibXYZParam*>(param);
        const int k = xyz->pointId - 1;
        if (k < 0 || k >= n)
            continue;
        if (param->isX()) {
            points[k].x = xyz->value;
            given[k].x = true;
        } else if (param->isY()) {
            points[k].y = xyz->value;
            given[k].y = true;
        } else {
            points[k].z = xyz->value;
            given[k].z = true;
        }
    }

    auto complete = [&](int k) { return given[k].x && given[k].y && given[k].z; };
    RtDArray<int> selectedComplete;
    int selectedCount = 0;
    for (int k = 0; k < n; ++k) {
        const bool selected = contains(selectedIds, k + 1);
        selectedCount += selected;
        if (!complete(k))
            continue;
        if (selected)
            selectedComplete.append(k);
        // The cube leaves no depth behind before the label is drawn, then
        // writes depth alone, so that its own cube never hides the label.
        RgGlSetDepthWriteMask(false);
        RgGlSetColor(selected ? SelectedKnownPointColor : KnownPointColor);
        RgDrawCube(points[k], 1.0f);
        RgGlSetDepthWriteMask(true);
        DrawIdLabel(k + 1, points[k]);
        RgGlSetDepthWriteMask(true);
        RgGlSetColorWriteMask(false, false, false, false);
        RgDrawCube(points[k], 1.0f);
        RgGlSetColorWriteMask(true, true, true, true);
    }
    if (selectedCount == 2 && selectedComplete.count == 2) {
        RgGlSetColor(White);
        line(points[selectedComplete[0]], points[selectedComplete[1]]);
    }
}

} // namespace

MainDrawable::MainDrawable() : cameras(nullptr), referenceCameras(nullptr), knownPoints(nullptr) {}

MainDrawable::~MainDrawable() {}

void MainDrawable::create(MainDrawable*& holder, Cameras* cameras, Cameras* referenceCameras)
{
    MainDrawable* drawable = new MainDrawable;
    if (holder != drawable)
        delete holder;
    holder = drawable;
    drawable->cameras = cameras;
    drawable->referenceCameras = referenceCameras;
}

void MainDrawable::draw(bool)
{
    if (cameras) {
        for (int i = 0; i < cameras->count; ++i) {
            const RtNullable<RtCameraFrustum> f = (*cameras)[i]->worldFrustum();
            if (!f)
                continue;
            DrawIdLabel((*cameras)[i]->id, f->eye);
            RagDrawVectorArrows(f->eye, f->halfWidth, f->halfHeight).draw();
        }
    }

    if (cameras && referenceCameras && connections.count > 0) {
        RgGlSetColor(Magenta);
        for (int i = 0; i < connections.count; ++i) {
            const RtNullable<RtPoint> a = CameraEye(*cameras, connections[i].cameraIndex);
            const RtNullable<RtPoint> b = CameraEye(*referenceCameras, connections[i].referenceIndex);
            if (a && b)
                line(*a, *b);
        }
    }

    if (referenceCameras && referenceLabels.count > 0) {
        RgGlSetColor(Magenta);
        for (int j = 0; j < referenceLabels.count; ++j) {
            if (referenceLabels[j].isNull())
                continue;
            const RtNullable<RtPoint> e = CameraEye(*referenceCameras, j);
            if (!e)
                continue;
            RgGlSetRasterPos(e->x, e->y, e->z);
            RgGlDrawText(referenceLabels[j].c_str());
        }
    }

    if (cameras) {
        for (int i = 0; i < selectedCameraIds.count; ++i) {
            const Camera* camera = cameraWithId(*cameras, selectedCameraIds[i]);
            if (!camera)
                continue;
            const RtNullable<RtCameraFrustum> f = camera->worldFrustum();
            if (f)
                DrawFrustumHighlight(*f);
        }
    }

    if (knownPoints)
        drawKnownPoints(*knownPoints, selectedKnownIds);
}

RtNullable<RtPoint> CameraEye(const Cameras& cameras, int32_t position)
{
    if (position < 0 || position >= cameras.count || !cameras[position])
        return RtNullable<RtPoint>();
    const RtNullable<RtCameraFrustum> f = cameras[position]->worldFrustum();
    if (!f)
        return RtNullable<RtPoint>();
    return RtNullable<RtPoint>(f->eye);
}

void DrawIdLabel(int32_t number, const RtPoint& at)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    RagMaterial::releaseCurrent();
    RagMaterial::applyColor(White, 255);
    RgGlSetRasterPos(at.x, at.y, at.z);
    RgGlDrawText(text);
}

void DrawFrustumHighlight(const RtCameraFrustum& frustum)
{
    RgGlSetColor(White);
    for (int k = 0; k < 4; ++k)
        line(frustum.eye, frustum.eye + (frustum.corner[k] - frustum.eye) * 100.0f);
}
