// The scene view before any X header.
#include "motif/viewer/MotifView3DImpl.h"

#include "motif/viewer/MotifRunViewer.h"

#include <Xm/Xm.h>

#include <memory>

#include "base/RtStatus.h"
#include "motif/widgets/RwBasics.h"
#include "motif/viewer/MotifView3D.h"

// Used only when no application defaults file for "StageMap" is installed.
// Several name widgets of other programs; they do no harm here.
const char* const MotifFallbackResources[] = {
    "*XmRowColumn*XmMenuShell*XmRowColumn*tearOffModel: XmTEAR_OFF_ENABLED",
    "*displayFullPath: true",
    "*defaultBackgroundColor: gray24",
    "*graphDialog.width: 500",
    "*graphDialog.height: 500",
    "*viewSize: 600",
    "*mainWindow.dialogTitle: RynRealTime",
    "*flipBookSize: 200",
    "*flipBookVerifyClose: true",
    "*selectColor: yellow",
    "*bodySelectionColor: #ffff00",
    "*renderMode: BoundingBox",
    "*backfaceCulling: on",
    "*paramsList*XmList.fontList: -sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
    "*markerDialog.visibleItemCount: 10",
    "*markerDialog*XmList.fontList: -sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
    "*adjustDialog.width: 600",
    "*adjustDialog.visibleItemCount: 10",
    "*targetList*titleLabel.fontList: -sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
    "*targetList*scrolledList.fontList: -sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
    "*affectedList*scrolledList.fontList: -sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
    "*affectedList*titleLabel.fontList: -sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
    "*targetDialog.width: 500",
    "*targetDialog.visibleItemCount: 10",
    "*targetDialog*XmList.fontList: -sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
    "*XmList*background: #999999",
    "*XmList*listMarginWidth: 3",
    "*XmMenuShell*XmLabelGadget*marginHeight: 4",
    "*XmMenuShell*XmToggleButtonGadget*marginHeight: 0",
    "*XmMenuShell*XmToggleButtonGadget*spacing: 2",
    "*XmMenuShell*marginLeft: 3",
    "*XmMenuShell*marginRight: 4",
    "*XmMenuShell*marginHeight: 1",
    "*XmMessageBox*background: #c1c1c1",
    "*XmPushButton*background: #c1c1c1",
    "*XmPushButton*highlightColor: Black",
    "*XmPushButton*marginHeight: 4",
    "*XmPushButtonGadget*marginHeight: 4",
    "*XmPushButton*marginWidth: 7",
    "*XmPushButtonGadget*marginWidth: 7",
    "*XmToggleButton*marginHeight: 4",
    "*XmToggleButtonGadget*marginHeight: 4",
    "*XmToggleButton*marginWidth: 7",
    "*XmToggleButtonGadget*marginWidth: 7",
    "*XmScrollBar*height: 18",
    "*XmScrollBar*width: 18",
    "*XmScrolledWindow*spacing: 0",
    "*XmSelectionBox*XmText*background: #c19797",
    "*XmSelectionBox*background: #c1c1c1",
    "*XmText*highlightColor: Black",
    "*XmText*marginHeight: 4",
    "*XmText.background: #c19797",
    "*XmTextField*highlightColor: Black",
    "*XmTextField.background: #c19797",
    "*XmToggleButton*spacing: 4",
    "*XmToggleButtonGadget*spacing: 4",
    "*background: #c1c1c1",
    "*fillOnSelect: True",
    "*foreground: Black",
    "*menu_bar*marginHeight: 1",
    "*menu_bar*marginLeft: 1",
    "*menu_bar.marginHeight: 0",
    "*menu_bar.spacing: 7",
    "*visibleWhenOff: True",
    "*readOnlyBackground: #bfbfbf",
    nullptr,
};

// The division counts the closing null too, so one is taken off: three strings and the null give 4
// - 1 = 3.
const int MotifFallbackResourceCount = int(sizeof(MotifFallbackResources) / sizeof(char*)) - 1;

namespace {

// Prints and clears the chain; true when its newest record is an error.
bool reportLoad()
{
    // Asked before the chain is cleared, since an empty chain can no longer tell whether the load
    // failed.
    const bool error = RtGlobalStatus.newestIsError();
    RtReportGlobalStatus();
    RtGlobalStatus.clear();
    return error;
}

}  // namespace

// Goes through toolkit, widgets, loads, realization and main loop in that order. The first load
// that leaves an error ends the run: later files are not tried and the shell is not realized.
bool MotifRunViewer(int argc, char** argv, const RtStr& calibrationFile,
                    const RtStr& calibParamsFile, const RtStr& referenceCalibrationFile)
{
    XtAppContext app = nullptr;
    // Xt takes the options it knows out of argv and lowers argc, which is this function's own
    // copy. The class name selects the application defaults file, and the built-in list stands in
    // when there is none.
    Widget topLevel = XtVaAppInitialize(&app, "StageMap", nullptr, 0, &argc, argv,
                                        const_cast<String*>(MotifFallbackResources), nullptr);
    RwRefuseDrags(topLevel);
    // Held by a unique_ptr so that the early returns below delete the view as well.
    std::unique_ptr<MotifView3D> view(new MotifView3D);
    // Comes before the loads, because they change lists, menus and the scene that are created
    // here.
    view->buildWidgets(topLevel, "stagebox");

    // The three loads run in a fixed order: parameters, calibration, reference. Each one's records
    // are printed and cleared before the next starts, so a warning or error is counted against the
    // load that caused it.
    if (!calibParamsFile.isNull()) {
        view->importCalibParams(calibParamsFile.c_str());
        if (reportLoad())
            return false;
    }
    if (!calibrationFile.isNull()) {
        view->openCalibration(calibrationFile.c_str());
        if (reportLoad())
            return false;
    }
    if (!referenceCalibrationFile.isNull()) {
        view->openReferenceCalibration(referenceCalibrationFile.c_str());
        if (reportLoad())
            return false;
    }

    // Manages the main form, so it has to come before XtRealizeWidget, which then creates the
    // windows of the whole managed tree. It also runs after the loads, so the lists and menus are
    // refreshed with what was loaded.
    view->prepareToRealize();
    XtRealizeWidget(topLevel);
    view->afterRealize();
    // Status handed to the widget collection during the start-up was queued because no dialog
    // could be shown yet. This shows the queue and lets later status appear at once. The cast
    // holds because MotifView3D::impl() returns the Impl that its constructor made.
    static_cast<MotifView3D::Impl&>(view->impl()).showPendingStatus();
    XtAppMainLoop(app);
    return true;
}
