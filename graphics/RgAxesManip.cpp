/*
 * Draws a handle of three axes and a centre, and turns pointer movement on it into translation or
 * scaling. Drawing stores a length for the area and, outside a drag, its view matrices; picking
 * and dragging then work with that length. hitDepth() finds the part under the pointer and leaves
 * the drag plane in dragOrigin, dragAxisU and dragAxisV, so it has to succeed before buttonPress()
 * and drag(). drag() intersects each pointer ray with that plane and applies the step since the
 * last point. The shared axis is 0 to 2 for an axis, and -1 for the centre or for nothing.
 */
#include "graphics/RgAxesManip.h"

#include <algorithm>
#include <initializer_list>

#include "graphics/RgDrawingArea.h"
#include "graphics/RgGl.h"
#include "graphics/RgGlShapes.h"

namespace {

const uint32_t axisColours[3] = {0xe3, 0xe300, 0xe30000};
const uint32_t yellow = 0xe3e3;
const uint32_t grey = 0x7f7f7f;
const uint32_t white = 0xffffff;

// Relies on RtPoint() being zero and on x, y and z lying next to each other as floats. i must be 0
// to 2, so an axis of -1 has to be sorted out before the call.
RtPoint unitAxis(int i)
{
    RtPoint e;
    (&e.x)[i] = 1;
    return e;
}

RtPoint unitOrZero(const RtPoint& v)
{
    float length = RtVectorLength(v);
    return length > 0 ? v / length : v;
}

float component(const RtPoint& p, int i) { return (&p.x)[i]; }

// The window's x and y directions in handle space, from the area's recorded
// inverse or, where there is none, from GL.
void windowAxes(const RgManipulator& m, const RgDrawingArea* area, RtPoint& ex, RtPoint& ey)
{
    RtCoordSystem inverse;
    if (const RgManipulator::ViewMatrices* view = m.storedViewMatrices(area)) {
        inverse = view->inverse;
    } else {
        RtCoordSystem forward;
        m.viewProjection(forward);
        inverse.setInverse(forward);
    }
    // Rows 0 and 1 of the inverse are what a step along window x and y becomes in handle space.
    // Their lengths depend on the view, so they are brought to 1 and callers apply their own size.
    ex = unitOrZero(RtPoint(inverse(0, 0), inverse(0, 1), inverse(0, 2)));
    ey = unitOrZero(RtPoint(inverse(1, 0), inverse(1, 1), inverse(1, 2)));
}

void callAxisHook(void* manip) { static_cast<RgAxesManip*>(manip)->axisHook(); }

} // namespace

RgAxesManip::RgAxesManip() : state_(new State)
{
    // By default a state change ends in axisHook(). Another callback put here takes its place, and
    // a null one silences the changes.
    state_->stateCallback = callAxisHook;
    state_->callbackData = this;
}

RgAxesManip::~RgAxesManip() {}

void RgAxesManip::setMode(int mode) { state_->mode = mode; }

void RgAxesManip::setMinScale(float s) { state_->minScale = s; }

void RgAxesManip::setMaxScale(float s) { state_->maxScale = s; }

void RgAxesManip::setUniform(bool on) { state_->uniform = on; }

bool RgAxesManip::isUniform() const { return state_->uniform; }

void RgAxesManip::setScreenSize(float size) { state_->screenSize = size; }

int RgAxesManip::isActive() const { return state_->active; }

void RgAxesManip::resetScale() { std::fill(state_->scale, state_->scale + 3, 1.0f); }

// An area not yet drawn with a screen size has no entry and gets the default length.
float RgAxesManip::length(const RgDrawingArea* area) const
{
    auto it = state_->lengths.find(area);
    return it == state_->lengths.end() ? state_->defaultLength : it->second;
}

void RgAxesManip::scaleChanged(const float[3]) {}

void RgAxesManip::axisHook() {}

// Called after active or axis has been written, so the callback finds the new state.
void RgAxesManip::stateChanged()
{
    if (state_->stateCallback)
        state_->stateCallback(state_->callbackData);
}

