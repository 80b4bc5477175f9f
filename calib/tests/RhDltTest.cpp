/*
 * Exercises the double-precision DLT camera set: the 4x4 cofactor routines beneath it, the
 * geometry derived from the coefficients, and the exchange with calibration files. Coefficients
 * and geometry are stored separately, so a test that writes coefficients by hand must call
 * computeCameraGeometry before it reads positions or axes, whereas load and setFromCalFile do
 * both. Files hold floats, so values that pass through one are compared after rounding. Failures
 * are reported through the shared RtGlobalStatus, which the fixture empties around each test.
 */
#include "calib/RhDlt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/RtMatrix4d.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "calib/RhCalFile.h"

namespace {

std::string dataFile(const char* name)
{
    return std::string(RT_TEST_DATA_DIR) + "/" + name;
}

// Writes L1 to L11 of one camera and leaves its geometry as it was. The vector must hold at least
// eleven values, and the set must already have that camera.
void setDlt(RhDlt_t& set, int camera, const std::vector<double>& c)
{
    for (int j = 0; j < 11; ++j)
        set.dlt[j][camera] = c[j];
}

void expectNear(const RhDlt_t::Double3& a, double x, double y, double z, double tol,
                const char* what)
{
    EXPECT_NEAR(a.x, x, tol) << what;
    EXPECT_NEAR(a.y, y, tol) << what;
    EXPECT_NEAR(a.z, z, tol) << what;
}

bool finite(const RhDlt_t::Double3& a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// The camera sits at Z = 10, where 1 - 0.1 Z becomes 0, and looks down the -Z axis with a focal
// length of 400.
const std::vector<double> kPinhole = {40, 0, 0, 0, 0, 40, 0, 0, 0, 0, -0.1};

// Coefficient sets: general ones with a negative and a positive
// determinant of the 3x3 block, and a mirrored pinhole with an offset.
const std::vector<std::vector<double>> kCameras = {
    {1.2, -0.3, 0.5, 2, 0.1, 1.1, -0.4, -1.5, 0.001, 0.002, -0.003},
    {-1.2, 0.3, -0.5, -2, 0.1, 1.1, -0.4, -1.5, 0.001, 0.002, -0.003},
    {-40, 0, 0, 0.5, 0, 40, 0, -0.25, 0, 0, -0.1},
};

// RtGlobalStatus is shared by the whole process. Without clearing, a record left by one test would
// upset another test's check that there are none.
class RhDltTest : public ::testing::Test {
protected:
    void SetUp() override { RtGlobalStatus.clear(); }
    void TearDown() override { RtGlobalStatus.clear(); }
};

// RhDltInvert(a) is the adjugate of the general cofactor routines over the
// determinant, to the bit (a NaN's sign is the compiler's choice).
void expectCofactorInverse(const double a[16])
{
    const int all[4] = {0, 1, 2, 3};
    // The inverse needs the cofactor of the transposed position, so t holds a transposed and the
    // minor at (i, j) can be used directly for element (i, j).
    double t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[4 * r + c] = a[4 * c + r];
    const double d = RhDltDeterminant(a, all, all, 4);
    double inv[16];
    RhDltInvert(inv, a);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double minor = RhDltMinor(t, all, all, i, j, 4);
            const double expected = ((i + j) % 2 == 0 ? minor : -minor) / d;
            // Comparing bytes tells -0.0 from 0.0 and notices a change in the last bit. Rewriting
            // RhDltInvert to multiply by 1 / d, or to subtract from 0 instead of negating, can
            // therefore fail here although the values are practically equal.
            EXPECT_TRUE(std::memcmp(&inv[4 * i + j], &expected, sizeof expected) == 0 ||
                        (std::isnan(expected) && std::isnan(inv[4 * i + j])))
                << i << "," << j << ": " << inv[4 * i + j] << " " << expected;
        }
}

TEST_F(RhDltTest, MatrixRoutinesInvertByCofactors)
{
    const double m[16] = {2, -1, 0, 3, 1, 4, 2, 0, 0, 5, -3, 1, 7, 0, 1, 2};
    const int all[4] = {0, 1, 2, 3};
    RtMatrix4d ref;
    for (int i = 0; i < 16; ++i)
        ref.m[i] = m[i];
    EXPECT_NEAR(RhDltDeterminant(m, all, all, 4), RtDeterminantMatrix4d(ref), 1e-9);
    // Size 0 yields 0, not the 1 that mathematics assigns to an empty determinant.
    EXPECT_EQ(RhDltDeterminant(m, all, all, 0), 0.0);
    EXPECT_EQ(RhDltDeterminant(m, all, all, 1), 2.0);
    const int rows[2] = {1, 3}, cols[2] = {0, 2};
    // Rows 1 and 3 with columns 0 and 2 select the elements 1, 2, 7, 1, so the result is -13.
    EXPECT_EQ(RhDltDeterminant(m, rows, cols, 2), 1 * 1 - 2 * 7);
    // The positions 0 and 1 count within the lists, not within the matrix: dropping row 1 and
    // column 2 leaves the element in row 3, column 0, which is 7. The minor carries no cofactor
    // sign.
    EXPECT_EQ(RhDltMinor(m, rows, cols, 0, 1, 2), 7.0);

    double inv[16];
    RhDltInvert(inv, m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += m[4 * r + k] * inv[4 * k + c];
            EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
        }

    // The inverse is the adjugate of the general cofactor routines over the
    // determinant, to the bit, for matrices of every kind of element.
    const double awkward[3][16] = {
        {0.512, 0, 0, 0, 0, 0.512, 0, 0, 0, 0, -0.002, 0, -1e-300, 3e300, 1, 1},
        {1.0 / 3, -2.0 / 7, 5.5e-9, 0, 11.25, 1e5, -0.1, 0, 0.3, 0.7, 1.1, 0, -5, 13, 1, 1},
        {-0.0, 1, 2, 3, 4, -5, 6, 7, 8, 9, -10, 11, 12, 13, 14, -15},
    };
    for (const double* a : awkward)
        expectCofactorInverse(a);

    double out[4];
    const double v[4] = {1, 2, 3, 4};
    RhDltVectorTimesMatrix(out, v, m);
    // The vector multiplies from the left, so out[0] runs down column 0: 1 * 2 + 2 * 1 + 3 * 0 + 4
    // * 7 = 32.
    EXPECT_EQ(out[0], 2 + 2 + 0 + 28);
    EXPECT_EQ(out[3], 3 + 0 + 3 + 8);
    RhDltVectorTimesMatrix(out, out, m);  // in place
    EXPECT_TRUE(std::isfinite(out[0]));
}

// Matrices as the camera geometry inverts them (last column 0 0 0 1) and
// arbitrary ones, with zeros of both signs, tiny, huge and non-finite
// elements among them.
TEST_F(RhDltTest, InverseFollowsTheCofactorRoutinesForEveryKindOfMatrix)
{
    const double special[] = {0.0, -0.0, 1e-300, -1e300, INFINITY, -INFINITY, NAN, 1.0, -1.0};
    // A fixed start value makes a run repeatable, so the matrix number in a failure message can be
    // found again. The upper bits of the state are used because the low bits of such a generator
    // repeat after short periods.
    uint64_t state = 7;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    };
    for (int n = 0; n < 2000; ++n) {
        double m[16];
        // A whole number between -1000000 and 1000000 times a power of ten from -9 to 3, so that
        // elements of very different size meet in one matrix and rounding depends on the order of
        // operations.
        for (double& e : m)
            e = (double(next() % 2000001u) - 1000000.0) * std::pow(10.0, double(int(next() % 13u) - 9));
        if (n % 2 == 0) {
            m[3] = m[7] = m[11] = 0.0;
            m[15] = 1.0;
        }
        // Every fifth matrix receives one to three special values. They may land on the same
        // element, or on the last column that was just set.
        const int specials = n % 5 == 0 ? 1 + int(next() % 3u) : 0;
        for (int k = 0; k < specials; ++k)
            m[next() % 16u] = special[next() % 9u];
        // The row is copied after the special values are placed, otherwise one of them could make
        // the two rows differ again. The inverse must agree even where the division by the
        // determinant gives infinities or NaN.
        if (n % 7 == 0)  // singular: two equal rows
            for (int c = 0; c < 4; ++c)
                m[4 + c] = m[c];
        SCOPED_TRACE(n);
        expectCofactorInverse(m);
        // One bad matrix can produce 16 messages, so the loop ends at the first one that fails.
        if (HasFailure())
            return;
    }
}

