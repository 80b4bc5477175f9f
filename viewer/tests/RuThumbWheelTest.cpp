/*
 * Drives the wheel and its text companion without a screen, through subclasses whose overrides
 * write down what they are told to show. A test calls pointerPressed, pointerMoved and
 * pointerReleased in the order a mouse would, then compares the recorded warps, images and
 * callbacks with exact lists. The callbacks of a wheel go into one shared log, which take()
 * empties, so a check sees just what happened since the last one. The text tests hold a wheel
 * inside the text object and drag that, so text, raw value and wheel position are checked against
 * each other.
 */
#include <cfloat>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/RuThumbWheel.h"

namespace {

// A wheel that records what it is asked to show.
class FakeWheel : public RuThumbWheel
{
public:
    // homeButtonVisible belongs to the base class, and a bare wheel already has it true before
    // this is called.
    void setHomeButtonVisible(bool visible) override { homeButtonVisible = visible; }
    void showPointer(bool shown) override { pointerShown.push_back(shown); }
    void warpPointer(int x, int y) override { warps.push_back({x, y}); }
    void showFrame(int f) override { frames.push_back(f); }

    // A drag gives false at the press and true at the release.
    std::vector<bool> pointerShown;
    std::vector<std::pair<int, int>> warps;
    // An image that is already showing is not asked for again, so an update without movement adds
    // nothing here.
    std::vector<int> frames;
};

// Every wheel callback, as reason:value:delta (with "s", "c", "a" for the
// modifiers of a change).
struct EventLog {
    // In the expected strings reason 1 is a drag's start, 2 a change during it, 3 its end, and 0 a
    // value that was set. log is the pointer that attach() stored beside the function.
    static void record(RuThumbWheel*, void* log, const RuThumbWheelEvent* e)
    {
        std::string text = std::to_string(e->reason) + ":" + std::to_string(e->value) + ":" +
                           std::to_string(e->delta);
        if (e->shift)
            text += "s";
        if (e->control)
            text += "c";
        if (e->alt)
            text += "a";
        static_cast<EventLog*>(log)->events.push_back(text);
    }
    // The four callbacks share one function, so their relative order shows in the log. The wheel
    // keeps this object's address, so the log has to stay in place while the wheel can still call
    // it.
    void attach(RuThumbWheel& wheel)
    {
        wheel.dragStarted = {record, this};
        wheel.valueChanged = {record, this};
        wheel.dragEnded = {record, this};
        wheel.valueSet = {record, this};
    }
    // Moving the vector out leaves the member empty, which starts the next check afresh.
    std::vector<std::string> take() { return std::move(events); }

