// Thumb wheels: a horizontal wheel dragged with the pointer to change an
// integer value, and a labelled number field with such a wheel beside it.
// The front ends draw them and feed the pointer events in.
#ifndef RU_THUMB_WHEEL_H
#define RU_THUMB_WHEEL_H

#include <cstdint>

#include "base/RtNullable.h"
#include "base/RtStr.h"
#include "viewer/RuWidget.h"

struct RuThumbWheelEvent {
    enum { ValueSet = 0, DragStarted = 1, ValueChanged = 2, DragEnded = 3 };

    int32_t reason;
    // Modifier keys held during a change; false for the other reasons.
    bool shift;
    bool control;
    bool alt;
    int32_t value; // after the step
    int32_t delta; // new minus old value for a change, else 0
};

// Without a range, unitsPer300 value units lie on 300 pixels; with one, the
// wheel turns through travelDegrees from minimum to maximum, 360 degrees
// being 300 pixels. The pointer is hidden during a drag and warped back to
// the press point after each step, so a drag is not stopped by the screen
// edge.
class RuThumbWheel
{
public:
    typedef void (*Function)(RuThumbWheel* wheel, void* userData, const RuThumbWheelEvent* event);
    struct Callback {
        Function function; // null: skipped
        void* userData;
    };

    explicit RuThumbWheel(bool withHomeButton = true);

    virtual void setHomeButtonVisible(bool visible) = 0;
    virtual void showPointer(bool shown) = 0;
    // In wheel coordinates.
    virtual void warpPointer(int x, int y) = 0;
    // Wheel image 0 to 3.
    virtual void showFrame(int frame) = 0;

    bool hasRange() const { return maximum != minimum && travelDegrees != 0; }
    int positionToValue(int position) const;
    int valueToPosition(int value) const;
    // The image for a position: position mod 4, never negative.
    static int frameOf(int position);

    // Event handling of the front end: first button pressed, pointer
    // motion, first button released.
    void pointerPressed(int x, int y);
    void pointerMoved(bool buttonDown, bool shift, bool control, bool alt, int x, int y);
    void pointerReleased();
    // Moves the wheel to value.
    void updateFromValue();
    // Moves the wheel to homeValue (the home button).
    void goHome();

    bool homeButtonVisible; // read by the front end only
    int32_t value;
    int32_t homeValue;
    int32_t maximum;
    int32_t minimum;
    int32_t unitsPer300;
    int32_t travelDegrees;
    int32_t position; // pixels, may be negative
    int32_t dragStartPosition;
    bool pressed;
    bool dragging;
    int32_t pointerReference; // x from which the drag offset is measured
    int32_t pressX;
    int32_t pressY;
    int16_t frame;
    Callback dragStarted;
    Callback valueChanged;
    Callback dragEnded;
    Callback valueSet;

protected:
    ~RuThumbWheel() = default;

private:
    // Wheel range in pixels, both ends rounded towards zero.
    void pixelRange(int* lo, int* hi) const;
    void moveTo(int newPosition);
    void notify(const Callback& callback, int reason, bool shift, bool control, bool alt,
                int newValue, int delta);
};

struct RuThumbWheelTextParams {
    RuThumbWheelTextParams() : applyOnFocusLoss(false) {}

    RtStr label;
    RtNullable<int32_t> columns;
    RtNullable<int32_t> wheelWidth;
    RtNullable<int32_t> decimals; // null: integer mode
    bool applyOnFocusLoss;
};

// A number field with a wheel. The value is kept as an integer, scaled by
// 10 to the power of decimals in decimal mode; INT_MIN and INT_MAX stand for
// minus and plus the largest float. Values set before the widgets exist are
// kept and shown by syncWheel.
class RuThumbWheelText
{
public:
    typedef void (*Function)(RuThumbWheelText* text, void* userData);
    typedef void (*DragFunction)(RuThumbWheelText* text, void* userData,
                                 const RuThumbWheelEvent* event);
    template <class F>
    struct Callback {
        F function; // null: skipped
        void* userData;
    };

    explicit RuThumbWheelText(const RuThumbWheelTextParams& params);
    virtual ~RuThumbWheelText() {}

    virtual RuWidget widget() = 0;
    virtual bool isCreated() const = 0;
    virtual RuThumbWheel* wheel() = 0;
    virtual const RuThumbWheel* wheel() const = 0;
    virtual void setText(const RtStr& text) = 0;
    // Parse the field's text; false when it is not a valid number.
    virtual bool readInt(int* out) = 0;
    virtual bool readFloat(float* out) = 0;
    virtual void setLabel(const RtStr& text) = 0;

    // Wires the wheel's drag and change callbacks to the text. The front end
    // first makes the wheel range-free, places it at rawValue and hides its
    // home button.
    static void connectWheel(RuThumbWheelText* text, RuThumbWheel* wheel);
    // Puts the wheel at the value and shows it; when the widget is shown.
    void syncWheel();
    // The user confirmed the typed text (the front end then calls the
    // applied callback).
    void applyText();
    // No notification.
    void setIntValue(int raw);
    void setFloatValue(float value);
    float floatValue() const;
    void showValue(int raw);

    // The wheel's callbacks.
    static void wheelDragStarted(RuThumbWheel* wheel, void* text, const RuThumbWheelEvent* event);
    static void wheelChanged(RuThumbWheel* wheel, void* text, const RuThumbWheelEvent* event);
    static void wheelDragEnded(RuThumbWheel* wheel, void* text, const RuThumbWheelEvent* event);

    RtStr label;
    RtNullable<int32_t> columns;
    RtNullable<int32_t> wheelWidth;
    int32_t rawValue;
    bool applyOnFocusLoss;
    int64_t tag;
    int32_t minRaw;
    int32_t maxRaw;
    int32_t wheelAnchor; // the wheel value that corresponds to rawValue
    bool noClamp;
    float wheelScale; // steps per wheel value unit
    float shiftMultiplier;
    float controlMultiplier;
    int32_t decimals;
    bool integerMode;
    bool wholeSteps; // decimal mode moving in whole units
    Callback<Function> applied; // called by the front end after applyText
    Callback<DragFunction> dragStarted;
    Callback<Function> dragEnded;
    Callback<Function> valueChanged;

private:
    int toRaw(float value) const;
    float fromRaw(int raw) const;
    float scale() const;
    void placeWheel(int raw);
    void call(const Callback<Function>& callback);
};

#endif
