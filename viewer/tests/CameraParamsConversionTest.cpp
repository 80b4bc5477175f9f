/*
 * Checks the conversion between camera records written as text and calibrations of eleven
 * coefficients per camera, in both directions. A typical test parses a record with paramsOf,
 * converts it with ProjectionFromCameraParams or setCameraFromParams, and compares the result with
 * known numbers or with that of a second record. The reasons for a refusal are read from
 * RtGlobalStatus, which is shared by the tests, so it has to be emptied between a refusal and the
 * next parse. Later tests go back from a calibration to pose parameters and a record, and the
 * helpers for image regions and film sizes are checked directly.
 */
#include "viewer/CameraParamsConversion.h"

#include <chrono>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "base/RtSStream.h"
#include "base/tests/RtTestSupport.h"
#include "calib/RhCalFile.h"
#include "viewer/Camera.h"

namespace {

const double kPi = 3.141592653589793;

// Works in double and narrows once at the end, so the expected angles carry a single float
// rounding.
float radians(double degrees)
{
    return static_cast<float>(degrees * kPi / 180.0);
}

// Needs an empty RtGlobalStatus on entry, since a record left by an earlier refusal would be taken
// for a parse error. A failed check is reported but p is still returned, because the ASSERT macros
// cannot be used in a function that returns a value.
RhCameraParams paramsOf(const std::string& text)
{
    RhCameraParams p;
    RtISStream in(text.c_str());
    EXPECT_TRUE(p.parse(in)) << text;
    EXPECT_FALSE(RtGlobalStatus.hasRecords()) << text;
    return p;
}

// Empties the global status on both sides of a test: before, so that exact message lists can be
// compared, and after, so that expected refusals do not leak into whatever runs next.
class CameraParamsConversionTest : public ::testing::Test {
protected:
    void SetUp() override { RtGlobalStatus.clear(); }
    void TearDown() override { RtGlobalStatus.clear(); }

    std::vector<std::string> messages() const { return RtTest::messages(RtGlobalStatus); }

    // The camera the calibration's first slot describes.
    static Camera cameraOf(const RhCalibrationData& calibration)
    {
        // In dlt the coefficient is the first index and the camera the second, so one camera is a
        // column. The geometry is built from the coefficients alone; the extras, which hold the
        // image region, have to be copied separately.
        RtDArray<float> c;
        for (int j = 0; j < 11; ++j)
            c.append(calibration.dlt[j][0]);
        Camera camera(1, CameraGeometryFromCoefficients(c));
        camera.extras = calibration.extras[0];
        return camera;
    }
};

// A macro and not a constant, so that it joins the neighbouring string literals at compile time.
// It gives a frame the same numbers as kPose gives the whole record.
#define kStill "  TRANSLATION: 100 -50 400 IN\n  ROTATION: 10 20 30 DEG\n"
const char* const kPose = "POSITION: 100 -50 400\nROTATION: 10 20 30 DEG\n";

void expectRegion(const RtImageRegion& a, const RtImageRegion& b)
{
    EXPECT_FLOAT_EQ(a.leftEdgeX, b.leftEdgeX);
    EXPECT_FLOAT_EQ(a.rightEdgeX, b.rightEdgeX);
    EXPECT_FLOAT_EQ(a.topEdgeY, b.topEdgeY);
    EXPECT_FLOAT_EQ(a.bottomEdgeY, b.bottomEdgeY);
}

// Compares exactly, without a tolerance: the callers claim that an input is ignored or replaced,
// not that it matters little. A NaN on either side counts as a difference.
bool sameProjection(const float a[3][4], const float b[3][4])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (a[r][c] != b[r][c])
                return false;
    return true;
}

