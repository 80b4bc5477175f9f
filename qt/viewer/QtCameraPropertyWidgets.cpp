/*
 * Lays out the camera's property fields and carries their texts between the user and the core.
 * Each field is kept in a map under its id, and its two edit signals are turned into report calls
 * with that id. The core writes and reads the fields by the same ids. In the form, the QWidget is
 * declared before the widgets object, because the latter builds its layout on it.
 */
#include "qt/viewer/QtCameraPropertyWidgets.h"

#include <cstdio>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqText.h"

TextField::TextField(QWidget* parent) : QLineEdit(parent)
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    // Ctrl+Z in a field undoes the camera's last change, not the typing.
    RqLeaveMenuKeysToWindow(this);
}

QSize TextField::sizeHint() const
{
    // With an average character width of 7 pixels and no margins the hint is 11 * 7 = 77 pixels
    // wide. The MinimumExpanding policy makes that the least width as well.
    const QMargins margins = contentsMargins();
    return QSize(11 * fontMetrics().averageCharWidth() + margins.left() + margins.right(),
                 QLineEdit::sizeHint().height());
}

// ---- QtCameraPropertyWidgets ----

QtCameraPropertyWidgets::QtCameraPropertyWidgets(QWidget* form) : observer(nullptr)
{
    QVBoxLayout* layout = new QVBoxLayout(form);
    // One line per row, with -1 for an unused place: the row of FovX and FovY gets two fields,
    // that of TX, TY and TZ three.
    const int rows[7][3] = {
        {Name, -1, -1},
        {TX, TY, TZ},
        {RX, RY, RZ},
        {FovX, FovY, -1},
        {PrincipalPointOffsetX, -1, -1},
        {PrincipalPointOffsetY, -1, -1},
        {SkewAngle, -1, -1},
    };
    for (int r = 0; r < 7; ++r) {
        QHBoxLayout* row = new QHBoxLayout;
        layout->addLayout(row);
        for (int id : rows[r]) {
            if (id < 0)
                continue;
            // The name sits in the row itself, every other field in its own
            // box within the row.
            QHBoxLayout* box = row;
            if (r > 0) {
                box = new QHBoxLayout;
                row->addLayout(box);
            }
            box->addWidget(new QLabel(RqTranslate("QtCameraPropertyWidgets", fieldName(id))));
            TextField* edit = new TextField;
            box->addWidget(edit);
            fields[id] = edit;
            // textEdited is emitted for the user's typing but not for setText, so a text set by
            // the core does not come back as an edit.
            QObject::connect(edit, &QLineEdit::textEdited, edit, [this, id] { report(id, 0); });
            QObject::connect(edit, &QLineEdit::editingFinished, edit,
                             [this, id] { report(id, 1); });
        }
    }
}

QtCameraPropertyWidgets::~QtCameraPropertyWidgets() {}

void QtCameraPropertyWidgets::report(int field, int kind)
{
    if (!observer) {
        std::fputs("CameraPropertyWidgets::Impl: No observer\n", stderr);
        return;
    }
    observer->fieldEvent(field, kind);
}

QLineEdit* QtCameraPropertyWidgets::field(int id) const
{
    // find, unlike operator[], adds no null entry for an unknown id. The setters then do nothing
    // and fieldText returns an empty text.
    const auto it = fields.find(id);
    return it == fields.end() ? nullptr : it->second;
}

void QtCameraPropertyWidgets::setFieldText(int id, const RtStr& text)
{
    if (QLineEdit* edit = field(id))
        edit->setText(RqFromText(text));
}

void QtCameraPropertyWidgets::setFieldEnabled(int id, bool enabled)
{
    if (QLineEdit* edit = field(id))
        edit->setEnabled(enabled);
}

RtStr QtCameraPropertyWidgets::fieldText(int id)
{
    QLineEdit* edit = field(id);
    return edit ? RqLineEditText(edit) : RtStr("");
}

// ---- QtCameraPropertiesForm ----

QtCameraPropertiesForm::QtCameraPropertiesForm() : widgets(&form) {}

void QtCameraPropertiesForm::setVisible(bool visible)
{
    if (visible)
        form.show();
    else
        form.hide();
}

CameraPropertyWidgets& QtCameraPropertiesForm::propertyWidgets()
{
    return widgets;
}