// Returns the window depth of the hit, or 2 for none, which lies beyond GL's usual depth range of
// 0 to 1.
float RgAxesManip::hitDepth(RgDrawingArea* area, int x, int y, int)
{
    State& s = *state_;
    const int oldActive = s.active, oldAxis = s.axis;
    if (!setPickRay(area, x, y))
        return 2.0f;
    // The picking radius is twice the drawn one of L / 50, which makes thin shafts easier to hit.
    const float L = length(area), r = L / 25;
    const bool translate = s.mode == TranslateMode;
    const float rayLength2 = RtDotProduct(rayDirection, rayDirection);
    // Expresses a point on the ray as a multiple of rayDirection, so that plane hits can be
    // compared with the t of the cylinder hits.
    auto parameterOf = [&](const RtPoint& P) {
        return RtDotProduct(P - rayOrigin, rayDirection) / rayLength2;
    };

    float best = -1;
    int winner = -1;
    for (int i = 0; i < 3; ++i) {
        const RtPoint e = unitAxis(i);
        // The shaft runs from the origin to S and the thick end from S to E. With L = 100, r is 4:
        // an arrow head spans 80 to 100 and a scale cube 84 to 116, both picked with radius 16.
        const RtPoint S = e * (translate ? 0.8f * L : L - 4 * r);
        const RtPoint E = e * (translate ? L : L + 4 * r);
        float t = -1;
        bool hit = RgRayCylinderHit(rayOrigin, rayDirection, RtPoint(), S, &t, r) ||
                   RgRayCylinderHit(rayOrigin, rayDirection, S, E, &t, 4 * r);
        RtPoint P;
        if (!hit && hitParallelogram(area, S, unitAxis((i + 1) % 3), unitAxis((i + 2) % 3),
                                     rayOrigin, rayDirection, &P, nullptr, nullptr)) {
            // The plane through S stands across the axis, and the part that counts is the ring
            // where the thick end juts out over the shaft: 4 to 16 from the axis for L = 100.
            const float fromAxis = RtVectorLength(P - S);
            t = parameterOf(P);
            // A cap behind the eye cannot be seen, let alone grabbed.
            hit = fromAxis >= r && fromAxis <= 4 * r && t >= 0;
        }
        if (hit && (best < 0 || t < best)) {
            best = t;
            winner = i;
        }
    }

    RtPoint ex, ey;
    windowAxes(*this, area, ex, ey);
    dragAxisU = ex * (L / 8);
    dragAxisV = ey * (L / 8);
    dragOrigin = RtPoint();
    RtPoint P;
    float uv[2];
    // The axes are half the sides of the centre square, so -1 to 1 covers it. A hit here replaces
    // an axis hit even if that one is nearer, since the axes all start inside the square.
    if (hitParallelogram(area, dragOrigin, dragAxisU, dragAxisV, rayOrigin, rayDirection, &P,
                         nullptr, uv) &&
        uv[0] >= -1 && uv[0] <= 1 && uv[1] >= -1 && uv[1] <= 1 && parameterOf(P) >= 0) {
        winner = -1;
        best = parameterOf(P);
        dragOrigin = P;
    }

    if (best < 0)
        return 2.0f;
    P = pointOnRay(best);
    RtPoint window;
    project(window, area, P);
    if (winner >= 0) {
        dragOrigin = P;
        // The drag plane holds the axis and, with its other direction at right angles to the ray,
        // faces the viewer as squarely as the axis allows.
        dragAxisU = unitAxis(winner);
        RtCrossProduct(dragAxisV, dragAxisU, rayDirection);
    } else {
        // The length of L / 8 served the square test. drag() needs a unit vector, so that uv[0] is
        // a distance in handle space.
        dragAxisU = unitOrZero(dragAxisU);
    }
    s.axis = winner;
    s.lastHitPoint = P;
    if (s.active != oldActive || s.axis != oldAxis)
        stateChanged();
    return window.z;
}

void RgAxesManip::buttonPress(RgDrawingArea*)
{
    if (state_->active == 1)
        return;
    state_->active = 1;
    stateChanged();
}

void RgAxesManip::drag(RgDrawingArea* area, int x, int y)
{
    State& s = *state_;
    if (!setPickRay(area, x, y))
        return;
    RtPoint P;
    float uv[2];
    // If the ray misses the plane, dragOrigin stays, and the next hit makes up the whole distance.
    if (!hitParallelogram(area, dragOrigin, dragAxisU, dragAxisV, rayOrigin, rayDirection, &P,
                          nullptr, uv))
        return;
    RtPoint d = P - dragOrigin;
    if (s.mode == TranslateMode) {
        if (s.axis != -1)
            d = unitAxis(s.axis) * component(d, s.axis);
        // d is in handle space; the rotation of base and current matrix together turns it into the
        // space in which translateBy() moves.
        RtCoordSystem full;
        RtMultiplyCoordSystem(full, baseMatrix(), currentMatrix());
        RtRotatePoint(d, full.getRotation());
        translateBy(d);
    } else if (s.mode == ScaleMode) {
        const float L = length(area);
        auto clamp = [&](float v) { return std::min(std::max(v, s.minScale), s.maxScale); };
        if (s.uniform || s.axis == -1) {
            // Dragging by the full length adds 1: with L = 100, a step of 25 takes a scale from 1
            // to 1.25, and the arrow is drawn 125 long.
            for (float& f : s.scale)
                f = clamp(f + uv[0] / L);
        } else {
            s.scale[s.axis] = clamp(s.scale[s.axis] + component(d, s.axis) / L);
        }
        scaleChanged(s.scale);
    }
    // The next step counts from here. Movement beyond a scale limit is therefore dropped, and
    // turning back takes effect at once.
    dragOrigin = P;
}

