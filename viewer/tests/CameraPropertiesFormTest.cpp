/*
 * Checks the camera properties form without a real window: the fixture's form keeps whatever the
 * core shows in maps, and the tests compare those maps after selecting cameras by id. An edit goes
 * the way of a typed text: CameraPropertyValue parses and range checks it, then
 * ApplyCameraProperty changes one camera, and a later show reads the result back through the form.
 * The cameras are built anew for each test, so no edit reaches another test.
 */
#include "viewer/CameraPropertiesForm.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"
#include "viewer/Camera.h"
#include "viewer/Cameras.h"
#include "viewer/tests/CamerasTestSupport.h"

namespace {

using ViewerTest::OwnedCameras;
typedef CameraPropertyWidgets W;

// A form that records what the core shows in it.
class FakeForm : public CameraPropertiesForm, public CameraPropertyWidgets {
public:
    void setVisible(bool v) override { visible = v; }
    // The form is its own set of widgets, so what the core writes through this reference lands in
    // the maps below.
    CameraPropertyWidgets& propertyWidgets() override { return *this; }
    void setFieldText(int field, const RtStr& text) override { texts[field] = RtTest::show(text); }
    // The parameter hides the map of the same name, hence this->.
    void setFieldEnabled(int field, bool enabled) override { this->enabled[field] = enabled; }
    // Indexing the map adds an empty entry for a field not yet set, which a comparison of the
    // whole map would notice.
    RtStr fieldText(int field) override { return RtStr(texts[field].c_str()); }

    // Starts as true so that the form counts as hidden only after a call of setVisible(false).
    bool visible = true;
    std::map<int, std::string> texts;
    std::map<int, bool> enabled;
};

class CameraPropertiesFormTest : public ::testing::Test {
protected:
    // Cameras 1..n: the top camera, each moved along x by its position.
    void SetUp() override
    {
        RhCalibrationData calibration;
        calibration.setCameraCount(4);
        for (int i = 0; i < calibration.cameraCount; ++i)
            calibration.setDlt(i, ViewerTest::topCamera());
        cameras.setFromCalibration(calibration);
        cameras[0]->extras.name = "top";
        cameras[3]->dlt.fill(0.0f);  // id 4: no properties
    }

    // Takes ids, not indices: id 1 is cameras[0]. An id that no camera has may be passed too. The
    // form keeps its contents between calls, so a second show in a test also checks that old texts
    // are replaced.
    void show(const std::vector<int>& ids)
    {
        RtDArray<int> selected;
        for (int id : ids)
            selected.append(id);
        UpdateCameraPropertiesForm(form, cameras, selected);
    }

    OwnedCameras cameras;
    FakeForm form;
};

TEST_F(CameraPropertiesFormTest, OneCameraShowsItsProperties)
{
    show({1});
    EXPECT_TRUE(form.visible);
    const std::map<int, std::string> expected = {
        {W::Name, "top"},  {W::TX, "0.00"},   {W::TY, "0.00"},  {W::TZ, "500.00"},
        {W::RX, "0.00"},   {W::RY, "0.00"},   {W::RZ, "0.00"},  {W::FovX, "90.00"},
        {W::FovY, "90.00"}, {W::PrincipalPointOffsetX, "0.00"}, {W::PrincipalPointOffsetY, "0.00"},
        {W::SkewAngle, "0.00"}};
    // Comparing the whole map also fails on a field that is missing or added, which checks field
    // by field would not show.
    EXPECT_EQ(expected, form.texts);
    for (int f = 0; f < W::FieldCount; ++f)
        EXPECT_TRUE(form.enabled[f]) << f;

    // An unnamed camera shows an empty, enabled name.
    show({2});
    EXPECT_EQ("", form.texts[W::Name]);
    EXPECT_TRUE(form.enabled[W::Name]);
}

TEST_F(CameraPropertiesFormTest, SeveralCamerasShowWhatTheyShare)
{
    // Values count as shared by what two decimals show: 1.004 and 0.996 both give 1.00. For TY,
    // 3.00 and 0.00 differ, so the field is blank but stays enabled for typing a common value.
    cameras[0]->setTranslation(RtPoint(1.004f, 3, 500));
    cameras[1]->setTranslation(RtPoint(0.996f, -0.001f, 500));
    cameras[2]->setTranslation(RtPoint(2.0f, 0, 500));
    show({1, 2});
    EXPECT_EQ("1.00", form.texts[W::TX]);
    EXPECT_EQ("", form.texts[W::TY]);
    EXPECT_TRUE(form.enabled[W::TY]);
    EXPECT_EQ("500.00", form.texts[W::TZ]);
    EXPECT_EQ("90.00", form.texts[W::FovX]);
    // The name only for one camera.
    EXPECT_EQ("", form.texts[W::Name]);
    EXPECT_FALSE(form.enabled[W::Name]);

    show({2, 3});
    EXPECT_EQ("", form.texts[W::TX]);
    EXPECT_TRUE(form.enabled[W::TX]);
    // -0.001 shows without a sign.
    EXPECT_EQ("0.00", form.texts[W::TY]);

    // A camera without properties, or an id of none, blanks and disables
    // every numeric field, wherever it comes in the selection.
    for (const std::vector<int>& ids : {std::vector<int>{1, 4}, std::vector<int>{4, 1},
                                        std::vector<int>{1, 2, 99}, std::vector<int>{4}}) {
        show(ids);
        EXPECT_TRUE(form.visible);
        // Starts behind Name, which follows its own rule of a single selected camera.
        for (int f = W::TX; f < W::FieldCount; ++f) {
            EXPECT_EQ("", form.texts[f]) << f;
            EXPECT_FALSE(form.enabled[f]) << f;
        }
    }
}

TEST_F(CameraPropertiesFormTest, NothingSelectedHidesTheForm)
{
    show({});
    EXPECT_FALSE(form.visible);
    for (int f = 0; f < W::FieldCount; ++f) {
        EXPECT_EQ("", form.texts[f]) << f;
        EXPECT_FALSE(form.enabled[f]) << f;
    }
}

TEST_F(CameraPropertiesFormTest, AnEditChangesOnlyThatPropertyInEachCamera)
{
    // Turned and moved cameras mix rotation, position and fields of view in their coefficients, so
    // an edit that disturbs another property shows up here.
    cameras[1]->setRotationAngles(RtPoint(10, 20, 30));
    cameras[2]->setTranslation(RtPoint(50, 60, 400));
    std::vector<RhCameraProperties> before;
    // Stops before the fourth camera, which has no properties to dereference.
    for (int i = 0; i < 3; ++i)
        before.push_back(*ComputeCameraProperties(*cameras[i]));

    float value = 0;
    ASSERT_TRUE(CameraPropertyValue(W::FovX, "50", &value));
    for (int i = 0; i < 3; ++i)
        ApplyCameraProperty(*cameras[i], W::FovX, value);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const RhCameraProperties after = *ComputeCameraProperties(*cameras[i]);
        const RhCameraProperties& b = before[i];
        EXPECT_NEAR(50.0f, after.fovX, 1e-3f);
        EXPECT_NEAR(b.fovY, after.fovY, 1e-3f);
        EXPECT_NEAR(b.principalPointX, after.principalPointX, 1e-3f);
        EXPECT_NEAR(b.principalPointY, after.principalPointY, 1e-3f);
        EXPECT_NEAR(b.skew, after.skew, 1e-3f);
        EXPECT_NEAR(b.position.x, after.position.x, 1e-2f);
        EXPECT_NEAR(b.position.y, after.position.y, 1e-2f);
        EXPECT_NEAR(b.position.z, after.position.z, 1e-2f);
        // The angles must come back exactly equal, while the values above may differ by float
        // rounding.
        EXPECT_EQ(b.rotation.x, after.rotation.x);
        EXPECT_EQ(b.rotation.y, after.rotation.y);
        EXPECT_EQ(b.rotation.z, after.rotation.z);
    }

