// stagemap-qt as a user meets it: started on a screen of its own, worked
// with real pointer and keys from outside, judged by what it shows, writes
// and returns.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagSceneManip.h"
#include "animgraphics/tests/RagTestSceneManip.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "viewer/Cameras.h"
#include "viewer/MainDrawable.h"
#include "viewer/tests/FakeView3D.h"
#include "viewer/tests/PictureCheck.h"
#include "viewer/tests/StartUpEyes.h"
#include "viewer/tests/TestDisplay.h"
#include "viewer/tests/TestProgram.h"
#include "viewer/tests/TestSwaps.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Places in the main window at its first size on the 1600 x 1200 screen.
const int listItem1[2] = {80, 78};
const int nameField[2] = {151, 562};
const int txField[2] = {71, 592};
const int tyField[2] = {195, 592};
const TestRect sceneView{270, 30, 1000, 740};
// The File menu, open below its title.
const int fileMenu[2] = {20, 10};
const int saveAsItem[2] = {100, 300};
const int exitItem[2] = {50, 327};
// Rows of the open File menu: where the labels are written.
const TestRect openCalibrationRow{34, 36, 160, 16};
const TestRect removeReferenceRow{34, 111, 200, 16};
const TestRect saveCalibrationRow{34, 267, 110, 16};

class StageMapQtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.open()) << display.error();
        ASSERT_FALSE(program.root().empty()) << program.error();
        // In a sanitizer build the program is checked for memory errors, not
        // for leaks: deleting the application unloads Qt's platform plugin
        // with Mesa, and libdbus keeps its globals, which leaves allocations
        // in modules LSan can no longer name. The objects of the viewer are
        // leak-checked in QtView3DTest.
        const char* asan = std::getenv("ASAN_OPTIONS");
        program.setEnv("ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                           "detect_leaks=0");
        sample = program.root() + "/stage.cal";
        WriteAll(sample, ReadAll(SAMPLE_CAL));
        ASSERT_FALSE(ReadAll(sample).empty());
    }

    bool start(const std::vector<std::string>& args)
    {
        const bool started = program.start(STAGEMAP_QT, args);
        EXPECT_TRUE(started) << program.error();
        return started;
    }

    // The field's whole text after a triple click, as the field offers it
    // in the PRIMARY selection.
    std::string fieldText(Window window, const int at[2])
    {
        TestSleepMs(300);
        for (int i = 0; i < 3; ++i)
            display.click(window, at[0], at[1]);
        TestSleepMs(100);
        std::string text;
        display.primarySelection(text);
        return text;
    }

    // The scene view fills the window's lower right corner with its black
    // background: from there as far left and up as the black goes.
    TestRect sceneViewIn(const TestImage& shot, Window window)
    {
        TestRect w;
        if (!display.windowRect(window, w))
            return {};
        const int right = std::min(w.x + w.width, shot.width()) - 1;
        const int bottom = std::min(w.y + w.height, shot.height()) - 1;
        int left = right, top = bottom;
        while (left > w.x && shot.pixel(left - 1, bottom) == 0)
            --left;
        while (top > w.y && shot.pixel(right, top - 1) == 0)
            --top;
        return {left, top, right - left + 1, bottom - top + 1};
    }

    // Dark pixels: label text in a menu row that is enabled.
    int darkPixels(const TestRect& rect)
    {
        const TestImage shot = display.screenshot();
        int n = 0;
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            for (int x = rect.x; x < rect.x + rect.width; ++x) {
                const uint32_t p = shot.pixel(x, y);
                n += ((p >> 16) & 0xFF) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50;
            }
        return n;
    }

    void saveShot(const std::string& name)
    {
        display.screenshot().savePng(std::string(::testing::TempDir()) + name);
    }

    bool waitForFile(const std::string& path, int timeoutMs)
    {
        for (long long end = TestNowMs() + timeoutMs; TestNowMs() < end; TestSleepMs(50))
            if (!ReadAll(path).empty())
                return true;
        return false;
    }

    // Saves through File > Save Calibration As...; the dialog's offer to
    // make the missing workspace directory is declined.
    bool saveAs(Window window, const std::string& path)
    {
        if (!display.click(window, fileMenu[0], fileMenu[1]))
            return false;
        TestSleepMs(300);
        if (!display.click(window, saveAsItem[0], saveAsItem[1]))
            return false;
        if (Window question = display.waitForWindowByName("Question", 3000)) {
            display.focus(question);
            display.key("Return");
        }
        const Window dialog = display.waitForWindowByName("Save Calibration As");
        if (!dialog) {
            saveShot("StageMapQtTest-nodialog.png");
            return false;
        }
        display.focus(dialog);
        display.key("ctrl+a");
        display.type(path + "\n");
        if (waitForFile(path, 5000))
            return true;
        saveShot("StageMapQtTest-notsaved.png");
        return false;
    }

    TestDisplay display;
    TestProgram program;
    std::string sample;
};

