// Drags go through the window like the server's pointer events, so that the
// field gets its moves while the button is held.
#define QTEST_QPA_MOUSE_HANDLING

#include <climits>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class RqLineEditTest : public RqWidgetTest
{
};

// The colour the user sees inside the field, away from frame and text.
QColor fieldColour(QWidget* field)
{
    // grab() paints the field into a pixmap, so the colour is the one really drawn, not the one
    // the palette promises. The sample lies four pixels from the right edge at half height: in a
    // field 200 pixels wide, x = 196. The text must be short enough not to reach that far.
    QImage image = field->grab().toImage();
    return image.pixelColor(image.width() - 4, image.height() / 2);
}

TEST_F(RqLineEditTest, ANewFieldShowsItsDefault)
{
    struct Case {
        int min, max;
        const char* text;
    };
    // The default is the value in the range nearest to zero. A range that holds zero gives "0", as
    // -3 to 9 does; one wholly above it gives its minimum, 5 for 5 and up; one wholly below gives
    // its maximum, -2 for -10 to -2. Open ends at INT_MIN and INT_MAX must not upset this.
    const Case cases[] = {
        {INT_MIN, INT_MAX, "0"}, {5, INT_MAX, "5"},  {-10, -2, "-2"},
        {INT_MIN, -7, "-7"},     {INT_MIN, 4, "0"},  {-3, 9, "0"},
    };
    for (const Case& c : cases) {
        RqIntLineEdit field(nullptr, c.min, c.max);
        EXPECT_EQ(c.text, field.text().toStdString()) << c.min << " " << c.max;
        // Text that is no number makes sure that resetValue() writes the default itself and does
        // not start from what the field shows.
        field.setText("junk");
        field.resetValue();
        EXPECT_EQ(c.text, field.text().toStdString());
    }
}

TEST_F(RqLineEditTest, ReturnNormalisesTheTypedText)
{
    struct Case {
        const char* typed;
        const char* shown;
        int value;
    };
    // All cases run with the range 1 to 9. Numbers outside it go to the nearer end: 42 becomes 9
    // and -5 becomes 1. Text without a number, and no text at all, end as the field's default,
    // which is 1 here because zero is out of range.
    const Case cases[] = {
        {"abc", "1", 1}, {"42", "9", 9}, {"-5", "1", 1}, {"7", "7", 7}, {"", "1", 1},
    };
    for (const Case& c : cases) {
        RqIntLineEdit field(nullptr, 1, 9);
        ASSERT_TRUE(RqShowAndWait(&field));
        std::vector<std::string> order;
        // The three listeners write to one log, so the order between different signals can be
        // compared, which separate spies would not show.
        QObject::connect(&field, &RqNumericLineEdit::valueChangeBegin,
                         [&] { order.push_back("begin"); });
        QObject::connect(&field, &QLineEdit::returnPressed, [&] { order.push_back("return"); });
        QObject::connect(&field, &RqNumericLineEdit::editingFinished,
                         [&] { order.push_back("finished:" + field.text().toStdString()); });
        field.selectAll();
        // Backspace on the selected text empties the field. In the case with nothing typed it is
        // the only edit, and valueChangeBegin is still expected.
        QTest::keyClick(&field, Qt::Key_Backspace);
        QTest::keyClicks(&field, c.typed);
        QTest::keyClick(&field, Qt::Key_Return);
        EXPECT_EQ(c.shown, field.text().toStdString()) << c.typed;
        EXPECT_EQ(c.value, field.value());
        // The field's own slot, connected first, has normalised the text
        // by the time others hear of it.
        std::string finished = std::string("finished:") + c.shown;
        // "begin" stands once although each key edits the text: for "abc" there are four edits,
        // the Backspace included, and one signal.
        EXPECT_EQ((std::vector<std::string>{"begin", "return", finished}), order) << c.typed;
    }
}

