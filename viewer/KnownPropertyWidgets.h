// The known-point fields of the "Knowns" tab as the viewer core sees them:
// read-only coordinate and distance displays on stacked pages.
#ifndef VIEWER_KNOWN_PROPERTY_WIDGETS_H
#define VIEWER_KNOWN_PROPERTY_WIDGETS_H

#include "base/RtStr.h"

class KnownPropertyWidgets {
public:
    enum WhichTextField { X = 0, Y = 1, Z = 2, Distance = 3 };

    enum Page {
        DistancePage = 0,     // two points selected
        CoordinatesPage = 1,  // one point selected
        EmptyPage = 2         // none, or more than two
    };

    virtual void showPage(int page) = 0;
    virtual void setFieldText(WhichTextField field, const RtStr& text) = 0;

protected:
    ~KnownPropertyWidgets() = default;
};

#endif
