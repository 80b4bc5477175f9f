/*
 * Checks a model that keeps, for each camera, eleven projection coefficients, lens and image
 * extras, a valid flag and optional numbered frames. Setting coefficients also yields the camera's
 * position, axes and look point, on which projection, rays, visibility and poses are then tested.
 * The helpers build coefficients from a known focal length and frame, so expected image positions
 * and angles can be worked out by hand. File tests send the same model through text and back. The
 * shared RtGlobalStatus tells failure from success, so it is cleared around each fixture test and
 * between steps.
 */
#include "calib/RhCalibrationData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "calib/RhCalFile.h"

namespace {

const double kPi = 3.14159265358979323846;

std::string dataFile(const char* name)
{
    return std::string(RT_TEST_DATA_DIR) + "/" + name;
}

RtDArray<float> coeffs(std::initializer_list<float> v)
{
    return RtDArray<float>(v);
}

// f/10 on L1 and L6, -1/10 on L11: a pinhole at (0, 0, 10) looking down -Z
// with focal length f image units.
RtDArray<float> pinhole(float f)
{
    // The divisor w is 1 - Z/10: 1 at the origin and 0 at the camera. With f = 400 the point (1,
    // 0, 0) therefore lands 40 units to the right of the image centre at 256.
    return coeffs({f / 10, 0, 0, 0, 0, f / 10, 0, 0, 0, 0, -0.1f});
}

// Coefficients of a camera at c whose frame rows (right, up, back) are x, y,
// z, looking along -z with focal length f.
RtDArray<float> cameraDlt(const RtPoint& x, const RtPoint& y, const RtPoint& z, const RtPoint& c,
                          float f)
{
    // The depth of the world origin along z. It must not be 0, so this helper cannot describe a
    // camera whose image plane direction passes through the origin.
    const float k = RtDotProduct(c, z);  // constant term of w becomes 1
    // The fourth and eighth coefficients are held at a tenth of the constant terms they stand for,
    // hence the extra division by 10. PositiveDeterminantNegatesTheMatrix shows the other
    // direction, where 0.5 becomes 5 in the matrix.
    return coeffs({f * x.x / k, f * x.y / k, f * x.z / k, -f * RtDotProduct(c, x) / k / 10,
                   f * y.x / k, f * y.y / k, f * y.z / k, -f * RtDotProduct(c, y) / k / 10,
                   -z.x / k, -z.y / k, -z.z / k});
}

// A camera turned 30 degrees about Y and tilted 20 degrees down, at (3, 2, 12).
void turnedFrame(RtPoint& x, RtPoint& y, RtPoint& z)
{
    RtRotMatrix r;
    // Rotations do not commute: the tilt has to come before the turn, or the frame would no longer
    // be the one described above.
    r.postRotateX(float(-20 * kPi / 180));
    r.postRotateY(float(30 * kPi / 180));
    x = RtPoint(r(0, 0), r(0, 1), r(0, 2));
    y = RtPoint(r(1, 0), r(1, 1), r(1, 2));
    z = RtPoint(r(2, 0), r(2, 1), r(2, 2));
}

RtDArray<float> turnedCamera(float f)
{
    RtPoint x, y, z;
    turnedFrame(x, y, z);
    return cameraDlt(x, y, z, RtPoint(3, 2, 12), f);
}

// A tolerance of 0 demands equal coordinates, which tests use for values that must have been left
// alone or cleared.
void expectPointNear(const RtPoint& a, const RtPoint& b, float tol, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Within relTol of the largest coefficient of the same row of the matrix.
void expectCoefficientsNear(const RhCalibrationData& cal, int camera, const RtDArray<float>& c,
                            float relTol)
{
    for (int j = 0; j < 11; ++j) {
        // The coefficients form rows of 4, 4 and 3; the last row is short because its constant
        // term is fixed at 1. For j = 5 the range is 4 to 7, for j = 9 it is 8 to 10.
        const int first = j < 4 ? 0 : (j < 8 ? 4 : 8), last = j < 8 ? first + 4 : 11;
        // Rows differ widely in size, 40 against 0.1 in a pinhole with f = 400, so one scale for
        // the whole matrix would hide errors in the last row. A scale taken from a single
        // coefficient would leave no tolerance where that coefficient is 0.
        float scale = 0;
        for (int i = first; i < last; ++i)
            scale = std::fmax(scale, std::fabs(c[i]));
        // The first index of dlt is the coefficient and the second is the camera.
        EXPECT_NEAR(cal.dlt[j][camera], c[j], relTol * scale) << "L" << j + 1;
    }
}

class RhCalibrationDataTest : public ::testing::Test {
protected:
    void SetUp() override { RtGlobalStatus.clear(); }
    void TearDown() override { RtGlobalStatus.clear(); }
};

// ---------------------------------------------------------------------------
// Model: size, clearing, frames, comparison

TEST_F(RhCalibrationDataTest, CameraCountGivesClearedCamerasAndKeepsSurvivors)
{
    RhCalibrationData cal;
    EXPECT_TRUE(cal.isEmpty());
    cal.setCameraCount(2);
    // Empty means that no camera is valid, not that there are none: two cleared cameras still
    // count as empty.
    EXPECT_TRUE(cal.isEmpty());
    // Setting coefficients also marks the camera as valid, which the checks after the resize rely
    // on.
    cal.setDlt(1, pinhole(400));
    cal.extras[1].name = "keep";
    cal.setCameraCount(4);
    ASSERT_EQ(cal.cameraCount, 4);
    EXPECT_TRUE(cal.isValid(1));
    EXPECT_EQ(cal.dlt[0][1], 40.0f);
    EXPECT_STREQ(cal.extras[1].name.c_str(), "keep");
    for (int i : {2, 3}) {
        EXPECT_FALSE(cal.isValid(i));
        for (int j = 0; j < 11; ++j)
            EXPECT_EQ(cal.dlt[j][i], 0.0f);
        expectPointNear(cal.position[i], RtPoint(), 0, "position");
        expectPointNear(cal.lookPoint[i], RtPoint(), 0, "lookPoint");
        EXPECT_TRUE(cal.extras[i].distortion == RtLensDistortion());
        EXPECT_TRUE(cal.extras[i].imageRegion == RtImageRegion());
        EXPECT_TRUE(cal.extras[i].name.isNull());
        EXPECT_EQ(cal.frameCount(i), 0);
    }
    EXPECT_FALSE(cal.isEmpty());
    // Shrinking has to shorten the per-camera arrays together, since they share the camera index.
    cal.setCameraCount(1);
    EXPECT_EQ(cal.cameraCount, 1);
    EXPECT_EQ(cal.valid.count, 1);
    EXPECT_EQ(cal.lookPoint.count, 1);
    cal.setCameraCount(0);
    // With no cameras left the arrays give up their storage, which shows as null data pointers.
    EXPECT_EQ(cal.dlt[10].data, nullptr);
    EXPECT_EQ(cal.extras.data, nullptr);
}

TEST_F(RhCalibrationDataTest, ClearCameraKeepsRegionAndName)
{
    RhCalibrationData cal;
    cal.setCameraCount(1);
    cal.setDlt(0, pinhole(400));
    cal.setK(0, 0.3f);
    cal.extras[0].name = "cam";
    cal.extras[0].imageRegion = RtImageRegion(1, 2, 3, 4);
    // Gives the camera a stored frame, so that the later count of 0 proves that clearing removes
    // frames too.
    cal.storeFrame(0, 1);
    cal.clearCamera(0);
    EXPECT_FALSE(cal.isValid(0));
    EXPECT_EQ(cal.dlt[0][0], 0.0f);
    EXPECT_EQ(cal.extras[0].k, 0.0f);
    EXPECT_TRUE(cal.extras[0].distortion == RtLensDistortion());
    EXPECT_EQ(cal.frameCount(0), 0);
    expectPointNear(cal.position[0], RtPoint(), 0, "position");
    EXPECT_STREQ(cal.extras[0].name.c_str(), "cam");
    EXPECT_TRUE(cal.extras[0].imageRegion == RtImageRegion(1, 2, 3, 4));
}

TEST_F(RhCalibrationDataTest, InvalidateAllDropsFlagsAndFramesOnly)
{
    RhCalibrationData cal;
    cal.setCameraCount(2);
    cal.setDlt(0, pinhole(400));
    cal.setDlt(1, pinhole(300));
    cal.storeFrame(1, 1);
    // A copy taken by value, so it still holds the old position when the model is changed on the
    // next line.
    const RtPoint pos = cal.position[0];
    cal.invalidateAll();
    EXPECT_TRUE(cal.isEmpty());
    EXPECT_EQ(cal.frameCount(1), 0);
    EXPECT_EQ(cal.dlt[0][0], 40.0f);
    expectPointNear(cal.position[0], pos, 0, "position");
}

TEST_F(RhCalibrationDataTest, KBecomesTheDistortionInUse)
{
    RhCalibrationData cal;
    cal.setCameraCount(1);
    // k is a short form of the distortion. Setting it also fills the full distortion, with k as
    // the first radial term and the centre at 256.
    cal.setK(0, 0.25f);
    EXPECT_EQ(cal.extras[0].distortion.radial1, 0.25f);
    EXPECT_EQ(cal.extras[0].distortion.centerX, 256.0f);
    cal.extras[0].distortion.radial2 = 0.5f;
    cal.applyK(0);  // k set: back to the short form
    EXPECT_EQ(cal.extras[0].distortion.radial2, 0.0f);
    cal.setK(0, 0.0f);
    cal.extras[0].distortion.radial2 = 0.5f;
    cal.applyK(0);  // k 0: the full distortion stays
    EXPECT_EQ(cal.extras[0].distortion.radial2, 0.5f);
}

TEST_F(RhCalibrationDataTest, FramesStoreSelectAndClamp)
{
    RhCalibrationData cal;
    cal.setCameraCount(2);
    cal.setDlt(0, pinhole(100));
    // A camera without frames gives null here, so callers must test the pointer. Once a frame
    // exists, numbers outside the range are clamped instead.
    EXPECT_EQ(cal.frameCoefficients(0, 1), nullptr);
    EXPECT_EQ(cal.frameIds(0).count, 0);

    // Frame numbers start at 1. Storing at the present count plus 1 appends, and storing at an
    // existing number overwrites it.
    cal.storeFrame(0, 1);  // appends the current coefficients
    cal.setDlt(0, pinhole(200));
    cal.storeFrame(0, 2);
    cal.setDlt(0, pinhole(300));
    cal.storeFrame(0, 1);  // overwrites frame 1
    cal.storeFrame(0, 5);  // beyond count + 1: ignored
    cal.storeFrame(0, 0);
    ASSERT_EQ(cal.frameCount(0), 2);
    RtDArray<int> ids = cal.frameIds(0);
    ASSERT_EQ(ids.count, 2);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    // Frame 1 was stored first with 10 and then again with 30, while frame 2 keeps its 20. The
    // requests for 7 and -3 fall back to the last and the first frame.
    EXPECT_EQ((*cal.frameCoefficients(0, 1))[0], 30.0f);
    EXPECT_EQ((*cal.frameCoefficients(0, 2))[0], 20.0f);
    EXPECT_EQ((*cal.frameCoefficients(0, 7))[0], 20.0f);
    EXPECT_EQ((*cal.frameCoefficients(0, -3))[0], 30.0f);

    cal.setDlt(1, pinhole(999));
    // Selecting a frame copies its coefficients into the current ones. The number applies to the
    // whole model, so cameras with and without frames have to be handled in the same call.
    cal.setFrame(2);
    EXPECT_EQ(cal.dlt[0][0], 20.0f);
    EXPECT_FLOAT_EQ(cal.dlt[0][1], 99.9f);  // no frames: untouched
    // Derived points follow the selected frame.
    float u, v;
    // At Z = 0 the offset is the first coefficient times X, so 20 here proves that projection uses
    // frame 2 and not the 30 set last.
    cal.projectToImage(RtPoint(1, 0, 0), 0, u, v);
    EXPECT_NEAR(u, 256 + 20, 1e-3);
}

TEST_F(RhCalibrationDataTest, EqualityIgnoresNamesRegionsAndPoints)
{
    RhCalibrationData a;
    a.setCameraCount(2);
    a.setDlt(0, pinhole(400));
    a.storeFrame(0, 1);
    a.setK(1, 0.1f);
    const RhCalibrationData base(a);
    EXPECT_TRUE(a == base);

    struct Case {
        const char* what;
        // A plain function pointer suffices because the lambdas below capture nothing.
        void (*change)(RhCalibrationData&);
        bool equal;
    };
    // Each case changes one thing in a copy. The 1e-7 put in place of a 0 shows that coefficients
    // are compared without a tolerance. Points may differ because they are derived from the
    // coefficients.
    const Case cases[] = {
        {"name", [](RhCalibrationData& c) { c.extras[0].name = "other"; }, true},
        {"region", [](RhCalibrationData& c) { c.extras[1].imageRegion = RtImageRegion(0, 1, 0, 1); }, true},
        {"point", [](RhCalibrationData& c) { c.lookPoint[1] = RtPoint(1, 2, 3); }, true},
        {"coefficient", [](RhCalibrationData& c) { c.dlt[4][0] = 1e-7f; }, false},
        {"NaN coefficient", [](RhCalibrationData& c) { c.dlt[4][1] = NAN; }, false},
        {"k", [](RhCalibrationData& c) { c.extras[1].k = 0.2f; }, false},
        {"distortion", [](RhCalibrationData& c) { c.extras[0].distortion.scaleY = 1.01f; }, false},
        {"valid", [](RhCalibrationData& c) { c.valid[1] = 1; }, false},
        {"frame value", [](RhCalibrationData& c) { c.frames[0][0][10] = 0; }, false},
        {"frame count", [](RhCalibrationData& c) { c.storeFrame(1, 1); }, false},
        {"camera count", [](RhCalibrationData& c) { c.setCameraCount(3); }, false},
    };
    for (const Case& k : cases) {
        RhCalibrationData b(base);
        k.change(b);
        // Both orders are tried, so a comparison that looked at just one side's cameras or frames
        // would be noticed.
        EXPECT_EQ(b == base, k.equal) << k.what;
        EXPECT_EQ(base == b, k.equal) << k.what;
    }
}

TEST_F(RhCalibrationDataTest, CopyAndAssignmentAreDeep)
{
    RhCalibrationData a;
    a.setCameraCount(1);
    a.setDlt(0, pinhole(400));
    a.storeFrame(0, 1);
    RhCalibrationData b;
    b = a;
    const RhCalibrationData& sameB = b;
    // Assigning through the reference is a true self-assignment. An operator that released its
    // arrays before copying would lose the content here.
    b = sameB;  // self-assignment keeps everything
    EXPECT_TRUE(b == a);
    // Frames and current coefficients are separate storage, so each is changed in the copy and
    // then checked in the source.
    b.frames[0][0][0] = 1;
    b.dlt[0][0] = 1;
    EXPECT_EQ(a.frames[0][0][0], 40.0f);
    EXPECT_EQ(a.dlt[0][0], 40.0f);
}

TEST_F(RhCalibrationDataTest, CopyCameraTakesCoefficientsExtrasAndFlagNotFrames)
{
    RhCalibrationData from;
    from.setCameraCount(2);
    from.setDlt(1, turnedCamera(500));
    from.setK(1, 0.1f);
    from.extras[1].name = "source";
    from.storeFrame(1, 1);
    RhCalibrationData to;
    to.setCameraCount(1);
    // The target and source indices differ, 0 and 1, so a mix-up of the two would copy the wrong
    // camera.
    to.copyCamera(0, from, 1);
    EXPECT_TRUE(to.isValid(0));
    EXPECT_EQ(to.dlt[3][0], from.dlt[3][1]);
    EXPECT_EQ(to.extras[0].k, 0.1f);
    EXPECT_STREQ(to.extras[0].name.c_str(), "source");
    EXPECT_EQ(to.frameCount(0), 0);
    // The position must fit the copied coefficients at once, without a further call.
    expectPointNear(to.position[0], from.position[1], 1e-5f, "position");
    // Camera 0 of the source never received coefficients. Copying it must also take back the valid
    // flag that the first copy set.
    to.copyCamera(0, from, 0);  // an invalid camera copies as invalid
    EXPECT_FALSE(to.isValid(0));
}

// ---------------------------------------------------------------------------
// File image, reading and saving

TEST_F(RhCalibrationDataTest, ReadTakesFirstFramesAndValidity)
{
    RhCalibrationData cal;
    // The model has no cameras yet, so the file decides the count. A model that already has
    // cameras accepts just a file with the same number.
    cal.read(dataFile("frames.cal").c_str());
    // The streamed message is evaluated only when the assertion fails, so indexing element 0 does
    // not touch an empty list on success.
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << RtTest::messages(RtGlobalStatus)[0];
    ASSERT_EQ(cal.cameraCount, 3);

    EXPECT_TRUE(cal.isValid(0));
    EXPECT_TRUE(cal.isValid(1));
    EXPECT_EQ(cal.frameCount(1), 3);
    // After reading, an animated camera stands at its first frame, here with a focal length of
    // 200.
    EXPECT_EQ(cal.dlt[0][1], 20.0f);
    expectPointNear(cal.position[1], RtPoint(0, 0, 10), 1e-5f, "animated position");

    EXPECT_FALSE(cal.isValid(2));
    expectPointNear(cal.position[2], RtPoint(), 0, "uncalibrated position");
    expectPointNear(cal.lookPoint[2], RtPoint(), 0, "uncalibrated look point");
    // A camera without coefficients still takes its k from the file, and the full distortion is
    // filled from it.
    EXPECT_FLOAT_EQ(cal.extras[2].k, 0.2f);
    EXPECT_FLOAT_EQ(cal.extras[2].distortion.radial1, 0.2f);
    EXPECT_EQ(cal.extras[2].distortion.centerX, 256.0f);
    EXPECT_EQ(cal.extras[2].distortion.scaleY, 1.0f);
    EXPECT_STREQ(cal.extras[1].name.c_str(), "animated");

    // Camera 1 moves to its third frame while camera 0, which has no frames, keeps its 40.
    cal.setFrame(3);
    EXPECT_EQ(cal.dlt[0][1], 50.0f);
    EXPECT_EQ(cal.dlt[7][1], -1.0f);
    EXPECT_EQ(cal.dlt[0][0], 40.0f);
    // The number 9 is beyond the last frame, so the third stays selected.
    cal.setFrame(9);
    EXPECT_EQ(cal.dlt[0][1], 50.0f);
    // Going back must restore frame 2 in full, constant terms included, which is why a coefficient
    // other than the first is checked.
    cal.setFrame(2);
    EXPECT_EQ(cal.dlt[3][1], 0.5f);
}

TEST_F(RhCalibrationDataTest, ReadIntoModelWithOtherCameraCountFailsAndChangesNothing)
{
    RhCalibrationData cal;
    cal.setCameraCount(4);
    cal.setDlt(0, turnedCamera(500));
    cal.extras[3].name = "fourth";
    const RhCalibrationData before(cal);
    const std::string path = dataFile("frames.cal");
    const std::string countMessage =
        "The calibration file contains 3 cameras, but 4 cameras were expected.";

    cal.read(path.c_str());
    std::vector<std::string> m = RtTest::messages(RtGlobalStatus);
    // At least two messages are needed before indexing them; more may follow, so the exact number
    // is left open.
    ASSERT_GE(m.size(), 2u);
    // The line naming the file comes first and the reason second.
    EXPECT_EQ(m[0], "Unable to read " + path);
    EXPECT_EQ(m[1], countMessage);
    EXPECT_TRUE(cal == before);
    EXPECT_EQ(cal.cameraCount, 4);
    // Equality ignores names and derived points, so both need checks of their own to prove that
    // nothing changed.
    EXPECT_STREQ(cal.extras[3].name.c_str(), "fourth");
    expectPointNear(cal.position[0], before.position[0], 0, "position");

    RtGlobalStatus.clear();
    std::ifstream in(path);
    // Reading from a stream knows no path, so the count message is the first one here.
    cal.read(in);
    m = RtTest::messages(RtGlobalStatus);
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0], countMessage);
    EXPECT_TRUE(cal == before);
}

