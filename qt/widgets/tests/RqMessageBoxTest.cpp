/*
 * Drives the modal message box functions and checks both what they display and what they return.
 * Each of those calls blocks until its box is closed, so a test first hands RqAnswerModal a
 * callback and only then opens the box. The callback receives the open box, inspects it and closes
 * it with a click or key press, after which the blocked call returns its answer. Callbacks write
 * into locals of the test, which stay alive because the call returns within the same scope.
 */
#include <functional>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "qt/widgets/RqMessageBox.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

class RqMessageBoxTest : public RqWidgetTest
{
};

// What a box showed when it was answered.
struct Seen
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    bool onTop = false;
    QWidget* parent = nullptr;
};

// Answers the next box by clicking the button, recording what it showed.
void answerWith(QMessageBox::StandardButton button, Seen* seen)
{
    RqAnswerModal([button, seen](QWidget* modal) {
        QMessageBox* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(nullptr, box);
        // Everything is read before the click, since the click ends the box.
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        // The box hands out its default button as a pointer; standardButton() maps it back to the
        // enum value the test compares.
        seen->defaultButton = box->standardButton(box->defaultButton());
        seen->onTop = box->windowFlags() & Qt::WindowStaysOnTopHint;
        seen->parent = box->parentWidget();
        QAbstractButton* target = box->button(button);
        ASSERT_NE(nullptr, target);
        QTest::mouseClick(target, Qt::LeftButton);
    });
}

TEST_F(RqMessageBoxTest, EachBoxShowsItsButtonsAndAnswers)
{
    typedef QMessageBox M;
    struct Case {
        const char* what;
        std::function<int(QWidget*)> run;
        M::StandardButton click;
        int answer;
        const char* title;
        M::Icon icon;
        M::StandardButtons buttons;
    };
    const char* text = "Overwrite the file?";
    // Answers are numbers: 0 for No, 1 for Yes, 2 for Cancel and 3 for No to All. The plain
    // question returns a bool, converted to int to fit the same table.
    const M::StandardButtons yesNo = M::Yes | M::No;
    const M::StandardButtons yesNoCancel = M::Yes | M::No | M::Cancel;
    const M::StandardButtons all = M::Yes | M::No | M::NoToAll | M::Cancel;
    auto question = [text](QWidget* p) { return int(RqQuestionMessageBox(p, text)); };
    auto cancel = [text](QWidget* p) { return RqQuestionCancelMessageBox(p, text); };
    auto noToAll = [text](QWidget* p) { return RqQuestionNoToAllMessageBox(p, text); };
    auto error = [text](QWidget* p) {
        RqErrorMessageBox(p, text);
        // The error and information functions return nothing, so a 7, which no question box gives,
        // stands in as their answer and lets them share the table.
        return 7;
    };
    auto info = [text](QWidget* p) {
        RqInformationMessageBox(p, text);
        return 7;
    };
    const Case cases[] = {
        {"question yes", question, M::Yes, 1, "Question", M::Question, yesNo},
        {"question no", question, M::No, 0, "Question", M::Question, yesNo},
        {"cancel yes", cancel, M::Yes, 1, "Question", M::Question, yesNoCancel},
        {"cancel no", cancel, M::No, 0, "Question", M::Question, yesNoCancel},
        {"cancel cancel", cancel, M::Cancel, 2, "Question", M::Question, yesNoCancel},
        {"all yes", noToAll, M::Yes, 1, "Question", M::Question, all},
        {"all no", noToAll, M::No, 0, "Question", M::Question, all},
        {"all cancel", noToAll, M::Cancel, 2, "Question", M::Question, all},
        {"all no to all", noToAll, M::NoToAll, 3, "Question", M::Question, all},
        {"error", error, M::Ok, 7, "Error", M::Critical, M::Ok},
        {"info", info, M::Ok, 7, "Info", M::Information, M::Ok},
    };
    QWidget parent;
    parent.resize(200, 100);
    ASSERT_TRUE(RqShowAndWait(&parent));
    for (const Case& c : cases) {
        // Every case runs without a parent and with one, because the parent affects the
        // stay-on-top flag.
        for (QWidget* p : {static_cast<QWidget*>(nullptr), &parent}) {
            Seen seen;
            answerWith(c.click, &seen);
            EXPECT_EQ(c.answer, c.run(p)) << c.what;
            EXPECT_EQ(c.title, seen.title.toStdString()) << c.what;
            EXPECT_EQ(text, seen.text.toStdString()) << c.what;
            EXPECT_EQ(c.icon, seen.icon) << c.what;
            EXPECT_EQ(c.buttons, seen.buttons) << c.what;
            EXPECT_EQ(p, seen.parent) << c.what;
            bool questionBox = c.icon == M::Question;
            // Questions default to No, so a stray Return does not confirm an overwrite.
            EXPECT_EQ(questionBox ? M::No : M::Ok, seen.defaultButton) << c.what;
            // The error box stays on top always, the others only over a parent.
            EXPECT_EQ(c.icon == M::Critical || p != nullptr, seen.onTop) << c.what;
        }
    }
}

TEST_F(RqMessageBoxTest, MarkupInAMessageShowsAsTyped)
{
    // Read as rich text, this would lose its <b> tags and show &amp; as a bare ampersand; the
    // label must keep both literally.
    const char* text = "Unable to open \"<b>/tmp/a&amp;b</b>\".";
    QString shown;
    // Starts as the wrong value, so the final check passes only if a matching label was found and
    // is plain text.
    Qt::TextFormat format = Qt::RichText;
    RqAnswerModal([&](QWidget* modal) {
        // The label the user reads, not just the box's copy of the text.
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            if (label->text().contains(QStringLiteral("Unable"))) {
                shown = label->text();
                format = label->textFormat();
            }
        }
        QTest::keyClick(modal, Qt::Key_Return);
    });
    RqErrorMessageBox(nullptr, text);
    EXPECT_EQ(text, shown.toStdString());
    EXPECT_EQ(Qt::PlainText, format);
}

TEST_F(RqMessageBoxTest, EscapeAndReturnAnswerTheQuestionBoxes)
{
    struct Case {
        Qt::Key key;
        int noToAll, cancel;
        bool question;
    };
    // Return takes the default No; Escape is Cancel where there is one.
    const Case cases[] = {
        {Qt::Key_Return, 0, 0, false},
        {Qt::Key_Escape, 2, 2, false},
    };
    // The callback is handed over again before each box, one for each call. The plain question has
    // no Cancel button, so Escape counts as No there and both keys give false.
    for (const Case& c : cases) {
        Qt::Key key = c.key;
        auto press = [key](QWidget* modal) { QTest::keyClick(modal, key); };
        RqAnswerModal(press);
        EXPECT_EQ(c.noToAll, RqQuestionNoToAllMessageBox(nullptr, "Replace?"));
        RqAnswerModal(press);
        EXPECT_EQ(c.cancel, RqQuestionCancelMessageBox(nullptr, "Replace?"));
        RqAnswerModal(press);
        EXPECT_EQ(c.question, RqQuestionMessageBox(nullptr, "Replace?"));
    }
}

} // namespace