TEST_F(StageMapQtTest, ShowsEditsAndSavesTheSample)
{
    ASSERT_TRUE(start({sample}));
    const Window window = display.waitForWindowByName("StageMap - " + sample);
    ASSERT_NE(0u, window) << program.errors();

    // Each camera where its eye projects: a blue glyph with its white id.
    // Shots until every camera shows, as the first frames may still lack one.
    TestImage shot;
    TestRect view{}, lastView{};
    std::vector<TestPoint> eyes;
    auto around = [&](size_t i) { return TestRect{eyes[i].x - 12, eyes[i].y - 12, 25, 25}; };
    auto shown = [&](size_t i) {
        return shot.countColor(0x0000FF, 60, around(i)) > 10 &&
               shot.countColor(0xFFFFFF, 40, around(i)) > 3;
    };
    for (long long end = TestNowMs() + 5000; TestNowMs() < end; TestSleepMs(100)) {
        shot = display.screenshot();
        view = sceneViewIn(shot, window);
        if (eyes.empty() || !(view == lastView))
            eyes = StartUpEyePoints(SAMPLE_CAL, view);
        lastView = view;
        size_t n = 0;
        while (n < eyes.size() && shown(n))
            ++n;
        if (!eyes.empty() && n == eyes.size())
            break;
    }
    shot.savePng(std::string(::testing::TempDir()) + "StageMapQtTest-startup.png");
    EXPECT_EQ(1024, view.width);
    EXPECT_EQ(768, view.height);
    ASSERT_EQ(3u, eyes.size());
    for (size_t i = 0; i < eyes.size(); ++i)
        EXPECT_TRUE(shown(i)) << "camera " << i + 1 << " at " << eyes[i].x << ", " << eyes[i].y;

    // Saved as a new file: the sample as it came, byte for byte, and again
    // from the saved file (below).
    const std::string saved = program.root() + "/saved.cal";
    ASSERT_TRUE(saveAs(window, saved)) << program.errors();
    saveShot("StageMapQtTest-saved.png");
    EXPECT_EQ(ReadAll(SAMPLE_CAL), ReadAll(saved));
    // Camera 1 selected: its fields fill, and the view aims at it.
    ASSERT_TRUE(display.click(window, listItem1[0], listItem1[1]));
    EXPECT_EQ("north", fieldText(window, nameField));
    ASSERT_TRUE(display.focus(window));
    ASSERT_TRUE(display.key("ctrl+s"));
    bool drawn = false;
    for (long long end = TestNowMs() + 5000; !drawn && TestNowMs() < end; TestSleepMs(100)) {
        const TestImage shot = display.screenshot();
        drawn = shot.countColor(0x0000FF, 60, sceneView) > 2000 &&
                shot.countColor(0xFFFFFF, 40, sceneView) > 100;
    }
    saveShot("StageMapQtTest-aimed.png");
    EXPECT_TRUE(drawn) << "no blue glyph with white lines in the view";

    // TX 100, then undone from the list: each typed character was a step,
    // so one undo goes back to the text before the last one.
    EXPECT_EQ("0.00", fieldText(window, txField));
    ASSERT_TRUE(display.key("ctrl+a"));
    ASSERT_TRUE(display.type("100\n"));
    EXPECT_EQ("100.00", fieldText(window, txField));
    ASSERT_TRUE(display.click(window, listItem1[0], listItem1[1]));
    ASSERT_TRUE(display.key("ctrl+z"));
    EXPECT_EQ("10.00", fieldText(window, txField));

    // Ctrl+E from the list, as a user would after editing.
    ASSERT_TRUE(display.click(window, listItem1[0], listItem1[1]));
    ASSERT_TRUE(display.key("ctrl+e"));
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(0, program.exitStatus()) << program.errors();

    ASSERT_TRUE(start({saved}));
    const Window again = display.waitForWindowByName("StageMap - " + saved);
    ASSERT_NE(0u, again) << program.errors();
    const std::string resaved = program.root() + "/resaved.cal";
    ASSERT_TRUE(saveAs(again, resaved)) << program.errors();
    EXPECT_EQ(ReadAll(SAMPLE_CAL), ReadAll(resaved));
    ASSERT_TRUE(display.focus(again));
    ASSERT_TRUE(display.key("ctrl+e"));
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(0, program.exitStatus()) << program.errors();
}

