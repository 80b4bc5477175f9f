// The program stagemap as a user starts it: command lines, start-up loads,
// the main window on the test server, what its view shows of the sample,
// an edit and its undo, Save Calibration As and the ways to end it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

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

const std::string kProgram = STAGEMAP_PROGRAM;
const std::string kSample = STAGEMAP_SAMPLE;
const std::string kRing50 = RING50_CAL;

// Pixels of exactly that colour in the image.
int countColour(const TestImage& image, uint32_t rgb)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == rgb;
    return n;
}

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const uint32_t kBlack = 0x000000;
const uint32_t kWhite = 0xFFFFFF;
const uint32_t kGlyphBlue = 0x0000FF;

// The 3-D view in a shot of the main window: the largest black area.
TestRect sceneViewIn(const TestImage& shot)
{
    TestBlob largest{{0, 0, 0, 0}, 0};
    for (const TestBlob& blob : shot.colorBlobs(kBlack, 0))
        if (blob.pixels > largest.pixels)
            largest = blob;
    return largest.box;
}

class StageMapProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(program.root().empty()) << program.error();
        RtTest::keepLoadedLibraries();
    }

    // Runs to the end; false when it is still running after timeoutMs.
    bool runToEnd(const std::vector<std::string>& args, int timeoutMs = 20000)
    {
        if (!program.start(kProgram, args))
            return false;
        return program.waitForExit(timeoutMs);
    }

    std::string file(const std::string& name, const std::string& text)
    {
        const std::string path = program.root() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    // The main window of the running program with the sample.
    Window startOnSample(const std::vector<std::string>& before = {})
    {
        return startOn(kSample, before);
    }
    Window startOn(const std::string& calibration, const std::vector<std::string>& before = {})
    {
        std::vector<std::string> args = before;
        args.push_back(calibration);
        EXPECT_TRUE(program.start(kProgram, args)) << program.error();
        return display.waitForWindowByName("StageMap - " + calibration, 30000);
    }

    // Waits at most 5 s until the shot of the window passes the check.
    bool shotBecomes(Window window, const std::function<bool(const TestImage&)>& check)
    {
        const long long end = TestNowMs() + 5000;
        while (!check(display.screenshot(window))) {
            if (TestNowMs() >= end)
                return false;
            TestSleepMs(100);
        }
        return true;
    }

    // The whole text of the field at that place in the window selected.
    bool selectAll(Window window, const TestRect& field)
    {
        return display.click(window, field.x + 10, field.y + field.height / 2) && display.key("ctrl+slash");
    }
    // The field's text as a drag over it selects it; waits at most 5 s for
    // the expected text when one is given.
    std::string fieldText(Window window, const TestRect& field, const std::string& expected = "")
    {
        std::string text;
        const long long end = TestNowMs() + 5000;
        do {
            const int y = field.y + field.height / 2;
            if (display.drag(window, field.x + 2, y, field.x + field.width - 2, y) &&
                display.primarySelection(text) && (expected.empty() || text == expected))
                break;
            TestSleepMs(100);
        } while (TestNowMs() < end);
        return text;
    }

    // F10 on the window, then the keys: the menu bar's way by keyboard.
    bool chooseByKeys(Window window, const std::vector<std::string>& keys)
    {
        if (!display.focus(window) || !display.movePointer(window, 300, 300) || !display.key("F10"))
            return false;
        for (const std::string& k : keys) {
            TestSleepMs(150);
            if (!display.key(k))
                return false;
        }
        return true;
    }

    TestProgram program;
    TestDisplay display;
};

TEST_F(StageMapProgramTest, CommandLinesThatNeedNoDisplay)
{
    struct Row {
        std::vector<std::string> args;
        int status;
        const char* output;
        const char* errors;
    };
    const Row rows[] = {
        {{"-h"}, 1, "Usage: stagemap", ""},
        {{"-calib_params"}, 1, "", "No value specifed for -calib_params"},
        {{"a.cal", "b.cal"}, 1, "", "Too many parameters given."},
        {{"-v"}, 0, "StageMap version", ""},
    };
    for (const Row& r : rows) {
        // No server at all: these end before the toolkit starts.
        program.setEnv("DISPLAY", ":9999");
        ASSERT_TRUE(runToEnd(r.args)) << r.args[0];
        EXPECT_EQ(program.exitStatus(), r.status) << r.args[0];
        EXPECT_NE(program.output().find(r.output), std::string::npos) << program.output();
        EXPECT_NE(program.errors().find(r.errors), std::string::npos) << program.errors();
    }
}

TEST_F(StageMapProgramTest, AFailedLoadPrintsTheErrorAndShowsNoWindow)
{
    ASSERT_TRUE(display.open()) << display.error();
    const std::string missing = program.root() + "/missing.cal";
    ASSERT_TRUE(runToEnd({missing}));
    EXPECT_EQ(program.exitStatus(), 1);
    EXPECT_NE(program.errors().find("ERROR: Cannot open calibration data file"), std::string::npos)
        << program.errors();
    EXPECT_EQ(display.waitForWindowByClass("StageMap", 500), 0u);

    // The calib params are read first; the error still ends the start.
    const std::string params = file("bad.cpf", "not a calib params file\n");
    ASSERT_TRUE(runToEnd({"-calib_params", params, missing}));
    EXPECT_EQ(program.exitStatus(), 1);
    EXPECT_NE(program.errors().find("ERROR: "), std::string::npos) << program.errors();
    EXPECT_EQ(display.waitForWindowByClass("StageMap", 500), 0u);
}

