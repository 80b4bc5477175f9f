// Small builders of the viewer's labelled text fields, shared by the camera
// property form and the visibility lattice window. Forms are named after
// their labels ("Divs X" gives divsXForm) so that resources reach them.
#ifndef MOTIF_FIELD_BUILDERS_H
#define MOTIF_FIELD_BUILDERS_H

#include <Xm/Xm.h>

#include "motif/widgets/RwArgList.h"

// An unmanaged XmForm.
Widget CreateForm(Widget parent, const char* name, const RwArgList& args = RwArgList());
// Top attached to w, or to the parent form when w is null.
RwArgList TopAttachment(Widget w);
// CreateForm attached left and right, top as TopAttachment (previous).
Widget CreateRowForm(Widget parent, const char* name, Widget previous);
// A managed XmLabelGadget attached top, bottom and left.
Widget CreateLabel(Widget parent, const char* name, const char* text);
// A managed XmTextField of that width whose typing the short-cut manager
// lets through as free text.
Widget CreateTextField(Widget parent, const char* name, int columns,
                       const RwArgList& args = RwArgList());
// A managed row "formName": the label, then a 10-column field to the right
// edge; the field goes to *textField.
Widget CreateNamedField(Widget parent, const char* formName, Widget previous, const char* label,
                        Widget* textField);

struct MotifLabelledField {
    Widget form;
    Widget textField;
};
// A managed form "<label>Form" with args, holding the XmLabel "label" and
// the field "textField" of that width beside it.
MotifLabelledField CreateLabelledField(Widget parent, const char* label, const RwArgList& args,
                                       int columns);

#endif
