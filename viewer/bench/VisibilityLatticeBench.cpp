// Counting the cameras that see each point of the default visibility
// lattice (1000 points), for 100 and 1000 cameras on a ring around it,
// beside a bare loop over the same cameras and points: per point the depth,
// the projection and the image tests of every camera, over arrays of floats
// that the compiler vectorises. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "base/bench/RtBenchRatio.h"
#include "calib/RhCameraParams.h"
#include "viewer/CameraParamsConversion.h"
#include "viewer/VisibilityLatticeCounter.h"

namespace {

// Cameras on a ring of radius 400 at the lattice's height, turned towards
// its centre; half of them with an image region.
const RhCalibrationData& calibration(int n)
{
    // Each camera count is built once and then shared, so both benchmarks of one size measure the
    // same data. The returned references stay valid when another count is added, because std::map
    // does not move its elements.
    static std::map<int, RhCalibrationData> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    RhCalibrationData& c = made[n];
    c.setCameraCount(n);
    for (int i = 0; i < n; ++i) {
        // The yaw of 90 degrees minus the ring angle follows the camera round the ring. For n =
        // 100, camera 0 stands at x = 400, z = 0 with yaw 90, and camera 25 at x = 0, z = 400 with
        // yaw 0.
        const float a = 6.2831853f * float(i) / float(n);
        std::ostringstream text;
        // The remainders vary the cameras without random numbers, so each run gets the same ring:
        // heights 50 to 66, tilts -2 to 2 degrees, and fields of view 40 to 50 by 30 to 42
        // degrees.
        text << "POSITION: " << 400.0f * std::cos(a) << " " << 50.0f + float(i % 17) << " "
             << 400.0f * std::sin(a) << "\n"
             << "ROTATION: " << float(i % 5) - 2.0f << " " << 90.0f - a * 57.29578f << " 0 DEG\n"
             << "FOV_X: " << 40.0f + float(i % 11) << "\nFOV_Y: " << 30.0f + float(i % 13) << "\n";
        if (i % 2 == 0)
            text << "IMAGE_SIZE: 1920 1080\n";
        RhCameraParams params;
        // A named string keeps the characters alive while the stream is parsed; the temporary from
        // text.str() would be gone after its own statement.
        const std::string block = text.str();
        RtISStream in(block.c_str());
        params.parse(in);
        setCameraFromParams(c, i, params, 0);
    }
    // The status is looked at once for the whole ring, and a reported one aborts before anything
    // is timed.
    if (RtReportStatus(&RtGlobalStatus))
        std::abort();
    c.updateAllDerivedPoints();
    return c;
}

void BM_Lattice(benchmark::State& state)
{
    const RhCalibrationData& c = calibration(int(state.range(0)));
    const VisibilityLatticeSettings settings;
    long seen = 0;
    for (auto _ : state) {
        // The counter is built inside the timed loop, as Bare is below, so both sides pay for
        // their preparation in each iteration.
        const VisibilityLatticeCounter counter(c);
        long sum = 0;
        VisibilityLatticeForEachPoint(settings, counter, [&sum](const RtPoint&, int n) { sum += n; });
        benchmark::DoNotOptimize(sum);
        seen = sum;
    }
    state.counters["views"] = double(seen);
}

// The same tests, every camera of every point, without a branch.
struct Bare {
    explicit Bare(const RhCalibrationData& c)
    {
        for (int i = 0; i < c.cameraCount; ++i) {
            px.push_back(c.position[i].x);
            py.push_back(c.position[i].y);
            pz.push_back(c.position[i].z);
            zx.push_back(c.zAxis[i].x);
            zy.push_back(c.zAxis[i].y);
            zz.push_back(c.zAxis[i].z);
            // Kept so that count can turn its dot product into a distance even when the axis is
            // not of unit length.
            length.push_back(RtVectorLength(c.zAxis[i]));
            for (int j = 0; j < 11; ++j)
                l[j].push_back(c.dlt[j][i]);
            RtImageRegion r = c.extras[i].imageRegion;
            // An unset region is replaced here by 0 to 512 by 0 to 440, which lets count run the
            // same comparisons for every camera.
            if (r == RtImageRegion())
                r = RtImageRegion(0, 512, 0, 440);
            left.push_back(r.leftEdgeX);
            right.push_back(r.rightEdgeX);
            top.push_back(r.topEdgeY);
            bottom.push_back(r.bottomEdgeY);
        }
    }

