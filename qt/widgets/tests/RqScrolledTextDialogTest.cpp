/*
 * Drives the scrolled text dialog through its own calls and through the editor it exposes. Text
 * goes in as one-byte strings and must come back unchanged, while the cursor is read from the
 * editor to see where each call left it. The later tests need a window that is really on screen,
 * because scrolling and painted colours are judged from the scroll bar and from grabbed pixels.
 */
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QWidget>

#include "qt/widgets/RqPlainTextEdit.h"
#include "qt/widgets/RqScrolledTextDialog.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

class RqScrolledTextDialogTest : public RqWidgetTest
{
};

TEST_F(RqScrolledTextDialogTest, TextsGoInAndComeBackAsTheyWere)
{
    RqScrolledTextDialog dialog("Changes", 10, 40, true);
    EXPECT_EQ("Changes", dialog.windowTitle().toStdString());
    // The byte e9 alone is not valid UTF-8, so this round trip holds only if both directions use a
    // one-byte encoding.
    dialog.setText("caf\xe9\nline two");
    EXPECT_STREQ("caf\xe9\nline two", dialog.text().c_str());
    // Puts the cursor inside the text, so that an append made at the cursor would be noticed.
    dialog.setCursorPosition(2);
    dialog.appendText("\nmore");
    EXPECT_STREQ("caf\xe9\nline two\nmore", dialog.text().c_str());
    // Appending leaves the cursor at the new end.
    EXPECT_EQ(dialog.text().length(), dialog.textEdit()->textCursor().position());
    // The text is now 18 characters long: 3 stays 3, -5 is raised to 0 and 1000 is lowered to 18.
    for (int position : {3, -5, 1000}) {
        dialog.setCursorPosition(position);
        int expected = position < 0 ? 0 : position > dialog.text().length() ? dialog.text().length()
                                                                           : position;
        EXPECT_EQ(expected, dialog.textEdit()->textCursor().position()) << position;
    }
}

TEST_F(RqScrolledTextDialogTest, TheCursorIsScrolledIntoView)
{
    RqScrolledTextDialog dialog(nullptr, 5, 20, false);
    RtStr text;
    for (int i = 0; i < 200; ++i)
        text.appendFormat("line %d\n", i);
    dialog.setText(text);
    ASSERT_TRUE(RqShowAndWait(&dialog));
    QScrollBar* bar = dialog.textEdit()->verticalScrollBar();
    EXPECT_EQ(0, bar->value());
    dialog.setCursorPosition(text.length() - 3);
    EXPECT_GT(bar->value(), 150);
    QRect cursor = dialog.textEdit()->cursorRect();
    EXPECT_TRUE(dialog.textEdit()->viewport()->rect().contains(cursor.center()));
}

TEST_F(RqScrolledTextDialogTest, AReadOnlyTextShowsTheWindowColour)
{
    QWidget parent;
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(90, 30, 160));
    parent.setPalette(palette);
    RqScrolledTextDialog dialog("Text", 4, 20, false, &parent);
    ASSERT_TRUE(RqShowAndWait(&dialog));
    RqPlainTextEdit* edit = dialog.textEdit();
    QColor base = edit->normalBase();
    auto seen = [edit] {
        // Samples near the bottom right corner, where the empty text draws nothing over the
        // background.
        QImage image = edit->viewport()->grab().toImage();
        return image.pixelColor(image.width() - 3, image.height() - 3);
    };
    // The text's parent is the dialog, which took its colours from its own.
    dialog.setEditable(false);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(dialog.palette().color(QPalette::Window), seen());
    dialog.setEditable(true);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(base, seen());
    QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QDialog::Accepted, dialog.result());
}

} // namespace