TEST_F(RqLineEditTest, DraggingWithModifiersStepsTheValue)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int dx;
        int min, max;
        const char* shown;
        // How many valueDragged signals the single move must give. It is not a count of value
        // changes: Control with Alt leaves 100 standing and still counts 1.
        int dragged;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, control = Qt::ControlModifier,
                                alt = Qt::AltModifier;
    // All drags start at 100. Control steps by one per move, Shift by one per pixel (100 + 37 =
    // 137), both together by ten per pixel (100 + 370 = 470). Alt added to them holds the value
    // still. Results are kept in the range: with 0 to 120, 470 becomes 120 and 100 - 370 = -270
    // becomes 0. The last row has the widest range, where the sum must come out the same.
    const Case cases[] = {
        {control, 37, -1000, 1000, "101", 1},
        {control, -37, -1000, 1000, "99", 1},
        {shift, 37, -1000, 1000, "137", 1},
        {shift, -37, -1000, 1000, "63", 1},
        {shift | control, 37, -1000, 1000, "470", 1},
        {control | alt, 37, -1000, 1000, "100", 1},
        {shift | alt, 37, -1000, 1000, "100", 1},
        {shift | control | alt, 37, -1000, 1000, "100", 1},
        // Alt alone starts a drag that steps nothing.
        {alt, 37, -1000, 1000, "100", 0},
        {shift | control, 37, 0, 120, "120", 1},
        {shift | control, -37, 0, 120, "0", 1},
        {shift | control, 37, INT_MIN, INT_MAX, "470", 1},
    };
    for (const Case& c : cases) {
        RqIntLineEdit field(nullptr, c.min, c.max);
        // A known width keeps both ends of each drag inside the field: 20 to 57 for the moves
        // right, 180 to 143 for those left.
        field.resize(200, field.sizeHint().height());
        field.setValue(100);
        ASSERT_TRUE(RqShowAndWait(&field));
        QSignalSpy begin(&field, &RqNumericLineEdit::valueChangeBegin);
        QSignalSpy dragged(&field, &RqNumericLineEdit::valueDragged);
        QSignalSpy finished(&field, &RqNumericLineEdit::editingFinished);
        int y = field.height() / 2;
        QPoint start(c.dx > 0 ? 20 : 180, y);
        // The modifiers that choose the step come with the press; QTest::mouseMove takes none.
        QTest::mousePress(&field, Qt::LeftButton, c.modifiers, start);
        EXPECT_TRUE(field.isDragging());
        QTest::mouseMove(&field, start + QPoint(c.dx, 0));
        QTest::mouseRelease(&field, Qt::LeftButton, c.modifiers, start + QPoint(c.dx, 0));
        EXPECT_FALSE(field.isDragging());
        EXPECT_EQ(c.shown, field.text().toStdString()) << int(c.modifiers) << " " << c.dx;
        // A drag is one change from press to release, so it has one begin and one end even when no
        // step was made, as with Alt alone.
        EXPECT_EQ(1, begin.count());
        EXPECT_EQ(c.dragged, dragged.count());
        EXPECT_EQ(1, finished.count());
    }
}

TEST_F(RqLineEditTest, EachMotionEventStepsOnce)
{
    // Control steps by one per event whatever its length, so slow and fast
    // drags differ; Shift adds up the pixels.
    RqIntLineEdit field(nullptr, -1000, 1000);
    field.resize(200, field.sizeHint().height());
    ASSERT_TRUE(RqShowAndWait(&field));
    int y = field.height() / 2;
    QTest::mousePress(&field, Qt::LeftButton, Qt::ControlModifier, QPoint(10, y));
    // From 10 the four moves go right, right, right and left, so Control gives 1 + 1 + 1 - 1 = 2.
    // The release is at the place of the last move and adds nothing.
    for (int x : {14, 30, 31, 20})
        QTest::mouseMove(&field, QPoint(x, y));
    QTest::mouseRelease(&field, Qt::LeftButton, Qt::ControlModifier, QPoint(20, y));
    EXPECT_EQ("2", field.text().toStdString());

    // The second drag goes on from the 2 the first one left. With Shift the pixels count: 4 + 16 +
    // 1 - 11 = 10, the distance from 10 to 20, which makes 12.
    QTest::mousePress(&field, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, y));
    for (int x : {14, 30, 31, 20})
        QTest::mouseMove(&field, QPoint(x, y));
    QTest::mouseRelease(&field, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, y));
    EXPECT_EQ("12", field.text().toStdString());
}

