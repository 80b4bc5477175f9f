// The camera property fields of a front end, as the viewer core sees them:
// the name and eleven numeric properties, addressed by field id. Setting a
// text from the core is never reported back as a user edit.
#ifndef VIEWER_CAMERA_PROPERTY_WIDGETS_H
#define VIEWER_CAMERA_PROPERTY_WIDGETS_H

#include "base/RtStr.h"

class CameraPropertyWidgets {
public:
    enum WhichTextField {
        Name, TX, TY, TZ, RX, RY, RZ, FovX, FovY, PrincipalPointOffsetX, PrincipalPointOffsetY,
        SkewAngle,
        FieldCount
    };

    // What the front end reports of a field.
    enum EventKind {
        TextChanged = 0,  // apply the field's text
        EditingEnded = 1  // refill every field from the document
    };

    // The core's side; other event kinds are ignored.
    class Observer {
    public:
        virtual void fieldEvent(int field, int kind) = 0;

    protected:
        ~Observer() = default;
    };

    virtual void setFieldText(int field, const RtStr& text) = 0;
    virtual void setFieldEnabled(int field, bool enabled) = 0;
    virtual RtStr fieldText(int field) = 0;

    // "Name", "TX" .. "Skew Angle": the labels without ":"; null for an id
    // that is no field.
    static const char* fieldName(int field);
    // The range a typed value of a numeric field must lie in; false for the
    // name and for an id that is no field.
    static bool fieldRange(int field, float* min, float* max);

protected:
    // Owned by the front end as its own type.
    ~CameraPropertyWidgets() = default;
};

#endif
