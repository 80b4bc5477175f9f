/*
 * Checks how a floor dialog writes its values into a RagFloor and how its automatic sizing options
 * map to the index of a choice. A fake subclass stands in for the real controls: its getters
 * return public fields, so a test sets the fields, calls the base class's logic and looks at the
 * floor or at the recorded indexes. Surface sizes are in feet in the dialog and in inches on the
 * floor, centred on zero. The tests share no state, as each builds its own dialog.
 */
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagFloor.h"
#include "viewer/RaguFloorDialog.h"

namespace {

// A dialog that shows fixed values; its choice records every index set.
class FakeFloorDialog : public RaguFloorDialog
{
public:
    class FakeWidgets : public Widgets
    {
    public:
        void setOffsetLabel(int, const RtStr&) override {}
        int automaticSizingIndex() const override { return index; }
        // Only calls through this setter are recorded; a test that writes index directly leaves
        // indexesSet as it was.
        void setAutomaticSizingIndex(int i) override
        {
            index = i;
            indexesSet.push_back(i);
        }

        int index = 0;
        std::vector<int> indexesSet;
    };

    bool isCreated() const override { return true; }
    void setFromFloor(const RagFloor&) override {}
    bool displaySurface() const override { return surface; }
    bool displayGrid() const override { return grid; }
    void setSurfaceSize(int feet) override { width = depth = feet; }
    int surfaceWidth() const override { return width; }
    int surfaceDepth() const override { return depth; }
    void setSurfaceWidth(int feet) override { width = feet; }
    void setSurfaceDepth(int feet) override { depth = feet; }
    int gridSpacing() const override { return spacing; }
    int32_t surfaceColor() const override { return surfaceRgb; }
    int32_t gridColor() const override { return gridRgb; }
    float rightOffset() const override { return right; }
    float upOffset() const override { return up; }
    float forwardOffset() const override { return forward; }
    void show() override {}
    Widgets& widgets() override { return w; }
    const Widgets& widgets() const override { return w; }