// The view's picture once it has stopped changing: two shots alike in a
// row, and unlike the one before when one is given. Empty after 10 s.
TestImage settledView(TestDisplay& display, const TestRect& view, const TestImage* before = nullptr)
{
    TestImage last;
    for (const long long end = TestNowMs() + 10000; TestNowMs() < end; TestSleepMs(150)) {
        const TestImage shot = display.screenshot().crop(view);
        if (shot == last && (!before || shot != *before))
            return shot;
        last = shot;
    }
    return TestImage();
}

// The glyphs, their axes and ids, the highlight of a selected camera and the
// floor as the fixtures show them, at start, with the first camera selected
// in the list, after its TX is typed and after a tumble. The glyphs are
// placed from one array, not by GL's matrix of each body, so their corners
// differ in the last bits: lit faces may round by 1 or 2, and a pixel right
// on a glyph's edge, or where the highlight lines run along the selected
// glyph's edges at the same depth, may go to the other side. Every pixel
// is within 2 of the fixture's in each channel, but for at most one in
// 10,000, and no more than 4 of those touch: a missing or moved id, axis or
// line differs in a run of touching pixels.
TEST_F(StageMapQtTest, TheViewShowsTheSameGlyphsLabelsAndHighlights)
{
    struct Row {
        const char* name;
        std::string calibration;
    };
    const Row rows[] = {{"stagemap-qt-3", sample}, {"stagemap-qt-50", RING50_CAL}};
    for (const Row& r : rows) {
        ASSERT_TRUE(start({r.calibration}));
        const Window window = display.waitForWindowByName("StageMap - " + r.calibration);
        ASSERT_NE(0u, window) << program.errors();
        ASSERT_TRUE(display.focus(window));
        TestSleepMs(500);
        const TestRect view = sceneViewIn(display.screenshot(), window);
        ASSERT_EQ(1024, view.width);
        const int maxOff = view.width * view.height / 10000;
        const TestImage startShot = settledView(display, view);
        ASSERT_FALSE(startShot.isEmpty()) << r.name;
        EXPECT_TRUE(MatchesPicture(startShot, std::string(r.name) + "-start", 2, maxOff, 4));

        ASSERT_TRUE(display.click(window, listItem1[0], listItem1[1]));
        const TestImage selected = settledView(display, view, &startShot);
        ASSERT_FALSE(selected.isEmpty()) << r.name;
        EXPECT_TRUE(MatchesPicture(selected, std::string(r.name) + "-selected", 2, maxOff, 4));

        ASSERT_TRUE(display.click(window, txField[0], txField[1]));
        ASSERT_TRUE(display.key("ctrl+a"));
        ASSERT_TRUE(display.type("30\n"));
        const TestImage edited = settledView(display, view, &selected);
        ASSERT_FALSE(edited.isEmpty()) << r.name;
        EXPECT_TRUE(MatchesPicture(edited, std::string(r.name) + "-edited", 2, maxOff, 4));

        // One motion of the held left button, away from every glyph.
        const int x = view.x + view.width / 2, y = view.y + view.height / 2 - 60;
        ASSERT_TRUE(display.slowDrag(window, x, y, x + 40, y));
        const TestImage tumbled = settledView(display, view, &edited);
        ASSERT_FALSE(tumbled.isEmpty()) << r.name;
        EXPECT_TRUE(MatchesPicture(tumbled, std::string(r.name) + "-tumbled", 2, maxOff, 4));
        program.stop();
    }
}

