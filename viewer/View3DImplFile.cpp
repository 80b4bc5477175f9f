// The File menu: the file dialogs' set-up, the completions that read and
// write calibrations, calib params, camera sets and camera parameters, and
// what each leaves unchanged when it fails.
#include <cstdint>
#include <cstdlib>

#include "animgraphics/RagSceneManip.h"
#include "base/RtAppDirs.h"
#include "base/RtFile.h"
#include "calib/RhDlt.h"
#include "viewer/KnownsList.h"
#include "viewer/MainDrawable.h"
#include "viewer/RuList.h"
#include "viewer/RuTabBox.h"
#include "viewer/View3DImpl.h"

namespace {

// The explicit signature also picks the overload: openCalibration, importCalibParams and
// openReferenceCalibration each have a const char* form as well, and only the two-argument form
// matches Completion.
typedef void (View3D::View3DImpl::*Completion)(const RtStr& path, RtStatus* status);

// Turns a member function into a plain function that runFileDialog can take as its callback. The
// member is fixed at compile time, so client has to carry only the object. It must be the
// View3DImpl pointer itself, passed as this, because the static_cast back from void* checks
// nothing.
template <Completion completion>
void Complete(void* client, const RtStr& path, RtStatus* status)
{
    (static_cast<View3D::View3DImpl*>(client)->*completion)(path, status);
}

// Walks the chain from the newest record to the oldest and counts only the errors, so other
// records never make a call look failed.
int ErrorCount(const RtStatus& status)
{
    int n = 0;
    for (const RtStatusRecord* r = status.newest(); r; r = r->older())
        n += r->isError();
    return n;
}

// The readers and writers record on the process-wide chain; a completion
// may be handed another one. Either growing by an error is a failure, and
// a stale error from before the call is none.
class ErrorWatch {
public:
    // Build the watch before the call it is to judge, since the counts taken here are the
    // baseline. A null status falls back to the global chain, and both counts then watch the same
    // records. The members are initialised in declaration order, so status_ must stay declared
    // ahead of before_.
    explicit ErrorWatch(RtStatus* status)
        : status_(status ? status : &RtGlobalStatus), before_(ErrorCount(*status_)),
          globalBefore_(ErrorCount(RtGlobalStatus))
    {
    }
    bool failed() const
    {
        // Compares counts, not mere presence: with two old errors on the chain, a count of two is
        // still a success and three is a failure.
        return ErrorCount(*status_) > before_ || ErrorCount(RtGlobalStatus) > globalBefore_;
    }

private:
    RtStatus* status_;
    int before_;
    int globalBefore_;
};

// Packs an id into a list item's data pointer. Going through intptr_t first gives the integer the
// width of a pointer; SelectedKnownIds undoes the packing the same way. The result is a number in
// disguise and must never be dereferenced.
void* IdData(int id)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

// Returns null for a kind without a name; fileDialogSpec turns that into an empty string before it
// builds a title.
const char* KindName(int kind)
{
    switch (kind) {
    case View3D::View3DImpl::CalibrationFile: return "Calibration";
    case View3D::View3DImpl::CalibParamsFile: return "Calib Params";
    case View3D::View3DImpl::CameraSetFile: return "Camera Set";
    case View3D::View3DImpl::CameraParamsFile: return "Camera Params";
    case View3D::View3DImpl::AnimationFile: return "Animation";
    case View3D::View3DImpl::ReferenceCalibrationFile: return "Reference Calibration";
    }
    return nullptr;
}

const char* const CameraSetExtension = ".csf";
const char* const CameraParamsExtension = ".cpf";

// The calibration file's name without its extension.
RtStr CalibrationStem(const RtStr& calibrationPath)
{
    RtStr stem;
    RtSplitPath(calibrationPath, nullptr, &stem, nullptr);
    // A null stem becomes an empty string, so callers can append extensions without a check of
    // their own.
    return stem.isNull() ? RtStr("") : stem;
}

}  // namespace

// ---- dialogs ----

