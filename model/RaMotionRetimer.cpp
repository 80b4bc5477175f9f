#include "model/RaMotionRetimer.h"

#include <cmath>
#include <limits>

#include "base/RtInterpolate.h"
#include "model/RaBodyWorldMatrix.h"
#include "model/RaModel.h"

namespace {

const RaMapping& mappingOrNone(const RaMapping* mapping)
{
    // Static, because the callers keep a reference to it after the return.
    static const RaMapping none;
    return mapping ? *mapping : none;
}

const RaMotion& sourceOrNone(const RaMotion* source)
{
    static const RaMotion none;
    return source ? *source : none;
}

// Guards the cast to int, which is undefined outside the range. The upper bound is the largest
// float below 2 to the 31st and is itself refused, so the id after a fitting one fits too. NaN
// fails both comparisons.
bool fitsInt(float e)
{
    return e > -2147483648.0f && e < 2147483520.0f;
}

// Towards zero; a value beyond the ints gives the nearer end and NaN 0, so
// that the nearest-frame rule can take over.
int truncated(float e)
{
    if (fitsInt(e))
        return static_cast<int>(e);
    if (!(e == e))
        return 0;
    return e > 0.0f ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

// An exact id wins and only a gap falls back to the nearest frame. An id of -1 means that there is
// none, and the result is null.
const RaFrame* frameOrNearest(const RaMotion& source, int id)
{
    if (const RaFrame* f = source.findFrame(id))
        return f;
    const int nearest = source.nearestFrameId(id, 0);
    return nearest == -1 ? nullptr : source.findFrame(nearest);
}

bool refused(const RaMotionRetimer& retimer, RaMotion& destination, RaRetimeCallback callback,
             void* userData, int frameId)
{
    return callback && !callback(retimer, destination, userData, frameId);
}

bool appendInterpolated(RaMotion& destination, const RaMotion& source, const RaMapping& mapping,
                        int a, int b, const RtInterpCurve* curve, float t, int id)
{
    RaFrame frame;
    if (!RaInterpolatedFrame(frame, source, mapping, a, b, curve, t))
        return false;
    // Until here the frame carries the id of the source frame it was copied from.
    frame.id = id;
    destination.appendFrame(frame);
    return true;
}

} // namespace

RtInterpCurve::~RtInterpCurve() {}

float RtInterpFloatArrayCurve::value(float t) const
{
    return RtEvalInvertedTableCurve(table, t);
}

RtInterpCurve* RtInterpFloatArrayCurve::clone() const
{
    return new RtInterpFloatArrayCurve(table);
}

void RaMotionRetimer::updateFrameRate()
{
    if (!source) {
        frameRate = -1.0f;
        return;
    }
    // Filled through a local, so that a failed lookup cannot disturb the field.
    float rate;
    if (source->frameRate(rate))
        frameRate = rate;
}

int RaMotionRetimer::firstFrameId() const
{
    return source && source->frames.count > 0 ? source->frames[0]->id : -1;
}

int RaMotionRetimer::lastFrameId() const
{
    return source && source->frames.count > 0 ? source->frames[source->frames.count - 1]->id : -1;
}

int RaMotionRetimer::frameIdAfter(int id) const
{
    return source ? source->frameIdAfter(id, 1) : -1;
}

bool RaMotionRetimer::bodyWorldMatrix(RtCoordSystem& out, int bodyIndex, int frameId) const
{
    out = RtCoordSystem();
    if (!model || bodyIndex < 0 || bodyIndex >= model->bodies.count || !model->bodies[bodyIndex])
        return false;
    const RaBody& body = *model->bodies[bodyIndex];
    if (mapping && source) {
        if (const RaFrame* frame = source->findFrame(frameId))
            RaBodyWorldMatrix(out, *frame, *mapping, body);
    } else {
        RaBodyRestWorldMatrix(out, body);
    }
    return true;
}

bool RaMotionRetimer::retime(int a, int b, int n, RaMotion& destination, const RtInterpCurve* curve,
                             RaRetimeCallback callback, void* userData) const
{
    // A negative count would give ids that run backwards.
    if (n < 0)
        return false;
    const RaMotion& src = sourceOrNone(source);
    const RaMapping& map = mappingOrNone(mapping);
    const int c = firstFrameId();
    if (n >= 2) {
        // Up to and including a, which is the first end of the new section. With a 10, b 14 and n
        // 9, the loop then makes ids 11 to 17 at steps of 1/8, the first of them from source
        // position 10.5.
        RaCopyFrames(destination, src, c, a);
        for (int i = 1; i <= n - 2; ++i) {
            if (refused(*this, destination, callback, userData, a + i))
                return false;
            appendInterpolated(destination, src, map, a, b, curve, float(i) / float(n - 1), a + i);
        }
        // Starts at b itself, so the last frame of the section is an exact copy and not an
        // interpolation. In the example b becomes id 18 and frame 15 becomes 19.
        int s = b, d = a + n - 1;
        RaCopyShiftedFrames(s, src, d, destination);
    } else {
        // Stops before a, since with fewer than two frames neither end is kept.
        RaCopyFrames(destination, src, c, a - 1);
        if (n == 1)
            appendInterpolated(destination, src, map, a, b, curve, 0.5f, a);
        // With n 0 the later frames close the gap: for a 10 and b 14, frame 15 becomes 10. When b
        // is the last frame, s is -1 and nothing is copied.
        int s = src.frameIdAfter(b, 1), d = a + n;
        RaCopyShiftedFrames(s, src, d, destination);
    }
    return true;
}

bool RaMotionRetimer::retimeToLength(int a, int b, RaMotion& destination,
                                     const RtInterpCurve* curve, RaRetimeCallback callback,
                                     float length, void* userData) const
{
    // Below one frame the later frames would land on ids already used.
    const double last = double(a) + double(length) - 1.0;
    // Both tests are negated so that a NaN length is refused as well. The sum is made in double
    // because a float cannot hold every large id.
    if (!(length >= 1.0f) || !(last < 2147483647.0))
        return false;
    const RaMotion& src = sourceOrNone(source);
    const RaMapping& map = mappingOrNone(mapping);
    RaCopyFrames(destination, src, firstFrameId(), a);
    const float m = length - 1.0f;
    // With a 10 and length 3.5, m is 2.5 and ids 11 and 12 are made at t 0.4 and 0.8, so b itself
    // is not reached. With length 4 the last step has t 1 and gives b. Length 1 makes m 0, and the
    // loop ends before it divides by it.
    for (int i = 1; float(i) <= m; ++i) {
        if (refused(*this, destination, callback, userData, a + i))
            return false;
        appendInterpolated(destination, src, map, a, b, curve, float(i) / m, a + i);
    }
    // The id of the last frame made, 12 for a 10 and length 3.5. A source frame right after b then
    // lands on 13.
    const int d = static_cast<int>(float(a) + length - 1.0f);
    int s = src.frameIdAfter(b, 1);
    if (s != -1) {
        int to = d + (s - b);
        RaCopyShiftedFrames(s, src, to, destination);
    }
    return true;
}

RtDArray<float> RaEaseTable(int a, int b, int n, float vStart, float vEnd)
{
    RtDArray<float> table;
    // A section of one frame has no positions to ease between.
    if (n < 2 || a == b)
        return table;
    const int size = 100;
    table.resize(size);
    // The cubic p(g) runs from 0 at g 0 to D at g d, with slope vStart at the start and vEnd at
    // the end. For D and d 10 and both speeds 0, e is -0.2 and f is 3, so g 2 gives p 1.04 and g 5
    // gives 5.
    const float D = float(b - a);
    const float d = float(n - 1);
    const float e = (-2.0f * D / d + vStart + vEnd) / d;
    const float f = 3.0f * D / d - 2.0f * vStart - vEnd;
    table[0] = 1.0f;
    table[size - 1] = 0.0f;
    for (int i = 1; i < size - 1; ++i) {
        const float g = float(i) * d / float(size - 1);
        float p = ((g * e + f) * g / d + vStart) * g;
        // Steep end speeds can carry the cubic past either end of a forward section, and the
        // clamps hold it inside.
        if (p < 0.0f)
            p = 0.0f;
        if (p > D)
            p = D;
        // Stored as the part still to go, because the curve returns 1 minus the table.
        table[i] = 1.0f - p / D;
    }
    return table;
}

bool RaMotionRetimer::retimeEased(int a, int b, int n, RaMotion& destination,
                                  RaRetimeCallback callback, float vStart, float vEnd,
                                  void* userData) const
{
    const RtInterpFloatArrayCurve curve(RaEaseTable(a, b, n, vStart, vEnd));
    // Without a table the section is spaced evenly, or taken at its middle for one frame.
    return retime(a, b, n, destination, curve.isEmpty() ? nullptr : &curve, callback, userData);
}

bool RaMotionRetimer::retimeEasedAuto(int a, int b, RaMotion& destination, RaRetimeCallback callback,
                                      void* userData, float vStart, float vEnd) const
{
    const int n = RaEasedFrameCount(a, b, vStart, vEnd);
    if (n < 0)
        return false;
    return retimeEased(a, b, n, destination, callback, vStart, vEnd, userData);
}

int RaEasedFrameCount(int a, int b, float vStart, float vEnd)
{
    const float mean = (vStart + vEnd) * 0.5f;
    if (!(mean > 0.0f))
        return -1;
    const float frames = float(b - a) / mean;
    // One is added because both ends count, and a half so that the cast rounds. A section from 0
    // to 10 at speeds 1 and 0 has mean 0.5, so 20 becomes 21.5 and the count is 21.
    const double count = double(frames) + 1.5;
    if (!(count < 2147483648.0) || !(count > -2147483649.0))
        return -1;
    return static_cast<int>(count);
}

void RaCopyFrames(RaMotion& destination, const RaMotion& source, int from, int to)
{
    for (int id = from; id != -1 && id <= to; id = source.frameIdAfter(id, 1))
        if (const RaFrame* frame = source.findFrame(id))
            destination.appendFrame(*frame);
}

bool RaInterpolatedFrame(RaFrame& out, const RaMotion& source, const RaMapping& mapping, int a,
                         int b, const RtInterpCurve* curve, float t)
{
    const float s = curve && !curve->isEmpty() ? curve->value(t) : t;
    // With a 10, b 14 and s 0.375 the position is 11.5, so frames 11 and 12 are mixed with weight
    // 0.5. A whole position has weight 0 and stays a plain copy.
    const float e = s * float(b - a) + float(a);
    const int f = truncated(e);
    const RaFrame* first = frameOrNearest(source, f);
    if (!first)
        return false;
    out = *first;
    const float w = fitsInt(e) ? e - float(f) : 0.0f;
    if (w > 0.0f)
        out.interpolate(*first, *frameOrNearest(source, f + 1), mapping, false, w);
    return true;
}

void RaCopyShiftedFrames(int& s, const RaMotion& source, int& d, RaMotion& destination)
{
    while (s != -1) {
        if (const RaFrame* frame = source.findFrame(s)) {
            RaFrame copy(*frame);
            copy.id = d;
            destination.appendFrame(copy);
        }
        const int next = source.frameIdAfter(s, 1);
        if (next == -1) {
            s = -1;
            break;
        }
        // Moves d by the same gap as the source: frames 15 and 17 starting at d 20 become 20 and
        // 22.
        d += next - s;
        s = next;
    }
}