TEST_F(StageMapQtTest, ClosingTheWindowEndsWithZero)
{
    ASSERT_TRUE(start({sample}));
    const Window window = display.waitForWindowByName("StageMap - " + sample);
    ASSERT_NE(0u, window) << program.errors();
    ASSERT_TRUE(display.sendDeleteWindow(window));
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(0, program.exitStatus()) << program.errors();
}

TEST_F(StageMapQtTest, EachMotionOfATumbleShowsOneNewPicture)
{
    TestSwaps swaps;
    ASSERT_TRUE(swaps.preloadInto(program));
    ASSERT_TRUE(start({sample}));
    const Window window = display.waitForWindowByName("StageMap - " + sample);
    ASSERT_NE(0u, window) << program.errors();
    const int x = sceneView.x + sceneView.width / 2, y = sceneView.y + sceneView.height / 2;
    int pressed = 0;
    EXPECT_EQ(swaps.tumble(display, window, x, y, 12, pressed), std::vector<int>(12, 1));
    EXPECT_GT(pressed, 0);
}

TEST_F(StageMapQtTest, WithoutArgumentsTheWindowIsEmptyAndCannotSave)
{
    ASSERT_TRUE(start({}));
    const Window window = display.waitForWindowByClass("stagemap-qt");
    ASSERT_NE(0u, window) << program.errors();
    ASSERT_TRUE(display.click(window, fileMenu[0], fileMenu[1]));
    TestSleepMs(500);
    saveShot("StageMapQtTest-filemenu.png");
    EXPECT_GT(darkPixels(openCalibrationRow), 20);
    EXPECT_EQ(0, darkPixels(saveCalibrationRow));
    EXPECT_EQ(0, darkPixels(removeReferenceRow));
    ASSERT_TRUE(display.click(window, exitItem[0], exitItem[1]));
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(0, program.exitStatus());
}

TEST_F(StageMapQtTest, AMissingCalibrationEndsTheStartUp)
{
    ASSERT_TRUE(start({program.root() + "/missing.cal"}));
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(1, program.exitStatus());
    EXPECT_NE(std::string::npos, program.errors().find("ERROR: ")) << program.errors();
    EXPECT_EQ(0u, display.waitForWindowByClass("stagemap-qt", 300));
}

TEST_F(StageMapQtTest, ABadReferenceCalibrationIsShownAndTheWindowOpens)
{
    const std::string bad = program.root() + "/bad.cal";
    WriteAll(bad, "not a calibration\n");
    ASSERT_TRUE(start({"-ref_cal", bad, sample}));
    const Window error = display.waitForWindowByName("Error");
    ASSERT_NE(0u, error) << program.errors();
    ASSERT_TRUE(display.focus(error));
    ASSERT_TRUE(display.key("Return"));
    const Window window = display.waitForWindowByName("StageMap - " + sample);
    ASSERT_NE(0u, window) << program.errors();
    ASSERT_TRUE(display.focus(window));
    ASSERT_TRUE(display.key("ctrl+e"));
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(0, program.exitStatus());
}