// A size of 0 0 is not the same as no size: the first takes its region from the fields of view,
// the second yields the default region. An aperture of 1 by 0.5 gives the aspect 2.
TEST_F(CameraParamsConversionTest, ImageSizeDecidesTheRegion)
{
    const RtImageRegion none;
    struct Case {
        const char* values;
        RtImageRegion region;
    } cases[] = {
        {"IMAGE_SIZE: 640 480\nFOV_X: 60\nFOV_Y: 40\n", RtImageRegionForImageSize(640, 480)},
        {"IMAGE_SIZE: 0 0\nFOV_X: 60\nFOV_Y: 40\n", ImageRegionForFieldsOfView(radians(60), radians(40))},
        // Neither size nor aperture: built for 640 x 480, no region handed out.
        {"FOV_X: 60\nFOV_Y: 40\n", none},
        {"CAMERA_APERTURE: 1 0.5 IN\nFOCAL_LENGTH: 1 IN\n", ImageRegionForAspect(2.0f)},
    };
    for (const Case& c : cases) {
        const RhCameraParams p = paramsOf(std::string(kPose) + c.values);
        float P[3][4];
        // Starts from odd values so that a conversion which leaves the region untouched fails,
        // also in the case that expects the default region.
        RtImageRegion region(1, 2, 3, 4);
        EXPECT_TRUE(ProjectionFromCameraParams(p, 0, P, region)) << c.values;
        expectRegion(region, c.region);
    }

    // Without a region handed out the projection is that of 640 x 480.
    float a[3][4], b[3][4];
    RtImageRegion region;
    ProjectionFromCameraParams(paramsOf(std::string(kPose) + "FOV_X: 60\nFOV_Y: 40\n"), 0, a, region);
    ProjectionFromCameraParams(paramsOf(std::string(kPose) + "IMAGE_SIZE: 640 480\nFOV_X: 60\nFOV_Y: 40\n"),
                               0, b, region);
    EXPECT_TRUE(sameProjection(a, b));
}

// Goes the whole way round: record, coefficients, camera, properties. The position gets a wider
// tolerance than the angles because its values run into the hundreds and are recovered from float
// coefficients.
TEST_F(CameraParamsConversionTest, FieldsOfViewReadBackAsProperties)
{
    const RhCameraParams p = paramsOf(std::string(kPose) + "IMAGE_SIZE: 512 512\nFOV_X: 45\nFOV_Y: 45\n");
    RhCalibrationData calibration;
    calibration.setCameraCount(1);
    ASSERT_TRUE(setCameraFromParams(calibration, 0, p));
    const RhCameraProperties props = ComputeCameraProperties(cameraOf(calibration)).get();
    EXPECT_NEAR(props.fovX, 45.0f, 1e-3f);
    EXPECT_NEAR(props.fovY, 45.0f, 1e-3f);
    EXPECT_NEAR(props.principalPointX, 0.0f, 1e-3f);
    EXPECT_NEAR(props.position.x, 100.0f, 1e-2f);
    EXPECT_NEAR(props.position.y, -50.0f, 1e-2f);
    EXPECT_NEAR(props.position.z, 400.0f, 1e-2f);
}

// The first pair differs only in an extra ROTATION, so equal projections show that the matrix wins
// when both are given.
TEST_F(CameraParamsConversionTest, MatrixAndApertureTakePrecedence)
{
    float a[3][4], b[3][4];
    RtImageRegion region;
    const std::string matrix = "POSITION: 1 2 3\nROTATION_MATRIX {\n  0 1 0\n  -1 0 0\n  0 0 1\n}\n";
    ASSERT_TRUE(ProjectionFromCameraParams(
        paramsOf(matrix + "ROTATION: 10 20 30 DEG\nFOV_X: 50\nFOV_Y: 40\n"), 0, a, region));
    ASSERT_TRUE(ProjectionFromCameraParams(paramsOf(matrix + "FOV_X: 50\nFOV_Y: 40\n"), 0, b, region));
    EXPECT_TRUE(sameProjection(a, b));

    // The fields of view then only stand in for the focal length.
    const std::string film = std::string(kPose) + "IMAGE_SIZE: 512 512\nCAMERA_APERTURE: 2 1 IN\n";
    // Angles of 90/90 and 10/20 give the same projection, so with an aperture their size has no
    // effect, only their presence. The last comparison shows that the result is also that of a
    // focal length of 1 inch.
    ASSERT_TRUE(ProjectionFromCameraParams(paramsOf(film + "FOV_X: 90\nFOV_Y: 90\n"), 0, a, region));
    ASSERT_TRUE(ProjectionFromCameraParams(paramsOf(film + "FOV_X: 10\nFOV_Y: 20\n"), 0, b, region));
    EXPECT_TRUE(sameProjection(a, b));
    ASSERT_TRUE(ProjectionFromCameraParams(paramsOf(film + "FOCAL_LENGTH: 1 IN\n"), 0, b, region));
    EXPECT_TRUE(sameProjection(a, b));
}

