/*
 * Tests the camera and known panels of the viewer with real widgets and synthetic mouse and
 * keyboard input. The fixture puts both lists and both sets of property fields into one shell, and
 * recorders stand in for the observer and the list handler. The tests compare what was recorded
 * with what was done, above all that a user's action is reported while a change made by the
 * program is not. Events are run until idle before results that depend on the X server or on
 * callbacks are checked.
 */
#include <gtest/gtest.h>

#include "motif/viewer/MotifCameraList.h"
#include "motif/viewer/MotifCameraPropertyWidgets.h"

#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/TextF.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwListBox.h"
#include "motif/widgets/RwTextField.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

typedef CameraPropertyWidgets P;
typedef std::vector<std::pair<int, int>> Events;

// Keeps the reports in order as pairs of field and kind. The tests expect kind 0 for a change of
// the text and kind 1 for the end of an edit.
struct RecordingObserver : CameraPropertyWidgets::Observer {
    void fieldEvent(int field, int kind) override { events.push_back({field, kind}); }
    Events events;
};

// Writes each call down as a word, so one comparison checks both which calls came and in what
// order.
struct RecordingHandler : CameraListHandler {
    void addCamera() override { calls.push_back("add"); }
    void moveCameras(int direction) override { calls.push_back("move " + std::to_string(direction)); }
    void selectionChanged() override { calls.push_back("selection"); }
    std::vector<std::string> calls;
};

// XmTextFieldGetString returns an allocated copy that the caller has to release with XtFree.
std::string textOf(Widget field)
{
    char* s = XmTextFieldGetString(field);
    std::string t = s != nullptr ? s : "";
    XtFree(s);
    return t;
}

// Whether the user sees the widget's window.
bool viewable(Widget w)
{
    XWindowAttributes a;
    return XtIsRealized(w) && XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a) &&
           a.map_state == IsViewable;
}