TEST_F(StageMapProgramTest, TheSampleShowsItsPathAndCtrlEEndsIt)
{
    ASSERT_TRUE(display.open()) << display.error();
    const Window window = startOnSample();
    ASSERT_NE(window, 0u) << program.errors();
    EXPECT_EQ(display.windowName(window), "StageMap - " + kSample);
    ASSERT_TRUE(display.focus(window));
    ASSERT_TRUE(display.movePointer(window, 5, 5));
    ASSERT_TRUE(display.key("ctrl+e"));
    ASSERT_TRUE(program.waitForExit(10000)) << program.errors();
    EXPECT_EQ(program.exitStatus(), 0) << program.errors();
}

TEST_F(StageMapProgramTest, TheWindowManagersCloseEndsIt)
{
    ASSERT_TRUE(display.open()) << display.error();
    const Window window = startOnSample();
    ASSERT_NE(window, 0u) << program.errors();
    ASSERT_TRUE(display.sendDeleteWindow(window));
    ASSERT_TRUE(program.waitForExit(10000)) << program.errors();
    EXPECT_EQ(program.exitStatus(), 0) << program.errors();
}

TEST_F(StageMapProgramTest, ABadReferenceShowsTheErrorOverTheWindow)
{
    ASSERT_TRUE(display.open()) << display.error();
    const std::string bad = file("bad.cal", "no calibration\n");
    const Window window = startOnSample({"-ref_cal", bad});
    ASSERT_NE(window, 0u) << program.errors();
    EXPECT_NE(display.waitForWindowByName("Error", 15000), 0u) << program.errors();
    EXPECT_TRUE(program.isRunning());
}

TEST_F(StageMapProgramTest, AnApplicationDefaultsFileReplacesTheFallbacks)
{
    ASSERT_TRUE(display.open()) << display.error();
    // The lists' and the forms' fallback colours show without a defaults
    // file ...
    Window window = startOnSample();
    ASSERT_NE(window, 0u) << program.errors();
    TestImage shot = display.screenshot(window);
    EXPECT_GT(countColour(shot, 0x999999), 1000);
    EXPECT_GT(countColour(shot, 0xC1C1C1), 1000);
    program.stop();

    // ... and none of the fallbacks with one.
    const std::string dir = program.root() + "/app-defaults";
    ASSERT_EQ(0, system(("mkdir -p " + dir).c_str()));
    std::ofstream(dir + "/StageMap") << "*foreground: Black\n";
    program.setEnv("XFILESEARCHPATH", dir + "/%N");
    window = startOnSample();
    ASSERT_NE(window, 0u) << program.errors();
    shot = display.screenshot(window);
    EXPECT_EQ(countColour(shot, 0x999999), 0);
    EXPECT_EQ(countColour(shot, 0xC1C1C1), 0);
}

TEST_F(StageMapProgramTest, EachCameraShowsItsGlyphAndIdWhereItsEyeProjects)
{
    ASSERT_TRUE(display.open()) << display.error();
    const Window window = startOnSample();
    ASSERT_NE(window, 0u) << program.errors();
    const TestImage shot = display.screenshot(window);
    std::string error;
    EXPECT_TRUE(shot.savePng(STAGEMAP_SHOT, &error)) << error;
    const TestRect view = sceneViewIn(shot);
    ASSERT_GT(view.width, 200);
    ASSERT_GT(view.height, 200);

    const std::vector<TestPoint> eyes = StartUpEyePoints(kSample, TestRect{0, 0, view.width, view.height});
    ASSERT_EQ(eyes.size(), 3u);
    for (const TestPoint& eye : eyes) {
        const int x = view.x + eye.x, y = view.y + eye.y;
        ASSERT_TRUE(x > view.x && x < view.x + view.width && y > view.y && y < view.y + view.height)
            << x << "," << y;
        // The id is drawn from the eye up and to the right; the glyph's
        // faces meet at the eye.
        EXPECT_GT(shot.countColor(kWhite, 40, {x - 2, y - 14, 14, 16}), 4) << x << "," << y;
        EXPECT_GT(shot.countColor(kGlyphBlue, 60, {x - 12, y - 12, 24, 24}), 20) << x << "," << y;
    }
}

TEST_F(StageMapProgramTest, EachMotionOfATumbleShowsOneNewPicture)
{
    ASSERT_TRUE(display.open()) << display.error();
    TestSwaps swaps;
    ASSERT_TRUE(swaps.preloadInto(program));
    const Window window = startOnSample();
    ASSERT_NE(window, 0u) << program.errors();
    const TestRect view = sceneViewIn(display.screenshot(window));
    ASSERT_GT(view.width, 200);
    const int x = view.x + view.width / 2, y = view.y + view.height / 2;
    int pressed = 0;
    EXPECT_EQ(swaps.tumble(display, window, x, y, 12, pressed), std::vector<int>(12, 1));
    EXPECT_GT(pressed, 0);
}