TEST_F(RqLineEditTest, ModifierKeysDuringADragChangeTheStep)
{
    RqIntLineEdit field(nullptr, -1000, 1000);
    field.resize(200, field.sizeHint().height());
    ASSERT_TRUE(RqShowAndWait(&field));
    int y = field.height() / 2;
    // Each move below is 37 pixels long, so a difference in the result comes from the modifiers
    // alone. The button stays down until the last line of the drag.
    QTest::mousePress(&field, Qt::LeftButton, Qt::ControlModifier, QPoint(10, y));
    QTest::mouseMove(&field, QPoint(47, y));
    EXPECT_EQ("1", field.text().toStdString());
    // Shift pressed as well: tens of pixels.
    QTest::keyPress(&field, Qt::Key_Shift, Qt::ControlModifier);
    // Ten per pixel now: 1 + 37 * 10 = 371. The steps already made are kept, and only the pixels
    // since the last move count with the new modifiers.
    QTest::mouseMove(&field, QPoint(84, y));
    EXPECT_EQ("371", field.text().toStdString());
    // Shift let go: back to single steps. Releases carry the state before
    // them, as the server sends it (keyRelease would let go of Control too).
    QTest::simulateEvent(&field, false, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier,
                         QString(), false);
    // Control alone is left, so the 37 pixels are worth one step: 371 + 1 = 372.
    QTest::mouseMove(&field, QPoint(121, y));
    EXPECT_EQ("372", field.text().toStdString());
    // Control let go as well: the drag goes on without stepping.
    QTest::simulateEvent(&field, false, Qt::Key_Control, Qt::ControlModifier, QString(), false);
    QTest::mouseMove(&field, QPoint(158, y));
    // Letting go of the modifiers does not end the drag; the release of the button does.
    QTest::mouseRelease(&field, Qt::LeftButton, Qt::NoModifier, QPoint(158, y));
    EXPECT_EQ("372", field.text().toStdString());
    EXPECT_FALSE(field.isDragging());
}

TEST_F(RqLineEditTest, PlainPressesAndReadOnlyFieldsDoNotDrag)
{
    // Two separate reasons not to drag: a writable field pressed without modifiers, and a
    // read-only one pressed with Shift, which would drag if the field could be edited.
    for (bool readOnly : {false, true}) {
        RqIntLineEdit field(nullptr, -1000, 1000);
        field.resize(200, field.sizeHint().height());
        field.setValue(12345);
        field.setReadOnly(readOnly);
        ASSERT_TRUE(RqShowAndWait(&field));
        QSignalSpy begin(&field, &RqNumericLineEdit::valueChangeBegin);
        int y = field.height() / 2;
        Qt::KeyboardModifiers modifiers = readOnly ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::mousePress(&field, Qt::LeftButton, modifiers, QPoint(150, y));
        QTest::mouseMove(&field, QPoint(187, y));
        QTest::mouseRelease(&field, Qt::LeftButton, modifiers, QPoint(187, y));
        EXPECT_FALSE(field.isDragging());
        // Without a drag there must be no begin either, or listeners would wait for the end of a
        // change that never started.
        EXPECT_EQ(0, begin.count());
        EXPECT_EQ("12345", field.text().toStdString()) << readOnly;
    }
}