// These texts all parse without a message, so the refusal comes from the conversion. An image size
// with just one zero is refused, although 0 0 is accepted. The messages are compared whole,
// including the line break that ends some of them, and the camera must stay invalid.
TEST_F(CameraParamsConversionTest, IncompleteRecordsAreRefused)
{
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {std::string(kPose) + "IMAGE_SIZE: -1 480\nFOV_X: 60\nFOV_Y: 40\n", "Invalid image size."},
        {std::string(kPose) + "IMAGE_SIZE: 0 480\nFOV_X: 60\nFOV_Y: 40\n", "Invalid image size."},
        {std::string(kPose) + "FOV_X: 60\n",
         "If CAMERA_APERTURE is not specified, then FOV_X and FOV_Y must be specified."},
        {"POSITION: 1 2 3\nFOV_X: 60\nFOV_Y: 40\n", "No ROTATION or ROTATION_MATRIX specified."},
        {"ROTATION: 0 0 0 DEG\nFOV_X: 60\nFOV_Y: 40\n", "No translation.\n"},
        {std::string(kPose) + "CAMERA_APERTURE: 1 1 IN\nFOV_X: 60\n",
         "If FOCAL_LENGTH is not specified, then FOV_X and FOV_Y must be specified."},
    };
    for (const Case& c : cases) {
        // Each case leaves one message behind, which would otherwise fail the check in the next
        // paramsOf and lengthen the next list.
        RtGlobalStatus.clear();
        RhCalibrationData calibration;
        calibration.setCameraCount(1);
        EXPECT_FALSE(setCameraFromParams(calibration, 0, paramsOf(c.text))) << c.text;
        EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << c.text;
        EXPECT_FALSE(calibration.isValid(0));
    }
}

// The fields of view must lie strictly between 0 and 180 degrees, so both ends are refused while
// 179.9 and 0.01 pass. The value 3.1415927 RAD counts as outside because the nearest float is
// slightly larger than pi. Both aperture sides must be above 0. One bad frame refuses the whole
// camera, even if the record's own values are good.
TEST_F(CameraParamsConversionTest, FieldsOfViewAndApertureOutsideTheirRangeAreRefused)
{
    struct Case {
        const char* values;
        const char* message;  // null: accepted
    } cases[] = {
        {"FOV_X: 0\nFOV_Y: 40\n", "Invalid value specified for FOV_X."},
        {"FOV_X: -30\nFOV_Y: 40\n", "Invalid value specified for FOV_X."},
        {"FOV_X: 180\nFOV_Y: 40\n", "Invalid value specified for FOV_X."},
        {"FOV_X: 3.1415927 RAD\nFOV_Y: 40\n", "Invalid value specified for FOV_X."},
        {"FOV_X: 60\nFOV_Y: 200\n", "Invalid value specified for FOV_Y."},
        {"FOV_X: 179.9\nFOV_Y: 0.01\n", nullptr},
        {"CAMERA_APERTURE: 0 1 IN\nFOCAL_LENGTH: 1 IN\n", "Invalid value specified for CAMERA_APERTURE."},
        {"CAMERA_APERTURE: 1 -1 IN\nFOCAL_LENGTH: 1 IN\n", "Invalid value specified for CAMERA_APERTURE."},
        {"CAMERA_APERTURE: 1 1 IN\nFOCAL_LENGTH: 1 IN\n", nullptr},
        // A frame's own value is checked too.
        {"FOV_X: 60\nFOV_Y: 40\nFRAME {\n  FRAME_ID: 1\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 0 0 0 DEG\n  FOV_Y: 180\n}\n",
         "Invalid value specified for FOV_Y."},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RhCalibrationData calibration;
        calibration.setCameraCount(1);
        const bool ok = setCameraFromParams(calibration, 0, paramsOf(std::string(kPose) + c.values));
        if (c.message) {
            EXPECT_FALSE(ok) << c.values;
            EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << c.values;
        } else {
            EXPECT_TRUE(ok) << c.values;
            EXPECT_FALSE(RtGlobalStatus.hasRecords());
            // Angles close to the limits have extreme tangents, so acceptance alone is not enough:
            // the coefficients must be finite too.
            for (int j = 0; j < 11; ++j)
                EXPECT_TRUE(std::isfinite(calibration.dlt[j][0])) << c.values << " L" << j + 1;
        }
    }
}