// The camera list in a shot of the main window: the largest area of the
// lists' background.
TestRect cameraListIn(const TestImage& shot)
{
    TestBlob largest{{0, 0, 0, 0}, 0};
    for (const TestBlob& blob : shot.colorBlobs(0x999999, 0))
        if (blob.pixels > largest.pixels)
            largest = blob;
    return largest.box;
}

// The text fields in that part of a shot, row by row: areas of the
// fields' background.
std::vector<TestRect> textFieldsIn(const TestImage& shot, const TestRect& region)
{
    std::vector<TestRect> fields;
    for (const TestBlob& blob : shot.colorBlobs(0xC19797, 0, region))
        if (blob.box.width > 20 && blob.box.height > 10)
            fields.push_back(blob.box);
    return fields;
}

TEST_F(StageMapProgramTest, ACameraChosenInTheListIsEditedAndUndone)
{
    ASSERT_TRUE(display.open()) << display.error();
    const Window window = startOnSample();
    ASSERT_NE(window, 0u) << program.errors();
    ASSERT_TRUE(display.focus(window));
    TestImage shot = display.screenshot(window);
    const TestRect view = sceneViewIn(shot);
    const TestRect list = cameraListIn(shot);
    const std::vector<TestPoint> eyes = StartUpEyePoints(kSample, TestRect{0, 0, view.width, view.height});
    ASSERT_EQ(eyes.size(), 3u);
    const TestRect north = {view.x + eyes[0].x - 12, view.y + eyes[0].y - 12, 24, 24};
    const int whiteBefore = shot.countColor(kWhite, 40, view);

    // The first item's text is the list's first black.
    const std::vector<TestBlob> text = shot.colorBlobs(kBlack, 0, list);
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(display.click(window, text[0].box.x + 4, text[0].box.y + text[0].box.height / 2));
    // Its four lines run far out from the eye, across the view.
    EXPECT_TRUE(shotBecomes(window, [&](const TestImage& image) {
        shot = image;
        return image.countColor(kWhite, 40, view) > whiteBefore + 400;
    }));
    TestSleepMs(300);
    shot = display.screenshot(window);
    const TestImage selected = shot.crop(view);

    const TestRect form = {0, list.y + list.height, view.x, shot.height() - list.y - list.height};
    const std::vector<TestRect> fields = textFieldsIn(shot, form);
    ASSERT_GE(fields.size(), 4u);
    const TestRect name = fields[0], tx = fields[1];
    EXPECT_EQ(fieldText(window, name, "north"), "north");

    ASSERT_GT(shot.countColor(kGlyphBlue, 60, north), 20);
    ASSERT_TRUE(selectAll(window, tx));
    ASSERT_TRUE(display.type("100\n"));
    // Return shows the value as applied.
    EXPECT_EQ(fieldText(window, tx, "100.00"), "100.00");
    shot = display.screenshot(window);
    EXPECT_LT(shot.countColor(kGlyphBlue, 60, north), 5);

    // Each change of the text was applied as a step of its own: 1, 10, 100.
    for (int i = 0; i < 3; ++i) {
        const TestImage before = shot.crop(view);
        ASSERT_TRUE(display.key("ctrl+z"));
        EXPECT_TRUE(shotBecomes(window, [&](const TestImage& image) {
            shot = image;
            return image.crop(view) != before;
        })) << i;
        TestSleepMs(200);
        shot = display.screenshot(window);
    }
    EXPECT_TRUE(shotBecomes(window, [&](const TestImage& image) { return image.crop(view) == selected; }));
}

// The middle rows of the runs of rows that hold black pixels in the region.
std::vector<int> textRowsIn(const TestImage& shot, const TestRect& region)
{
    std::vector<int> rows;
    int start = -1;
    for (int y = region.y; y <= region.y + region.height; ++y) {
        const bool black = y < region.y + region.height && shot.countColor(kBlack, 0, {region.x, y, region.width, 1}) > 0;
        if (black && start < 0)
            start = y;
        if (!black && start >= 0) {
            rows.push_back((start + y - 1) / 2);
            start = -1;
        }
    }
    return rows;
}

TEST_F(StageMapProgramTest, SaveCalibrationAsWritesWhatTheCoreSaves)
{
    ASSERT_TRUE(display.open()) << display.error();
    // The core's own save of the sample's cameras.
    const std::string reference = program.root() + "/reference.cal";
    {
        Cameras cameras;
        cameras.loadCalibration(kSample.c_str());
        cameras.saveCalibration(reference.c_str());
        ASSERT_FALSE(RtGlobalStatus.hasRecords());
        for (int i = 0; i < cameras.count; ++i)
            delete cameras[i];
    }
    ASSERT_FALSE(contentsOf(reference).empty());
    EXPECT_EQ(contentsOf(reference), contentsOf(kSample));

    // Saved as, then started on the copy and saved as again.
    std::string source = kSample;
    for (const char* name : {"copy.cal", "again.cal"}) {
        const std::string target = program.root() + "/" + name;
        const Window window = startOn(source);
        ASSERT_NE(window, 0u) << program.errors();
        ASSERT_TRUE(display.focus(window));
        const TestRect list = cameraListIn(display.screenshot(window));
        ASSERT_TRUE(display.click(window, 20, 15));
        TestSleepMs(300);
        // The posted menu covers the empty list: its items are the rows of
        // black text there; the second last is Save Calibration As.
        const std::vector<int> rows = textRowsIn(display.screenshot(window), {list.x, 30, 150, list.y + list.height - 30});
        ASSERT_GE(rows.size(), 4u);
        ASSERT_TRUE(display.click(window, list.x + 30, rows[rows.size() - 2]));
        const Window dialog = display.waitForWindowByName("Save Calibration As", 10000);
        ASSERT_NE(dialog, 0u);
        ASSERT_TRUE(display.focus(dialog));
        const TestImage shot = display.screenshot(dialog);
        const std::vector<TestRect> fields = textFieldsIn(shot, shot.bounds());
        ASSERT_GE(fields.size(), 2u);
        const TestRect selection = fields.back();
        // The whole path selected, so that the typing replaces it.
        ASSERT_TRUE(selectAll(dialog, selection));
        ASSERT_TRUE(display.type(target + "\n"));
        ASSERT_NE(display.waitForWindowByName("StageMap - " + target, 10000), 0u) << program.errors() << name;
        EXPECT_EQ(contentsOf(target), contentsOf(reference)) << name;
        program.stop();
        source = target;
    }
}

