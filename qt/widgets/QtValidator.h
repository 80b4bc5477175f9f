// Field checks whose messages appear in the error box.
#ifndef QT_VALIDATOR_H
#define QT_VALIDATOR_H

#include "viewer/RtTextValidator.h"

class QLineEdit;
class QWidget;

// Made on the stack for one check; a null name checks silently.
class QtValidator : public RtTextValidator
{
public:
    QtValidator(const char* name, QWidget* lineEdit) : RtTextValidator(name), lineEdit(lineEdit) {}

    void reportError(const RtStr& message) override;

    QWidget* lineEdit; // parent of the error box
};

// The text as it stands (no trimming); an empty field is "Invalid input".
bool RqValidateInt(QLineEdit* edit, const char* name, int* out, int min, int max);
// The text trimmed on both sides.
bool RqValidateFloat(QLineEdit* edit, const char* name, float* out, float min, float max);

#endif
