// Qt widget test support: the QApplication on the xcb platform of the test's
// own X server (scripts/with-xvfb.sh), waiting for conditions, and answering
// modal dialogs from the event loop they run.
#ifndef RQ_TEST_APP_H
#define RQ_TEST_APP_H

#include <functional>

#include <QRect>
#include <QStyle>

#include <gtest/gtest.h>

class QApplication;
class QLineEdit;
class QSlider;
class QWidget;

// Made on first use and kept to the end of the process.
QApplication* RqTestApplication();

// Fixture of every widget test: the application exists before the test.
class RqWidgetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    // Top-level widgets a test left open are deleted so that the next one
    // starts on an empty screen.
    void TearDown() override;
};

// Processes events until condition holds or timeoutMs passes.
bool RqWaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
// Shows the widget and waits until the server has mapped it.
bool RqShowAndWait(QWidget* widget);
// Where the slider's style draws a part of it (handle, groove) at its
// present value, in the slider's coordinates.
QRect RqSliderPartRect(QSlider* slider, QStyle::SubControl part);

// Whether the line edit shows its whole text as it is drawn now: its text
// area holds as many text pixels as in a twin wide enough for any text. The
// field must not have the focus (its cursor would count).
::testing::AssertionResult RqShowsWholeText(QLineEdit* edit);

// From a zero-time timer: waits for the application's active modal widget
// and hands it to answer, which must close it. A modal widget that never
// appears fails the test when required.
void RqAnswerModal(const std::function<void(QWidget*)>& answer, int timeoutMs = 5000,
                   bool required = true);

#endif
