/*
 * Checks the form of camera properties on a shown window: where its fields lie, how wide they are,
 * what their edits report and how their texts are encoded. A recording observer turns events into
 * strings of field and kind, so that typing, Return and a change of focus can be compared as one
 * sequence. Tests that type first bring the keyboard to a field through focus, because Qt gives
 * focus only within an active window. The core's side of a text is Latin-1, Qt's side is Unicode.
 */
#include "qt/viewer/QtCameraPropertyWidgets.h"

#include <string>
#include <vector>

#include <QLabel>
#include <QTest>

#include "qt/widgets/tests/RqTestApp.h"

namespace {

// Kind 0 comes with a change of the text and kind 1 with the end of an edit, so "1:0" is a change
// in field 1, which is TX.
struct Observer : CameraPropertyWidgets::Observer {
    void fieldEvent(int field, int kind) override
    {
        events.push_back(std::to_string(field) + ":" + std::to_string(kind));
    }
    std::vector<std::string> events;
};

class QtCameraPropertyWidgetsTest : public RqWidgetTest
{
protected:
    void SetUp() override { props.widgets.observer = &observer; }
    // The form is ours, not one of the top levels the base deletes.
    void TearDown() override
    {
        props.form.hide();
        RqWidgetTest::TearDown();
    }

    QLineEdit* field(int id) { return props.widgets.field(id); }

    // Shown, active and with the keyboard in the field.
    void focus(QLineEdit* edit)
    {
        // A failed ASSERT returns from this helper only; the calling test runs on, without the
        // focus it counts on.
        ASSERT_TRUE(RqShowAndWait(&props.form));
        props.form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&props.form));
        edit->setFocus();
        ASSERT_TRUE(RqWaitFor([&] { return edit->hasFocus(); }));
    }

    // Declared before props and so destroyed after it: the form never outlives the observer it
    // points to.
    Observer observer;
    QtCameraPropertiesForm props;
};

} // namespace

TEST_F(QtCameraPropertyWidgetsTest, RowsOfLabelledFields)
{
    ASSERT_TRUE(RqShowAndWait(&props.form));
    // The rows follow the field ids, which the loop counts up: Name is 0, TX to TZ are 1 to 3, RX
    // to RZ 4 to 6, the two FOV fields 7 and 8, and the last three rows 9 to 11.
    const std::vector<std::vector<std::string>> rows = {
        {"Name"},
        {"TX", "TY", "TZ"},
        {"RX", "RY", "RZ"},
        {"FOV X", "FOV Y"},
        {"Principal Point Offset % X"},
        {"Principal Point Offset % Y"},
        {"Skew Angle"},
    };
    int id = 0;
    int lastY = -1;
    for (const auto& row : rows) {
        // Mapped to the form, positions can be compared whatever widgets lie between a field and
        // the form.
        const int y = field(id)->mapTo(&props.form, QPoint()).y();
        EXPECT_GT(y, lastY) << row[0];
        lastY = y;
        int lastX = -1;
        for (const std::string& name : row) {
            QLineEdit* edit = field(id);
            ASSERT_NE(edit, nullptr) << name;
            EXPECT_EQ(edit->mapTo(&props.form, QPoint()).y(), y) << name;
            const int x = edit->mapTo(&props.form, QPoint()).x();
            EXPECT_GT(x, lastX) << name;
            lastX = x;
            QLabel* label = nullptr;
            // Labels are matched by their whole text, so a changed wording ends in the null check
            // below.
            for (QLabel* l : props.form.findChildren<QLabel*>())
                if (l->text().toStdString() == name)
                    label = l;
            ASSERT_NE(label, nullptr) << name;
            EXPECT_LT(label->mapTo(&props.form, QPoint()).x(), x) << name;
            ++id;
        }
    }
    EXPECT_EQ(id, int(CameraPropertyWidgets::FieldCount));
    EXPECT_EQ(props.widgets.fields.size(), size_t(CameraPropertyWidgets::FieldCount));

    // About eleven characters wide.
    const QFontMetrics metrics(field(0)->font());
    const QMargins m = field(0)->contentsMargins();
    EXPECT_EQ(field(0)->sizeHint().width(), 11 * metrics.averageCharWidth() + m.left() + m.right());
    EXPECT_EQ(field(0)->sizeHint().height(), QLineEdit().sizeHint().height());
    // and never laid out narrower: the form keeps room for every hint.
    props.form.resize(10, props.form.height());
    // Ten pixels is less than the form allows, so the resize stops at the minimum width, the
    // tightest case for the fields.
    ASSERT_TRUE(RqWaitFor([&] { return props.form.width() == props.form.minimumWidth(); }));
    for (const auto& f : props.widgets.fields)
        EXPECT_GE(f.second->width(), f.second->sizeHint().width()) << f.first;

    props.setVisible(false);
    EXPECT_FALSE(props.form.isVisible());
    props.setVisible(true);
    EXPECT_TRUE(props.form.isVisible());
    EXPECT_EQ(&props.propertyWidgets(), static_cast<CameraPropertyWidgets*>(&props.widgets));
}

