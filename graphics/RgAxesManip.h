// A three-axis handle that translates or scales along one axis, or in the
// screen plane when grabbed at its centre. It sizes itself per view: a fixed
// length, or a constant fraction of the view when a screen size is set.
#ifndef RG_AXES_MANIP_H
#define RG_AXES_MANIP_H

#include <cfloat>
#include <cstdint>
#include <map>
#include <memory>

#include "graphics/RgManipulator.h"

class RgAxesManip : public RgManipulator
{
public:
    enum { TranslateMode = 1, ScaleMode = 2 };

    typedef void (*StateCallback)(void* userData);

    struct State {
        int32_t mode = TranslateMode;
        float scale[3] = {1, 1, 1}; // factors of the running scale gesture
        float minScale = -FLT_MAX;
        float maxScale = FLT_MAX;
        bool uniform = false;       // scale all three axes together
        int32_t active = 0;         // 1 between press and release
        // Under the pointer or being dragged; -1 for the centre. Kept from
        // the last hit test that hit until a release.
        int32_t axis = -1;
        StateCallback stateCallback; // when active or axis change
        void* callbackData;
        std::map<const RgDrawingArea*, float> lengths;
        float defaultLength = 10;
        float screenSize = 0; // > 0: each view's length in normalised-device units
        RtPoint lastHitPoint;
    };

    RgAxesManip();
    ~RgAxesManip() override;

    void setMode(int mode);
    void setMinScale(float s);
    void setMaxScale(float s);
    void setUniform(bool on);
    bool isUniform() const;
    void setScreenSize(float size);
    int isActive() const;
    void resetScale();
    const State& state() const { return *state_; }
    // The area's length, or the default where it has none.
    float length(const RgDrawingArea* area) const;

    float hitDepth(RgDrawingArea* area, int x, int y, int state) override;
    void buttonPress(RgDrawingArea* area) override;
    void drag(RgDrawingArea* area, int x, int y) override;
    void buttonRelease(RgDrawingArea* area) override;

    // The running scale after each scale step; the owner applies it.
    virtual void scaleChanged(const float scale[3]);
    // Reached through the default state callback.
    virtual void axisHook();

private:
    void stateChanged();

    std::unique_ptr<State> state_;

    friend void RgDrawAxesHandle(RgAxesManip* manip, bool push);
};

// Draws the handle in the current drawing area at base x current matrix,
// recording the view's matrices while no gesture runs. With push the
// model-view matrix is pushed first and popped at the end.
void RgDrawAxesHandle(RgAxesManip* manip, bool push);

#endif
