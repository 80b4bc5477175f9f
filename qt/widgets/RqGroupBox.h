// Small builders: group boxes with a bare inner layout, icon buttons and a
// dashed frame.
#ifndef RQ_GROUP_BOX_H
#define RQ_GROUP_BOX_H

#include "base/RtStr.h"

class QBoxLayout;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

// A null title gives an untitled box. *inner is the layout to fill.
QGroupBox* RqGroupBox(QBoxLayout** inner, const RtStr& title, bool vertical);
QGroupBox* RqGroupBox(QVBoxLayout** inner, const RtStr& title);
QGroupBox* RqGroupBox(QHBoxLayout** inner, const RtStr& title);

// A parentless button showing XPM images; disabledXpm may be null.
QPushButton* RqCreateIconButton(bool checkable, const char* const* normalXpm,
                                const char* const* disabledXpm);

// Paints a dashed rectangle inset from the widget's edges; call it from the
// widget's paint event.
void RqDrawDashedFrame(QWidget* widget, int inset);

#endif
