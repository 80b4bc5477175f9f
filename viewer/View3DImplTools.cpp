// The View, Tools, Options and Help commands, and the known points of the
// "Knowns" tab: their coordinates, distances and highlights.
#include <cmath>
#include <cstdint>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagSceneManip.h"
#include "base/RtList.h"
#include "viewer/AppMain.h"
#include "viewer/KnownPropertyWidgets.h"
#include "viewer/KnownsList.h"
#include "viewer/MainDrawable.h"
#include "viewer/RaguFloorDialog.h"
#include "viewer/RtTextValidator.h"
#include "viewer/RuList.h"
#include "viewer/RuTabBox.h"
#include "viewer/View3DImpl.h"

namespace {

// Reverses IdData: the list's data pointers are known ids in disguise, and nothing is
// dereferenced.
RtDArray<int> SelectedKnownIds(const RuList& list)
{
    const RtDArray<void*> data = list.selectedDataArray();
    RtDArray<int> ids;
    for (int i = 0; i < data.count; ++i)
        ids.append(static_cast<int>(reinterpret_cast<intptr_t>(data[i])));
    return ids;
}

}  // namespace

// ---- View ----

void View3D::View3DImpl::aimAtCenter()
{
    RagSceneManip& scene = widgets().sceneManip();
    // Gathers only the direct children of body 0, not their descendants. Without a model or a root
    // body the list stays empty.
    RtList<RagBody*> bodies;
    if (RagModel* model = scene.model())
        if (RagBody* root = model->body(0))
            for (int i = 0; i < root->numChildren(); ++i)
                if (RagBody* body = static_cast<RagBody*>(root->child(i)))
                    bodies.append(body);
    scene.setRotationCenterToBodies(&scene, bodies);
    bodies.deleteAll();
    scene.centerOnRotationCenter();
    scene.redraw();
}

void View3D::View3DImpl::aimAtSelected()
{
    RagSceneManip& scene = widgets().sceneManip();
    const RtStr tab = widgets().tabBox().currentTabName();
    // The Cameras tab aims at the selected body; any other tab, or none, aims at the selected
    // known points.
    if (tab.isNull() || !(tab == "Cameras")) {
        const RtDArray<int> ids = SelectedKnownIds(widgets().knownsList().list());
        RtPoint sum(0, 0, 0);
        int found = 0;
        for (int i = 0; i < ids.count; ++i) {
            RtPoint p;
            // A point with a missing coordinate is left out of both the sum and the count, so it
            // does not pull the mean towards zero.
            if (knownPointPosition(ids[i], &p)) {
                sum = sum + p;
                ++found;
            }
        }
        if (found == 0)
            return;
        // Aims at the mean of the points: x values of 0 and 4 give 2. The return above keeps found
        // from being zero here.
        scene.setRotationCenter(RtPoint(sum.x / found, sum.y / found, sum.z / found));
        scene.centerOnRotationCenter();
        redrawScene();
        return;
    }
    if (!scene.hasSelection() || !scene.currentAnim() || !scene.currentBody())
        return;
    // Filled in by the call below; if the body gives no centre, the view stays where it is.
    bool found = false;
    scene.setRotationCenterToBody(scene.currentAnim(), scene.currentBody(), found);
    if (!found)
        return;
    scene.centerOnRotationCenter();
    redrawScene();
}

void View3D::View3DImpl::aimAtCenterCommand()
{
    aimAtCenter();
}

void View3D::View3DImpl::aimAtSelectedCommand()
{
    aimAtSelected();
}

// ---- Tools, Options, Help ----

void View3D::View3DImpl::showVisibilityLattice()
{
    VisibilityLatticeWindow& window = widgets().visibilityLatticeWindow();
    // The window is created on first use and then reused; the client is set before creation so it
    // is in place from the start.
    if (!window.isCreated()) {
        window.setClient(&latticeClient);
        widgets().createVisibilityLatticeWindow();
    }
    window.open();
}

void View3D::View3DImpl::latticeChanged()
{
    VisibilityLatticeWindow& window = widgets().visibilityLatticeWindow();
    RagSceneManip& scene = widgets().sceneManip();
    // latticeShown records whether the drawable is in the scene. Comparing it with the window's
    // state adds the drawable once when enabled and removes it once when disabled, however often
    // this is called.
    if (window.enabled && !latticeShown) {
        scene.addDrawable(&latticeDrawable);
        latticeShown = true;
    } else if (!window.enabled && latticeShown) {
        scene.removeDrawable(&latticeDrawable);
        latticeShown = false;
    } else {
        latticeDrawable.settings = window.settings;
    }
    redrawScene();
}

void View3D::View3DImpl::showFloorDialog()
{
    // The dialog is made on first use, but it is filled from the scene's floor at each showing, so
    // it does not come up with values from an earlier one.
    if (!floorDialogExists())
        createFloorDialog();
    RaguFloorDialog& dialog = widgets().floorDialog();
    dialog.setFromFloor(widgets().sceneManip().floor);
    dialog.show();
}

