/*
 * Runs the whole viewer window, made anew for each test, and looks at it from two sides: through
 * Qt's widgets, as a user meets it, and through the core's implementation object behind the view.
 * Tests that depend on a shown window call showWindow first, which waits until the scene view is
 * realized; the others work on the hidden window. Sizes, positions and focus depend on the window
 * system and are therefore mostly awaited with RqWaitFor rather than read at once. Errors gather
 * in a global status, which is cleared after a test so that none reaches the next.
 */
#include "qt/viewer/QtView3D.h"

#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "qt/viewer/RagqFloorDialog.h"
#include "qt/widgets/RqFileDialog.h"
#include "qt/widgets/RqScrolledTextDialog.h"
#include "qt/widgets/RqTabBox.h"
#include "qt/widgets/tests/RqTestApp.h"
#include "viewer/Cameras.h"

namespace {

// Declines every message box that comes up and keeps its text.
class BoxDecliner
{
public:
    // A modal box runs its own event loop and holds up the test's code. The timer keeps firing in
    // that loop, every 5 ms, and so can close the box from inside.
    BoxDecliner()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Another kind of modal window, or a box not yet on the screen, is left for a later
            // tick.
            if (!box || !box->isVisible())
                return;
            // The line break keeps the texts of two boxes apart, so that a search cannot match
            // across them.
            texts += box->text().toStdString() + "\n";
            box->reject();
        });
        timer.start(5);
    }

    int count(const std::string& text) const
    {
        int n = 0;
        // The search goes on one character after a hit, so overlapping hits count too: "aa" occurs
        // twice in "aaa".
        for (size_t at = texts.find(text); at != std::string::npos; at = texts.find(text, at + 1))
            ++n;
        return n;
    }

    std::string texts;
    // Declared after texts and so destroyed before it: no tick can run once the texts are gone.
    QTimer timer;
};

class QtView3DTest : public RqWidgetTest
{
protected:
    void SetUp() override
    {
        view = new QtView3D;
        impl = view->impl_;
    }

    void TearDown() override
    {
        // The main window is a member, never a stray top level.
        delete view;
        view = nullptr;
        // Cleared after the delete, so that records made while the view goes down are removed too.
        RtGlobalStatus.clear();
        RqWidgetTest::TearDown();
    }

    QtView3D::Impl::MainWindowWidgets& w() { return impl->mainWidgets; }

    // Compares the title as it stands in the bar and gives null when there is none. Separators in
    // the bar have no menu and are passed over.
    QMenu* menu(const QString& title)
    {
        for (QAction* a : w().mainWindow.menuBar()->actions())
            if (a->menu() && a->text() == title)
                return a->menu();
        return nullptr;
    }

    // Labels are compared whole, with their "&", so an item that the core has relabelled is no
    // longer found under its first name. Null stands for a missing menu as well as a missing item.
    QAction* action(const QString& menuTitle, const QString& label)
    {
        QMenu* m = menu(menuTitle);
        if (m)
            for (QAction* a : m->actions())
                if (a->text() == label)
                    return a;
        return nullptr;
    }

    bool showWindow()
    {
        if (!RqShowAndWait(&w().mainWindow))
            return false;
        // Comes after the show and before the wait, the same order in which the program's start is
        // followed elsewhere: the window first, then the view's own work on it.
        view->afterRealize();
        return RqWaitFor([this] { return impl->widgets().isSceneViewRealized(); });
    }

    void loadSample()
    {
        view->openCalibration(SAMPLE_CAL);
        // Any record left in the status counts as a failed load, even if the file was read.
        ASSERT_FALSE(RtGlobalStatus.hasRecords());
    }

    QtView3D* view = nullptr;
    QtView3D::Impl* impl = nullptr;
};

