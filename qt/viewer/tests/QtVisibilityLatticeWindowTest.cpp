/*
 * Drives the visibility lattice window with window-level clicks and key presses and checks the
 * widgets as well as the settings behind them. Tests call create() first, which builds an unfilled
 * dialog, then open(), which fills and shows it; a counting client records how often the window
 * reports a change. Input that is out of range raises a message box, so a timer-driven helper
 * answers boxes while a test is still inside the click that raised them. The fixture moves the
 * home and data directories into a temporary one, and the tests reach into the window's impl for
 * its fields, check box and file selector.
 */
#include "qt/viewer/QtVisibilityLatticeWindow.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "base/RtAppDirs.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "qt/widgets/RqFileDialog.h"
#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/tests/RqTestApp.h"
#include "viewer/VisibilityLatticeSettings.h"

namespace {

// Tests compare the count with an exact number, so a change reported twice fails just like one not
// reported.
struct Client : VisibilityLatticeWindow::Client {
    void latticeChanged() override { ++changes; }
    RtStr calibrationPath() override { return RtStr(); }
    int changes = 0;
};

// Answers every message box that comes up, nested or not, with OK and
// keeps its text.
class BoxAnswerer
{
public:
    // If a box runs its own event loop, the code after the click that raised it cannot go on until
    // the box closes. A timer still fires in such a loop, so every 5 ms it looks for an active
    // modal message box.
    BoxAnswerer()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A box that is still up on a later tick, after its OK was clicked, must not be
            // recorded a second time, or the box counts in the tests would be too high.
            if (!box || !box->isVisible() || box == answering)
                return;
            answering = box;
            // Text and parent are read before the click, because the click closes the box and may
            // end its life.
            texts.push_back(box->text().toStdString());
            parents.push_back(box->parentWidget());
            box->button(QMessageBox::Ok)->click();
        });
        timer.start(5);
    }

    std::vector<std::string> texts;
    std::vector<QWidget*> parents;

private:
    QTimer timer;
    QMessageBox* answering = nullptr;
};

// Near the left end: a check box takes clicks on its box and text only.
void clickAt(QWidget* w)
{
    // The point is 6 pixels in from the left at half height, mapped to window coordinates because
    // the event goes to the top-level QWindow and Qt itself finds the widget under it.
    // windowHandle() is null until the window has a native handle, so show the window first.
    const QPoint p = w->mapTo(w->window(), QPoint(6, w->height() / 2));
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
}

// Gives each test a window that already has its client but no dialog yet; a test calls create() or
// openWindow() itself, so the state before creation can be tested too.
class QtVisibilityLatticeWindowTest : public RqWidgetTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against the
        // real home directory when the temporary one could not be made.
        ASSERT_TRUE(tmp.ok());
        const std::string home = tmp.file("home");
        mkdir(home.c_str(), 0755);
        mkdir(tmp.file("data").c_str(), 0755);
        // The last argument overwrites an existing HOME. The variable belongs to the whole
        // process, so each test sets it again for its own directory.
        setenv("HOME", home.c_str(), 1);
        RtAppSetDataDir(RtStr(tmp.file("data").c_str()));
        // The status is global: records left by an earlier test would otherwise fail the
        // hasRecords() check in the import test.
        RtGlobalStatus.clear();
        window.setClient(&client);
    }

    QDialog* dialog() const { return window.impl->dialog; }
    // at() throws for an id that has no field, so a wrong id fails the test at the lookup.
    QLineEdit* field(int id) const { return window.impl->fields.at(id); }

    // Built, filled from the settings and shown, with the keyboard focus.
    void openWindow()
    {
        window.create(&mainWindow);
        window.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog()));
        // hasFocus() is true only inside the active window, so being exposed is not enough for the
        // tests that wait for focus.
        dialog()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog()));
    }

    // Looks only in the first menu of the bar and compares the whole text, dots included. Returns
    // null when there is no menu or no such entry.
    QAction* fileAction(const char* label)
    {
        QMenuBar* bar = dialog()->findChild<QMenuBar*>();
        if (!bar || bar->actions().isEmpty())
            return nullptr;
        QMenu* menu = bar->actions().at(0)->menu();
        for (QAction* action : menu->actions())
            if (action->text() == label)
                return action;
        return nullptr;
    }

    // Members are destroyed in reverse order: the window object goes first, then the client, then
    // mainWindow, which deletes the dialog as its child. Keep this order, since it is the one the
    // owner uses.
    RtTest::TempDir tmp{"qtlattice"};
    QWidget mainWindow;
    Client client;
    QtVisibilityLatticeWindow window;
};

} // namespace

