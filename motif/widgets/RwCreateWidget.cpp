/*
 * Creates Motif widgets through creator functions of one shape, with resources given as an Arg
 * array, an RwArgList or name and value pairs. The first two forms end in one direct creator call;
 * the pair forms collect an RwVaArgList, which createFromList hands to the creator and then
 * releases. Managed forms manage the widget once it exists. Buttons and menus are built on the
 * RwArgList forms, with the label held in a local RwXmStr until the widget is created.
 */
#include "motif/widgets/RwCreateWidget.h"

#include <Xm/CascadeBG.h>
#include <Xm/RowColumn.h>

#include <cstdarg>

#include "base/RtStr.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwXmStr.h"

namespace {

// Starts with kTag in tag, no array and a count of 0. Callers fill the list and pass it to
// createFromList, which releases it, so a list serves one creation.
RwVaArgList startList()
{
    RwVaArgList list;
    list.tag = RwVaArgList::kTag;
    list.args = nullptr;
    list.count = 0;
    return list;
}

Widget createFromList(RwCreator creator, Widget parent, const char* name, RwVaArgList& list,
                      bool managed)
{
    Widget w = creator(parent, const_cast<char*>(name), list.argArray(),
                       static_cast<Cardinal>(list.argCount()));
    // Released only now, because the creator reads its resources from the list's array during the
    // call.
    list.release();
    if (managed)
        XtManageChild(w);
    return w;
}

Widget createMenu(Widget menuBar, const char* name, const char* label, char mnemonic, bool help)
{
    RtStr pulldownName = RtStr(name) + "_pulldown";
    RtStr cascadeName = RtStr(name) + "_cascade";
    RwArgList shadow(XmNshadowThickness, static_cast<XtArgVal>(RwShadowThickness()),
                     static_cast<const char*>(nullptr));
    // The pulldown comes before its cascade, whose XmNsubMenuId needs it. It stays unmanaged, as
    // Motif shows it when the cascade posts it.
    Widget pulldown = RwCreateWidget(XmCreatePulldownMenu, menuBar, pulldownName.c_str(), shadow);
    // cascadeArgs holds only a pointer to this string, so text has to stay in scope until the
    // gadget exists and has its own copy.
    RwXmStr text(label);
    RwArgList cascadeArgs(shadow);
    cascadeArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(text.xmString()));
    cascadeArgs.add(XmNsubMenuId, reinterpret_cast<XtArgVal>(pulldown));
    Widget cascade = RwCreateManagedWidget(XmCreateCascadeButtonGadget, menuBar,
                                           cascadeName.c_str(), cascadeArgs);
    // A Latin-1 character and its keysym have the same value, so a plain cast turns 'F' into
    // keysym 0x46.
    if (mnemonic != 0)
        XtVaSetValues(cascade, XmNmnemonic, static_cast<KeySym>(mnemonic), nullptr);
    if (help)
        XtVaSetValues(menuBar, XmNmenuHelpWidget, cascade, nullptr);
    return pulldown;
}

// The base list, then the pairs from firstName on (none when it is null).
Widget createFromBase(RwCreator creator, Widget parent, const char* name, const RwArgList& base,
                      const char* firstName, va_list pairs, bool managed)
{
    RwVaArgList list = startList();
    list.append(base.args(), base.count());
    if (firstName != nullptr) {
        // The first name is a named parameter, so pairs starts at its value. For XmNx, 5, XmNy, 7,
        // null this reads 5, and appendPairs goes on from XmNy. Values are read at the width of
        // XtArgVal, so callers must pass them that wide.
        list.add(firstName, va_arg(pairs, XtArgVal));
        list.appendPairs(pairs);
    }
    return createFromList(creator, parent, name, list, managed);
}

}  // namespace

Widget RwCreateWidget(RwCreator creator, Widget parent, const char* name, Arg* args, int count)
{
    return creator(parent, const_cast<char*>(name), args, static_cast<Cardinal>(count));
}

Widget RwCreateWidget(RwCreator creator, Widget parent, const char* name, const RwArgList& args)
{
    return RwCreateWidget(creator, parent, name, args.args(), args.count());
}

Widget RwCreateManagedWidget(RwCreator creator, Widget parent, const char* name, Arg* args,
                             int count)
{
    Widget w = RwCreateWidget(creator, parent, name, args, count);
    XtManageChild(w);
    return w;
}

Widget RwCreateManagedWidget(RwCreator creator, Widget parent, const char* name,
                             const RwArgList& args)
{
    return RwCreateManagedWidget(creator, parent, name, args.args(), args.count());
}

Widget RwCreateWidgetVa(RwCreator creator, Widget parent, const char* name, ...)
{
    RwVaArgList list = startList();
    va_list pairs;
    va_start(pairs, name);
    list.appendPairs(pairs);
    va_end(pairs);
    return createFromList(creator, parent, name, list, false);
}

Widget RwCreateManagedWidgetVa(RwCreator creator, Widget parent, const char* name, ...)
{
    RwVaArgList list = startList();
    va_list pairs;
    va_start(pairs, name);
    list.appendPairs(pairs);
    va_end(pairs);
    return createFromList(creator, parent, name, list, true);
}

Widget RwCreateWidgetVa(RwCreator creator, Widget parent, const char* name, const RwArgList& base,
                        const char* firstName, ...)
{
    va_list pairs;
    va_start(pairs, firstName);
    Widget w = createFromBase(creator, parent, name, base, firstName, pairs, false);
    va_end(pairs);
    return w;
}

Widget RwCreateManagedWidgetVa(RwCreator creator, Widget parent, const char* name,
                               const RwArgList& base, const char* firstName, ...)
{
    va_list pairs;
    va_start(pairs, firstName);
    Widget w = createFromBase(creator, parent, name, base, firstName, pairs, true);
    va_end(pairs);
    return w;
}

Widget RwCreateButton(Widget parent, const char* name, const char* label, XtCallbackProc callback,
                      XtPointer clientData, char mnemonic, RwCreator creator,
                      const char* callbackName)
{
    RwXmStr text(label);
    RwArgList args(XmNlabelString, reinterpret_cast<XtArgVal>(text.xmString()),
                   XmNshadowThickness, static_cast<XtArgVal>(RwShadowThickness()),
                   static_cast<const char*>(nullptr));
    Widget button = RwCreateManagedWidget(creator, parent, name, args);
    if (mnemonic != 0)
        XtVaSetValues(button, XmNmnemonic, static_cast<KeySym>(mnemonic), nullptr);
    // callbackName has to be a callback list of the class that creator makes, such as
    // XmNactivateCallback for a push button.
    XtAddCallback(button, callbackName, callback, clientData);
    XtSetSensitive(button, True);
    return button;
}

Widget RwCreateMenu(Widget menuBar, const char* name, const char* label, char mnemonic)
{
    return createMenu(menuBar, name, label, mnemonic, false);
}

Widget RwCreateHelpMenu(Widget menuBar, const char* name, const char* label, char mnemonic)
{
    return createMenu(menuBar, name, label, mnemonic, true);
}

void RwDestroyWidget(Widget w)
{
    // During event dispatch Xt only marks the widget and frees it later, so destroy callbacks may
    // run after this returns.
    XtDestroyWidget(w);
}
