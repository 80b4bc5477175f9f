/*
 * Draws a thumb wheel as a label showing one of four frames and pairs it, in RqThumbWheelText,
 * with a text field. RqThumbWheelLabel turns mouse events into signals; RqThumbWheel filters them
 * and passes them to pointerPressed, pointerMoved and pointerReleased. showPointer, warpPointer
 * and showFrame are the Qt side of the wheel: the cursor, its position and the picture.
 * RqThumbWheelText reads and writes the field, and on Return applies the text before it calls the
 * applied callback.
 */
#include "qt/widgets/RqThumbWheel.h"

#include <cfloat>
#include <climits>

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QShowEvent>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "qt/widgets/QtValidator.h"
#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqLoadXpmResource.h"
#include "qt/widgets/RqText.h"

namespace {

const char* const kZeroPadding =
    "padding-top: 0px;padding-bottom: 0px;padding-left: 0px;padding-right: 0px;";

} // namespace

// ---- RqThumbWheelLabel ----

RqThumbWheelLabel::RqThumbWheelLabel(QWidget* parent) : QLabel(parent)
{
    setStyleSheet(QString::fromLatin1(kZeroPadding));
}

void RqThumbWheelLabel::mousePressEvent(QMouseEvent* event)
{
    emit mouseButtonPress(event->buttons(), event->pos(), event->globalPos(), event->modifiers());
}

void RqThumbWheelLabel::mouseMoveEvent(QMouseEvent* event)
{
    // With mouse tracking on, moves arrive without a button too; they are dropped here.
    if (event->buttons() != Qt::NoButton)
        emit mouseButtonMove(event->buttons(), event->pos(), event->globalPos(),
                             event->modifiers());
}

void RqThumbWheelLabel::mouseReleaseEvent(QMouseEvent* event)
{
    emit mouseButtonRelease(event->buttons(), event->pos(), event->globalPos(),
                            event->modifiers());
}

// ---- RqThumbWheel ----

RqThumbWheel::RqThumbWheel(bool withHomeButton)
    : RuThumbWheel(withHomeButton), label_(nullptr), homeButton_(nullptr)
{
    QHBoxLayout* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    QVBoxLayout* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    // The stretches above and below keep the frame at its own height, centred, in a taller row.
    column->addStretch();
    QFrame* box = new QFrame;
    box->setContentsMargins(5, 2, 5, 2);
    box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QHBoxLayout* inFrame = new QHBoxLayout(box);
    inFrame->setContentsMargins(0, 0, 0, 0);
    label_ = new RqThumbWheelLabel;
    label_->setMinimumWidth(120);
    inFrame->addWidget(label_);
    column->addWidget(box);
    column->addStretch();
    row->addLayout(column);

    if (withHomeButton) {
        homeButton_ = new QToolButton;
        QPixmap home;
        // Without the image the button is still made, just with no icon. The null test also keeps
        // the scale below from dividing by a zero height.
        if (RqLoadXpmResource(&home, QStringLiteral(":/images/home.xpm"),
                              QStringLiteral("RqThumbWheel:home"), palette()) &&
            !home.isNull()) {
            homeButton_->setIcon(QIcon(home));
            // The icon follows the application's font size.
            const double scale = double(QFontMetrics(QApplication::font()).height()) /
                                 double(home.height());
            // A 24 by 16 image with a font height of 20 has scale 1.25 and gets an icon size of 30
            // by 20.
            homeButton_->setIconSize(
                QSize(qRound(home.width() * scale), qRound(home.height() * scale)));
        }
        homeButton_->setStyleSheet(QString::fromLatin1(kZeroPadding));
        connect(homeButton_, SIGNAL(clicked()), this, SLOT(_homeBtnClicked()));
        row->addWidget(homeButton_);
    }
    row->addStretch();

    // These connections are resolved by name at run time, so the signatures must match the
    // declarations; a mismatch shows only as a warning.
    connect(label_,
            SIGNAL(mouseButtonPress(Qt::MouseButtons, const QPoint&, const QPoint&,
                                    Qt::KeyboardModifiers)),
            this,
            SLOT(_twLabelMouseButtonPress(Qt::MouseButtons, const QPoint&, const QPoint&,
                                          Qt::KeyboardModifiers)));
    connect(label_,
            SIGNAL(mouseButtonMove(Qt::MouseButtons, const QPoint&, const QPoint&,
                                   Qt::KeyboardModifiers)),
            this,
            SLOT(_twLabelMouseButtonMove(Qt::MouseButtons, const QPoint&, const QPoint&,
                                         Qt::KeyboardModifiers)));
    connect(label_,
            SIGNAL(mouseButtonRelease(Qt::MouseButtons, const QPoint&, const QPoint&,
                                      Qt::KeyboardModifiers)),
            this,
            SLOT(_twLabelMouseButtonRelease(Qt::MouseButtons, const QPoint&, const QPoint&,
                                            Qt::KeyboardModifiers)));
    // Needs label_, and gives the wheel its first picture before any pointer event.
    showFrame(frame);
}

void RqThumbWheel::setHomeButtonVisible(bool) {}

// The override cursor is a stack for the whole application: a hiding call has to be matched by one
// showing call, or the pointer stays blank everywhere in it.
void RqThumbWheel::showPointer(bool shown)
{
    if (shown)
        QApplication::restoreOverrideCursor();
    else
        QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
}