TEST_F(QtVisibilityLatticeWindowTest, BeforeTheDialogExistsNothingHappens)
{
    EXPECT_FALSE(window.isCreated());
    EXPECT_FALSE(window.isEnabledChecked());
    const RtStr text = window.fieldText(VisibilityLatticeWindow::DivsX);
    // Two separate demands: the result must not be a null string, and it must be empty.
    EXPECT_FALSE(text.isNull());
    EXPECT_EQ(text, RtStr(""));
    window.setFieldText(VisibilityLatticeWindow::DivsX, "20");
    window.show();
    window.showFieldError(VisibilityLatticeWindow::DivsX, "bad");
    window.importSettings();
    window.exportSettings();
    // Neither import nor export may have started a file selection, so the selector must still be
    // idle, with no dialog and no callback.
    EXPECT_EQ(window.impl->selector.dialog, nullptr);
    EXPECT_TRUE(window.impl->selector.idle);
    EXPECT_EQ(window.impl->selector.callback, nullptr);
    EXPECT_FALSE(window.isCreated());
    EXPECT_EQ(client.changes, 0);
}

TEST_F(QtVisibilityLatticeWindowTest, BuildsTheDialogOnceWithItsMenuAndFields)
{
    window.create(&mainWindow);
    ASSERT_TRUE(window.isCreated());
    QDialog* built = dialog();
    // A second create() must keep the first dialog. A new one would leave pointers to the old
    // dialog and its fields behind.
    window.create(&mainWindow);
    EXPECT_EQ(dialog(), built);
    EXPECT_EQ(built->parentWidget(), &mainWindow);
    EXPECT_EQ(built->windowTitle(), QString("Visibility Lattice"));
    EXPECT_EQ(built->findChild<QDialogButtonBox*>(), nullptr);
    EXPECT_TRUE(built->findChildren<QPushButton*>().isEmpty());

    QMenuBar* bar = built->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions().at(0)->text(), QString("File"));
    QMenu* menu = bar->actions().at(0)->menu();
    EXPECT_TRUE(menu->isTearOffEnabled());
    std::vector<std::string> items;
    for (QAction* action : menu->actions()) {
        items.push_back(action->text().toStdString());
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    EXPECT_EQ(items, std::vector<std::string>({"Import...", "Export..."}));

    // Empty until the core fills them.
    ASSERT_EQ(window.impl->fields.size(), size_t(VisibilityLatticeWindow::FieldCount));
    for (const auto& f : window.impl->fields)
        EXPECT_TRUE(f.second->text().isEmpty()) << f.first;

    // Positions mean something only after the layout has run, so the geometry checks below wait
    // until the dialog is exposed.
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(built));
    EXPECT_FALSE(built->isModal());
    EXPECT_EQ(window.impl->enabledBox->text(), QString("Enabled"));

    // Each field's label stands before it; rows from top to bottom.
    std::map<int, std::vector<std::string>> rows; // by y
    // Fields with the same top edge form one row. The map is sorted by y, so walking it later
    // yields the rows from top to bottom, while names within a row still come in the order of the
    // fields container.
    for (const auto& f : window.impl->fields) {
        const QWidget* edit = f.second;
        const QPoint at = edit->mapTo(built, QPoint(0, 0));
        rows[at.y()].push_back(VisibilityLatticeWindow::fieldLabel(f.first));
        QLabel* label = nullptr;
        for (QLabel* l : built->findChildren<QLabel*>())
            if (l->text() == VisibilityLatticeWindow::fieldLabel(f.first))
                label = l;
        ASSERT_NE(label, nullptr) << f.first;
        EXPECT_LT(label->mapTo(built, QPoint(0, 0)).x(), at.x()) << f.first;
    }
    std::vector<std::vector<std::string>> order;
    for (auto& row : rows) {
        std::vector<std::string> names = row.second;
        // Sorts the names of a row by the x position of their fields, so Min X, Max X, Divs X must
        // stand in that order on screen. The -1 is not reached, since each name was taken from
        // these same fields.
        std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            auto x = [&](const std::string& n) {
                for (const auto& f : window.impl->fields)
                    if (n == VisibilityLatticeWindow::fieldLabel(f.first))
                        return f.second->mapTo(built, QPoint(0, 0)).x();
                return -1;
            };
            return x(a) < x(b);
        });
        order.push_back(names);
    }
    EXPECT_EQ(order, (std::vector<std::vector<std::string>>{
                         {"Point Size"},
                         {"Min Distance", "Max Distance"},
                         {"Min Visibility"},
                         {"Min X", "Max X", "Divs X"},
                         {"Min Y", "Max Y", "Divs Y"},
                         {"Min Z", "Max Z", "Divs Z"},
                     }));
    // Numbers appear in their shortest form: -100, without decimals.
    EXPECT_EQ(field(VisibilityLatticeWindow::MinX)->text(), QString("-100"));
    EXPECT_EQ(field(VisibilityLatticeWindow::DivsZ)->text(), QString("10"));
    EXPECT_EQ(field(VisibilityLatticeWindow::PointSize)->text(), QString("5"));
}

