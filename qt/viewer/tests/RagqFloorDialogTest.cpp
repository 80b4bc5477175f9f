/*
 * Tests the floor settings dialog: the controls it builds, the conversion between a floor's
 * extents in inches and sliders in whole feet, and which actions report a change. The fixture
 * installs a callback that stores the surface width at each report, so the length of that list
 * counts the reports. Values set by code, through setFromFloor() or the size setters, must stay
 * silent, while edits by mouse or keyboard must report. Colours are picked in separate dialogs,
 * which report while still open and must disappear together with the floor dialog.
 */
#include "qt/viewer/RagqFloorDialog.h"

#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTest>

#include "animgraphics/RagFloor.h"
#include "qt/viewer/RgqColorBtn.h"
#include "qt/widgets/RqColorDialog.h"
#include "qt/widgets/RqIntSliderLineEdit.h"
#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqThumbWheel.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

// Pointer input through the window, as the platform delivers it.
void press(QWidget* w, QPoint p)
{
    // Takes a point in the widget's own coordinates. The window must have been shown, because
    // windowHandle() is null before. Press, move and release are separate so that a test can build
    // a drag from them.
    QTest::mousePress(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      w->mapTo(w->window(), p));
}
void release(QWidget* w, QPoint p)
{
    QTest::mouseRelease(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        w->mapTo(w->window(), p));
}
void move(QWidget* w, QPoint p)
{
    QTest::mouseMove(w->window()->windowHandle(), w->mapTo(w->window(), p));
}

class RagqFloorDialogTest : public RqWidgetTest
{
protected:
    void SetUp() override
    {
        dialog = new RagqFloorDialog(&parent);
        dialog->changedCallback = &RagqFloorDialogTest::changed;
        // The callback is a plain function pointer, so the fixture travels along as the data
        // pointer and changed() casts it back.
        dialog->changedData = this;
    }

    static void changed(RagqFloorDialog* d, void* data)
    {
        RagqFloorDialogTest* self = static_cast<RagqFloorDialogTest*>(data);
        EXPECT_EQ(d, self->dialog);
        // The width is stored whatever was edited, so for edits of other controls only the number
        // of entries matters.
        self->widths.push_back(d->surfaceWidth());
    }

    RqThumbWheelText* offsetRow(int i)
    {
        // The cast is not checked at run time; it relies on the dialog keeping its controls in
        // this Widgets type. Row 1 holds the up offset and row 2 the forward offset.
        return static_cast<RagqFloorDialog::Widgets&>(dialog->widgets()).offsets[i];
    }

    std::string offsetLabels()
    {
        std::string labels;
        for (int i = 0; i < 3; ++i)
            labels += offsetRow(i)->label()->text().toStdString();
        return labels;
    }

    QWidget parent;
    RagqFloorDialog* dialog = nullptr; // a Qt child of parent
    std::vector<int> widths;           // surfaceWidth at each change callback
};

// Makes a square floor centred on the origin that reaches half to each side, so 450 gives 900
// inches, or 75 feet.
RagFloor floorOf(float half, float spacing, int upAxis)
{
    RagFloor floor;
    floor.upAxis = upAxis;
    floor.minA = floor.minB = -half;
    floor.maxA = floor.maxB = half;
    floor.gridSpacing = spacing;
    return floor;
}

} // namespace

