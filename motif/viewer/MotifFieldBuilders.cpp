/*
 * Builds the rows of forms, labels and text fields that other windows are made of. Each row starts
 * as an unmanaged form, receives its label and field, and is managed last, when its children are
 * in place. Attachments are collected in an RwArgList first and handed over when the widget is
 * created.
 */
#include "motif/viewer/MotifFieldBuilders.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/TextF.h>

#include "base/RtStr.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/RwShortCutManager.h"
#include "motif/widgets/RwWidgetName.h"

Widget CreateForm(Widget parent, const char* name, const RwArgList& args)
{
    return RwCreateWidget(XmCreateForm, parent, name, args);
}

RwArgList TopAttachment(Widget w)
{
    RwArgList args;
    if (w != nullptr)
        args.attachTo("T", w);
    else
        args.attachToForm("T");
    return args;
}

Widget CreateRowForm(Widget parent, const char* name, Widget previous)
{
    // Rows are chained by passing the form of one call as previous to the next; a null previous
    // starts the chain at the parent's top edge.
    RwArgList args = TopAttachment(previous);
    args.attachToForm("LR");
    return CreateForm(parent, name, args);
}

Widget CreateLabel(Widget parent, const char* name, const char* text)
{
    RwArgList args;
    args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString(text)));
    args.attachToForm("TBL");
    return RwCreateManagedWidget(XmCreateLabelGadget, parent, name, args);
}

Widget CreateTextField(Widget parent, const char* name, int columns, const RwArgList& extra)
{
    RwArgList args;
    args.add(XmNcolumns, columns);
    args.append(extra);
    Widget field = RwCreateManagedWidget(XmCreateTextField, parent, name, args);
    // Done here so that the fields of both row builders below are known to the manager.
    RwShortCutManager::watchTextField(field, 0);
    return field;
}

Widget CreateNamedField(Widget parent, const char* formName, Widget previous, const char* label,
                        Widget* textField)
{
    Widget form = CreateRowForm(parent, formName, previous);
    Widget labelWidget = CreateLabel(form, "label", label);
    RwArgList args;
    // The field runs from the label's end to the row's right edge, so a wider row widens the
    // field.
    args.attachTo("L", labelWidget);
    args.attachToForm("R");
    *textField = CreateTextField(form, "textField", 10, args);
    XtManageChild(form);
    return form;
}

MotifLabelledField CreateLabelledField(Widget parent, const char* label, const RwArgList& args,
                                       int columns)
{
    RtStr name = RwWidgetNameFromLabel(RtStr(label));
    name += "Form";
    MotifLabelledField field;
    field.form = CreateForm(parent, name.c_str(), args);
    RwArgList labelArgs;
    labelArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(labelArgs.addXmString(label)));
    labelArgs.attachToForm("TB");
    Widget labelWidget = RwCreateManagedWidget(XmCreateLabel, field.form, "label", labelArgs);
    RwArgList textArgs;
    // No right attachment, unlike in CreateNamedField, so the field's width comes from its column
    // count.
    textArgs.attachTo("L", labelWidget);
    field.textField = CreateTextField(field.form, "textField", columns, textArgs);
    XtManageChild(field.form);
    return field;
}