// The left pane in a shot of the main window: left of the 3-D view.
TestRect leftPaneIn(const TestImage& shot)
{
    return {0, 0, sceneViewIn(shot).x, shot.height()};
}

// The box around the rectangles.
TestRect unionOf(const std::vector<TestRect>& rects)
{
    int x0 = rects[0].x, y0 = rects[0].y, x1 = x0 + rects[0].width, y1 = y0 + rects[0].height;
    for (const TestRect& r : rects) {
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.width);
        y1 = std::max(y1, r.y + r.height);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

TEST_F(StageMapProgramTest, ThePropertyFormShowsOnlyWithACameraSelected)
{
    ASSERT_TRUE(display.open()) << display.error();
    ASSERT_TRUE(program.start(kProgram, {})) << program.error();
    const Window window = display.waitForWindowByClass("StageMap", 30000);
    ASSERT_NE(window, 0u) << program.errors();
    ASSERT_TRUE(display.focus(window));
    const TestImage empty = display.screenshot(window);
    const TestRect pane = leftPaneIn(empty);
    ASSERT_GT(pane.width, 100);
    // Not a field to be seen.
    EXPECT_EQ(empty.countColor(0xC19797, 0, pane), 0);

    // Add makes a camera from the view and selects it: its twelve fields
    // show below the list.
    const TestRect list = cameraListIn(empty);
    std::vector<TestBlob> labels = empty.colorBlobs(kBlack, 0, {0, list.y + list.height, pane.width, 40});
    ASSERT_FALSE(labels.empty());
    std::sort(labels.begin(), labels.end(), [](const TestBlob& a, const TestBlob& b) { return a.box.x < b.box.x; });
    ASSERT_TRUE(display.click(window, labels[0].box.x + 4, labels[0].box.y + labels[0].box.height / 2));
    TestImage shot;
    std::vector<TestRect> fields;
    EXPECT_TRUE(shotBecomes(window, [&](const TestImage& image) {
        shot = image;
        fields = textFieldsIn(image, pane);
        return fields.size() == 12u;
    })) << fields.size();
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fieldText(window, fields[1], "0.00"), "0.00");
    // Where they are, the empty window showed only the form's background.
    const TestRect form = unionOf(fields);
    EXPECT_EQ(empty.countColor(0xC1C1C1, 0, form), form.width * form.height);

    // Cut leaves nothing selected: the form goes again.
    ASSERT_TRUE(display.key("ctrl+x"));
    EXPECT_TRUE(shotBecomes(window, [&](const TestImage& image) {
        return image.countColor(0xC1C1C1, 0, form) == form.width * form.height;
    }));
}

// Picks the item of the File menu that is that many rows from its end
// (1 Exit, 2 Save Calibration As...): the posted menu covers the list, and
// its items are the rows of black text there.
bool chooseFileItem(TestDisplay& display, Window window, int fromEnd)
{
    const TestRect list = cameraListIn(display.screenshot(window));
    if (!display.click(window, 20, 15))
        return false;
    TestSleepMs(300);
    const std::vector<int> rows = textRowsIn(display.screenshot(window), {list.x, 30, 150, list.y + list.height - 30});
    if (int(rows.size()) < fromEnd + 2)
        return false;
    return display.click(window, list.x + 30, rows[rows.size() - fromEnd]);
}