TEST_F(RagqFloorDialogTest, BuildsTheFloorSettingsWindow)
{
    EXPECT_EQ(dialog->windowTitle(), QString("Floor Settings"));
    EXPECT_TRUE(dialog->isCreated());
    std::vector<std::string> boxes;
    for (QGroupBox* box : dialog->findChildren<QGroupBox*>())
        boxes.push_back(box->title().toStdString());
    // The comparison includes the order, which findChildren() takes from the tree of child
    // objects.
    EXPECT_EQ(boxes, std::vector<std::string>({"Surface", "Grid", "Offset (Inches)"}));

    struct Case {
        RqIntSliderLineEdit* slider;
        const char* label;
        int max;
    } cases[] = {
        {dialog->surfaceWidthSlider, "Width (Feet)", 500},
        {dialog->surfaceDepthSlider, "Depth (Feet)", 500},
        {dialog->gridSpacingSlider, "Spacing", 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.slider->label()->text().toStdString(), c.label);
        EXPECT_EQ(c.slider->slider()->minimum(), 1) << c.label;
        EXPECT_EQ(c.slider->slider()->maximum(), c.max) << c.label;
        // Before a floor has been shown, each slider stands at its minimum.
        EXPECT_EQ(c.slider->value(), 1) << c.label;
    }
    EXPECT_EQ(offsetLabels(), "X:Y:Z:");
    EXPECT_EQ(dialog->surfaceActive->text(), QString("Active"));
    for (RgqColorBtn* button : {dialog->surfaceColour, dialog->gridColour})
        EXPECT_EQ(qobject_cast<QPushButton*>(button->labelWidget())->text(), QString("Color..."));
    QDialogButtonBox* box = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->buttons().size(), 1);
    // Close is the only button: edits are reported as they happen, so there is nothing to accept
    // or cancel.
    EXPECT_NE(box->button(QDialogButtonBox::Close), nullptr);
    // No automatic sizing in this window.
    EXPECT_FALSE(dialog->automaticSizing().isSet());
}

TEST_F(RagqFloorDialogTest, ShowsAFloorWithoutReportingAChange)
{
    // Feet are the full width divided by 12, cut to a whole number and held within 1 to 500: 6000
    // to each side is 1000 feet and shows 500. Spacing is cut as well, so 12.7 shows 12, and is
    // held within 1 to 100. Up axis 1 labels the rows X, Y, Z; both 0 and 2 label them Y, Z, X.
    struct Case {
        float half;
        float spacing;
        int upAxis;
        int feet;
        int shownSpacing;
        const char* labels;
    } cases[] = {
        {450.0f, 12.0f, 1, 75, 12, "X:Y:Z:"},
        {450.0f, 12.7f, 2, 75, 12, "Y:Z:X:"},
        {605.0f, 99.99f, 0, 100, 99, "Y:Z:X:"}, // 1210 inches is 100.8 feet
        {5.0f, 0.5f, 1, 1, 1, "X:Y:Z:"},        // below the range: the minimum
        {6000.0f, 500.0f, 1, 500, 100, "X:Y:Z:"},
    };
    for (const Case& c : cases) {
        RagFloor floor = floorOf(c.half, c.spacing, c.upAxis);
        // The two flags are always opposite, and colours and offsets all differ, so a mix-up
        // between any two of them would show.
        floor.drawSurface = c.upAxis != 0;
        floor.drawGrid = c.upAxis == 0;
        floor.surfaceColor = 0x102030;
        floor.gridColor = 0x405060;
        floor.offsetA = 1.5f;
        floor.up_offset = -2.25f;
        floor.offsetB = 100.0f;
        dialog->setFromFloor(floor);
        const std::string at = std::to_string(c.half) + " " + std::to_string(c.spacing);
        EXPECT_EQ(dialog->surfaceWidth(), c.feet) << at;
        EXPECT_EQ(dialog->surfaceDepth(), c.feet) << at;
        // Slider and text field are separate widgets, so each is checked for the new value.
        EXPECT_EQ(dialog->surfaceWidthSlider->lineEdit()->text().toInt(), c.feet) << at;
        EXPECT_EQ(dialog->surfaceDepthSlider->lineEdit()->text().toInt(), c.feet) << at;
        EXPECT_EQ(dialog->gridSpacing(), c.shownSpacing) << at;
        EXPECT_EQ(dialog->gridSpacingSlider->lineEdit()->text().toInt(), c.shownSpacing) << at;
        EXPECT_EQ(offsetLabels(), c.labels) << at;
        EXPECT_EQ(dialog->displaySurface(), floor.drawSurface);
        EXPECT_EQ(dialog->displayGrid(), floor.drawGrid);
        EXPECT_EQ(dialog->surfaceColor(), 0x102030);
        EXPECT_EQ(dialog->gridColor(), 0x405060);
        EXPECT_FLOAT_EQ(dialog->rightOffset(), 1.5f);
        EXPECT_FLOAT_EQ(dialog->upOffset(), -2.25f);
        EXPECT_FLOAT_EQ(dialog->forwardOffset(), 100.0f);
        EXPECT_EQ(offsetRow(1)->lineEdit()->text(), QString("-2.25"));
    }
    // Five floors were shown, each changing several controls, and none of that may look like an
    // edit by the user.
    EXPECT_TRUE(widths.empty());

    // What the dialog shows goes back into a floor.
    dialog->setFromFloor(floorOf(450.0f, 12.7f, 1));
    RagFloor out;
    dialog->applyTo(out);
    // 75 feet become 900 inches again, half to each side. The spacing comes back as 12, not 12.7,
    // because the dialog holds whole numbers only.
    EXPECT_FLOAT_EQ(out.minA, -450.0f);
    EXPECT_FLOAT_EQ(out.maxB, 450.0f);
    EXPECT_FLOAT_EQ(out.gridSpacing, 12.0f);
    // Setting the size alone is silent too.
    dialog->setSurfaceWidth(20);
    dialog->setSurfaceDepth(30);
    dialog->setSurfaceSize(40);
    // The size of 40 moved neither slider: width and depth keep the 20 and 30 set just before.
    EXPECT_EQ(dialog->surfaceWidth(), 20);
    EXPECT_EQ(dialog->surfaceDepth(), 30);
    EXPECT_TRUE(widths.empty());
}