TEST_F(QtVisibilityLatticeWindowTest, FieldTextsGoBothWaysAsTyped)
{
    window.create(&mainWindow);
    // The spaces must survive: the text is neither trimmed nor parsed on its way in or out.
    window.setFieldText(VisibilityLatticeWindow::MaxY, " 12.5 ");
    EXPECT_EQ(field(VisibilityLatticeWindow::MaxY)->text(), QString(" 12.5 "));
    EXPECT_EQ(window.fieldText(VisibilityLatticeWindow::MaxY), RtStr(" 12.5 "));
    // Latin-1 both ways, like every other text of the Qt build.
    window.setFieldText(VisibilityLatticeWindow::MinY, "S\xFC");
    // The single Latin-1 byte FC becomes one character, which is the two bytes C3 BC in UTF-8.
    // Reading the input as UTF-8 would lose it, as FC alone is not valid there.
    EXPECT_EQ(field(VisibilityLatticeWindow::MinY)->text(), QString::fromUtf8("S\xC3\xBC"));
    EXPECT_EQ(window.fieldText(VisibilityLatticeWindow::MinY), RtStr("S\xFC"));
    // Ids without a field.
    window.setFieldText(13, "1");
    // Unknown ids are ignored on writing and read as empty. 13 equals FieldCount, going by the 13
    // labels in the layout test, so it is the value a loop running one too far would pass.
    window.setFieldText(-1, "1");
    EXPECT_EQ(window.fieldText(13), RtStr(""));
    // No BoxAnswerer runs in this test, so a box raised here would find nobody to answer it.
    window.showFieldError(99, "nothing to show");
}