TEST_F(RhCalibrationDataTest, ReadOfMissingOrBadFileReportsAndChangesNothing)
{
    RhCalibrationData cal;
    cal.setCameraCount(1);
    cal.setDlt(0, pinhole(400));
    const RhCalibrationData before(cal);

    const std::string missing = dataFile("no-such-file.cal");
    cal.read(missing.c_str());
    EXPECT_EQ(RtTest::messages(RtGlobalStatus),
              std::vector<std::string>{"Cannot open calibration file '" + missing + "'."});
    EXPECT_TRUE(cal == before);

    RtGlobalStatus.clear();
    // The header is checked before the model is touched: the camera and its coefficients must
    // survive.
    std::istringstream bad("not a calibration\n");
    cal.read(bad);
    ASSERT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_EQ(RtTest::messages(RtGlobalStatus)[0], "Invalid calibration file header.");
    EXPECT_TRUE(cal == before);
}

TEST_F(RhCalibrationDataTest, ToCalFileAtFrameGivesStillCalibration)
{
    RhCalibrationData cal;
    cal.read(dataFile("frames.cal").c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    RhCalFile_t f;
    f.setCameraCount(1);
    f.frames[0].append(pinhole(1));  // stale content must not survive
    // The selected frame becomes the file's plain coefficients and no frames are exported. Camera
    // 1 gives 30 and 0.5 from frame 2, while camera 0 has no frames and gives its current 40.
    cal.toCalFileAtFrame(&f, 2);
    // A null target must be tolerated; the call has nothing to fill.
    cal.toCalFileAtFrame(nullptr, 2);
    ASSERT_EQ(f.cameraCount, 3);
    EXPECT_FALSE(f.hasAnyFrames());
    EXPECT_EQ(f.dlt[0][1], 30.0f);
    EXPECT_EQ(f.dlt[3][1], 0.5f);
    EXPECT_EQ(f.dlt[0][0], 40.0f);
    EXPECT_STREQ(f.extras[1].name.c_str(), "animated");
    EXPECT_FLOAT_EQ(f.extras[2].k, 0.2f);
}

TEST_F(RhCalibrationDataTest, SaveAndReadRoundTrip)
{
    RtTest::TempDir dir("rhcaldata");
    ASSERT_TRUE(dir.ok());
    RhCalibrationData cal;
    cal.setCameraCount(3);
    cal.setDlt(0, turnedCamera(523.25f));
    // More digits than the file keeps for k, so the value read back is a rounded one.
    cal.setK(0, 0.000123456789f);
    cal.extras[0].name = "turned";
    cal.extras[0].imageRegion = RtImageRegion(10.5f, 500, 20, 430.25f);
    // Two frames with first coefficients 30 and 35. The model is left at the second one, whereas a
    // freshly read model stands at the first.
    cal.setDlt(1, pinhole(300));
    cal.storeFrame(1, 1);
    cal.setDlt(1, pinhole(350));
    cal.storeFrame(1, 2);
    // This camera gets no coefficients but a changed distortion centre, to show that extras are
    // saved for invalid cameras as well.
    cal.extras[2].distortion.centerX = 250;
    cal.extras[2].name = "";

    const std::string path = dir.file("out.cal");
    cal.save(path.c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << RtTest::messages(RtGlobalStatus)[0];

    RhCalibrationData back;
    back.read(path.c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << RtTest::messages(RtGlobalStatus)[0];
    ASSERT_EQ(back.cameraCount, 3);
    for (int j = 0; j < 11; ++j)
        EXPECT_EQ(back.dlt[j][0], cal.dlt[j][0]) << "L" << j + 1;  // 9 digits are exact
    EXPECT_NEAR(back.extras[0].k, 0.000123457f, 1e-12f);  // 6 digits
    EXPECT_FLOAT_EQ(back.extras[0].distortion.radial1, back.extras[0].k);
    EXPECT_TRUE(back.extras[0].imageRegion == cal.extras[0].imageRegion);
    EXPECT_STREQ(back.extras[0].name.c_str(), "turned");
    // The animated camera comes back at its first frame.
    EXPECT_EQ(back.frameCount(1), 2);
    EXPECT_EQ(back.dlt[0][1], 30.0f);
    EXPECT_TRUE(back.isValid(1));
    EXPECT_FALSE(back.isValid(2));
    EXPECT_EQ(back.extras[2].distortion.centerX, 250.0f);
    EXPECT_STREQ(back.extras[2].name.c_str(), "");

    // Equality covers current coefficients, k and distortion. The frame must be set back to 1 and
    // the rounded k and distortion taken over before the two models can match.
    cal.setFrame(1);
    cal.extras[0].k = back.extras[0].k;
    cal.extras[0].distortion = back.extras[0].distortion;
    EXPECT_TRUE(back == cal);

    // Read again into the same object: the camera count now matches.
    back.read(path.c_str());
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

TEST_F(RhCalibrationDataTest, SaveReportsWhatCannotBeWritten)
{
    RhCalibrationData cal;
    cal.setCameraCount(1);
    cal.setDlt(0, pinhole(400));

    // A device that refuses every byte: the failure shows after flushing.
    if (access("/dev/full", W_OK) == 0) {
        cal.save("/dev/full");
        ASSERT_TRUE(RtGlobalStatus.newestIsError());
        EXPECT_EQ(RtTest::messages(RtGlobalStatus)[0], "Unable to write calibration file '/dev/full'.");
    }

    RtGlobalStatus.clear();
    RtTest::TempDir dir("rhcaldata");
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("missing-dir/out.cal");
    cal.save(path.c_str());
    ASSERT_TRUE(RtGlobalStatus.newestIsError());
    // The path is checked before writing starts. The message says so, and the check below makes
    // sure that no file was left behind.
    EXPECT_EQ(RtTest::messages(RtGlobalStatus)[0], "File \"" + path + "\" is unwritable.");
    EXPECT_FALSE(RtTest::exists(path));
}

TEST_F(RhCalibrationDataTest, WriteToStreamMatchesTheFileImage)
{
    RhCalibrationData cal;
    cal.setCameraCount(1);
    cal.setDlt(0, pinhole(400));
    std::ostringstream os;
    cal.writeTo(os);
    // Coefficients are written with nine significant digits, enough to restore a float exactly, so
    // -0.1f appears as -0.100000001 while 40 stays short. With the extras at their defaults the
    // camera block holds nothing but its DLT values.
    EXPECT_EQ(os.str(),
              "Ryn Camera Calibration File\nv1.00\nCAMERA {\n  DLT {\n    40\n    0\n    0\n"
              "    0\n    0\n    40\n    0\n    0\n    0\n    0\n    -0.100000001\n  }\n}\n");
}

// ---------------------------------------------------------------------------
// Camera geometry

TEST_F(RhCalibrationDataTest, PinholeDerivedPointsAndProjection)
{
    RhCalibrationData cal;
    cal.setCameraCount(1);
    cal.setDlt(0, pinhole(400));
    expectPointNear(cal.position[0], RtPoint(0, 0, 10), 1e-5f, "position");
    // One x axis step is the world distance that moves the image by one unit at w = 1: 0.025 times
    // 40 is 1. The z axis is the step from the camera to where w becomes 1, here 10 units down to
    // the origin.
    expectPointNear(cal.xAxis[0], RtPoint(0.025f, 0, 0), 1e-7f, "xAxis");
    expectPointNear(cal.yAxis[0], RtPoint(0, 0.025f, 0), 1e-7f, "yAxis");
    expectPointNear(cal.zAxis[0], RtPoint(0, 0, -10), 1e-5f, "zAxis");
    expectPointNear(cal.lookPoint[0], RtPoint(0, 0, 0), 1e-5f, "lookPoint");

    float u, v;
    EXPECT_TRUE(cal.projectToImage(cal.lookPoint[0], 0, u, v));
    EXPECT_NEAR(u, 256, 1e-4);
    EXPECT_NEAR(v, 256, 1e-4);
    // A point above and to the right lands right and up (v falls).
    EXPECT_TRUE(cal.projectToImage(RtPoint(1, 2, 0), 0, u, v));
    // The point lies 1 right and 2 up at w = 1, so the offsets are 40 and 80: u = 256 + 40 and v =
    // 256 - 80.
    EXPECT_NEAR(u, 296, 1e-4);
    EXPECT_NEAR(v, 176, 1e-4);
    // Behind the camera: coordinates still come back.
    EXPECT_FALSE(cal.projectToImage(RtPoint(1, 0, 20), 0, u, v));
    // At Z = 20 the divisor is 1 - 2 = -1, which turns the offset of 40 into -40. The false result
    // is what tells the caller not to trust such a position.
    EXPECT_NEAR(u, 256 - 40, 1e-3);

    RtPoint h;
    // The three values come before the division and before the shift to the image centre. At Z = 5
    // w is 0.5, and the second value still points up.
    cal.projectHomogeneous(RtPoint(1, 2, 5), 0, h);
    expectPointNear(h, RtPoint(40, 80, 0.5f), 1e-5f, "homogeneous");
}

// Two general cameras: one whose coefficient block has a negative
// determinant and a mirrored one with a positive determinant.
struct GeneralCamera {
    const char* what;
    RtDArray<float> dlt;
};

std::vector<GeneralCamera> generalCameras()
{
    RtDArray<float> mirrored = turnedCamera(480);
    // Changing the sign of one row flips the sign of the determinant, which takes the model
    // through its other branch.
    for (int j : {0, 1, 2, 3})  // mirror u: L1..L4 change sign
        mirrored[j] = -mirrored[j];
    // PoseOfATurnedCamera picks the mirrored camera by its index 2, so new entries belong at the
    // end.
    return {{"turned", turnedCamera(480)},
            {"skewed", coeffs({1.2f, -0.3f, 0.5f, 2, 0.1f, 1.1f, -0.4f, -1.5f, 0.001f, 0.002f, -0.003f})},
            {"mirrored", mirrored}};
}

TEST_F(RhCalibrationDataTest, DerivedPointsMeanWhatTheyClaim)
{
    for (const GeneralCamera& gc : generalCameras()) {
        // Adds the camera's name to failures inside the loop, which would otherwise look alike for
        // the three cameras.
        SCOPED_TRACE(gc.what);
        RhCalibrationData cal;
        cal.setCameraCount(1);
        cal.setDlt(0, gc.dlt);
        const RtPoint p = cal.position[0], x = cal.xAxis[0], y = cal.yAxis[0], z = cal.zAxis[0];
        expectPointNear(cal.lookPoint[0], p + z, 1e-5f, "lookPoint");

        // position + a x + b y + c z lands at (a/c + 256, 256 - b/c), in front.
        const float a = 30, b = -45, c = 2.5f;
        float u, v;
        EXPECT_TRUE(cal.projectToImage(p + a * x + b * y + c * z, 0, u, v));
        EXPECT_NEAR(u, a / c + 256, 2e-3);
        EXPECT_NEAR(v, 256 - b / c, 2e-3);
        EXPECT_TRUE(cal.projectToImage(cal.lookPoint[0], 0, u, v));
        EXPECT_NEAR(u, 256, 1e-3);
        EXPECT_NEAR(v, 256, 1e-3);
        // Depth 2 halves the two x steps to one image unit, hence 257.
        EXPECT_TRUE(cal.projectToImage(p + 2 * z + 2 * x, 0, u, v));
        EXPECT_NEAR(u, 257, 1e-3);
        EXPECT_NEAR(v, 256, 1e-3);
        // One step backwards along z makes w negative, so the result has to be false for mirrored
        // cameras as well.
        EXPECT_FALSE(cal.projectToImage(p - z, 0, u, v));

        // The axes are left-handed, so that z looks into the scene.
        RtPoint xy;
        // For a pinhole, x cross y points along +Z while z points along -Z, so the product is
        // negative. The mirrored camera must give the same sign.
        RtCrossProduct(xy, x, y);
        EXPECT_LT(RtDotProduct(xy, z), 0);
    }
}

TEST_F(RhCalibrationDataTest, MatrixAndPoseRebuildTheCoefficients)
{
    for (const GeneralCamera& gc : generalCameras()) {
        SCOPED_TRACE(gc.what);
        RhCalibrationData cal;
        cal.setCameraCount(2);
        cal.setDlt(0, gc.dlt);

        RtCoordSystem d;
        // First way back: the matrix is turned into coefficients directly, which allows a tight
        // tolerance. A matrix that was negated must still give the original coefficients, since
        // the common sign cancels when the constant of w is scaled to 1.
        cal.dltMatrix(d, 0);
        cal.setDltFromMatrix(d, 1);
        EXPECT_TRUE(cal.isValid(1));
        expectCoefficientsNear(cal, 1, gc.dlt, 1e-6f);

        RtCoordSystem pose;
        cal.cameraPose(pose, 0);
        // Wipes the result of the first way, so that the second cannot pass on leftover
        // coefficients.
        cal.clearCamera(1);
        // Second way back: the pose is an inverse of the matrix and is inverted again here, which
        // costs precision and explains the wider tolerance.
        cal.setCameraPose(pose, 1);
        EXPECT_TRUE(cal.isValid(1));
        expectCoefficientsNear(cal, 1, gc.dlt, 1e-4f);
        expectPointNear(cal.position[1], cal.position[0], 1e-3f, "position");
    }
}

TEST_F(RhCalibrationDataTest, PositiveDeterminantNegatesTheMatrix)
{
    // Mirrored pinhole: d = (L1 L6) L11 > 0.
    RhCalibrationData cal;
    cal.setCameraCount(2);
    cal.setDlt(0, coeffs({-40, 0, 0, 0.5f, 0, 40, 0, -0.25f, 0, 0, -0.1f}));
    cal.setDlt(1, coeffs({40, 0, 0, 0.5f, 0, 40, 0, -0.25f, 0, 0, -0.1f}));
    RtCoordSystem d;
    // The first three columns hold the two image numerators and w, and the rows belong to X, Y, Z
    // and the constants. Negated, w is 0.1 Z - 1, which is positive for Z above 10.
    cal.dltMatrix(d, 0);
    EXPECT_EQ(d(0, 0), 40.0f);
    EXPECT_EQ(d(1, 1), -40.0f);
    EXPECT_EQ(d(2, 2), 0.1f);
    // The constant 0.5 is multiplied by 10 and then negated, giving -5; in the same way -0.25
    // becomes 2.5. The last column is not part of the negation and stays 0, 0, 0, 1.
    EXPECT_EQ(d(3, 0), -5.0f);
    EXPECT_EQ(d(3, 1), 2.5f);
    EXPECT_EQ(d(3, 2), -1.0f);
    EXPECT_EQ(d(3, 3), 1.0f);
    EXPECT_EQ(d(0, 3), 0.0f);
    EXPECT_EQ(d(2, 3), 0.0f);

    // The un-negated camera 1 has d < 0 and its matrix as built.
    RtCoordSystem d1;
    cal.dltMatrix(d1, 1);
    EXPECT_EQ(d1(0, 0), 40.0f);
    EXPECT_EQ(d1(3, 2), 1.0f);

    // Projection centre as without the flip; axes negated.
    RtCoordSystem raw(d);
    // Undoes the negation by hand. The inner loop stops at column 2 because the last column was
    // never negated.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            raw(r, c) = -raw(r, c);
    RtCoordSystem rawPose;
    // Inverting a matrix with the opposite sign gives opposite axes but the same translation, as
    // the two signs cancel there. The comparisons below expect this.
    rawPose.setAffineInverse(raw);
    RtCoordSystem pose;
    cal.cameraPose(pose, 0);
    expectPointNear(pose.translation(), rawPose.translation(), 1e-5f, "translation");
    expectPointNear(cal.position[0], rawPose.translation(), 1e-5f, "position");
    expectPointNear(cal.xAxis[0], -RtPoint(rawPose(0, 0), rawPose(0, 1), rawPose(0, 2)), 1e-7f, "xAxis");
    expectPointNear(cal.yAxis[0], -RtPoint(rawPose(1, 0), rawPose(1, 1), rawPose(1, 2)), 1e-7f, "yAxis");
    expectPointNear(cal.zAxis[0], -RtPoint(rawPose(2, 0), rawPose(2, 1), rawPose(2, 2)), 1e-5f, "zAxis");
    EXPECT_GT(cal.zAxis[0].z, 0);  // the un-negated z would point away from the scene
}

// The coefficients are normalised so that w is 1 at the world origin; a move
// that changes the origin's depth rescales the axes by one common factor.
TEST_F(RhCalibrationDataTest, TransformCameraMovesTheCamera)
{
    RhCalibrationData cal;
    cal.setCameraCount(2);
    cal.setDlt(0, turnedCamera(480));
    const RtPoint p = cal.position[0], x = cal.xAxis[0], y = cal.yAxis[0], z = cal.zAxis[0];

    RtCoordSystem t;
    t.setTranslation(1.5f, -2, 4);
    // Each move starts from a new copy of camera 0; otherwise the moves would add up.
    cal.copyCamera(1, cal, 0);
    cal.transformCamera(t, 1);
    expectPointNear(cal.position[1], p + RtPoint(1.5f, -2, 4), 1e-4f, "position");
    // The length ratio of the z axes yields the common factor, which the x and y axes must then
    // share.
    const float scale = RtVectorLength(cal.zAxis[1]) / RtVectorLength(z);
    // Guards the test itself: with a factor close to 1 the scaled comparisons below would prove
    // little.
    EXPECT_GT(std::fabs(scale - 1), 0.1f);  // this move changes the origin's depth
    expectPointNear(cal.xAxis[1], scale * x, 1e-6f, "xAxis");
    expectPointNear(cal.yAxis[1], scale * y, 1e-6f, "yAxis");
    expectPointNear(cal.zAxis[1], scale * z, 1e-4f, "zAxis");

    // A sideways move keeps the origin's depth and with it the axes.
    RtCoordSystem side;
    // The x axis is not of unit length, so it is divided by its length to give a move of exactly 2
    // units across the viewing direction.
    side.setTranslation(2 * x / RtVectorLength(x));
    cal.copyCamera(1, cal, 0);
    cal.transformCamera(side, 1);
    expectPointNear(cal.xAxis[1], x, 1e-6f, "sideways xAxis");
    expectPointNear(cal.zAxis[1], z, 1e-4f, "sideways zAxis");

    // A rigid move: the camera moves with the world, so it sees the moved
    // points where it saw them before, and its pose is the old one followed by t.
    RtCoordSystem r;
    r.postRotateZ(0.3f);
    r.postRotateX(-0.2f);
    r.setTranslation(-1, 0.5f, 2);
    cal.copyCamera(1, cal, 0);
    cal.transformCamera(r, 1);
    for (const RtPoint& q : {RtPoint(0, 0, 0), RtPoint(1, 2, -3), RtPoint(-2, 1, 1)}) {
        RtPoint moved;
        RtTransformPoint(moved, q, r);
        float u0, v0, u1, v1;
        // The front or behind answer must agree too, not just the image position. The two calls
        // fill separate variables that are compared next.
        EXPECT_EQ(cal.projectToImage(q, 0, u0, v0), cal.projectToImage(moved, 1, u1, v1));
        EXPECT_NEAR(u1, u0, 1e-2);
        EXPECT_NEAR(v1, v0, 1e-2);
    }
    RtCoordSystem before, after, expected;
    cal.cameraPose(before, 0);
    cal.cameraPose(after, 1);
    // The factors stand in the order in which they apply: the old pose first, then the move.
    RtMultiplyCoordSystem(expected, before, r);
    expectPointNear(after.translation(), expected.translation(), 1e-4f, "moved position");
    const float k = RtVectorLength(cal.zAxis[1]) / RtVectorLength(z);
    // The first 12 elements hold the axes, which carry the factor k. The translation follows them,
    // does not scale, and was compared above. The added 1 keeps a usable tolerance for elements
    // that are 0.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(after.m[i], k * expected.m[i], 1e-4f * (std::fabs(expected.m[i]) + 1)) << i;
}

TEST_F(RhCalibrationDataTest, TransformWorldProjectsMovedPoints)
{
    RhCalibrationData cal;
    cal.setCameraCount(2);
    cal.setDlt(0, turnedCamera(480));
    cal.copyCamera(1, cal, 0);
    RtCoordSystem t;
    t.postRotateY(0.1f);
    t.setTranslation(0.5f, 0.25f, -1);
    // The counterpart of transformCamera: the points are transformed before the unchanged camera
    // sees them. Camera 1 must see q where camera 0 sees the moved q.
    cal.transformWorld(t, 1);
    for (const RtPoint& q : {RtPoint(0, 0, 0), RtPoint(1, 2, -3), RtPoint(-2, 1, 1)}) {
        RtPoint moved;
        RtTransformPoint(moved, q, t);
        float u0, v0, u1, v1;
        cal.projectToImage(moved, 0, u0, v0);
        cal.projectToImage(q, 1, u1, v1);
        EXPECT_NEAR(u1, u0, 1e-2);
        EXPECT_NEAR(v1, v0, 1e-2);
    }
}

TEST_F(RhCalibrationDataTest, ShiftImageMovesProjectionAndDistortionCentre)
{
    for (const GeneralCamera& gc : generalCameras()) {
        SCOPED_TRACE(gc.what);
        RhCalibrationData cal;
        cal.setCameraCount(1);
        cal.setDlt(0, gc.dlt);
        cal.setK(0, 1e-7f);
        // At depth 3 the steps of 20 and -7 give an image position of about (262.7, 258.3), away
        // from the centre so that a scaling error would show as well.
        const RtPoint q = cal.position[0] + 3 * cal.zAxis[0] + 20 * cal.xAxis[0] - 7 * cal.yAxis[0];
        float u0, v0;
        cal.projectToImage(q, 0, u0, v0);
        cal.shiftImage(0, 10, 5);
        float u1, v1;
        EXPECT_TRUE(cal.projectToImage(q, 0, u1, v1));
        EXPECT_NEAR(u1, u0 + 10, 2e-3);
        EXPECT_NEAR(v1, v0 + 5, 2e-3);
        // k is a single number and cannot express a moved centre. It is set to 0, while the full
        // distortion keeps the radial term and takes the new centre.
        EXPECT_EQ(cal.extras[0].k, 0.0f);
        EXPECT_EQ(cal.extras[0].distortion.centerX, 266.0f);
        EXPECT_EQ(cal.extras[0].distortion.centerY, 261.0f);
        EXPECT_EQ(cal.extras[0].distortion.radial1, 1e-7f);
    }
}

TEST_F(RhCalibrationDataTest, VisibilityUsesRegionDistortionAndValidity)
{
    RhCalibrationData cal;
    cal.setCameraCount(1);
    cal.setDlt(0, pinhole(400));
    // u = 40 X + 256 at Z = 0.
    const RtPoint inside(1, -1, 0), at600(8.6f, 0, 0), onEdge(6.4f, 0, 0);
    // This point lands at (296, 296). The next two land at u = 6.4 * 40 + 256 = 512 and u = 8.6 *
    // 40 + 256 = 600.
    EXPECT_TRUE(cal.isPointVisible(inside, 0));
    EXPECT_TRUE(cal.isPointVisible(onEdge, 0));  // u = 512, bound included
    EXPECT_FALSE(cal.isPointVisible(at600, 0));
    EXPECT_TRUE(cal.isPointVisible(RtPoint(0, -4.5f, 0), 0));   // v = 436
    // Together with the line before, this places the lower bound of the default region between v =
    // 436 and v = 444.
    EXPECT_FALSE(cal.isPointVisible(RtPoint(0, -4.7f, 0), 0));  // v = 444
    EXPECT_FALSE(cal.isPointVisible(RtPoint(0, 0, 20), 0));     // behind
    EXPECT_FALSE(cal.isPointVisible(RtPoint(0, 0, 10), 0));     // at the centre: w = 0

    // A distortion that cannot be inverted at u = 356: the largest distance
    // from the centre that it reaches is about 38 units.
    const RtPoint at356(2.5f, 0, 0);
    EXPECT_TRUE(cal.isPointVisible(at356, 0));
    // The distance r becomes r (1 - 0.0001 r * r), which peaks near r = 58 at about 38. The point
    // needs a distance of 100, so no observed position belongs to it and it counts as invisible.
    cal.extras[0].distortion.radial1 = -1e-4f;
    EXPECT_FALSE(cal.isPointVisible(at356, 0));
    // Removes the distortion again, so that the following checks depend on the region alone.
    cal.extras[0].distortion.radial1 = 0;

    // The region gives the bounds of u first and those of v second. With the wider one u = 600
    // becomes visible.
    cal.extras[0].imageRegion = RtImageRegion(0, 640, 0, 480);
    EXPECT_TRUE(cal.isPointVisible(at600, 0));
    EXPECT_FALSE(cal.isPointVisible(RtPoint(13, 0, 0), 0));  // u = 776: past the extended space

    // The geometry is unchanged and still places the point inside; the flag alone has to hide it.
    cal.valid[0] = 0;
    EXPECT_FALSE(cal.isPointVisible(inside, 0));
}

TEST_F(RhCalibrationDataTest, ImageRaysInvertTheDistortedProjection)
{
    RhCalibrationData cal;
    cal.setCameraCount(1);
    cal.setDlt(0, turnedCamera(480));
    RtPoint origin, dir;
    cal.imageRay(origin, dir, 0, 256, 256);
    expectPointNear(origin, cal.position[0], 0, "origin");
    // Through the image centre and without distortion the ray runs along the z axis. The direction
    // keeps that axis' length and is not normalised.
    expectPointNear(dir, cal.zAxis[0], 1e-6f, "direction");

    cal.extras[0].distortion.radial1 = 2e-6f;
    cal.extras[0].distortion.tangential1 = 1e-5f;
    // Steps of 300 and 200 at depth 4 put the ideal position 75 right of and 50 above the centre.
    // There the radial term alone shifts u by about 1.2, well above the 0.5 demanded below.
    const RtPoint q = cal.position[0] + 4 * cal.zAxis[0] + 300 * cal.xAxis[0] + 200 * cal.yAxis[0];
    float u, v, uIdeal, vIdeal;
    cal.projectToImage(q, 0, uIdeal, vIdeal);
    cal.projectDistorted(q, 0, u, v);
    EXPECT_GT(std::fabs(u - uIdeal) + std::fabs(v - vIdeal), 0.5f);  // distortion does something
    // The ray takes an observed position, so it must remove the distortion before it can point at
    // q.
    cal.imageRay(origin, dir, 0, u, v);
    // The ray through the observed point passes through q: dir is parallel to q - origin.
    RtPoint cross;
    const RtPoint toQ = q - origin;
    RtCrossProduct(cross, dir, toQ);
    // Divided by both lengths, the cross product gives the sine of the angle between the
    // directions, so the bound does not depend on how long they are.
    EXPECT_LT(RtVectorLength(cross) / (RtVectorLength(dir) * RtVectorLength(toQ)), 1e-3f);
}

TEST_F(RhCalibrationDataTest, SingularCamerasGiveNonFiniteGeometryWithoutMessages)
{
    RhCalibrationData cal;
    cal.setCameraCount(1);
    // The part that multiplies X, Y and Z is zero, so its determinant is 0 and no projection
    // centre exists.
    cal.setDlt(0, coeffs({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    // One coordinate that is infinite or NaN is enough; which one it is remains open.
    EXPECT_FALSE(std::isfinite(cal.position[0].x) && std::isfinite(cal.position[0].y) &&
                 std::isfinite(cal.position[0].z));
    EXPECT_FALSE(cal.isPointVisible(RtPoint(1, 1, 1), 0));
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

// ---------------------------------------------------------------------------
// Pose and field of view

TEST_F(RhCalibrationDataTest, PinholePoseAndFieldsOfView)
{
    RhCalibrationData cal;
    cal.setCameraCount(1);
    cal.setDlt(0, pinhole(400));
    RtCoordSystem pose(0.0f);
    float fovX = 0, fovY = 0;
    cal.computeCameraPose(0, RtImageRegion(0, 512, 0, 512), pose, fovX, fovY);
    // A camera at (0, 0, 10) without rotation. Unlike cameraPose, this pose has axes of unit
    // length and a z that points backwards, away from the scene.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(pose.m[i], expected[i], 1e-5f) << i;
    // The region reaches 256 units to either side of the centre at a focal length of 400, so half
    // the angle is atan(0.64), about 32.6 degrees.
    const double fov = 2 * std::atan(256.0 / 400.0);
    EXPECT_NEAR(fovX, fov, 1e-6);
    EXPECT_NEAR(fovY, fov, 1e-6);
    EXPECT_NEAR(fovX * 180 / kPi, 65.2385, 1e-4);
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

TEST_F(RhCalibrationDataTest, PoseLooksThroughTheRegionsVerticalMiddle)
{
    const double f = 400;
    RhCalibrationData cal;
    cal.setCameraCount(1);
    cal.setDlt(0, pinhole(float(f)));
    RtCoordSystem pose;
    float fovX, fovY;
    cal.computeCameraPose(0, RtImageRegion(0, 512, 0, 440), pose, fovX, fovY);

    // The region ends at v = 440, so it reaches 256 above the centre but 184 below it. The angle
    // is the sum of two unequal halves, about 32.6 and 24.7 degrees.
    EXPECT_NEAR(fovY, std::atan(256 / f) + std::atan(184 / f), 1e-6);
    // Directions to the middle of the left and right edges. The vertical middle is v = 220, which
    // lies 36 above the centre at 256.
    const double l[3] = {-256, 36, -f}, r[3] = {256, 36, -f};
    const double dot = l[0] * r[0] + l[1] * r[1] + l[2] * r[2];
    const double len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    // Both directions have the same length, so len * len is the product of their lengths. The
    // result is about 65.03 degrees.
    EXPECT_NEAR(fovX, std::acos(dot / (len * len)), 1e-6);
    // The extra height of 36 lengthens both directions without moving them apart, so the angle
    // falls slightly below the 65.24 degrees measured through the centre.
    EXPECT_LT(fovX, 2 * std::atan(256 / f));

    // -z turned upwards about x by half the difference of the two half angles.
    const double tilt = (std::atan(256 / f) - std::atan(184 / f)) / 2;
    EXPECT_NEAR(pose(0, 0), 1, 1e-6);
    EXPECT_NEAR(pose(2, 1), -std::sin(tilt), 1e-6);
    EXPECT_NEAR(pose(2, 2), std::cos(tilt), 1e-6);
    EXPECT_NEAR(pose(1, 1), std::cos(tilt), 1e-6);
    EXPECT_NEAR(pose(1, 2), std::sin(tilt), 1e-6);
    // The tilt must not bring in any scale or skew.
    EXPECT_TRUE(pose.isRigid());
}

TEST_F(RhCalibrationDataTest, PoseOfATurnedCamera)
{
    const float f = 640;
    RtPoint x, y, z;
    turnedFrame(x, y, z);
    RhCalibrationData cal;
    cal.setCameraCount(1);
    cal.setDlt(0, cameraDlt(x, y, z, RtPoint(3, 2, 12), f));
    RtCoordSystem pose;
    float fovX, fovY;
    // The region is symmetric about the centre in both directions, so no tilt is added and the
    // pose must return the very frame the coefficients were built from.
    cal.computeCameraPose(0, RtImageRegion(0, 512, 0, 512), pose, fovX, fovY);
    expectPointNear(RtPoint(pose(0, 0), pose(0, 1), pose(0, 2)), x, 1e-5f, "x");
    expectPointNear(RtPoint(pose(1, 0), pose(1, 1), pose(1, 2)), y, 1e-5f, "y");
    expectPointNear(RtPoint(pose(2, 0), pose(2, 1), pose(2, 2)), z, 1e-5f, "z");
    expectPointNear(pose.translation(), RtPoint(3, 2, 12), 1e-4f, "translation");
    EXPECT_EQ(pose(3, 3), 1.0f);
    EXPECT_NEAR(fovX, 2 * std::atan(256.0 / f), 1e-5);
    EXPECT_NEAR(fovY, 2 * std::atan(256.0 / f), 1e-5);

    // The mirrored camera still yields a right-handed frame.
    cal.setDlt(0, generalCameras()[2].dlt);
    cal.computeCameraPose(0, RtImageRegion(0, 512, 0, 512), pose, fovX, fovY);
    EXPECT_TRUE(pose.isRigid());
    EXPECT_TRUE(pose.getRotation().isRightHanded());
}

TEST_F(RhCalibrationDataTest, FieldOfViewEdgeCases)
{
    RhCalibrationData cal;
    cal.setCameraCount(2);
    cal.setDlt(0, pinhole(400));
    RtCoordSystem pose;
    float fovX, fovY, swappedX, swappedY;
    cal.computeCameraPose(0, RtImageRegion(0, 512, 0, 440), pose, fovX, fovY);
    cal.computeCameraPose(0, RtImageRegion(512, 0, 0, 440), pose, swappedX, swappedY);
    // The angle is unsigned, so exchanging the left and right bounds makes no difference.
    EXPECT_FLOAT_EQ(swappedX, fovX);
    EXPECT_FLOAT_EQ(swappedY, fovY);
    // A region without width has two equal edge directions, and the angle between them must be
    // exactly 0.
    cal.computeCameraPose(0, RtImageRegion(100, 100, 0, 440), pose, fovX, fovY);
    EXPECT_EQ(fovX, 0.0f);

    // The current frame counts.
    cal.storeFrame(0, 1);
    cal.setDlt(0, pinhole(200));
    cal.storeFrame(0, 2);
    // Frame 2 holds the focal length 200, so the angle grows from about 65 to about 104 degrees.
    cal.setFrame(2);
    cal.computeCameraPose(0, RtImageRegion(0, 512, 0, 512), pose, fovX, fovY);
    EXPECT_NEAR(fovX, 2 * std::atan(256.0 / 200.0), 1e-6);

    // An uncalibrated camera: NaN, and nothing recorded.
    cal.computeCameraPose(1, RtImageRegion(0, 512, 0, 512), pose, fovX, fovY);
    EXPECT_TRUE(std::isnan(fovX));
    EXPECT_TRUE(std::isnan(fovY));
    EXPECT_TRUE(std::isnan(pose(2, 2)));
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

TEST(RtAngleBetweenVectorsTest, UnsignedAngleWhateverTheLengths)
{
    // The vectors differ in length on purpose: without division by both lengths the cosine would
    // be wrong. The last pair is perpendicular off the axes, as -2 + 2 + 0 is 0.
    const struct {
        float a[3], b[3];
        double angle;
    } cases[] = {
        {{1, 0, 0}, {0, 3, 0}, kPi / 2},
        {{2, 0, 0}, {-5, 0, 0}, kPi},
        {{1, 1, 0}, {7, 0, 0}, kPi / 4},
        {{0, 0, 4}, {0, 0, 0.5f}, 0},
        {{1, 2, 3}, {-2, 1, 0}, kPi / 2},
    };
    // The results lie between 0 and pi, and the cases include both ends, where rounding could push
    // a cosine past 1 or -1.
    for (const auto& c : cases)
        EXPECT_NEAR(RtAngleBetweenVectors(c.a, c.b), c.angle, 1e-6);
}

} // namespace