    std::vector<std::string> events;
};

typedef std::vector<std::string> Events;

// Equal ends switch the range off, and a pixel then counts as one unit unless unitsPer300 says
// otherwise.
void makeUnbounded(RuThumbWheel& wheel)
{
    wheel.maximum = wheel.minimum = 1;
}

TEST(RuThumbWheelTest, StartsAtFiftyInTheMiddleOfItsRange)
{
    FakeWheel w;
    EXPECT_EQ(50, w.value);
    EXPECT_EQ(50, w.homeValue);
    EXPECT_EQ(0, w.position);
    EXPECT_EQ(0, w.dragStartPosition);
    EXPECT_EQ(0, w.frame);
    EXPECT_TRUE(w.homeButtonVisible);
    EXPECT_TRUE(w.hasRange());
}

TEST(RuThumbWheelTest, PositionsAndValues)
{
    FakeWheel ranged;
    const int rangedPairs[][2] = {{0, -62}, {50, 0}, {100, 62}, {25, -31}, {75, 31}};
    // Each pair is checked both ways. The middle value 50 is pixel 0 and the ends are 62 pixels
    // off, so 75, halfway from the middle to the top, is pixel 31.
    for (const auto& p : rangedPairs) {
        EXPECT_EQ(p[1], ranged.valueToPosition(p[0])) << p[0];
        EXPECT_EQ(p[0], ranged.positionToValue(p[1])) << p[1];
    }

    FakeWheel unbounded;
    makeUnbounded(unbounded);
    EXPECT_FALSE(unbounded.hasRange());
    for (int v : {-301, -1, 0, 17, 1000})
        EXPECT_EQ(v, unbounded.valueToPosition(v));

    // Two units per pixel: halves of a pixel round up, also below zero.
    unbounded.unitsPer300 = 600;
    // 600 units per 300 pixels make 3 units 1.5 pixels, which rounds to 2, while -1.5 rounds up to
    // -1. The way back is exact: -3 pixels are -6 units.
    EXPECT_EQ(2, unbounded.valueToPosition(3));
    EXPECT_EQ(-1, unbounded.valueToPosition(-3));
    EXPECT_EQ(-6, unbounded.positionToValue(-3));

    // A wheel without travel has no range either.
    FakeWheel still;
    still.travelDegrees = 0;
    EXPECT_FALSE(still.hasRange());
}

TEST(RuThumbWheelTest, DegenerateSettingsGiveNumbersNotOverflow)
{
    FakeWheel w;
    w.travelDegrees = 2; // no pixels between the ends
    // With no pixels to divide by, a positive position saturates, while position 0 gives 0 and not
    // the middle value 50.
    EXPECT_EQ(INT_MAX, w.positionToValue(5));
    EXPECT_EQ(0, w.positionToValue(0));
    w.travelDegrees = 150;
    w.minimum = INT_MIN;
    w.maximum = INT_MAX;
    // The span of this range does not fit an int, so the conversion must compute it in a wider
    // type to put the top at pixel 62.
    EXPECT_EQ(62, w.valueToPosition(INT_MAX));
    FakeWheel u;
    makeUnbounded(u);
    // The extremes must come back unchanged; a float on the way would turn INT_MAX into
    // 2147483648.
    EXPECT_EQ(INT_MAX, u.valueToPosition(INT_MAX));
    EXPECT_EQ(INT_MIN, u.valueToPosition(INT_MIN));
    u.unitsPer300 = 0;
    // At zero units per 300 pixels no distance reaches one unit, so the result saturates.
    EXPECT_EQ(INT_MAX, u.valueToPosition(1));
}

TEST(RuThumbWheelTest, FrameCyclesThroughFourImages)
{
    // Negative positions count down through the same cycle: -1 must give 3, where a plain -1 % 4
    // in C++ gives -1.
    const int frames[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {7, 3},
                             {-1, 3}, {-2, 2}, {-3, 1}, {-4, 0}, {-5, 3}};
    for (const auto& f : frames)
        EXPECT_EQ(f[1], RuThumbWheel::frameOf(f[0])) << f[0];
}

TEST(RuThumbWheelTest, UnboundedDragFollowsThePointerAcrossWarps)
{
    FakeWheel w;
    makeUnbounded(w);
    EventLog log;
    log.attach(w);

    // The press point is where the pointer is sent back to after a motion, so later offsets are
    // measured from x = 10.
    w.pointerPressed(10, 5);
    // The event carries 0, the value of position 0 without a range, not the 50 the wheel started
    // with.
    EXPECT_EQ(Events{"1:0:0"}, log.take());
    EXPECT_EQ(std::vector<bool>{false}, w.pointerShown);
    EXPECT_TRUE(w.dragging);
    EXPECT_TRUE(w.pressed);

    // The first flag tells that the button is down; Shift, Control and Alt follow. From 10 to 27
    // is 17 pixels, hence value 17 and image 17 mod 4 = 1.
    w.pointerMoved(true, false, false, false, 27, 5);
    EXPECT_EQ(Events{"2:17:17"}, log.take());
    EXPECT_EQ(17, w.position);
    ASSERT_EQ(1u, w.warps.size());
    EXPECT_EQ(std::make_pair(10, 5), w.warps[0]);
    EXPECT_EQ(std::vector<int>{1}, w.frames);

    // The motion the warp caused changes nothing.
    w.pointerMoved(true, false, false, false, 10, 5);
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(1u, w.warps.size());

    // The offset keeps accumulating from the press point.
    w.pointerMoved(true, true, false, false, 12, 5);
    // 12 is 2 pixels right of the press point, added to the 17 already gathered.
    EXPECT_EQ(Events{"2:19:2s"}, log.take());
    // Off the press point but no farther in x: warped, not moved.
    w.pointerMoved(true, false, true, true, 10, 7);
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(3u, w.warps.size());
    EXPECT_EQ(19, w.position);

    w.pointerReleased();
    // A release first sets the value, then ends the drag. The extra parentheses keep the comma
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ((Events{"0:19:0", "3:19:0"}), log.take());
    EXPECT_EQ((std::vector<bool>{false, true}), w.pointerShown);
    EXPECT_FALSE(w.dragging);
    EXPECT_FALSE(w.pressed);
}

TEST(RuThumbWheelTest, RangedDragStopsAtTheEnds)
{
    FakeWheel w;
    EventLog log;
    log.attach(w);
    w.pointerPressed(0, 0);
    log.take();
    w.pointerMoved(true, false, false, false, 100, 0);
    // The 100 pixels are cut to the 62 up to the end, so the value goes from 50 to 100 and the
    // delta is 50.
    EXPECT_EQ(Events{"2:100:50"}, log.take());
    EXPECT_EQ(62, w.position);
    // Further on in the same direction: nothing.
    w.pointerMoved(true, false, false, false, 0, 0);
    w.pointerMoved(true, false, false, false, 5, 0);
    EXPECT_TRUE(log.take().empty());
    // Back down past the other end.
    w.pointerMoved(true, false, false, false, -300, 0);
    // 300 pixels are more than the 124 between the ends, so the wheel stops at -62 and the delta
    // is 0 - 100.
    EXPECT_EQ(Events{"2:0:-100"}, log.take());
    EXPECT_EQ(-62, w.position);
}

TEST(RuThumbWheelTest, MotionWithoutButtonEndsTheDrag)
{
    FakeWheel w;
    EventLog log;
    log.attach(w);
    // Before any press.
    w.pointerMoved(true, false, false, false, 20, 0);
    EXPECT_TRUE(log.take().empty());

    w.pointerPressed(0, 0);
    log.take();
    // A motion with the button up ends the drag although no release was seen.
    w.pointerMoved(false, false, false, false, 20, 0);
    EXPECT_FALSE(w.dragging);
    // Button down again does not resume it; a new press is needed. The log stays empty over both
    // motions, so a drag ended this way reports neither a set value nor an end.
    w.pointerMoved(true, false, false, false, 20, 0);
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(0, w.position);
    EXPECT_TRUE(w.warps.empty());
}

TEST(RuThumbWheelTest, ReleaseWithoutDragStillReports)
{
    FakeWheel w;
    EventLog log;
    log.attach(w);
    w.pointerReleased();
    EXPECT_EQ((Events{"0:50:0", "3:50:0"}), log.take());
}

TEST(RuThumbWheelTest, UpdateFromValueAndGoHome)
{
    FakeWheel w;
    EventLog log;
    log.attach(w);

    // Writing the member alone moves nothing; updateFromValue() turns it into position 62, and 62
    // mod 4 gives image 2.
    w.value = 100;
    w.updateFromValue();
    EXPECT_EQ(62, w.position);
    EXPECT_EQ(std::vector<int>{2}, w.frames);
    EXPECT_EQ(Events{"0:100:0"}, log.take());
    // Unchanged: no image, but the value is set again.
    w.updateFromValue();
    EXPECT_EQ(std::vector<int>{2}, w.frames);
    EXPECT_EQ(Events{"0:100:0"}, log.take());

    w.goHome();
    EXPECT_EQ(0, w.position);
    EXPECT_EQ(50, w.value);
    EXPECT_EQ((std::vector<int>{2, 0}), w.frames);
    EXPECT_EQ(Events{"0:50:0"}, log.take());

    // goHome() reads homeValue at the call, so a changed home takes effect at once: 75 is pixel
    // 31.
    w.homeValue = 75;
    w.goHome();
    EXPECT_EQ(31, w.position);
    EXPECT_EQ(Events{"0:75:0"}, log.take());
}

// ---- thumb-wheel text ----

class FakeText : public RuThumbWheelText
{
public:
    // With create false the object stands for one whose widgets do not exist yet, so that values
    // can be set before build().
    explicit FakeText(const RuThumbWheelTextParams& params, bool create = true)
        : RuThumbWheelText(params), created(false)
    {
        if (create)
            build();
    }
    // What a front end does when it creates its widgets.
    void build()
    {
        created = true;
        // The range goes first, because valueToPosition() would otherwise scale the raw value to
        // the ends of the range instead of giving one pixel per unit.
        makeUnbounded(w);
        w.position = w.valueToPosition(rawValue);
        w.setHomeButtonVisible(false);
        connectWheel(this, &w);
        // The counters are passed by address, so a FakeText must not be copied or moved once
        // built.
        valueChanged = {count, &changes};
        dragEnded = {count, &dragEnds};
    }

