// A checkable tool button that is drawn darker while it is on.
#ifndef RQ_TOOL_TOGGLE_H
#define RQ_TOOL_TOGGLE_H

#include <QColor>
#include <QToolButton>

class RqToolToggle : public QToolButton
{
    Q_OBJECT

public:
    explicit RqToolToggle(QWidget* parent = nullptr);

    void applyColour(bool checked);

    QColor normalColour() const { return normalColour_; }
    QColor checkedColour() const { return checkedColour_; }

signals:
    void stateChanged(bool checked);

private slots:
    void _toggled(bool checked);

private:
    QColor normalColour_;
    QColor checkedColour_;
};

#endif
