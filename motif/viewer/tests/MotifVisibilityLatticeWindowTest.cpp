#include <gtest/gtest.h>

#include "motif/viewer/MotifVisibilityLatticeWindow.h"

#include <X11/Xresource.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/RtAppDirs.h"
#include "base/RtDirHistLib.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwTextField.h"
#include "motif/widgets/tests/RwTestApp.h"
#include "viewer/VisibilityLatticeSettings.h"

namespace {

typedef VisibilityLatticeWindow W;

std::string fieldOf(Widget field)
{
    return RwGetText(field).c_str();
}

// A message box's text without its line breaks.
std::string unwrapped(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// Clicks into the field and types its new text over the old.
void typeInto(Widget field, const std::string& text)
{
    RwTest::clickCentre(field);
    XmTextFieldSetSelection(field, 0, XmTextFieldGetLastPosition(field), CurrentTime);
    RwTest::runUntilIdle();
    RwTest::typeText(text);
}

struct FakeClient : VisibilityLatticeWindow::Client {
    void latticeChanged() override { ++changes; }
    RtStr calibrationPath() override { return path; }

    int changes = 0;
    RtStr path;
};

class MotifVisibilityLatticeWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.ok());
        home = tmp.file("home");
        volume = tmp.file("volume");
        own = tmp.file("own");
        for (const std::string& d : {home, tmp.file("data"), volume, own})
            ASSERT_EQ(0, mkdir(d.c_str(), 0755)) << d;
        setenv("HOME", home.c_str(), 1);
        setenv("K_VOLUME_DIR", (volume + "/").c_str(), 1);
        RtAppSetDataDir(RtStr(tmp.file("data").c_str()));
        RtDirHistLib::instance().clear();
        RtGlobalStatus.clear();

        shell = RwTest::createShell("latticeParent", 300, 200);
        view = XtVaCreateManagedWidget("view", xmFormWidgetClass, shell, XmNwidth, 300,
                                       XmNheight, 200, nullptr);
        RwTest::show(shell);
        client.path = RtStr((tmp.file("cal") + "/studio.cal").c_str());
        window.setClient(&client);
    }
    void TearDown() override
    {
        XtDestroyWidget(shell);
        RwTest::runUntilIdle();
    }

    void open()
    {
        window.create(view, "visibilityLatticeWindow");
        window.open();
        ASSERT_TRUE(RwTest::runUntil([&] { return RwIsShowing(window.widget()); }));
        RwTest::runUntilIdle();
    }

    // Runs act once the error box shows, records its text and dismisses it.
    void expectError(const std::function<void()>& act, const char* message)
    {
        std::vector<std::string> shown;
        RwTest::whenShown(shell, "errorMessageBox", [&shown](Widget box) {
            shown.push_back(unwrapped(RwTest::labelText(box)));
            // A click that moved the focus may still hold the button.
            RwTest::releaseButton(1);
            RwTest::clickCentre(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
        });
        act();
        RwTest::runUntil([&shown] { return !shown.empty(); }, 5000);
        RwTest::runFor(100);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], message);
        // Only the one box: closing it gives no second report.
        EXPECT_EQ(RwTest::findManaged(shell, "errorMessageBox"), nullptr);
    }

    // A click in another top-level window; the focus goes there as a window
    // manager would move it.
    void clickOtherWindow(Widget w)
    {
        Widget top = w;
        while (!XtIsShell(top))
            top = XtParent(top);
        XSetInputFocus(RwTest::display(), XtWindow(top), RevertToParent, CurrentTime);
        RwTest::clickCentre(w);
    }

    // Picks a File menu entry with the pointer.
    void chooseFromFileMenu(const char* buttonName)
    {
        RwTest::clickCentre(RwWidgetByName(window.menuBarWidget(), "fileCascade"));
        Widget button = RwWidgetByName(window.menuBarWidget(), buttonName);
        ASSERT_TRUE(RwTest::runUntil([&] { return RwIsShowing(button); }));
        RwTest::clickCentre(button);
    }

    // Confirms path in the lattice window's file dialog once it shows; the
    // directory it showed first goes to *shownDirectory.
    void confirmPath(const std::string& path, std::string* shownDirectory = nullptr)
    {
        RwTest::whenShown(shell, "fileSelectionDialog", [this, path, shownDirectory](Widget) {
            if (shownDirectory != nullptr)
                *shownDirectory = window.fileDialog.directory().c_str();
            XmTextFieldSetString(window.fileDialog.selectionText, const_cast<char*>(path.c_str()));
            RwTest::clickCentre(window.fileDialog.selectionText);
            RwTest::tapKey(XK_Return);
        });
    }

    RtTest::TempDir tmp{"latticewindow"};
    std::string home, volume, own;
    Widget shell = nullptr;
    Widget view = nullptr;
    FakeClient client;
    MotifVisibilityLatticeWindow window;
};