TEST_F(CameraParamsConversionTest, CameraAtTheOriginKeepsFiniteCoefficients)
{
    // The world origin lies in the camera's image plane, so the constant
    // depth term is 0.
    RhCalibrationData calibration;
    calibration.setCameraCount(1);
    ASSERT_TRUE(setCameraFromParams(
        calibration, 0, paramsOf("POSITION: 0 0 0\nROTATION: 0 0 0 DEG\nFOV_X: 90\nFOV_Y: 90\nIMAGE_SIZE: 512 512\n")));
    // The eleven-coefficient form scales the constant term of the denominator to 1, so dividing by
    // a term of 0 would give infinities or NaN. The check below pins the large but finite value
    // that results instead.
    for (int j = 0; j < 11; ++j)
        EXPECT_TRUE(std::isfinite(calibration.dlt[j][0])) << "L" << j + 1;
    EXPECT_EQ(calibration.dlt[10][0], -10000.0f);
}

// The frames are listed as 2, 5, 4, and the highest id sets the count to 5. A gap takes the values
// of the frame that ends it: frame 2 also serves as 1, and frame 5 as 3 and 4. The entry for frame
// 4 comes after that of 5 and has no effect, so its FOV_X of 20 appears nowhere.
TEST_F(CameraParamsConversionTest, FramesFillTheGaps)
{
    const RhCameraParams p = paramsOf(std::string(kPose) +
                                      "IMAGE_SIZE: 640 480\nFOV_X: 60\nFOV_Y: 40\n"
                                      "FRAME {\n  FRAME_ID: 2\n  TRANSLATION: 1 1 1 IN\n  ROTATION: 0 0 0 DEG\n}\n"
                                      "FRAME {\n  FRAME_ID: 5\n" kStill "  FOV_X: 30\n}\n"
                                      "FRAME {\n  FRAME_ID: 4\n" kStill "  FOV_X: 20\n}\n");
    RhCalibrationData calibration;
    calibration.setCameraCount(1);
    // Gives the camera a lens value beforehand, so that the checks on extras below show the
    // conversion resetting it.
    calibration.setK(0, 0.5f);
    ASSERT_TRUE(setCameraFromParams(calibration, 0, p));
    ASSERT_EQ(calibration.frameCount(0), 5);
    // Frame numbers start at 1. The result is dereferenced without a check, which is why the frame
    // count is asserted first.
    auto frame = [&](int n) { return *calibration.frameCoefficients(0, n); };
    auto same = [](const RtDArray<float>& a, const RtDArray<float>& b) {
        for (int j = 0; j < 11; ++j)
            if (a[j] != b[j])
                return false;
        return true;
    };
    // Frames 2 and 3 must differ, or the equalities around them would also hold if every frame had
    // received the same coefficients.
    EXPECT_TRUE(same(frame(1), frame(2)));
    EXPECT_FALSE(same(frame(2), frame(3)));
    EXPECT_TRUE(same(frame(3), frame(4)));
    EXPECT_TRUE(same(frame(4), frame(5)));
    expectRegion(calibration.extras[0].imageRegion, RtImageRegionForImageSize(640, 480));
    EXPECT_EQ(calibration.extras[0].k, 0.0f);
    EXPECT_TRUE(calibration.extras[0].distortion == RtLensDistortion());

    // Frame 5's own field of view, over its own position.
    float P[3][4];
    RtImageRegion region;
    ProjectionFromCameraParams(p, 5, P, region);
    RhCalibrationData expected;
    expected.setCameraCount(1);
    // Passing the projection through setProjection brings it into the same coefficient form, so
    // the values can be compared exactly.
    setProjection(expected, 0, P, 0);
    for (int j = 0; j < 11; ++j)
        EXPECT_EQ(frame(5)[j], expected.dlt[j][0]);
}