TEST_F(QtView3DTest, MenusCarryTheirLabelsKeysAndChecks)
{
    QStringList titles;
    for (QAction* a : w().mainWindow.menuBar()->actions())
        titles << (a->isSeparator() ? QString("|") : a->text());
    EXPECT_EQ(QStringList({"File", "Edit", "View", "Tools", "Options", "|", "Help"}), titles);
    EXPECT_TRUE(menu("File")->isTearOffEnabled());
    EXPECT_TRUE(menu("Options")->isTearOffEnabled());

    struct Key {
        const char* menu;
        const char* label;
        const char* key;
    };
    const Key keys[] = {
        {"File", "Open Calibration...", ""},
        {"File", "Save Calibration", ""},
        {"File", "Exit", "Ctrl+E"},
        {"Edit", "&Undo", "Ctrl+Z"},
        {"Edit", "&Redo", "Ctrl+Shift+Z"},
        {"Edit", "Cu&t", "Ctrl+X"},
        {"Edit", "&Copy", "Ctrl+C"},
        {"Edit", "&Paste", "Ctrl+V"},
        {"View", "Aim At &Center", ""},
        {"View", "Aim At Selected", "Ctrl+S"},
        {"Tools", "Visibility Lattice...", ""},
        {"Options", "Floor...", ""},
        {"Help", "On Changes...", ""},
    };
    for (const Key& k : keys) {
        QAction* a = action(k.menu, k.label);
        ASSERT_TRUE(a) << k.label;
        // An empty key makes an empty sequence, so those rows demand that the item has no shortcut
        // at all.
        EXPECT_EQ(QKeySequence(k.key), a->shortcut()) << k.label;
        EXPECT_FALSE(a->isCheckable()) << k.label;
    }
    // actions() lists separators along with the items, so they count here.
    EXPECT_EQ(16, menu("File")->actions().size());

    const View3D::View3DImpl::BasicMenuWidgets<QAction*>& m = w().menuWidgets;
    // The core reaches its menu items through these recorded pointers; a wrong one would enable or
    // relabel some other item.
    EXPECT_EQ(action("File", "Remove Reference Calibration"), m.removeReference);
    EXPECT_EQ(action("File", "Save Calibration"), m.saveCalibration);
    EXPECT_EQ(action("Edit", "&Undo"), m.undo);
    EXPECT_EQ(action("Edit", "&Redo"), m.redo);
    EXPECT_EQ(action("Options", "Local Manipulation"), m.localManipulation);

    // The toggle flips with each choice and the core reads it.
    ASSERT_TRUE(m.localManipulation);
    EXPECT_TRUE(m.localManipulation->isCheckable());
    EXPECT_FALSE(impl->widgets().isLocalManipulation());
    m.localManipulation->trigger();
    EXPECT_TRUE(impl->widgets().isLocalManipulation());
    m.localManipulation->trigger();
    EXPECT_FALSE(impl->widgets().isLocalManipulation());

    // The core relabels Undo without "&"; the key stays.
    impl->widgets().setUndoRedoItem(0, MenuItemState{"Undo Change TX", true});
    EXPECT_EQ(QString("Undo Change TX"), m.undo->text());
    EXPECT_TRUE(m.undo->isEnabled());
    EXPECT_EQ(QKeySequence("Ctrl+Z"), m.undo->shortcut());
    impl->widgets().setUndoRedoItem(1, MenuItemState{"Redo", false});
    EXPECT_FALSE(m.redo->isEnabled());
    // 2 names neither item, so the call must pass without effect and Redo keeps its text.
    impl->widgets().setUndoRedoItem(2, MenuItemState{"Nothing", true});
    EXPECT_EQ(QString("Redo"), m.redo->text());

    // The view's pop-up ends with the two manipulation modes.
    QMenu* popup = w().sceneView.modeMenu();
    ASSERT_TRUE(popup);
    const QList<QAction*> entries = popup->actions();
    // Guards the indexing below, where size - 3 would be negative for a shorter list.
    ASSERT_GE(entries.size(), 3);
    EXPECT_TRUE(entries[entries.size() - 3]->isSeparator());
    EXPECT_EQ(QString("Translate"), entries[entries.size() - 2]->text());
    EXPECT_EQ(QString("Rotate"), entries[entries.size() - 1]->text());
}

TEST_F(QtView3DTest, ExtraWidthGoesToTheViewWhichMayShrinkAfterTheFirstShow)
{
    // The minimum makes the first layout give the view at least 1024 x 768. It must be gone after
    // the show, or the resize to 700 x 500 at the end could not make the view smaller.
    EXPECT_EQ(QSize(1024, 768), w().sceneView.minimumSize());
    ASSERT_TRUE(showWindow());
    const QSize first = w().sceneView.QWidget::size();
    EXPECT_GE(first.width(), 1024);
    EXPECT_GE(first.height(), 768);
    // Taken before the window grows: with the view 200 pixels wider and the tabs as wide as
    // before, the whole gain went to the view.
    const int tabs = w().tabBox->width();

    QMainWindow& window = w().mainWindow;
    window.resize(window.width() + 200, window.height());
    ASSERT_TRUE(RqWaitFor([&] { return w().sceneView.width() == first.width() + 200; }));
    EXPECT_EQ(tabs, w().tabBox->width());

    window.resize(700, 500);
    ASSERT_TRUE(RqWaitFor([&] { return window.width() == 700; }));
    EXPECT_LT(w().sceneView.width(), 1024);
    EXPECT_LT(w().sceneView.height(), 768);
}

