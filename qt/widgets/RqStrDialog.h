// Asks for one line of text.
#ifndef RQ_STR_DIALOG_H
#define RQ_STR_DIALOG_H

#include "base/RtStr.h"
#include "base/RtVerifyHandler.h"
#include "qt/widgets/RqDialog.h"

class RqLineEdit;

class RqStrDialog : public RqDialog
{
    Q_OBJECT

public:
    // Null value, title or message leave them out; a null label is "Value:".
    RqStrDialog(QWidget* parent, const char* value, const char* title, const char* label,
                const char* message);
    ~RqStrDialog() override;

    void setColumns(int n);
    // Shows the text all selected.
    void setValue(const RtStr& value);
    // The text without white space at either end.
    RtStr value() const;
    // Takes ownership; OK accepts only when it answers true.
    void setVerifyHandler(RtVerifyHandler<RqStrDialog>* handler);

    RqLineEdit* field() const { return field_; }

public slots:
    void show();
    int exec() override;

signals:
    void valueAccepted(RtStr value);

private slots:
    void _okClicked();

private:
    void focusField();

    RqLineEdit* field_;
    RtVerifyHandler<RqStrDialog>* verifyHandler_;
};

#endif
