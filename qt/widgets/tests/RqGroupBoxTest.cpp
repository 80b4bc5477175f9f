/*
 * Checks three widget helpers by their visible result: group boxes with an inner layout, icon
 * buttons made from XPM images, and a dashed frame drawn inside a widget. Layout is judged by the
 * positions of shown labels, images and frame by the colours of single pixels, which is why the
 * sample images have one plain colour each.
 */
#include <QBoxLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "qt/widgets/RqGroupBox.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

// 16 by 16, one colour each.
const char* const redXpm[] = {
    "16 16 1 1", "r c #ff0000",
    "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr"};
const char* const greyXpm[] = {
    "16 16 1 1", "g c #808080",
    "gggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg",
    "gggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg",
    "gggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg",
    "gggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg", "gggggggggggggggg"};
// Smaller than the other two, for the case in which the button's icon size is not checked.
const char* const tinyXpm[] = {"4 4 1 1", "b c #0000ff", "bbbb", "bbbb", "bbbb", "bbbb"};

class RqGroupBoxTest : public RqWidgetTest
{
};

TEST_F(RqGroupBoxTest, TitlesAndInnerLayouts)
{
    struct Case {
        const char* title;
        bool vertical;
    };
    // A null title and an empty one must both give a box with an empty title.
    const Case cases[] = {
        {nullptr, true}, {nullptr, false}, {"", true}, {"Floor", false},
    };
    for (const Case& c : cases) {
        QBoxLayout* inner = nullptr;
        // The inner layout comes back through the first argument, and the box has no parent, so
        // the test deletes it.
        QGroupBox* box = RqGroupBox(&inner, RtStr(c.title), c.vertical);
        ASSERT_NE(nullptr, inner);
        EXPECT_EQ(c.title ? c.title : "", box->title().toStdString());
        EXPECT_EQ(c.vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight,
                  inner->direction());
        // Two labels in the inner layout stand in its direction, touching.
        QLabel* first = new QLabel("first");
        QLabel* second = new QLabel("second");
        inner->addWidget(first);
        inner->addWidget(second);
        ASSERT_TRUE(RqShowAndWait(box));
        if (c.vertical) {
            // QRect::bottom() is the last row inside the rectangle, so the next widget starting at
            // bottom() + 1 means no spacing. right() works the same way below.
            EXPECT_EQ(first->geometry().bottom() + 1, second->geometry().top());
        } else {
            EXPECT_EQ(first->geometry().right() + 1, second->geometry().left());
        }
        QPoint inBox = first->mapTo(box, QPoint(0, 0));
        // The inner layout starts 2 pixels in from the left edge of the box's contents.
        EXPECT_EQ(2 + box->contentsRect().left(), inBox.x());
        delete box;
    }
    QVBoxLayout* column = nullptr;
    QHBoxLayout* row = nullptr;
    // The helper also takes pointers to the concrete layout types. The boxes are deleted at once,
    // so the layout pointers are compared with null afterwards but not followed.
    delete RqGroupBox(&column, RtStr("Column"));
    delete RqGroupBox(&row, RtStr("Row"));
    EXPECT_NE(nullptr, column);
    EXPECT_NE(nullptr, row);
}

TEST_F(RqGroupBoxTest, IconButtonsShowTheirImages)
{
    struct Case {
        const char* const* normal;
        const char* const* disabled;
        QColor normalColour, disabledColour;
        bool sizeTaken;
    };
    const QColor red(255, 0, 0), grey(128, 128, 128), blue(0, 0, 255);
    // The second row passes no disabled image, so its disabled colour is a dummy that is not
    // compared.
    const Case cases[] = {
        {redXpm, greyXpm, red, grey, true},
        {tinyXpm, nullptr, blue, QColor(), false},
    };
    for (const Case& c : cases) {
        for (bool checkable : {false, true}) {
            QPushButton* button = RqCreateIconButton(checkable, c.normal, c.disabled);
            EXPECT_EQ(nullptr, button->parent());
            EXPECT_EQ(checkable, button->isCheckable());
            EXPECT_TRUE(button->text().isEmpty());
            QSize size = button->iconSize();
            if (c.sizeTaken) {
                EXPECT_EQ(QSize(16, 16), size);
            }
            // QIcon does not enlarge a pixmap, so the small image may come back as 4 by 4; pixel
            // (1, 1) lies inside it as well.
            QImage normal = button->icon().pixmap(size, QIcon::Normal).toImage();
            EXPECT_EQ(c.normalColour, normal.pixelColor(1, 1));
            if (c.disabled) {
                QImage disabled = button->icon().pixmap(size, QIcon::Disabled).toImage();
                EXPECT_EQ(c.disabledColour, disabled.pixelColor(1, 1));
            }
            delete button;
        }
    }
}

// Paints nothing but the frame.
class Framed : public QWidget
{
public:
    explicit Framed(int inset) : inset_(inset) {}

protected:
    void paintEvent(QPaintEvent*) override { RqDrawDashedFrame(this, inset_); }

private:
    int inset_;
};

TEST_F(RqGroupBoxTest, TheDashedFrameIsInsetAndBroken)
{
    for (int inset : {0, 3}) {
        Framed widget(inset);
        widget.resize(80, 50);
        // The frame is expected in the ButtonText colour. A white, automatically filled background
        // makes each pixel either ink or clearly not.
        QPalette palette = widget.palette();
        palette.setColor(QPalette::ButtonText, QColor(250, 0, 250));
        palette.setColor(QPalette::Window, Qt::white);
        widget.setPalette(palette);
        widget.setAutoFillBackground(true);
        QImage image = widget.grab().toImage();
        const QColor ink(250, 0, 250);
        // The last pixels of an 80 by 50 widget are 79 and 49. With inset 3 the frame runs from 3
        // to 76 across and from 3 to 46 down.
        int left = inset, top = inset, right = 79 - inset, bottom = 49 - inset;
        // Every corner is drawn; the inside and the margin are not.
        for (QPoint p : {QPoint(left, top), QPoint(right, top), QPoint(right, bottom),
                         QPoint(left, bottom)})
            EXPECT_EQ(ink, image.pixelColor(p)) << inset << " " << p.x() << "," << p.y();
        EXPECT_EQ(QColor(Qt::white), image.pixelColor(40, 25));
        // With inset 0 there is no margin, and the x of -1 would lie outside the image.
        if (inset > 0) {
            EXPECT_EQ(QColor(Qt::white), image.pixelColor(inset - 1, 25));
        }
        // Each side is dashed: some but not all of it is drawn.
        int top_ink = 0, left_ink = 0;
        for (int x = left; x <= right; ++x)
            top_ink += image.pixelColor(x, top) == ink;
        for (int y = top; y <= bottom; ++y)
            left_ink += image.pixelColor(left, y) == ink;
        // For inset 0 this asks for more than 26 and fewer than 79 inked pixels on the top side,
        // for inset 3 for more than 24 and fewer than 73.
        EXPECT_GT(top_ink, (right - left) / 3);
        EXPECT_LT(top_ink, right - left);
        EXPECT_GT(left_ink, (bottom - top) / 3);
        EXPECT_LT(left_ink, bottom - top);
    }
}

} // namespace