FileDialogSpec View3D::View3DImpl::fileDialogSpec(int fileKind, int action) const
{
    // An unknown kind or action falls through to the defaults of FileDialogSpec: the switches fill
    // in only what they recognise.
    FileDialogSpec spec;
    switch (fileKind) {
    case CalibrationFile:
        spec.directory = RtAppCalibDir();
        spec.pattern = "*.cal";
        break;
    case CalibParamsFile:
        spec.directory = RtAppVolumeDir();
        spec.pattern = "*";
        break;
    case CameraSetFile:
        spec.directory = RtAppCalibDir();
        spec.pattern = RtStr("*") + CameraSetExtension;
        break;
    case CameraParamsFile:
        spec.directory = RtAppCalibDir();
        spec.pattern = RtStr("*") + CameraParamsExtension;
        break;
    case AnimationFile:
        spec.directory = RtAppAnimDir();
        spec.pattern = "*.anm";
        break;
    case ReferenceCalibrationFile: {
        // Starts where the last reference calibration was, else beside the open calibration, else
        // in the calibration directory. The second check is for a path that yields no directory
        // part.
        const RtStr from = referenceCalibrationPath.isNull() ? calibrationPath : referenceCalibrationPath;
        const RtStr dir = from.isNull() ? RtStr() : RtDirName(from);
        spec.directory = dir.isNull() ? RtAppCalibDir() : dir;
        spec.pattern = "*.cal";
        break;
    }
    default:
        break;
    }

    const char* name = KindName(fileKind);
    const RtStr kindName = name ? RtStr(name) : RtStr("");
    switch (action) {
    case OpenAction:
        spec.title = RtStr("Open ") + kindName;
        break;
    case SaveAsAction:
        spec.title = RtStr("Save ") + kindName + " As";
        // Set for both Save As and Export; the open and import actions leave the default.
        spec.forSaving = true;
        break;
    case ImportAction:
        spec.title = RtStr("Import ") + kindName;
        break;
    case ExportAction:
        spec.title = RtStr("Export ") + kindName;
        spec.forSaving = true;
        break;
    default:
        break;
    }
    return spec;
}

RtStr View3D::View3DImpl::defaultCameraSetPath() const
{
    // Without a calibration there is no stem to build a name from, so only a directory is
    // proposed. Otherwise the last camera set path wins, and until there is one the name follows
    // the calibration: rig.cal gives rig.csf.
    if (calibrationPath.isNull())
        return RtAppCalibDir();
    if (cameraSetPath.isNull())
        return RtJoinPath(RtAppCalibDir(), CalibrationStem(calibrationPath) + CameraSetExtension);
    return cameraSetPath;
}

RtStr View3D::View3DImpl::defaultCameraParamsPath() const
{
    if (calibrationPath.isNull())
        return RtAppVolumeDir();
    // The selection holds camera ids, not positions. With rig.cal open and camera 3 selected
    // first, the name becomes rig.cam3.cpf; with nothing selected the number is left out and it is
    // rig.cam.cpf.
    RtStr camera;
    if (selection.count > 0)
        camera.format("%d", selection[0]);
    return RtJoinPath(RtAppVolumeDir(),
                      CalibrationStem(calibrationPath) + ".cam" + camera + CameraParamsExtension);
}

// ---- completions ----

void View3D::View3DImpl::openCalibration(const char* path)
{
    openCalibration(RtStr(path), &RtGlobalStatus);
}

void View3D::View3DImpl::openCalibration(const RtStr& path, RtStatus* status)
{
    const ErrorWatch watch(status);
    // Loads into a local set, so a failed load returns with the cameras, the undo history and the
    // paths as they were.
    RhDlt_t set;
    set.load(path.c_str());
    if (watch.failed())
        return;

    // With no reference cameras loaded, the remembered reference path is dropped, so the next
    // reference dialog starts beside the calibration being opened.
    if (referenceCameras.count == 0)
        referenceCalibrationPath = RtStr();
    clearUndoHistory();
    // The ids are gathered before anything is removed, because removeCameras must not change the
    // array while it is being walked. Empty slots are skipped.
    RtDArray<int> all;
    for (int i = 0; i < cameras.count; ++i)
        if (cameras[i])
            all.append(cameras[i]->id);
    removeCameras(all);

    cameras.setFromDlt(set);
    // Texts and data are parallel arrays: entry i of each describes the same list item, and the
    // data carries the camera's id.
    RtDArray<RtStr> texts;
    RtDArray<void*> data;
    for (int i = 0; i < cameras.count; ++i) {
        texts.append(CameraItemText(*cameras[i]));
        data.append(IdData(cameras[i]->id));
    }
    if (cameras.count > 0)
        widgets().cameraList().list().addItems(texts, data);
    rebuildCameraBodies();
    cameras.updateGlyphAnimation(widgets().sceneManip());

    // The absolute form keeps a later Save pointed at the same file even if the working directory
    // changes. If no absolute form can be made, the path is kept as given.
    const RtStr absolute = RtAbsolutePath(path);
    calibrationPath = absolute.isNull() ? path : absolute;
    updateTitle();
    widgets().tabBox().setCurrentTab("Cameras", true);
    updateReferenceLinks();
    redrawScene();
}

