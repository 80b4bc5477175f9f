// The toolkit-neutral viewer: the document of cameras, the drawables that
// show it in the 3-D view and the commands. Each front end derives its
// implementation object from View3D::View3DImpl, answers the toolkit hooks
// and hands the core its widgets through View3D::View3DImpl::Widgets.
#ifndef VIEWER_VIEW3D_IMPL_H
#define VIEWER_VIEW3D_IMPL_H

#include <cstdint>

#include "animgraphics/RagAnim.h"
#include "animgraphics/RagRotHandle.h"
#include "base/RtColor.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"
#include "viewer/CameraList.h"
#include "viewer/CameraPropertyWidgets.h"
#include "viewer/MenuItemState.h"
#include "viewer/SceneManipController.h"
#include "viewer/View3D.h"
#include "viewer/ViewerState.h"
#include "viewer/VisibilityLatticeDrawable.h"
#include "viewer/VisibilityLatticeWindow.h"

class CameraPropertiesForm;
class KnownPropertyWidgets;
class KnownsList;
class MainDrawable;
class RagSceneManip;
class RaguFloorDialog;
class RgManipHandler;
class RgManipulator;
class RuTabBox;

// How a file dialog of the viewer is set up for one file kind and action.
struct FileDialogSpec {
    RtStr directory;  // where the dialog starts
    RtStr pattern;    // file-name filter
    RtStr title;
    bool forSaving = false;
};

class View3D::View3DImpl : public View3D::Impl, public ViewerState {
public:
    // The file kinds and actions of runFileDialog.
    enum FileKind {
        CalibrationFile = 1,
        CalibParamsFile = 2,
        CameraSetFile = 3,
        CameraParamsFile = 4,
        AnimationFile = 5,
        ReferenceCalibrationFile = 6
    };
    enum FileAction { OpenAction = 1, SaveAsAction = 2, ImportAction = 3, ExportAction = 4 };

    // Called by a file dialog with the confirmed path and the process-wide
    // chain, which the dialog shows afterwards.
    typedef void (*FileDialogCallback)(void* client, const RtStr& path, RtStatus* status);

    // The front end's widget collection.
    class Widgets {
    public:
        // which: 0 Undo, 1 Redo.
        virtual void setUndoRedoItem(int which, const MenuItemState& state) = 0;
        virtual RagSceneManip& sceneManip() = 0;
        // The 3-D view has its GL context.
        virtual bool isSceneViewRealized() = 0;
        virtual CameraPropertiesForm& cameraPropertiesForm() = 0;
        virtual CameraList& cameraList() = 0;
        virtual void setTitle(const RtStr& title) = 0;
        virtual void setSaveCalibrationEnabled(bool enabled) = 0;
        // The tabs "Cameras" and "Knowns".
        virtual RuTabBox& tabBox() = 0;
        virtual KnownsList& knownsList() = 0;
        virtual const KnownsList& knownsList() const = 0;
        virtual KnownPropertyWidgets& knownPropertyWidgets() = 0;
        // A non-empty chain is shown, titled "Error" or "Warning" by its
        // newest record, and cleared. True exactly when the newest record
        // was an error.
        virtual bool showStatus(RtStatus* status) = 0;
        virtual void setRemoveReferenceEnabled(bool enabled) = 0;
        virtual void showError(const RtStr& message) = 0;
        // Modal, with "OK"; wrapped at the given columns.
        virtual void showInformation(const RtStr& message, int columns) = 0;
        // Exists before its widgets.
        virtual VisibilityLatticeWindow& visibilityLatticeWindow() = 0;
        virtual void createVisibilityLatticeWindow() = 0;
        // The Options toggle "Local Manipulation".
        virtual bool isLocalManipulation() = 0;
        // Once createFloorDialog has run.
        virtual RaguFloorDialog& floorDialog() = 0;

    protected:
        ~Widgets() = default;
    };

    using VisibilityLatticeDrawable = ::VisibilityLatticeDrawable;

    // The client objects: each forwards to one core operation.
    class VisibilityLatticeWindowClient : public VisibilityLatticeWindow::Client {
    public:
        explicit VisibilityLatticeWindowClient(View3DImpl* core) : core(core) {}
        void latticeChanged() override;
        RtStr calibrationPath() override;

        View3DImpl* const core;
    };

    class View3DCameraListHandler : public CameraListHandler {
    public:
        explicit View3DCameraListHandler(View3DImpl* core) : core(core) {}
        void addCamera() override;
        void moveCameras(int direction) override;
        void selectionChanged() override;

        View3DImpl* const core;
    };

