// The known-point pages of the "Knowns" tab: the coordinates of one point,
// the distance of two, or nothing. The fields only show what the core sets.
#ifndef QT_KNOWNS_PROPERTY_WIDGETS_H
#define QT_KNOWNS_PROPERTY_WIDGETS_H

#include <QWidget>

#include "viewer/KnownPropertyWidgets.h"

class QLineEdit;
class QStackedLayout;

class QtKnownsPropertyWidgets final : public KnownPropertyWidgets
{
public:
    QtKnownsPropertyWidgets();

    // Once the container sits in its tab; the empty page shows first.
    void buildPages();

    // 0 distance, 1 coordinates, 2 empty; other values change nothing.
    void showPage(int page) override;
    // Y, Z and Distance their own fields, any other value the X field.
    void setFieldText(WhichTextField field, const RtStr& text) override;

    QWidget container;
    QStackedLayout* stack;
    QWidget* distancePage;
    QWidget* xyzPage;
    QWidget* emptyPage;
    QLineEdit* xField;
    QLineEdit* yField;
    QLineEdit* zField;
    QLineEdit* distanceField;
};

#endif