void View3D::View3DImpl::importCalibParams(const char* path)
{
    importCalibParams(RtStr(path), &RtGlobalStatus);
}

void View3D::View3DImpl::importCalibParams(const RtStr& path, RtStatus* status)
{
    // Read aside: the reader empties its target before it parses, and the
    // drawable already shows knownPoints.
    const ErrorWatch watch(status);
    RhCalibParams read;
    read.read(path.c_str());
    if (watch.failed())
        return;
    knownPoints = read;
    calibParamsPath = path;

    if (mainDrawable) {
        // The drawable holds a pointer to this object's knownPoints, not a copy, so the member
        // must outlive that use.
        mainDrawable->knownPoints = &knownPoints;
        // The highlighted ids belonged to the old set of points and could name different points in
        // the new one.
        mainDrawable->selectedKnownIds.freeAll();
    }
    RuList& list = widgets().knownsList().list();
    list.removeAllItems();
    // Known ids run from 1 to pointCount, so three points give Known 1 to Known 3. The same number
    // goes into the item data, where SelectedKnownIds later finds it for the coordinate lookup.
    for (int k = 1; k <= knownPoints.pointCount; ++k) {
        RtStr text;
        text.format("Known %d", k);
        list.appendItem(text, IdData(k));
        list.updateButtons();
    }
    // Nothing is selected in the new list; the fields must not go on
    // showing the points of the old one.
    refreshKnownProperties();
    widgets().tabBox().setCurrentTab("Knowns", true);
}

void View3D::View3DImpl::openReferenceCalibration(const char* path)
{
    openReferenceCalibration(RtStr(path), &RtGlobalStatus);
}

void View3D::View3DImpl::openReferenceCalibration(const RtStr& path, RtStatus* status)
{
    const ErrorWatch watch(status);
    RhDlt_t set;
    set.load(path.c_str());
    // The verdict is fixed before the status is shown, so nothing the display does to the chain
    // can change it. The status is shown on success too.
    const bool failed = watch.failed();
    widgets().showStatus(status ? status : &RtGlobalStatus);
    if (failed)
        return;

    // The old reference cameras go only once the new set has loaded; a failed load keeps them.
    DeleteCameras(referenceCameras);
    referenceCameras.setFromDlt(set);
    rebuildReferenceBodies();
    updateRemoveReferenceItem();
    referenceCalibrationPath = path;
    updateReferenceLinks();
    redrawScene();
}

void View3D::View3DImpl::removeReferenceCalibration()
{
    // The reference path is kept, so the next reference dialog still starts in its directory,
    // until another calibration is opened.
    DeleteCameras(referenceCameras);
    rebuildReferenceBodies();
    updateRemoveReferenceItem();
    updateReferenceLinks();
    redrawScene();
}

void View3D::View3DImpl::importCalibration(const RtStr& path, RtStatus* status)
{
    const ErrorWatch watch(status);
    // Read into a separate array, so a failed or partial read never reaches the scene's cameras.
    // The clean-up at the end runs on both outcomes.
    Cameras read;
    read.loadCalibration(path.c_str());
    if (!watch.failed()) {
        clearUndoHistory();
        addCameras(read);
        importCalibrationPath = path;
        redrawScene();
    }
    DeleteCameras(read);
}

void View3D::View3DImpl::importCameraSet(const RtStr& path, RtStatus* status)
{
    const ErrorWatch watch(status);
    Cameras read;
    read.readCameraSet(path.c_str());
    if (!watch.failed()) {
        clearUndoHistory();
        // The next export proposes this path through defaultCameraSetPath.
        cameraSetPath = path;
        addCameras(read);
        redrawScene();
    }
    DeleteCameras(read);
}

void View3D::View3DImpl::importCameraParams(const RtStr& path, RtStatus* status)
{
    const ErrorWatch watch(status);
    Cameras read;
    read.importCameraParams(path.c_str());
    if (!watch.failed()) {
        clearUndoHistory();
        cameraParamsPath = path;
        addCameras(read);
        redrawScene();
    }
    DeleteCameras(read);
}

void View3D::View3DImpl::exportCameraSet(const RtStr& path, RtStatus* status)
{
    const ErrorWatch watch(status);
    cameras.writeCameraSet(path.c_str());
    // Remembered only after a successful write, so a failed export does not alter the next
    // proposal.
    if (!watch.failed())
        cameraSetPath = path;
}

