/*
 * Checks a tool button that shows its on state by darkening its own button colour. Clicks and a
 * call from code must both change the palette and emit the state signal, one signal for each
 * change.
 */
#include <QSignalSpy>
#include <QTest>

#include "qt/widgets/RqToolToggle.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

class RqToolToggleTest : public RqWidgetTest
{
};

TEST_F(RqToolToggleTest, ItDarkensWhileOnAndComesBackExactly)
{
    RqToolToggle toggle;
    toggle.setText("H");
    QColor original = toggle.palette().color(QPalette::Button);
    ASSERT_TRUE(RqShowAndWait(&toggle));
    QSignalSpy states(&toggle, &RqToolToggle::stateChanged);
    EXPECT_TRUE(toggle.isCheckable());

    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    // All three colour groups must change, or the button would look off when its window loses
    // focus or it is disabled. The factor 135 divides the brightness by 1.35.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(original.darker(135), toggle.palette().color(group, QPalette::Button));
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.isChecked());
    // Compared with the colour saved at the start, since brightening the dark one again could miss
    // it through rounding.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(original, toggle.palette().color(group, QPalette::Button));

    ASSERT_EQ(2, states.count());
    EXPECT_TRUE(states.at(0).at(0).toBool());
    EXPECT_FALSE(states.at(1).at(0).toBool());
    // Set from code, it looks and reports the same.
    toggle.setChecked(true);
    EXPECT_EQ(3, states.count());
    EXPECT_EQ(original.darker(135), toggle.palette().color(QPalette::Button));
}

} // namespace
