// The modal message boxes of the Qt build. Texts are shown as plain text,
// so a message quoting a file name full of markup shows it as typed.
#ifndef RQ_MESSAGE_BOX_H
#define RQ_MESSAGE_BOX_H

class QWidget;

void RqErrorMessageBox(QWidget* parent, const char* text);
// true for Yes.
bool RqQuestionMessageBox(QWidget* parent, const char* text);
void RqInformationMessageBox(QWidget* parent, const char* text);
// 1 Yes, 2 Cancel, 0 otherwise.
int RqQuestionCancelMessageBox(QWidget* parent, const char* text);
// 1 Yes, 2 Cancel, 3 No to All, 0 otherwise.
int RqQuestionNoToAllMessageBox(QWidget* parent, const char* text);

#endif
