/*
 * Shows modal message boxes and turns the button that closed them into a bool or a small code. The
 * public functions differ in icon, title, buttons and the rule for staying on top; runBox builds
 * the box on the stack, blocks in exec and returns Qt's button value.
 */
#include "qt/widgets/RqMessageBox.h"

#include <QMessageBox>

#include "qt/widgets/RqText.h"

namespace {

int runBox(QWidget* parent, QMessageBox::Icon icon, const char* title, const char* text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
           bool onTop)
{
    // Flags given to the constructor replace its defaults, so Qt::Dialog must be repeated here.
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    if (onTop)
        flags |= Qt::WindowStaysOnTopHint;
    QMessageBox box(icon, RqTranslate("RqMessageBox", title), QString(), buttons, parent, flags);
    // Qt would guess rich text from a '<' in the message.
    box.setTextFormat(Qt::PlainText);
    box.setText(RqFromText(text));
    box.setDefaultButton(defaultButton);
    return box.exec();
}

} // namespace

void RqErrorMessageBox(QWidget* parent, const char* text)
{
    // Stays on top even without a parent, unlike the other boxes.
    runBox(parent, QMessageBox::Critical, "Error", text, QMessageBox::Ok, QMessageBox::Ok, true);
}

bool RqQuestionMessageBox(QWidget* parent, const char* text)
{
    // No is the default button and also what Escape gives, so only a deliberate Yes returns true.
    return runBox(parent, QMessageBox::Question, "Question", text,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No, parent != nullptr)
        == QMessageBox::Yes;
}

void RqInformationMessageBox(QWidget* parent, const char* text)
{
    runBox(parent, QMessageBox::Information, "Info", text, QMessageBox::Ok, QMessageBox::Ok,
           parent != nullptr);
}

int RqQuestionCancelMessageBox(QWidget* parent, const char* text)
{
    int answer = runBox(parent, QMessageBox::Question, "Question", text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No,
                        parent != nullptr);
    // Closing the box or pressing Escape counts as Cancel, hence 2 rather than 0.
    if (answer == QMessageBox::Yes)
        return 1;
    if (answer == QMessageBox::Cancel)
        return 2;
    return 0;
}

int RqQuestionNoToAllMessageBox(QWidget* parent, const char* text)
{
    int answer = runBox(parent, QMessageBox::Question, "Question", text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll
                            | QMessageBox::Cancel,
                        QMessageBox::No, parent != nullptr);
    if (answer == QMessageBox::Yes)
        return 1;
    if (answer == QMessageBox::Cancel)
        return 2;
    if (answer == QMessageBox::NoToAll)
        return 3;
    return 0;
}