TEST_F(RhDltTest, PinholeGeometry)
{
    RhDlt_t set;
    set.setCameraCount(1);
    setDlt(set, 0, kPinhole);
    set.computeCameraGeometry();
    expectNear(set.position[0], 0, 0, 10, 1e-12, "position");
    // An axis is the step in space that raises the numerator of the image coordinate by 1: 40 *
    // 0.025 = 1. The look point is where the denominator is 1, here the origin.
    expectNear(set.xAxis[0], 0.025, 0, 0, 1e-12, "xAxis");
    expectNear(set.yAxis[0], 0, 0.025, 0, 1e-12, "yAxis");
    expectNear(set.lookPoint[0], 0, 0, 0, 1e-12, "lookPoint");
    EXPECT_TRUE(set.hasDlt(0));
    EXPECT_TRUE(set.hasGeometry(0));

    const RtPoint centre = RhDltImageRayDirection(set, 0, 256, 256);
    EXPECT_NEAR(centre.z, -10, 1e-6);
    const RtPoint corner = RhDltImageRayDirection(set, 0, 0, 0);
    // Pixel (0, 0) lies 256 units left of and above the DLT origin, so the ray is -256 * 0.025 =
    // -6.4 in x, +6.4 in y, and -10 in z from the position to the look point.
    EXPECT_NEAR(corner.x, -6.4, 1e-6);
    EXPECT_NEAR(corner.y, 6.4, 1e-6);
    EXPECT_NEAR(corner.z, -10, 1e-6);
}

