/*
 * Keeps a slider and an integer field showing one value, with the slider as the holder of that
 * value. Slider moves are copied to the field, and field text goes to the slider only if it passes
 * the range check. A drag is reported as valueChangeBegin, then trackingChanged for the moves,
 * then valueChanged on release. Programmatic changes block this widget's own signals, which also
 * makes the slider handler return early.
 */
#include "qt/widgets/RqIntSliderLineEdit.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqText.h"

RqIntSliderLineEdit::RqIntSliderLineEdit(QWidget* parent)
    : QWidget(parent), slider_(nullptr), lineEdit_(nullptr), dragging_(false), horizontal_(true),
      label_(nullptr)
{
    build(RqTranslate("RqIntSliderLineEdit", ""));
}

RqIntSliderLineEdit::RqIntSliderLineEdit(const QString& label, QWidget* parent, bool horizontal)
    : QWidget(parent), slider_(nullptr), lineEdit_(nullptr), dragging_(false),
      horizontal_(horizontal), label_(nullptr)
{
    build(label);
}

void RqIntSliderLineEdit::build(const QString& label)
{
    slider_ = new QSlider(horizontal_ ? Qt::Horizontal : Qt::Vertical);
    // Tracking makes the slider report values during a drag, which trackingChanged depends on.
    slider_->setTracking(true);
    lineEdit_ = new RqIntLineEdit;
    label_ = new QLabel(label);
    if (horizontal_) {
        QHBoxLayout* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        QVBoxLayout* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(slider_);
        column->addWidget(label_);
        row->addLayout(column);
        row->addWidget(lineEdit_);
    } else {
        QVBoxLayout* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(label_);
        column->addWidget(slider_);
        column->addWidget(lineEdit_);
    }
    connect(slider_, SIGNAL(sliderPressed()), this, SLOT(_sliderPressed()));
    connect(slider_, SIGNAL(sliderReleased()), this, SLOT(_sliderReleased()));
    connect(slider_, SIGNAL(valueChanged(int)), this, SLOT(_sliderValueChanged(int)));
    connect(lineEdit_, SIGNAL(editingFinished()), this, SLOT(_leEditingFinished()));
    connect(lineEdit_, SIGNAL(valueChangeBegin()), this, SLOT(_leValueChangeBegin()));
    connect(lineEdit_, SIGNAL(valueDragged()), this, SLOT(_leValueDragged()));
    syncText();
}

void RqIntSliderLineEdit::setRange(int min, int max, int value)
{
    {
        // Blocks this widget, not the slider, so the limits settle without reports. Going from
        // 0..99 to 200..300 passes through 200..200, which would otherwise be announced as a value
        // change.
        const QSignalBlocker blocker(this);
        slider_->setMinimum(min);
        slider_->setMaximum(max);
        slider_->setValue(value);
    }
    // The slider handler skipped the field while signals were blocked, so it is updated here,
    // after the slider has clamped the value.
    syncText();
}

int RqIntSliderLineEdit::value() const
{
    return slider_->value();
}

void RqIntSliderLineEdit::setValue(int value, bool notify)
{
    {
        const QSignalBlocker blocker(this);
        slider_->setValue(value);
    }
    syncText();
    // The blocker's scope has ended by now, so the signal can go out, unless the caller had
    // blocked this widget beforehand.
    if (notify)
        emitValueChanged();
}

void RqIntSliderLineEdit::setTextColumns(int n)
{
    RqSetFixedWidthChars(lineEdit_, n, true);
}

void RqIntSliderLineEdit::setSliderLength(int n)
{
    if (horizontal_)
        slider_->setMinimumWidth(n);
    else
        slider_->setMinimumHeight(n);
}

void RqIntSliderLineEdit::syncText()
{
    const QSignalBlocker blocker(this);
    RqSetLineEditInt(lineEdit_, slider_->value());
}

void RqIntSliderLineEdit::emitValueChanged()
{
    if (!signalsBlocked())
        emit valueChanged(slider_->value());
}

void RqIntSliderLineEdit::applyText()
{
    QString text = lineEdit_->text();
    int pos = 0;
    QIntValidator validator(slider_->minimum(), slider_->maximum());
    // Only complete, in-range text is taken. With a range of 10..50, "5" or an empty field is not
    // Acceptable, so the slider stays put and its value is written back to the field.
    if (validator.validate(text, pos) == QValidator::Acceptable) {
        const QSignalBlocker blocker(this);
        slider_->setValue(text.toInt());
    } else {
        syncText();
    }
}

void RqIntSliderLineEdit::_sliderPressed()
{
    dragging_ = true;
    if (!signalsBlocked())
        emit valueChangeBegin();
}

void RqIntSliderLineEdit::_sliderReleased()
{
    // Cleared before the final report, so later keyboard or wheel changes count as finished
    // changes rather than tracking.
    dragging_ = false;
    if (!signalsBlocked())
        emit valueChanged(slider_->value());
}

void RqIntSliderLineEdit::_sliderValueChanged(int value)
{
    if (signalsBlocked())
        return;
    RqSetLineEditInt(lineEdit_, value);
    if (dragging_)
        emit trackingChanged(value);
    else
        emit valueChanged(slider_->value());
}

void RqIntSliderLineEdit::_leValueChangeBegin()
{
    emit valueChangeBegin();
}

void RqIntSliderLineEdit::_leEditingFinished()
{
    // The value is reported even when the text was rejected or equals the old value, so receivers
    // must accept repeats.
    applyText();
    emitValueChanged();
}

void RqIntSliderLineEdit::_leValueDragged()
{
    applyText();
    emit trackingChanged(slider_->value());
}
