/*
 * Builds a dialog on demand and relays between its widgets and the base class, which handles what
 * the user enters. create() has Creator make the widgets and record each field under its id; the
 * other methods reach a field through that map. The guarded dialog pointer decides everything:
 * before create(), and again once Qt has deleted the dialog with its parent, reads give neutral
 * values and writes do nothing. Edits travel the other way, from a field's signal through
 * textActivated() to handleTextActivated().
 */
#include "qt/viewer/QtVisibilityLatticeWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

#include "qt/viewer/QtMenuBuilder.h"
#include "qt/widgets/RqFileDialog.h"
#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqMessageBox.h"
#include "qt/widgets/RqText.h"

namespace {

QString tr(const char* text)
{
    return RqTranslate("QtVisibilityLatticeWindow", text);
}

} // namespace

// ---- Impl ----

QLineEdit* QtVisibilityLatticeWindow::Impl::field(int id) const
{
    // The map keeps its pointers when Qt deletes the dialog, so the dialog is tested first; a
    // lookup alone would then return a deleted field.
    if (!dialog)
        return nullptr;
    const auto it = fields.find(id);
    return it == fields.end() ? nullptr : it->second;
}

void QtVisibilityLatticeWindow::Impl::SignalHandler::enabledStateChanged(int)
{
    // The new state is not passed on; isEnabledChecked() reads it from the box.
    window->enabledToggled();
}

void QtVisibilityLatticeWindow::Impl::Creator::addField(QBoxLayout* row, int id)
{
    row->addWidget(new QLabel(tr(VisibilityLatticeWindow::fieldLabel(id))));
    RqLineEdit* edit = new RqLineEdit;
    // Never narrower than the line edit's own hint, which holds any value's
    // text: a window opening on a small screen is not squeezed below it.
    edit->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    row->addWidget(edit);
    impl->fields[id] = edit;
    // Through the signal handler, so that a field losing the focus while
    // Qt deletes the dialog after this window is gone calls nothing.
    QtVisibilityLatticeWindow* w = window;
    QObject* receiver = &impl->signalHandler;
    // Return and loss of focus both confirm the text, so pressing Return and then leaving the
    // field calls textActivated() twice with the same text.
    QObject::connect(edit, &QLineEdit::returnPressed, receiver, [w, id] { w->textActivated(id); });
    QObject::connect(edit, &RqLineEdit::focusOut, receiver, [w, id] { w->textActivated(id); });
}

void QtVisibilityLatticeWindow::Impl::Creator::create(QWidget* parent)
{
    QDialog* dialog = new QDialog(parent);
    impl->dialog = dialog;
    dialog->setWindowTitle(tr("Visibility Lattice"));
    QVBoxLayout* layout = new QVBoxLayout(dialog);
    QMenuBar* menuBar = new QMenuBar(dialog);
    layout->setMenuBar(menuBar);

    typedef QtVisibilityLatticeWindow T;
    // Shared by all windows: the table holds only member pointers, and the builder is given the
    // window to call them on.
    static const RtDArray<BasicMenuCommand<T>> fileMenu{
        {"Import...", &T::importSettings},
        {"Export...", &T::exportSettings},
    };
    MenuWidgets menuWidgets;
    const QtMenuBuilder<T, MenuWidgets> builder{menuBar, window, &menuWidgets, nullptr, nullptr};
    builder.addMenu("File", fileMenu);

    impl->enabledBox = new QCheckBox(tr("Enabled"));
    layout->addWidget(impl->enabledBox);
    QObject::connect(impl->enabledBox, &QCheckBox::stateChanged, &impl->signalHandler,
                     &SignalHandler::enabledStateChanged);

    // Point size, distances, visibility, then one row per axis.
    const int rows[6][3] = {
        {PointSize, -1, -1},
        {MinDistance, MaxDistance, -1},
        {MinVisibility, -1, -1},
        {MinX, MaxX, DivsX},
        {MinY, MaxY, DivsY},
        {MinZ, MaxZ, DivsZ},
    };
    for (const auto& fields : rows) {
        QHBoxLayout* row = new QHBoxLayout;
        layout->addLayout(row);
        // A row with a single id, such as PointSize, takes its label and field directly. In the
        // others each id gets a nested layout, which keeps label and field together; MinDistance,
        // MaxDistance, -1 gives two of them and skips the -1.
        if (fields[1] < 0) {
            addField(row, fields[0]);
            continue;
        }
        for (int id : fields) {
            if (id < 0)
                continue;
            QHBoxLayout* own = new QHBoxLayout;
            row->addLayout(own);
            addField(own, id);
        }
    }
}

