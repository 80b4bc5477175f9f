// The outer widget of a Qt implementation of a toolkit-neutral interface.
#ifndef RQ_WIDGET_HANDLE_H
#define RQ_WIDGET_HANDLE_H

#include "viewer/RuWidget.h"

class QWidget;

class RqWidgetHandle
{
public:
    RqWidgetHandle(QWidget* widget = nullptr) : widget_(widget) {}
    // A handle the core got from one of our widgets.
    explicit RqWidgetHandle(RuWidget handle) : widget_(static_cast<QWidget*>(handle.get())) {}

    QWidget* widget() const { return widget_; }
    operator RuWidget() const { return RuWidget(static_cast<void*>(widget_)); }

private:
    QWidget* widget_;
};

#endif