    class View3DSceneManipController : public SceneManipController {
    public:
        explicit View3DSceneManipController(View3DImpl* core) : core(core) {}
        void selectionChanged() override;
        void manipulationModeReset() override;

        View3DImpl* const core;
    };

    // Linked both ways with the front end's property fields: the fields
    // hold a pointer to this observer in a slot of their own, which the
    // observer clears when it goes first.
    class CameraPropertyWidgetsObserver : public CameraPropertyWidgets::Observer {
    public:
        explicit CameraPropertyWidgetsObserver(View3DImpl* core)
            : widgets(nullptr), widgetsObserver(nullptr), core(core)
        {
        }
        // Detaches the fields linked before, then points the fields' slot
        // at this observer.
        void link(CameraPropertyWidgets* fields, CameraPropertyWidgets::Observer** fieldsObserver);
        // Clears both pointers; the fields call it when they go first.
        void unlink();
        // Kind 0 applies the field's text, kind 1 refills every field.
        void fieldEvent(int field, int kind) override;

        CameraPropertyWidgets* widgets;
        CameraPropertyWidgets::Observer** widgetsObserver;
        View3DImpl* const core;
    };

    View3DImpl();
    ~View3DImpl() override;

    View3DImpl(const View3DImpl&) = delete;
    View3DImpl& operator=(const View3DImpl&) = delete;

    // ---- toolkit hooks ----
    // The text window "Changes", created on first use.
    virtual void showChangesDialog() = 0;
    // Harmless before the view is realized.
    virtual void redrawScene() = 0;
    virtual Widgets& widgets() = 0;
    virtual RgManipHandler* manipHandler() = 0;
    // A null initial path starts in the directory of the kind's dialog.
    virtual void runFileDialog(int fileKind, int action, const RtStr& initialPath, void* client,
                               FileDialogCallback callback) = 0;
    virtual bool floorDialogExists() = 0;
    // Applying the dialog copies its values into the scene's floor and
    // redraws.
    virtual void createFloorDialog() = 0;

    // ---- keeping the view in step with the document ----
    // Inside the view's GL bracket, the scene's display lists and textures.
    void afterRealize();
    // The scene's camera bodies anew from cameras, blue; the selection kept.
    void rebuildCameraBodies();
    // referenceAnim's bodies from referenceCameras, white, posed.
    void rebuildReferenceBodies();
    // The scene's selection becomes the bodies of the selected cameras, the
    // remembered body current when it still exists.
    void restoreSceneSelection(RagAnim* anim, int32_t bodyId);
    // The camera's glyph body in the scene's current frame.
    void poseCameraBody(int32_t cameraId);
    void poseAllCameraBodies();
    // Lines from current to reference cameras matched by name, labels at
    // the unmatched reference cameras.
    void updateReferenceLinks();
    // "StageMap" or "StageMap - " and the calibration path; "Save
    // Calibration" follows.
    void updateTitle();
    // "Remove Reference Calibration" enabled exactly with reference cameras.
    void updateRemoveReferenceItem();
    // The property fields from the selected cameras.
    void refreshCameraProperties();
    // Linear search; null for an id of no current camera.
    Camera* findCamera(int32_t cameraId) const;

    // ---- commands reached through the facade and the client objects ----
    void importCalibParams(const char* path);
    void openCalibration(const char* path);
    void openReferenceCalibration(const char* path);
    void addCamera();
    // 0 up, 1 down.
    void moveCameras(int direction);
    void listSelectionChanged();
    void sceneSelectionChanged();
    void applyPropertyField(int field);
    void updateHandles();
    void latticeChanged();

    // ---- Edit commands, selection, undo and the camera handles ----
    // The Options entries: a label, the command and whether it is a toggle.
    struct MenuItemSpec {
        RtStr label;
        void (View3DImpl::*command)();
        bool toggle;
    };
    // The menu items the core changes later, each null until the front end
    // has built it.
    template <class W>
    struct BasicMenuWidgets {
        W removeReference{};
        W saveCalibration{};
        W undo{};
        W redo{};
        W localManipulation{};
    };

    // The menu commands.
    void undoCommand();
    void redoCommand();
    void cutCommand();
    void copyCommand();
    void pasteCommand();
    void localManipulationCommand();
    void translateModeCommand();
    void rotateModeCommand();

    // The list, the scene and the main drawable all show these ids.
    void setSelection(const RtDArray<int>& ids);
    // Out of the selection, the list and the scene, and deleted.
    void removeCameras(const RtDArray<int>& ids);
    // Copies appended and selected; the originals stay with the caller.
    void addCameras(const Cameras& newCameras);
    void cutCameras();
    void copyCameras();
    void pasteCameras();
    // What the list's move arrows may offer (RuListBtns::MoveState answers):
    // only directions in which every selected camera moves.
    int cameraMoveState() const;