void View3D::View3DImpl::showVersion()
{
    widgets().showInformation(ViewerVersionBanner(), 80);
}

void View3D::View3DImpl::visibilityLatticeCommand()
{
    showVisibilityLattice();
}

void View3D::View3DImpl::floorCommand()
{
    showFloorDialog();
}

void View3D::View3DImpl::versionCommand()
{
    showVersion();
}

void View3D::View3DImpl::changesCommand()
{
    showChangesDialog();
}

// ---- known points ----

bool View3D::View3DImpl::knownPointCoordinate(int32_t pointId, int axis, float* value) const
{
    // Scans the parameters in order and takes the first match. If there is none, or the axis is
    // not 0, 1 or 2, it returns false and leaves value untouched.
    for (int i = 0; i < knownPoints.params.count; ++i) {
        const RhCalibParam* p = knownPoints.params[i];
        if (!p)
            continue;
        // This test must precede the cast below: only x, y and z parameters may be treated as
        // RhCalibXYZParam.
        const bool kind = (axis == 0 && p->isX()) || (axis == 1 && p->isY()) || (axis == 2 && p->isZ());
        if (!kind)
            continue;
        const RhCalibXYZParam* coordinate = static_cast<const RhCalibXYZParam*>(p);
        if (coordinate->pointId == pointId) {
            *value = coordinate->value;
            return true;
        }
    }
    return false;
}

bool View3D::View3DImpl::knownPointPosition(int32_t pointId, RtPoint* position) const
{
    // Needs all three coordinates. The lookups stop at the first failure, and position is written
    // only after the last succeeds, so callers never see a half-filled point.
    float x, y, z;
    if (!knownPointCoordinate(pointId, 0, &x) || !knownPointCoordinate(pointId, 1, &y) ||
        !knownPointCoordinate(pointId, 2, &z))
        return false;
    *position = RtPoint(x, y, z);
    return true;
}

bool View3D::View3DImpl::knownDistance(int32_t first, int32_t second, float* distance) const
{
    // A distance given in the parameters takes precedence over one worked out from coordinates.
    for (int i = 0; i < knownPoints.params.count; ++i) {
        const RhCalibParam* p = knownPoints.params[i];
        if (!p || !p->isDistance())
            continue;
        const RhCalibDistParam* d = static_cast<const RhCalibDistParam*>(p);
        if (d->first == first && d->second == second) {
            *distance = d->distance;
            return true;
        }
    }
    // Without a stored distance, it is computed from the two positions: (0, 0, 0) and (3, 4, 0)
    // give 5. It fails if either point lacks a coordinate.
    RtPoint a, b;
    if (!knownPointPosition(first, &a) || !knownPointPosition(second, &b))
        return false;
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    *distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    return true;
}

void View3D::View3DImpl::refreshKnownProperties()
{
    const RtDArray<int> ids = SelectedKnownIds(widgets().knownsList().list());
    KnownPropertyWidgets& fields = widgets().knownPropertyWidgets();
    // The number of selected points chooses the page: two show their distance, one its
    // coordinates, and none or more than two the empty page.
    if (ids.count == 2) {
        fields.showPage(KnownPropertyWidgets::DistancePage);
        float d = 0.0f;
        // An unknown distance shows as an empty field, not as 0, which would read as a real value.
        fields.setFieldText(KnownPropertyWidgets::Distance,
                            knownDistance(ids[0], ids[1], &d) ? RtFloatToText(nullptr, d) : RtStr(""));
    } else if (ids.count == 1) {
        fields.showPage(KnownPropertyWidgets::CoordinatesPage);
        // Set to zero because xyz is built from it even when the lookup fails; the known flag
        // keeps those zeros out of the fields.
        RtPoint p(0, 0, 0);
        const bool known = knownPointPosition(ids[0], &p);
        const float xyz[3] = {p.x, p.y, p.z};
        // The cast relies on the first three WhichTextField values being the x, y and z fields in
        // that order.
        for (int axis = 0; axis < 3; ++axis)
            fields.setFieldText(static_cast<KnownPropertyWidgets::WhichTextField>(axis),
                                known ? RtFloatToText(nullptr, xyz[axis]) : RtStr(""));
    } else {
        fields.showPage(KnownPropertyWidgets::EmptyPage);
    }
}

void View3D::View3DImpl::updateKnownProperties()
{
    refreshKnownProperties();
}

void View3D::View3DImpl::knownsSelectionChanged()
{
    refreshKnownProperties();
    // The drawable may not exist yet. It gets its own list of ids to highlight, which must be set
    // before the redraw.
    if (mainDrawable)
        mainDrawable->selectedKnownIds = SelectedKnownIds(widgets().knownsList().list());
    redrawScene();
}