TEST_F(StageMapQtTest, CommandLineWordsOfTheSharedMain)
{
    ASSERT_TRUE(start({"-h"}));
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(1, program.exitStatus());
    EXPECT_NE(std::string::npos, program.output().find("Usage: stagemap [<options>] [<dlt file>]"))
        << program.output();

    ASSERT_TRUE(start({"-v"}));
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(0, program.exitStatus());
    EXPECT_NE(std::string::npos, program.output().find("StageMap version "));
}

// Where the camera property form is, below the camera list and its buttons,
// and the list's "Add" button.
const TestRect propertyFormArea{12, 540, 236, 230};
const int addButton[2] = {70, 514};

// Every pixel of the screen's rect has the colour of its first one.
bool allOneColour(const TestImage& shot, const TestRect& rect)
{
    return shot.countColor(shot.pixel(rect.x, rect.y), 0, rect) == rect.width * rect.height;
}

TEST_F(StageMapQtTest, ThePropertyFormShowsOnlyWithACameraSelected)
{
    ASSERT_TRUE(start({}));
    const Window window = display.waitForWindowByClass("stagemap-qt");
    ASSERT_NE(0u, window) << program.errors();
    TestSleepMs(300);
    const TestImage empty = display.screenshot();
    EXPECT_TRUE(allOneColour(empty, propertyFormArea));
    EXPECT_EQ(0, empty.countColor(0xFFFFFF, 0, propertyFormArea));

    // Add makes a camera from the view and selects it: the fields show.
    ASSERT_TRUE(display.click(window, addButton[0], addButton[1]));
    bool shown = false;
    for (long long end = TestNowMs() + 5000; !shown && TestNowMs() < end; TestSleepMs(100))
        shown = display.screenshot().countColor(0xFFFFFF, 0, propertyFormArea) > 5000;
    saveShot("StageMapQtTest-added.png");
    EXPECT_TRUE(shown);
    EXPECT_EQ("0.00", fieldText(window, txField));

    // Cut from the list leaves nothing selected: the form goes again.
    ASSERT_TRUE(display.click(window, listItem1[0], listItem1[1]));
    ASSERT_TRUE(display.key("ctrl+x"));
    bool hidden = false;
    for (long long end = TestNowMs() + 5000; !hidden && TestNowMs() < end; TestSleepMs(100))
        hidden = allOneColour(display.screenshot(), propertyFormArea);
    EXPECT_TRUE(hidden);
}

