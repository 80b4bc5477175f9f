// The Qt thumb wheel: a ribbed wheel image dragged sideways to change a
// number, and a labelled number field with such a wheel beside it.
#ifndef RQ_THUMB_WHEEL_H
#define RQ_THUMB_WHEEL_H

#include <QLabel>
#include <QWidget>

#include "viewer/RuThumbWheel.h"

// Pointers are the only use of these two classes here, so a declaration is enough. Code that calls
// their members has to include their headers itself.
class QToolButton;
class RqLineEdit;

// Reports mouse presses, releases and drags with their positions.
class RqThumbWheelLabel : public QLabel
{
    Q_OBJECT

public:
    explicit RqThumbWheelLabel(QWidget* parent = nullptr);

signals:
    // The buttons come as a set, so a handler tests for the one it wants instead of comparing the
    // whole value.
    void mouseButtonPress(Qt::MouseButtons buttons, const QPoint& pos, const QPoint& global_pos,
                          Qt::KeyboardModifiers modifiers);
    void mouseButtonMove(Qt::MouseButtons buttons, const QPoint& pos, const QPoint& global_pos,
                         Qt::KeyboardModifiers modifiers);
    void mouseButtonRelease(Qt::MouseButtons buttons, const QPoint& pos,
                            const QPoint& global_pos, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Qt sends moves only while a button is held, unless mouse tracking is turned on.
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// QWidget has to stay the first base, because moc needs the QObject side first. The two bases lie
// at different addresses, so a pointer to one must not be turned into the other through a void
// pointer.
class RqThumbWheel : public QWidget, public RuThumbWheel
{
    Q_OBJECT

public:
    explicit RqThumbWheel(bool withHomeButton);

    // Fixed at construction.
    void setHomeButtonVisible(bool visible) override;
    void showPointer(bool shown) override;
    void warpPointer(int x, int y) override;
    void showFrame(int frame) override;

    // Frames 0 to 3 are the wheel's images; any other an empty pixmap.
    static void setWheelImage(QLabel* label, int frame);

    RqThumbWheelLabel* imageLabel() const { return label_; }
    QToolButton* homeButton() const { return homeButton_; }

private slots:
    // The three mouse slots take the same arguments in the same order as the label's three
    // signals. A change to one signature has to be made on both sides.
    void _twLabelMouseButtonPress(Qt::MouseButtons buttons, const QPoint& pos,
                                  const QPoint& global_pos, Qt::KeyboardModifiers modifiers);
    void _twLabelMouseButtonMove(Qt::MouseButtons buttons, const QPoint& pos,
                                 const QPoint& global_pos, Qt::KeyboardModifiers modifiers);
    void _twLabelMouseButtonRelease(Qt::MouseButtons buttons, const QPoint& pos,
                                    const QPoint& global_pos, Qt::KeyboardModifiers modifiers);
    void _homeBtnClicked();

private:
    // No destructor is declared here, so these widgets have to be freed through Qt's parent
    // ownership.
    RqThumbWheelLabel* label_;
    QToolButton* homeButton_;
};

class RqThumbWheelText : public QWidget, public RuThumbWheelText
{
    Q_OBJECT

public:
    explicit RqThumbWheelText(const RuThumbWheelTextParams& params);

    // RqWidgetHandle casts the handle's void pointer straight back to QWidget, so the handle has
    // to be made from a QWidget pointer, not from the RuThumbWheelText base.
    RuWidget widget() override;
    bool isCreated() const override;
    RuThumbWheel* wheel() override;
    const RuThumbWheel* wheel() const override;
    void setText(const RtStr& text) override;
    bool readInt(int* out) override;
    bool readFloat(float* out) override;
    void setLabel(const RtStr& text) override;

    RqThumbWheel* wheelWidget() const { return wheel_; }
    RqLineEdit* lineEdit() const { return lineEdit_; }
    QLabel* label() const { return label_; }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    // Gets no argument, so the typed text has to be read from the field.
    void _textReturnPressed();

private:
    RqThumbWheel* wheel_;
    RqLineEdit* lineEdit_;
    QLabel* label_;
};

#endif