// The record itself has no position either, yet the single message expected is the one that names
// the frame.
TEST_F(CameraParamsConversionTest, MissingFrameTranslationNamesTheFrame)
{
    // The file reader asks every frame for a translation; a record built in
    // memory need not have one.
    RhCameraParams p = paramsOf("ROTATION: 0 0 0 DEG\nFOV_X: 60\nFOV_Y: 40\n");
    RhCameraParams::Frame* f = new RhCameraParams::Frame;
    f->frameId = 3;
    f->fovX = radians(30);
    p.frames.append(f);
    RhCalibrationData calibration;
    calibration.setCameraCount(1);
    EXPECT_FALSE(setCameraFromParams(calibration, 0, p));
    EXPECT_EQ(messages(), std::vector<std::string>{"No translation for frame 3.\n"});
}

// Since gaps are filled, the id 2000000000 would ask for that many sets of eleven floats, about 88
// GB.
TEST_F(CameraParamsConversionTest, FramesOfACalibrationAreBounded)
{
    const RhCameraParams huge =
        paramsOf(std::string(kPose) + "FOV_X: 60\nFOV_Y: 40\nFRAME {\n  FRAME_ID: 2000000000\n" kStill "}\n");
    RhCalibrationData calibration;
    calibration.setCameraCount(1);
    // The time limit makes sure that the id is refused before any filling starts, not after a long
    // attempt.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(setCameraFromParams(calibration, 0, huge));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(messages(), std::vector<std::string>{"Invalid frame id."});
    EXPECT_EQ(calibration.frameCount(0), 0);

    // The bound counts the frames the other cameras hold.
    RtGlobalStatus.clear();
    const RhCameraParams ten =
        paramsOf(std::string(kPose) + "FOV_X: 60\nFOV_Y: 40\nFRAME {\n  FRAME_ID: 10\n" kStill "}\n");
    // The last argument is the number of frames held by other cameras. With ten new ones,
    // RhMaxCalibrationFrames - 10 reaches the bound exactly and is accepted, while - 9 exceeds it
    // by one and is refused.
    EXPECT_TRUE(setCameraFromParams(calibration, 0, ten, RhMaxCalibrationFrames - 10));
    EXPECT_EQ(calibration.frameCount(0), 10);
    EXPECT_FALSE(setCameraFromParams(calibration, 0, ten, RhMaxCalibrationFrames - 9));
    EXPECT_EQ(messages(), std::vector<std::string>{"Invalid frame id."});

    // The short form counts them itself.
    calibration.setCameraCount(2);
    RtGlobalStatus.clear();
    EXPECT_TRUE(setCameraFromParams(calibration, 1, ten));
    EXPECT_EQ(calibration.frameCount(1), 10);
}