TEST_F(RhDltTest, GeometryMeansWhatItClaimsAndRebuildsTheCoefficients)
{
    for (size_t n = 0; n < kCameras.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<double>& c = kCameras[n];
        RhDlt_t set;
        set.setCameraCount(1);
        setDlt(set, 0, c);
        set.computeCameraGeometry();
        const RhDlt_t::Double3 p = set.position[0], x = set.xAxis[0], y = set.yAxis[0],
                               l = set.lookPoint[0];

        // position + a x + b y + c (look - position) projects to (a/c, b/c).
        const double a = 12, b = -7, k = 1.75;
        const double X = p.x + a * x.x + b * y.x + k * (l.x - p.x);
        const double Y = p.y + a * x.y + b * y.y + k * (l.y - p.y);
        const double Z = p.z + a * x.z + b * y.z + k * (l.z - p.z);
        // L4 and L8 are stored as a tenth of the constant terms, hence the factor 10. The ratios
        // are compared because a camera with flipped axes yields both numerators and the
        // denominator with the opposite sign.
        const double xp = c[0] * X + c[1] * Y + c[2] * Z + 10 * c[3];
        const double yp = c[4] * X + c[5] * Y + c[6] * Z + 10 * c[7];
        const double w = c[8] * X + c[9] * Y + c[10] * Z + 1;
        EXPECT_NEAR(xp / w, a / k, 1e-9);
        EXPECT_NEAR(yp / w, b / k, 1e-9);

        // From geometry back to the coefficients, not negated ones.
        for (int j = 0; j < 11; ++j)
            set.dlt[j][0] = 0;
        set.setDltFromGeometry(0);
        for (int j = 0; j < 11; ++j)
            EXPECT_NEAR(set.dlt[j][0], c[j], 1e-12 * (std::fabs(c[j]) + 1)) << "L" << j + 1;
    }
}

