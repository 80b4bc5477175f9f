// Where the viewer core puts each camera's eye on screen in a new 3-D view,
// for program tests that look for the glyphs in a screenshot.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "animgraphics/RagSceneManip.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "viewer/MainDrawable.h"
#include "viewer/tests/FakeView3D.h"
#include "viewer/tests/TestImage.h"

struct TestPoint {
    int x, y;
};

// The eyes of the calibration's cameras in a view of view's size, as the
// core sets a new view up, in view's coordinates (offset by its x and y).
inline std::vector<TestPoint> StartUpEyePoints(const std::string& calibration, const TestRect& view)
{
    std::vector<TestPoint> points;
    FakeView3D fake(view.width, view.height);
    FakeView3DImpl& core = fake.fake();
    core.openCalibration(calibration.c_str());
    core.drawNow();
    for (int i = 0; i < core.cameras.count; ++i) {
        const RtNullable<RtPoint> eye = CameraEye(core.cameras, i);
        RtPoint w;
        if (!eye || !RagSceneManip::projectScenePoint(*eye, &core.scene->area, core.scene.get(), w))
            continue;
        points.push_back({view.x + int(std::lround(w.x)),
                          view.y + core.scene->flipY(int(std::lround(w.y)))});
    }
    RtGlobalStatus.clear();
    // The GL driver just loaded stays to the end, where LSan looks.
    RtTest::keepLoadedLibraries();
    return points;
}