void RgAxesManip::buttonRelease(RgDrawingArea*)
{
    State& s = *state_;
    // The scale covers a single drag and returns to 1 without a call of scaleChanged().
    resetScale();
    if (s.active) {
        s.active = 0;
        s.axis = -1;
        stateChanged();
    } else if (s.axis != -1) {
        s.axis = -1;
        stateChanged();
    }
}

void RgDrawAxesHandle(RgAxesManip* manip, bool push)
{
    RgAxesManip::State& s = *manip->state_;
    RgDrawingArea* area = RgDrawingArea::current();
    // During a drag the matrices of the press stay in force.
    const bool recorded = area && s.active == 0;
    if (recorded)
        manip->recordViewMatrices(area);
    if (area && s.screenSize > 0) {
        float perX = 0, perY = 0;
        manip->pixelSize(area, recorded, &perX, &perY);
        // A screen size of 80 pixels at 0.05 units a pixel gives a length of 4. The larger of the
        // two pixel sizes is used.
        s.lengths[area] = s.screenSize * std::max(perX, perY);
    }
    RtPoint ex, ey;
    windowAxes(*manip, area, ex, ey);

    RgGlSetMatrixMode(0);
    if (push)
        RgGlPushMatrix();
    // GL applies the matrix multiplied last first, so points go through base and then current, as
    // in drag(). Without push, both stay on the matrix after the return.
    RgGlMultMatrix(manip->currentMatrix().m);
    RgGlMultMatrix(manip->baseMatrix().m);

    const float L = manip->length(area), r = L / 50;
    const bool scaleMode = s.mode == RgAxesManip::ScaleMode;
    const bool enabled = manip->enabled;
    const bool active = s.active != 0;

    for (int i = 0; i < 3; ++i) {
        uint32_t colour = axisColours[i];
        // Dragging the centre, or scaling uniformly, lights all three axes.
        if (!enabled)
            colour = grey;
        else if (active && (s.axis == i || s.axis == -1 || (scaleMode && s.uniform)))
            colour = yellow;
        RgGlSetColor(colour);

        RgArrow arrow;
        arrow.length = active ? L * s.scale[i] : L;
        arrow.radius = r;
        arrow.label = nullptr;
        arrow.vector = unitAxis(i) * arrow.length;
        arrow.withHead = scaleMode ? 0 : 1;
        arrow.lineWidth = scaleMode ? 1 : 0;
        RgDrawArrow(arrow);
        if (scaleMode)
            RgDrawCube(arrow.vector, 4 * r);
    }

    if (scaleMode) {
        if (!enabled) {
            RgGlSetColor(grey);
            RgDrawCube(RtPoint(), 4 * r);
        } else if (active && (s.axis == -1 || s.uniform)) {
            RgGlSetColor(yellow);
            RgDrawCube(RtPoint(), 4 * r);
        } else {
            uint32_t faces[3] = {axisColours[0], axisColours[1], axisColours[2]};
            // Unlike the arrows, this does not ask for active, so a picked axis shows on the
            // centre cube before the press.
            if (s.axis >= 0 && s.axis < 3)
                faces[s.axis] = yellow;
            RgDrawColoredCube(RtPoint(), faces[0], faces[1], faces[2], faces[0], faces[1],
                              4 * r, faces[2]);
        }
    } else {
        uint32_t colour = white;
        if (!enabled)
            colour = grey;
        else if (active && s.axis == -1)
            colour = yellow;
        RgGlSetColor(colour);
        // The same L / 8 as in hitDepth(), so the square drawn is the square that can be grabbed.
        ex *= L / 8;
        ey *= L / 8;
        RgGlSetLineWidth(1);
        RgGlBeginLineLoop();
        for (const RtPoint& p : {ex + ey, ey - ex, -ex - ey, ex - ey})
            RgGlVertex3f(p.x, p.y, p.z);
        RgGlEndLineLoop();
    }

    if (push)
        RgGlPopMatrix();
}
