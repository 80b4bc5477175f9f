// Retiming a section of a motion: the frames between two ids of a source
// motion resampled into a new number of frames, optionally along an ease
// curve, with the frames before the section copied as they are and those
// after it copied with their ids shifted. In-between frames come from
// RaFrame::interpolate, so the mapped bodies turn the shortest way.
//
// The source's frames are expected to have consecutive ids inside the
// section; a frame that an in-between needs and lacks is replaced by the
// nearest one the source has. Destinations only grow, by appendFrame in
// ascending id order.
#ifndef RA_MOTION_RETIMER_H
#define RA_MOTION_RETIMER_H

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "model/RaFrame.h"
#include "model/RaMapping.h"
#include "model/RaMotion.h"

class RaModel;

// A curve of one parameter over [0, 1].
class RtInterpCurve {
public:
    virtual ~RtInterpCurve();
    virtual bool isEmpty() const = 0;
    virtual float value(float t) const = 0;
    virtual RtInterpCurve* clone() const = 0;
};

// 1 - the table sampled linearly at t, the samples spread evenly over [0, 1].
class RtInterpFloatArrayCurve : public RtInterpCurve {
public:
    RtInterpFloatArrayCurve() {}
    explicit RtInterpFloatArrayCurve(const RtDArray<float>& values) : table(values) {}

    bool isEmpty() const override { return table.count == 0; }
    float value(float t) const override;
    RtInterpCurve* clone() const override;

    RtDArray<float> table;
};

class RaMotionRetimer;

// Called before each in-between frame is made; false stops the retiming.
typedef bool (*RaRetimeCallback)(const RaMotionRetimer& retimer, RaMotion& destination,
                                 void* userData, int frameId);

class RaMotionRetimer {
public:
    enum : int64_t { Tag = 0xA89634 };

    RaMotionRetimer() : tag(Tag), model(nullptr), mapping(nullptr), source(nullptr), frameRate(-1.0f) {}

    void setMapping(const RaMapping* m) { mapping = m; }
    // The source's FRAME_RATE when it has one (otherwise the field keeps its
    // value); -1 without a source.
    void updateFrameRate();

    // -1 without a source or frames.
    int firstFrameId() const;
    int lastFrameId() const;
    int frameIdAfter(int id) const;

    // World matrix of the model's body at that index in the source frame of
    // that id (the identity when there is none); the rest pose without a
    // mapping or source. False, out the identity, without a model or such a
    // body.
    bool bodyWorldMatrix(RtCoordSystem& out, int bodyIndex, int frameId) const;

    // The section [a, b] becomes n frames a to a + n - 1 whose ends are
    // copies of a and b (n 1: one frame halfway, with id a; n 0: none); the
    // later frames follow. False when the callback refuses a frame (the
    // destination keeps what was appended) or for n below 0 (nothing
    // appended).
    bool retime(int a, int b, int n, RaMotion& destination, const RtInterpCurve* curve,
                RaRetimeCallback callback, void* userData) const;
    // The same for a fractional new length of at least 1; false, nothing
    // appended, for a smaller length or one whose ids do not fit.
    bool retimeToLength(int a, int b, RaMotion& destination, const RtInterpCurve* curve,
                        RaRetimeCallback callback, float length, void* userData) const;
    // Along the ease curve that leaves a at vStart and reaches b at vEnd
    // (source frames per destination frame).
    bool retimeEased(int a, int b, int n, RaMotion& destination, RaRetimeCallback callback,
                     float vStart, float vEnd, void* userData) const;
    // n from RaEasedFrameCount; false, nothing appended, when there is none.
    bool retimeEasedAuto(int a, int b, RaMotion& destination, RaRetimeCallback callback,
                         void* userData, float vStart, float vEnd) const;

    int64_t tag;
    const RaModel* model;
    const RaMapping* mapping;
    const RaMotion* source;
    float frameRate;
};

// The number of frames that covers [a, b] at the mean of the two speeds,
// both ends included, rounded; -1 (no count) for a mean speed that is not
// above 0 or a count that does not fit an int. A section that runs
// backwards gives a count below 0 too, which retime refuses.
int RaEasedFrameCount(int a, int b, float vStart, float vEnd);

// The ease table of 100 samples for the section [a, b] in n frames; empty
// for n below 2 or an empty section.
RtDArray<float> RaEaseTable(int a, int b, int n, float vStart, float vEnd);

// Copies of the source frames from id `from` up to `to`.
void RaCopyFrames(RaMotion& destination, const RaMotion& source, int from, int to);
// The frame at position s(t) x (b - a) + a of the source (s the curve, or
// t without one), interpolated between its two neighbours. False, out
// untouched, for a source without frames.
bool RaInterpolatedFrame(RaFrame& out, const RaMotion& source, const RaMapping& mapping, int a,
                         int b, const RtInterpCurve* curve, float t);
// Source frame s and every later one, the first as id d, the gaps between
// ids kept. s and d are left past the last frame.
void RaCopyShiftedFrames(int& s, const RaMotion& source, int& d, RaMotion& destination);

#endif
