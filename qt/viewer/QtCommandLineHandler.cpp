#include "qt/viewer/QtCommandLineHandler.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include "base/RtStatus.h"
#include "qt/viewer/QtView3D.h"

namespace {

// Each load prints and clears what it recorded; an error ends the start-up.
bool Loaded()
{
    return !RtReportGlobalStatus();
}

// A frame drawn before the server shows the window is lost, so each time
// the window comes on screen the view is drawn again.
class ExposeRedraw : public QObject
{
public:
    ExposeRedraw(QWindow* window, View3D::View3DImpl& core) : window_(window), core_(core) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed())
            QTimer::singleShot(0, this, [this] { core_.redrawScene(); });
        return false;
    }

private:
    QWindow* window_;
    View3D::View3DImpl& core_;
};

}  // namespace

bool QtCommandLineHandler::run(int argc, char** argv, const RtStr& calibrationFile,
                               const RtStr& calibParamsFile, const RtStr& referenceCalibrationFile)
{
    // QApplication keeps a reference to the count.
    int appArgc = argc;
    QApplication* app = new QApplication(appArgc, argv);
    QtView3D* view = new QtView3D;
    View3D::View3DImpl& core = view->impl();
    core.updateRemoveReferenceItem();
    core.widgets().setSaveCalibrationEnabled(!core.calibrationPath.isNull());

    bool ok = true;
    if (!calibParamsFile.isNull()) {
        view->importCalibParams(calibParamsFile.c_str());
        ok = Loaded();
    }
    if (ok && !calibrationFile.isNull()) {
        view->openCalibration(calibrationFile.c_str());
        ok = Loaded();
    }
    // A bad reference calibration was shown in the exception dialog and
    // left the start-up going.
    if (ok && !referenceCalibrationFile.isNull()) {
        view->openReferenceCalibration(referenceCalibrationFile.c_str());
        ok = Loaded();
    }
    if (ok) {
        core.refreshEditMenu();
        // With no camera selected the property form stays hidden.
        core.refreshCameraProperties();
        MainWindow& mainWindow = static_cast<QtView3D::Impl&>(core).mainWidgets.mainWindow;
        mainWindow.show();
        view->afterRealize();
        // The GL window is a native child, exposed on its own.
        QtSceneManip& sceneView = static_cast<QtView3D::Impl&>(core).mainWidgets.sceneView;
        QWidget* glWidget = sceneView.window.glWidget;
        QWindow* window = glWidget ? glWidget->windowHandle() : nullptr;
        ExposeRedraw exposeRedraw(window, core);
        if (window)
            window->installEventFilter(&exposeRedraw);
        app->exec();
        if (window)
            window->removeEventFilter(&exposeRedraw);
    }
    delete view;
    delete app;
    return ok;
}
