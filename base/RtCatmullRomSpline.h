// A smooth curve through keys at ascending knots: inside the key range it
// passes through every key and blends the two quadratics through the keys
// around each segment; before the second knot and after the last but one
// it follows the quadratic of the end keys, which also extends past them.
// Built for rigid transforms (RtCoordSystem): rotations turn the shortest
// way, translations follow parabolas.
#ifndef RT_CATMULL_ROM_SPLINE_H
#define RT_CATMULL_ROM_SPLINE_H

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"

template <class T>
class RtCatmullRomSpline {
public:
    RtCatmullRomSpline() : keys(nullptr) {}
    // The keys are not copied: they must outlive the spline.
    RtCatmullRomSpline(const RtDArray<float>& k, const RtDArray<T>* values) : knots(k), keys(values)
    {
    }

    // Given each quadratic before two are blended; does nothing here.
    virtual void adjust(T& /*quadratic*/, float /*x*/) const {}
    virtual ~RtCatmullRomSpline() {}

    // The curve at x; out is left alone without keys.
    void evaluate(T& out, float x) const;

    RtDArray<float> knots;    // ascending, one per key
    const RtDArray<T>* keys;  // not owned
};

template <>
void RtCatmullRomSpline<RtCoordSystem>::evaluate(RtCoordSystem& out, float x) const;

#endif