void* idData(int id)
{
    // The id itself travels in the pointer and is never dereferenced; the step through intptr_t
    // gives it the pointer's width.
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

// The left pane's two pages side by side, each a list above its fields.
class MotifCameraPanelsTest : public ::testing::Test
{
protected:
    // The camera list is built first because the other panels are attached to its form, and the
    // known fields in turn to the property form. The shell is shown last, when the whole layout
    // stands.
    void SetUp() override
    {
        shell = RwTest::createShell("panelShell", 900, 500);
        Widget top = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
        RwArgList listArgs;
        listArgs.attachToForm("LT");
        listArgs.add(XmNwidth, 200);
        listArgs.add(XmNheight, 200);
        cameras.build(top, listArgs, &handler);
        RwArgList knownArgs;
        knownArgs.attachToForm("T");
        knownArgs.attachTo("L", cameras.form, 10);
        knownArgs.add(XmNwidth, 150);
        knownArgs.add(XmNheight, 200);
        // The callback does nothing but count, through the pointer to knownSelections that it gets
        // as its data.
        knowns.build(top, knownArgs, [](void* d) { ++*static_cast<int*>(d); }, &knownSelections);

        propertyForm = XtVaCreateWidget("propertyForm", xmFormWidgetClass, top, XmNtopAttachment,
                                        XmATTACH_WIDGET, XmNtopWidget, cameras.form,
                                        XmNleftAttachment, XmATTACH_FORM, nullptr);
        properties.build(propertyForm);
        XtManageChild(propertyForm);
        form.propertyForm = propertyForm;

        knownForm = XtVaCreateWidget("propertyForm", xmFormWidgetClass, top, XmNtopAttachment,
                                     XmATTACH_WIDGET, XmNtopWidget, cameras.form,
                                     XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                                     propertyForm, XmNleftOffset, 20, XmNwidth, 200, XmNheight,
                                     100, nullptr);
        knownFields.build(knownForm);
        RwTest::show(shell);
    }
    void TearDown() override
    {
        XtDestroyWidget(shell);
        // XtDestroyWidget may put off part of its work, so events are run here while the panels
        // and recorders still exist.
        RwTest::runUntilIdle();
    }

    // The ids 3, 7 and 12 differ from the list positions 1, 2 and 3, so a test notices if one is
    // taken for the other.
    void fill()
    {
        RtDArray<RtStr> texts;
        RtDArray<void*> data;
        for (int id : {3, 7, 12}) {
            RtStr t;
            t.format("Camera %d", id);
            texts.append(t);
            data.append(idData(id));
        }
        cameras.addItems(texts, data);
        cameras.updateButtons();
        RwTest::runUntilIdle();
    }
    // Clicks an item by its position, which Motif counts from 1.
    void clickItem(RwList& list, int position)
    {
        // Waiting longer than the multi-click time keeps this click from joining an earlier one
        // into a double click.
        RwTest::runFor(static_cast<int>(XtGetMultiClickTime(RwTest::display())) + 50);
        Position x = 0, y = 0;
        Dimension width = 0, height = 0;
        // Fails if the item is not in the visible part of the list. The assertion leaves this
        // helper only, not the test that called it.
        ASSERT_TRUE(XmListPosToBounds(list.listWidget(), position, &x, &y, &width, &height));
        RwTest::click(list.listWidget(), x + 5, y + height / 2);
    }

    Widget shell = nullptr;
    Widget propertyForm = nullptr;
    Widget knownForm = nullptr;
    RecordingHandler handler;
    MotifCameraList cameras;
    MotifKnownsList knowns;
    int knownSelections = 0;
    MotifCameraPropertyWidgets properties;
    MotifCameraPropertyWidget form{properties};
    MotifKnownPropertyWidgets knownFields;
    RecordingObserver observer;
};

// Each text field sits in a form named after its property, next to its label, so the names are
// checked by going up to the parent and down again.
TEST_F(MotifCameraPanelsTest, TheFieldsAreLabelledAndNamedAfterTheirProperties)
{
    const char* forms[P::FieldCount] = {
        "nameForm",  "tXForm",   "tYForm",   "tZForm",
        "rXForm",    "rYForm",   "rZForm",   "fOVXForm",
        "fOVYForm",  "principalPointOffsetXForm", "principalPointOffsetYForm", "skewAngleForm"};
    const char* labels[P::FieldCount] = {
        "Name:", "TX:",    "TY:",    "TZ:", "RX:", "RY:", "RZ:", "FOV X:", "FOV Y:",
        "Principal Point Offset % X:", "Principal Point Offset % Y:", "Skew Angle:"};
    for (int f = 0; f < P::FieldCount; ++f) {
        Widget text = properties.fields[f];
        ASSERT_NE(text, nullptr) << f;
        EXPECT_STREQ(XtName(XtParent(text)), forms[f]) << f;
        EXPECT_STREQ(XtName(text), "textField") << f;
        EXPECT_EQ(RwTest::labelText(XtNameToWidget(XtParent(text), "label")), labels[f]) << f;
    }
    for (const char* name : {"translationForm", "rotationForm", "intrinsicsForm"})
        EXPECT_TRUE(RwWidgetExists(propertyForm, name)) << name;
    // FOV X and FOV Y share the nested row; the rest stand below it.
    EXPECT_STREQ(XtName(XtParent(XtParent(properties.fields[P::FovX]))), "intrinsicsForm");
    // The nested row has the same name as the form around it, so the name is expected at both
    // levels.
    EXPECT_STREQ(XtName(XtParent(XtParent(XtParent(properties.fields[P::FovX])))),
                 "intrinsicsForm");
    // Positions are those of the fields' forms within their parents. fovY holds the y of the
    // PrincipalPointOffsetY row, which must lie above the skew angle.
    Position tx = 0, ty = 0, rx = 0, skewY = 0, fovY = 0;
    XtVaGetValues(XtParent(properties.fields[P::TX]), XmNx, &tx, nullptr);
    XtVaGetValues(XtParent(properties.fields[P::TY]), XmNx, &ty, nullptr);
    XtVaGetValues(XtParent(properties.fields[P::RX]), XmNy, &rx, nullptr);
    XtVaGetValues(XtParent(properties.fields[P::SkewAngle]), XmNy, &skewY, nullptr);
    XtVaGetValues(XtParent(properties.fields[P::PrincipalPointOffsetY]), XmNy, &fovY, nullptr);
    EXPECT_LT(tx, ty);
    EXPECT_LT(fovY, skewY);
    short columns = 0;
    XtVaGetValues(properties.fields[P::TX], XmNcolumns, &columns, nullptr);
    EXPECT_EQ(columns, 9);
    XtVaGetValues(properties.fields[P::Name], XmNcolumns, &columns, nullptr);
    EXPECT_EQ(columns, 10);
}

// Setting a field from the program must stay silent, and a text equal to the present one must not
// be written again, because that would move the cursor of a user who is typing.
TEST_F(MotifCameraPanelsTest, SettingTextIsNeverReportedAndTheSameTextKeepsTheCursor)
{
    properties.observer = &observer;
    Widget tx = properties.fields[P::TX];
    properties.setFieldText(P::TX, "100.00");
    EXPECT_EQ(textOf(tx), "100.00");
    // After a new text the cursor stands behind its 6 characters. It is then moved to 2, and
    // setting the same text again must leave it there.
    EXPECT_EQ(XmTextFieldGetInsertionPosition(tx), 6);
    XmTextFieldSetInsertionPosition(tx, 2);
    properties.setFieldText(P::TX, "100.00");
    EXPECT_EQ(XmTextFieldGetInsertionPosition(tx), 2);
    properties.setFieldText(P::Name, "north");
    // An id of no field addresses the name.
    properties.setFieldText(42, "south");
    EXPECT_EQ(textOf(properties.fields[P::Name]), "south");
    // Gives a report that is merely late the time to arrive, so the empty list means that none was
    // made.
    RwTest::runUntilIdle();
    EXPECT_TRUE(observer.events.empty());

    // fieldText() drops the trailing blanks that the field itself still holds.
    XmTextFieldSetString(tx, const_cast<char*>("12.5  "));
    EXPECT_EQ(std::string(properties.fieldText(P::TX).c_str()), "12.5");
}

TEST_F(MotifCameraPanelsTest, TypingReportsEachChangeAndReturnOrLeavingEndsTheEdit)
{
    properties.observer = &observer;
    Widget tx = properties.fields[P::TX];
    RwTest::clickCentre(tx);
    // Whatever the click into the field caused is not part of this check.
    observer.events.clear();
    RwTest::typeText("25");
    // Two characters make two changes, and neither ends the edit.
    EXPECT_EQ(observer.events, (Events{{P::TX, 0}, {P::TX, 0}}));
    RwTest::tapKey(XK_Return);
    EXPECT_EQ(observer.events.back(), std::make_pair(int(P::TX), 1));

    observer.events.clear();
    RwTest::typeText("5");
    // Moving the focus to another field ends the edit just as Return does.
    RwTest::clickCentre(properties.fields[P::RY]);
    EXPECT_EQ(observer.events, (Events{{P::TX, 0}, {P::TX, 1}}));

    // The name reports its changes only.
    RwTest::clickCentre(properties.fields[P::Name]);
    observer.events.clear();
    RwTest::typeText("n");
    RwTest::tapKey(XK_Return);
    RwTest::clickCentre(tx);
    // Neither Return nor leaving the field adds an entry of kind 1 here, unlike for TX.
    EXPECT_EQ(observer.events, (Events{{P::Name, 0}}));
}

// A disabled field is not editable and hides its cursor. No observer is set in this test, so once
// the field is enabled again, typing leads to a message on stderr instead of a report.
TEST_F(MotifCameraPanelsTest, ADisabledFieldTakesNoTypingAndNoObserverIsReported)
{
    properties.setFieldEnabled(P::RZ, false);
    EXPECT_FALSE(RwIsEditable(properties.fields[P::RZ]));
    Boolean cursor = True;
    XtVaGetValues(properties.fields[P::RZ], XmNcursorPositionVisible, &cursor, nullptr);
    EXPECT_FALSE(cursor);
    // The capture keeps anything written during this attempt out of the test output; its text is
    // not looked at.
    RwTest::captureStderr([&] {
        RwTest::clickCentre(properties.fields[P::RZ]);
        RwTest::typeText("7");
    });
    EXPECT_EQ(textOf(properties.fields[P::RZ]), "");
    properties.setFieldEnabled(P::RZ, true);
    EXPECT_TRUE(RwIsEditable(properties.fields[P::RZ]));

    // Without an observer each report is a message.
    const std::string message = RwTest::captureStderr([&] {
        RwTest::clickCentre(properties.fields[P::RZ]);
        RwTest::typeText("7");
    });
    EXPECT_NE(message.find("CameraPropertyWidgets::Impl: No observer\n"), std::string::npos);
}

// Hiding works through XmNmappedWhenManaged: the form stays managed, so its parent goes on
// reserving the space, and only its window disappears.
TEST_F(MotifCameraPanelsTest, TheFormHidesWithoutLosingItsPlace)
{
    form.setVisible(false);
    Boolean mapped = True;
    XtVaGetValues(propertyForm, XmNmappedWhenManaged, &mapped, nullptr);
    EXPECT_FALSE(mapped);
    EXPECT_TRUE(XtIsManaged(propertyForm));
    form.setVisible(true);
    XtVaGetValues(propertyForm, XmNmappedWhenManaged, &mapped, nullptr);
    EXPECT_TRUE(mapped);
    EXPECT_EQ(&form.propertyWidgets(), &properties);
}

TEST_F(MotifCameraPanelsTest, TheKnownPageShowsOneOfItsPagesOrNone)
{
    ASSERT_NE(knownFields.distancePage, nullptr);
    EXPECT_STREQ(XtName(knownFields.distancePage), "distanceForm");
    EXPECT_STREQ(XtName(knownFields.coordinatePage), "coordForm");
    // Page 0 is the distance, page 1 the coordinates, and the numbers on either side of them, 2
    // and -1, show neither.
    const struct {
        int page;
        bool distance, coordinates;
    } cases[] = {{0, true, false}, {1, false, true}, {2, false, false}, {-1, false, false}};
    for (const auto& c : cases) {
        knownFields.showPage(c.page);
        // Mapping takes a round of events, and viewable() asks the X server for the real state.
        RwTest::runUntilIdle();
        EXPECT_EQ(viewable(knownFields.distancePage), c.distance) << c.page;
        EXPECT_EQ(viewable(knownFields.coordinatePage), c.coordinates) << c.page;
    }
    knownFields.setFieldText(KnownPropertyWidgets::Y, "2.50");
    knownFields.setFieldText(KnownPropertyWidgets::Distance, "10.00");
    // A value outside the enumeration ends up in the X field, as the check of xText below shows.
    knownFields.setFieldText(static_cast<KnownPropertyWidgets::WhichTextField>(9), "1.00");
    EXPECT_EQ(textOf(knownFields.yText), "2.50");
    EXPECT_EQ(textOf(knownFields.distanceText), "10.00");
    EXPECT_EQ(textOf(knownFields.xText), "1.00");
    short columns = 0;
    XtVaGetValues(knownFields.zText, XmNcolumns, &columns, nullptr);
    EXPECT_EQ(columns, 7);
}

// Follows one handler through selections made by the program, by a click and by the buttons, with
// the list of calls growing at each step.
TEST_F(MotifCameraPanelsTest, TheCameraListReportsTheUserAndNotTheCore)
{
    fill();
    EXPECT_STREQ(XtName(cameras.form), "cameraList");
    EXPECT_STREQ(XtName(knowns.form), "knownList");

    // Selected by the core: nobody is told.
    RtDArray<void*> ids;
    ids.append(idData(12));
    ids.append(idData(3));
    ids.append(idData(99));  // no such item
    // The ids go in as 12, 3, 99 and come back as 3, 12: the selection is read in list order, and
    // an id without an item is passed over.
    cameras.setSelectedCameras(ids);
    RwTest::runUntilIdle();
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(cameras.selectedCameras().count, 2);
    EXPECT_EQ(cameras.selectedCameras()[0], 3);
    EXPECT_EQ(cameras.selectedCameras()[1], 12);

    // Position 2 holds camera 7. The click replaces the two selected cameras and is reported once.
    clickItem(cameras, 2);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"selection"}));
    ASSERT_EQ(cameras.selectedCameras().count, 1);
    EXPECT_EQ(cameras.selectedCameras()[0], 7);

    // The inc button is reported as direction 0 and the dec button as direction 1.
    RwTest::clickCentre(cameras.buttons.moveControl.incButton);
    RwTest::clickCentre(cameras.buttons.moveControl.decButton);
    // The asterisk lets Xt look for the button at any depth below the form.
    Widget add = XtNameToWidget(cameras.form, "*button0");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(RwTest::labelText(add), "Add");
    RwTest::clickCentre(add);
    EXPECT_EQ(handler.calls,
              (std::vector<std::string>{"selection", "move 0", "move 1", "add"}));
}

// A click runs the selection callback once; selectData() with false as its last argument changes
// the selection and leaves the count at 1.
TEST_F(MotifCameraPanelsTest, TheKnownListReportsItsSelection)
{
    RtDArray<RtStr> texts;
    RtDArray<void*> data;
    texts.append(RtStr("Known 1"));
    data.append(idData(1));
    texts.append(RtStr("Known 2"));
    data.append(idData(2));
    knowns.addItems(texts, data);
    RwTest::runUntilIdle();
    clickItem(knowns, 2);
    EXPECT_EQ(knownSelections, 1);
    EXPECT_EQ(knowns.selectedData(), idData(2));
    knowns.selectData(idData(1), false);
    EXPECT_EQ(knownSelections, 1);
    EXPECT_EQ(&knowns.list(), static_cast<RuList*>(&knowns));
}

}  // namespace