TEST_F(RqLineEditTest, TextsAreSetOnlyWhenTheyDiffer)
{
    QLineEdit edit("abcdef");
    // The cursor tells whether the text was written: QLineEdit::setText puts it at the end, even
    // for an equal text. It must stay at 2 after the equal text and go to 3 after "abc".
    edit.setCursorPosition(2);
    RqSetLineEditText(&edit, "abcdef");
    EXPECT_EQ(2, edit.cursorPosition());
    RqSetLineEditText(&edit, "abc");
    EXPECT_EQ("abc", edit.text().toStdString());
    EXPECT_EQ(3, edit.cursorPosition());

    struct Case {
        const char* format;
        float value;
        const char* text;
    };
    // A zero is shown without a sign, whether it came from rounding (-0.001 to two places) or was
    // a negative zero. 1.005f is stored slightly below 1.005 and so rounds down to 1.00. -3.25
    // lies exactly between two results and goes to the even digit, -3.2. Without a format the
    // number is written as short as it can be.
    const Case cases[] = {
        {"%.2f", -0.001f, "0.00"}, {"%.2f", 1.005f, "1.00"}, {nullptr, 2.5f, "2.5"},
        {nullptr, -0.0f, "0"},     {"%.1f", -3.25f, "-3.2"},
    };
    for (const Case& c : cases) {
        RqSetLineEditFloat(&edit, c.format, c.value);
        EXPECT_EQ(c.text, edit.text().toStdString());
    }
    RqSetLineEditInt(&edit, -17);
    // Adding an empty std::string makes the operand a string, so that the characters are compared
    // and not two pointers.
    EXPECT_EQ("-17", RqLineEditText(&edit).c_str() + std::string());
    QLabel label;
    RqSetLabelInt(&label, 42);
    QPushButton button;
    RqSetButtonInt(&button, -3);
    EXPECT_EQ("42", label.text().toStdString());
    EXPECT_EQ("-3", button.text().toStdString());
    // Latin-1 both ways.
    RqSetLineEditText(&edit, "caf\xe9");
    // The single byte E9 must arrive as one character, the same one that takes the two bytes C3 A9
    // in UTF-8.
    EXPECT_EQ(QString::fromUtf8("caf\xc3\xa9"), edit.text());
    EXPECT_STREQ("caf\xe9", RqLineEditText(&edit).c_str());
}

TEST_F(RqLineEditTest, AReadOnlyFieldShowsTheWindowBackground)
{
    QWidget window;
    QPalette palette = window.palette();
    // Three clearly different colours, of the window, of the field and of the default style, keep
    // a wrong source from passing by chance.
    palette.setColor(QPalette::Window, QColor(200, 180, 20));
    window.setPalette(palette);
    QVBoxLayout* layout = new QVBoxLayout(&window);
    RqLineEdit* field = new RqLineEdit;
    layout->addWidget(field);
    // A remembered colour replaces the one of construction.
    QPalette own = field->palette();
    own.setColor(QPalette::Base, QColor(10, 200, 240));
    field->setPalette(own);
    // Must come after setPalette(), since it takes the Base colour the field has at this moment.
    // That is the colour RqSetFieldReadOnly() brings back when the field can be edited again.
    RqRememberBaseColour(field);
    ASSERT_TRUE(RqShowAndWait(&window));

    RqSetFieldReadOnly(field, true);
    EXPECT_TRUE(field->isReadOnly());
    // Read-only means that the field blends into the window, so the window's colour is expected
    // and not a grey of the style.
    EXPECT_EQ(QColor(200, 180, 20), fieldColour(field));
    RqSetFieldReadOnly(field, false);
    EXPECT_FALSE(field->isReadOnly());
    EXPECT_EQ(QColor(10, 200, 240), fieldColour(field));
}

TEST_F(RqLineEditTest, FocusChangesAreSignalled)
{
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    RqLineEdit* first = new RqLineEdit;
    RqLineEdit* second = new RqLineEdit;
    layout->addWidget(first);
    layout->addWidget(second);
    ASSERT_TRUE(RqShowAndWait(&window));
    // Widgets get the keyboard focus only in the active window, so both waits have to succeed
    // before Tab means anything.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    ASSERT_TRUE(RqWaitFor([&] { return first->hasFocus(); }));
    // The spies start once the first field has the focus, which keeps the signals of the setup out
    // of the counts.
    QSignalSpy firstOut(first, &RqLineEdit::focusOut);
    QSignalSpy secondIn(second, &RqLineEdit::focusIn);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(1, firstOut.count());
    EXPECT_EQ(1, secondIn.count());
}