    bool surface = false;
    bool grid = true;
    int width = 75;
    int depth = 75;
    // Goes to the floor unscaled, unlike width and depth, which are multiplied by 12.
    int spacing = 12;
    int32_t surfaceRgb = 0xff0000;
    int32_t gridRgb = 0x00ff00;
    float right = 1.5f;
    float up = -2.25f;
    float forward = 30.0f;
    FakeWidgets w;
};

// A floor whose every value differs from what the dialog shows.
void scramble(RagFloor& floor)
{
    // Both flags are the opposite of the fake's defaults, so a flag that applyTo leaves alone
    // fails the test.
    floor.drawSurface = true;
    floor.drawGrid = false;
    floor.surfaceColor = 0x123456;
    floor.gridColor = 0x654321;
    floor.offsetA = floor.offsetB = floor.up_offset = 99.0f;
    floor.minA = floor.minB = -1.0f;
    floor.maxA = floor.maxB = 1.0f;
    floor.gridSpacing = 3.0f;
}

TEST(RaguFloorDialogTest, ApplyCopiesTheDialogIntoYUpAndZUpFloors)
{
    FakeFloorDialog dialog;
    for (bool zUp : {false, true}) {
        SCOPED_TRACE(zUp ? "z up" : "y up");
        RagFloor floor;
        if (zUp)
            floor.setZUp();
        // Runs after setZUp and leaves upAxis alone, so the check of the axis below still sees the
        // floor's own setting.
        scramble(floor);
        dialog.applyTo(floor);
        // 75 feet are 900 inches, half on each side of zero: -450 to 450.
        EXPECT_FLOAT_EQ(-450.0f, floor.minA);
        EXPECT_FLOAT_EQ(450.0f, floor.maxA);
        EXPECT_FLOAT_EQ(-450.0f, floor.minB);
        EXPECT_FLOAT_EQ(450.0f, floor.maxB);
        EXPECT_FLOAT_EQ(12.0f, floor.gridSpacing);
        EXPECT_FALSE(floor.drawSurface);
        EXPECT_TRUE(floor.drawGrid);
        EXPECT_EQ(0xff0000, floor.surfaceColor);
        EXPECT_EQ(0x00ff00, floor.gridColor);
        EXPECT_FLOAT_EQ(1.5f, floor.offsetA);
        EXPECT_FLOAT_EQ(-2.25f, floor.up_offset);
        EXPECT_FLOAT_EQ(30.0f, floor.offsetB);
        EXPECT_EQ(zUp ? 2 : 1, floor.upAxis);  // axis roles stay the floor's
    }
}

TEST(RaguFloorDialogTest, WidthRunsAlongTheFirstPlaneAxisAndDepthAlongTheSecond)
{
    FakeFloorDialog dialog;
    // Unequal sizes show a swap of the axes: 10 feet give 60 inches each way, 25 feet give 150.
    dialog.width = 10;
    dialog.depth = 25;
    dialog.spacing = 7;
    RagFloor floor;
    dialog.applyTo(floor);
    EXPECT_FLOAT_EQ(-60.0f, floor.minA);
    EXPECT_FLOAT_EQ(60.0f, floor.maxA);
    EXPECT_FLOAT_EQ(-150.0f, floor.minB);
    EXPECT_FLOAT_EQ(150.0f, floor.maxB);
    EXPECT_FLOAT_EQ(7.0f, floor.gridSpacing);

    // Sizes whose inches do not fit an int still give the centred surface.
    dialog.width = 2000000000;
    // 2000000000 feet are 24e9 inches, beyond a 32-bit int, so the arithmetic must not be done in
    // int; half of it is 12e9.
    dialog.applyTo(floor);
    EXPECT_FLOAT_EQ(-12.0e9f, floor.minA);
    EXPECT_FLOAT_EQ(12.0e9f, floor.maxA);
}

TEST(RaguFloorDialogTest, WithoutOptionsThereIsNoChoice)
{
    FakeFloorDialog dialog;
    // Index 0 looks like a valid choice, yet with an empty option list it must read as null.
    dialog.w.index = 0;
    EXPECT_FALSE(dialog.automaticSizing());
    dialog.selectAutomaticSizing(RtNullable<int>(5));
    dialog.selectAutomaticSizing(RtNullable<int>());
    dialog.setAutomaticSizingOff();
    // Even turning the sizing off sets no index while the list is empty.
    EXPECT_TRUE(dialog.w.indexesSet.empty());
}

TEST(RaguFloorDialogTest, OptionsAreChosenByValueWithOffAfterThem)
{
    FakeFloorDialog dialog;
    dialog.automaticSizingOptions.append({"A", 5});
    dialog.automaticSizingOptions.append({"B", 7});

    struct Case {
        int index;
        bool isNull;
        int value;
    };
    // With two options, 0 and 1 are their positions and 2, the option count, is off; -1 and 3 lie
    // outside the choice and also read as null.
    const Case cases[] = {{0, false, 5}, {1, false, 7}, {2, true, 0}, {-1, true, 0}, {3, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        dialog.w.index = c.index;
        RtNullable<int> chosen = dialog.automaticSizing();
        EXPECT_EQ(c.isNull, chosen.isNull);
        // The value is read only when there is one; the 0 in the null cases is a filler.
        if (!c.isNull) {
            EXPECT_EQ(c.value, *chosen);
        }
    }

    dialog.w.indexesSet.clear();
    dialog.selectAutomaticSizing(RtNullable<int>(7));
    EXPECT_EQ(std::vector<int>{1}, dialog.w.indexesSet);
    // No option has the value 9, so the choice stays where it was and nothing is recorded.
    dialog.selectAutomaticSizing(RtNullable<int>(9));
    EXPECT_EQ(std::vector<int>{1}, dialog.w.indexesSet);
    dialog.selectAutomaticSizing(RtNullable<int>());
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((std::vector<int>{1, 2}), dialog.w.indexesSet);
    // Moves the choice away from off first, so that the 2 expected below can only come from the
    // call.
    dialog.w.index = 0;
    dialog.setAutomaticSizingOff();
    EXPECT_EQ(2, dialog.w.index);

    // The first option with an equal value wins.
    dialog.automaticSizingOptions.append({"C", 5});
    // The values are now 5, 7, 5 and the index is still 2, so ending at 0 shows both that the
    // choice moved and that the earlier match was taken.
    dialog.selectAutomaticSizing(RtNullable<int>(5));
    EXPECT_EQ(0, dialog.w.index);
}

} // namespace