TEST_F(RhDltTest, PositiveDeterminantFlipsTheAxesButNotThePosition)
{
    // kCameras[2] has d > 0; the same camera with L1..L4 un-mirrored is kept
    // as built. Negating the whole matrix by hand gives the unflipped axes.
    const std::vector<double>& c = kCameras[2];
    RhDlt_t set;
    set.setCameraCount(1);
    setDlt(set, 0, c);
    set.computeCameraGeometry();

    // A row vector (X, Y, Z, 1) times m gives both numerators, the denominator and 1. Row 3 of the
    // inverse is thus the point where all three vanish, the camera position, and rows 0 to 2 are
    // the steps that raise one of them by 1.
    const double m[16] = {c[0], c[4], c[8], 0, c[1], c[5], c[9], 0,
                          c[2], c[6], c[10], 0, 10 * c[3], 10 * c[7], 1, 1};
    double n[16];
    RhDltInvert(n, m);
    expectNear(set.position[0], n[12], n[13], n[14], 1e-12, "position");
    expectNear(set.xAxis[0], -n[0], -n[1], -n[2], 1e-12, "xAxis");
    expectNear(set.yAxis[0], -n[4], -n[5], -n[6], 1e-12, "yAxis");
    // The flip puts the look point on the other side of the position. Here the position is (0.125,
    // 0.0625, 10) and row 2 of the inverse is (0, 0, -10), so the look point has Z = 20, where the
    // denominator is -1.
    expectNear(set.lookPoint[0], n[12] - n[8], n[13] - n[9], n[14] - n[10], 1e-12, "lookPoint");
}