TEST_F(RqLineEditTest, FieldWidthsGrowByOneCharacterPerColumn)
{
    QLineEdit edit;
    int five = edit.fontMetrics().horizontalAdvance(QLatin1Char('5'));
    int previous = RqFieldWidthForColumns(&edit, 1);
    for (int n = 2; n < 12; ++n) {
        int width = RqFieldWidthForColumns(&edit, n);
        // One more column is worth one digit. The tolerance of a pixel allows for rounding where
        // the font has fractional widths.
        EXPECT_NEAR(five, width - previous, 1) << n;
        previous = width;
    }
    // Fixed widths: a digit, or the mean of a wide and a narrow letter, a
    // character.
    QFontMetrics metrics(edit.font());
    // What one more character must add to the width in each mode.
    struct Case {
        bool digitsOnly;
        int perCharacter;
    };
    const Case cases[] = {
        {true, metrics.horizontalAdvance(QLatin1Char('9'))},
        {false, (metrics.horizontalAdvance(QLatin1Char('W'))
                 + metrics.horizontalAdvance(QLatin1Char('i')))
             / 2},
    };
    for (const Case& c : cases) {
        QLineEdit sized;
        RqSetFixedWidthChars(&sized, 4, c.digitsOnly);
        int four = sized.width();
        EXPECT_EQ(four, sized.minimumWidth());
        EXPECT_EQ(four, sized.maximumWidth());
        RqSetFixedWidthChars(&sized, 10, c.digitsOnly);
        // The difference between ten and four characters leaves out frame and margins, which are
        // the same in both: six characters remain.
        EXPECT_EQ(6 * c.perCharacter, sized.width() - four) << c.digitsOnly;
        // Frame and margins come on top of the characters, so the whole is wider than the four
        // alone.
        EXPECT_GT(four, 4 * c.perCharacter);
    }

    // Eight digits fit the field made for eight columns.
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    QLineEdit* field = new QLineEdit("12345678");
    layout->addWidget(field);
    RqSetFieldColumns(field, 8);
    ASSERT_TRUE(RqShowAndWait(&window));
    // The layout leaves the field at the width computed for its columns.
    EXPECT_EQ(RqFieldWidthForColumns(field, 8), field->width());
    EXPECT_LT(field->fontMetrics().horizontalAdvance(field->text()), field->contentsRect().width());
}

} // namespace

