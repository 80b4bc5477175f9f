// Building blocks of the viewer's menus: pull-down menus with their cascade
// buttons, and push buttons that call a member function of an object. Names
// come from the labels ("Open Calibration..." gives openCalibrationButton),
// so that X resources reach every item.
#ifndef MOTIF_MENU_BUILDER_H
#define MOTIF_MENU_BUILDER_H

#include <Xm/Xm.h>

#include "motif/widgets/RwArgList.h"

struct MotifPulldown {
    Widget cascade;
    Widget pulldown;
};

// An XmPulldownMenu "<label>Menu" under parent and its managed cascade.
MotifPulldown CreatePulldown(Widget parent, const char* label);
// The managed XmCascadeButton "<label>Cascade" that opens pulldown.
Widget CreateCascade(Widget parent, const char* label, Widget pulldown);
// A managed XmPushButton "<label>Button" showing label; args follow it.
Widget CreateMenuButton(Widget parent, const char* label, const RwArgList& args = RwArgList());

// The activate callback's record, freed with its widget.
class MotifMenuCall
{
public:
    virtual ~MotifMenuCall() {}
    virtual void call() = 0;

    // Calls the record on activation, once the toolkit has finished with
    // the menu, and deletes it when w goes.
    static void attach(Widget w, MotifMenuCall* record);

    // The call waiting to run, 0 when none.
    XtIntervalId pending = 0;
};

template <class T>
class MotifMemberCall : public MotifMenuCall
{
public:
    typedef void (T::*Command)();
    MotifMemberCall(T* object_, Command command_) : object(object_), command(command_) {}
    void call() override { (object->*command)(); }

    T* object;
    Command command;
};

// Label text with '&' before its mnemonic ("&Undo"): the mnemonic is set and
// the button is named and labelled without the '&'.
Widget CreateMenuEntryWidget(Widget pulldown, const char* label, bool withMnemonic,
                             MotifMenuCall* record);

template <class T>
Widget CreateMenuEntry(T* object, Widget pulldown, const char* label, void (T::*command)())
{
    return CreateMenuEntryWidget(pulldown, label, true, new MotifMemberCall<T>(object, command));
}

// As CreateMenuEntry, the label taken as it is.
template <class T>
Widget CreateCallbackButton(T* object, Widget pulldown, const char* label, void (T::*command)())
{
    return CreateMenuEntryWidget(pulldown, label, false, new MotifMemberCall<T>(object, command));
}

#endif
