// A pair of auto-repeating arrow buttons with a label beside them.
#ifndef RQ_INC_DEC_H
#define RQ_INC_DEC_H

#include <QWidget>

#include "viewer/RuIncDec.h"

class QLabel;
class QToolButton;

class RqIncDec : public QWidget, public RuIncDec, public RuIncDec::Callbacks<RqIncDec>
{
    Q_OBJECT

public:
    enum { RepeatIntervalMs = 40 };

    typedef RuIncDec::Callbacks<RqIncDec> Callbacks;

    explicit RqIncDec(const RtStr& label, QWidget* parent = nullptr);

    // QObject has a userData of its own, hence the setter.
    void setCallbacks(Callbacks::Function up, Callbacks::Function down, void* data);

    QToolButton* upButton() const { return upButton_; }
    QToolButton* downButton() const { return downButton_; }
    QLabel* labelWidget() const { return label_; }

private slots:
    void _upClicked();
    void _downClicked();

private:
    QToolButton* upButton_;
    QToolButton* downButton_;
    QLabel* label_;
};

#endif
