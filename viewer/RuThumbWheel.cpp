/*
 * Turns pointer motion into wheel positions and values, and couples such a wheel to a number
 * field. The wheel works in pixels: pointerMoved sets position, positionToValue derives the value
 * from it, and notify hands that to the callbacks. The field keeps rawValue as a scaled integer,
 * and wheelChanged turns the distance between the reported value and wheelAnchor into steps on it.
 * Code that sets rawValue must set wheelAnchor too, as applyText and setIntValue do, or the next
 * wheel event jumps.
 */
#include "viewer/RuThumbWheel.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// floor(x + 0.5): halves go up, also below zero. Saturates instead of
// leaving the int range, and a degenerate range (NaN) gives 0.
int roundHalfUp(double x)
{
    double r = std::floor(x + 0.5);
    // Must come before the conversion: NaN fails both bound tests below, and converting it to int
    // is undefined.
    if (r != r)
        return 0;
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

int saturate(int64_t v)
{
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
}

} // namespace

// ---- RuThumbWheel ----

RuThumbWheel::RuThumbWheel(bool withHomeButton)
    : homeButtonVisible(withHomeButton), value(50), homeValue(50), maximum(100), minimum(0),
      unitsPer300(300), travelDegrees(150), position(0), dragStartPosition(0), pressed(false),
      dragging(false), pointerReference(0), pressX(0), pressY(0), frame(0),
      dragStarted{nullptr, nullptr}, valueChanged{nullptr, nullptr}, dragEnded{nullptr, nullptr},
      valueSet{nullptr, nullptr}
{
    position = dragStartPosition = valueToPosition(50);
}

void RuThumbWheel::pixelRange(int* lo, int* hi) const
{
    // Half the travel lies on each side of position 0: 150 degrees give h = 75, or 62.5 pixels,
    // hence -62 to 62.
    const int h = travelDegrees / 2;
    *lo = int(std::ceil(float(-h) / 360.0f * 300.0f));
    *hi = int(std::floor(float(h) / 360.0f * 300.0f));
}

int RuThumbWheel::positionToValue(int p) const
{
    if (!hasRange())
        return roundHalfUp(float(unitsPer300) * (float(p) / 300.0f));
    int lo, hi;
    pixelRange(&lo, &hi);
    const int64_t span = int64_t(maximum) - minimum;
    return roundHalfUp(float(int64_t(p) - lo) / float(hi - lo) * float(span) + float(minimum));
}

int RuThumbWheel::valueToPosition(int v) const
{
    if (!hasRange())
        return roundHalfUp(float(v) / float(unitsPer300) * 300.0f);
    int lo, hi;
    pixelRange(&lo, &hi);
    const int64_t span = int64_t(maximum) - minimum;
    // Inverts positionToValue only up to rounding: with 0 to 1000 on pixels -62 to 62, value 503
    // gives pixel 0, which reads back as 500.
    return roundHalfUp(float(int64_t(v) - minimum) / float(span) * float(hi - lo) + float(lo));
}

int RuThumbWheel::frameOf(int p)
{
    // Remainders take the sign of the dividend, so negatives are shifted: -1 gives 0 + 3 = 3, and
    // -4 gives -3 + 3 = 0.
    return p >= 0 ? p % 4 : (p + 1) % 4 + 3;
}

void RuThumbWheel::notify(const Callback& callback, int reason, bool shift, bool control,
                          bool alt, int newValue, int delta)
{
    if (!callback.function)
        return;
    RuThumbWheelEvent e = {reason, shift, control, alt, newValue, delta};
    callback.function(this, callback.userData, &e);
}

void RuThumbWheel::moveTo(int newPosition)
{
    position = newPosition;
    frame = int16_t(frameOf(position));
    showFrame(frame);
}

void RuThumbWheel::pointerPressed(int x, int y)
{
    showPointer(false);
    dragging = true;
    pointerReference = pressX = x;
    pressY = y;
    pressed = true;
    dragStartPosition = position;
    notify(dragStarted, RuThumbWheelEvent::DragStarted, false, false, false,
           positionToValue(position), 0);
}