// ---- QtVisibilityLatticeWindow ----

QtVisibilityLatticeWindow::QtVisibilityLatticeWindow() : impl(new Impl(this)) {}

QtVisibilityLatticeWindow::~QtVisibilityLatticeWindow()
{
    // A dialog without a parent has no one else to delete it.
    if (impl->dialog && !impl->dialog->parent())
        delete impl->dialog.data();
    // Destroys the signal handler too, which ends the field and check box connections of a dialog
    // that lives on with its parent.
    delete impl;
}

// A second call does nothing, even with another parent. After Qt has deleted the dialog a call
// builds a new one, and addField() overwrites the old pointers in the map.
void QtVisibilityLatticeWindow::create(QWidget* parent)
{
    if (isCreated())
        return;
    Impl::Creator creator{this, impl};
    creator.create(parent);
}

bool QtVisibilityLatticeWindow::isCreated()
{
    return !impl->dialog.isNull();
}

void QtVisibilityLatticeWindow::show()
{
    if (impl->dialog)
        impl->dialog->show();
}

bool QtVisibilityLatticeWindow::isEnabledChecked()
{
    // The box is deleted with the dialog but its pointer is not cleared, so the dialog has to be
    // tested first.
    return impl->dialog && impl->enabledBox->isChecked();
}

void QtVisibilityLatticeWindow::setFieldText(int id, const RtStr& text)
{
    if (QLineEdit* edit = impl->field(id))
        edit->setText(RqFromText(text));
}

RtStr QtVisibilityLatticeWindow::fieldText(int id)
{
    QLineEdit* edit = impl->field(id);
    // A missing field reads like one left blank.
    return edit ? RqLineEditText(edit) : RtStr("");
}

void QtVisibilityLatticeWindow::showFieldError(int id, const RtStr& message)
{
    QLineEdit* edit = impl->field(id);
    if (!edit)
        return;
    impl->reportingError = true;
    // Without the flag, the focus moving to the box would submit the same text again from inside
    // this call and could open a second box.
    RqErrorMessageBox(edit, message.c_str());
    impl->reportingError = false;
}

void QtVisibilityLatticeWindow::textActivated(int id)
{
    if (impl->reportingError)
        return;
    handleTextActivated(id);
}

void QtVisibilityLatticeWindow::runFileDialog(const RtStr& title, const RtStr& directory,
                                              const RtStr& pattern, const RtStr& path,
                                              bool forSaving, void* clientData,
                                              FileCallback callback)
{
    if (!impl->dialog)
        return;
    QtFileSelector& selector = impl->selector;
    // The selector holds one request, so these assignments replace the client and callback of an
    // earlier one. They are in place before the dialog is shown.
    selector.forSaving = forSaving;
    selector.client = clientData;
    selector.callback = callback;
    selector.idle = false;
    RqFileDialog* dialog = selector.ensureDialog(impl->dialog);
    dialog->setWindowTitle(RqFromText(title));
    selector.installVerifyHandler();
    // A path wins over a directory; with both null the dialog's location is not touched here.
    if (!path.isNull())
        dialog->goToPath(path, true);
    else if (!directory.isNull())
        dialog->setDirectory(directory, false, false);
    if (!pattern.isNull())
        dialog->setPattern(pattern);
    dialog->restoreOrCenterGeometry();
    // Returns at once; the choice arrives later through the callback.
    dialog->QWidget::show();
}
