/*
 * Lays out the main window and answers the core's requests for its parts. The facade passes its
 * calls to one Impl, which buildWidgets fills with menu bar, split pane, tab pages and scene view.
 * prepareToRealize then refreshes and manages the main form, and showPendingStatus closes the
 * start-up. MotifWidgets is the core's way in: it finds the Impl through the facade, and it queues
 * status until dialogs may be shown.
 */
#include "motif/viewer/MotifView3DImpl.h"

#include <Xm/Form.h>
#include <Xm/ToggleB.h>

#include "animgraphics/RagScene.h"
#include "base/RtStatus.h"
#include "motif/viewer/MotifView3D.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwExceptionDialog.h"
#include "motif/widgets/RwMessageBox.h"
#include "viewer/CameraGlyphs.h"
#include "viewer/SceneManipController.h"

// impl_ is set only once the Impl constructor has returned, so nothing run by that constructor may
// call impl() on the facade.
MotifView3D::MotifView3D() : impl_(new Impl(this)) {}

MotifView3D::~MotifView3D()
{
    delete impl_;
}

View3D::View3DImpl& MotifView3D::impl()
{
    return *impl_;
}

void MotifView3D::buildWidgets(Widget parent, const char* name)
{
    impl_->buildWidgets(parent, name);
}

// Needs the widgets of buildWidgets and must precede the realization of the shell. The form is
// managed last, after the refreshes have settled its contents.
void MotifView3D::prepareToRealize()
{
    impl_->refreshEditMenu();
    // With no camera selected the property form stays hidden.
    impl_->refreshCameraProperties();
    impl_->refreshCameraList();
    XtManageChild(impl_->mainForm);
}

void MotifView3D::Impl::showPendingStatus()
{
    // Set first, so status raised while the dialogs below are open is shown at once and does not
    // join a queue that has already been taken.
    dialogsReady = true;
    std::vector<RtStatus> pending;
    // The loop walks a list of its own, which stays unchanged even if events handled by a dialog
    // reach pendingStatus.
    pending.swap(pendingStatus);
    for (RtStatus& status : pending)
        RwShowStatus(status, mainForm);
}

// ---- the implementation object's window ----

namespace {

// data is the Impl that createFloorDialog stored as callbackData. The dialog's values go to the
// scene's floor first, so the redraw already shows them.
void floorChanged(RagwFloorDialog*, void* data)
{
    MotifView3D::Impl* impl = static_cast<MotifView3D::Impl*>(data);
    impl->widgets().floorDialog().applyTo(impl->widgets().sceneManip().floor);
    impl->redrawScene();
}

// A plain function, as the list takes a function and a data pointer; it hands over to the member
// of the same name.
void knownsSelectionChanged(void* data)
{
    static_cast<MotifView3D::Impl*>(data)->knownsSelectionChanged();
}

}  // namespace