void View3D::View3DImpl::exportCameraParams(const RtStr& path, RtStatus* status)
{
    // The one selected camera, whose id the proposed name carries; it is
    // the scene's current camera as well.
    const int32_t id = selection.count == 1 ? selection[0] : currentCameraId();
    // The writer takes a position in the array, not an id: with ids 4, 7 and 9, id 7 gives
    // position 1. It stays at -1 if no camera has the id.
    int32_t position = -1;
    for (int i = 0; i < cameras.count; ++i)
        if (cameras[i] && cameras[i]->id == id)
            position = i;
    const ErrorWatch watch(status);
    cameras.exportCameraParams(path.c_str(), position);
    if (!watch.failed())
        cameraParamsPath = path;
}

void View3D::View3DImpl::saveCalibration()
{
    // The menu item is off without a path.
    if (calibrationPath.isNull())
        return;
    // No watch is needed here: the path does not change whatever the outcome, and the status is
    // shown either way.
    cameras.saveCalibration(calibrationPath.c_str());
    widgets().showStatus(&RtGlobalStatus);
}

void View3D::View3DImpl::saveCalibrationAs(const RtStr& path, RtStatus* status)
{
    const ErrorWatch watch(status);
    cameras.saveCalibration(path.c_str());
    if (watch.failed())
        return;
    // The new path is adopted only after the file is written; from then on a plain Save goes
    // there.
    calibrationPath = path;
    updateTitle();
}

// ---- the File menu ----

void View3D::View3DImpl::openCalibrationCommand()
{
    runFileDialog(CalibrationFile, OpenAction, calibrationPath, this,
                  Complete<&View3DImpl::openCalibration>);
}

void View3D::View3DImpl::openCalibParamsCommand()
{
    runFileDialog(CalibParamsFile, OpenAction, calibParamsPath, this,
                  Complete<&View3DImpl::importCalibParams>);
}

void View3D::View3DImpl::openReferenceCalibrationCommand()
{
    runFileDialog(ReferenceCalibrationFile, OpenAction, referenceCalibrationPath, this,
                  Complete<&View3DImpl::openReferenceCalibration>);
}

void View3D::View3DImpl::removeReferenceCalibrationCommand()
{
    removeReferenceCalibration();
}

void View3D::View3DImpl::importCalibrationCommand()
{
    runFileDialog(CalibrationFile, ImportAction, importCalibrationPath, this,
                  Complete<&View3DImpl::importCalibration>);
}

void View3D::View3DImpl::importCameraSetCommand()
{
    runFileDialog(CameraSetFile, ImportAction, cameraSetPath, this,
                  Complete<&View3DImpl::importCameraSet>);
}

void View3D::View3DImpl::importCameraParamsCommand()
{
    runFileDialog(CameraParamsFile, ImportAction, cameraParamsPath, this,
                  Complete<&View3DImpl::importCameraParams>);
}

void View3D::View3DImpl::exportCameraSetCommand()
{
    runFileDialog(CameraSetFile, ExportAction, defaultCameraSetPath(), this,
                  Complete<&View3DImpl::exportCameraSet>);
}

void View3D::View3DImpl::exportCameraParamsCommand()
{
    // Checked before the dialog opens, so the proposed name and the export both refer to exactly
    // one camera.
    if (selection.count == 0) {
        widgets().showError("No camera is selected.");
        return;
    }
    if (selection.count > 1) {
        widgets().showError("Only one camera can be selected.");
        return;
    }
    runFileDialog(CameraParamsFile, ExportAction, defaultCameraParamsPath(), this,
                  Complete<&View3DImpl::exportCameraParams>);
}

void View3D::View3DImpl::saveCalibrationCommand()
{
    saveCalibration();
}

void View3D::View3DImpl::saveCalibrationAsCommand()
{
    runFileDialog(CalibrationFile, SaveAsAction, calibrationPath, this,
                  Complete<&View3DImpl::saveCalibrationAs>);
}

void View3D::View3DImpl::exitCommand()
{
    // Does not return. Static objects are destroyed, but the stack is not unwound, so destructors
    // of locals in the callers do not run.
    std::exit(0);
}

void View3D::View3DImpl::refreshCameraList()
{
    RuList& list = widgets().cameraList().list();
    list.removeAllItems();
    RtDArray<RtStr> texts;
    RtDArray<void*> data;
    for (int i = 0; i < cameras.count; ++i)
        if (cameras[i]) {
            texts.append(CameraItemText(*cameras[i]));
            data.append(IdData(cameras[i]->id));
        }
    if (texts.count > 0)
        list.addItems(texts, data);
    // The selection is kept by id outside the list, so it can be put back after the rebuild even
    // if the items have moved.
    if (selection.count > 0) {
        RtDArray<void*> ids;
        for (int i = 0; i < selection.count; ++i)
            ids.append(IdData(selection[i]));
        widgets().cameraList().setSelectedCameras(ids);
    }
}