TEST_F(QtVisibilityLatticeWindowTest, ReturnAndLeavingByMouseValidateOnceEach)
{
    openWindow();
    QLineEdit* divs = field(VisibilityLatticeWindow::DivsX);
    QLineEdit* minX = field(VisibilityLatticeWindow::MinX);

    // Each text is confirmed twice, by Return and then by clicking into Min X. "200" gives one
    // box, then a second, no change, and divsX stays 10. "20" gives no box and one change, then a
    // second one, although the value is the same by then. The valid text comes last because it
    // replaces the 10 that the other rows expect.
    struct Case {
        const char* typed;
        int boxes;   // after each of the two confirmations
        int changes; // likewise
        int divsX;
    } cases[] = {
        {"200", 1, 0, 10},
        {"1", 1, 0, 10},
        {"20", 0, 1, 20},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so its lists start empty and its timer stops at the end of the
        // case.
        BoxAnswerer answerer;
        clickAt(divs);
        ASSERT_TRUE(RqWaitFor([&] { return divs->hasFocus(); })) << c.typed;
        client.changes = 0; // Min X, left by this click, told its own
        divs->selectAll();
        QTest::keyClicks(divs, c.typed);
        QTest::keyClick(divs, Qt::Key_Return);
        // Waits about ten ticks of the answering timer, so that a surplus box or report that comes
        // late is still counted.
        QTest::qWait(50);
        EXPECT_EQ(answerer.texts.size(), size_t(c.boxes)) << c.typed;
        EXPECT_EQ(client.changes, c.changes) << c.typed;
        // With no window manager to hand the focus back after a box.
        dialog()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog())) << c.typed;

        clickAt(minX);
        // A good text lets the focus move on. With a bad one the box from Return is already in the
        // list, so this ends at once and the wait below leaves time for the second box.
        ASSERT_TRUE(RqWaitFor([&] { return minX->hasFocus() || !answerer.texts.empty(); }));
        QTest::qWait(50);
        EXPECT_EQ(answerer.texts.size(), size_t(2 * c.boxes)) << c.typed;
        EXPECT_EQ(client.changes, 2 * c.changes) << c.typed;
        for (const std::string& text : answerer.texts)
            EXPECT_EQ(text, "The valid range for Divs X is 2 - 100.");
        // The box belongs to the field it complains about, not to the dialog.
        for (QWidget* parent : answerer.parents)
            EXPECT_EQ(parent, divs);
        EXPECT_EQ(window.settings.divsX, c.divsX) << c.typed;
        // Focus must reach Min X even after a box, which also gives the next case the same
        // starting point.
        ASSERT_TRUE(RqWaitFor([&] { return minX->hasFocus(); })) << c.typed;
    }
}

TEST_F(QtVisibilityLatticeWindowTest, EnabledReachesTheClientOncePerChange)
{
    openWindow();
    QCheckBox* box = window.impl->enabledBox;
    // The box starts unchecked, so the first click must turn it on. The count is taken before each
    // click to show that switching off reports once, just as switching on does.
    for (bool expected : {true, false, true}) {
        const int before = client.changes;
        clickAt(box);
        EXPECT_EQ(client.changes, before + 1);
        EXPECT_EQ(window.isEnabledChecked(), expected);
        EXPECT_EQ(window.enabled, expected);
    }
}

