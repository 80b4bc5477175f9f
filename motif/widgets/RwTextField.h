// Reading, writing and validating the text of text fields (XmTextField) and
// text widgets (XmText), and a few small field-building helpers. Refused
// values are reported in the modal error box over the field's parent.
#ifndef RW_TEXT_FIELD_H
#define RW_TEXT_FIELD_H

#include <Xm/Xm.h>

#include "base/RtArray.h"
#include "base/RtStr.h"
#include "viewer/RtTextValidator.h"

class RwArgList;

// Shows the check's messages in the error box; made on the stack for one
// check.
class MotifValidator : public RtTextValidator
{
public:
    MotifValidator(const char* name, Widget reportParent_)
        : RtTextValidator(name), reportParent(reportParent_)
    {
    }
    virtual ~MotifValidator() = default;

    void reportError(const RtStr& message) override;

    Widget reportParent;
};

// ---- Text access ----

// Without trailing white space.
RtStr RwGetText(Widget field);
// Only when the text differs from RwGetText; the insertion point goes to the end.
void RwSetText(Widget field, const char* text);
RtStr RwTextGetString(Widget text);
RtStr RwTextGetString(Widget text, bool trimTrailing);
void RwTextSetString(Widget text, const char* value);
RtStr RwTextGetSelection(Widget w);
void RwTextClearSelection(Widget w);
void RwTextSetInt(Widget w, int value);
void RwTextSetFloat(Widget w, const char* format, float value);
void RwSelectAllText(Widget field);
// Entering the field with Tab selects its whole text.
void RwSelectAllOnTab(Widget field);
// Leaving the field runs its activate callbacks with the given call data,
// just after the toolkit's handling of what moved the focus has returned.
void RwAddFocusLossActivate(Widget field, XtPointer callData);
// Hidden but keeping its place in the layout when not sensitive.
void RwSetMappedSensitive(Widget w, bool sensitive);

// ---- Validation; out is written only when true is returned ----

bool RwValidateInt(Widget field, const char* name, int* out, int min, int max);
bool RwValidateFloat(Widget field, const char* name, float* out, float min, float max);
bool RwValidateTextInt(Widget text, const char* name, int* out, int min, int max);
bool RwValidateTextFloat(Widget text, const char* name, float* out, float min, float max);
bool RwValidateHexInt(Widget field, const char* name, int* out, int min, int max);

// ---- Field building ----

Widget RwLabelledTextField(Widget parent, const RtStr& baseName, const RwArgList& formArgs,
                           const char* label, int columns, Widget* textOut, Widget* labelOut,
                           const RwArgList* textArgs, const RwArgList* labelArgs);
Widget RwButtonTextField(Widget parent, const RtStr& baseName, const RwArgList& formArgs,
                         const char* label, int columns, Widget* textOut, Widget* buttonOut,
                         const RwArgList* textArgs, const RwArgList* buttonArgs);

// ---- Other ----

void RwSetPageKeys(Widget scrolledWindow);
// Names from w up to (not including) stop, outermost first, joined by ".".
RtStr RwWidgetPath(Widget w, Widget stop);
void RwPressToggle(Widget toggle);
void RwShowToggleState(Widget w);
void RwGetIntListResource(Widget w, const char* name, RtDArray<int>& out);

#endif