// The longer side spans 512 and the shorter is centred in it: aspect 2 gives a height of 256, from
// 128 to 384.
TEST_F(CameraParamsConversionTest, RegionsForAspect)
{
    expectRegion(ImageRegionForAspect(2.0f), RtImageRegion(0, 512, 128, 384));
    expectRegion(ImageRegionForAspect(0.5f), RtImageRegion(128, 384, 0, 512));
    expectRegion(ImageRegionForAspect(1.0f), RtImageRegion(0, 512, 0, 512));
    // An undefined aspect must still give definite vertical edges, here the full 0 to 512, and not
    // pass the NaN on.
    const RtImageRegion nan = ImageRegionForAspect(NAN);
    EXPECT_EQ(nan.topEdgeY, 0.0f);
    EXPECT_EQ(nan.bottomEdgeY, 512.0f);

    // The aspect is the ratio of the tangents of the half angles, not of the angles: tan 30 / tan
    // 20 is about 1.586, where 60 / 40 would be 1.5. The height is then about 323.
    const RtImageRegion r = ImageRegionForFieldsOfView(radians(60), radians(40));
    EXPECT_FLOAT_EQ(r.rightEdgeX - r.leftEdgeX, 512.0f);
    EXPECT_NEAR((r.rightEdgeX - r.leftEdgeX) / (r.bottomEdgeY - r.topEdgeY),
                std::tan(30 * kPi / 180) / std::tan(20 * kPi / 180), 1e-5);
}

// The focal length comes before the width and the width before the height; values after the first
// known one are overwritten, hence the 100s. The half angles have tangents 1 and 0.5, so a focal
// length of 3 gives a width of 2 * 3 * 1 = 6 and a height of 2 * 3 * 0.5 = 3.
TEST_F(CameraParamsConversionTest, FilmGeometryFromTheFirstKnownValue)
{
    const float fovX = radians(90), fovY = 2.0f * std::atan(0.5f);  // aspect 2, e = 1
    struct Case {
        RtNullable<float> focal, width, height;
        float focalOut, widthOut, heightOut;
    } cases[] = {
        {3.0f, 100.0f, 100.0f, 3.0f, 6.0f, 3.0f},
        {RtNullable<float>(), 4.0f, 100.0f, 2.0f, 4.0f, 2.0f},
        {RtNullable<float>(), RtNullable<float>(), 5.0f, 5.0f, 10.0f, 5.0f},
    };
    for (const Case& c : cases) {
        FilmGeometry g;
        g.focalLength = c.focal;
        g.apertureWidth = c.width;
        g.apertureHeight = c.height;
        g.solve(fovX, fovY);
        EXPECT_NEAR(g.focalLength.get(), c.focalOut, 1e-5f);
        EXPECT_NEAR(g.apertureWidth.get(), c.widthOut, 1e-5f);
        EXPECT_NEAR(g.apertureHeight.get(), c.heightOut, 1e-5f);
    }
    // With nothing known the scale is open, so all three values stay unset.
    FilmGeometry none;
    none.solve(fovX, fovY);
    EXPECT_FALSE(none.focalLength.isSet() || none.apertureWidth.isSet() || none.apertureHeight.isSet());
}

