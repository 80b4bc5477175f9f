/*
 * Creates pull-down menus, cascade buttons and push buttons, and ties buttons to the MotifMenuCall
 * records that run their commands. An activation only schedules the record with a zero timeout,
 * and the command runs later from the event loop. The widget's destroy callback cancels a call
 * still waiting and deletes the record.
 */
#include "motif/viewer/MotifMenuBuilder.h"

#include <Xm/CascadeB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include "base/RtStr.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/RwWidgetName.h"

namespace {

RtStr nameFrom(const char* label, const char* suffix)
{
    RtStr name = RwWidgetNameFromLabel(RtStr(label));
    name += suffix;
    return name;
}

void runPending(XtPointer record, XtIntervalId*)
{
    MotifMenuCall* call = static_cast<MotifMenuCall*>(record);
    // Cleared before the call, so the button can schedule again while its command runs a modal
    // loop, and destroyed() does not remove a timeout that has already fired. The record is not
    // used after the call, as the command may destroy the button.
    call->pending = 0;
    call->call();
}

// A command may run a modal dialog's loop; run inside the menu's own
// activation, that loop lets the user close a torn-off menu the toolkit
// still restores when the callback returns. So the command runs just after.
void activated(Widget w, XtPointer record, XtPointer)
{
    MotifMenuCall* call = static_cast<MotifMenuCall*>(record);
    // Two activations before the timeout fires run the command once.
    if (call->pending == 0)
        call->pending = XtAppAddTimeOut(XtWidgetToApplicationContext(w), 0, runPending, call);
}

void destroyed(Widget, XtPointer record, XtPointer)
{
    MotifMenuCall* call = static_cast<MotifMenuCall*>(record);
    // A timeout left waiting would hand runPending a deleted record.
    if (call->pending != 0)
        XtRemoveTimeOut(call->pending);
    delete call;
}

}  // namespace

MotifPulldown CreatePulldown(Widget parent, const char* label)
{
    MotifPulldown menu;
    const RtStr name = nameFrom(label, "Menu");
    // Made before the cascade, which needs it for XmNsubMenuId. It stays unmanaged, since the
    // cascade posts it.
    menu.pulldown = XmCreatePulldownMenu(parent, const_cast<char*>(name.c_str()), nullptr, 0);
    menu.cascade = CreateCascade(parent, label, menu.pulldown);
    return menu;
}

Widget CreateCascade(Widget parent, const char* label, Widget pulldown)
{
    RwArgList args;
    args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString(label)));
    args.add(XmNsubMenuId, reinterpret_cast<XtArgVal>(pulldown));
    args.add(XmNshadowThickness, RwShadowThickness());
    const RtStr name = nameFrom(label, "Cascade");
    return RwCreateManagedWidget(XmCreateCascadeButton, parent, name.c_str(), args);
}

Widget CreateMenuButton(Widget parent, const char* label, const RwArgList& extra)
{
    RwArgList args;
    args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString(label)));
    args.append(extra);
    const RtStr name = nameFrom(label, "Button");
    return RwCreateManagedWidget(XmCreatePushButton, parent, name.c_str(), args);
}

// Takes over record, which must come from new and be attached to one widget only, because the
// destroy callback deletes it.
void MotifMenuCall::attach(Widget w, MotifMenuCall* record)
{
    XtAddCallback(w, XmNactivateCallback, activated, record);
    XtAddCallback(w, XmNdestroyCallback, destroyed, record);
}

Widget CreateMenuEntryWidget(Widget pulldown, const char* label, bool withMnemonic,
                             MotifMenuCall* record)
{
    RwArgList args;
    RtStr text(label);
    if (withMnemonic) {
        const RwLabelMnemonic split = RwSplitMnemonic(text);
        text = split.text;
        // Latin-1 characters are their own keysyms.
        if (!split.mnemonic.isNull() && split.mnemonic.length() > 0)
            args.add(XmNmnemonic, static_cast<XtArgVal>(
                                      static_cast<unsigned char>(split.mnemonic.c_str()[0])));
    }
    Widget button = CreateMenuButton(pulldown, text.c_str(), args);
    MotifMenuCall::attach(button, record);
    return button;
}
