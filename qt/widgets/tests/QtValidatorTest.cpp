/*
 * Checks the validators for integer and float fields, down to the exact message shown for each
 * refusal. Calls that may open a box run inside boxText, which arms an answer, runs the check and
 * returns the text it read, or an empty string when no box came. The output value starts at a
 * marker number, which shows whether a refusal left it alone.
 */
#include <cfloat>
#include <climits>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "qt/widgets/QtValidator.h"
#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

class QtValidatorTest : public RqWidgetTest
{
protected:
    // Answers every box that shows up during check with OK, recording its
    // text and parent; "" when no box showed.
    std::string boxText(const std::function<void()>& check)
    {
        // Both members are shared by all the calls in a test, so an earlier box must not show
        // through.
        text.clear();
        parent = nullptr;
        RqAnswerModal(
            [this](QWidget* modal) {
                QMessageBox* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(nullptr, box);
                EXPECT_EQ("Error", box->windowTitle().toStdString());
                text = box->text().toStdString();
                parent = box->parentWidget();
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            },
            100, false);
        // A box opened in here blocks until the armed callback clicks OK, so text is already
        // filled in when check returns.
        check();
        // Let a poll that found nothing give up before the next check.
        QTest::qWait(text.empty() ? 150 : 0);
        return text;
    }

    std::string text;
    // Only compared with the field's address, to show that the box was opened over the field it
    // complains about.
    QWidget* parent = nullptr;
};

TEST_F(QtValidatorTest, IntegerFieldsTakeTheTextAsItStands)
{
    struct Case {
        const char* text;
        int min, max;
        bool ok;
        int value;
        const char* message;
    };
    // Integer text is not trimmed, so "5 " is refused. Limits are inclusive, as -10 in -10 to -2
    // shows. INT_MIN or INT_MAX counts as no limit on that side, and the message then names the
    // other limit alone.
    const Case cases[] = {
        {"7", 0, 10, true, 7, ""},
        {"-10", -10, -2, true, -10, ""},
        {"", 0, 10, false, 0, "Invalid input for Count."},
        {"5 ", 0, 10, false, 0, "Invalid input for Count."},
        {"abc", 0, 10, false, 0, "Invalid input for Count."},
        {"12", 0, 10, false, 0, "The valid range for Count is 0 - 10."},
        {"-3", INT_MIN, -5, false, 0, "The value of Count must be less than or equal to -5."},
        {"2", 5, INT_MAX, false, 0, "The value of Count must be greater than or equal to 5."},
    };
    for (const Case& c : cases) {
        QLineEdit edit(QString::fromLatin1(c.text));
        // No case expects -99, so finding it afterwards proves the refused call wrote nothing.
        int value = -99;
        bool ok = false;
        EXPECT_EQ(c.message,
                  boxText([&] { ok = RqValidateInt(&edit, "Count", &value, c.min, c.max); }))
            << c.text;
        EXPECT_EQ(c.ok, ok) << c.text;
        EXPECT_EQ(c.ok ? c.value : -99, value) << c.text;
        if (!c.ok) {
            EXPECT_EQ(&edit, parent) << c.text;
        }

        // Without a name the same texts are refused silently.
        ok = !c.ok;
        // ok was just set to the opposite of the expected answer, so the next check fails if the
        // call did not set it.
        EXPECT_EQ("", boxText([&] { ok = RqValidateInt(&edit, nullptr, &value, c.min, c.max); }));
        EXPECT_EQ(c.ok, ok) << c.text;
        // value may already hold the right number from the calls above, so this function gets a
        // fresh marker.
        int silent = -99;
        EXPECT_EQ(c.ok, RqLineEditInt(&edit, &silent, c.min, c.max)) << c.text;
        EXPECT_EQ(c.ok ? c.value : -99, silent) << c.text;
    }
}

TEST_F(QtValidatorTest, FloatFieldsAreTrimmedFirst)
{
    struct Case {
        const char* text;
        float min, max;
        bool ok;
        float value;
        const char* message;
    };
    // Blanks are cut before the text is judged, so "   " counts as no value, while "2.5x" is
    // invalid as a whole. The open lower end is -FLT_MAX, since FLT_MIN is a small positive
    // number. Limits are printed with three decimals.
    const Case cases[] = {
        {"5 ", 0, 10, true, 5, ""},
        {"\t 2.5  ", 0, 10, true, 2.5f, ""},
        {"", 0, 10, false, 0, "No value entered for Size."},
        {"   ", 0, 10, false, 0, "No value entered for Size."},
        {"2.5x", 0, 10, false, 0, "Invalid input for Size."},
        {"9", 0, 1, false, 0, "The valid range for Size is 0.000 - 1.000."},
        {"-1", 0, FLT_MAX, false, 0, "The value of Size must be greater than or equal to 0.000."},
        {"3", -FLT_MAX, 2.5f, false, 0, "The value of Size must be less than or equal to 2.500."},
    };
    for (const Case& c : cases) {
        QLineEdit edit(QString::fromLatin1(c.text));
        float value = -99;
        bool ok = false;
        EXPECT_EQ(c.message,
                  boxText([&] { ok = RqValidateFloat(&edit, "Size", &value, c.min, c.max); }))
            << c.text;
        EXPECT_EQ(c.ok, ok) << c.text;
        // Exact comparison works because 5, 2.5 and -99 have exact float values.
        EXPECT_EQ(c.ok ? c.value : -99.0f, value) << c.text;
        // The field itself keeps what was typed.
        EXPECT_EQ(c.text, edit.text().toStdString());
    }
}

} // namespace
