/*
 * Reads the text of a line edit and has a validator, made for that one call, check the number
 * against its limits and show complaints in an error box over the field.
 */
#include "qt/widgets/QtValidator.h"

#include <QLineEdit>

#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqMessageBox.h"

void QtValidator::reportError(const RtStr& message)
{
    RqErrorMessageBox(lineEdit, message.c_str());
}

bool RqValidateInt(QLineEdit* edit, const char* name, int* out, int min, int max)
{
    RtStr text = RqLineEditText(edit);
    QtValidator validator(name, edit);
    // The shared check would call an empty field "No value entered".
    if (text.length() == 0) {
        // Without a name the empty field fails silently; out is left untouched either way.
        if (name)
            validator.reportError(RtStr("Invalid input for ") + name + ".");
        return false;
    }
    return validator.validateInt(text, out, min, max);
}

bool RqValidateFloat(QLineEdit* edit, const char* name, float* out, float min, float max)
{
    RtStr text = RqLineEditText(edit);
    text.trimLeft();
    text.trimRight();
    QtValidator validator(name, edit);
    return validator.validateFloat(text, out, min, max);
}