TEST_F(StageMapQtTest, SaveCalibrationAsWarnsOfTheMovingCamerasLosses)
{
    const std::string moving = program.root() + "/moving.cal";
    WriteAll(moving, ReadAll(MOVING_CAL));
    // What the core writes of the calibration, byte for byte.
    const std::string reference = program.root() + "/reference.cal";
    {
        Cameras cameras;
        cameras.loadCalibration(moving.c_str());
        cameras.saveCalibration(reference.c_str());
        EXPECT_TRUE(RtGlobalStatus.newestIsWarning());
        RtGlobalStatus.clear();
        for (int i = 0; i < cameras.count; ++i)
            delete cameras[i];
    }
    ASSERT_FALSE(ReadAll(reference).empty());

    ASSERT_TRUE(start({moving}));
    const Window window = display.waitForWindowByName("StageMap - " + moving);
    ASSERT_NE(0u, window) << program.errors();
    const std::string saved = program.root() + "/saved.cal";
    ASSERT_TRUE(saveAs(window, saved)) << program.errors();
    const Window warning = display.waitForWindowByName("Warning");
    ASSERT_NE(0u, warning) << program.errors();
    EXPECT_EQ(ReadAll(reference), ReadAll(saved));

    // The text right of the dialog's icon, as dragging over it selects it.
    const TestImage box = display.screenshot(warning);
    int x0 = box.width(), x1 = 0, y0 = box.height(), y1 = 0;
    for (const TestBlob& blob : box.colorBlobs(0x000000, 0x50, {48, 0, box.width() - 48, box.height() / 2})) {
        x0 = std::min(x0, blob.box.x);
        x1 = std::max(x1, blob.box.x + blob.box.width);
        y0 = std::min(y0, blob.box.y);
        y1 = std::max(y1, blob.box.y + blob.box.height);
    }
    ASSERT_LT(x0, x1);
    // The path typed into the file dialog may own the selection until the
    // drag takes it.
    const std::string expected = "Camera 2 (pan): frames, distortion and name are not saved.";
    std::string shown;
    for (long long end = TestNowMs() + 5000; shown != expected && TestNowMs() < end; TestSleepMs(100))
        if (!display.drag(warning, x0 - 1, (y0 + y1) / 2, x1 + 2, (y0 + y1) / 2) || !display.primarySelection(shown))
            shown.clear();
    EXPECT_EQ(expected, shown);

    ASSERT_TRUE(display.focus(warning));
    ASSERT_TRUE(display.key("Return"));
    EXPECT_NE(0u, display.waitForWindowByName("StageMap - " + saved)) << program.errors();
}

