// Shows a status chain of errors and warnings, and the report functions
// through which the Qt windows show the outcome of a command.
#ifndef EXCEPTION_DIALOG_H
#define EXCEPTION_DIALOG_H

#include <QDialog>
#include <QTextEdit>

#include "base/RtStatus.h"

class QCheckBox;
class QLabel;
class QPushButton;

class ExceptionTextView : public QTextEdit
{
public:
    explicit ExceptionTextView(QWidget* parent = nullptr) : QTextEdit(parent) {}
    QSize sizeHint() const override { return QSize(500, 75); }
    QSize minimumSizeHint() const override { return QSize(50, 50); }
};

class ExceptionDialog : public QDialog
{
    Q_OBJECT

public:
    // newest is not owned and must outlive the dialog.
    ExceptionDialog(QWidget* parent, RtStatusRecord* newest);

    void updateText();

    QCheckBox* detailsBox() const { return detailsBox_; }
    QTextEdit* textView() const;
    QPushButton* okButton() const { return okButton_; }

private slots:
    void _showDetailsChanged(bool);

private:
    RtStatusRecord* record_;
    QPushButton* okButton_;
    QCheckBox* detailsBox_;
    QLabel* iconLabel_;
    ExceptionTextView* textView_;
    bool hasDetails_;
};

// Runs the dialog modally for the chain. Whatever is recorded on the chain
// while it runs is dropped; the chain is given back as it was. An empty
// chain shows nothing.
void RqShowStatusChain(QWidget* parent, RtStatus& chain);
void RqShowGlobalStatusChain(QWidget* parent);
// Shows and clears the chain; true when its newest record is an error. An
// empty chain opens nothing and gives false.
bool RqShowStatus(RtStatus& chain, QWidget* parent);
bool RqShowGlobalStatus(QWidget* parent);
// When the process-wide chain ends in an error, the formatted text is added
// as a further error (taken as it is), then the chain is shown.
bool RqShowGlobalStatusWithContext(QWidget* parent, const char* format, ...)
    RT_PRINTF_FORMAT(2, 3);

#endif