    // Empties both undo stacks; the cameras as they are become the base.
    void clearUndoHistory();
    // Before an undoable change: with no history, the cameras as they are
    // become the base.
    void takeUndoBase();
    // Records the cameras as they are now, after a change, as the step name.
    void pushUndoState(const RtStr& name);
    // 0 undo, 1 redo.
    void undoRedo(int which);
    void refreshEditMenu();
    void refreshUndoRedoItem(int which);

    // The camera of the scene's current body; 0 when there is none.
    int32_t currentCameraId();
    // A handle drag: begun by its first step, recorded as one undo step at
    // the release when it moved a camera.
    void beginManipulation(const RtStr& name);
    void applyHandleMotion(RgManipulator& handle);
    void endManipulation();

    RtStr manipulationUndoName;
    bool manipulationMoved = false;
    // ---- end of the edit commands ----

    // ---- File commands; view, tools and help commands; known points ----
    // The directory, pattern, title and saving flag of a kind's dialog for
    // an action; null texts for a kind or action that is none.
    FileDialogSpec fileDialogSpec(int fileKind, int action) const;
    // What "Export Camera Set..." and "Export Camera Params..." propose.
    RtStr defaultCameraSetPath() const;
    RtStr defaultCameraParamsPath() const;

    // The completions of the file dialogs. Readers record on the
    // process-wide chain; a failed read changes nothing in the document.
    void openCalibration(const RtStr& path, RtStatus* status);
    void importCalibParams(const RtStr& path, RtStatus* status);
    // Shows its own status.
    void openReferenceCalibration(const RtStr& path, RtStatus* status);
    void removeReferenceCalibration();
    void importCalibration(const RtStr& path, RtStatus* status);
    void importCameraSet(const RtStr& path, RtStatus* status);
    void importCameraParams(const RtStr& path, RtStatus* status);
    void exportCameraSet(const RtStr& path, RtStatus* status);
    void exportCameraParams(const RtStr& path, RtStatus* status);
    // To calibrationPath; shows its own status.
    void saveCalibration();
    void saveCalibrationAs(const RtStr& path, RtStatus* status);

    // The File menu.
    void openCalibrationCommand();
    void openCalibParamsCommand();
    void openReferenceCalibrationCommand();
    void removeReferenceCalibrationCommand();
    void importCalibrationCommand();
    void importCameraSetCommand();
    void importCameraParamsCommand();
    void exportCameraSetCommand();
    // Exactly one camera must be selected.
    void exportCameraParamsCommand();
    void saveCalibrationCommand();
    void saveCalibrationAsCommand();
    // Ends the process with status 0 at once.
    void exitCommand();
    // The camera list anew from cameras, with the selection.
    void refreshCameraList();

    // The View, Tools, Options and Help menus.
    void aimAtCenter();
    void aimAtSelected();
    void showVisibilityLattice();
    // Creates the floor dialog when needed, loads the scene's floor into it
    // and shows it. A front end may prepare the dialog first.
    virtual void showFloorDialog();
    // The version banner, wrapped at 80 columns.
    void showVersion();
    void aimAtCenterCommand();
    void aimAtSelectedCommand();
    void visibilityLatticeCommand();
    void floorCommand();
    void versionCommand();
    void changesCommand();

    // Known points by their 1-based ids; false when not known.
    bool knownPointCoordinate(int32_t pointId, int axis, float* value) const;
    // Known only when all three coordinates are.
    bool knownPointPosition(int32_t pointId, RtPoint* position) const;
    // The measured distance of exactly (first, second), else the distance
    // between their positions.
    bool knownDistance(int32_t first, int32_t second, float* distance) const;
    // The page and fields of the knowns list's selection.
    void refreshKnownProperties();
    void updateKnownProperties();
    void knownsSelectionChanged();
    // ---- end of the file commands ----

    VisibilityLatticeDrawable latticeDrawable;
    VisibilityLatticeWindowClient latticeClient;
    bool latticeShown;
    View3DCameraListHandler cameraListHandler;
    MainDrawable* mainDrawable;  // owned
    RagRotHandle rotateHandle;
    RagTransHandle translateHandle;
    RagAnim referenceAnim;
    View3DSceneManipController sceneManipController;
    CameraPropertyWidgetsObserver propertyObserver;

private:
    // The glyph model of the cameras into the animation.
    void buildBodies(RagAnim& anim, const Cameras& source, const RtFColor& colour);
};

#endif