TEST_F(MotifVisibilityLatticeWindowTest, ShowsTheSettingsInNamedFormsAndRows)
{
    open();
    const char* expected[W::FieldCount] = {"-100", "100", "10", "0",  "100", "10", "-100",
                                           "100",  "10",  "5",  "60", "600", "1"};
    for (int f = 0; f < W::FieldCount; ++f)
        EXPECT_EQ(fieldOf(window.fieldWidget(f)), expected[f]) << W::fieldLabel(f);
    EXPECT_EQ(window.fieldWidget(W::FieldCount), nullptr);
    EXPECT_FALSE(window.isEnabledChecked());

    Widget area = window.childAreaWidget();
    for (const char* name : {"Enabled", "pointSizeForm", "distanceForm", "minDistanceForm",
                             "maxDistanceForm", "minVisibilityForm"})
        EXPECT_TRUE(RwWidgetExists(area, name)) << name;
    for (const char* name : {"fileCascade", "importButton", "exportButton"})
        EXPECT_TRUE(RwWidgetExists(window.menuBarWidget(), name)) << name;

    // Three rows named "xForm", each holding one axis in order.
    std::vector<Widget> rows;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(area, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i)
        if (std::string(XtName(children[i])) == "xForm")
            rows.push_back(children[i]);
    ASSERT_EQ(rows.size(), 3u);
    const char* firstForms[3] = {"minXForm", "minYForm", "minZForm"};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_TRUE(RwWidgetExists(rows[axis], firstForms[axis])) << axis;
        EXPECT_EQ(XtParent(XtParent(window.fieldWidget(axis * 3 + 2))), rows[axis]) << axis;
    }
    // The rows stand one below the other.
    Position y0 = 0, y1 = 0, y2 = 0;
    XtVaGetValues(rows[0], XmNy, &y0, nullptr);
    XtVaGetValues(rows[1], XmNy, &y1, nullptr);
    XtVaGetValues(rows[2], XmNy, &y2, nullptr);
    EXPECT_LT(y0, y1);
    EXPECT_LT(y1, y2);

    EXPECT_EQ(RwTest::dialogTitle(window.widget()), "Visibility Lattice");
}

TEST_F(MotifVisibilityLatticeWindowTest, AResourceForXFormReachesAllThreeRows)
{
    XrmDatabase db = XrmGetDatabase(RwTest::display());
    XrmPutStringResource(&db, "*visibilityLatticeWindow*xForm.borderWidth", "3");
    XrmSetDatabase(RwTest::display(), db);
    open();
    int rows = 0;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(window.childAreaWidget(), XmNchildren, &children, XmNnumChildren, &count,
                  nullptr);
    for (Cardinal i = 0; i < count; ++i) {
        Dimension border = 0;
        XtVaGetValues(children[i], XmNborderWidth, &border, nullptr);
        if (std::string(XtName(children[i])) == "xForm") {
            ++rows;
            EXPECT_EQ(border, 3);
        } else {
            EXPECT_EQ(border, 0) << XtName(children[i]);
        }
    }
    EXPECT_EQ(rows, 3);
}

