/*
 * Checks which page and which field of the known-point properties a number leads to, numbers out
 * of range included. Calls made before buildPages must do nothing; after it the test goes through
 * tables of numbers and reads the outcome from the widgets themselves.
 */
#include "qt/viewer/QtKnownsPropertyWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>

#include "qt/widgets/tests/RqTestApp.h"

namespace {

class QtKnownsPropertyWidgetsTest : public RqWidgetTest
{
};

} // namespace

TEST_F(QtKnownsPropertyWidgetsTest, PagesAndFields)
{
    QtKnownsPropertyWidgets w;
    // Before the pages exist nothing happens.
    w.showPage(1);
    w.setFieldText(KnownPropertyWidgets::X, "1");
    EXPECT_EQ(w.stack, nullptr);

    w.buildPages();
    ASSERT_NE(w.stack, nullptr);
    EXPECT_EQ(w.stack->currentWidget(), w.emptyPage);
    EXPECT_EQ(w.stack->count(), 3);
    EXPECT_EQ(w.distanceField->parentWidget(), w.distancePage);
    EXPECT_EQ(w.xField->parentWidget(), w.xyzPage);
    QStringList labels;
    for (QLabel* label : w.container.findChildren<QLabel*>())
        labels << label->text();
    // Sorted because findChildren follows the object tree, whose order is not what is checked.
    labels.sort();
    EXPECT_EQ(labels, QStringList({"Distance", "X", "Y", "Z"}));

    // Numbers that name no page, such as 5 and -1, fall back to the distance page, while 2 and 3
    // both give the empty one.
    struct PageCase {
        int page;
        QWidget* shown;
    } pages[] = {
        {1, w.xyzPage}, {0, w.distancePage}, {5, w.distancePage}, {-1, w.distancePage},
        {2, w.emptyPage}, {3, w.emptyPage},
    };
    for (const PageCase& c : pages) {
        w.showPage(c.page);
        EXPECT_EQ(w.stack->currentWidget(), c.shown) << c.page;
    }

    // Field 7 falls back to X, which case 0 has already filled; reading "7" there shows that it
    // was written again.
    struct FieldCase {
        int field;
        QLineEdit* edit;
    } fields[] = {
        {0, w.xField}, {1, w.yField}, {2, w.zField}, {3, w.distanceField}, {7, w.xField},
    };
    for (const FieldCase& c : fields) {
        const QString text = QString::number(c.field) + QString::fromUtf8(" \xC3\xBC");
        w.setFieldText(KnownPropertyWidgets::WhichTextField(c.field),
                       RtStr((std::to_string(c.field) + " \xFC").c_str()));
        EXPECT_EQ(c.edit->text(), text) << c.field;
    }
}