// Qt offers a key to the focused widget before it becomes a shortcut, and a QLineEdit claims its
// editing keys, Ctrl+Z among them. RqLeaveMenuKeysToWindow() has to give up those that belong to
// the window's menu bar, but keep the clipboard keys, Select All, and keys found only in other
// menus.
TEST_F(RqLineEditTest, MenuKeysOfTheWindowReachTheirCommandsFromAField)
{
    QMainWindow window;
    QMenu* menu = window.menuBar()->addMenu("Edit");
    QAction* undo = menu->addAction("Undo");
    undo->setShortcut(QKeySequence("Ctrl+Z"));
    QAction* redo = menu->addAction("Redo");
    redo->setShortcut(QKeySequence("Ctrl+Shift+Z"));
    // A key the field would take for its cursor, in a menu of a menu.
    QAction* exit = menu->addMenu("More")->addAction("Exit");
    exit->setShortcut(QKeySequence("Ctrl+E"));
    // Menu keys that stay the field's, for its text.
    QAction* cut = menu->addAction("Cut");
    cut->setShortcuts({QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")});
    QAction* copy = menu->addAction("Copy");
    copy->setShortcuts({QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")});
    QAction* paste = menu->addAction("Paste");
    paste->setShortcuts({QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")});
    QAction* selectAll = menu->addAction("Select All");
    selectAll->setShortcut(QKeySequence("Ctrl+A"));
    // Keys that stay the field's: a pop-up's entry, another window's menu.
    QMenu popup(&window);
    popup.addAction("Translate")->setShortcut(QKeySequence("t"));
    QDialog other(&window);
    QMenuBar* otherBar = new QMenuBar(&other);
    otherBar->addMenu("Edit")->addAction("Start")->setShortcut(QKeySequence("Home"));
    QLineEdit* field = new QLineEdit;
    window.setCentralWidget(field);
    // Called with the field already in its window and the menus filled.
    RqLeaveMenuKeysToWindow(field);
    ASSERT_TRUE(RqShowAndWait(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(RqWaitFor([&] { return field->hasFocus(); }));

    QSignalSpy undone(undo, &QAction::triggered);
    QSignalSpy redone(redo, &QAction::triggered);
    QSignalSpy exited(exit, &QAction::triggered);
    // Holds a "t", the key of the pop-up's entry, which must arrive as text.
    QTest::keyClicks(field, "tab");
    EXPECT_EQ(QString("tab"), field->text());
    QTest::keyClick(field, Qt::Key_Home);
    // Home belongs to the dialog's menu, so it still moves the cursor here. The cursor at 0 is
    // also needed for the check with "f" below.
    EXPECT_EQ(0, field->cursorPosition());
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QSignalSpy* spy;
    } keys[] = {
        {Qt::Key_Z, Qt::ControlModifier, &undone},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, &redone},
        {Qt::Key_E, Qt::ControlModifier, &exited},
    };
    for (const auto& k : keys) {
        QTest::keyClick(field, k.key, k.modifiers);
        // Exactly one trigger, with the text left alone: had the field undone its typing as well,
        // "tab" would be gone.
        EXPECT_EQ(1, k.spy->count()) << k.key << " " << int(k.modifiers);
        EXPECT_EQ("tab", field->text().toStdString());
    }
    // The letter lands where the cursor is. In front of "tab" it shows that the cursor is still at
    // 0; a cursor moved to the end would give "tabf".
    QTest::keyClicks(field, "f");
    EXPECT_EQ("ftab", field->text().toStdString()) << "Ctrl+E moved the cursor";

    // Ctrl+A first, then the key, each time on "tab" with "cb" on the
    // clipboard.
    QSignalSpy cutSpy(cut, &QAction::triggered);
    QSignalSpy copySpy(copy, &QAction::triggered);
    QSignalSpy pasteSpy(paste, &QAction::triggered);
    QSignalSpy selectAllSpy(selectAll, &QAction::triggered);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The text and the clipboard expected after the key. Cut leaves "" and "tab", Copy "tab"
        // and "tab", Paste "cb" and "cb".
        const char* text;
        const char* clipboard;
    } textKeys[] = {
        {Qt::Key_X, Qt::ControlModifier, "", "tab"},
        {Qt::Key_Delete, Qt::ShiftModifier, "", "tab"},
        {Qt::Key_C, Qt::ControlModifier, "tab", "tab"},
        {Qt::Key_Insert, Qt::ControlModifier, "tab", "tab"},
        {Qt::Key_V, Qt::ControlModifier, "cb", "cb"},
        {Qt::Key_Insert, Qt::ShiftModifier, "cb", "cb"},
    };
    for (const auto& k : textKeys) {
        // Text and clipboard are set anew for each key, so that no row depends on the one before.
        field->setText("tab");
        QApplication::clipboard()->setText("cb");
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ("tab", field->selectedText().toStdString()) << k.key;
        QTest::keyClick(field, k.key, k.modifiers);
        EXPECT_EQ(k.text, field->text().toStdString()) << k.key << " " << int(k.modifiers);
        EXPECT_EQ(k.clipboard, QApplication::clipboard()->text().toStdString()) << k.key;
    }
    // The field did the work in every row, so none of the four menu commands may have run, Select
    // All included.
    EXPECT_EQ(0, cutSpy.count() + copySpy.count() + pasteSpy.count() + selectAllSpy.count());

    // A disabled command's key changes nothing, in the field either: the
    // typing is not undone.
    QTest::keyClicks(field, "x");
    // The last row above pasted "cb" and left the cursor behind it.
    EXPECT_EQ("cbx", field->text().toStdString());
    undo->setEnabled(false);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ("cbx", field->text().toStdString());
    // Still the one trigger from the first Ctrl+Z, when the command was enabled.
    EXPECT_EQ(1, undone.count());
}
