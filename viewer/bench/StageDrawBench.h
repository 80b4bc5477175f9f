// The drawing benchmark of a viewer program, shared by both front ends: the
// real document, GL widget and scene manipulator of the program on ring
// calibrations of 100, 1000 and 5000 cameras, timed for a full redraw and for
// one tumble step (a real 3-pixel pointer motion with the left button held,
// through the X server, until the view has drawn and glFinish returned), and
// beside them in the same window the same primitives drawn the plain way:
// one vertex buffer for the glyphs, arrows, floor and axes, and the labels as
// textured quads of one font texture (BM_Plain). Text drawn over everything
// without depth test, as stagemap-qt's is, cannot be drawn all at once
// without changing which id shows over which axis: BM_PlainOrdered is the
// plain frame with each id drawn in its place among the axes, one switch of
// the depth test before and after it, the least such text needs. The
// ratios to both are printed at the end.
//
// Needs an X display with GLX; run on a screen that holds the main window:
//   RT_XVFB_SCREEN=1600x1200x24 scripts/with-xvfb.sh BENCH [--benchmark_repetitions=5]
#ifndef VIEWER_BENCH_STAGE_DRAW_BENCH_H
#define VIEWER_BENCH_STAGE_DRAW_BENCH_H

// The scene before any X header, whose macros clash with its names.
#include "animgraphics/RagSceneManip.h"
#include "viewer/View3DImpl.h"

#include <X11/Xlib.h>

#include <functional>

// The toolkit side of one program under the benchmark.
class StageDrawBenchFrontEnd
{
public:
    virtual ~StageDrawBenchFrontEnd() = default;

    // The program's document, shown in its realized main window.
    virtual View3D::View3DImpl& core() = 0;
    // Dispatches the toolkit's events, waiting for them, until done answers
    // true or the time is up; done's last answer.
    virtual bool runUntil(const std::function<bool()>& done, int milliseconds) = 0;
    // The X window of the 3-D view's GL widget.
    virtual Window viewWindow() = 0;
    // The view's GL context current.
    virtual void makeCurrent() = 0;
};

// Runs the benchmarks of the command line for the program's label ("stagemap")
// and prints the ratios; the exit status.
int StageDrawBenchMain(int argc, char** argv, const char* program, StageDrawBenchFrontEnd& frontEnd);

#endif