TEST_F(RhDltTest, UncalibratedAndSingularCameras)
{
    RhDlt_t set;
    set.setCameraCount(2);
    setDlt(set, 0, kPinhole);
    set.computeCameraGeometry();
    // Stale geometry of camera 0 is replaced by zeros once its coefficients are gone.
    for (int j = 0; j < 11; ++j)
        set.dlt[j][0] = 0;
    // With L4 alone the 3x3 block is all zeros, so its determinant is 0 and the division leaves
    // non-finite geometry. No status record is written for this, so callers have to test the
    // values themselves.
    set.dlt[3][1] = 0.5;  // only L4: counts as calibrated, but singular
    set.computeCameraGeometry();
    EXPECT_FALSE(set.hasDlt(0));
    EXPECT_FALSE(set.hasGeometry(0));
    expectNear(set.lookPoint[0], 0, 0, 0, 0, "zero look point");
    EXPECT_TRUE(set.hasDlt(1));
    EXPECT_FALSE(finite(set.position[1]));
    EXPECT_TRUE(set.hasGeometry(1));  // NaN counts as set

    set.dlt[6][0] = NAN;
    // NaN compares unequal to zero, so a camera with a single NaN coefficient counts as
    // calibrated.
    EXPECT_TRUE(set.hasDlt(0));
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

TEST_F(RhDltTest, CameraCountAndClearing)
{
    RhDlt_t set;
    set.setCameraCount(3);
    for (int i = 0; i < 3; ++i) {
        setDlt(set, i, kCameras[i]);
        set.extras[i].name = "cam";
    }
    set.computeCameraGeometry();
    // Taken as a copy, because growing the set may move its arrays and a reference would then
    // dangle.
    const RhDlt_t::Double3 p2 = set.position[2];
    set.setCameraCount(5);
    ASSERT_EQ(set.cameraCount, 5);
    EXPECT_EQ(set.dlt[0][1], kCameras[1][0]);
    EXPECT_EQ(set.position[2].z, p2.z);
    EXPECT_STREQ(set.extras[2].name.c_str(), "cam");
    for (int i : {3, 4}) {
        EXPECT_FALSE(set.hasDlt(i));
        EXPECT_FALSE(set.hasGeometry(i));
        EXPECT_EQ(set.extras[i].distortion.centerX, 256.0f);
        EXPECT_EQ(set.extras[i].distortion.scaleY, 1.0f);
        EXPECT_EQ(set.extras[i].k, 0.0f);
        EXPECT_TRUE(set.extras[i].name.isNull());
    }

    set.extras[0].k = 0.3f;
    set.extras[0].distortion.radial1 = 0.3f;
    set.extras[0].imageRegion = RtImageRegion(1, 2, 3, 4);
    // Clearing a camera drops its coefficients, geometry and distortion, but k, the image region
    // and the name stay.
    set.clearCamera(0);
    EXPECT_FALSE(set.hasDlt(0));
    EXPECT_FALSE(set.hasGeometry(0));
    EXPECT_EQ(set.extras[0].distortion.radial1, 0.0f);
    EXPECT_EQ(set.extras[0].k, 0.3f);
    EXPECT_TRUE(set.extras[0].imageRegion == RtImageRegion(1, 2, 3, 4));
    EXPECT_STREQ(set.extras[0].name.c_str(), "cam");

    set.setCameraCount(0);
    EXPECT_EQ(set.cameraCount, 0);
    // Shrinking to zero cameras releases the arrays, so the data pointers become null.
    EXPECT_EQ(set.position.data, nullptr);
    EXPECT_EQ(set.dlt[10].data, nullptr);
    EXPECT_EQ(set.extras.data, nullptr);
}

TEST_F(RhDltTest, LoadTakesCoefficientsExtrasAndComputesGeometry)
{
    RhDlt_t set;
    set.load(dataFile("warning.cal").c_str());
    // The unknown entry of camera 1 is only a warning: the load succeeds.
    ASSERT_TRUE(RtGlobalStatus.newestIsWarning());
    ASSERT_EQ(set.cameraCount, 2);
    expectNear(set.position[0], 0, 0, 10, 1e-6, "position");
    EXPECT_EQ(set.dlt[3][1], 2.0);
    // The file's value is read as a float and then widened, so the expected value has to take the
    // same route; the double 0.001 would not be equal.
    EXPECT_EQ(set.dlt[8][1], double(0.001f));
    EXPECT_STREQ(set.extras[1].name.c_str(), "second");
    EXPECT_EQ(set.extras[1].imageRegion.rightEdgeX, 500.0f);
    EXPECT_TRUE(set.hasGeometry(1));
}

// The set keeps no frames, only how many each camera had, so that a save
// can tell what it leaves out.
TEST_F(RhDltTest, LoadCountsEachCamerasFrames)
{
    RhDlt_t set;
    set.load(dataFile("frames.cal").c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    ASSERT_EQ(set.frameCounts.count, 3);
    EXPECT_EQ(set.frameCounts[0], 0);
    EXPECT_EQ(set.frameCounts[1], 3);
    EXPECT_EQ(set.frameCounts[2], 0);
    RhCalFile_t image;
    set.toCalFile(image);
    EXPECT_FALSE(image.hasAnyFrames());

    set.setCameraCount(4);
    ASSERT_EQ(set.frameCounts.count, 4);
    EXPECT_EQ(set.frameCounts[1], 3);
    EXPECT_EQ(set.frameCounts[3], 0);
}

TEST_F(RhDltTest, FailedLoadLeavesTheSetUnchanged)
{
    RhDlt_t set;
    set.load(dataFile("frames.cal").c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    ASSERT_EQ(set.cameraCount, 3);
    // Kept by value so that the checks after the two failing loads compare against the state
    // before them.
    const double l1 = set.dlt[0][0];

    const std::string missing = dataFile("no-such-file.cal");
    set.load(missing.c_str());
    EXPECT_EQ(RtTest::messages(RtGlobalStatus),
              std::vector<std::string>{"Cannot open calibration data file '" + missing + "'."});
    EXPECT_EQ(set.cameraCount, 3);
    EXPECT_EQ(set.dlt[0][0], l1);
    expectNear(set.position[0], 0, 0, 10, 1e-6, "position");

    RtTest::TempDir dir("rhdlt");
    ASSERT_TRUE(dir.ok());
    const std::string bad = dir.file("bad.cal");
    // The coefficient block breaks off after three of eleven numbers, so the error appears when a
    // camera has already been begun. The set must still hold the earlier file's data.
    RtTest::writeFile(bad, "Ryn Camera Calibration File\nv1.00\nCAMERA {\n  DLT {\n    1 2 3\n  }\n}\n");
    ASSERT_TRUE(RtTest::exists(bad));
    // The record of the missing file has to go first, or it could satisfy the check for an error
    // that is meant for this load.
    RtGlobalStatus.clear();
    set.load(bad.c_str());
    ASSERT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_EQ(set.cameraCount, 3);
    EXPECT_EQ(set.dlt[0][0], l1);
}

TEST_F(RhDltTest, SaveAndLoadRoundTripRoundsToFloat)
{
    RtTest::TempDir dir("rhdlt");
    ASSERT_TRUE(dir.ok());
    RhDlt_t set;
    set.setCameraCount(3);
    for (int i = 0; i < 3; ++i)
        setDlt(set, i, kCameras[i]);
    // One third has no exact float or double form, so this coefficient really loses digits in the
    // file, which is what the comparison through float expects.
    set.dlt[0][0] = 1.0 / 3.0;
    set.extras[1].name = "named";
    set.extras[1].k = 0.5f;
    set.extras[2].imageRegion = RtImageRegion(0, 640, 0, 480);
    set.computeCameraGeometry();
    const std::string path = dir.file("set.cal");
    set.save(path.c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << RtTest::messages(RtGlobalStatus)[0];

    RhDlt_t back;
    back.load(path.c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << RtTest::messages(RtGlobalStatus)[0];
    ASSERT_EQ(back.cameraCount, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 11; ++j)
            EXPECT_EQ(back.dlt[j][i], double(float(set.dlt[j][i]))) << i << " L" << j + 1;
    EXPECT_STREQ(back.extras[1].name.c_str(), "named");
    EXPECT_EQ(back.extras[1].k, 0.5f);
    EXPECT_TRUE(back.extras[2].imageRegion == RtImageRegion(0, 640, 0, 480));
    // The geometry is computed anew from rounded coefficients, so it agrees only within a
    // tolerance.
    EXPECT_NEAR(back.position[2].x, set.position[2].x, 1e-5);
}

TEST_F(RhDltTest, SaveReportsAFailedWrite)
{
    // On Linux this device can be opened, but writes to it fail for lack of space. It therefore
    // tests the failure of the write itself, not of opening the file; systems without it skip the
    // test.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    RhDlt_t set;
    set.setCameraCount(1);
    setDlt(set, 0, kPinhole);
    set.save("/dev/full");
    ASSERT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_EQ(RtTest::messages(RtGlobalStatus)[0], "Unable to write calibration file '/dev/full'.");
}

TEST_F(RhDltTest, FileImageConversions)
{
    RhCalFile_t f;
    f.setCameraCount(2);
    f.dlt[0][0] = 40;
    f.dlt[5][0] = 40;
    // Widened to double, -0.1f is about -0.1000000015, which moves the camera to roughly
    // 9.99999985. The position check below therefore allows 1e-6.
    f.dlt[10][0] = -0.1f;
    f.extras[1].name = "second";
    f.extras[1].distortion.centerY = 250;

    RhDlt_t set;
    set.fromCalFile(f);
    ASSERT_EQ(set.cameraCount, 2);
    EXPECT_EQ(set.dlt[10][0], double(-0.1f));
    EXPECT_FALSE(set.hasGeometry(0));  // fromCalFile leaves the geometry alone
    // Unlike fromCalFile, this call also computes the geometry, so the position can be read
    // straight away.
    set.setFromCalFile(f);
    expectNear(set.position[0], 0, 0, 10, 1e-6, "position");
    EXPECT_STREQ(set.extras[1].name.c_str(), "second");

    set.dlt[1][1] = 0.1;  // not a float value: rounded on the way out
    RhCalFile_t out;
    set.toCalFile(out);
    ASSERT_EQ(out.cameraCount, 2);
    EXPECT_EQ(out.dlt[1][1], 0.1f);
    EXPECT_EQ(out.dlt[0][0], 40.0f);
    EXPECT_EQ(out.extras[1].distortion.centerY, 250.0f);
    EXPECT_STREQ(out.extras[1].name.c_str(), "second");
}

} // namespace
