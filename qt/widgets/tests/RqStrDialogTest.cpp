/*
 * Tests the one-line string dialog by typing into it and clicking its buttons, then looking at its
 * result, its value and the signal it emits. Dialogs run with exec are answered by a callback
 * queued beforehand, while the verify test uses show so that it can click twice and look at the
 * dialog in between. The signal carries an RtStr, which has to be known to Qt's meta-type system
 * before a spy can record it.
 */
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqStrDialog.h"
#include "qt/widgets/tests/RqTestApp.h"

// Lets a QVariant hold an RtStr, which value<RtStr>() below relies on. The macro specialises a Qt
// template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(RtStr)

namespace {

// Answers the verify check; counts how often it was asked.
struct Checker
{
    bool answer = true;
    int asked = 0;
    bool check()
    {
        ++asked;
        return answer;
    }
};

// Finds the button by its standard role, so the tests do not depend on its caption. The result is
// null if the dialog has no button box or the box lacks that button.
QPushButton* buttonOf(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    QDialogButtonBox* box = dialog->findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

std::vector<std::string> labelTexts(QWidget* dialog)
{
    std::vector<std::string> texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts.push_back(label->text().toStdString());
    return texts;
}

class RqStrDialogTest : public RqWidgetTest
{
protected:
    static void SetUpTestSuite()
    {
        // This function hides the base class's static one, so it must call it, or the application
        // would not be created here.
        RqWidgetTest::SetUpTestSuite();
        qRegisterMetaType<RtStr>();
    }
};

TEST_F(RqStrDialogTest, ShowsItsTextsAndTheValueAllSelected)
{
    RqStrDialog dialog(nullptr, "camera 7", "Rename", "Name:", "Give the camera a new name.");
    EXPECT_EQ("Rename", dialog.windowTitle().toStdString());
    EXPECT_EQ((std::vector<std::string>{"Give the camera a new name.", "Name:"}),
              labelTexts(&dialog));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ("camera 7", dialog.field()->selectedText().toStdString());

    // Null texts are accepted: the field label falls back to "Value:", the message gets no label
    // at all and the field starts empty.
    RqStrDialog plain(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"Value:"}), labelTexts(&plain));
    EXPECT_EQ("", plain.field()->text().toStdString());
    plain.setValue("abc");
    EXPECT_EQ("abc", plain.field()->selectedText().toStdString());
}

TEST_F(RqStrDialogTest, TheValueLosesBlanksAtBothEnds)
{
    struct Case {
        const char* typed;
        const char* value;
    };
    const Case cases[] = {
        {"  two words \t", "two words"}, {"plain", "plain"}, {"   ", ""}, {"", ""},
    };
    for (const Case& c : cases) {
        RqStrDialog dialog(nullptr, nullptr, "Name", nullptr, nullptr);
        QSignalSpy accepted(&dialog, &RqStrDialog::valueAccepted);
        // Has to be queued before exec, which blocks until the dialog closes; the callback then
        // runs from the dialog's own event loop.
        RqAnswerModal([&](QWidget* modal) {
            QTest::keyClicks(dialog.field(), c.typed);
            QTest::mouseClick(buttonOf(modal, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        EXPECT_EQ(QDialog::Accepted, dialog.exec());
        EXPECT_STREQ(c.value, dialog.value().c_str());
        // Stops the test here if nothing was emitted, since the next line reads the first record.
        ASSERT_EQ(1, accepted.count());
        EXPECT_STREQ(c.value, accepted.at(0).at(0).value<RtStr>().c_str());
    }
}

TEST_F(RqStrDialogTest, AVerifyHandlerAnsweringFalseKeepsTheDialogOpen)
{
    Checker checker;
    RqStrDialog dialog(nullptr, "x", "Name", nullptr, nullptr);
    // The checker is declared before the dialog and so outlives it, which keeps the pointer held
    // by the handler valid.
    dialog.setVerifyHandler(
        new RtVerifyHandler<RqStrDialog>::BasicHandler<Checker>(&checker, &Checker::check));
    QSignalSpy accepted(&dialog, &RqStrDialog::valueAccepted);
    checker.answer = false;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The click is handled before mouseClick returns, so the checks can follow directly.
    QTest::mouseClick(buttonOf(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(1, checker.asked);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(0, accepted.count());

    checker.answer = true;
    QTest::mouseClick(buttonOf(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    // The handler is asked again at each OK, so the earlier refusal does not stick.
    EXPECT_EQ(2, checker.asked);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(1, accepted.count());
    EXPECT_EQ(QDialog::Accepted, dialog.result());
}

TEST_F(RqStrDialogTest, CancelEmitsNothing)
{
    RqStrDialog dialog(nullptr, "keep", "Name", nullptr, nullptr);
    QSignalSpy accepted(&dialog, &RqStrDialog::valueAccepted);
    RqAnswerModal([](QWidget* modal) {
        QTest::mouseClick(buttonOf(modal, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_EQ(QDialog::Rejected, dialog.exec());
    EXPECT_EQ(0, accepted.count());
}

} // namespace