TEST_F(QtView3DTest, ModeKeysReachTheCoreUnlessTypedIntoAField)
{
    loadSample();
    ASSERT_TRUE(showWindow());
    // Keyboard focus needs an active window, and the window system grants that in its own time,
    // hence the wait.
    QApplication::setActiveWindow(&w().mainWindow);
    ASSERT_TRUE(RqWaitFor([&] { return w().mainWindow.isActiveWindow(); }));
    EXPECT_EQ(0, impl->manipulationMode);

    w().sceneView.setFocus();
    QTest::keyClick(&w().mainWindow, Qt::Key_T);
    // T sets mode 2 and R mode 1. Both differ from the mode before the key, so each key must have
    // been taken.
    EXPECT_EQ(2, impl->manipulationMode);
    QTest::keyClick(&w().mainWindow, Qt::Key_R);
    EXPECT_EQ(1, impl->manipulationMode);

    // Camera 1 selected: its name field takes the letters.
    w().cameraList->selectPosition(1, true);
    QLineEdit* name = w().cameraPropertiesForm.widgets.field(CameraPropertyWidgets::Name);
    ASSERT_TRUE(name);
    // The name comes from the file, which shows that the selection went through the core and
    // filled the form.
    EXPECT_EQ(QString("north"), name->text());
    name->setFocus();
    ASSERT_TRUE(RqWaitFor([&] { return name->hasFocus(); }));
    // With everything selected, the first key replaces "north" instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, "tr");
    // A letter taken as a mode key would be missing from the text.
    EXPECT_EQ(QString("tr"), name->text());
    EXPECT_EQ(1, impl->manipulationMode);
}

TEST_F(QtView3DTest, ChangesWindowIsKeptAndShownAgainWhereItWas)
{
    ASSERT_TRUE(showWindow());
    impl->changesCommand();
    RqScrolledTextDialog* changes = w().changesDialog;
    ASSERT_TRUE(changes);
    ASSERT_TRUE(RqWaitFor([&] { return changes->isVisible(); }));
    EXPECT_EQ(QString("Changes"), changes->windowTitle());
    // The dialog is modal by its window setting, not by an exec() that waits for it: the command
    // has already returned here with the dialog open.
    EXPECT_EQ(Qt::ApplicationModal, changes->windowModality());
    EXPECT_EQ(&w().mainWindow, changes->parentWidget());
    EXPECT_EQ(QtViewerChangeLog, changes->text());

    changes->move(changes->x() + 40, changes->y() + 30);
    ASSERT_TRUE(RqWaitFor([&] { return changes->pos() != QPoint(); }));
    // Read back rather than worked out, since a window manager may put the window somewhere other
    // than asked.
    const QPoint moved = changes->pos();
    changes->hide();
    impl->changesCommand();
    EXPECT_EQ(changes, w().changesDialog);
    ASSERT_TRUE(RqWaitFor([&] { return changes->isVisible(); }));
    // Awaited apart from the visibility, because a window can be visible before it has reached its
    // final place.
    EXPECT_TRUE(RqWaitFor([&] { return changes->pos() == moved; }));
    changes->hide();
}

TEST_F(QtView3DTest, AHiddenViewIgnoresRedraws)
{
    ASSERT_TRUE(showWindow());
    RgqGLWidget_Window& gl = *w().sceneView.glWindow();
    // Waits for the redraws of the first show to settle, so that a later state of 1 comes from
    // redrawScene.
    ASSERT_TRUE(RqWaitFor([&] { return gl.redrawState == 0; }));
    w().sceneView.QWidget::hide();
    impl->redrawScene();
    EXPECT_EQ(0, gl.redrawState);
    w().sceneView.QWidget::show();
    ASSERT_TRUE(RqWaitFor([&] { return gl.redrawState == 0; }));
    impl->redrawScene();
    // Read right after the call, before any events run: once the view is painted the state returns
    // to 0.
    EXPECT_EQ(1, gl.redrawState);
}