// The scene view as shown now, once two shots in a row agree.
TestImage SteadyView(TestDisplay& display, Window window, const TestRect& view)
{
    TestImage last = display.screenshot(window).crop(view);
    for (long long end = TestNowMs() + 5000; TestNowMs() < end;) {
        TestSleepMs(200);
        TestImage now = display.screenshot(window).crop(view);
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

TEST_F(StageMapQtTest, UndoAndRedoKeysInAFieldChangeTheCamera)
{
    ASSERT_TRUE(start({sample}));
    const Window window = display.waitForWindowByName("StageMap - " + sample);
    ASSERT_NE(0u, window) << program.errors();
    ASSERT_TRUE(display.click(window, listItem1[0], listItem1[1]));
    // Read by a triple click, which leaves the keyboard in the field with
    // its text selected.
    EXPECT_EQ("0.00", fieldText(window, txField));
    const TestRect view = sceneViewIn(display.screenshot(), window);
    const TestImage before = SteadyView(display, window, view);
    // Each character typed is an undo step of its own: 1, 10, 100.
    ASSERT_TRUE(display.type("100"));
    TestSleepMs(300);
    const TestImage moved = SteadyView(display, window, view);
    EXPECT_NE(before, moved) << "camera 1 did not move";

    // The focus stays in TX all along.
    const struct {
        const char* key;
        const char* shown;
    } steps[] = {
        {"ctrl+z", "10.00"},       {"ctrl+z", "1.00"},        {"ctrl+z", "0.00"},
        {"ctrl+shift+z", "1.00"}, {"ctrl+shift+z", "10.00"}, {"ctrl+shift+z", "100.00"},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(display.key(step.key));
        EXPECT_EQ(step.shown, fieldText(window, txField)) << step.key;
        if (std::string(step.shown) == "0.00") {
            EXPECT_EQ(before, SteadyView(display, window, view)) << "camera 1 not back";
        }
    }
    EXPECT_EQ(moved, SteadyView(display, window, view)) << "camera 1 not moved again";
    saveShot("StageMapQtTest-undoneinfield.png");

    // Ctrl+E ends the program from a field too.
    ASSERT_TRUE(display.key("ctrl+e"));
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(0, program.exitStatus()) << program.errors();
}

// A row of the camera list, from 1.
TestRect listRow(int n)
{
    return {listItem1[0] - 50, listItem1[1] + (n - 1) * 17 - 6, 150, 12};
}

// The pixels of a list row that are not white: none for a row without a
// camera.
int listRowInk(TestDisplay& display, int n)
{
    const TestRect row = listRow(n);
    return row.width * row.height - display.screenshot().countColor(0xFFFFFF, 8, row);
}

TEST_F(StageMapQtTest, CutCopyAndPasteKeysInAFieldWorkOnItsText)
{
    ASSERT_TRUE(start({sample}));
    const Window window = display.waitForWindowByName("StageMap - " + sample);
    ASSERT_NE(0u, window) << program.errors();
    ASSERT_TRUE(display.click(window, listItem1[0], listItem1[1]));
    const TestRect view = sceneViewIn(display.screenshot(), window);
    const TestImage before = SteadyView(display, window, view);

    // TX copied into TY: camera 1 moves.
    EXPECT_EQ("0.00", fieldText(window, txField));
    ASSERT_TRUE(display.key("ctrl+c"));
    EXPECT_EQ("-40.00", fieldText(window, tyField));
    ASSERT_TRUE(display.key("ctrl+v"));
    const TestImage moved = SteadyView(display, window, view);
    EXPECT_NE(before, moved) << "camera 1 did not move";
    EXPECT_EQ("0.00", fieldText(window, tyField));

    // The name cut: the list's row loses it, the three cameras stay; pasted
    // back, the row is as it was.
    EXPECT_EQ("north", fieldText(window, nameField));
    TestSleepMs(300);
    const TestImage named = display.screenshot().crop(listRow(1));
    ASSERT_TRUE(display.key("ctrl+x"));
    TestSleepMs(300);
    EXPECT_NE(named, display.screenshot().crop(listRow(1))) << "the name was not cut";
    EXPECT_GT(listRowInk(display, 3), 200) << "a camera was cut";
    EXPECT_EQ(0, listRowInk(display, 4));
    saveShot("StageMapQtTest-namecut.png");
    ASSERT_TRUE(display.key("ctrl+v"));
    TestSleepMs(300);
    EXPECT_EQ(named, display.screenshot().crop(listRow(1))) << "the name was not pasted";
    EXPECT_EQ("north", fieldText(window, nameField));

    // Undo from TX takes back the paste into TY.
    EXPECT_EQ("0.00", fieldText(window, txField));
    ASSERT_TRUE(display.key("ctrl+z"));
    EXPECT_EQ("-40.00", fieldText(window, tyField));
    EXPECT_EQ(before, SteadyView(display, window, view)) << "camera 1 not back";

    ASSERT_TRUE(display.key("ctrl+e"));
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(0, program.exitStatus()) << program.errors();
}

TEST_F(StageMapQtTest, CopyPasteAndCutKeysInTheListWorkOnCameras)
{
    ASSERT_TRUE(start({sample}));
    const Window window = display.waitForWindowByName("StageMap - " + sample);
    ASSERT_NE(0u, window) << program.errors();
    // The list's fourth row: white while there is no fourth camera.
    auto fourthRowInk = [&] {
        TestSleepMs(300);
        return listRowInk(display, 4);
    };
    EXPECT_EQ(0, fourthRowInk());

    ASSERT_TRUE(display.click(window, listItem1[0], listItem1[1]));
    ASSERT_TRUE(display.key("ctrl+c"));
    ASSERT_TRUE(display.key("ctrl+v"));
    EXPECT_GT(fourthRowInk(), 200) << "no camera pasted";
    // The copy is selected, and the list still has the keyboard.
    ASSERT_TRUE(display.key("ctrl+x"));
    EXPECT_EQ(0, fourthRowInk()) << "the copy was not cut";
    saveShot("StageMapQtTest-cutinlist.png");

    ASSERT_TRUE(display.key("ctrl+e"));
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(0, program.exitStatus()) << program.errors();
}

}  // namespace
