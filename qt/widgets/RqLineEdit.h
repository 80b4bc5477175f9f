// Line edits of the library and the functions that read, write and size
// QLineEdit fields.
#ifndef RQ_LINE_EDIT_H
#define RQ_LINE_EDIT_H

#include <climits>

#include <QColor>
#include <QLineEdit>

#include "base/RtStr.h"

class QAbstractButton;
class QLabel;

// Tells when it gains and loses the focus.
class RqLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit RqLineEdit(QWidget* parent = nullptr);

    // The base colour an editable field returns to after being read-only.
    QColor normalBase;

signals:
    void focusIn();
    void focusOut();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// A number field whose value is dragged with the mouse while Shift or
// Control is held. A read-only field behaves like a plain line edit.
class RqNumericLineEdit : public RqLineEdit
{
    Q_OBJECT

public:
    explicit RqNumericLineEdit(QWidget* parent = nullptr);

    virtual void normalise() = 0;
    virtual void dragStarted(bool shift, bool control, bool alt);
    virtual void modifiersPressed(bool shift, bool control, bool alt);
    // A drag of dx pixels with the given modifiers held.
    virtual void step(int dx, bool shift, bool control, bool alt) = 0;
    virtual void modifiersReleased(bool shift, bool control, bool alt);

    bool isDragging() const { return dragging_; }

signals:
    void valueChangeBegin();
    void valueDragged();
    // Ours, after Return or a drag; QLineEdit's own is left as it is.
    void editingFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private slots:
    void _editingFinished();

private:
    void takeModifiers(QKeyEvent* event, bool pressed);

    bool dragging_;
    int lastX_;
    bool shift_;
    bool control_;
    bool alt_;
};

// An integer field kept within [min, max].
class RqIntLineEdit : public RqNumericLineEdit
{
    Q_OBJECT

public:
    explicit RqIntLineEdit(QWidget* parent = nullptr, int min = INT_MIN, int max = INT_MAX);

    void setRange(int min, int max);
    int minimum() const { return min_; }
    int maximum() const { return max_; }

    // The value in the range nearest to zero.
    int defaultValue() const;
    // The text's value clamped to the range; an unreadable text is replaced
    // by the default value and a clamped one rewritten.
    int value();
    void setValue(int value);
    void resetValue();

    void normalise() override;
    void step(int dx, bool shift, bool control, bool alt) override;

private:
    void showQuietly(int value);

    int min_;
    int max_;
};

// The text in Latin-1.
RtStr RqLineEditText(QLineEdit* edit);
// Silent: true and *out set when the whole text is a decimal in [min, max].
bool RqLineEditInt(QLineEdit* edit, int* out, int min, int max);
void RqSetLineEditInt(QLineEdit* edit, int value);
// Only a different text is set; the cursor then goes to its end.
void RqSetLineEditText(QLineEdit* edit, const char* text);
void RqSetLineEditFloat(QLineEdit* edit, const char* format, float value);
void RqSetLabelInt(QLabel* label, int value);
void RqSetButtonInt(QAbstractButton* button, int value);
// Wide enough for n digits, or n average characters.
void RqSetFixedWidthChars(QWidget* widget, int n, bool digitsOnly);

// While the line edit has the focus, the keys of the short cuts in its
// window's menu bar go to their commands, Ctrl+Z and Ctrl+Shift+Z among
// them, which a line edit otherwise keeps for its own text. Its cut, copy,
// paste and select-all keys (Ctrl+X, Ctrl+C, Ctrl+V, Ctrl+A, Shift+Delete,
// Ctrl+Insert, Shift+Insert) stay its own. The key of a disabled command
// does nothing in the field either.
void RqLeaveMenuKeysToWindow(QLineEdit* edit);

// Read-only look of fields: a read-only field takes its parent's window
// colour, an editable one its remembered base colour.
void RqRememberBaseColour(RqLineEdit* edit);
void RqSetFieldReadOnly(QLineEdit* edit, bool readOnly);
int RqFieldWidthForColumns(QLineEdit* edit, int n);
void RqSetFieldColumns(QWidget* widget, int n);

#endif
