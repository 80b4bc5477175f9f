// The toolkit-neutral part of the floor dialog: the values each toolkit form
// shows, the automatic-sizing choice, and the copying of the values into the
// scene's floor. Sizes are in feet on the dialog and inches on the floor.
#ifndef RAGU_FLOOR_DIALOG_H
#define RAGU_FLOOR_DIALOG_H

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtNullable.h"
#include "base/RtStr.h"

class RagFloor;

class RaguFloorDialog
{
public:
    struct AutomaticSizingOption {
        RtStr label;
        int32_t value;
    };

    // The toolkit form's widgets. The automatic-sizing choice shows the
    // options at indexes 0 to n - 1 and "Off" at index n.
    class Widgets
    {
    public:
        virtual ~Widgets();

        // which: 0 right, 1 up, 2 forward.
        virtual void setOffsetLabel(int which, const RtStr& text) = 0;
        virtual int automaticSizingIndex() const = 0;
        virtual void setAutomaticSizingIndex(int index) = 0;
    };

    RaguFloorDialog();
    virtual ~RaguFloorDialog();

    virtual bool isCreated() const = 0;
    virtual void setFromFloor(const RagFloor& floor) = 0;
    virtual bool displaySurface() const = 0;
    virtual bool displayGrid() const = 0;
    // Width and depth at once, in feet.
    virtual void setSurfaceSize(int feet) = 0;
    virtual int surfaceWidth() const = 0;
    virtual int surfaceDepth() const = 0;
    virtual void setSurfaceWidth(int feet) = 0;
    virtual void setSurfaceDepth(int feet) = 0;
    // Inches.
    virtual int gridSpacing() const = 0;
    // Packed colours, red in the low byte.
    virtual int32_t surfaceColor() const = 0;
    virtual int32_t gridColor() const = 0;
    // Inches.
    virtual float rightOffset() const = 0;
    virtual float upOffset() const = 0;
    virtual float forwardOffset() const = 0;
    virtual void show() = 0;
    virtual Widgets& widgets() = 0;
    virtual const Widgets& widgets() const = 0;

    // The surface is centred on the floor's origin: width along its first
    // plane axis, depth along the second.
    void applyTo(RagFloor& floor) const;

    // Null without options, when the choice shows "Off", and for an index
    // that names no option; else the chosen option's value.
    RtNullable<int> automaticSizing() const;
    // Null chooses "Off"; a value chooses the first option that has it and
    // nothing when none does. Without options nothing happens.
    void selectAutomaticSizing(const RtNullable<int>& value);
    void setAutomaticSizingOff();

    RtDArray<AutomaticSizingOption> automaticSizingOptions;
};

#endif
