// The viewer core's share of opening a calibration, without a window: the
// file read into a camera set, the cameras made from it, the glyph model
// built and posed, for rings of 100, 1000 and 5000 cameras. Each size shows
// its time per camera (per_camera), so that growth faster than the number of
// cameras shows.
//
//   CameraLoadBench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "animgraphics/RagModel.h"
#include "animgraphics/RagScene.h"
#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "calib/RhCameraParams.h"
#include "calib/RhDlt.h"
#include "viewer/CameraGlyphs.h"
#include "viewer/CameraParamsConversion.h"
#include "viewer/Cameras.h"
#include "viewer/bench/RingCalibration.h"

namespace {

class Scene : public RagScene
{
public:
    void toolkitDraw(RgGLConfig*, RagSceneOverlayCallback, void*) override {}
};

class View : public RagSceneViewInterface
{
public:
    explicit View(RagScene* s) : scene_(s) {}
    void viewport(int& x0, int& x1, int& y0, int& y1) override { x0 = 0, x1 = 1023, y0 = 0, y1 = 767; }
    void beginGL() override {}
    void endGL() override {}
    RagAnim* scene() override { return scene_; }

private:
    RagScene* scene_;
};

// The ring of the start-up bench, in a file.
const std::string& calibrationFile(int n)
{
    static std::map<int, std::string> files;
    auto it = files.find(n);
    if (it != files.end())
        return it->second;
    RhCalibrationData c;
    if (!FillRingCameras(c, n, LatticeBoxRing))
        std::abort();
    char path[] = "/tmp/CameraLoadBench.XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        std::abort();
    close(fd);
    c.save(path);
    if (RtReportStatus(&RtGlobalStatus))
        std::abort();
    return files[n] = path;
}

void removeFiles()
{
    for (int n : {100, 1000, 5000})
        std::remove(calibrationFile(n).c_str());
}

// As at start-up: into an empty scene and an empty camera collection.
void BM_LoadCameras(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::string& path = calibrationFile(n);
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene;
        View view(&scene);
        InitEmptyAnimation(scene);
        Cameras cameras;
        state.ResumeTiming();

        RhDlt_t set;
        set.load(path.c_str());
        cameras.setFromDlt(set);
        BuildCameraModel(scene, cameras, scene, view, false, RtFColor(0, 0, 1));
        cameras.updateGlyphAnimation(scene);

        state.PauseTiming();
        const bool failed =
            RtGlobalStatus.hasRecords() || cameras.count != n || scene.model()->bodyCount != n;
        cameras.setFromDlt(RhDlt_t());
        FreeAnimationData(scene);
        state.ResumeTiming();
        if (failed) {
            state.SkipWithError("load failed");
            break;
        }
    }
    state.counters["cameras"] = n;
    state.counters["per_camera"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LoadCameras)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removeFiles();
    return 0;
}
