// The drawing benchmark of stagemap-qt: its main window built and shown as
// the program does, the ring calibrations opened in it
// (viewer/bench/StageDrawBench.h).
//
//   RT_XVFB_SCREEN=1600x1200x24 scripts/with-xvfb.sh build/qt/viewer/bench/StageMapQtDrawBench
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "qt/viewer/QtView3D.h"
#include "viewer/bench/StageDrawBench.h"

namespace {

class QtFrontEnd : public StageDrawBenchFrontEnd
{
public:
    QtFrontEnd() : view(new QtView3D)
    {
        impl().mainWidgets.mainWindow.show();
        view->afterRealize();
        runUntil([this] { return impl().widgets().isSceneViewRealized(); }, 10000);
        runUntil([] { return false; }, 300);
    }
    ~QtFrontEnd() override { delete view; }

    QtView3D::Impl& impl() { return *view->impl_; }
    View3D::View3DImpl& core() override { return impl(); }

    bool runUntil(const std::function<bool()>& done, int milliseconds) override
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            const qint64 left = milliseconds - clock.elapsed();
            if (left <= 0)
                break;
            // A timer wakes the wait when nothing else comes.
            QTimer wake;
            wake.setSingleShot(true);
            wake.start(int(left));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return done();
    }

    Window viewWindow() override { return Window(impl().mainWidgets.sceneView.window.glWidget->winId()); }
    void makeCurrent() override { impl().mainWidgets.sceneView.window.glWidget->makeCurrent(); }

    QtView3D* view;
};

} // namespace

int main(int argc, char** argv)
{
    int appArgc = argc;
    QApplication app(appArgc, argv);
    Q_INIT_RESOURCE(images);
    QtFrontEnd frontEnd;
    return StageDrawBenchMain(appArgc, argv, "stagemap-qt", frontEnd);
}
