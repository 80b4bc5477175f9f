/*
 * Counts how many cameras see each of a set of points, and turns such a count into a colour. The
 * constructor sorts the valid cameras once: those with simple, moderate distortion go into tame_
 * and, in scalar form, tameOnes_, the rest into others_. countPoints then works block by block: a
 * four-lane pass over the tame cameras, an exact recount of the points that pass could not settle,
 * and last the other cameras one by one. Nothing changes after construction, so the counting
 * methods share only read-only tables.
 */
#include "viewer/VisibilityLatticeCounter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Without distortion terms, and with a finite centre and a finite scale that
// is not 0, distorting and undistorting a point come back to it after the
// first step of their iterations.
bool isPlain(const RtLensDistortion& d)
{
    // A NaN term compares unequal to 0, so such a camera is not plain either.
    return d.radial1 == 0.0f && d.radial2 == 0.0f && d.radial3 == 0.0f && d.tangential1 == 0.0f &&
           d.tangential2 == 0.0f && std::isfinite(d.centerX) && std::isfinite(d.centerY) &&
           std::isfinite(d.scaleX) && std::isfinite(d.scaleY) && d.scaleX != 0.0f &&
           d.scaleY != 0.0f;
}

// A centre this small keeps the round trip through the distortion within
// 1e-2 of the point, so that it never fails the squared-distance check.
const float kTameCentre = 1e12f;

// How far the round trip can move a coordinate of at most 1024 in
// magnitude: four double roundings of |u| + |centre| and one float rounding,
// twice over, then room for the float subtraction that compares against it.
float margin(float centre)
{
    // For a centre of 256 this gives 8e-15 * 1280, about 1e-11; for 1e12 it is about 0.008.
    return float(4.0 * 2e-15 * (1024.0 + std::fabs(double(centre))));
}

}  // namespace

VisibilityLatticeCounter::VisibilityLatticeCounter(const RhCalibrationData& calibration)
    : calibration_(calibration)
{
    for (int c = 0; c < calibration.cameraCount; ++c) {
        // A camera that is not valid sees nothing.
        if (!calibration.isValid(c))
            continue;
        const RtPoint& position = calibration.position[c];
        const RtPoint& z = calibration.zAxis[c];
        const RhExtraParameters& e = calibration.extras[c];
        int32_t plainIndex = -1;
        if (isPlain(e.distortion)) {
            Plain plain;
            for (int j = 0; j < RhCalibrationData::CoefficientCount; ++j)
                plain.l[j] = calibration.dlt[j][c];
            plain.centerX = e.distortion.centerX;
            plain.centerY = e.distortion.centerY;
            plain.scaleX = e.distortion.scaleX;
            plain.scaleY = e.distortion.scaleY;
            RtImageRegion r = e.imageRegion;
            // A region equal to the default-constructed one is replaced by 512 by 440.
            if (r == RtImageRegion())
                r = RtImageRegion(0.0f, 512.0f, 0.0f, 440.0f);
            plain.left = r.leftEdgeX;
            plain.right = r.rightEdgeX;
            plain.top = r.topEdgeY;
            plain.bottom = r.bottomEdgeY;
            // Cameras keep an index, not a pointer, because plains_ may move its elements as it
            // grows.
            plainIndex = int32_t(plains_.size());
            plains_.push_back(plain);
        }
        const bool tame = plainIndex >= 0 && std::fabs(e.distortion.centerX) <= kTameCentre &&
                          std::fabs(e.distortion.centerY) <= kTameCentre;
        // A plain camera with a huge centre is counted one by one, but keeps its plain index and
        // so still takes the plainVisible path.
        if (!tame) {
            others_.push_back({position, z, RtVectorLength(z), c, plainIndex});
            continue;
        }
        const Plain& plain = plains_[size_t(plainIndex)];
        auto lanes = [](float v) { return Lanes{v, v, v, v}; };
        const float* l = plain.l;
        // The values must follow the member order of Tame. The products 10 * l[3] and 10 * l[7]
        // are the same float products plainVisible forms, so both paths project alike.
        tame_.push_back({lanes(position.x), lanes(position.y), lanes(position.z), lanes(z.x),
                         lanes(z.y), lanes(z.z), lanes(RtVectorLength(z)), lanes(l[0]), lanes(l[1]),
                         lanes(l[2]), lanes(10.0f * l[3]), lanes(l[4]), lanes(l[5]), lanes(l[6]),
                         lanes(10.0f * l[7]), lanes(l[8]), lanes(l[9]), lanes(l[10]),
                         lanes(plain.left), lanes(plain.right), lanes(plain.top),
                         lanes(plain.bottom), lanes(margin(e.distortion.centerX)),
                         lanes(margin(e.distortion.centerY))});
        tameOnes_.push_back({position, z, RtVectorLength(z), c, plainIndex});
    }
}

