/*
 * Drives a wheel on a live X display and checks its pictures, pointer handling, placement and
 * tear-down. Each test calls build, which puts the wheel in a 300 x 60 shell and hands the
 * fixture's counts to both callbacks; the test then acts through RwTest's pointer calls and reads
 * the wheel's members, its widgets' resources or its pixels. The counts are not reset within a
 * test, so expected totals add up. TearDown deletes the wheel before it destroys the shell, and
 * copes with tests that have already done so.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwThumbWheel.h"

#include <Xm/Form.h>

#include <string>
#include <vector>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// Rows 3 and 12 of a picture, one letter per pixel; they are the same in all four frames.
const char* const shadingRow =
    "-----KKKKKKLLLLLLLNNNNNNNN-----------SSSSSSSSSSSTTTTTTTTTTTTTTTTTTTTTTTSSSSSSSSSSS----------"
    "-NNNNNNNNLLLLLLLKKKKKKK-----";
// Rows 4 to 11, one string per frame. The ridges move by two pixels between frames: the first SL
// pair starts at column 21, 19 and 17 in frames 0 to 2, and at 23 in frame 3, from where frame 0
// carries on at 21.
const char* const ridgeRows[4] = {
    "-----KLKL-K--L--M----SL----SL-----TL-----TL-----TTL-----TTL-----TTL-----TTL------TL-----TL"
    "-----SL----SL----M-K-LKLK-----",
    "-----KLKL-KL--M----SL----SL-----TL-----TL-----TTL-----TTL-----TTL-----TTL------TL-----TL--"
    "---SL----SL----M--LK-LKLK-----",
    "-----KLKL-K-M----SL----SL-----TL-----TL-----TTL-----TTL-----TTL-----TTL------TL-----TL----"
    "-SL----SL----M--L--K-LKLK-----",
    "-----KLKL-K----L--M----SL----SL-----TL-----TL-----TTL-----TTL-----TTL-----TTL------TL-----"
    "TL-----SL----SL----K-LKLK-----",
};

struct Counts {
    int dragEnded = 0;
    int changes = 0;
    int lastValue = 0;
};

void countDragEnd(RuThumbWheel*, void* counts, const RuThumbWheelEvent*)
{
    ++static_cast<Counts*>(counts)->dragEnded;
}

void countChange(RuThumbWheel*, void* counts, const RuThumbWheelEvent* event)
{
    ++static_cast<Counts*>(counts)->changes;
    static_cast<Counts*>(counts)->lastValue = event->value;
}

// The frame on show is the background pixmap of wheelArea, so this resource can be compared with
// the entries of framePixmaps.
Pixmap shownPixmap(const RwThumbWheel& wheel)
{
    Pixmap pixmap = None;
    XtVaGetValues(wheel.wheelArea, XmNbackgroundPixmap, &pixmap, nullptr);
    return pixmap;
}

// One row of a drawable as letters: the first letter of legend whose pixel
// matches, '?' for none.
std::string rowLetters(Drawable drawable, int row, const std::vector<std::pair<char, Pixel>>& legend)
{
    // The image is a copy owned by the caller, hence XDestroyImage below. Reading a window this
    // way needs it to be on screen; a pixmap has no such condition.
    XImage* image = XGetImage(RwTest::display(), drawable, 0, row, 120, 1, AllPlanes, ZPixmap);
    std::string letters;
    for (int x = 0; x < 120; ++x) {
        Pixel p = XGetPixel(image, x, 0);
        char c = '?';
        for (const auto& entry : legend)
            if (entry.second == p) {
                c = entry.first;
                break;
            }
        letters += c;
    }
    XDestroyImage(image);
    return letters;
}

// The products are cut to whole numbers, not rounded: a component of 0.5 with factor 0.8 gives
// 50.8 and so 50. Pixels are compared for equality, so this must agree with the wheel's own
// arithmetic.
Pixel scaled(Widget w, Pixel pixel, float factor)
{
    float r, g, b;
    RwPixelToRGB(w, pixel, &r, &g, &b);
    return RwPixelFromRGB(w, int(r * factor * 127), int(g * factor * 127), int(b * factor * 127));
}

class RwThumbWheelTest : public ::testing::Test
{
protected:
    void build(bool home, int placement = RwThumbWheel::PlaceLeft)
    {
        shell = RwTest::createShell("wheelShell", 300, 60);
        form = RwCreateManagedWidget(XmCreateForm, shell, "form");
        wheel = new RwThumbWheel(home);
        wheel->placement = placement;
        RwArgList args;
        args.attachToForm("LRTB");
        wheel->create(form, "wheelForm", args);
        wheel->manage();
        // Set after create and manage, so that only what happens from here on is counted.
        wheel->dragEnded = {countDragEnd, &counts};
        wheel->valueChanged = {countChange, &counts};
        RwTest::show(shell);
    }
    void TearDown() override
    {
        // A test may have cleared either pointer: delete accepts null, but XtDestroyWidget needs
        // the check.
        delete wheel;
        if (shell != nullptr)
            XtDestroyWidget(shell);
        RwTest::runUntilIdle();
    }

    Widget shell = nullptr;
    Widget form = nullptr;
    RwThumbWheel* wheel = nullptr;
    Counts counts;
};

TEST_F(RwThumbWheelTest, ImagesHaveTheirRowsInColoursDerivedFromTheWheel)
{
    build(true);
    Widget area = wheel->wheelArea;
    Pixel background, topShadow, bottomShadow;
    XtVaGetValues(area, XmNbackground, &background, XmNtopShadowColor, &topShadow,
                  XmNbottomShadowColor, &bottomShadow, nullptr);
    const std::vector<std::pair<char, Pixel>> legend = {
        {'-', background},
        {'T', topShadow},
        {'K', RwStringToPixel(area, "#000000")},
        {'S', scaled(area, topShadow, 0.8f)},
        {'L', scaled(area, bottomShadow, 0.95f)},
        {'M', scaled(area, bottomShadow, 0.9f)},
        {'N', scaled(area, bottomShadow, 1.6f)},
    };
    const std::string dashes(120, '-');
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Pixmap p = wheel->framePixmaps[i];
        // Stops the test on a missing pixmap, since reading None would raise an X error, which by
        // default ends the process.
        ASSERT_NE(p, static_cast<Pixmap>(None));
        EXPECT_EQ(rowLetters(p, 0, legend), dashes);
        EXPECT_EQ(rowLetters(p, 15, legend), dashes);
        EXPECT_EQ(rowLetters(p, 2, legend), "-----" + std::string(110, 'M') + "-----");
        EXPECT_EQ(rowLetters(p, 13, legend), "-----" + std::string(110, 'K') + "-----");
        EXPECT_EQ(rowLetters(p, 3, legend), shadingRow);
        EXPECT_EQ(rowLetters(p, 12, legend), shadingRow);
        for (int row = 4; row <= 11; ++row)
            EXPECT_EQ(rowLetters(p, row, legend), ridgeRows[i]) << "row " << row;
    }
    // The window shows the current image.
    EXPECT_EQ(rowLetters(XtWindow(area), 6, legend), ridgeRows[RuThumbWheel::frameOf(wheel->position)]);
}

TEST_F(RwThumbWheelTest, DraggingWithButtonOneTurnsTheWheelAndHomeBringsBackFifty)
{
    build(true);
    Widget area = wheel->wheelArea;
    RwTest::movePointer(area, 30, 8);
    RwTest::pressButton(1);
    EXPECT_TRUE(wheel->dragging);
    for (int step = 0; step < 3; ++step) {
        // Seven pixels right of the press point. As the pointer returns to 30 each time, every
        // pass is a new movement of 7 and not a repeat of the same place.
        RwTest::movePointer(area, 37, 8);
        // The pointer is put back at the press point after each step.
        Window root, child;
        int rootX, rootY, x = -1, y = -1;
        unsigned mask;
        XQueryPointer(RwTest::display(), XtWindow(area), &root, &child, &rootX, &rootY, &x, &y,
                      &mask);
        EXPECT_EQ(x, 30);
        EXPECT_EQ(y, 8);
    }
    RwTest::releaseButton(1);
    EXPECT_FALSE(wheel->dragging);
    EXPECT_EQ(counts.dragEnded, 1);
    EXPECT_GT(counts.changes, 0);
    const int value = wheel->positionToValue(wheel->position);
    EXPECT_GT(value, 50);
    EXPECT_EQ(counts.lastValue, value);
    // Three steps of 7 pixels make 21, and 21 % 4 selects frame 1.
    EXPECT_EQ(wheel->position, 21);
    EXPECT_EQ(shownPixmap(*wheel), wheel->framePixmaps[21 % 4]);

    RwTest::clickCentre(wheel->homeButton);
    EXPECT_EQ(wheel->positionToValue(wheel->position), 50);
    EXPECT_EQ(wheel->value, 50);
    EXPECT_EQ(shownPixmap(*wheel), wheel->framePixmaps[RuThumbWheel::frameOf(wheel->position)]);
}

TEST_F(RwThumbWheelTest, OnlyButtonOneStartsADragAndOddButtonsEndIt)
{
    build(false);
    Widget area = wheel->wheelArea;
    for (unsigned button : {2u, 3u}) {
        SCOPED_TRACE(button);
        RwTest::movePointer(area, 50, 8);
        RwTest::pressButton(button);
        EXPECT_FALSE(wheel->dragging);
        RwTest::movePointer(area, 70, 8);
        RwTest::releaseButton(button);
        EXPECT_EQ(counts.changes, 0);
    }
    EXPECT_EQ(counts.dragEnded, 1);  // the release of button 3

    RwTest::movePointer(area, 50, 8);
    RwTest::pressButton(1);
    ASSERT_TRUE(wheel->dragging);
    // Releasing button 3 ends a drag that button 1 began, even though button 1 is still down.
    RwTest::pressButton(3);
    RwTest::releaseButton(3);
    EXPECT_FALSE(wheel->dragging);
    EXPECT_EQ(counts.dragEnded, 2);
    // Leaves no button held down on the display for the tests that follow.
    RwTest::releaseButton(1);
}

TEST_F(RwThumbWheelTest, PlacementPutsTheWheelInTheForm)
{
    struct Case {
        bool home;
        int placement;
        int expectedLeft;  // -1: right edge at the form's right side
    };
    // The form is 300 wide, so its middle is 150. The wheel alone starts at 150 - 60 = 90; with
    // the home button the centred group is 16 wider and starts at 82.
    const Case cases[] = {
        {false, RwThumbWheel::PlaceCentre, 150 - 60},
        {true, RwThumbWheel::PlaceCentre, 150 - 68},
        {true, RwThumbWheel::PlaceLeft, 0},
        {false, RwThumbWheel::PlaceRight, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        build(c.home, c.placement);
        // Xt writes through these addresses in the resource's own size, so the variables must be
        // exactly Position and Dimension, not int.
        Position x = 0;
        Dimension width = 0, formWidth = 0;
        XtVaGetValues(wheel->frame, XmNx, &x, XmNwidth, &width, nullptr);
        XtVaGetValues(wheel->form, XmNwidth, &formWidth, nullptr);
        ASSERT_EQ(formWidth, 300);
        if (c.expectedLeft >= 0)
            EXPECT_EQ(x, c.expectedLeft);
        else
            EXPECT_EQ(x + width, formWidth);
        EXPECT_EQ(wheel->homeButton != nullptr, c.home);
        if (c.home) {
            Position hx = 0;
            XtVaGetValues(wheel->homeButton, XmNx, &hx, nullptr);
            EXPECT_EQ(hx, x + width);
        }
        // Each case builds afresh, so the old wheel and shell go first; the nulls keep TearDown
        // from freeing them again.
        delete wheel;
        wheel = nullptr;
        XtDestroyWidget(shell);
        shell = nullptr;
        RwTest::runUntilIdle();
    }
}

TEST_F(RwThumbWheelTest, DestroyingAnAncestorFirstLeavesNothingToDestroy)
{
    build(true);
    // The reverse of TearDown's order: the widgets go while the wheel object lives on, and it must
    // drop its pointers to them before it is deleted.
    XtDestroyWidget(shell);
    shell = nullptr;
    RwTest::runUntilIdle();
    EXPECT_EQ(wheel->form, nullptr);
    EXPECT_EQ(wheel->wheelArea, nullptr);
    EXPECT_EQ(wheel->homeButton, nullptr);
    wheel->showFrame(2);  // no widget left to touch
}

}  // namespace
