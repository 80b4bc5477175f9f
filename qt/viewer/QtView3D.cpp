/*
 * Implements the core's view of its user interface with Qt widgets. Impl extends the core and owns
 * the widgets through mainWidgets, while WidgetsRef is the thin adapter through which the core
 * reads and changes them. Dialogs are made on first use and then kept. A file command stores its
 * request in the selector and returns, and the path arrives later through the callback.
 * Construction hangs the reference animation below the scene, and the destructor undoes these
 * links before the members go.
 */
#include "qt/viewer/QtView3D.h"

#include <cstdio>

#include "base/RtVerifyHandler.h"
#include "qt/viewer/RagqFloorDialog.h"
#include "qt/widgets/ExceptionDialog.h"
#include "qt/widgets/RqFileDialog.h"
#include "qt/widgets/RqMessageBox.h"
#include "qt/widgets/RqScrolledTextDialog.h"
#include "qt/widgets/RqTabBox.h"
#include "qt/widgets/RqText.h"
#include "viewer/CameraGlyphs.h"
#include "viewer/MainDrawable.h"

const char* const QtViewerChangeLog =
    "StageMap changes\n"
    "\n"
    "0.17.5\n"
    "  - The Qt viewer: one file dialog for every file command.\n"
    "  - Ctrl+S aims at the selected cameras; Save Calibration has no key.\n"
    "  - \"t\" and \"r\" switch to translating and rotating in the 3-D view.\n"
    "\n"
    "0.17.0\n"
    "  - The visibility lattice with its settings files.\n"
    "  - Reference calibrations: lines join cameras of the same id.\n"
    "  - Known points from calibration-object parameter files.\n";

// ---- QtView3D ----

QtView3D::QtView3D() : impl_(new Impl) {}

QtView3D::~QtView3D()
{
    delete impl_;
}

View3D::View3DImpl& QtView3D::impl()
{
    return *impl_;
}

VisibilityLatticeWindow& QtView3D::visibilityLatticeWindow()
{
    return impl_->mainWidgets.visibilityLatticeWindow;
}

// ---- QtView3D::Impl ----

QtView3D::Impl::Impl() : mainWidgets(*this), widgetsRef(&mainWidgets)
{
    // The glyph animation of the reference cameras hangs below the scene's.
    RagSceneManip& scene = mainWidgets.sceneView;
    // Both animations are initialized before they are joined; the destructor frees this data again
    // after separating them.
    InitEmptyAnimation(scene);
    InitEmptyAnimation(referenceAnim);
    scene.addChild(&referenceAnim);
    scene.setFrame(1);
}

QtView3D::Impl::~Impl()
{
    // The fields go before the core, so the core must not reach them after.
    propertyObserver.unlink();
    // The scene must let go of the child and the drawables while all of them still exist. Freeing
    // the animation data comes last, when the two animations are no longer joined.
    RagSceneManip& scene = mainWidgets.sceneView;
    scene.removeChild(&referenceAnim);
    scene.removeDrawable(mainDrawable);
    // The lattice drawable is taken out just when latticeShown says it is in the scene.
    if (latticeShown)
        scene.removeDrawable(&latticeDrawable);
    FreeAnimationData(referenceAnim);
    FreeAnimationData(scene);
}

void QtView3D::Impl::showChangesDialog()
{
    // A reference to the pointer itself, so the new dialog is stored in mainWidgets and found
    // again by the next call.
    RqScrolledTextDialog*& dialog = mainWidgets.changesDialog;
    if (!dialog) {
        dialog = new RqScrolledTextDialog("Changes", 25, 80, true, &mainWidgets.mainWindow,
                                          Qt::WindowFlags());
        // Blocks input to the application's other windows, yet show returns at once instead of
        // waiting for the dialog to close.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setText(QtViewerChangeLog);
        dialog->setEditable(false);
    }
    dialog->restoreOrCenterGeometry();
    dialog->show();
}

void QtView3D::Impl::redrawScene()
{
    // A hidden view is not asked to redraw.
    if (mainWidgets.sceneView.isVisible())
        mainWidgets.sceneView.requestRedraw();
}

RgManipHandler* QtView3D::Impl::manipHandler()
{
    return mainWidgets.sceneView.manipHandler();
}

// Returns as soon as the dialog is shown. The callback runs later, from the selector's verify when
// OK is pressed, so client must stay valid until then. A new request overwrites one still pending,
// as there is a single selector.
void QtView3D::Impl::runFileDialog(int fileKind, int action, const RtStr& initialPath,
                                   void* client, FileDialogCallback callback)
{
    const FileDialogSpec spec = fileDialogSpec(fileKind, action);
    selector.forSaving = spec.forSaving;
    selector.client = client;
    selector.callback = callback;
    // From here on OK checks the path and calls back instead of simply closing the dialog.
    selector.idle = false;
    RqFileDialog* dialog = selector.ensureDialog(&mainWidgets.mainWindow);
    dialog->setWindowTitle(RqFromText(spec.title));
    selector.installVerifyHandler();
    // A given path wins over the directory of the file kind; with neither, the dialog's location
    // is left alone.
    if (!initialPath.isNull())
        dialog->goToPath(initialPath, true);
    else if (!spec.directory.isNull())
        dialog->setDirectory(spec.directory, false, false);
    if (!spec.pattern.isNull())
        dialog->setPattern(spec.pattern);
    dialog->restoreOrCenterGeometry();
    // The qualified call picks QWidget's show even if RqFileDialog declares one of its own.
    dialog->QWidget::show();
}

