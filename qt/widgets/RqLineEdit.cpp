/*
 * Supplies the library's text and number fields and the helpers that read, fill, size and colour
 * line edits. A number field turns a left press with Shift, Control or Alt into a drag: the press
 * opens it, moves pass pixel distances to step(), and the release ends it with editingFinished(),
 * as Return does for typed text. That signal leads to normalise(), through which an integer field
 * rewrites its text as a number within its range. A separate event filter makes a field give up
 * the keys that its window's menu bar uses.
 */
#include "qt/widgets/RqLineEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include "qt/widgets/RqText.h"
#include "viewer/RtTextValidator.h"

RqLineEdit::RqLineEdit(QWidget* parent)
    : QLineEdit(parent), normalBase(palette().color(QPalette::Base))
{
}

void RqLineEdit::focusInEvent(QFocusEvent* event)
{
    emit focusIn();
    QLineEdit::focusInEvent(event);
}

void RqLineEdit::focusOutEvent(QFocusEvent* event)
{
    emit focusOut();
    QLineEdit::focusOutEvent(event);
}

RqNumericLineEdit::RqNumericLineEdit(QWidget* parent)
    : RqLineEdit(parent), dragging_(false), lastX_(0), shift_(false), control_(false),
      alt_(false)
{
    // The name resolves to this class's own signal, not to QLineEdit's, so Return and the end of a
    // drag normalise the text and a loss of focus does not. Being connected first, the slot runs
    // before those of directly connected listeners, which then find the normalised text.
    connect(this, &RqNumericLineEdit::editingFinished, this, &RqNumericLineEdit::_editingFinished);
}

void RqNumericLineEdit::dragStarted(bool, bool, bool) {}
void RqNumericLineEdit::modifiersPressed(bool, bool, bool) {}
void RqNumericLineEdit::modifiersReleased(bool, bool, bool) {}

void RqNumericLineEdit::_editingFinished()
{
    normalise();
}

void RqNumericLineEdit::mousePressEvent(QMouseEvent* event)
{
    if (isReadOnly()) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    if (dragging_) {
        event->ignore();
        return;
    }
    QLineEdit::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    Qt::KeyboardModifiers modifiers = event->modifiers();
    shift_ = modifiers & Qt::ShiftModifier;
    control_ = modifiers & Qt::ControlModifier;
    alt_ = modifiers & Qt::AltModifier;
    // The line edit has already handled a plain click by now; ignoring the event also offers it to
    // the parent widget.
    if (!shift_ && !control_ && !alt_) {
        event->ignore();
        return;
    }
    dragging_ = true;
    lastX_ = qRound(event->localPos().x());
    event->accept();
    dragStarted(shift_, control_, alt_);
    emit valueChangeBegin();
}

void RqNumericLineEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (isReadOnly() || !dragging_) {
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    int x = qRound(event->localPos().x());
    int dx = x - lastX_;
    // Moved on even when no step follows, so pixels travelled without Shift or Control are not
    // made up for once a modifier is pressed again.
    lastX_ = x;
    if (!shift_ && !control_)
        return;
    step(dx, shift_, control_, alt_);
    event->accept();
    emit valueDragged();
}

void RqNumericLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (isReadOnly() || !dragging_) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Cleared before the signal, so that listeners to editingFinished() find the drag over.
    dragging_ = false;
    shift_ = control_ = alt_ = false;
    event->accept();
    emit editingFinished();
}

void RqNumericLineEdit::takeModifiers(QKeyEvent* event, bool pressed)
{
    Qt::KeyboardModifiers modifiers = event->modifiers();
    shift_ = modifiers & Qt::ShiftModifier;
    control_ = modifiers & Qt::ControlModifier;
    alt_ = modifiers & Qt::AltModifier;
    if (!pressed)
        return;
    // The modifiers of a modifier key's own press may not include it yet.
    switch (event->key()) {
    case Qt::Key_Shift:
        shift_ = true;
        break;
    case Qt::Key_Control:
        control_ = true;
        break;
    case Qt::Key_Alt:
        alt_ = true;
        break;
    default:
        break;
    }
}

void RqNumericLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (dragging_) {
        takeModifiers(event, true);
        event->accept();
        modifiersPressed(shift_, control_, alt_);
        return;
    }
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || signalsBlocked()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // QLineEdit's handling emits returnPressed() between the two.
    emit valueChangeBegin();
    QLineEdit::keyPressEvent(event);
    emit editingFinished();
}

void RqNumericLineEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (isReadOnly() || !dragging_) {
        QLineEdit::keyReleaseEvent(event);
        return;
    }
    takeModifiers(event, false);
    event->accept();
    modifiersReleased(shift_, control_, alt_);
}

RqIntLineEdit::RqIntLineEdit(QWidget* parent, int min, int max)
    : RqNumericLineEdit(parent), min_(min), max_(max)
{
    resetValue();
}

void RqIntLineEdit::setRange(int min, int max)
{
    // The text is not checked here; a number now out of range is clamped by the next value() call.
    min_ = min;
    max_ = max;
}

int RqIntLineEdit::defaultValue() const
{
    // Zero brought into the range: 5 for [5, 9], -2 for [-10, -2].
    if (min_ > 0)
        return min_;
    if (max_ < 0)
        return max_;
    return 0;
}

int RqIntLineEdit::value()
{
    bool ok = false;
    // A number too big for int also fails to parse, so in [0, 100] the text 99999999999 gives the
    // default 0, while 250 is clamped to 100.
    int parsed = text().toInt(&ok, 10);
    if (!ok) {
        parsed = defaultValue();
        RqSetLineEditInt(this, parsed);
    }
    int clamped = parsed < min_ ? min_ : parsed > max_ ? max_ : parsed;
    if (clamped != parsed)
        RqSetLineEditInt(this, clamped);
    return clamped;
}

void RqIntLineEdit::setValue(int value)
{
    RqSetLineEditInt(this, value);
}

void RqIntLineEdit::resetValue()
{
    RqSetLineEditInt(this, defaultValue());
}

void RqIntLineEdit::showQuietly(int value)
{
    // The former state is put back rather than false, so a caller that had blocked the field's
    // signals keeps them blocked.
    bool blocked = blockSignals(true);
    RqSetLineEditInt(this, value);
    blockSignals(blocked);
}

void RqIntLineEdit::normalise()
{
    // value() runs before the signals are blocked, so a text it has to correct is still reported
    // by textChanged(). The second, silent write only tidies the spelling: 007 becomes 7.
    showQuietly(value());
}

void RqIntLineEdit::step(int dx, bool shift, bool control, bool alt)
{
    // Read before the Alt test, so even a step that Alt holds still replaces unreadable or
    // out-of-range text.
    int v = value();
    if (alt)
        return;
    // In 64 bits: a long drag near the ends of int must clamp, not wrap.
    long long next = v;
    // From 50 with dx = -3, Shift and Control together give 20, Shift alone 47 and Control alone
    // 49, since only the sign of dx counts there. The result is then clamped to the range.
    if (shift && control)
        next += 10LL * dx;
    else if (shift)
        next += dx;
    else if (control)
        next += (dx > 0) - (dx < 0);
    if (next < min_)
        next = min_;
    if (next > max_)
        next = max_;
    showQuietly(int(next));
}

RtStr RqLineEditText(QLineEdit* edit)
{
    return RqToStr(edit->text());
}

bool RqLineEditInt(QLineEdit* edit, int* out, int min, int max)
{
    // *out is written only on success, so a caller's default survives a bad text.
    int v = 0;
    if (!RqLineEditText(edit).toInt(v) || v < min || v > max)
        return false;
    *out = v;
    return true;
}

void RqSetLineEditInt(QLineEdit* edit, int value)
{
    edit->setText(QString::number(value));
}

void RqSetLineEditText(QLineEdit* edit, const char* text)
{
    QString next = RqFromText(text);
    if (edit->text() == next)
        return;
    edit->setText(next);
    edit->setCursorPosition(next.length());
}

void RqSetLineEditFloat(QLineEdit* edit, const char* format, float value)
{
    RqSetLineEditText(edit, RtFloatToText(format, value).c_str());
}

void RqSetLabelInt(QLabel* label, int value)
{
    label->setText(QString::asprintf("%d", value));
}

void RqSetButtonInt(QAbstractButton* button, int value)
{
    button->setText(QString::asprintf("%d", value));
}

void RqSetFixedWidthChars(QWidget* widget, int n, bool digitsOnly)
{
    QFontMetrics metrics(widget->font());
    // An average character is the mean of a wide and a narrow one: 11 and 3 pixels give 7, so ten
    // columns take 70 pixels plus the frame margins.
    int c = digitsOnly ? metrics.horizontalAdvance(QLatin1Char('9'))
                       : (metrics.horizontalAdvance(QLatin1Char('W'))
                          + metrics.horizontalAdvance(QLatin1Char('i')))
            / 2;
    QStyle* style = widget->style();
    widget->setFixedWidth(n * c + 2 * style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget)
                          + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget));
}