TEST_F(QtView3DTest, OneFileDialogServesEveryCommandAndTheNewestRequestWins)
{
    // The data directory has none of the kinds' directories yet: the
    // dialog's offers to make them are declined.
    BoxDecliner boxes;
    ASSERT_TRUE(showWindow());
    impl->openCalibParamsCommand();
    RqFileDialog* dialog = impl->selector.dialog;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(&w().mainWindow, dialog->parentWidget());
    ASSERT_TRUE(RqWaitFor([&] { return dialog->isVisible(); }));
    // Kept for two comparisons: the calibration command must replace this title, and a later
    // parameters command must bring it back.
    const QString paramsTitle = dialog->windowTitle();
    EXPECT_FALSE(paramsTitle.isEmpty());

    // Taken over while open: the new title, and OK runs only the newest.
    impl->openCalibrationCommand();
    EXPECT_EQ(dialog, impl->selector.dialog);
    EXPECT_NE(paramsTitle, dialog->windowTitle());
    // The expected title is taken from the core's own description of the command, so a change of
    // wording there needs no change here.
    EXPECT_EQ(impl->fileDialogSpec(View3D::View3DImpl::CalibrationFile,
                                   View3D::View3DImpl::OpenAction).title.c_str(),
              dialog->windowTitle().toStdString());
    dialog->setSelectionText(SAMPLE_CAL);
    ASSERT_TRUE(dialog->okButton());
    dialog->okButton()->click();
    ASSERT_TRUE(RqWaitFor([&] { return !dialog->isVisible(); }));
    // Other boxes are allowed and declined; this one would mean that the path did not reach the
    // dialog as given.
    EXPECT_EQ(0, boxes.count("No such file")) << boxes.texts;
    EXPECT_EQ(std::string("StageMap - ") + SAMPLE_CAL,
              w().mainWindow.windowTitle().toStdString());
    // The cameras in the core and the enabled Save item show that the path was opened as a
    // calibration, by the newer of the two requests.
    EXPECT_EQ(3, impl->cameras.count);
    EXPECT_TRUE(w().menuWidgets.saveCalibration->isEnabled());

    // A later command reuses the closed dialog with its own title.
    impl->openCalibParamsCommand();
    EXPECT_EQ(dialog, impl->selector.dialog);
    ASSERT_TRUE(RqWaitFor([&] { return dialog->isVisible(); }));
    EXPECT_EQ(paramsTitle, dialog->windowTitle());
    dialog->hide();
}

TEST_F(QtView3DTest, FloorDialogIsMadeOnceAndAppliesToTheScene)
{
    EXPECT_FALSE(impl->floorDialogExists());
    impl->createFloorDialog();
    RagqFloorDialog* floor = w().floorDialog;
    ASSERT_TRUE(floor);
    impl->createFloorDialog();
    EXPECT_EQ(floor, w().floorDialog);
    EXPECT_EQ(&w().mainWindow, floor->parentWidget());
    // Set to the opposite of what the dialog shows, so that agreement later on can only come from
    // floorChanged.
    w().sceneView.floor.drawGrid = !floor->displayGrid();
    // With null data there is no viewer to apply the change to: the call must return and leave the
    // scene's floor alone.
    QtView3D::Impl::floorChanged(floor, nullptr);
    EXPECT_NE(floor->displayGrid(), w().sceneView.floor.drawGrid);
    QtView3D::Impl::floorChanged(floor, impl);
    EXPECT_EQ(floor->displayGrid(), w().sceneView.floor.drawGrid);
}