void RuThumbWheel::pointerMoved(bool buttonDown, bool shift, bool control, bool alt, int x,
                                int y)
{
    if (!dragging)
        return;
    if (!buttonDown) {
        dragging = false;
        return;
    }
    // The whole offset since the press, taken before the reference shifts. Pressed at 100, a move
    // to 103 gives 3; the warp back to 100 makes the reference 97, so a next move to 102 gives 5.
    const int64_t offset = int64_t(x) - pointerReference;
    // The motion that the previous warp caused.
    if (x == pressX && y == pressY)
        return;
    warpPointer(pressX, pressY);
    pointerReference = saturate(int64_t(pointerReference) - (int64_t(x) - pressX));

    int newPosition = saturate(dragStartPosition + offset);
    // Only the position is clamped, not the offset: a pointer dragged 20 pixels past the end must
    // come back 20 before the wheel turns again.
    if (hasRange()) {
        const int top = valueToPosition(maximum);
        const int bottom = valueToPosition(minimum);
        if (newPosition > top)
            newPosition = top;
        else if (newPosition < bottom)
            newPosition = bottom;
    }
    if (newPosition == position)
        return;
    const int old = positionToValue(position);
    moveTo(newPosition);
    const int now = positionToValue(position);
    // Several pixels can share one value, so the wheel may turn with nothing to report. The value
    // field is left alone; the event carries the new value.
    if (now != old)
        notify(valueChanged, RuThumbWheelEvent::ValueChanged, shift, control, alt, now,
               saturate(int64_t(now) - old));
}

void RuThumbWheel::pointerReleased()
{
    showPointer(true);
    dragging = false;
    // The pressed flag is still true in this callback, but false in the drag-ended one.
    notify(valueSet, RuThumbWheelEvent::ValueSet, false, false, false, positionToValue(position),
           0);
    pressed = false;
    // Taken again: the value-set callback may have moved the wheel.
    notify(dragEnded, RuThumbWheelEvent::DragEnded, false, false, false,
           positionToValue(position), 0);
}

void RuThumbWheel::updateFromValue()
{
    const int p = valueToPosition(value);
    if (p != position)
        moveTo(p);
    // Sent even if the wheel did not move, with the value read back from the pixel, which may
    // differ from the one set.
    notify(valueSet, RuThumbWheelEvent::ValueSet, false, false, false, positionToValue(position),
           0);
}

void RuThumbWheel::goHome()
{
    value = homeValue;
    moveTo(valueToPosition(homeValue));
    notify(valueSet, RuThumbWheelEvent::ValueSet, false, false, false, positionToValue(position),
           0);
}

// ---- RuThumbWheelText ----

RuThumbWheelText::RuThumbWheelText(const RuThumbWheelTextParams& params)
    : label(params.label), columns(params.columns), wheelWidth(params.wheelWidth), rawValue(0),
      applyOnFocusLoss(params.applyOnFocusLoss), tag(0xFFF123), minRaw(INT_MIN), maxRaw(INT_MAX),
      wheelAnchor(0), noClamp(false), wheelScale(1.0f), shiftMultiplier(1.0f),
      controlMultiplier(1.0f), decimals(params.decimals.isSet() ? params.decimals.get() : 0),
      integerMode(!params.decimals.isSet()), wholeSteps(false), applied{nullptr, nullptr},
      dragStarted{nullptr, nullptr}, dragEnded{nullptr, nullptr}, valueChanged{nullptr, nullptr}
{
}

float RuThumbWheelText::scale() const
{
    return integerMode ? 1.0f : std::pow(10.0f, float(decimals));
}

int RuThumbWheelText::toRaw(float f) const
{
    if (f == -FLT_MAX)
        return INT_MIN;
    if (f == FLT_MAX)
        return INT_MAX;
    return roundHalfUp(f * scale());
}

float RuThumbWheelText::fromRaw(int raw) const
{
    // Makes an INT_MIN or INT_MAX limit open-ended in applyText; plain division would stop typed
    // numbers at about 21474836 with two decimals.
    if (raw == INT_MIN)
        return -FLT_MAX;
    if (raw == INT_MAX)
        return FLT_MAX;
    if (integerMode)
        return float(raw);
    return float(raw) / scale();
}

float RuThumbWheelText::floatValue() const
{
    return fromRaw(rawValue);
}

void RuThumbWheelText::call(const Callback<Function>& callback)
{
    if (callback.function)
        callback.function(this, callback.userData);
}

// Sets the wheel's position without its frame or callbacks.
void RuThumbWheelText::placeWheel(int raw)
{
    if (RuThumbWheel* w = wheel())
        w->position = w->valueToPosition(raw);
}

void RuThumbWheelText::connectWheel(RuThumbWheelText* text, RuThumbWheel* wheel)
{
    // The wheel's valueSet is not connected, so a release reaches the text through dragEnded. The
    // wheel holds a plain pointer, so the text must outlive its use of these callbacks.
    wheel->dragStarted = {wheelDragStarted, text};
    wheel->valueChanged = {wheelChanged, text};
    wheel->dragEnded = {wheelDragEnded, text};
}

void RuThumbWheelText::syncWheel()
{
    placeWheel(rawValue);
    showValue(rawValue);
}

