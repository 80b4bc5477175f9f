// Counting the cameras that see each point of a visibility lattice: the
// default lattice (1000 points) with 100 and 1000 cameras and a lattice of
// 100 x 100 x 10 points with 100 cameras, the cameras on a ring around it,
// beside two plain loops over the same cameras and points that do the same
// per-point work (depth range, in front, projection, image space and image
// region) the simplest way: every camera for each point, and every point for
// each camera, and for reference the first of them four points at a time in
// the compiler's vector type, as the counter does. The ratios are printed at
// the end; the counter is held to the faster of the two simplest loops.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/bench/RtBenchRatio.h"
#include "viewer/VisibilityLatticeCounter.h"
#include "viewer/bench/VisibilityLatticeBenchCameras.h"

namespace {

// 1000 points: the default lattice; 100000: 100 x 100 x 10 over its box.
VisibilityLatticeSettings settingsFor(int64_t points)
{
    VisibilityLatticeSettings s;
    if (points == 100000) {
        s.divsX = 100;
        s.divsY = 100;
    }
    return s;
}

void BM_Lattice(benchmark::State& state)
{
    const RhCalibrationData& c = VisibilityLatticeBenchRing(int(state.range(1)));
    const VisibilityLatticeSettings settings = settingsFor(state.range(0));
    long seen = 0;
    for (auto _ : state) {
        const VisibilityLatticeCounter counter(c);
        long sum = 0;
        VisibilityLatticeForEachPoint(settings, counter, [&sum](const RtPoint&, int n) { sum += n; });
        benchmark::DoNotOptimize(sum);
        seen = sum;
    }
    state.counters["views"] = double(seen);
}

// One camera's numbers for the plain loops.
struct PlainCamera {
    float px, py, pz, zx, zy, zz, length, l[11], left, right, top, bottom;
};

std::vector<PlainCamera> plainCameras(const RhCalibrationData& c)
{
    std::vector<PlainCamera> out;
    for (int i = 0; i < c.cameraCount; ++i) {
        if (!c.isValid(i))
            continue;
        PlainCamera k;
        k.px = c.position[i].x;
        k.py = c.position[i].y;
        k.pz = c.position[i].z;
        k.zx = c.zAxis[i].x;
        k.zy = c.zAxis[i].y;
        k.zz = c.zAxis[i].z;
        k.length = RtVectorLength(c.zAxis[i]);
        for (int j = 0; j < 11; ++j)
            k.l[j] = c.dlt[j][i];
        RtImageRegion r = c.extras[i].imageRegion;
        if (r == RtImageRegion())
            r = RtImageRegion(0, 512, 0, 440);
        k.left = r.leftEdgeX;
        k.right = r.rightEdgeX;
        k.top = r.topEdgeY;
        k.bottom = r.bottomEdgeY;
        out.push_back(k);
    }
    return out;
}

inline bool plainSees(const PlainCamera& k, float X, float Y, float Z, float minDistance, float maxDistance)
{
    const float dot = (X - k.px) * k.zx + (Y - k.py) * k.zy + (Z - k.pz) * k.zz;
    const float t = dot / k.length;
    const float* l = k.l;
    const float x = l[0] * X + l[1] * Y + l[2] * Z + 10.0f * l[3];
    const float y = l[4] * X + l[5] * Y + l[6] * Z + 10.0f * l[7];
    const float w = l[8] * X + l[9] * Y + l[10] * Z + 1.0f;
    const float u = x / w + 256.0f, v = 256.0f - y / w;
    return (minDistance <= t) & (t <= maxDistance) & (dot > 0.0f) & (u >= -256.0f) & (u <= 768.0f) &
           (v >= -256.0f) & (v <= 768.0f) & (k.left <= u) & (u <= k.right) & (k.top <= v) &
           (v <= k.bottom);
}

struct Points {
    explicit Points(const VisibilityLatticeSettings& s)
    {
        for (int i = 0; i < s.divsX; ++i)
            for (int j = 0; j < s.divsY; ++j)
                for (int k = 0; k < s.divsZ; ++k) {
                    x.push_back(VisibilityLatticeCoordinate(i, s.divsX, s.minX, s.maxX));
                    y.push_back(VisibilityLatticeCoordinate(j, s.divsY, s.minY, s.maxY));
                    z.push_back(VisibilityLatticeCoordinate(k, s.divsZ, s.minZ, s.maxZ));
                }
    }
    std::vector<float> x, y, z;
};

// Every camera for each point.
void BM_PlainPointsOuter(benchmark::State& state)
{
    const RhCalibrationData& c = VisibilityLatticeBenchRing(int(state.range(1)));
    const VisibilityLatticeSettings s = settingsFor(state.range(0));
    const Points points(s);
    long seen = 0;
    for (auto _ : state) {
        const std::vector<PlainCamera> cameras = plainCameras(c);
        long sum = 0;
        for (size_t p = 0; p < points.x.size(); ++p) {
            int n = 0;
            for (const PlainCamera& k : cameras)
                n += plainSees(k, points.x[p], points.y[p], points.z[p], s.minDistance, s.maxDistance);
            if (n >= s.minVisibility)
                sum += n;
        }
        benchmark::DoNotOptimize(sum);
        seen = sum;
    }
    state.counters["views"] = double(seen);
}

// Every point for each camera.
void BM_PlainCamerasOuter(benchmark::State& state)
{
    const RhCalibrationData& c = VisibilityLatticeBenchRing(int(state.range(1)));
    const VisibilityLatticeSettings s = settingsFor(state.range(0));
    const Points points(s);
    const size_t n = points.x.size();
    std::vector<int> counts(n);
    long seen = 0;
    for (auto _ : state) {
        const std::vector<PlainCamera> cameras = plainCameras(c);
        std::fill(counts.begin(), counts.end(), 0);
        for (const PlainCamera& k : cameras)
            for (size_t p = 0; p < n; ++p)
                counts[p] += plainSees(k, points.x[p], points.y[p], points.z[p], s.minDistance, s.maxDistance);
        long sum = 0;
        for (int m : counts)
            if (m >= s.minVisibility)
                sum += m;
        benchmark::DoNotOptimize(sum);
        seen = sum;
    }
    state.counters["views"] = double(seen);
}

// Every camera for four points at a time.
void BM_PlainLanes(benchmark::State& state)
{
    typedef float Lanes __attribute__((vector_size(16)));
    typedef int32_t Mask __attribute__((vector_size(16)));
    const RhCalibrationData& c = VisibilityLatticeBenchRing(int(state.range(1)));
    const VisibilityLatticeSettings s = settingsFor(state.range(0));
    Points points(s);
    const size_t n = points.x.size();
    for (std::vector<float>* coordinates : {&points.x, &points.y, &points.z})
        coordinates->resize((n + 3) / 4 * 4);
    const Lanes minD = Lanes{} + s.minDistance, maxD = Lanes{} + s.maxDistance;
    long seen = 0;
    for (auto _ : state) {
        const std::vector<PlainCamera> cameras = plainCameras(c);
        long sum = 0;
        for (size_t p = 0; p < n; p += 4) {
            Lanes X, Y, Z;
            std::memcpy(&X, &points.x[p], sizeof X);
            std::memcpy(&Y, &points.y[p], sizeof Y);
            std::memcpy(&Z, &points.z[p], sizeof Z);
            Mask counts = {};
            for (const PlainCamera& k : cameras) {
                const Lanes dot = (X - k.px) * k.zx + (Y - k.py) * k.zy + (Z - k.pz) * k.zz;
                const Lanes t = dot / k.length;
                const float* l = k.l;
                const Lanes x = l[0] * X + l[1] * Y + l[2] * Z + 10.0f * l[3];
                const Lanes y = l[4] * X + l[5] * Y + l[6] * Z + 10.0f * l[7];
                const Lanes w = l[8] * X + l[9] * Y + l[10] * Z + 1.0f;
                const Lanes u = x / w + 256.0f, v = 256.0f - y / w;
                counts -= (minD <= t) & (t <= maxD) & (dot > 0.0f) & (u >= -256.0f) & (u <= 768.0f) &
                          (v >= -256.0f) & (v <= 768.0f) & (k.left <= u) & (u <= k.right) &
                          (k.top <= v) & (v <= k.bottom);
            }
            int32_t m[4];
            std::memcpy(m, &counts, sizeof m);
            for (size_t b = p; b < std::min(p + 4, n); ++b)
                if (m[b - p] >= s.minVisibility)
                    sum += m[b - p];
        }
        benchmark::DoNotOptimize(sum);
        seen = sum;
    }
    state.counters["views"] = double(seen);
}

void cases(benchmark::internal::Benchmark* b)
{
    b->Args({1000, 100})->Args({1000, 1000})->Args({100000, 100})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Lattice)->Apply(cases);
BENCHMARK(BM_PlainPointsOuter)->Apply(cases);
BENCHMARK(BM_PlainCamerasOuter)->Apply(cases);
BENCHMARK(BM_PlainLanes)->Apply(cases);

int main(int argc, char** argv)
{
    std::vector<RtBenchRatio> ratios;
    for (const char* c : {"1000/100", "1000/1000", "100000/100"}) {
        std::string what = std::string("lattice ") + c;
        what[what.find('/')] = 'x';
        const std::string lattice = std::string("BM_Lattice/") + c;
        ratios.push_back({what + " / plain, points outer", lattice, std::string("BM_PlainPointsOuter/") + c});
        ratios.push_back({what + " / plain, cameras outer", lattice, std::string("BM_PlainCamerasOuter/") + c});
        ratios.push_back({what + " / plain, four lanes", lattice, std::string("BM_PlainLanes/") + c});
    }
    RtBenchRunWithRatios(argc, argv, ratios);
    return 0;
}