TEST_F(QtView3DTest, PropertyFieldsShowTheirWidestTextsWholeAtTheFirstSize)
{
    loadSample();
    // Shown and never resized, so the fields are judged at the widths the first layout gives them.
    ASSERT_TRUE(showWindow());
    w().cameraList->selectPosition(1, true);
    QtCameraPropertyWidgets& camera = w().cameraPropertiesForm.widgets;
    ASSERT_EQ(12u, camera.fields.size());
    for (const auto& field : camera.fields) {
        // A value wider than any angle, field of view, offset or skew.
        const char* text = field.first == CameraPropertyWidgets::Name ? "Camera 12 north-west"
                                                                       : "-1234.56";
        // Texts set this way are no edits, so the odd values stay in the form and are not sent to
        // the core as changes.
        camera.setFieldText(field.first, text);
        ASSERT_TRUE(field.second->isVisible()) << field.first;
        EXPECT_TRUE(RqShowsWholeText(field.second)) << "field " << field.first;
    }

    // The known points: "%g" at its widest.
    w().tabBox->setCurrentTab("Knowns", false);
    QtKnownsPropertyWidgets& known = w().knownPropertyWidgets;
    known.showPage(KnownPropertyWidgets::CoordinatesPage);
    const std::pair<KnownPropertyWidgets::WhichTextField, QLineEdit*> coordinates[] = {
        {KnownPropertyWidgets::X, known.xField},
        {KnownPropertyWidgets::Y, known.yField},
        {KnownPropertyWidgets::Z, known.zField},
    };
    for (const auto& c : coordinates) {
        // "%g" keeps six significant digits, so -1234567 becomes "-1.23457e+06", twelve characters
        // with sign, point and exponent.
        known.setFieldText(c.first, "-1.23457e+06");
        ASSERT_TRUE(RqWaitFor([&] { return c.second->isVisible(); }));
        EXPECT_TRUE(RqShowsWholeText(c.second)) << "coordinate " << c.first;
    }
    known.showPage(KnownPropertyWidgets::DistancePage);
    known.setFieldText(KnownPropertyWidgets::Distance, "1.23457e+06");
    ASSERT_TRUE(RqWaitFor([&] { return known.distanceField->isVisible(); }));
    EXPECT_TRUE(RqShowsWholeText(known.distanceField));
}

TEST_F(QtView3DTest, FloorCommandShowsTheDialogWhereItWasWithItsCallbackSetAgain)
{
    ASSERT_TRUE(showWindow());
    QAction* floorItem = action("Options", "Floor...");
    ASSERT_TRUE(floorItem);
    // A reference, not a copy: the checks below must see what the dialog changes in the scene.
    RagFloor& scene = w().sceneView.floor;
    floorItem->trigger();
    RagqFloorDialog* floor = w().floorDialog;
    ASSERT_TRUE(floor);
    ASSERT_TRUE(RqWaitFor([&] { return floor->isVisible(); }));
    // Centred, give or take the window frame the centring allows for.
    const QPoint centre = w().mainWindow.frameGeometry().center();
    // manhattanLength adds the offsets across and down, so 10 pixels one way and 14 the other make
    // 24 and still pass.
    EXPECT_LE((floor->frameGeometry().center() - centre).manhattanLength(), 24);
    EXPECT_EQ(scene.drawGrid, floor->displayGrid());

    floor->move(floor->pos() + QPoint(40, 30));
    ASSERT_TRUE(RqWaitFor([&] { return floor->pos() != QPoint(); }));
    const QPoint moved = floor->pos();
    floor->hide();
    // Whatever took the dialog's callback over meanwhile, the command gives
    // it back to the viewer; the scene's floor changed too.
    floor->changedCallback = nullptr;
    floor->changedData = nullptr;
    // Flipped while the dialog is hidden, so the dialog has to read the scene again when shown;
    // its old state would now be wrong.
    scene.drawGrid = !scene.drawGrid;
    floorItem->trigger();
    EXPECT_EQ(floor, w().floorDialog);
    ASSERT_TRUE(RqWaitFor([&] { return floor->isVisible(); }));
    EXPECT_TRUE(RqWaitFor([&] { return floor->pos() == moved; }));
    EXPECT_EQ(scene.drawGrid, floor->displayGrid());

    // An edit in the dialog reaches the scene.
    const bool grid = scene.drawGrid;
    QCheckBox* active = floor->gridActive;
    // The click goes to the native window and is passed on to the check box from there. The point
    // is given in the dialog's coordinates: 6 pixels in from the check box's left edge, at half
    // its height.
    QTest::mouseClick(floor->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      active->mapTo(floor, QPoint(6, active->height() / 2)));
    EXPECT_EQ(!grid, active->isChecked());
    // If only the check box had changed, the callback cleared above would not have been set again.
    EXPECT_EQ(!grid, scene.drawGrid);
    floor->hide();
}

}  // namespace
