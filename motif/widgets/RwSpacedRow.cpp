/*
 * Spreads equally wide widgets over the width of their parent form by giving each one a left
 * offset computed from the form's width. Adding the first widget hooks handlers onto the form, and
 * structure events there run relayout(), which measures the widgets if needed and then places each
 * group. Measured sizes are cached until the widget list changes. The form is always found through
 * widgets[0], so the handlers live exactly as long as the list is non-empty.
 */
#include "motif/widgets/RwSpacedRow.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>

RwSpacedRow::RwSpacedRow() : widthCached(0), heightCached(0), maxWidth_(0), maxButtonHeight_(0)
{
    groupStarts.append(0);
}

RwSpacedRow::~RwSpacedRow()
{
    if (widgets.count > 0) {
        Widget form = parent();
        // Xt matches callbacks and handlers by procedure and client data, so these must repeat the
        // arguments used in add().
        XtRemoveCallback(form, XmNdestroyCallback, parentDestroyed, this);
        XtRemoveEventHandler(form, StructureNotifyMask, False, parentChanged, this);
        widgets.resize(0);
    }
    groupStarts.resize(0);
}

Widget RwSpacedRow::parent() const
{
    return XtParent(widgets[0]);
}

void RwSpacedRow::add(Widget w)
{
    if (widgets.count == 0) {
        XtVaSetValues(w, XmNleftAttachment, XmATTACH_FORM, nullptr);
        XtAddEventHandler(XtParent(w), StructureNotifyMask, False, parentChanged, this);
        XtAddCallback(XtParent(w), XmNdestroyCallback, parentDestroyed, this);
    } else {
        // A provisional chain to the previous widget; relayout() replaces it with form attachments
        // and offsets.
        XtVaSetValues(w, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                      widgets[widgets.count - 1], nullptr);
    }
    widgets.append(w);
    widthCached = 0;
    heightCached = 0;
}

void RwSpacedRow::remove(Widget w)
{
    for (int i = 0; i < widgets.count; ++i) {
        if (widgets[i] != w)
            continue;
        // Taken before the removal, because parent() reads widgets[0], which is gone once the last
        // widget leaves.
        Widget form = parent();
        widgets.remove(i, 1);
        widthCached = 0;
        heightCached = 0;
        if (widgets.count == 0) {
            XtRemoveEventHandler(form, StructureNotifyMask, False, parentChanged, this);
            XtRemoveCallback(form, XmNdestroyCallback, parentDestroyed, this);
        }
        return;
    }
}

uint16_t RwSpacedRow::maxWidth()
{
    // The flag, not the value, marks a valid cache, so a row measured as 0 is not measured again.
    if (!widthCached) {
        maxWidth_ = 0;
        for (int i = 0; i < widgets.count; ++i) {
            XtWidgetGeometry preferred;
            XtQueryGeometry(widgets[i], nullptr, &preferred);
            if (preferred.width > maxWidth_)
                maxWidth_ = preferred.width;
        }
        for (int i = 0; i < widgets.count; ++i)
            XtVaSetValues(widgets[i], XmNwidth, static_cast<Dimension>(maxWidth_), nullptr);
        widthCached = 1;
    }
    return maxWidth_;
}

uint16_t RwSpacedRow::maxButtonHeight()
{
    if (!heightCached) {
        maxButtonHeight_ = 0;
        bool anyButton = false;
        for (int i = 0; i < widgets.count; ++i) {
            if (!XmIsPushButton(widgets[i]) && !XmIsPushButtonGadget(widgets[i]))
                continue;
            anyButton = true;
            XtWidgetGeometry preferred;
            XtQueryGeometry(widgets[i], nullptr, &preferred);
            if (preferred.height > maxButtonHeight_)
                maxButtonHeight_ = preferred.height;
        }
        // Buttons set the height for the whole row, labels and fields included; without a button
        // the heights stay untouched.
        if (anyButton) {
            for (int i = 0; i < widgets.count; ++i)
                XtVaSetValues(widgets[i], XmNheight, static_cast<Dimension>(maxButtonHeight_),
                              nullptr);
        }
        heightCached = 1;
    }
    return maxButtonHeight_;
}

void RwSpacedRow::relayout()
{
    if (widgets.count == 0)
        return;
    Dimension formWidth = 0;
    XtVaGetValues(parent(), XmNwidth, &formWidth, nullptr);
    int total = formWidth;
    int w = maxWidth();
    // Called for its side effect of equalising heights; the result is not needed.
    maxButtonHeight();
    for (int g = 0; g < groupStarts.count; ++g) {
        int first = groupStarts[g];
        int end = g + 1 < groupStarts.count ? groupStarts[g + 1] : widgets.count;
        if (end > widgets.count)
            end = widgets.count;
        // An empty group must be skipped, or left / n below would divide by zero.
        int n = end - first;
        if (n <= 0)
            continue;
        uint16_t left = 0;
        uint16_t gap = 0;
        // The free space is 3n - 1 gaps: n for each margin and n - 1 between widgets. With total
        // 500, n = 3 and w = 100, 200 pixels are free, so left = 600 / 8 = 75, gap = 25 and the
        // offsets are 75, 200 and 325. A group that is too wide is packed from offset 0 without
        // gaps.
        if (total >= n * w) {
            left = static_cast<uint16_t>(n * ((total - n * w) % 65536) / (3 * n - 1));
            gap = static_cast<uint16_t>(left / n);
        }
        for (int k = 0; k < n; ++k)
            XtVaSetValues(widgets[first + k], XmNleftAttachment, XmATTACH_FORM, XmNleftOffset,
                          static_cast<int>(static_cast<uint16_t>(left + k * (gap + w))), nullptr);
    }
}

void RwSpacedRow::parentChanged(Widget, XtPointer self, XEvent*, Boolean*)
{
    static_cast<RwSpacedRow*>(self)->relayout();
}

void RwSpacedRow::parentDestroyed(Widget, XtPointer self, XtPointer)
{
    RwSpacedRow* row = static_cast<RwSpacedRow*>(self);
    // Emptying the list keeps the destructor from touching the dead form.
    row->widgets.resize(0);
    row->widthCached = 0;
    row->heightCached = 0;
}
