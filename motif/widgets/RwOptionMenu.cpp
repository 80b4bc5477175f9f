/*
 * Puts a label and a Motif option menu side by side in a form, built from a table that pairs each
 * button with an integer. The entry list filled by build() ties widgets to values: value() and
 * setValue() search it against XmNmenuHistory, the menu's current button, so build() must come
 * first. A user's choice travels from the button's activate callback through notify() to the
 * owner's callback. The index functions at the end work on a bare option menu and use the button
 * names instead.
 */
#include "motif/widgets/RwOptionMenu.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/SeparatoG.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwXmStr.h"

namespace {

void activated(Widget, XtPointer clientData, XtPointer)
{
    static_cast<RwOptionMenu*>(clientData)->notify();
}

}  // namespace

RwOptionMenu::RwOptionMenu()
    : form(nullptr), optionMenu(nullptr), changeCallback(nullptr), userData(nullptr)
{
}

void RwOptionMenu::build(Widget parent, const char* name, const char* label,
                         const OptionsEntry* table, const RwArgList& args)
{
    form = XmCreateForm(parent, const_cast<char*>(name), args.args(), args.count());

    RwArgList labelArgs;
    RwXmStr labelText(label);
    labelArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(labelText.xmString()));
    labelArgs.attachToForm("TB");
    Widget labelWidget = XmCreateLabel(form, const_cast<char*>("label"), labelArgs.args(),
                                       labelArgs.count());
    XtManageChild(labelWidget);

    // The pulldown has to exist before the option menu, which takes it as XmNsubMenuId when it is
    // created.
    Widget pulldown = XmCreatePulldownMenu(form, const_cast<char*>("menu"), nullptr, 0);
    for (const OptionsEntry* e = table; e && e->label; ++e) {
        RwXmStr text(e->label);
        Arg a[1];
        XtSetArg(a[0], XmNlabelString, text.xmString());
        Widget button = XmCreatePushButtonGadget(pulldown, const_cast<char*>(e->widgetName), a, 1);
        XtManageChild(button);
        // The buttons keep this pointer, so the object must stay at its address as long as they
        // can be activated.
        XtAddCallback(button, XmNactivateCallback, activated, this);
        entries.append(Entry{button, e->value});
    }

    RwArgList menuArgs;
    menuArgs.attachTo("L", labelWidget);
    menuArgs.attachToForm("TB");
    menuArgs.add(XmNsubMenuId, reinterpret_cast<XtArgVal>(pulldown));
    optionMenu = XmCreateOptionMenu(form, const_cast<char*>("optionMenu"), menuArgs.args(),
                                    menuArgs.count());
    XtManageChild(optionMenu);
    // Styling walks the pane's children, so it comes after the buttons are made.
    RwStyleOptionMenu(optionMenu);
}

void RwOptionMenu::buildAndManage(Widget parent, const char* name, const char* label,
                                  const OptionsEntry* table, const RwArgList& args)
{
    build(parent, name, label, table, args);
    XtManageChild(form);
}

// Since 0 also stands for "no entry", a table that gives 0 to one of its entries cannot tell the
// two apart here.
int RwOptionMenu::value() const
{
    Widget current = nullptr;
    XtVaGetValues(optionMenu, XmNmenuHistory, &current, nullptr);
    for (int i = 0; i < entries.count; ++i)
        if (entries[i].button == current)
            return entries[i].value;
    return 0;
}

// Setting XmNmenuHistory does not run the buttons' activate callbacks, so the owner's change
// callback stays silent; it hears of user choices.
void RwOptionMenu::setValue(int value)
{
    for (int i = 0; i < entries.count; ++i)
        if (entries[i].value == value) {
            XtVaSetValues(optionMenu, XmNmenuHistory, entries[i].button, nullptr);
            return;
        }
}

void RwOptionMenu::notify()
{
    if (changeCallback)
        changeCallback(userData);
}

void RwStyleOptionMenu(Widget optionMenu)
{
    // "OptionButton" is the name Motif itself gives to the button that shows the current choice.
    Widget button = RwWidgetByName(optionMenu, "OptionButton");
    if (button)
        XtVaSetValues(button, XmNshadowThickness, RwShadowThickness(), XmNhighlightThickness,
                      RwHighlightThickness(), nullptr);
    Widget pane = nullptr;
    XtVaGetValues(optionMenu, XmNsubMenuId, &pane, nullptr);
    if (!pane)
        return;
    XtVaSetValues(pane, XmNshadowThickness, RwShadowThickness(), nullptr);
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(pane, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i) {
        Widget child = children[i];
        if (XmIsSeparator(child) || XmIsSeparatorGadget(child))
            continue;
        XtVaSetValues(child, XmNshadowThickness, RwShadowThickness(), nullptr);
    }
}

int RwOptionMenuIndex(Widget optionMenu)
{
    Widget current = nullptr;
    XtVaGetValues(optionMenu, XmNmenuHistory, &current, nullptr);
    if (!current)
        return -1;
    const char* name = XtName(current);
    if (std::strlen(name) <= 7)
        return -1;
    // "button_" is 7 characters long, so "button_12" leaves "12" and gives 12.
    const char* digits = name + 7;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    long n = std::strtol(digits, &end, 10);
    if (end == digits || *end != '\0' || errno == ERANGE || n < INT_MIN || n > INT_MAX)
        return -1;
    return static_cast<int>(n);
}

void RwSetOptionMenuIndex(Widget optionMenu, int n)
{
    Widget pane = nullptr;
    XtVaGetValues(optionMenu, XmNsubMenuId, &pane, nullptr);
    if (!pane)
        return;
    // The longest name, "button_-2147483648", takes 18 characters and its end mark, well within
    // 32.
    char name[32];
    std::snprintf(name, sizeof name, "button_%d", n);
    Widget child = XtNameToWidget(pane, name);
    XtVaSetValues(optionMenu, XmNmenuHistory, child, nullptr);
}