bool QtView3D::Impl::floorDialogExists()
{
    return mainWidgets.floorDialog != nullptr;
}

void QtView3D::Impl::createFloorDialog()
{
    // Creates the dialog once and does not show it; the hooks let its changes reach floorChanged.
    if (mainWidgets.floorDialog)
        return;
    mainWidgets.floorDialog = new RagqFloorDialog(&mainWidgets.mainWindow);
    mainWidgets.floorDialog->changedData = this;
    mainWidgets.floorDialog->changedCallback = &Impl::floorChanged;
}

void QtView3D::Impl::showFloorDialog()
{
    // Sets the hooks again on an existing dialog, then leaves the showing to the core's own
    // version.
    if (RagqFloorDialog* dialog = mainWidgets.floorDialog) {
        dialog->changedData = this;
        dialog->changedCallback = &Impl::floorChanged;
    }
    View3D::View3DImpl::showFloorDialog();
}

void QtView3D::Impl::addCameraStub()
{
    std::fputs("_addCamera()\n", stderr);
}

void QtView3D::Impl::moveCamerasStub()
{
    std::fputs("_moveCameras()\n", stderr);
}

// A static callback: data is the changedData pointer set with the hook, hence an Impl. The
// dialog's values are applied to the view's floor first, so that the redraw shows them.
void QtView3D::Impl::floorChanged(RagqFloorDialog*, void* data)
{
    if (!data)
        return;
    Impl* impl = static_cast<Impl*>(data);
    impl->widgetsRef.floorDialog().applyTo(impl->mainWidgets.sceneView.floor);
    impl->redrawScene();
}

// ---- QtView3D::Impl::WidgetsRef ----

void QtView3D::Impl::WidgetsRef::setUndoRedoItem(int which, const MenuItemState& state)
{
    // 0 means undo and 1 redo; any other value leaves the action null and changes nothing.
    QAction* action = nullptr;
    if (which == 0)
        action = widgets->menuWidgets.undo;
    else if (which == 1)
        action = widgets->menuWidgets.redo;
    if (!action)
        return;
    action->setText(RqFromText(state.text));
    action->setEnabled(state.enabled);
}

RagSceneManip& QtView3D::Impl::WidgetsRef::sceneManip()
{
    return widgets->sceneView;
}

bool QtView3D::Impl::WidgetsRef::isSceneViewRealized()
{
    RgDrawingArea* area = widgets->sceneView.drawingArea();
    // Without a drawing area the view counts as not realized.
    return area && area->isRealized();
}

CameraPropertiesForm& QtView3D::Impl::WidgetsRef::cameraPropertiesForm()
{
    return widgets->cameraPropertiesForm;
}

CameraList& QtView3D::Impl::WidgetsRef::cameraList()
{
    // Valid once the MainWindowWidgets constructor has run, which also sets tabBox and knownsList.
    return *widgets->cameraList;
}

void QtView3D::Impl::WidgetsRef::setTitle(const RtStr& title)
{
    widgets->mainWindow.setWindowTitle(RqFromText(title));
}

void QtView3D::Impl::WidgetsRef::setSaveCalibrationEnabled(bool enabled)
{
    // The action is null if no menu entry was recorded for it; the call then has no effect.
    if (widgets->menuWidgets.saveCalibration)
        widgets->menuWidgets.saveCalibration->setEnabled(enabled);
}

RuTabBox& QtView3D::Impl::WidgetsRef::tabBox()
{
    return *widgets->tabBox;
}

KnownsList& QtView3D::Impl::WidgetsRef::knownsList()
{
    return *widgets->knownsList;
}

const KnownsList& QtView3D::Impl::WidgetsRef::knownsList() const
{
    return *widgets->knownsList;
}

KnownPropertyWidgets& QtView3D::Impl::WidgetsRef::knownPropertyWidgets()
{
    return widgets->knownPropertyWidgets;
}

bool QtView3D::Impl::WidgetsRef::showStatus(RtStatus* status)
{
    // No status means nothing to show, reported as false, the same answer the file selector takes
    // as leave to close.
    if (!status)
        return false;
    return RqShowStatus(*status, &widgets->mainWindow);
}

void QtView3D::Impl::WidgetsRef::setRemoveReferenceEnabled(bool enabled)
{
    if (widgets->menuWidgets.removeReference)
        widgets->menuWidgets.removeReference->setEnabled(enabled);
}

void QtView3D::Impl::WidgetsRef::showError(const RtStr& message)
{
    RqErrorMessageBox(&widgets->mainWindow, message.c_str());
}

void QtView3D::Impl::WidgetsRef::showInformation(const RtStr& message, int)
{
    RqInformationMessageBox(&widgets->mainWindow, message.c_str());
}

VisibilityLatticeWindow& QtView3D::Impl::WidgetsRef::visibilityLatticeWindow()
{
    return widgets->visibilityLatticeWindow;
}

void QtView3D::Impl::WidgetsRef::createVisibilityLatticeWindow()
{
    widgets->visibilityLatticeWindow.create(&widgets->mainWindow);
}

bool QtView3D::Impl::WidgetsRef::isLocalManipulation()
{
    QAction* action = widgets->menuWidgets.localManipulation;
    // A missing menu action counts as unchecked, so manipulation is then not local.
    return action && action->isChecked();
}

RaguFloorDialog& QtView3D::Impl::WidgetsRef::floorDialog()
{
    // Dereferences without a check, so createFloorDialog must have run; floorDialogExists tells
    // whether it has.
    return *widgets->floorDialog;
}