TEST_F(RagqFloorDialogTest, DraggingWidthReportsEveryStepAndTheEnd)
{
    // 120 inches across are 10 feet. The call is silent, so the list of widths is still empty when
    // the drag begins.
    dialog->setFromFloor(floorOf(60.0f, 12.0f, 1)); // 10 feet
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QSlider* slider = dialog->surfaceWidthSlider->slider();

    // The drag has to start on the handle itself; a press on the groove beside it would be handled
    // as a different action.
    const QRect handle = RqSliderPartRect(slider, QStyle::SC_SliderHandle);
    const QPoint start = handle.center();

    press(slider, start);
    for (int step = 1; step <= 3; ++step)
        move(slider, start + QPoint(step * 40, 0));
    // Released exactly where the last move ended, so the release brings no new value of its own.
    release(slider, start + QPoint(120, 0));

    // Three moves and one release; the press alone reports nothing.
    ASSERT_EQ(widths.size(), 4u);
    EXPECT_LT(10, widths[0]);
    EXPECT_LT(widths[0], widths[1]);
    EXPECT_LT(widths[1], widths[2]);
    EXPECT_EQ(widths[3], widths[2]); // the release reports the final value
    EXPECT_EQ(dialog->surfaceWidth(), widths[2]);
}

TEST_F(RagqFloorDialogTest, EveryEditCallsTheChangeCallbackOnce)
{
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));

    // The old text is selected first so that typing replaces it, and Return commits the new one.
    // The focus call needs an active window, hence the wait above.
    auto typeInto = [](QLineEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    struct Case {
        const char* what;
        std::function<void()> edit;
        // Reads the value back through the dialog's getters, so a report without the matching new
        // value fails too.
        std::function<bool()> took;
    } cases[] = {
        {"surface active", [&] { QTest::mouseClick(dialog->surfaceActive, Qt::LeftButton); },
         [&] { return dialog->displaySurface(); }},
        {"grid active", [&] { QTest::mouseClick(dialog->gridActive, Qt::LeftButton); },
         [&] { return dialog->displayGrid(); }},
        {"typed depth", [&] { typeInto(dialog->surfaceDepthSlider->lineEdit(), "42"); },
         [&] { return dialog->surfaceDepth() == 42; }},
        {"typed spacing", [&] { typeInto(dialog->gridSpacingSlider->lineEdit(), "24"); },
         [&] { return dialog->gridSpacing() == 24; }},
        {"typed forward offset", [&] { typeInto(offsetRow(2)->lineEdit(), "7.5"); },
         [&] { return dialog->forwardOffset() == 7.5f; }},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count belongs to this edit alone.
        widths.clear();
        c.edit();
        EXPECT_EQ(widths.size(), 1u) << c.what;
        EXPECT_TRUE(c.took()) << c.what;
    }

    // A colour passed over in the live colour dialog.
    widths.clear();
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog->gridColour->labelWidget()),
                      Qt::LeftButton);
    ASSERT_NE(dialog->gridColour->dialog(), nullptr);
    ASSERT_TRUE(RqWaitFor([&] { return dialog->gridColour->isDialogVisible(); }));
    EXPECT_EQ(dialog->gridColour->dialog()->windowTitle(), QString("Select Grid Color"));
    // Only the current colour changes and nothing is accepted, yet the report must already come.
    dialog->gridColour->dialog()->setCurrentColor(QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(widths.size(), 1u);
    // Red is the lowest byte: 0x11, 0x22, 0x33 for red, green, blue pack into 0x332211.
    EXPECT_EQ(dialog->gridColor(), 0x332211);
    dialog->gridColour->hideDialog();
}