TEST_F(StageMapProgramTest, SaveCalibrationAsWarnsOfTheMovingCamerasLosses)
{
    ASSERT_TRUE(display.open()) << display.error();
    // What the core writes of the calibration, byte for byte.
    const std::string reference = program.root() + "/reference.cal";
    {
        Cameras cameras;
        cameras.loadCalibration(MOVING_CAL);
        cameras.saveCalibration(reference.c_str());
        EXPECT_TRUE(RtGlobalStatus.newestIsWarning());
        RtGlobalStatus.clear();
        for (int i = 0; i < cameras.count; ++i)
            delete cameras[i];
    }
    ASSERT_FALSE(contentsOf(reference).empty());

    const Window window = startOn(MOVING_CAL);
    ASSERT_NE(window, 0u) << program.errors();
    ASSERT_TRUE(display.focus(window));
    ASSERT_TRUE(chooseFileItem(display, window, 2));
    const Window dialog = display.waitForWindowByName("Save Calibration As", 10000);
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(display.focus(dialog));
    const TestImage shot = display.screenshot(dialog);
    const std::vector<TestRect> fields = textFieldsIn(shot, shot.bounds());
    ASSERT_GE(fields.size(), 2u);
    ASSERT_TRUE(selectAll(dialog, fields.back()));
    const std::string target = program.root() + "/saved.cal";
    ASSERT_TRUE(display.type(target + "\n"));

    const Window warning = display.waitForWindowByName("Warning", 10000);
    ASSERT_NE(warning, 0u) << program.errors();
    EXPECT_EQ(contentsOf(target), contentsOf(reference));
    // The dialog's text in its upper half, as dragging over it selects it.
    const TestImage box = display.screenshot(warning);
    std::vector<TestRect> glyphs;
    for (const TestBlob& blob : box.colorBlobs(kBlack, 0, {0, 0, box.width() - 40, box.height() / 2}))
        glyphs.push_back(blob.box);
    ASSERT_FALSE(glyphs.empty());
    const TestRect text = unionOf(glyphs);
    // The path typed into the file dialog may own the selection until the
    // drag takes it.
    const std::string expected = "Camera 2 (pan): frames, distortion and name are not saved.";
    std::string shown;
    for (long long end = TestNowMs() + 5000; shown != expected && TestNowMs() < end; TestSleepMs(100)) {
        const int y = text.y + text.height / 2;
        if (!display.drag(warning, text.x - 1, y, text.x + text.width + 2, y) || !display.primarySelection(shown))
            shown.clear();
    }
    EXPECT_EQ(shown, expected);

    ASSERT_TRUE(display.focus(warning));
    ASSERT_TRUE(display.key("Return"));
    EXPECT_NE(display.waitForWindowByName("StageMap - " + target, 10000), 0u) << program.errors();
}

// The view's picture once it has stopped changing: two shots alike in a
// row, and unlike the one before when one is given. Empty after 10 s.
TestImage settledView(TestDisplay& display, Window window, const TestRect& view,
                      const TestImage* before = nullptr)
{
    TestImage last;
    for (const long long end = TestNowMs() + 10000; TestNowMs() < end; TestSleepMs(150)) {
        const TestImage shot = display.screenshot(window).crop(view);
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
TEST_F(StageMapProgramTest, TheViewShowsTheSameGlyphsLabelsAndHighlights)
{
    ASSERT_TRUE(display.open()) << display.error();
    struct Row {
        const char* name;
        std::string calibration;
    };
    const Row rows[] = {{"stagemap-3", kSample}, {"stagemap-50", kRing50}};
    for (const Row& r : rows) {
        const Window window = startOn(r.calibration);
        ASSERT_NE(window, 0u) << program.errors();
        ASSERT_TRUE(display.focus(window));
        TestImage shot = display.screenshot(window);
        const TestRect view = sceneViewIn(shot);
        const TestRect list = cameraListIn(shot);
        ASSERT_GT(view.width, 200);
        const int maxOff = view.width * view.height / 10000;
        const TestImage start = settledView(display, window, view);
        ASSERT_FALSE(start.isEmpty()) << r.name;
        EXPECT_TRUE(MatchesPicture(start, std::string(r.name) + "-start", 2, maxOff, 4));

        const std::vector<TestBlob> text = shot.colorBlobs(kBlack, 0, list);
        ASSERT_FALSE(text.empty());
        ASSERT_TRUE(display.click(window, text[0].box.x + 4, text[0].box.y + text[0].box.height / 2));
        const TestImage selected = settledView(display, window, view, &start);
        ASSERT_FALSE(selected.isEmpty()) << r.name;
        EXPECT_TRUE(MatchesPicture(selected, std::string(r.name) + "-selected", 2, maxOff, 4));

        shot = display.screenshot(window);
        const TestRect form = {0, list.y + list.height, view.x, shot.height() - list.y - list.height};
        const std::vector<TestRect> fields = textFieldsIn(shot, form);
        ASSERT_GE(fields.size(), 4u);
        ASSERT_TRUE(selectAll(window, fields[1]));
        ASSERT_TRUE(display.type("30\n"));
        const TestImage edited = settledView(display, window, view, &selected);
        ASSERT_FALSE(edited.isEmpty()) << r.name;
        EXPECT_TRUE(MatchesPicture(edited, std::string(r.name) + "-edited", 2, maxOff, 4));

        // One motion of the held left button, away from every glyph.
        const int x = view.x + view.width / 2, y = view.y + view.height / 2 - 60;
        ASSERT_TRUE(display.slowDrag(window, x, y, x + 40, y));
        const TestImage tumbled = settledView(display, window, view, &edited);
        ASSERT_FALSE(tumbled.isEmpty()) << r.name;
        EXPECT_TRUE(MatchesPicture(tumbled, std::string(r.name) + "-tumbled", 2, maxOff, 4));
        program.stop();
    }
}

}  // namespace

// ---- Any button on any widget, while a field holds text it refuses ----

// The text fields of a shot, in reading order.
std::vector<TestRect> fieldsInReadingOrder(const TestImage& shot)
{
    std::vector<TestRect> fields = textFieldsIn(shot, shot.bounds());
    std::sort(fields.begin(), fields.end(), [](const TestRect& a, const TestRect& b) {
        return a.y + a.height / 2 < b.y || (a.y <= b.y + b.height / 2 && a.x < b.x);
    });
    return fields;
}

// A place to press on a window: a point of it that none of its children
// covers, so that gadgets (a message box's text, a form's labels) and the
// window itself take the press.
struct PressTarget {
    Window window;
    int x, y;
    int width, height;
    bool leaf;
};

std::vector<PressTarget> pressTargets(TestDisplay& display, Window top)
{
    std::vector<Window> windows = display.descendants(top);
    windows.insert(windows.begin(), top);
    std::vector<PressTarget> targets;
    for (Window w : windows) {
        XWindowAttributes own;
        if (!XGetWindowAttributes(display.display(), w, &own) || own.width < 4 || own.height < 4)
            continue;
        std::vector<TestRect> covered;
        for (Window child : display.viewableChildren(w)) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display.display(), child, &a))
                covered.push_back({a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width});
        }
        // A large window without children draws gadgets (a message box's
        // text, symbol and buttons): nine places on it; else the first
        // free one of a finer grid.
        const bool gadgets = covered.empty() && own.width > 100 && own.height > 60;
        const int steps = gadgets ? 6 : 8;
        bool found = false;
        for (int gy = 1; gy < steps && !found; gy += gadgets ? 2 : 1)
            for (int gx = 1; gx < steps && !found; gx += gadgets ? 2 : 1) {
                const int x = own.width * gx / steps, y = own.height * gy / steps;
                const bool free = std::none_of(covered.begin(), covered.end(), [&](const TestRect& r) {
                    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                });
                if (free)
                    targets.push_back({w, x, y, own.width, own.height, covered.empty()});
                found = free && !gadgets;
            }
    }
    // One of each shape: the fields of a row, the buttons of a box are alike.
    std::vector<PressTarget> distinct;
    for (const PressTarget& t : targets)
        if (std::none_of(distinct.begin(), distinct.end(), [&](const PressTarget& d) {
                return d.width == t.width && d.height == t.height && d.leaf == t.leaf &&
                       (d.window != t.window || (d.x == t.x && d.y == t.y));
            }))
            distinct.push_back(t);
    return distinct;
}

