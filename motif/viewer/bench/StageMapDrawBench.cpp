// The drawing benchmark of stagemap: its main window built as the program
// builds it, the ring calibrations opened in it (viewer/bench/StageDrawBench.h).
//
//   RT_XVFB_SCREEN=1600x1200x24 scripts/with-xvfb.sh build/motif/viewer/bench/StageMapDrawBench
// The scene view before any X header.
#include "motif/viewer/MotifView3DImpl.h"

#include <Xm/Xm.h>

#include <memory>

#include "base/RtStatus.h"
#include "motif/viewer/MotifRunViewer.h"
#include "motif/viewer/MotifView3D.h"
#include "viewer/bench/StageDrawBench.h"

namespace {

// Gives the shared drawing benchmark a Motif window to work on. The constructor builds the
// viewer's widgets, realizes them and processes events until the scene window can be seen; the
// benchmark then reaches the viewer core, the event loop, the X window and the GL context through
// the overridden methods.
class MotifFrontEnd : public StageDrawBenchFrontEnd
{
public:
    MotifFrontEnd(int& argc, char** argv)
    {
        topLevel = XtVaAppInitialize(&app, "StageMap", nullptr, 0, &argc, argv,
                                     const_cast<String*>(MotifFallbackResources), nullptr);
        view.reset(new MotifView3D);
        view->buildWidgets(topLevel, "stagebox");
        // The two calls have to stand on either side of XtRealizeWidget, which creates the X
        // windows.
        view->prepareToRealize();
        XtRealizeWidget(topLevel);
        view->afterRealize();
        impl().showPendingStatus();
        // Realizing only asks for the windows to be mapped. IsViewable also needs all ancestors
        // mapped, so events are processed until then, for at most 10 seconds.
        runUntil([this] {
            XWindowAttributes a;
            return XGetWindowAttributes(XtDisplay(topLevel), viewWindow(), &a) &&
                   a.map_state == IsViewable;
        }, 10000);
    }

    MotifView3D::Impl& impl() { return static_cast<MotifView3D::Impl&>(view->impl()); }
    View3D::View3DImpl& core() override { return impl(); }

    bool runUntil(const std::function<bool()>& done, int milliseconds) override
    {
        bool late = false;
        // The timer sets the flag and also wakes XtAppProcessEvent, which blocks while nothing
        // happens.
        const XtIntervalId timer = XtAppAddTimeOut(
            app, static_cast<unsigned long>(milliseconds),
            [](XtPointer flag, XtIntervalId*) { *static_cast<bool*>(flag) = true; }, &late);
        while (!done() && !late)
            XtAppProcessEvent(app, XtIMAll);
        // A timer that has not fired must go, because it holds the address of a local variable.
        if (!late)
            XtRemoveTimeOut(timer);
        // Asked once more, so a condition met just as the time ran out still counts.
        return done();
    }

    Window viewWindow() override { return XtWindow(impl().sceneManip.main.widget); }
    void makeCurrent() override { impl().sceneManip.main.makeCurrent(); }

    XtAppContext app = nullptr;
    Widget topLevel = nullptr;
    std::unique_ptr<MotifView3D> view;
};

} // namespace

int main(int argc, char** argv)
{
    // Xt takes its own options out of argc and argv here, before the benchmark reads the rest.
    MotifFrontEnd frontEnd(argc, argv);
    return StageDrawBenchMain(argc, argv, "stagemap", frontEnd);
}
