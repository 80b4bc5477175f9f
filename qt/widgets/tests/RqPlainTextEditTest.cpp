/*
 * Checks the size hint, wrapping and fixed font of a plain text editor built from a row count, a
 * column count and a fixed-font flag.
 */
#include <QFontMetrics>
#include <QTest>

#include "qt/widgets/RqPlainTextEdit.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

class RqPlainTextEditTest : public RqWidgetTest
{
};

TEST_F(RqPlainTextEditTest, TheSizeHintCountsRowsAndColumns)
{
    RqPlainTextEdit small(4, 20, false);
    QFontMetrics metrics(small.font());
    struct Case {
        int rows, columns;
    };
    const Case cases[] = {{5, 20}, {4, 30}, {10, 80}};
    // Comparing against a 4 by 20 editor cancels out margins and frame. For 10 rows and 80 columns
    // the hint grows by 6 line spacings and 60 average character widths.
    QSize base = small.sizeHint();
    for (const Case& c : cases) {
        RqPlainTextEdit edit(c.rows, c.columns, false);
        QSize hint = edit.sizeHint();
        EXPECT_EQ(base.width() + (c.columns - 20) * metrics.averageCharWidth(), hint.width());
        EXPECT_EQ(base.height() + (c.rows - 4) * metrics.lineSpacing(), hint.height());
    }
    // Without rows or columns the scroll area decides.
    QPlainTextEdit plain;
    // One zero is enough to fall back to the stock hint, even if the other count is set.
    for (const Case& c : {Case{0, 20}, Case{4, 0}}) {
        RqPlainTextEdit edit(c.rows, c.columns, false);
        EXPECT_EQ(plain.sizeHint(), edit.sizeHint());
    }
}

TEST_F(RqPlainTextEditTest, LinesAreNotWrappedAndTheFixedFontIsFixed)
{
    RqPlainTextEdit edit(3, 10, true);
    EXPECT_EQ(QPlainTextEdit::NoWrap, edit.lineWrapMode());
    // Some monospaced fonts do not call themselves fixed-pitch: measure.
    QFontMetrics metrics(edit.font());
    EXPECT_EQ(metrics.horizontalAdvance("iiiiii"), metrics.horizontalAdvance("WWWWWW"));
    // With wrapping on, 300 characters would spread over several lines in an editor about ten
    // columns wide.
    edit.setPlainText(QString(300, QLatin1Char('x')));
    ASSERT_TRUE(RqShowAndWait(&edit));
    EXPECT_EQ(1, edit.document()->lineCount());
}

} // namespace
