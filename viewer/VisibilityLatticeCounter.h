// The computation behind the visibility lattice: the sample points of the
// lattice box, the number of cameras that see a point within a depth range,
// and the colour a point is drawn in. The lattice drawable walks the points
// with VisibilityLatticeForEachPoint once per redraw; nothing is cached
// between redraws. Points are counted a block at a time, four lanes at once,
// each lane with the same single-precision steps as the visibility test.
#ifndef VIEWER_VISIBILITY_LATTICE_COUNTER_H
#define VIEWER_VISIBILITY_LATTICE_COUNTER_H

#include <cstdint>
#include <vector>

#include "base/RtImageRegion.h"

#include "base/RtPoint.h"
#include "calib/RhCalibrationData.h"
#include "viewer/VisibilityLatticeSettings.h"

// Counts, for a point, the cameras of a calibration that see it
// (RhCalibrationData::isPointVisible) at a depth t along their viewing axis
// with minDistance <= t <= maxDistance; a camera outside the range is not
// asked. The calibration must outlive the counter and stay unchanged.
class VisibilityLatticeCounter {
public:
    explicit VisibilityLatticeCounter(const RhCalibrationData& calibration);

    int count(const RtPoint& p, float minDistance, float maxDistance) const;
    // count of each of n points (x[i], y[i], z[i]) into counts[i].
    void countPoints(const float* x, const float* y, const float* z, int32_t n, float minDistance,
                     float maxDistance, int32_t* counts) const;

    // Points a walk hands to countPoints at once.
    enum { BlockPoints = 512 };

private:
    // A camera without lens distortion, tested step for step as
    // isPointVisible does, without the iterations of the distortion.
    struct Plain {
        float l[RhCalibrationData::CoefficientCount];
        double centerX, centerY, scaleX, scaleY;
        float left, right, top, bottom;
    };
    // The rest of the cameras, one by one.
    struct Other {
        RtPoint position, zAxis;
        float zLength;
        int32_t camera;  // in the calibration
        int32_t plain;   // into plains_, or -1: asked through the calibration
    };

    // Up to BlockPoints points: the tame cameras' counts, or -1 for a point
    // that lies so close to an image edge of one that rounding could decide it.
    void countTame(const float* x, const float* y, const float* z, int32_t n, float minDistance,
                   float maxDistance, int32_t* counts) const;
    int countExactly(const RtPoint& p, float minDistance, float maxDistance) const;
    bool plainVisible(const Plain& c, const RtPoint& p, float dot) const;

    const RhCalibrationData& calibration_;
    // The plain cameras with a distortion centre and scale of moderate size
    // (all of a usual calibration), each value in four lanes for a pass over
    // four points at once without branches. Distorting and undistorting move
    // a point of theirs by far less than margin, so away from the edges the
    // undistorted point decides.
    typedef float Lanes __attribute__((vector_size(16)));
    struct Tame {
        Lanes px, py, pz, zx, zy, zz, zLength;
        Lanes l0, l1, l2, l10x3, l4, l5, l6, l10x7, l8, l9, l10;  // l10x3 is 10 L4
        Lanes left, right, top, bottom, marginU, marginV;
    };
    std::vector<Tame> tame_;
    // The same cameras, in the same order, one at a time.
    std::vector<Other> tameOnes_;
    std::vector<Other> others_;
    std::vector<Plain> plains_;
};

// Points along an axis of that many divisions: none for 0 or fewer.
inline int32_t VisibilityLatticeAxisPoints(int32_t divs)
{
    return divs > 0 ? divs : 0;
}

// Sample i of an axis: the first at min, the last at max. One division has
// its point at min.
inline float VisibilityLatticeCoordinate(int32_t i, int32_t divs, float min, float max)
{
    if (divs == 1)
        return min;
    return (float(i) / float(divs - 1)) * (max - min) + min;
}

// The packed colour (red in the low byte, then green, then blue) of a point
// that n cameras see: from blue for few cameras to red for many.
uint32_t VisibilityLatticeColor(int32_t n);

// Calls f (point, n) for every lattice point that at least minVisibility
// cameras see, x outermost, then y, then z.
template <class F>
void VisibilityLatticeForEachPoint(const VisibilityLatticeSettings& s,
                                   const VisibilityLatticeCounter& counter, F f)
{
    const int32_t nx = VisibilityLatticeAxisPoints(s.divsX);
    const int32_t ny = VisibilityLatticeAxisPoints(s.divsY);
    const int32_t nz = VisibilityLatticeAxisPoints(s.divsZ);
    enum { Block = VisibilityLatticeCounter::BlockPoints };
    float x[Block], y[Block], z[Block];
    int32_t counts[Block];
    int32_t filled = 0;
    auto flush = [&] {
        counter.countPoints(x, y, z, filled, s.minDistance, s.maxDistance, counts);
        for (int32_t b = 0; b < filled; ++b)
            if (counts[b] >= s.minVisibility)
                f(RtPoint(x[b], y[b], z[b]), counts[b]);
        filled = 0;
    };
    for (int32_t i = 0; i < nx; ++i) {
        const float px = VisibilityLatticeCoordinate(i, s.divsX, s.minX, s.maxX);
        for (int32_t j = 0; j < ny; ++j) {
            const float py = VisibilityLatticeCoordinate(j, s.divsY, s.minY, s.maxY);
            for (int32_t k = 0; k < nz; ++k) {
                x[filled] = px;
                y[filled] = py;
                z[filled] = VisibilityLatticeCoordinate(k, s.divsZ, s.minZ, s.maxZ);
                if (++filled == Block)
                    flush();
            }
        }
    }
    if (filled > 0)
        flush();
}

#endif
