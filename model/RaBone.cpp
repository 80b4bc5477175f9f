/*
 * Reads and writes the two-line bone record and turns a bone into two rings of points, from which
 * its bounds are taken. Reading stops at the first part that fails, so the later fields keep their
 * former values.
 */
#include "model/RaBone.h"

#include <cmath>

#include "base/RtPolygon.h"
#include "base/RtStatus.h"
#include "model/RaRecordIO.h"

void RaBone::read(std::istream& in)
{
    if (!RaReadBodyAndMaterialIds(in, bodyId, materialId))
        return;
    if (!RaReadFloat3(in, start.x, start.y, start.z)) {
        RtGlobalError("Unable to read first bone coordinate.");
        return;
    }
    if (!RaReadFloat3(in, end.x, end.y, end.z))
        RtGlobalError("Unable to read second bone coordinate.");
}

void RaBone::write(std::ostream& out) const
{
    RaRecordWriter w(out);
    w << "B  " << bodyId;
    if (!w.good()) {
        RtGlobalError("Unable to write body id.");
        return;
    }
    w << "  " << materialId;
    if (!w.good()) {
        RtGlobalError("Unable to write material id.");
        return;
    }
    w << '\n';
    w << start.x << "  " << start.y << "  " << start.z << "  ";
    if (!w.good()) {
        RtGlobalError("Unable to write first bone coordinate.");
        return;
    }
    w << end.x << "  " << end.y << "  " << end.z << '\n';
    if (!w.good())
        RtGlobalError("Unable to write second bone coordinate.");
}

void RaBone::bounds(float* xMin, float* xMax, float* yMin, float* yMax, float* zMin, float* zMax, float radius,
                    int n) const
{
    RtDArray<RtPoint> rings;
    RaMakeBoneRings(rings, start, end, n, radius);
    // The bounds cover the ring points, not the full circles: with n = 4 the points reach only
    // about 0.71 of the radius along u and v.
    RtPointBounds(xMin, xMax, yMin, yMax, zMin, zMax, rings);
}

void RaMakeBoneRings(RtArray<RtPoint>& out, const RtPoint& start, const RtPoint& end, int n, float radius)
{
    out.resize(2 * n);
    if (n < 1)
        return;
    RtPoint s = start, e = end;
    const RtPoint d = e - s;
    const double length = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    RtPoint u, v;
    // Too short a bone gives no usable direction, so z is taken as the axis. The rings widen as
    // well: for radius 2 the ends move 3 down and 3 up, and the rings get radius 3.
    if (length < 1e-5) {
        const float r = 1.5f * radius;
        s.z -= r;
        e.z += r;
        u = RtPoint(r, 0, 0);
        v = RtPoint(0, r, 0);
    } else {
        RtPerpendicular(u, d);
        // The cross product makes v perpendicular to both the bone and u; scaled to the radius,
        // the two span the plane of the rings.
        RtCrossProduct(v, d, u);
        u = u * (radius / RtVectorLength(u));
        v = v * (radius / RtVectorLength(v));
    }
    for (int i = 0; i < n; ++i) {
        // The half step puts the points between the axes: 45, 135, 225 and 315 degrees for n = 4.
        // Points i and n + i share one offset, so they face each other along the bone.
        const float a = (float(i) + 0.5f) * 6.2831855f / float(n);
        const RtPoint o = std::cos(a) * u + std::sin(a) * v;
        out[i] = s + o;
        out[n + i] = e + o;
    }
}
