// The property fields of the main window's left pane: the camera form of
// the "Cameras" tab (name, translation, rotation, field of view, principal
// point offset, skew) and the known-point page of the "Knowns" tab, which
// shows either a distance or X, Y, Z.
#ifndef MOTIF_CAMERA_PROPERTY_WIDGETS_H
#define MOTIF_CAMERA_PROPERTY_WIDGETS_H

#include <Xm/Xm.h>

#include "viewer/CameraPropertiesForm.h"
#include "viewer/CameraPropertyWidgets.h"
#include "viewer/KnownPropertyWidgets.h"

class MotifCameraPropertyWidgets : public CameraPropertyWidgets
{
public:
    MotifCameraPropertyWidgets();
    virtual ~MotifCameraPropertyWidgets();

    // Only a text that differs is replaced; that is never reported.
    void setFieldText(int field, const RtStr& text) override;
    void setFieldEnabled(int field, bool enabled) override;
    // Without trailing white space.
    RtStr fieldText(int field) override;

    // Fills the camera "propertyForm" with the fields.
    void build(Widget propertyForm);
    // The field of an id; any other id gives the name field.
    Widget field(int id) const;

    // "Name:" .. "Skew Angle:".
    static RtStr fieldLabel(int id);

    Observer* observer;  // not owned; null until linked
    bool settingText;
    Widget fields[FieldCount];

    // The client data of each field's callbacks.
    struct Binding {
        MotifCameraPropertyWidgets* widgets;
        int field;
    };
    Binding bindings[FieldCount];

    // Public for the callback records.
    void report(int field, int kind, bool isChange);
};

// The form around the camera fields.
class MotifCameraPropertyWidget : public CameraPropertiesForm
{
public:
    explicit MotifCameraPropertyWidget(MotifCameraPropertyWidgets& widgets)
        : propertyForm(nullptr), widgets_(widgets)
    {
    }
    virtual ~MotifCameraPropertyWidget() {}

    // Through "mappedWhenManaged", so that the pane keeps its layout.
    void setVisible(bool visible) override;
    CameraPropertyWidgets& propertyWidgets() override { return widgets_; }

    Widget propertyForm;

private:
    MotifCameraPropertyWidgets& widgets_;
};

class MotifKnownPropertyWidgets : public KnownPropertyWidgets
{
public:
    MotifKnownPropertyWidgets();
    virtual ~MotifKnownPropertyWidgets() {}

    // Page 0 the distance, 1 the coordinates, anything else neither.
    void showPage(int page) override;
    // Ids other than Y, Z and Distance address X.
    void setFieldText(WhichTextField field, const RtStr& text) override;

    // Fills the Knowns "propertyForm" and manages it.
    void build(Widget propertyForm);

    Widget distancePage;
    Widget distanceText;
    Widget coordinatePage;
    Widget xText;
    Widget yText;
    Widget zText;
};

#endif
