// The "Visibility Lattice" window of the Qt viewer: a modeless dialog with a
// "File" menu for settings files, the "Enabled" box and one field per lattice
// setting. Built on first use; the fields stay empty until the core fills
// them.
#ifndef QT_VISIBILITY_LATTICE_WINDOW_H
#define QT_VISIBILITY_LATTICE_WINDOW_H

#include <map>

#include <QDialog>
#include <QObject>
#include <QPointer>

#include "qt/viewer/QtFileSelector.h"
#include "viewer/VisibilityLatticeWindow.h"

class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QWidget;

class QtVisibilityLatticeWindow final : public VisibilityLatticeWindow
{
public:
    struct Impl {
        // Takes the check box's signal to the window.
        class SignalHandler : public QObject
        {
        public:
            explicit SignalHandler(QtVisibilityLatticeWindow* window) : window(window) {}

            void enabledStateChanged(int state);

            QtVisibilityLatticeWindow* window;
        };

        // Builds the dialog once.
        struct Creator {
            struct MenuWidgets {};

            void create(QWidget* parent);
            // A label and a field for the id, recorded in the map.
            void addField(QBoxLayout* row, int field);

            QtVisibilityLatticeWindow* window;
            Impl* impl;
        };

        explicit Impl(QtVisibilityLatticeWindow* window) : enabledBox(nullptr), signalHandler(window) {}

        // The field of an id; null without one.
        QLineEdit* field(int id) const;

        std::map<int32_t, QLineEdit*> fields;
        QCheckBox* enabledBox;
        QtFileSelector selector;
        // Deleted by Qt with its parent.
        QPointer<QDialog> dialog;
        SignalHandler signalHandler;
        // While an error box is up, the focus leaving the field is no new
        // confirmation of its text.
        bool reportingError = false;
    };

    QtVisibilityLatticeWindow();
    ~QtVisibilityLatticeWindow();

    QtVisibilityLatticeWindow(const QtVisibilityLatticeWindow&) = delete;
    QtVisibilityLatticeWindow& operator=(const QtVisibilityLatticeWindow&) = delete;

    // Builds the dialog as a child of parent; once.
    void create(QWidget* parent);

    bool isCreated() override;
    void show() override;
    bool isEnabledChecked() override;
    void setFieldText(int field, const RtStr& text) override;
    RtStr fieldText(int field) override;
    void showFieldError(int field, const RtStr& message) override;
    void runFileDialog(const RtStr& title, const RtStr& directory, const RtStr& pattern,
                       const RtStr& path, bool forSaving, void* clientData,
                       FileCallback callback) override;

    // The user confirmed the field's text.
    void textActivated(int field);

    Impl* impl;
};

#endif