void RqThumbWheel::warpPointer(int x, int y)
{
    // The coordinates are the label's own, the same as those passed to pointerPressed and
    // pointerMoved.
    QCursor::setPos(label_->mapToGlobal(QPoint(x, y)));
}

void RqThumbWheel::showFrame(int index)
{
    setWheelImage(label_, index);
}

// Takes the images from the resource cache after their first use. An index outside 0 to 3, or a
// failed load, leaves a null pixmap, which clears the label.
void RqThumbWheel::setWheelImage(QLabel* label, int index)
{
    static const char* const names[4] = {"thumbwheel1H", "thumbwheel2H", "thumbwheel3H",
                                         "thumbwheel4H"};
    QPixmap pixmap;
    if (index >= 0 && index < 4) {
        const QString name = QString::fromLatin1(names[index]);
        if (!RqLoadXpmResource(&pixmap, QStringLiteral(":/images/") + name + QStringLiteral(".xpm"),
                               QStringLiteral("RqThumbWheel:") + name, label->palette()))
            pixmap = QPixmap();
    }
    label->setPixmap(pixmap);
}

void RqThumbWheel::_twLabelMouseButtonPress(Qt::MouseButtons buttons, const QPoint& pos,
                                            const QPoint&, Qt::KeyboardModifiers)
{
    // A press while another button is held does not match, since buttons holds all the buttons
    // then down.
    if (buttons == Qt::LeftButton)
        pointerPressed(pos.x(), pos.y());
}

void RqThumbWheel::_twLabelMouseButtonMove(Qt::MouseButtons buttons, const QPoint& pos,
                                           const QPoint&, Qt::KeyboardModifiers modifiers)
{
    // A move with only another button down is still passed on, with false for the left one.
    pointerMoved(buttons & Qt::LeftButton, modifiers & Qt::ShiftModifier,
                 modifiers & Qt::ControlModifier, modifiers & Qt::AltModifier, pos.x(), pos.y());
}

void RqThumbWheel::_twLabelMouseButtonRelease(Qt::MouseButtons, const QPoint&, const QPoint&,
                                              Qt::KeyboardModifiers)
{
    // Called for the release of any button; the buttons argument no longer contains the released
    // one, so it could not tell which it was.
    pointerReleased();
}

void RqThumbWheel::_homeBtnClicked()
{
    goHome();
}

// ---- RqThumbWheelText ----

RqThumbWheelText::RqThumbWheelText(const RuThumbWheelTextParams& params)
    : RuThumbWheelText(params), wheel_(nullptr), lineEdit_(nullptr), label_(nullptr)
{
    QHBoxLayout* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (!params.label.isNull()) {
        label_ = new QLabel(RqTranslate("RqThumbWheelText", params.label));
        row->addWidget(label_);
    }
    row->addStretch(1);

    wheel_ = new RqThumbWheel(false);
    // Range-free: one value unit per pixel.
    wheel_->minimum = 1;
    wheel_->maximum = 1;
    wheel_->position = wheel_->valueToPosition(rawValue);
    if (params.wheelWidth.isSet())
        wheel_->setMinimumWidth(params.wheelWidth.get());
    row->addWidget(wheel_);

    lineEdit_ = new RqLineEdit;
    connect(lineEdit_, SIGNAL(returnPressed()), this, SLOT(_textReturnPressed()));
    // Leaving the field then acts just like Return.
    if (params.applyOnFocusLoss)
        connect(lineEdit_, SIGNAL(focusOut()), this, SLOT(_textReturnPressed()));
    if (params.columns.isSet())
        RqSetFieldColumns(lineEdit_, params.columns.get());
    row->addWidget(lineEdit_);

    connectWheel(this, wheel_);
}

RuWidget RqThumbWheelText::widget()
{
    return RuWidget(static_cast<QWidget*>(this));
}

bool RqThumbWheelText::isCreated() const
{
    return true;
}

RuThumbWheel* RqThumbWheelText::wheel()
{
    return wheel_;
}

const RuThumbWheel* RqThumbWheelText::wheel() const
{
    return wheel_;
}

void RqThumbWheelText::setText(const RtStr& text)
{
    // Keeps listeners on the field from taking a change made by the program for the user's; the
    // earlier state is restored after.
    const bool blocked = lineEdit_->blockSignals(true);
    RqSetLineEditText(lineEdit_, text.c_str());
    lineEdit_->blockSignals(blocked);
}

bool RqThumbWheelText::readInt(int* out)
{
    return RqLineEditInt(lineEdit_, out, INT_MIN, INT_MAX);
}

bool RqThumbWheelText::readFloat(float* out)
{
    // -FLT_MAX is the lowest finite float; FLT_MIN would be the smallest positive normal one.
    return RqValidateFloat(lineEdit_, nullptr, out, -FLT_MAX, FLT_MAX);
}

void RqThumbWheelText::setLabel(const RtStr& text)
{
    // The label exists only if the parameters had one; none is added later.
    if (label_)
        label_->setText(RqTranslate("RqThumbWheelText", text));
}

void RqThumbWheelText::showEvent(QShowEvent* event)
{
    syncWheel();
    event->ignore();
    QWidget::showEvent(event);
}

void RqThumbWheelText::_textReturnPressed()
{
    // The order matters: the callback is told only after applyText has run.
    applyText();
    if (applied.function)
        applied.function(this, applied.userData);
}