bool VisibilityLatticeCounter::plainVisible(const Plain& c, const RtPoint& p, float dot) const
{
    // Written as a negation so that a NaN is turned away too, along with points behind the camera
    // or level with it.
    if (!(dot > 0.0f))
        return false;
    const float X = p.x, Y = p.y, Z = p.z;
    const float* l = c.l;
    const float x = l[0] * X + l[1] * Y + l[2] * Z + 10.0f * l[3];
    const float y = l[4] * X + l[5] * Y + l[6] * Z + 10.0f * l[7];
    const float w = l[8] * X + l[9] * Y + l[10] * Z + 1.0f;
    // The image origin is moved by 256 and y is flipped: x / w = 100 and y / w = 50 give u = 356
    // and v = 206.
    const float u = x / w + 256.0f;
    const float v = 256.0f - y / w;
    if (!RtInExtendedImageSpace(u, v))
        return false;
    // The first step of distorting: a point too far from the centre stays.
    float ud = u, vd = v;
    const double ta = (double(u) - c.centerX) / c.scaleX;
    const double tb = (double(v) - c.centerY) / c.scaleY;
    // The limit is 512 from the centre on each axis. With a centre of 0, a u of 600 keeps its
    // value; with a centre of 256, the whole range from -256 to 768 is within reach.
    if (std::fabs(c.scaleX * ta) <= 512.0 && std::fabs(c.scaleY * tb) <= 512.0) {
        ud = float(c.scaleX * ta + c.centerX);
        vd = float(c.scaleY * tb + c.centerY);
    }
    // And undistorting again.
    const float uc = float((double(ud) - c.centerX) / c.scaleX * c.scaleX + c.centerX);
    const float vc = float((double(vd) - c.centerY) / c.scaleY * c.scaleY + c.centerY);
    const float eu = uc - u, ev = vc - v;
    if (eu * eu + ev * ev > 1.0f)
        return false;
    // The distorted point is what the image edges are tested against, and a point exactly on an
    // edge counts as seen.
    return c.left <= ud && ud <= c.right && c.top <= vd && vd <= c.bottom;
}

void VisibilityLatticeCounter::countTame(const float* x, const float* y, const float* z, int32_t n,
                                         float minDistance, float maxDistance, int32_t* counts) const
{
    typedef int32_t Mask __attribute__((vector_size(16)));
    // Four points a vector; the lanes past n count nothing that is kept.
    alignas(16) float bx[BlockPoints] = {}, by[BlockPoints] = {}, bz[BlockPoints] = {};
    // Whole vectors are loaded below, so the points are copied into zero-filled buffers to keep
    // the loads inside valid memory. With n = 5 the second vector takes point 4 and three zeros.
    // This needs n to be at most BlockPoints, which is a multiple of 4.
    std::copy(x, x + n, bx);
    std::copy(y, y + n, by);
    std::copy(z, z + n, bz);
    const Lanes minD = {minDistance, minDistance, minDistance, minDistance};
    const Lanes maxD = {maxDistance, maxDistance, maxDistance, maxDistance};
    for (int32_t first = 0; first < n; first += 4) {
        Lanes X, Y, Z;
        std::memcpy(&X, bx + first, sizeof X);
        std::memcpy(&Y, by + first, sizeof Y);
        std::memcpy(&Z, bz + first, sizeof Z);
        Mask seen = {}, unsure = {};
        // The steps of countExactly, in the same order; a NaN fails every
        // comparison.
        for (const Tame& t : tame_) {
            const Lanes dx = X - t.px, dy = Y - t.py, dz = Z - t.pz;
            const Lanes dot = (dx * t.zx + dy * t.zy) + dz * t.zz;
            const Lanes depth = dot / t.zLength;
            const Lanes px = t.l0 * X + t.l1 * Y + t.l2 * Z + t.l10x3;
            const Lanes py = t.l4 * X + t.l5 * Y + t.l6 * Z + t.l10x7;
            const Lanes w = t.l8 * X + t.l9 * Y + t.l10 * Z + 1.0f;
            const Lanes u = px / w + 256.0f;
            const Lanes v = 256.0f - py / w;
            // All conditions are evaluated without branches. Where w is 0, u and v become infinite
            // or NaN and fail the range comparisons.
            const Mask candidate = (minD <= depth) & (depth <= maxD) & (dot > 0.0f) & (u >= -256.0f) &
                                   (u <= 768.0f) & (v >= -256.0f) & (v <= 768.0f);
            const Lanes toLeft = u - t.left, toRight = t.right - u;
            const Lanes toTop = v - t.top, toBottom = t.bottom - v;
            const Lanes mu = t.marginU, mv = t.marginV;
            // Inside means clear of all four edges by more than the margin, outside means beyond
            // at least one edge by more than it. What is neither lies too near an edge to decide
            // here.
            const Mask inside = (toLeft > mu) & (toRight > mu) & (toTop > mv) & (toBottom > mv);
            const Mask outside = (toLeft < -mu) | (toRight < -mu) | (toTop < -mv) | (toBottom < -mv);
            // A true lane is -1, so subtracting the mask adds one camera to that lane.
            seen -= candidate & inside;
            unsure |= candidate & ~(inside | outside);
        }
        int32_t s[4], u[4];
        std::memcpy(s, &seen, sizeof s);
        std::memcpy(u, &unsure, sizeof u);
        // One undecided camera spoils the whole sum: a point seen by three cameras and unsure for
        // a fourth yields -1, not 3.
        for (int32_t b = first; b < std::min(first + 4, n); ++b)
            counts[b] = u[b - first] ? -1 : s[b - first];
    }
}