// Camera 1 has no IMAGE_SIZE and so no region, but its projection was built for 640 x 480. Passing
// that size to cameraPoseParameters therefore gives the same answers for both cameras.
TEST_F(CameraParamsConversionTest, PoseParametersOfACalibratedCamera)
{
    RhCalibrationData calibration;
    calibration.setCameraCount(2);
    ASSERT_TRUE(setCameraFromParams(
        calibration, 0, paramsOf(std::string(kPose) + "IMAGE_SIZE: 640 480\nFOV_X: 50\nFOV_Y: 40\n")));
    ASSERT_TRUE(setCameraFromParams(
        calibration, 1, paramsOf(std::string(kPose) + "FOV_X: 50\nFOV_Y: 40\n")));
    ASSERT_TRUE(calibration.extras[1].imageRegion.isEmpty());

    // The camera's own region, and the region of the size given for a
    // camera without one.
    for (int camera = 0; camera < 2; ++camera) {
        CameraPoseParameters p;
        cameraPoseParameters(calibration, camera, 640, 480, p);
        EXPECT_EQ(p.imageWidth, 640);
        EXPECT_EQ(p.imageHeight, 480);
        EXPECT_NEAR(p.fovX, radians(50), 1e-4f);
        EXPECT_NEAR(p.fovY, radians(40), 1e-4f);
        EXPECT_NEAR(p.aspectRatio, std::tan(radians(25)) / std::tan(radians(20)), 1e-4f);
        const RtPoint t = p.pose.translation();
        EXPECT_NEAR(t.x, 100.0f, 1e-2f);
        EXPECT_NEAR(t.y, -50.0f, 1e-2f);
        EXPECT_NEAR(t.z, 400.0f, 1e-2f);
        EXPECT_NEAR(p.rotation[0], radians(10), 1e-4f);
        EXPECT_NEAR(p.rotation[1], radians(20), 1e-4f);
        EXPECT_NEAR(p.rotation[2], radians(30), 1e-4f);
        ASSERT_EQ(p.rotationOrder.count, 3);
        EXPECT_EQ(p.rotationOrder[0], 1);
        EXPECT_EQ(p.rotationOrder[2], 3);
    }

    RhCameraParams out;
    // Without a film height only the angles can be told, so focal length and aperture stay unset.
    // The calibration has no frames, and none are written.
    CameraParamsFromCalibration(out, calibration, RtNullable<float>(), 640, 480, 0, -1, -1);
    EXPECT_NEAR(out.fovX.get(), radians(50), 1e-4f);
    EXPECT_NEAR(out.translation->z, 400.0f, 1e-2f);
    EXPECT_NEAR(out.rotation->y, radians(20), 1e-4f);
    EXPECT_FALSE(out.focalLength.isSet());
    EXPECT_FALSE(out.cameraAperture.isSet());
    EXPECT_EQ(out.imageSize->width, 640);
    EXPECT_EQ(out.frames.count, 0);

    // With a film height the focal length and width follow.
    CameraParamsFromCalibration(out, calibration, RtNullable<float>(0.5f), 640, 480, 0, -1, -1);
    // Half the film height over the tangent of half the vertical angle: 0.25 / tan 20 is about
    // 0.687. The width is the height times the aspect, about 0.641.
    EXPECT_NEAR(out.focalLength.get(), 0.25f / std::tan(radians(20)), 1e-4f);
    EXPECT_NEAR(out.cameraAperture->height, 0.5f, 1e-6f);
    EXPECT_NEAR(out.cameraAperture->width, 0.5f * std::tan(radians(25)) / std::tan(radians(20)), 1e-4f);

    // The record converts back to the same camera.
    RhCalibrationData again;
    again.setCameraCount(1);
    ASSERT_TRUE(setCameraFromParams(again, 0, out));
    // The tolerance grows with the coefficient; the small fixed part keeps values near 0 from
    // needing an exact match.
    for (int j = 0; j < 11; ++j)
        EXPECT_NEAR(again.dlt[j][0], calibration.dlt[j][0], 1e-4f * std::fabs(calibration.dlt[j][0]) + 1e-7f);
}

// The range 2 to 7 reaches past the last frame and is cut to frames 2 and 3. They keep their own
// numbers and are not counted from 1 again.
TEST_F(CameraParamsConversionTest, FramesOfAnAnimatedCameraWithinTheRange)
{
    RhCalibrationData calibration;
    calibration.setCameraCount(1);
    ASSERT_TRUE(setCameraFromParams(
        calibration, 0,
        paramsOf(std::string(kPose) + "IMAGE_SIZE: 640 480\nFOV_X: 50\nFOV_Y: 40\n"
                                      "FRAME {\n  FRAME_ID: 1\n" kStill "}\n"
                                      "FRAME {\n  FRAME_ID: 2\n  TRANSLATION: 0 0 300 IN\n  ROTATION: 10 20 30 DEG\n}\n"
                                      "FRAME {\n  FRAME_ID: 3\n" kStill "  FOV_X: 30\n}\n")));
    RhCameraParams out;
    CameraParamsFromCalibration(out, calibration, RtNullable<float>(), 640, 480, 0, 2, 7);
    ASSERT_EQ(out.frames.count, 2);
    EXPECT_EQ(out.frames[0]->frameId, 2);
    EXPECT_NEAR(out.frames[0]->translation->z, 300.0f, 1e-2f);
    EXPECT_EQ(out.frames[1]->frameId, 3);
    EXPECT_NEAR(out.frames[1]->fovX.get(), radians(30), 1e-4f);
}

}  // namespace