void MotifView3D::Impl::buildWidgets(Widget parent, const char* name)
{
    mainForm = XmCreateForm(parent, const_cast<char*>(name), nullptr, 0);
    // First of the children, because the split pane's top is attached to menuBar.
    buildMenuBar(mainForm);

    RwArgList paneArgs;
    paneArgs.attachToForm("LRB");
    paneArgs.attachTo("T", menuBar);
    splitPane.build(mainForm, "panedWindow", paneArgs);

    RwArgList tabArgs;
    tabArgs.attachToForm("LRTB");
    tabBox.create(splitPane.leftForm, "tabBox", tabArgs);
    // Each page is known by the list it holds.
    tabBox.addTab("Cameras", &cameraList, false);
    Widget cameras = tabBox.workArea(RtStr("Cameras"));

    // Used for both pages: each property form sits along the bottom of its page.
    RwArgList formArgs;
    formArgs.attachToForm("LRB");
    Widget propertyForm = XmCreateForm(cameras, const_cast<char*>("propertyForm"),
                                       formArgs.args(), formArgs.count());
    cameraPropertyWidgets.build(propertyForm);
    // Linked after build has made the property widgets; the destructor unlinks it again.
    propertyObserver.link(&cameraPropertyWidgets, &cameraPropertyWidgets.observer);
    cameraPropertiesForm.propertyForm = propertyForm;
    XtManageChild(propertyForm);

    RwArgList listArgs;
    listArgs.attachToForm("LRT");
    // The list ends where the property form begins, so the form has to exist first, and the list
    // gets the height left over.
    listArgs.attachTo("B", propertyForm);
    cameraList.build(cameras, listArgs, &cameraListHandler);

    tabBox.addTab("Knowns", &knownsList, false);
    Widget knowns = tabBox.workArea(RtStr("Knowns"));
    Widget knownForm = XmCreateForm(knowns, const_cast<char*>("propertyForm"), formArgs.args(),
                                    formArgs.count());
    knownPropertyWidgets.build(knownForm);
    RwArgList knownListArgs;
    knownListArgs.attachToForm("LRT");
    knownListArgs.attachTo("B", knownForm);
    // The leading :: is needed: inside this member function the bare name would find the member,
    // not the plain function.
    knownsList.build(knowns, knownListArgs, ::knownsSelectionChanged, this);
    knownsList.updateButtons();
    knownsList.setVisible(true);
    updateKnownProperties();
    tabBox.manage();

    SetUpSceneManip(sceneManip, mainDrawable, &sceneManipController);
    RwArgList viewArgs;
    viewArgs.attachToForm("LRTB");
    viewArgs.add(XmNwidth, 1024);
    viewArgs.add(XmNheight, 768);
    sceneManip.create(splitPane.rightForm, "sceneManip", viewArgs, nullptr, true);
    // The popup comes into being in create above, if at all, so the viewer's own entries can only
    // be added now.
    if (sceneManip.popupMenu != nullptr)
        addPopupEntries(sceneManip.popupMenu);
    // Only now: the popup is built while the flag is still clear.
    sceneManip.navigationFeedback = true;
    sceneManip.manageFrame();
    splitPane.show();

    // Both animations get empty data, so the scene has something to hold before the first load.
    // The destructor frees both.
    InitEmptyAnimation(sceneManip);
    InitEmptyAnimation(referenceAnim);
    sceneManip.addChild(&referenceAnim);
    sceneManip.setFrame(1);
    // From here on the destructor has a scene to take apart.
    sceneBuilt_ = true;
    // The menu items were made by buildMenuBar, so their states can be set now: with no
    // calibration path, saving starts disabled.
    widgets_.setSaveCalibrationEnabled(!calibrationPath.isNull());
    updateRemoveReferenceItem();
}

// Parent for dialogs that belong over the scene; until the scene has a frame, the main form takes
// its place.
Widget MotifView3D::Impl::sceneViewWidget() const
{
    Widget frame = sceneManip.frameWidget();
    return frame != nullptr ? frame : mainForm;
}

void MotifView3D::Impl::redrawScene()
{
    // A request before realization is dropped, since there is no window to draw in yet.
    if (sceneManip.main.realized)
        sceneManip.requestRedraw();
}

RgManipHandler* MotifView3D::Impl::manipHandler()
{
    return sceneManip.manipHandler();
}

bool MotifView3D::Impl::floorDialogExists()
{
    return floorDialog.RwDialogBase::widget() != nullptr;
}

void MotifView3D::Impl::createFloorDialog()
{
    floorDialog.create(mainForm, "floorOptionsDlg");
    floorDialog.callbackData = this;
    floorDialog.changeCallback = floorChanged;
}

// ---- the core's widget collection ----

MotifView3D::Impl& MotifView3D::Impl::MotifWidgets::impl() const
{
    // Looked up on each call and not stored, because this collection is constructed inside Impl,
    // before the facade has its pointer to it.
    return static_cast<Impl&>(view->impl());
}