    int count(float X, float Y, float Z, float minDistance, float maxDistance) const
    {
        const int n = int(px.size());
        int seen = 0;
        for (int i = 0; i < n; ++i) {
            // With an axis of length 2 and a point 400 in front of the camera, dot is 800 and t is
            // 400. The distance limits apply to t, while the sign of dot alone tells front from
            // behind.
            const float dot = (X - px[i]) * zx[i] + (Y - py[i]) * zy[i] + (Z - pz[i]) * zz[i];
            const float t = dot / length[i];
            const float x = l[0][i] * X + l[1][i] * Y + l[2][i] * Z + 10.0f * l[3][i];
            const float y = l[4][i] * X + l[5][i] * Y + l[6][i] * Z + 10.0f * l[7][i];
            const float w = l[8][i] * X + l[9][i] * Y + l[10][i] * Z + 1.0f;
            // The image origin moves to 256, 256 and y is turned over: x / w = 0 and y / w = 100
            // give u = 256 and v = 156. If w is 0, IEEE division gives infinity or NaN, and the
            // range tests below fail.
            const float u = x / w + 256.0f, v = 256.0f - y / w;
            // Each test yields 0 or 1 and & evaluates them all, so there is no jump to hinder
            // vectorising. The limits -256 and 768 mean that x / w and y / w lie within 512 of
            // zero.
            seen += int(minDistance <= t) & int(t <= maxDistance) & int(dot > 0.0f) &
                    int(u >= -256.0f) & int(u <= 768.0f) & int(v >= -256.0f) & int(v <= 768.0f) &
                    int(left[i] <= u) & int(u <= right[i]) & int(top[i] <= v) & int(v <= bottom[i]);
        }
        return seen;
    }

    std::vector<float> px, py, pz, zx, zy, zz, length, l[11], left, right, top, bottom;
};

void BM_BareLoop(benchmark::State& state)
{
    const RhCalibrationData& c = calibration(int(state.range(0)));
    const VisibilityLatticeSettings s;
    std::vector<RtPoint> points;
    // The points are made before timing starts, so the bare loop is charged for filling the camera
    // arrays and for the tests only.
    for (int i = 0; i < s.divsX; ++i)
        for (int j = 0; j < s.divsY; ++j)
            for (int k = 0; k < s.divsZ; ++k)
                points.push_back(RtPoint(VisibilityLatticeCoordinate(i, s.divsX, s.minX, s.maxX),
                                         VisibilityLatticeCoordinate(j, s.divsY, s.minY, s.maxY),
                                         VisibilityLatticeCoordinate(k, s.divsZ, s.minZ, s.maxZ)));
    long seen = 0;
    for (auto _ : state) {
        const Bare bare(c);
        long sum = 0;
        for (const RtPoint& p : points) {
            const int n = bare.count(p.x, p.y, p.z, s.minDistance, s.maxDistance);
            // Points seen by fewer than minVisibility cameras add nothing, so views is the sum of
            // the counts of the remaining points.
            if (n >= s.minVisibility)
                sum += n;
        }
        benchmark::DoNotOptimize(sum);
        seen = sum;
    }
    state.counters["views"] = double(seen);
}

}  // namespace

BENCHMARK(BM_Lattice)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoop)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The names must match the registered ones, which are the function name, a slash and the Arg
    // value.
    RtBenchRunWithRatios(argc, argv,
                         {{"lattice / bare loop, 100 cameras", "BM_Lattice/100", "BM_BareLoop/100"},
                          {"lattice / bare loop, 1000 cameras", "BM_Lattice/1000", "BM_BareLoop/1000"}});
    return 0;
}