TEST_F(QtVisibilityLatticeWindowTest, ImportAndExportShareOneFileDialog)
{
    VisibilityLatticeSettings stored;
    stored.divsY = 42;
    stored.maxDistance = 750.0f;
    const std::string in = tmp.file("in.vls");
    // Written with the core's own writer, so the import reads a file in the real format. The
    // values differ from what the window starts with, which shows that they came from the file.
    WriteVisibilityLatticeSettingsFile(stored, RtStr(in.c_str()), &RtGlobalStatus);
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    window.lastPath = in.c_str();
    openWindow();

    fileAction("Import...")->trigger();
    RqFileDialog* files = window.impl->selector.dialog;
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(files));
    // The file dialog does not block, so the test can go on and fill it in directly after
    // trigger().
    EXPECT_FALSE(files->isModal());
    EXPECT_EQ(files->parentWidget(), dialog());
    EXPECT_EQ(files->windowTitle(), QString("Import Visibility Lattice Settings"));
    EXPECT_EQ(files->filePattern(), RtStr("*.vls"));
    EXPECT_FALSE(window.impl->selector.forSaving);
    files->selectionEdit()->setText(QString::fromStdString(in));
    QTest::mouseClick(files->okButton(), Qt::LeftButton);
    EXPECT_FALSE(files->isVisible());
    EXPECT_EQ(window.settings.divsY, 42);
    EXPECT_EQ(field(VisibilityLatticeWindow::DivsY)->text(), QString("42"));
    EXPECT_EQ(field(VisibilityLatticeWindow::MaxDistance)->text(), QString("750"));
    // One import is one change, however many fields it replaces; here at least Divs Y and Max
    // Distance.
    EXPECT_EQ(client.changes, 1);

    const std::string out = tmp.file("out.vls");
    fileAction("Export...")->trigger();
    // The export reuses the same dialog object, so title and saving mode must be switched on each
    // use or they would still be those of the import.
    EXPECT_EQ(window.impl->selector.dialog, files);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(files));
    EXPECT_EQ(files->windowTitle(), QString("Export Visibility Lattice Settings"));
    EXPECT_TRUE(window.impl->selector.forSaving);
    files->selectionEdit()->setText(QString::fromStdString(out));
    QTest::mouseClick(files->okButton(), Qt::LeftButton);
    EXPECT_FALSE(files->isVisible());
    const RtNullable<VisibilityLatticeSettings> written =
        ReadVisibilityLatticeSettingsFile(RtStr(out.c_str()), &RtGlobalStatus);
    ASSERT_TRUE(written.isSet());
    // Compares all the settings, not just the two changed ones, after the trip from file to window
    // to file.
    EXPECT_TRUE(*written == window.settings);
    // The remembered path has moved from the imported file to the exported one.
    EXPECT_EQ(window.lastPath, RtStr(out.c_str()));
}

TEST_F(QtVisibilityLatticeWindowTest, GoesBeforeItsParentWithAFieldInFocus)
{
    // The owner's order: the window object first, then the parent that
    // deletes the dialog, whose focused field then loses the focus.
    QWidget* parent = new QWidget;
    // Both are on the heap so that the test decides when each is deleted. The client is a local
    // variable and outlives both.
    QtVisibilityLatticeWindow* own = new QtVisibilityLatticeWindow;
    Client ownClient;
    own->setClient(&ownClient);
    own->create(parent);
    own->open();
    QDialog* shown = own->impl->dialog;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    shown->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
    QLineEdit* edit = own->impl->fields.at(VisibilityLatticeWindow::MinZ);
    edit->setFocus();
    ASSERT_TRUE(RqWaitFor([&] { return edit->hasFocus(); }));
    // From here the dialog lives on only through its parent. Deleting that takes the focus from
    // Min Z, and the handler for leaving a field must not reach the window object that is already
    // gone.
    delete own;
    delete parent;
    EXPECT_EQ(ownClient.changes, 0);
}

TEST_F(QtVisibilityLatticeWindowTest, EveryFieldShowsItsWidestTextWholeAtTheFirstSize)
{
    window.create(&mainWindow);
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog()));
    // Without this the loops below would pass on an empty set of fields.
    ASSERT_EQ(window.impl->fields.size(), size_t(VisibilityLatticeWindow::FieldCount));
    // The widest texts of a float (six significant digits) and an int.
    for (const char* text : {"-1.23457e+06", "-0.000123457", "-2147483648"})
        for (const auto& f : window.impl->fields) {
            // The float texts have 12 characters and the smallest int has 11. Every field gets all
            // three, as setting a text does not validate it, and the dialog is not resized in
            // between.
            window.setFieldText(f.first, text);
            EXPECT_TRUE(RqShowsWholeText(f.second)) << VisibilityLatticeWindow::fieldLabel(f.first);
        }
}