void MotifView3D::Impl::MotifWidgets::setUndoRedoItem(int which, const MenuItemState& state)
{
    Impl& i = impl();
    // 0 is Undo and 1 is Redo; any other number, or an item not yet recorded, changes nothing.
    Widget item = which == 0 ? i.menuWidgets.undo : which == 1 ? i.menuWidgets.redo : nullptr;
    if (item == nullptr)
        return;
    RwSetLabel(item, state.text.isNull() ? "" : state.text.c_str());
    RwSetSensitive(item, state.enabled);
}

RagSceneManip& MotifView3D::Impl::MotifWidgets::sceneManip()
{
    return impl().sceneManip;
}

bool MotifView3D::Impl::MotifWidgets::isSceneViewRealized()
{
    return impl().sceneManip.main.realized;
}

CameraPropertiesForm& MotifView3D::Impl::MotifWidgets::cameraPropertiesForm()
{
    return impl().cameraPropertiesForm;
}

CameraList& MotifView3D::Impl::MotifWidgets::cameraList()
{
    return impl().cameraList;
}

void MotifView3D::Impl::MotifWidgets::setTitle(const RtStr& title)
{
    RwSetDialogTitle(impl().mainForm, title.isNull() ? "" : title.c_str());
}

void MotifView3D::Impl::MotifWidgets::setSaveCalibrationEnabled(bool enabled)
{
    if (impl().menuWidgets.saveCalibration != nullptr)
        RwSetSensitive(impl().menuWidgets.saveCalibration, enabled);
}

RuTabBox& MotifView3D::Impl::MotifWidgets::tabBox()
{
    return impl().tabBox;
}

KnownsList& MotifView3D::Impl::MotifWidgets::knownsList()
{
    return impl().knownsList;
}

const KnownsList& MotifView3D::Impl::MotifWidgets::knownsList() const
{
    return impl().knownsList;
}

KnownPropertyWidgets& MotifView3D::Impl::MotifWidgets::knownPropertyWidgets()
{
    return impl().knownPropertyWidgets;
}

bool MotifView3D::Impl::MotifWidgets::showStatus(RtStatus* status)
{
    if (status == nullptr)
        return false;
    Impl& i = impl();
    // During the start-up a copy joins the queue and the caller's chain is emptied. The error flag
    // is read before that, as clear() would lose it.
    if (!i.dialogsReady) {
        const bool error = status->newestIsError();
        if (status->hasRecords())
            i.pendingStatus.push_back(*status);
        status->clear();
        return error;
    }
    return RwShowStatus(*status, i.mainForm);
}

void MotifView3D::Impl::MotifWidgets::setRemoveReferenceEnabled(bool enabled)
{
    if (impl().menuWidgets.removeReference != nullptr)
        RwSetSensitive(impl().menuWidgets.removeReference, enabled);
}

void MotifView3D::Impl::MotifWidgets::showError(const RtStr& message)
{
    RwShowError(impl().mainForm, message.isNull() ? "" : message.c_str());
}

void MotifView3D::Impl::MotifWidgets::showInformation(const RtStr& message, int columns)
{
    // Parented to the scene view, whereas errors are parented to the main form.
    RwShowInformation(impl().sceneViewWidget(), message.isNull() ? "" : message.c_str(), "OK",
                      columns);
}

VisibilityLatticeWindow& MotifView3D::Impl::MotifWidgets::visibilityLatticeWindow()
{
    return impl().latticeWindow;
}

void MotifView3D::Impl::MotifWidgets::createVisibilityLatticeWindow()
{
    impl().latticeWindow.create(impl().mainForm, "visibilityLatticeWindow");
}

bool MotifView3D::Impl::MotifWidgets::isLocalManipulation()
{
    Widget toggle = impl().menuWidgets.localManipulation;
    // Without the toggle the answer is false.
    return toggle != nullptr && XmToggleButtonGetState(toggle);
}

RaguFloorDialog& MotifView3D::Impl::MotifWidgets::floorDialog()
{
    return impl().floorDialog;
}