TEST_F(MotifVisibilityLatticeWindowTest, AnOutOfRangeDivisionIsRefusedOnReturnAndOnLeaving)
{
    open();
    const char* message = "The valid range for Divs X is 2 - 100.";
    // Return in the field.
    expectError([&] {
        typeInto(window.divsX, "1");
        RwTest::tapKey(XK_Return);
    }, message);
    EXPECT_EQ(window.settings.divsX, 10);
    EXPECT_EQ(client.changes, 0);

    // Leaving it by a click in another field.
    expectError([&] {
        typeInto(window.divsX, "1");
        RwTest::clickCentre(window.maxX);
    }, message);
    EXPECT_EQ(window.settings.divsX, 10);
    EXPECT_EQ(client.changes, 0);

    // A good value is taken and reported once (leaving "Max X" for it
    // validated that field).
    typeInto(window.divsX, "20");
    const int before = client.changes;
    RwTest::tapKey(XK_Return);
    EXPECT_EQ(window.settings.divsX, 20);
    EXPECT_EQ(client.changes, before + 1);
}

// Whether the server holds the pointer frozen: another client's grab says.
bool pointerFrozen()
{
    Display* other = XOpenDisplay(DisplayString(RwTest::display()));
    if (other == nullptr)
        return false;
    const int result = XGrabPointer(other, DefaultRootWindow(other), False, 0, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    XCloseDisplay(other);
    return result == GrabFrozen;
}

TEST_F(MotifVisibilityLatticeWindowTest, LeavingForItsOwnMenuShowsTheBoxOnceThePressIsHandled)
{
    open();
    const unsigned buttons[] = {1, 3};
    for (unsigned button : buttons) {
        SCOPED_TRACE(button);
        typeInto(window.minX, "abc");
        Widget cascade = RwWidgetByName(window.menuBarWidget(), "fileCascade");
        std::vector<std::string> shown;
        bool frozen = false;
        bool ownedByField = false;
        std::string fieldThen;
        RwTest::whenShown(shell, "errorMessageBox", [&](Widget box) {
            shown.push_back(unwrapped(RwTest::labelText(box)));
            ownedByField = XtParent(XtParent(box)) == window.minX;
            fieldThen = fieldOf(window.minX);
            // Opened inside the menu's press, the box would wait with the
            // pointer frozen by the menu's grab: no click could answer it.
            frozen = pointerFrozen();
            if (frozen)
                XtCallCallbacks(box, XmNokCallback, nullptr);
            else
                RwTest::clickCentre(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
        });
        // Press and release in one go, before the press is handled.
        Dimension width = 0, height = 0;
        XtVaGetValues(cascade, XmNwidth, &width, XmNheight, &height, nullptr);
        RwTest::movePointer(cascade, width / 2, height / 2);
        XTestFakeButtonEvent(RwTest::display(), button, True, CurrentTime);
        XTestFakeButtonEvent(RwTest::display(), button, False, CurrentTime);
        RwTest::runUntil([&shown] { return !shown.empty(); }, 5000);
        RwTest::runFor(200);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], "Invalid input for Min X.");
        EXPECT_FALSE(frozen);
        EXPECT_TRUE(ownedByField);
        EXPECT_EQ(fieldThen, "abc");
        EXPECT_FLOAT_EQ(window.settings.minX, -100.0f);
        EXPECT_EQ(client.changes, 0);
        // Nothing stays posted: Escape closes a menu that does.
        RwTest::tapKey(XK_Escape);
        EXPECT_EQ(RwTest::findManaged(shell, "errorMessageBox"), nullptr);
    }
}

TEST_F(MotifVisibilityLatticeWindowTest, LeavingForTheMainWindowValidatesToo)
{
    open();
    typeInto(window.pointSize, "0");
    expectError([&] { clickOtherWindow(view); },
                "The value of Point Size must be greater than or equal to 0.010.");
    EXPECT_FLOAT_EQ(window.settings.pointSize, 5.0f);
    // The window is modeless: the main window took the click.
    EXPECT_TRUE(RwIsShowing(window.widget()));
}