int VisibilityLatticeCounter::countExactly(const RtPoint& p, float minDistance, float maxDistance) const
{
    int n = 0;
    // Covers the tame cameras only, since countPoints adds others_ itself; including them here
    // would count them twice.
    for (const Other& t : tameOnes_) {
        const float dx = p.x - t.position.x, dy = p.y - t.position.y, dz = p.z - t.position.z;
        const float dot = (dx * t.zAxis.x + dy * t.zAxis.y) + dz * t.zAxis.z;
        const float depth = dot / t.zLength;
        if (minDistance <= depth && depth <= maxDistance && plainVisible(plains_[size_t(t.plain)], p, dot))
            ++n;
    }
    return n;
}

void VisibilityLatticeCounter::countPoints(const float* x, const float* y, const float* z, int32_t n,
                                           float minDistance, float maxDistance, int32_t* counts) const
{
    // 1000 points are handled as a block of 512 and one of 488.
    for (int32_t first = 0; first < n; first += BlockPoints) {
        const int32_t m = std::min(n - first, int32_t(BlockPoints));
        countTame(x + first, y + first, z + first, m, minDistance, maxDistance, counts + first);
        for (int32_t b = first; b < first + m; ++b) {
            const RtPoint p(x[b], y[b], z[b]);
            int c = counts[b];
            // The -1 mark has to be replaced before the other cameras are added, or it would be
            // summed as a count.
            if (c < 0)
                c = countExactly(p, minDistance, maxDistance);
            for (const Other& o : others_) {
                const RtPoint d = p - o.position;
                const float dot = RtDotProduct(d, o.zAxis);
                const float depth = dot / o.zLength;
                // The negated form also skips a camera whose depth is NaN.
                if (!(minDistance <= depth && depth <= maxDistance))
                    continue;
                const bool seen = o.plain >= 0 ? plainVisible(plains_[size_t(o.plain)], p, dot)
                                               : calibration_.isPointVisible(p, o.camera);
                c += seen ? 1 : 0;
            }
            counts[b] = c;
        }
    }
}

int VisibilityLatticeCounter::count(const RtPoint& p, float minDistance, float maxDistance) const
{
    int32_t n = 0;
    // A single point is passed as three arrays of length one, so it gets the same answer as in a
    // block.
    countPoints(&p.x, &p.y, &p.z, 1, minDistance, maxDistance, &n);
    return n;
}

uint32_t VisibilityLatticeColor(int32_t n)
{
    // The share of red grows with n but levels off: 0 cameras give 0, 4 give 0.5, 12 give 0.75.
    // For n = 4 both channels are 127.5 cut to 127, packed as 0x7F007F; green stays 0.
    const float q = float(n) / float(n + 4);
    const uint32_t red = uint32_t(int32_t(q * 255.0f));
    const uint32_t blue = uint32_t(int32_t((1.0f - q) * 255.0f));
    return red | (blue << 16);
}