    // The edits build on each other and on the FovX of 50 set above, so the texts below show that
    // each one kept those before it.
    ApplyCameraProperty(*cameras[0], W::TZ, 321);
    ApplyCameraProperty(*cameras[0], W::SkewAngle, 10);
    ApplyCameraProperty(*cameras[0], W::PrincipalPointOffsetY, -20);
    show({1});
    EXPECT_EQ("321.00", form.texts[W::TZ]);
    EXPECT_EQ("10.00", form.texts[W::SkewAngle]);
    EXPECT_EQ("-20.00", form.texts[W::PrincipalPointOffsetY]);
    EXPECT_EQ("50.00", form.texts[W::FovX]);

    // A camera without properties stays as it is.
    const RtDArray<float> zeros = cameras[3]->dlt;
    ApplyCameraProperty(*cameras[3], W::TX, 5);
    for (int j = 0; j < zeros.count; ++j)
        EXPECT_EQ(0.0f, cameras[3]->dlt[j]);
}

TEST_F(CameraPropertiesFormTest, TypedTextsOutsideAFieldsRangeAreRefused)
{
    // The rows sit close to the limits: 179 passes and 180 does not, -100 passes and 100.5 does
    // not. 1e39 is beyond the largest float, about 3.4e38, while -1e30 fits. Name and FieldCount
    // take no number at all.
    const struct {
        int field;
        const char* text;
        bool accepted;
    } cases[] = {
        {W::FovX, "180", false}, {W::FovX, "179", true},      {W::FovY, "0.5", false},
        {W::SkewAngle, "95", false}, {W::SkewAngle, "-89", true}, {W::TX, "abc", false},
        {W::TX, "", false},       {W::TX, "-1e30", true},      {W::RZ, "1e39", false},
        {W::PrincipalPointOffsetX, "-100", true}, {W::PrincipalPointOffsetY, "100.5", false},
        {W::Name, "5", false},    {W::FieldCount, "5", false},
    };
    for (const auto& c : cases) {
        // A marker that no accepted row produces; it must survive a refused text.
        float value = -7;
        EXPECT_EQ(c.accepted, CameraPropertyValue(c.field, c.text, &value)) << c.field << " " << c.text;
        if (!c.accepted) {
            EXPECT_EQ(-7, value);
        }
    }
    float value = 0;
    EXPECT_FALSE(CameraPropertyValue(W::TX, RtStr(), &value));

    // Blanks go from both ends but stay inside the name. A text of blanks alone gives a null name,
    // which means unnamed.
    EXPECT_EQ("left cam", RtTest::show(CameraNameFromText("  left cam \t")));
    EXPECT_TRUE(CameraNameFromText("   ").isNull());
    EXPECT_TRUE(CameraNameFromText(RtStr()).isNull());
}

TEST(CameraPropertyWidgetsTest, FieldNames)
{
    // Indexed by field number, so the order must follow the field constants and a new field needs
    // its entry here.
    const char* names[] = {"Name", "TX", "TY", "TZ", "RX", "RY", "RZ", "FOV X", "FOV Y",
                           "Principal Point Offset % X", "Principal Point Offset % Y", "Skew Angle"};
    for (int f = 0; f < W::FieldCount; ++f)
        EXPECT_STREQ(names[f], W::fieldName(f));
    EXPECT_EQ(nullptr, W::fieldName(W::FieldCount));
}

}  // namespace