void RqRememberBaseColour(RqLineEdit* edit)
{
    // Call this while the field still has its editable look; after RqSetFieldReadOnly(edit, true)
    // the base is the window colour, and that would be remembered.
    edit->normalBase = edit->palette().color(QPalette::Current, QPalette::Base);
}

void RqSetFieldReadOnly(QLineEdit* edit, bool readOnly)
{
    edit->setReadOnly(readOnly);
    QColor colour;
    if (readOnly) {
        QWidget* parent = edit->parentWidget();
        colour = (parent ? parent->palette() : edit->palette()).color(QPalette::Window);
    } else if (RqLineEdit* own = qobject_cast<RqLineEdit*>(edit)) {
        colour = own->normalBase;
    } else {
        colour = QApplication::palette(edit).color(QPalette::Base);
    }
    QPalette palette = edit->palette();
    palette.setBrush(QPalette::Base, QBrush(colour)); // every colour group
    edit->setPalette(palette);
}

int RqFieldWidthForColumns(QLineEdit* edit, int n)
{
    QFontMetrics metrics(edit->font());
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame()
        ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
        : 0;
    QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    return metrics.horizontalAdvance(QString(n > 0 ? n : 0, QLatin1Char('5')))
        + 2 * edit->textMargins().left() + 2 * contents.left() + 4;
}

void RqSetFieldColumns(QWidget* widget, int n)
{
    if (QLineEdit* edit = qobject_cast<QLineEdit*>(widget))
        widget->setFixedWidth(RqFieldWidthForColumns(edit, n));
}

namespace {

bool HasShortCut(const QList<QAction*>& actions, const QKeySequence& key)
{
    // All the short cuts of an action count, and submenus are searched too. Disabled actions are
    // not skipped, since the filter below must also catch their keys.
    for (const QAction* action : actions) {
        if (action->shortcuts().contains(key))
            return true;
        if (action->menu() && HasShortCut(action->menu()->actions(), key))
            return true;
    }
    return false;
}

// Whether the key is a short cut of a menu in the widget's own window.
bool IsMenuKey(const QWidget* widget, const QKeyEvent* event)
{
    const int key = event->key();
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control ||
        key == Qt::Key_Alt || key == Qt::Key_Meta)
        return false;
    // The keypad flag is dropped so that a keypad key matches a short cut written without it.
    const QKeySequence sequence(key | int(event->modifiers() & ~Qt::KeypadModifier));
    const QWidget* window = widget->window();
    // findChildren() also goes into child dialogs, whose menu bars belong to another window and
    // are skipped.
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (bar->window() == window && HasShortCut(bar->actions(), sequence))
            return true;
    return false;
}

// The keys with which a line edit in every Qt program cuts, copies, pastes
// and selects its text: they stay the field's where a menu has them too.
// Its Undo and Redo do not, as they would leave behind what it edits.
bool IsOwnTextKey(const QKeyEvent* event)
{
    return event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Copy) ||
           event->matches(QKeySequence::Paste) || event->matches(QKeySequence::SelectAll);
}

// Watches one line edit and, as its QObject child, is deleted with it. A key can arrive twice:
// first as ShortcutOverride, the question whether the field claims it, then as KeyPress if no
// short cut took it.
class MenuKeyFilter : public QObject
{
public:
    explicit MenuKeyFilter(QLineEdit* edit) : QObject(edit), edit_(edit) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != edit_)
            return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        const QKeyEvent* key = static_cast<QKeyEvent*>(event);
        if (IsOwnTextKey(key) || !IsMenuKey(edit_, key))
            return false;
        // Not overridden, the key goes to the short cut; one that reaches
        // the field belongs to a disabled command and is dropped.
        event->setAccepted(type == QEvent::KeyPress);
        // Swallowing the event keeps QLineEdit from accepting the ShortcutOverride itself, as it
        // does for its undo key, which would keep the key from the menu.
        return true;
    }

private:
    QLineEdit* edit_;
};

} // namespace

void RqLeaveMenuKeysToWindow(QLineEdit* edit)
{
    edit->installEventFilter(new MenuKeyFilter(edit));
}
