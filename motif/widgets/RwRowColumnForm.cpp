/*
 * Spaces the children of an XmForm evenly through form attachments and offsets. attach() chains
 * each child to the one before it, and layout() then computes the offsets from the current sizes.
 * After create(), structure events on the form's window call layout(), so a resize spaces the
 * children anew. The form's destruction clears the pointer that the other methods test.
 */
#include "motif/widgets/RwRowColumnForm.h"

#include <Xm/Form.h>

#include "motif/widgets/RwCreateWidget.h"

const int64_t RwRowColumnForm::kTag;

RwRowColumnForm::RwRowColumnForm() : tag(kTag), form(nullptr), vertical(0), attached(false) {}

void RwRowColumnForm::create(Widget parent, const char* name, const RwArgList& args)
{
    RwArgList all(args);
    // XmNresizable is a constraint of XmForm: when the parent is a form, it refuses the size
    // requests this form makes, for instance after its children's offsets change.
    all.add(XmNresizable, False);
    form = RwCreateWidget(XmCreateForm, parent, name, all);
    XtAddEventHandler(form, StructureNotifyMask, True, structureChanged, this);
    XtAddCallback(form, XmNdestroyCallback, formDestroyed, this);
}

void RwRowColumnForm::setVertical(int vertical_)
{
    vertical = vertical_;
}

void RwRowColumnForm::show()
{
    if (form == nullptr || XtIsManaged(form))
        return;
    // Clearing the flag chains the children afresh, including those added since the last time;
    // children added while the form is managed wait for the next hide() and show().
    attached = false;
    attach();
    XtManageChild(form);
}

void RwRowColumnForm::hide()
{
    if (form != nullptr && XtIsManaged(form))
        XtUnmanageChild(form);
}

void RwRowColumnForm::detach()
{
    if (form == nullptr)
        return;
    // Xt finds a handler by its procedure and client data, so these calls must mirror the ones in
    // create(). Afterwards the form's destruction no longer clears the pointer.
    XtRemoveCallback(form, XmNdestroyCallback, formDestroyed, this);
    XtRemoveEventHandler(form, StructureNotifyMask, True, structureChanged, this);
}

void RwRowColumnForm::attach()
{
    if (attached || form == nullptr)
        return;
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(form, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    const char* across = vertical ? XmNleftAttachment : XmNtopAttachment;
    const char* along = vertical ? XmNtopAttachment : XmNleftAttachment;
    const char* alongWidget = vertical ? XmNtopWidget : XmNleftWidget;
    for (Cardinal i = 0; i < n; ++i) {
        // In a row of A, B and C, A's left side is attached to the form, B's to A and C's to B,
        // while their tops are attached to the form.
        if (i == 0)
            XtVaSetValues(children[i], across, XmATTACH_FORM, along, XmATTACH_FORM, nullptr);
        else
            XtVaSetValues(children[i], across, XmATTACH_FORM, along, XmATTACH_WIDGET, alongWidget,
                          children[i - 1], nullptr);
    }
    attached = true;
}

void RwRowColumnForm::layout()
{
    if (form == nullptr)
        return;
    attach();
    WidgetList children = nullptr;
    Cardinal n = 0;
    Dimension width = 0, height = 0, shadow = 0;
    XtVaGetValues(form, XmNchildren, &children, XmNnumChildren, &n, XmNwidth, &width, XmNheight,
                  &height, XmNshadowThickness, &shadow, nullptr);
    if (n == 0)
        return;
    int s2 = 2 * shadow;
    uint16_t sum = 0;  // 16 bits, as the widgets' dimensions
    for (Cardinal i = 0; i < n; ++i) {
        Dimension cw = 0, ch = 0;
        XtVaGetValues(children[i], XmNwidth, &cw, XmNheight, &ch, nullptr);
        if (vertical) {
            // Half of the free space, rounded: a form 100 wide with shadow 2 and a child 31 wide
            // gives (100 - 31 - 4) / 2 = 32.5, so 33.
            XtVaSetValues(children[i], XmNleftOffset,
                          static_cast<int>((width - cw - s2) * 0.5 + 0.5), nullptr);
            sum = static_cast<uint16_t>(sum + ch);
        } else {
            XtVaSetValues(children[i], XmNtopOffset,
                          static_cast<int>((height - ch - s2) * 0.5 + 0.5), nullptr);
            sum = static_cast<uint16_t>(sum + cw);
        }
    }
    int length = vertical ? height : width;
    // n children leave n + 1 gaps, counting both ends: length 200, three children of 40 and shadow
    // 2 give (200 - 120 - 4) / 4 = 19.
    int gap = static_cast<int>(static_cast<float>(length - sum - s2) / static_cast<float>(n + 1)
                               + 0.5f);
    for (Cardinal i = 0; i < n; ++i)
        XtVaSetValues(children[i], vertical ? XmNtopOffset : XmNleftOffset, gap, nullptr);
}

void RwRowColumnForm::structureChanged(Widget, XtPointer self, XEvent*, Boolean*)
{
    static_cast<RwRowColumnForm*>(self)->layout();
}

void RwRowColumnForm::formDestroyed(Widget, XtPointer self, XtPointer)
{
    static_cast<RwRowColumnForm*>(self)->form = nullptr;
}
