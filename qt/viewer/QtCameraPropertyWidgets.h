// The camera property fields of the "Cameras" tab and the form around them.
// Every user edit goes to the core's observer: kind 0 on each change of the
// text, kind 1 when the edit ends (Return or the focus leaving the field).
#ifndef QT_CAMERA_PROPERTY_WIDGETS_H
#define QT_CAMERA_PROPERTY_WIDGETS_H

#include <cstdint>
#include <map>

#include <QLineEdit>
#include <QWidget>

#include "viewer/CameraPropertiesForm.h"
#include "viewer/CameraPropertyWidgets.h"

// A line edit about eleven characters wide, never laid out narrower, so
// that a value such as "-1234.56" shows whole. The window's menu keys reach
// their commands from inside it, but for its own cut, copy and paste keys.
class TextField : public QLineEdit
{
public:
    explicit TextField(QWidget* parent = nullptr);

    QSize sizeHint() const override;
};

class QtCameraPropertyWidgets final : public CameraPropertyWidgets
{
public:
    // Builds the rows of fields in a new layout on form.
    explicit QtCameraPropertyWidgets(QWidget* form);
    ~QtCameraPropertyWidgets();

    QtCameraPropertyWidgets(const QtCameraPropertyWidgets&) = delete;
    QtCameraPropertyWidgets& operator=(const QtCameraPropertyWidgets&) = delete;

    // Texts cross in Latin-1 both ways, like every other text of the Qt
    // build, so a name read from a file comes back byte for byte.
    void setFieldText(int field, const RtStr& text) override;
    void setFieldEnabled(int field, bool enabled) override;
    RtStr fieldText(int field) override;

    // The field of an id; null without one.
    QLineEdit* field(int id) const;

    Observer* observer; // not owned; the core links itself
    // The fields are Qt children of the form.
    std::map<int32_t, QLineEdit*> fields;

private:
    void report(int field, int kind);
};

class QtCameraPropertiesForm final : public CameraPropertiesForm
{
public:
    QtCameraPropertiesForm();

    void setVisible(bool visible) override;
    CameraPropertyWidgets& propertyWidgets() override;

    QWidget form; // placed in the "Cameras" tab by the main window
    QtCameraPropertyWidgets widgets;
};

#endif