    RuWidget widget() override { return RuWidget(this); }
    bool isCreated() const override { return created; }
    RuThumbWheel* wheel() override { return &w; }
    const RuThumbWheel* wheel() const override { return &w; }
    void setText(const RtStr& text) override { field = text.c_str(); }
    // The tests rely on the parser taking leading blanks, as in "  12", and refusing the whole of
    // "7.5" or "abc".
    bool readInt(int* out) override { return RtStr(field.c_str()).toInt(*out); }
    bool readFloat(float* out) override { return RtStr(field.c_str()).toFloat(*out); }
    void setLabel(const RtStr& text) override { label = text; }

    // Drags the wheel by dx pixels from where it stands.
    void drag(int dx, bool shift = false, bool control = false)
    {
        // Offsets count from the press point, so the 100 itself has no effect. One motion carries
        // the whole distance, which makes at most one change per drag.
        w.pointerPressed(100, 0);
        w.pointerMoved(true, shift, control, false, 100 + dx, 0);
        w.pointerReleased();
    }

    static void count(RuThumbWheelText*, void* n) { ++*static_cast<int*>(n); }

    FakeWheel w;
    bool created;
    std::string field;
    int changes = 0;
    int dragEnds = 0;
};

// The raw value is the number times ten to the power d: with 2 decimals, 2.5 is held as 250.
RuThumbWheelTextParams withDecimals(int d)
{
    RuThumbWheelTextParams p;
    p.label = "Size";
    p.decimals = d;
    return p;
}

TEST(RuThumbWheelTextTest, ConstructionDefaults)
{
    // Braces are needed here: with round ones the line would declare a function.
    FakeText t{RuThumbWheelTextParams()};
    EXPECT_TRUE(t.integerMode);
    EXPECT_EQ(0, t.decimals);
    EXPECT_EQ(0, t.rawValue);
    EXPECT_EQ(16773411, t.tag);
    EXPECT_EQ(INT_MIN, t.minRaw);
    EXPECT_EQ(INT_MAX, t.maxRaw);
    EXPECT_FALSE(t.w.homeButtonVisible);
    FakeText d(withDecimals(2));
    // A non-zero number of decimals is what turns integer mode off.
    EXPECT_FALSE(d.integerMode);
    EXPECT_EQ(2, d.decimals);
}

TEST(RuThumbWheelTextTest, TypedTextIsAppliedAndNormalised)
{
    FakeText t(withDecimals(2));
    t.field = "2.5";
    t.applyText();
    // 2.5 becomes raw 250, and the field is rewritten with both decimals. The wheel and its anchor
    // move along, so the next drag continues from here.
    EXPECT_EQ(250, t.rawValue);
    EXPECT_EQ(250, t.wheelAnchor);
    EXPECT_EQ("2.50", t.field);
    EXPECT_EQ(250, t.w.position);
    EXPECT_EQ(1, t.changes);
    EXPECT_FLOAT_EQ(2.5f, t.floatValue());

    FakeText i{RuThumbWheelTextParams()};
    i.minRaw = 0;
    i.maxRaw = 10;
    i.field = "  12";
    i.applyText();
    // 12 is cut to maxRaw, and the field shows the cut value.
    EXPECT_EQ(10, i.rawValue);
    EXPECT_EQ("10", i.field);
    // With noClamp the limits no longer apply to typed text, so -3 passes below minRaw.
    i.noClamp = true;
    i.field = "-3";
    i.applyText();
    EXPECT_EQ(-3, i.rawValue);
}

TEST(RuThumbWheelTextTest, TextThatIsNoNumberRestoresTheValue)
{
    FakeText d(withDecimals(2));
    d.setFloatValue(1.25f);
    d.field = "abc";
    d.applyText();
    EXPECT_EQ("1.25", d.field);
    EXPECT_EQ(125, d.rawValue);
    // Neither the setter nor refused text reports a change.
    EXPECT_EQ(0, d.changes);

    FakeText i{RuThumbWheelTextParams()};
    i.setIntValue(7);
    i.field = "7.5";
    i.applyText();
    EXPECT_EQ("7", i.field);
    EXPECT_EQ(0, i.changes);
}

TEST(RuThumbWheelTextTest, WheelStepsTheRawValue)
{
    FakeText t(withDecimals(2));
    t.setFloatValue(2.5f);
    t.drag(3);
    // One pixel is one raw unit, here a hundredth, so 3 pixels turn 2.50 into 2.53.
    EXPECT_EQ(253, t.rawValue);
    EXPECT_EQ("2.53", t.field);
    EXPECT_EQ(1, t.changes);
    EXPECT_EQ(1, t.dragEnds);
    t.drag(-17);
    EXPECT_EQ(236, t.rawValue);

    // Shift or Control alone multiply; both together do not.
    t.shiftMultiplier = 10;
    t.controlMultiplier = 100;
    // One pixel with Shift adds 10 (236 to 246), with Control 100 (to 346), with both just 1 (to
    // 347).
    t.drag(1, true, false);
    EXPECT_EQ(246, t.rawValue);
    t.drag(1, false, true);
    EXPECT_EQ(346, t.rawValue);
    t.drag(1, true, true);
    EXPECT_EQ(347, t.rawValue);
}

TEST(RuThumbWheelTextTest, WholeStepsMoveInUnitsAndEndOnAWholeNumber)
{
    FakeText t(withDecimals(2));
    t.wholeSteps = true;
    t.setFloatValue(2.5f);
    EXPECT_EQ("3", t.field); // halves go up
    t.w.pointerPressed(0, 0);
    t.w.pointerMoved(true, false, false, false, 1, 0);
    // The drag starts from the raw 250 and not from the 3 on show; one pixel is now a whole unit
    // of 100 raw, hence 350. The release then rounds 3.5 up to 4.
    EXPECT_EQ(350, t.rawValue);
    t.w.pointerReleased();
    EXPECT_EQ(400, t.rawValue);
    EXPECT_EQ("4", t.field);
}

TEST(RuThumbWheelTextTest, RangeRuleOfTheWheel)
{
    FakeText t{RuThumbWheelTextParams()};
    t.minRaw = 0;
    t.maxRaw = 10;
    t.setIntValue(8);
    t.drag(5);
    // 8 + 5 = 13 is cut to 10. The second drag would leave the range again, so it changes nothing
    // and reports nothing.
    EXPECT_EQ(10, t.rawValue);
    int changes = t.changes;
    t.drag(5);
    EXPECT_EQ(10, t.rawValue);
    EXPECT_EQ(changes, t.changes);

    // Already below the range: lower is refused, higher taken as it is.
    t.setIntValue(-5);
    // setIntValue() took -5 without clamping. From there -6 is refused, -3 is accepted although
    // still below 0, and 7 is back inside.
    t.drag(-1);
    EXPECT_EQ(-5, t.rawValue);
    t.drag(2);
    EXPECT_EQ(-3, t.rawValue);
    t.drag(10);
    EXPECT_EQ(7, t.rawValue);
    // And mirrored above it.
    t.setIntValue(15);
    t.drag(1);
    EXPECT_EQ(15, t.rawValue);
    t.drag(-2);
    EXPECT_EQ(13, t.rawValue);
}

TEST(RuThumbWheelTextTest, ValuesBeforeTheWidgetsAreShownBySync)
{
    FakeText t(withDecimals(1), false);
    t.setFloatValue(-2.25f);
    EXPECT_EQ(-22, t.rawValue); // -22.5 rounds up
    EXPECT_EQ("", t.field);
    t.build();
    // build() has placed the wheel already, so the position is spoilt here to show that
    // syncWheel() restores it.
    t.w.position = 0;
    t.syncWheel();
    EXPECT_EQ("-2.2", t.field);
    EXPECT_EQ(-22, t.w.position);
    EXPECT_TRUE(t.w.frames.empty()); // placed, not turned
}

TEST(RuThumbWheelTextTest, LargestFloatMeansNoLimit)
{
    FakeText t(withDecimals(2));
    t.setFloatValue(FLT_MAX);
    // FLT_MAX times 100 does not fit an int, so the raw value saturates, and floatValue() maps
    // that extreme back to FLT_MAX.
    EXPECT_EQ(INT_MAX, t.rawValue);
    EXPECT_EQ(FLT_MAX, t.floatValue());
    RtStr expected;
    expected.format("%.2f", double(FLT_MAX));
    // The text comes from FLT_MAX too, not from INT_MAX / 100, which would read 21474836.47.
    EXPECT_EQ(expected.c_str(), t.field);
    t.setFloatValue(-FLT_MAX);
    EXPECT_EQ(INT_MIN, t.rawValue);
    EXPECT_EQ(-FLT_MAX, t.floatValue());

    FakeText i{RuThumbWheelTextParams()};
    i.setFloatValue(FLT_MAX);
    EXPECT_EQ(INT_MAX, i.rawValue);
    // In integer mode the saturated integer itself is shown.
    EXPECT_EQ(std::to_string(INT_MAX), i.field);
}

} // namespace