struct DialogCase {
    const char* name;
    const char* title;  // empty: the main window
    // Keys after F10 on the main window that open it; none for the lattice
    // window, which every case opens first.
    std::vector<std::string> menuKeys;
    bool modal;
};

const DialogCase kDialogCases[] = {
    {"Lattice", "Visibility Lattice", {}, false},
    {"ErrorBox", "Error", {}, true},
    {"MainWindow", "", {}, false},
    {"Floor", "Floor Preferences", {"Right", "Right", "Right", "Right", "Return", "Down", "Return"}, false},
    {"Changes", "Changes", {"Left", "Return", "Down", "Return"}, false},
    {"Version", "Information", {"Left", "Return", "Return"}, true},
    {"OpenCalibration", "Open Calibration", {"Return", "Return"}, true},
};

void PrintTo(const DialogCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each window's places are shared among this many tests, which run side
// by side.
const int kParts = 4;

// The program on the sample with the lattice window open, opened by keys.
class StageMapLatticeTest : public StageMapProgramTest
{
protected:
    void SetUp() override
    {
        StageMapProgramTest::SetUp();
        ASSERT_TRUE(display.open()) << display.error();
        // Input as a user's: never held back by a grab of the server.
        ASSERT_TRUE(display.setGrabControl(true));
        main = startOnSample();
        ASSERT_NE(main, 0u) << program.errors();
        ASSERT_TRUE(openFromMenu({"Right", "Right", "Right", "Return", "Return"}));
        lattice = display.waitForWindowByName("Visibility Lattice");
        ASSERT_NE(lattice, 0u);
        const std::vector<TestRect> fields = fieldsInReadingOrder(display.screenshot(lattice));
        ASSERT_GE(fields.size(), 6u);
        minX = fields[4];
        maxX = fields[5];
    }

    bool openFromMenu(const std::vector<std::string>& keys) { return chooseByKeys(main, keys); }

    // "abc" in Min X, which has the focus: leaving it validates it.
    bool spoil()
    {
        return display.focus(lattice) && display.click(lattice, minX.x + 10, minX.y + minX.height / 2) &&
               display.key("ctrl+slash") && display.type("abc");
    }

    // The program takes no more than a tenth of the processor for 300 ms
    // within 10 s (a redraw may take its time first).
    bool becomesIdle()
    {
        for (const long long end = TestNowMs() + 10000; TestNowMs() < end;) {
            const long long before = program.cpuMs();
            TestSleepMs(300);
            const long long after = program.cpuMs();
            if (before < 0 || after < 0)
                return false;
            if (after - before <= 30)
                return true;
        }
        return false;
    }

    Window main = 0, lattice = 0;
    TestRect minX{}, maxX{};
};

class StageMapAnyInputTest : public StageMapLatticeTest,
                             public ::testing::WithParamInterface<std::tuple<DialogCase, int>>
{
protected:
    // The case's window, opened when it is not shown; 0 when it does not
    // open.
    Window open(const DialogCase& c)
    {
        const std::string title = *c.title ? c.title : "StageMap - " + kSample;
        if (shown != 0 && display.isViewable(shown) && display.windowName(shown) == title)
            return shown;
        if ((shown = display.waitForWindowByName(title, 100)) != 0)
            return shown;
        if (std::string(c.name) == "ErrorBox") {
            // Leaving the field for the next one shows its error.
            if (!spoil() || !display.click(lattice, maxX.x + 10, maxX.y + maxX.height / 2))
                return 0;
        } else {
            // A modal window keeps the lattice window from input: the
            // field holds its text unfocused then.
            if (c.modal && !spoil())
                return 0;
            // Leaving the field for the main window shows its error; the
            // focus goes back where the pointer is once that is answered.
            if (!display.movePointer(main, 300, 300))
                return 0;
            for (int attempt = 0; attempt < 4 && !errorShown(); ++attempt) {
                display.focus(main);
                TestSleepMs(300);
                if (!answerErrors())
                    return 0;
            }
            if (!openFromMenu(c.menuKeys))
                return 0;
        }
        return shown = display.waitForWindowByName(title, 10000);
    }

    bool errorShown()
    {
        for (Window w : display.topLevelWindows())
            if (display.windowName(w) == "Error")
                return true;
        return false;
    }

    // Answers every error box with Return and closes what holds the
    // pointer (a posted menu, a combo box's list: Escape, then a click
    // outside every window), as a user does before going on; false when
    // one stays.
    bool answerErrors()
    {
        display.releaseAllButtons();
        const Window root = DefaultRootWindow(display.display());
        int grabbed = 0;
        for (const long long end = TestNowMs() + 10000; TestNowMs() < end; TestSleepMs(100)) {
            bool any = false;
            for (Window w : display.topLevelWindows())
                if (display.windowName(w) == "Error") {
                    any = true;
                    display.focus(w);
                    display.key("Return");
                }
            if (display.pointerGrabbedElsewhere()) {
                any = true;
                if (grabbed++ % 2 == 0)
                    display.key("Escape");
                else
                    display.click(root, display.screenWidth() - 5, display.screenHeight() - 5);
            }
            if (!any)
                return true;
        }
        return false;
    }

    Window shown = 0;
};

TEST_P(StageMapAnyInputTest, EveryButtonOnEveryKindOfWidgetLeavesItAliveAndIdle)
{
    const DialogCase& c = std::get<0>(GetParam());
    const int part = std::get<1>(GetParam());
    Window window = open(c);
    ASSERT_NE(window, 0u) << program.errors();
    std::vector<PressTarget> targets = pressTargets(display, window);
    ASSERT_GE(targets.size(), 2u);
    for (size_t i = part; i < targets.size(); i += kParts)
        for (int button = 1; button <= 3; ++button) {
            std::ostringstream what;
            what << c.name << ": button " << button << " on window " << i << " of " << targets.size()
                 << " (" << targets[i].width << "x" << targets[i].height << " at " << targets[i].x << ","
                 << targets[i].y << ")";
            // A press may have closed it; a message box comes back anew.
            const Window now = open(c);
            ASSERT_NE(now, 0u) << what.str() << program.errors();
            if (now != window) {
                window = now;
                targets = pressTargets(display, window);
                ASSERT_GT(targets.size(), i) << what.str();
            }
            if (!c.modal) {
                ASSERT_TRUE(spoil()) << what.str();
            }
            ASSERT_TRUE(display.movePointer(targets[i].window, targets[i].x, targets[i].y)) << what.str();
            ASSERT_TRUE(display.press(button)) << what.str();
            TestSleepMs(250);
            ASSERT_TRUE(display.release(button)) << what.str();
            ASSERT_TRUE(display.serverAnswers(2000)) << what.str();
            ASSERT_TRUE(program.isRunning()) << what.str() << program.errors();
            ASSERT_TRUE(answerErrors()) << what.str() << ": a box or a grab stays";
            ASSERT_TRUE(becomesIdle()) << what.str();
        }
    EXPECT_TRUE(program.isRunning()) << program.errors();
    EXPECT_EQ(program.errors().find("Sanitizer"), std::string::npos) << program.errors();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, StageMapAnyInputTest,
                         ::testing::Combine(::testing::ValuesIn(kDialogCases), ::testing::Range(0, kParts)),
                         [](const ::testing::TestParamInfo<std::tuple<DialogCase, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST_F(StageMapProgramTest, TheVersionBoxShowsItsTextLineByLine)
{
    ASSERT_TRUE(display.open()) << display.error();
    const Window window = startOnSample();
    ASSERT_NE(window, 0u) << program.errors();
    ASSERT_TRUE(chooseByKeys(window, {"Left", "Return", "Return"}));
    const Window box = display.waitForWindowByName("Information", 10000);
    ASSERT_NE(box, 0u);
    const TestImage shot = display.screenshot(box);
    // The text above the button row, right of the symbol: one row of
    // glyphs per line, the empty line after the version in the gap.
    const std::vector<int> rows = textRowsIn(shot, {30, 0, shot.width() - 30, shot.height() * 2 / 3});
    ASSERT_GE(rows.size(), 4u) << shot.width() << "x" << shot.height();
    EXPECT_GT(rows[1] - rows[0], (rows[2] - rows[1]) * 3 / 2) << "the empty line";
    EXPECT_LT(shot.width(), 700);
}

// ---- A press on a menu bar while a lattice field holds text it refuses ----

struct MenuPressCase {
    const char* name;
    bool onLattice;  // the lattice window's File menu, else the main window's
    int button;
    int holdMs;  // 0: press and release sent in one go
};

const MenuPressCase kMenuPressCases[] = {
    {"LatticeFileClick1", true, 1, 0},  {"LatticeFileClick3", true, 3, 0},
    {"LatticeFileHeld1", true, 1, 400}, {"LatticeFileHeld3", true, 3, 400},
    {"MainFileClick1", false, 1, 0},    {"MainFileClick3", false, 3, 0},
    {"MainFileHeld1", false, 1, 400},   {"MainFileHeld3", false, 3, 400},
};

void PrintTo(const MenuPressCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each case on this many fresh programs: whether the press is handled
// before its release arrives is a matter of timing.
const int kMenuPressRuns = 5;

class StageMapMenuPressTest : public StageMapLatticeTest,
                              public ::testing::WithParamInterface<std::tuple<MenuPressCase, int>>
{
protected:
    // The override-redirect top-level windows shown: posted menus.
    std::vector<Window> menusShown()
    {
        std::vector<Window> menus;
        for (Window w : display.topLevelWindows()) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display.display(), w, &a) && a.override_redirect)
                menus.push_back(w);
        }
        return menus;
    }

    // Waits at most 3 s until no other client holds a pointer grab, nor a
    // keyboard grab when asked.
    bool grabsGo(bool keyboardToo)
    {
        for (const long long end = TestNowMs() + 3000;; TestSleepMs(50)) {
            if (!display.pointerGrabbedElsewhere() && !(keyboardToo && display.keyboardGrabbedElsewhere()))
                return true;
            if (TestNowMs() >= end)
                return false;
        }
    }

    bool gone(Window window, int timeoutMs = 5000)
    {
        for (const long long end = TestNowMs() + timeoutMs; display.isViewable(window); TestSleepMs(50))
            if (TestNowMs() >= end)
                return false;
        return true;
    }
};

TEST_P(StageMapMenuPressTest, TheBoxOfTheFieldLeftComesAfterThePressAndLeavesNothingHeld)
{
    const MenuPressCase& c = std::get<0>(GetParam());
    ASSERT_TRUE(spoil());
    ASSERT_TRUE(display.movePointer(c.onLattice ? lattice : main, 20, 12));
    if (c.holdMs == 0) {
        ASSERT_TRUE(display.quickClick(c.button));
    } else {
        ASSERT_TRUE(display.press(c.button));
        TestSleepMs(c.holdMs);
        ASSERT_TRUE(display.release(c.button));
    }

    // Leaving Min X for the menu showed its box; a click on its OK answers it.
    const Window box = display.waitForWindowByName("Error", 10000);
    ASSERT_NE(box, 0u) << program.errors();
    const TestImage shot = display.screenshot(box);
    const TestRect buttonRow = {0, shot.height() * 3 / 5, shot.width(), shot.height() * 2 / 5};
    std::vector<TestRect> okGlyphs;
    for (const TestBlob& blob : shot.colorBlobs(kBlack, 0, buttonRow))
        okGlyphs.push_back(blob.box);
    ASSERT_FALSE(okGlyphs.empty());
    const TestRect ok = unionOf(okGlyphs);
    ASSERT_TRUE(display.click(box, ok.x + ok.width / 2, ok.y + ok.height / 2));
    ASSERT_TRUE(gone(box)) << "the box takes no click";
    EXPECT_TRUE(grabsGo(false)) << "a pointer grab stays after the box";

    // One box for the one time the field was left, which keeps its text.
    EXPECT_EQ(display.waitForWindowByName("Error", 500), 0u) << "a second box";
    EXPECT_EQ(fieldText(lattice, minX, "abc"), "abc");

    // With a good value in the field (another client's keyboard grab takes
    // the focus from it, which validates it), nothing holds the keyboard
    // either, and the main window's menus open and close as before.
    ASSERT_TRUE(selectAll(lattice, minX));
    ASSERT_TRUE(display.type("5"));
    EXPECT_TRUE(grabsGo(true)) << "a grab stays after the box";
    const size_t menusBefore = menusShown().size();
    ASSERT_TRUE(display.click(main, 20, 12));
    bool opened = false;
    for (const long long end = TestNowMs() + 5000; !opened && TestNowMs() < end; TestSleepMs(50))
        opened = menusShown().size() > menusBefore;
    EXPECT_TRUE(opened) << "no menu of the main window opens";
    ASSERT_TRUE(display.key("Escape"));
    EXPECT_TRUE(grabsGo(true)) << "a grab stays after the menu";
    EXPECT_TRUE(becomesIdle());

    EXPECT_EQ(display.waitForWindowByName("Error", 300), 0u);
    EXPECT_TRUE(program.isRunning()) << program.errors();
}

INSTANTIATE_TEST_SUITE_P(MenuBars, StageMapMenuPressTest,
                         ::testing::Combine(::testing::ValuesIn(kMenuPressCases),
                                            ::testing::Range(0, kMenuPressRuns)),
                         [](const ::testing::TestParamInfo<std::tuple<MenuPressCase, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });
