/*
 * Drives the window's logic without a toolkit. FakeWindow stands in for the widgets and the file
 * dialog, keeping field texts, errors and dialog arguments in plain containers, while FakeClient
 * records what the window holds each time it is told of a change. A test types into a field, ticks
 * the box or picks a path, then compares those records with the window's own settings, enabled and
 * lastPath. Dialog callbacks run at once, so results can be checked as soon as an import or export
 * returns.
 */
#include "viewer/VisibilityLatticeWindow.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtAppDirs.h"
#include "base/RtFile.h"
#include "base/tests/RtTestSupport.h"

namespace {

// Records what the logic asks of the toolkit; a scripted path answers the
// file dialog as the user would, and the status it gets is reported as a
// dialog reports it.
class FakeWindow : public VisibilityLatticeWindow {
public:
    // The arguments of one runFileDialog() call, turned into text by RtTest::show(), which gives
    // "<null>" for a null string.
    struct Dialog {
        std::string title, directory, pattern, path;
        bool forSaving;
    };

    bool isCreated() override { return true; }
    void show() override { ++shows; }
    // The state of the box itself. It is separate from window.enabled, which follows it only when
    // the logic reads it.
    bool isEnabledChecked() override { return checked; }
    void setFieldText(int field, const RtStr& text) override
    {
        fields[field] = RtTest::show(text);
        ++textsSet;
    }
    // Indexing the map creates a missing entry, so a field that was read before being set counts
    // as empty afterwards, not as "<unset>" in texts().
    RtStr fieldText(int field) override { return RtStr(fields[field].c_str()); }
    void showFieldError(int field, const RtStr& message) override
    {
        // The label in front makes a message shown at the wrong field fail the comparison. The
        // index has to be a valid one, since fieldLabel() gives null for others.
        errors.push_back(std::string(fieldLabel(field)) + ": " + message.c_str());
    }
    void runFileDialog(const RtStr& title, const RtStr& directory, const RtStr& pattern,
                       const RtStr& path, bool forSaving, void* clientData, FileCallback callback) override
    {
        // Recorded before the cancel check, so a test can examine what was offered even when no
        // file is chosen.
        dialogs.push_back({RtTest::show(title), RtTest::show(directory), RtTest::show(pattern),
                           RtTest::show(path), forSaving});
        if (chosen.empty())
            return;  // cancelled
        // clientData goes back untouched, as the callback needs it to find its window.
        callback(clientData, RtStr(chosen.c_str()), &RtGlobalStatus);
        // The messages are moved off the global chain here, so tests look in reported and not in
        // RtGlobalStatus. Each completed dialog replaces the previous list; a cancelled one leaves
        // it alone.
        reported = RtTest::recorded(RtGlobalStatus);
        RtGlobalStatus.clear();
    }

    // Types text into a field and confirms it.
    void type(int field, const char* text)
    {
        // Written straight into the map, since a user's typing does not pass through
        // setFieldText(). The logic gets the text back through fieldText().
        fields[field] = text;
        handleTextActivated(field);
    }

    bool checked = false;
    int shows = 0;
    int textsSet = 0;
    std::map<int, std::string> fields;
    std::vector<std::string> errors;
    std::vector<Dialog> dialogs;
    // The path the user picks; empty means the dialog is cancelled.
    std::string chosen;
    std::vector<std::string> reported;
};

class FakeClient : public VisibilityLatticeWindow::Client {
public:
    explicit FakeClient(VisibilityLatticeWindow& w) : window(w) {}
    void latticeChanged() override
    {
        // Both values are copied during the call, which proves that the window stores its new
        // state before it notifies the client.
        enabledSeen.push_back(window.enabled);
        settingsSeen.push_back(window.settings);
    }
    RtStr calibrationPath() override { return calibration; }

    VisibilityLatticeWindow& window;
    RtStr calibration;
    std::vector<bool> enabledSeen;
    std::vector<VisibilityLatticeSettings> settingsSeen;
};

// In field order: min, max and divisions for each axis in turn, then the point size, the distances
// and the visibility. The settings file uses another order, with the divisions after all the
// bounds.
const std::vector<std::string> kDefaultTexts = {"-100", "100", "10", "0",  "100", "10", "-100",
                                                "100",  "10",  "5",  "60", "600", "1"};

// "<unset>" tells a field that was never filled from one filled with empty text. The lookup uses
// count() and at() because the window is const and indexing would insert.
std::vector<std::string> texts(const FakeWindow& w)
{
    std::vector<std::string> out;
    for (int f = 0; f < VisibilityLatticeWindow::FieldCount; ++f)
        out.push_back(w.fields.count(f) ? w.fields.at(f) : "<unset>");
    return out;
}

class VisibilityLatticeWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RtGlobalStatus.clear();
        ASSERT_TRUE(dir.ok());
        // Set before the test body runs, so no test depends on a value from the user's
        // environment.
        setenv("K_VOLUME_DIR", dir.path().c_str(), 1);
        window.setClient(&client);
    }
    void TearDown() override
    {
        unsetenv("K_VOLUME_DIR");
        RtGlobalStatus.clear();
    }

    // Asks the same function as the window does, so expectations hold whatever form it gives the
    // path, such as a trailing slash.
    std::string volumeDir() const { return RtTest::show(RtAppVolumeDir()); }

    RtTest::TempDir dir{"latticewin"};
    FakeWindow window;
    // Declared after window because members are built in declaration order and the client binds a
    // reference to it.
    FakeClient client{window};
};

TEST_F(VisibilityLatticeWindowTest, OpenFillsTheFieldsInOrderAndShows)
{
    EXPECT_FALSE(window.enabled);
    EXPECT_TRUE(window.lastPath.isNull());
    window.open();
    EXPECT_EQ(kDefaultTexts, texts(window));
    EXPECT_EQ(1, window.shows);

    VisibilityLatticeSettings s;
    s.minX = 0.01f;
    // The fields use the same short number form as the file: a million appears as 1e+06.
    s.maxX = 1e6f;
    s.divsY = 42;
    // Refreshes the field texts only; the checks below rule out a second show() and a client call.
    window.setSettings(s);
    EXPECT_EQ("0.01", window.fields[VisibilityLatticeWindow::MinX]);
    EXPECT_EQ("1e+06", window.fields[VisibilityLatticeWindow::MaxX]);
    EXPECT_EQ("42", window.fields[VisibilityLatticeWindow::DivsY]);
    // Neither shown nor reported.
    EXPECT_EQ(1, window.shows);
    EXPECT_TRUE(client.enabledSeen.empty());

    const char* labels[] = {"Min X", "Max X", "Divs X", "Min Y", "Max Y", "Divs Y", "Min Z",
                            "Max Z", "Divs Z", "Point Size", "Min Distance", "Max Distance",
                            "Min Visibility"};
    for (int f = 0; f < VisibilityLatticeWindow::FieldCount; ++f)
        EXPECT_STREQ(labels[f], VisibilityLatticeWindow::fieldLabel(f));
    // Valid indexes run from 0 to 12, so these are the nearest ones outside on either side.
    EXPECT_EQ(nullptr, VisibilityLatticeWindow::fieldLabel(13));
    EXPECT_EQ(nullptr, VisibilityLatticeWindow::fieldLabel(-1));
}

TEST_F(VisibilityLatticeWindowTest, TheCheckBoxIsReportedOnlyWithAClient)
{
    // Changing the box does not notify anyone by itself; enabledToggled() has to be called, as the
    // toolkit would do.
    window.checked = true;
    window.enabledToggled();
    EXPECT_TRUE(window.enabled);
    EXPECT_EQ(std::vector<bool>{true}, client.enabledSeen);

    FakeWindow alone;
    alone.checked = true;
    alone.enabledToggled();
    // Without a client the new state is not even stored: the box is ticked, yet enabled stays
    // false.
    EXPECT_FALSE(alone.enabled);
}

TEST_F(VisibilityLatticeWindowTest, TypedValuesAreValidatedStoredAndReported)
{
    window.open();
    // The cases run on one window in this order, so accepted values add up. The limits are tried
    // from both sides: 100 divisions pass and 101 fail, point size 0.01 passes and 0.005 fails.
    const struct {
        int field;
        const char* text;
        const char* error;  // null: accepted
    } cases[] = {
        {VisibilityLatticeWindow::MinX, "-250.5", nullptr},
        {VisibilityLatticeWindow::DivsY, "100", nullptr},
        {VisibilityLatticeWindow::PointSize, "0.01", nullptr},
        {VisibilityLatticeWindow::MinVisibility, "100", nullptr},
        {VisibilityLatticeWindow::MaxDistance, "", "Max Distance: No value entered for Max Distance."},
        {VisibilityLatticeWindow::MaxX, "abc", "Max X: Invalid input for Max X."},
        {VisibilityLatticeWindow::DivsX, "1", "Divs X: The valid range for Divs X is 2 - 100."},
        {VisibilityLatticeWindow::DivsZ, "101", "Divs Z: The valid range for Divs Z is 2 - 100."},
        {VisibilityLatticeWindow::DivsZ, "2.5", "Divs Z: Invalid input for Divs Z."},
        {VisibilityLatticeWindow::MinVisibility, "0",
         "Min Visibility: The valid range for Min Visibility is 1 - 100."},
        {VisibilityLatticeWindow::PointSize, "0.005",
         "Point Size: The value of Point Size must be greater than or equal to 0.010."},
    };
    VisibilityLatticeSettings expected;
    expected.minX = -250.5f;
    expected.divsY = 100;
    // Exactly the lower limit. As a float, 0.01 is slightly less than the double 0.01, so a
    // comparison in double precision would refuse it.
    expected.pointSize = 0.01f;
    expected.minVisibility = 100;
    size_t reports = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case so that one expected message can be compared with the whole list.
        window.errors.clear();
        window.type(c.field, c.text);
        if (c.error) {
            EXPECT_EQ(std::vector<std::string>{c.error}, window.errors);
            // The field keeps what was typed.
            EXPECT_EQ(c.text, window.fields[c.field]);
        } else {
            EXPECT_TRUE(window.errors.empty());
            ++reports;
        }
        // Covers both outcomes: an accepted value is reported exactly once, a refused one not at
        // all.
        EXPECT_EQ(reports, client.settingsSeen.size());
    }
    // Holds only the four accepted values, so no refused text has reached the settings.
    EXPECT_TRUE(expected == window.settings);
    // With the box off the client still gets the new settings.
    ASSERT_FALSE(client.enabledSeen.empty());
    EXPECT_FALSE(client.enabledSeen.back());
    EXPECT_TRUE(expected == client.settingsSeen.back());
}

TEST_F(VisibilityLatticeWindowTest, ExportAndImportGoThroughTheFileDialog)
{
    // No calibration: the volume directory, with the preset there.
    window.chosen = dir.file("mine.vls");
    // Differs from the default of 10, so the import below can show that the value came from the
    // file.
    window.settings.divsX = 3;
    window.exportSettings();
    ASSERT_EQ(1u, window.dialogs.size());
    const std::string volume = volumeDir();
    EXPECT_EQ("Export Visibility Lattice Settings", window.dialogs[0].title);
    EXPECT_EQ(volume, window.dialogs[0].directory);
    EXPECT_EQ("*.vls", window.dialogs[0].pattern);
    // An export offers this name although the file does not exist yet; an import offers it only
    // when it does, as the failed import test shows.
    EXPECT_EQ(RtTest::show(RtJoinPath(RtStr(volume.c_str()), "visibility_lattice.vls")),
              window.dialogs[0].path);
    EXPECT_TRUE(window.dialogs[0].forSaving);
    EXPECT_TRUE(window.reported.empty());
    // The path is remembered once the export has succeeded.
    EXPECT_EQ(window.chosen, RtTest::show(window.lastPath));

    // Importing starts at the file exported last.
    FakeWindow other;
    FakeClient otherClient(other);
    other.setClient(&otherClient);
    // Carried over by hand, as lastPath belongs to each window separately.
    other.lastPath = window.lastPath;
    other.chosen = window.chosen;
    other.checked = true;
    other.importSettings();
    ASSERT_EQ(1u, other.dialogs.size());
    EXPECT_EQ("Import Visibility Lattice Settings", other.dialogs[0].title);
    // The starting directory is now the one that holds the last file, not the volume directory.
    EXPECT_EQ(dir.path(), other.dialogs[0].directory);
    EXPECT_EQ(window.chosen, other.dialogs[0].path);
    EXPECT_FALSE(other.dialogs[0].forSaving);
    EXPECT_EQ(3, other.settings.divsX);
    EXPECT_EQ("3", other.fields[VisibilityLatticeWindow::DivsX]);
    EXPECT_EQ(std::vector<bool>{true}, otherClient.enabledSeen);
    // enabledToggled() was never called here, so the import itself picks up the state of the box.
    EXPECT_TRUE(other.enabled);
}

TEST_F(VisibilityLatticeWindowTest, AFailedImportChangesNothing)
{
    // Fills the fields first, so that the comparison with the default texts below means something.
    window.open();
    const std::string bad = dir.file("bad.vls");
    RtTest::writeFile(bad, "Korvo Visibility Lattice Settings\nv1.00\nMIN_X: word\n");
    window.chosen = bad;
    window.importSettings();
    // No file at the preset: the dialog starts without one.
    ASSERT_EQ(1u, window.dialogs.size());
    EXPECT_EQ("<null>", window.dialogs[0].path);
    EXPECT_EQ((std::vector<std::string>{"Invalid floating point value.",
                                        "Unable to read value for MIN_X."}),
              window.reported);
    EXPECT_TRUE(VisibilityLatticeSettings() == window.settings);
    EXPECT_EQ(kDefaultTexts, texts(window));
    EXPECT_TRUE(window.lastPath.isNull());
    // A refused file must not reach the client either, or it would redraw for nothing.
    EXPECT_TRUE(client.enabledSeen.empty());

    // An export that fails keeps the last path.
    window.chosen = dir.file("no/such/dir/x.vls");
    window.exportSettings();
    EXPECT_FALSE(window.reported.empty());
    EXPECT_TRUE(window.lastPath.isNull());
}

TEST_F(VisibilityLatticeWindowTest, TheDefaultDirectoryFollowsTheCalibrationName)
{
    // The trailing slash shows two things: joining adds no second one, and a name that does not
    // fit gives the base back unchanged.
    const RtStr base("/data/volumes/");
    // The directory name is what lies between "cal_" and the last two parts:
    // cal_stage_b_abc01_2017x.cal drops abc01 and 2017x and leaves stage_b, underscore included.
    // The refused names each break one thing: an upper-case extension, ab01 with a letter too few,
    // an extra _x part, a missing "cal_", another extension, or no name at all.
    const struct {
        const char* calibration;
        const char* expected;
    } cases[] = {
        {"/cal/cal_stage_b_abc01_2017x.cal", "/data/volumes/stage_b"},
        {"cal_big_xyz99_1234.cal", "/data/volumes/big"},
        {"/cal/cal_stage_b_abc01_2017x.CAL", "/data/volumes/"},
        {"/cal/cal_stage_b_ab01_2017.cal", "/data/volumes/"},
        {"/cal/cal_stage_b_abc01_2017_x.cal", "/data/volumes/"},
        {"/cal/stage_b_abc01_2017.cal", "/data/volumes/"},
        {"/cal/cal_stage_b_abc01_2017.csf", "/data/volumes/"},
        {nullptr, "/data/volumes/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calibration ? c.calibration : "null");
        EXPECT_EQ(c.expected, RtTest::show(VisibilityLatticeDefaultDirectory(RtStr(c.calibration), base)));
    }

    client.calibration = "/cal/cal_stage_b_abc01_2017x.cal";
    // An empty choice cancels the dialog, so nothing is written and only the offered directory
    // matters.
    window.chosen.clear();
    window.exportSettings();
    ASSERT_EQ(1u, window.dialogs.size());
    // The test never creates stage_b, so the window offers the directory without needing it to
    // exist.
    EXPECT_EQ(RtTest::show(RtJoinPath(RtAppVolumeDir(), "stage_b")), window.dialogs[0].directory);
    EXPECT_TRUE(window.lastPath.isNull());
}

}  // namespace
