// A row of equally wide widgets of one form, spread over its width: the outer
// margins of each group are n times its inner gaps, so one widget stands
// centred. Several groups each span the whole width.
#ifndef RW_SPACED_ROW_H
#define RW_SPACED_ROW_H

#include <Xm/Xm.h>

#include <cstdint>

#include "base/RtArray.h"

class RwSpacedRow
{
public:
    RwSpacedRow();
    RwSpacedRow(const RwSpacedRow&) = delete;
    RwSpacedRow& operator=(const RwSpacedRow&) = delete;
    ~RwSpacedRow();

    // Every widget must be a child of the first one's parent form.
    void add(Widget w);
    void remove(Widget w);
    void relayout();

    uint16_t maxWidth();
    uint16_t maxButtonHeight();

    RtDArray<Widget> widgets;
    // First index of each group, ascending; append the widget count before
    // adding the first widget of a new group.
    RtDArray<int32_t> groupStarts;
    int32_t widthCached;
    int32_t heightCached;

private:
    Widget parent() const;
    static void parentChanged(Widget, XtPointer self, XEvent*, Boolean*);
    static void parentDestroyed(Widget, XtPointer self, XtPointer);

    uint16_t maxWidth_;
    uint16_t maxButtonHeight_;
};

#endif