TEST_F(QtCameraPropertyWidgetsTest, TypingSendsEachChangeThenTheEnd)
{
    QLineEdit* tx = field(CameraPropertyWidgets::TX);
    focus(tx);
    QTest::keyClicks(tx, "12");
    QTest::keyClick(tx, Qt::Key_Return);
    // Two typed characters make two changes, and Return adds the end of the edit.
    EXPECT_EQ(observer.events, std::vector<std::string>({"1:0", "1:0", "1:1"}));
    observer.events.clear();

    // Leaving the field ends the edit too.
    QTest::keyClick(tx, Qt::Key_Backspace);
    field(CameraPropertyWidgets::TY)->setFocus();
    ASSERT_TRUE(RqWaitFor([&] { return field(CameraPropertyWidgets::TY)->hasFocus(); }));
    // Backspace is the change and the move to TY the end; TY reports nothing for merely getting
    // the focus.
    EXPECT_EQ(observer.events, std::vector<std::string>({"1:0", "1:1"}));
    observer.events.clear();

    // The core's texts are no edits.
    props.widgets.setFieldText(CameraPropertyWidgets::TY, "4.00");
    EXPECT_TRUE(observer.events.empty());

    // Without an observer only a message.
    props.widgets.observer = nullptr;
    testing::internal::CaptureStderr();
    QTest::keyClicks(field(CameraPropertyWidgets::TY), "5");
    // One key makes one event and so exactly one line of output.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CameraPropertyWidgets::Impl: No observer\n");
}

TEST_F(QtCameraPropertyWidgetsTest, TextsAsTypedInLatin1)
{
    CameraPropertyWidgets& w = props.widgets;
    w.setFieldText(CameraPropertyWidgets::Name, "S\xFC" "d");
    EXPECT_EQ(field(0)->text(), QString::fromUtf8("S\xC3\xBC" "d"));
    focus(field(0));
    // Moves the cursor behind the "d" without selecting, or the typed "x" could land elsewhere in
    // the name.
    field(0)->end(false);
    QTest::keyClicks(field(0), "x");
    EXPECT_EQ(w.fieldText(CameraPropertyWidgets::Name), RtStr("S\xFC" "dx"));

    // Not trimmed, always replaced.
    w.setFieldText(CameraPropertyWidgets::RZ, " 1.50 ");
    EXPECT_EQ(w.fieldText(CameraPropertyWidgets::RZ), RtStr(" 1.50 "));
    w.setFieldText(CameraPropertyWidgets::RZ, RtStr());
    EXPECT_EQ(w.fieldText(CameraPropertyWidgets::RZ), RtStr(""));

    // Ids without a field.
    for (int id : {-1, int(CameraPropertyWidgets::FieldCount), 40}) {
        // The ids lie just below, just past and far past the range. Reading gives an empty text
        // that is not null; the two setters have no expectation of their own and pass by
        // returning.
        const RtStr text = w.fieldText(id);
        EXPECT_FALSE(text.isNull()) << id;
        EXPECT_EQ(text, RtStr("")) << id;
        w.setFieldText(id, "1");
        w.setFieldEnabled(id, false);
    }

    w.setFieldEnabled(CameraPropertyWidgets::FovX, false);
    EXPECT_FALSE(field(CameraPropertyWidgets::FovX)->isEnabled());
    w.setFieldEnabled(CameraPropertyWidgets::FovX, true);
    EXPECT_TRUE(field(CameraPropertyWidgets::FovX)->isEnabled());
}