void RuThumbWheelText::showValue(int raw)
{
    RtStr text;
    if (integerMode) {
        text.format("%d", raw);
    } else {
        // Whole steps round only the display: 250 with two decimals shows 3 while rawValue stays
        // 250.
        const double x = fromRaw(raw);
        if (wholeSteps)
            text.format("%d", roundHalfUp(x));
        else
            text.format("%.*f", int(decimals), x);
    }
    setText(text);
}

void RuThumbWheelText::applyText()
{
    int number;
    if (integerMode) {
        int typed;
        // Unreadable text is replaced by the last value without calling valueChanged; a readable
        // number calls it even when unchanged.
        if (!readInt(&typed)) {
            showValue(rawValue);
            return;
        }
        if (!noClamp)
            typed = typed < minRaw ? minRaw : (typed > maxRaw ? maxRaw : typed);
        number = typed;
    } else {
        float typed;
        if (!readFloat(&typed)) {
            showValue(rawValue);
            return;
        }
        if (!noClamp) {
            const float lo = fromRaw(minRaw);
            const float hi = fromRaw(maxRaw);
            typed = typed < lo ? lo : (typed > hi ? hi : typed);
        }
        number = toRaw(typed);
    }
    placeWheel(number);
    rawValue = wheelAnchor = number;
    // Also normalises the text: 2.5 with two decimals shows 2.50.
    showValue(number);
    call(valueChanged);
}

void RuThumbWheelText::setIntValue(int raw)
{
    // Not clamped to minRaw and maxRaw; wheelChanged copes with a value outside them.
    rawValue = wheelAnchor = raw;
    if (isCreated()) {
        placeWheel(raw);
        showValue(raw);
    }
}

void RuThumbWheelText::setFloatValue(float f)
{
    setIntValue(toRaw(f));
}

void RuThumbWheelText::wheelDragStarted(RuThumbWheel*, void* data, const RuThumbWheelEvent* e)
{
    RuThumbWheelText* self = static_cast<RuThumbWheelText*>(data);
    if (self->dragStarted.function)
        self->dragStarted.function(self, self->dragStarted.userData, e);
}

void RuThumbWheelText::wheelChanged(RuThumbWheel*, void* data, const RuThumbWheelEvent* e)
{
    RuThumbWheelText* self = static_cast<RuThumbWheelText*>(data);
    // Motion too small for a step accumulates, because the anchor then stays. With wheelScale 0.25
    // and anchor 100, wheel value 101 gives no step; 102 gives 0.5, rounded up to one step, and
    // the anchor moves to 104.
    const int steps = roundHalfUp(float(int64_t(e->value) - self->wheelAnchor) * self->wheelScale);

    // In whole units a step is worth 100 for two decimals; adding 0.5 rounds off an inexact power.
    // Shift or control counts only when held alone.
    float m = 1.0f;
    if (!self->integerMode && self->wholeSteps)
        m = float(int(self->scale() + 0.5f));
    if (e->shift && !e->control && !e->alt)
        m *= self->shiftMultiplier;
    else if (e->control && !e->shift && !e->alt)
        m *= self->controlMultiplier;

    const int old = self->rawValue;
    int64_t next = int64_t(old) + roundHalfUp(m * float(steps));
    // Advances by the wheel units the steps used up, even if the range then stops the value, so
    // turning back takes effect at once.
    self->wheelAnchor = saturate(int64_t(self->wheelAnchor) +
                                 roundHalfUp(std::floor(float(steps) / self->wheelScale)));

    // A value already outside the range may move back towards it, but not
    // further away; one inside stops at the bound.
    if (next < self->minRaw)
        next = old < self->minRaw ? (next < old ? old : next) : self->minRaw;
    else if (next > self->maxRaw)
        next = old > self->maxRaw ? (next > old ? old : next) : self->maxRaw;

    // With minimum 0, 5 less 8 stops at 0, while -10 less 3 stays -10 and -10 plus 3 becomes -7.
    if (next != old) {
        self->rawValue = saturate(next);
        self->showValue(self->rawValue);
        self->call(self->valueChanged);
    }
}

void RuThumbWheelText::wheelDragEnded(RuThumbWheel*, void* data, const RuThumbWheelEvent*)
{
    // setFloatValue re-anchors the wheel but does not call valueChanged, so rounding 2.50 to 3.00
    // is announced by dragEnded alone.
    RuThumbWheelText* self = static_cast<RuThumbWheelText*>(data);
    // A drag in whole units ends on a whole number.
    if (!self->integerMode && self->wholeSteps)
        self->setFloatValue(float(std::floor(double(self->floatValue()) + 0.5)));
    self->call(self->dragEnded);
}
