// A slider with an integer field and a label: the slider holds the value and
// its range, the field mirrors it and accepts typed or dragged numbers.
#ifndef RQ_INT_SLIDER_LINE_EDIT_H
#define RQ_INT_SLIDER_LINE_EDIT_H

#include <QString>
#include <QWidget>

class QLabel;
class QSlider;
class RqIntLineEdit;

class RqIntSliderLineEdit : public QWidget
{
    Q_OBJECT

public:
    explicit RqIntSliderLineEdit(QWidget* parent = nullptr);
    RqIntSliderLineEdit(const QString& label, QWidget* parent, bool horizontal);

    // Silent.
    void setRange(int min, int max, int value);
    int value() const;
    void setValue(int value, bool notify);
    void setTextColumns(int n);
    void setSliderLength(int n);
    void syncText();
    void emitValueChanged();

    QSlider* slider() const { return slider_; }
    RqIntLineEdit* lineEdit() const { return lineEdit_; }
    QLabel* label() const { return label_; }

signals:
    void valueChangeBegin();
    void trackingChanged(int value);
    void valueChanged(int value);

private slots:
    void _sliderPressed();
    void _sliderReleased();
    void _sliderValueChanged(int value);
    void _leEditingFinished();
    void _leValueChangeBegin();
    void _leValueDragged();

private:
    void build(const QString& label);
    // The field's number into the slider when it lies in the slider's range,
    // else the field shows the slider's value again.
    void applyText();

    QSlider* slider_;
    RqIntLineEdit* lineEdit_;
    bool dragging_;
    bool horizontal_;
    QLabel* label_;
};

#endif