TEST_F(MotifVisibilityLatticeWindowTest, TheToggleAndTheFieldsTellTheClient)
{
    open();
    RwTest::clickCentre(window.enabledToggle);
    EXPECT_TRUE(window.enabled);
    EXPECT_EQ(client.changes, 1);
    typeInto(window.minZ, "-250.5");
    RwTest::tapKey(XK_Return);
    EXPECT_FLOAT_EQ(window.settings.minZ, -250.5f);
    EXPECT_EQ(client.changes, 2);
    // Leaving the field validates it again before the toggle reports.
    RwTest::clickCentre(window.enabledToggle);
    EXPECT_FALSE(window.enabled);
    EXPECT_EQ(client.changes, 4);
}

TEST_F(MotifVisibilityLatticeWindowTest, ExportThenImportRoundTripsInTheChosenDirectory)
{
    open();
    typeInto(window.minX, "-250");
    RwTest::tapKey(XK_Return);
    typeInto(window.divsY, "42");
    RwTest::tapKey(XK_Return);
    const VisibilityLatticeSettings exported = window.settings;
    const std::string path = own + "/lattice.vls";

    // Without a file yet, export starts in the settings directory.
    std::string firstDirectory;
    confirmPath(path, &firstDirectory);
    chooseFromFileMenu("exportButton");
    ASSERT_TRUE(RwTest::runUntil([&] { return !window.fileDialog.isShown(); }, 5000));
    EXPECT_EQ(firstDirectory, volume + "/");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    RtStatus status;
    RtNullable<VisibilityLatticeSettings> onDisk =
        ReadVisibilityLatticeSettingsFile(RtStr(path.c_str()), &status);
    ASSERT_TRUE(onDisk.isSet());
    EXPECT_TRUE(*onDisk == exported);

    typeInto(window.minX, "0");
    RwTest::tapKey(XK_Return);
    EXPECT_FLOAT_EQ(window.settings.minX, 0.0f);
    const int changes = client.changes;

    // Import starts where the last file was.
    std::string importDirectory;
    confirmPath(path, &importDirectory);
    chooseFromFileMenu("importButton");
    ASSERT_TRUE(RwTest::runUntil([&] { return !window.fileDialog.isShown(); }, 5000));
    EXPECT_EQ(importDirectory, own + "/");
    EXPECT_TRUE(window.settings == exported);
    EXPECT_EQ(fieldOf(window.minX), "-250");
    EXPECT_EQ(fieldOf(window.divsY), "42");
    // Focus moving to the file dialogs validated the field again.
    EXPECT_GE(client.changes, changes + 1);
    EXPECT_STREQ(XtName(window.fileDialog.RwDialogBase::widget()), "fileSelectionDialog");
}

}  // namespace

// Deferring the check changes nothing of where the focus goes: left with
// Return or for a menu, the field has it again once the box is answered;
// left for another field, that field keeps it.
TEST_F(MotifVisibilityLatticeWindowTest, AnsweringTheBoxLeavesTheFocusWhereTheUserPutIt)
{
    open();
    struct Leaving {
        const char* name;
        std::function<void()> act;
        Widget focus;
    };
    const Leaving ways[] = {
        {"Return", [] { RwTest::tapKey(XK_Return); }, window.minX},
        {"a click on its File menu",
         [this] { RwTest::clickCentre(RwWidgetByName(window.menuBarWidget(), "fileCascade")); },
         window.minX},
        {"a click in another field", [this] { RwTest::clickCentre(window.maxX); }, window.maxX},
    };
    for (const Leaving& way : ways) {
        SCOPED_TRACE(way.name);
        typeInto(window.minX, "abc");
        expectError(way.act, "Invalid input for Min X.");
        RwTest::tapKey(XK_Escape);  // a menu the click posted
        RwTest::runUntilIdle();
        EXPECT_EQ(XmGetFocusWidget(window.widget()), way.focus);
        EXPECT_EQ(fieldOf(window.minX), "abc");
    }
}