TEST_F(RagqFloorDialogTest, ClosingHidesAnOpenColourDialog)
{
    // The colour dialog is a window of its own, so each way of closing the floor dialog has to
    // hide it. The cases share one dialog, which must therefore also open again after each
    // closing.
    struct Case {
        const char* how;
        std::function<void()> close;
    } cases[] = {
        {"Close button",
         [&] {
             QTest::mouseClick(
                 dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close),
                 Qt::LeftButton);
         }},
        {"window close", [&] { dialog->close(); }},
        {"Escape", [&] { QTest::keyClick(dialog, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog)) << c.how;
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog->surfaceColour->labelWidget()),
                          Qt::LeftButton);
        ASSERT_TRUE(RqWaitFor([&] { return dialog->surfaceColour->isDialogVisible(); })) << c.how;
        EXPECT_EQ(dialog->surfaceColour->dialog()->windowTitle(), QString("Select Surface Color"));
        c.close();
        EXPECT_FALSE(dialog->isVisible()) << c.how;
        EXPECT_FALSE(dialog->surfaceColour->isDialogVisible()) << c.how;
    }
}

TEST_F(RagqFloorDialogTest, EveryFieldShowsItsWidestTextWholeAtTheFirstSize)
{
    // Width, depth and spacing all stand at their maximum here, which gives the sliders their
    // longest numbers.
    RagFloor floor = floorOf(3000.0f, 100.0f, 1); // 500 feet across
    floor.offsetA = floor.up_offset = floor.offsetB = -1234.56f;
    dialog->setFromFloor(floor);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
    // Three slider fields and three offsets. The count also keeps the loop from passing on an
    // empty list.
    EXPECT_EQ(fields.size(), 6);
    for (QLineEdit* field : fields)
        EXPECT_TRUE(RqShowsWholeText(field));
    // Makes sure that the long texts really were in the fields when their widths were checked.
    EXPECT_EQ(dialog->surfaceWidthSlider->lineEdit()->text(), QString("500"));
    EXPECT_EQ(dialog->gridSpacingSlider->lineEdit()->text(), QString("100"));
    EXPECT_EQ(offsetRow(2)->lineEdit()->text(), QString("-1234.56"));
}
