/*
 * Checks writing and reading camera set files, mostly on real files in the fixture's directory.
 * Cameras are filled in memory and written; the text is then compared to the byte or read into
 * another collection, which is replaced only if the whole file is accepted. Warnings and errors
 * gather in RtGlobalStatus until it is cleared, so tests clear it before a step whose messages
 * they check on their own. Two tests compare two routes to one result: writing cameras against
 * writing their calibration, and reading in place against reading a stream.
 */
#include "viewer/CameraSetFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"
#include "calib/RhCalFile.h"
#include "calib/RhDlt.h"
#include "viewer/Cameras.h"
#include "viewer/tests/CamerasTestSupport.h"

namespace {

using ViewerTest::OwnedCameras;

const RtDArray<float> kTop = ViewerTest::topCamera();

// The first line names the kind of file, the second its version; HeaderVersions below shows that
// v1.50 is still read and v2.00 is not.
const std::string kHeader = "Korvo Studios Camera Set File\nv1.00\n";

// A block as the writer gives it, for the top camera over its full image.
const std::string kTopBlock =
    "CAMERA {\n"
    "  ID: 1\n"
    "  POSITION: 0 0 500\n"
    "  ROTATION_MATRIX {\n"
    "    1 0 0\n"
    "    -0 1 0\n"
    "    -0 -0 1\n"
    "  }\n"
    "  ROTATION: 0 0 0 DEG\n"
    "  ROTATION_ORDER: XYZ\n"
    "  ASPECT_RATIO: 1\n"
    "  FOV_X: 90\n"
    "  FOV_Y: 90\n"
    "}\n";

class CameraSetFileTest : public ViewerTest::FileTest {
protected:
    // n top cameras, camera i moved by i along x and turned by 10 i about z.
    static void fill(Cameras& cameras, int n)
    {
        RhCalibrationData calibration;
        calibration.setCameraCount(n);
        for (int i = 0; i < n; ++i)
            calibration.setDlt(i, kTop);
        cameras.setFromCalibration(calibration);
        // Starts at 1 so that camera 0 keeps exactly the coefficients of kTop, the camera that
        // kTopBlock describes. Camera 2, for example, gets position (100, -20, 480) and angles
        // (10, -3, 20).
        for (int i = 1; i < n; ++i) {
            cameras[i]->setTranslation(RtPoint(50.0f * i, -20.0f, 480.0f));
            cameras[i]->setRotationAngles(RtPoint(5.0f * i, -3.0f, 10.0f * i));
        }
    }

    static std::vector<int> ids(const Cameras& cameras)
    {
        std::vector<int> out;
        for (int i = 0; i < cameras.count; ++i)
            out.push_back(cameras[i]->id);
        return out;
    }

    // Reads text into a collection of two cameras; the ids tell whether it
    // was replaced.
    std::vector<int> readIds(const std::string& text)
    {
        RtTest::writeFile(file("in.csf"), text);
        return readIdsAt(file("in.csf"));
    }
    // Takes the path as it is, so a missing file, a pipe or a directory can be tried as well.
    static std::vector<int> readIdsAt(const std::string& path)
    {
        OwnedCameras cameras;
        fill(cameras, 2);
        // Left alone, the ids would be {1, 2}, the same as after reading a set of two cameras.
        // With 40, a refused file leaves {40, 2} and an accepted one gives ids counted from 1.
        cameras[0]->id = 40;
        cameras.readCameraSet(path.c_str());
        return ids(cameras);
    }

};

TEST_F(CameraSetFileTest, WrittenLayout)
{
    OwnedCameras cameras;
    fill(cameras, 1);
    cameras[0]->extras.imageRegion = RtFullImageRegion();
    // The expected block says ID: 1, because the writer numbers cameras by their place in the file
    // and not by their id.
    cameras[0]->id = 17;
    cameras.writeCameraSet(file("one.csf").c_str());
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_EQ(RtTest::readFile(file("one.csf")), kHeader + kTopBlock);

    OwnedCameras none;
    none.writeCameraSet(file("none.csf").c_str());
    EXPECT_EQ(RtTest::readFile(file("none.csf")), kHeader);
    OwnedCameras read;
    fill(read, 2);
    // A header without cameras is a valid set: reading it empties the collection of two instead of
    // being refused.
    read.readCameraSet(file("none.csf").c_str());
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_EQ(read.count, 0);
}

// Cameras of every kind the writer meets, from a fixed seed: real poses
// (odd rotations among them, some mirrored), arbitrary coefficients, some
// with a NaN, an infinity or a huge value, invalid cameras with a region
// that toCalibration drops, coefficient lists longer or shorter than 11,
// regions of every shape or none.
void fillVaried(Cameras& cameras, int n, uint64_t seed)
{
    uint64_t state = seed;
    // Every draw advances the one shared state, so adding or removing a call changes all the
    // cameras that follow. The unsigned product wraps modulo 2^64, which is well defined, and the
    // shift keeps the upper 31 bits, the better ones of such a generator.
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    };
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(next() % 1000003u) / 1000003.0f; };
    // Gives 0 to k - 1; k must not be 0.
    auto below = [&](uint32_t k) { return int(next() % k); };
    const float pi = 3.14159265f;
    // Quarter turns are where Euler angles can stop being unique, and the last entry lies just
    // beside one. The others test whole and half turns and an angle close to zero.
    const float oddAngles[] = {0.0f, pi / 2, -pi / 2, pi, -pi, 2 * pi, 1e-7f, pi / 2 - 1e-6f};
    const float special[] = {NAN, INFINITY, -INFINITY, -0.0f, 1e30f, 1e-30f, 0.0f};

    RhDlt_t set;
    set.setCameraCount(n);
    for (int i = 0; i < n; ++i) {
        // Of twenty kinds, 0 to 11 are real poses, 12 to 15 arbitrary coefficients, 16 and 17
        // carry one special value, and 18 and 19 stay all zero. For 3000 cameras that is about
        // 1800, 600, 300 and 300.
        const int kind = below(20);
        float L[11] = {};
        if (kind < 12) {
            RhCameraParams params;
            RtPoint angles;
            for (float* a : {&angles.x, &angles.y, &angles.z})
                *a = below(3) == 0 ? oddAngles[below(8)] : uniform(-pi, pi);
            params.rotation = angles;
            params.translation = RtPoint(uniform(-5000, 5000), uniform(-5000, 5000), uniform(-500, 5000));
            params.fovX = uniform(0.01f, 3.1f);
            params.fovY = uniform(0.01f, 3.1f);
            float P[3][4];
            RtImageRegion region;
            // On failure ASSERT_TRUE returns from this function only, which is why the function
            // has to return void.
            ASSERT_TRUE(ProjectionFromCameraParams(params, 0, P, region));
            const float sign = kind == 11 ? -1.0f : 1.0f;  // mirrored
            // Dividing by the last element scales the matrix so that this element becomes 1. The
            // other eleven are the coefficients, row by row: L[0] to L[3], L[4] to L[7], L[8] to
            // L[10].
            const float s = P[2][3];
            for (int j = 0; j < 3; ++j) {
                L[j] = sign * P[0][j] / s;
                L[4 + j] = sign * P[1][j] / s;
                L[8 + j] = P[2][j] / s;
            }
            L[3] = P[0][3] / s / 10.0f;
            L[7] = P[1][3] / s / 10.0f;
        } else if (kind < 16) {
            // A quarter of the coefficients are zero; the rest are scaled by powers of ten from
            // 1e-5 to 1e3, so they reach up to 2000 in size.
            for (float& c : L)
                c = below(4) == 0 ? 0.0f : uniform(-2, 2) * std::pow(10.0f, float(below(9) - 5));
        } else if (kind < 18) {
            for (float& c : L)
                c = uniform(-1, 1);
            // Three of the seven values are -0, 1e-30 and 0, so this kind need not always give a
            // camera that is left out.
            L[below(11)] = special[below(7)];
        }  // else all zero: invalid
        // The set is indexed by coefficient first and camera second, the other way round from
        // cameras[i]->dlt[j].
        for (int j = 0; j < 11; ++j)
            set.dlt[j][i] = L[j];
        RtImageRegion& region = set.extras[i].imageRegion;
        // Case 0 keeps the region a new set has. Case 2 has a positive width and height, since the
        // first value of each pair stays below about 200 and the second starts at 300.
        switch (below(6)) {
        case 0: break;
        case 1: region = RtImageRegionForImageSize(1 + below(4000), 1 + below(3000)); break;
        case 2:
            region = RtImageRegion(uniform(-100, 200), uniform(300, 600), uniform(-100, 200), uniform(300, 600));
            break;
        case 3: region = RtImageRegion(100, 100, 0, 440); break;  // no width
        case 4: region = RtImageRegion(512, 0, 440, 0); break;    // turned over
        default: region = RtFullImageRegion(); break;
        }
        set.extras[i].k = below(3) == 0 ? uniform(-1e-6f, 1e-6f) : 0.0f;
    }
    // Runs once all coefficients and regions are in place and before the cameras are built from
    // the set.
    set.computeCameraGeometry();
    cameras.setFromDlt(set);
    // Lists of another length can only be made here, on the finished cameras, because the set
    // holds eleven coefficients for each. One camera in forty is cut to between 1 and 10, and one
    // in forty gets a twelfth.
    for (int i = 0; i < n; ++i) {
        const int r = below(40);
        if (r == 0)
            cameras[i]->dlt.resize(1 + below(10));
        else if (r == 1)
            cameras[i]->dlt.append(uniform(-1, 1));
    }
}

// Where two long texts part, with what follows in each; empty when equal.
std::string difference(const std::string& a, const std::string& b)
{
    if (a == b)
        return std::string();
    // The search stops at the end of the shorter text. If one text begins with the other, at is
    // the shorter length and substr gives an empty string for it. "abcd" and "abXd" give: at 2:
    // "cd" against "Xd". This keeps a failure readable where printing thousands of blocks would
    // not be.
    const size_t at = size_t(std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
                             a.begin());
    return "at " + std::to_string(at) + ": \"" + a.substr(at, 40) + "\" against \"" + b.substr(at, 40) + "\"";
}

// The file is written from each camera directly; it must hold, to the byte,
// what the writer gives for the calibration of the cameras, leave out the
// same cameras and read back whole.
TEST_F(CameraSetFileTest, WritingTheCamerasEqualsWritingTheirCalibration)
{
    OwnedCameras cameras;
    fillVaried(cameras, 3000, 20261219);
    // Filling must leave no records of its own, or they would be counted below as warnings of the
    // writer.
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    cameras.writeCameraSet(file("set.csf").c_str());
    // Kept before the status is cleared, for comparison with leftOut below. Unlike messages,
    // recorded puts the severity in front, here W: for a warning.
    const std::vector<std::string> warnings = RtTest::recorded(RtGlobalStatus);
    EXPECT_FALSE(RtGlobalStatus.newestIsError());
    RtGlobalStatus.clear();

    std::ostringstream expected;
    expected << kHeader;
    std::vector<int32_t> leftOut;
    {
        RtTextOut text(expected);
        // Returns the indices of the cameras it skipped, not their ids. It writes blocks only, so
        // the header is put in front by hand.
        leftOut = CameraSetWriter(text).writeCameras(cameras.toCalibration());
    }
    const std::string written = RtTest::readFile(file("set.csf"));
    EXPECT_EQ(difference(written, expected.str()), "");
    // Every kind of camera the set cannot hold is among them, and nothing
    // else: each left out camera gives no pose that reads back.
    ASSERT_GT(leftOut.size(), 300u);
    // The lower and upper bounds keep the test meaningful: the all zero kinds alone come to about
    // 300 cameras, and more than half of the 3000 must still be written.
    ASSERT_LT(leftOut.size(), 1500u);
    ASSERT_EQ(warnings.size(), leftOut.size());
    for (size_t k = 0; k < leftOut.size(); ++k) {
        const Camera& c = *cameras[leftOut[k]];
        EXPECT_EQ(warnings[k], "W:Camera " + std::to_string(c.id) +
                                   (c.extras.name.isNull() ? "" : " (" + std::string(c.extras.name.c_str()) + ")") +
                                   " has no valid calibration and was not written.");
    }
    // A NaN or an infinity that reached the file would print as one of these words.
    for (const char* odd : {"nan", "inf"})
        EXPECT_EQ(written.find(odd), std::string::npos) << odd;
    // Numbers run without gaps, so the last ID equals the count of cameras written: with 700 left
    // out it would be ID: 2300.
    const std::string last = "ID: " + std::to_string(3000 - leftOut.size()) + "\n";
    EXPECT_NE(written.find(last), std::string::npos) << last;

    OwnedCameras back;
    back.readCameraSet(file("set.csf").c_str());
    // The message after << is evaluated only if the check fails, and then there is at least one
    // record to index.
    EXPECT_FALSE(RtGlobalStatus.hasRecords()) << messages()[0];
    EXPECT_EQ(size_t(back.count), 3000 - leftOut.size());

    // At an indent of its own, too.
    std::ostringstream direct, general;
    // Both overloads write with the same indent of four blanks; neither writes a header, so the
    // text starts with the first block, whose opening line is 13 characters long.
    for (std::ostringstream* out : {&direct, &general}) {
        RtTextOut text(*out);
        CameraSetWriter writer(text);
        writer.indent = "    ";
        if (out == &direct)
            writer.writeCameras(cameras);
        else
            writer.writeCameras(cameras.toCalibration());
    }
    EXPECT_EQ(difference(direct.str(), general.str()), "");
    EXPECT_EQ(direct.str().compare(0, 13, "    CAMERA {\n"), 0);
}

// A camera a set cannot hold is left out with a warning; the others are
// written as if it were not there, numbered without a gap.
TEST_F(CameraSetFileTest, CamerasTheSetCannotHoldAreLeftOut)
{
    // Each row spoils the camera in one way. 1e20 is itself finite, but its square, 1e40, is
    // beyond the largest float of about 3.4e38, so the pose worked out from it overflows.
    struct Case {
        const char* what;
        float coefficient;  // L2
        bool zero;          // all eleven instead
        RtImageRegion region;
    } cases[] = {
        {"eleven zeros", 0.0f, true, RtImageRegion()},
        {"a NaN coefficient", NAN, false, RtImageRegion()},
        {"an infinite coefficient", INFINITY, false, RtImageRegion()},
        {"a pose that overflows", 1e20f, false, RtImageRegion()},
        {"a region without width", 0.0f, false, RtImageRegion(100, 100, 0, 440)},
    };
    OwnedCameras good;
    fill(good, 2);
    // Written before any camera is spoilt, as the text that each case below has to reproduce.
    good.writeCameraSet(file("good.csf").c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    const std::string goodText = RtTest::readFile(file("good.csf"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RtGlobalStatus.clear();
        // A spoilt camera between those of good.
        OwnedCameras cameras;
        fill(cameras, 2);
        Camera* bad = new Camera(*cameras[0]);
        if (c.zero)
            bad->dlt.fill(0.0f);
        else
            bad->dlt[1] = c.coefficient;
        bad->extras.imageRegion = c.region;
        // The %s must appear unchanged in the warning; a message that used the name as a format
        // string would garble it.
        bad->extras.name = "100%s";
        bad->id = 12;
        // Placed in the middle, where a skipped camera would leave a gap if the numbers followed
        // the index: the second good camera must still be written as ID 2.
        cameras.insert(1, 1, bad);

        cameras.writeCameraSet(file("set.csf").c_str());
        EXPECT_EQ(RtTest::recorded(RtGlobalStatus),
                  std::vector<std::string>{"W:Camera 12 (100%s) has no valid calibration and was not written."});
        EXPECT_EQ(difference(RtTest::readFile(file("set.csf")), goodText), "");
        RtGlobalStatus.clear();
        // The ids {1, 2} instead of {40, 2} show that the file was accepted.
        EXPECT_EQ(readIdsAt(file("set.csf")), (std::vector<int>{1, 2}));
        EXPECT_FALSE(RtGlobalStatus.hasRecords());
    }
}

// Fields of view towards 180 degrees: those whose six digits read back
// under 180 are written, the rest left out, and every set reads back.
TEST_F(CameraSetFileTest, FieldsOfViewNearTheirLimitReadBack)
{
    OwnedCameras cameras;
    fill(cameras, 40);
    for (int i = 0; i < cameras.count; ++i) {
        // Half widths from 1e3 to 1e9 times the focal length of 256.
        const float half = 256.0f * std::pow(10.0f, 3.0f + 6.0f * float(i) / float(cameras.count - 1));
        // The angle is 2 atan(half / 256). For a ratio of 1e3 it is 179.885 degrees; from a ratio
        // of about 2.3e4 it is 179.995 or more, which six digits round to 180. The first cameras
        // of the forty are therefore written and the later ones left out.
        cameras[i]->extras.imageRegion = RtImageRegion(256 - half, 256 + half, 0, 440);
    }
    cameras.writeCameraSet(file("wide.csf").c_str());
    // Each camera left out gives one warning, so the number of messages is the number of missing
    // cameras.
    const size_t leftOut = RtTest::messages(RtGlobalStatus).size();
    EXPECT_FALSE(RtGlobalStatus.newestIsError());
    EXPECT_GT(leftOut, 0u);
    EXPECT_LT(leftOut, 40u);
    const std::string text = RtTest::readFile(file("wide.csf"));
    EXPECT_NE(text.find("FOV_X: 179.99"), std::string::npos) << text;
    // The line end in the search makes it match exactly 180 and not a longer number.
    EXPECT_EQ(text.find("FOV_X: 180\n"), std::string::npos) << text;

    RtGlobalStatus.clear();
    OwnedCameras back;
    back.readCameraSet(file("wide.csf").c_str());
    EXPECT_FALSE(RtGlobalStatus.hasRecords()) << messages()[0];
    EXPECT_EQ(size_t(back.count), 40 - leftOut);
}

// The text is walked in place where it can be; a stream of the same text
// must give the same cameras and the same messages.
TEST_F(CameraSetFileTest, InPlaceReadingAgreesWithTheStream)
{
    const std::string frame = "  FRAME {\n    FRAME_ID: 3\n    TRANSLATION: 1 2 3 IN\n"
                              "    ROTATION: 0 10 0 DEG\n  }\n";
    // The bodies carry no header, since ReadCameraSetBody starts behind it. The one with a zero
    // byte passes its length of 25 to std::string, because a plain C string would end at that
    // byte.
    const std::vector<std::string> bodies = {
        kTopBlock + kTopBlock,
        // Comments, deeper indents, continued lines and carriage returns
        // make the blocks copies.
        "CAMERA {\n# note\n  POSITION: 1 2 \\\n 3\n  ROTATION: 0 10 0 DEG\n      FOV_X: 40\n  FOV_Y: 30\n}\n",
        "CAMERA {\r\n  POSITION: 1 2 3\r\n  ROTATION: 0 10 0 DEG\r\n  FOV_X: 40\r\n  FOV_Y: 30\r\n}\r\n",
        "CAMERA {\n  POSITION: 1 2 3\n  FOV_X: 40\n  FOV_Y: 30\n" + frame + "}\n" + kTopBlock,
        // Errors: in a block, in the syntax, an unknown tag, a zero byte.
        kTopBlock + "CAMERA {\n  POSITION: 1 x 3\n}\n",
        kTopBlock + "CAMERA {\n  POSITION: 1 2 3\n",
        kTopBlock + "CAMERAS {\n}\n",
        kTopBlock + "CAMERA {\n  ROTATION_MATRIX {\n    1 0 0\n  }\n}\n",
        kTopBlock + std::string("CAMERA {\n  FOV_X: 4\0 0\n}\n", 25) + kTopBlock,
        kTopBlock + "CAMERA {\n  POSITION: 1 2 3\n  ROTATION: 0 0 0 DEG\n  FOV_X: 40 deg\n  FOV_Y: 30\n}\n",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        OwnedCameras cameras;
        RhCalibrationData inPlace;
        const bool inPlaceOk = ReadCameraSetBody(cameras, std::string_view(body), inPlace);
        // Taken and cleared here so that the messages of the stream below are gathered separately.
        const std::vector<std::string> inPlaceMessages = RtTest::messages(RtGlobalStatus);
        RtGlobalStatus.clear();
        std::istringstream in(body);
        RhCalibrationData streamed;
        EXPECT_EQ(ReadCameraSetBody(cameras, in, streamed), inPlaceOk);
        EXPECT_EQ(RtTest::messages(RtGlobalStatus), inPlaceMessages);
        // Compared for the failing bodies too, so both ways must leave the same data behind when
        // they stop at an error.
        EXPECT_TRUE(inPlace == streamed);
        RtGlobalStatus.clear();
    }
}

TEST_F(CameraSetFileTest, ReadingBackNumbersTheCamerasAndBuildsThemFor640By480)
{
    OwnedCameras cameras;
    fill(cameras, 3);
    // Ids out of order and with gaps, so that 1, 2, 3 after reading can only come from the
    // numbering of the file.
    cameras[0]->id = 4;
    cameras[1]->id = 9;
    cameras[2]->id = 2;
    // The three cameras cover a full image, a part of it and, for the last one, the region that
    // fill leaves. None of these regions is stored, nor is the name.
    cameras[0]->extras.imageRegion = RtFullImageRegion();
    cameras[1]->extras.imageRegion = RtImageRegion(10, 500, 20, 430);
    cameras[1]->extras.name = "named";
    cameras.writeCameraSet(file("set.csf").c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords());

    OwnedCameras read;
    read.readCameraSet(file("set.csf").c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << messages()[0];
    EXPECT_EQ(ids(read), (std::vector<int>{1, 2, 3}));

    const RhCalibrationData before = cameras.toCalibration(), after = read.toCalibration();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(read[i]->extras.imageRegion.isEmpty()) << i;
        EXPECT_TRUE(read[i]->extras.name.isNull()) << i;

        // The coefficients are those of the written pose and fields of view
        // over a 640 x 480 image, to the six digits written.
        CameraPoseParameters pose;
        // Takes the pose and fields of view from the original cameras; the coefficients rebuilt
        // from them in expected are what reading the file has to give.
        cameraPoseParameters(before, i, 640, 480, pose);
        RhCameraParams params;
        params.rotationMatrix = pose.pose.getRotation();
        params.translation = pose.pose.translation();
        params.fovX = pose.fovX;
        params.fovY = pose.fovY;
        RhCalibrationData expected;
        expected.setCameraCount(1);
        ASSERT_TRUE(setCameraFromParams(expected, 0, params));
        float scale = 0.0f;
        for (int j = 0; j < 11; ++j)
            scale = std::fmax(scale, std::fabs(expected.dlt[j][0]));
        // Six digits round a value by at most 5e-6 of itself, and the bound allows four times
        // that. It is relative to the largest coefficient, because a small one may be the
        // difference of larger terms: with a largest of 2 the bound is 4e-5.
        for (int j = 0; j < 11; ++j)
            EXPECT_NEAR(after.dlt[j][i], expected.dlt[j][0], 2e-5f * scale) << i << " L" << j + 1;
    }
}

TEST_F(CameraSetFileTest, HeaderVersions)
{
    const std::string body = kTopBlock;
    EXPECT_EQ(readIds("Korvo Studios Camera Set File\nv1.50\n" + body), std::vector<int>{1});
    EXPECT_FALSE(RtGlobalStatus.hasRecords());

    // The first header has a newer major version, the second a valid version but another kind of
    // file; either one must leave the collection as it was.
    for (const char* header : {"Korvo Studios Camera Set File\nv2.00\n",
                               "Korvo Studios Camera Parameters File\nv1.00\n"}) {
        RtGlobalStatus.clear();
        EXPECT_EQ(readIds(header + body), (std::vector<int>{40, 2})) << header;
        EXPECT_TRUE(RtGlobalStatus.newestIsError()) << header;
    }
}

TEST_F(CameraSetFileTest, RefusedFilesLeaveTheCollection)
{
    // The cause stands last in each list and the camera it belongs to first. Several bodies begin
    // with good blocks, to show that one bad part refuses the whole file. LI%sGHT must come back
    // unchanged in the message instead of being taken as a format.
    struct Case {
        std::string body;
        std::vector<std::string> messages;  // newest first
    } cases[] = {
        {kTopBlock + kTopBlock + "LIGHT {\n  ID: 1\n}\n", {"Unknown tag LIGHT."}},
        {kTopBlock + "LI%sGHT: 1\n", {"Unknown tag LI%sGHT."}},
        {"CAMERA {\n  ROTATION: 0 0 0 DEG\n  FOV_X: 60\n  FOV_Y: 40\n}\n",
         {"Error in camera 1\n", "No translation.\n"}},
        {kTopBlock + "CAMERA {\n  POSITION: 1 2 3\n  FOV_X: 60\n  FOV_Y: 40\n}\n",
         {"Error in camera 2\n", "No ROTATION or ROTATION_MATRIX specified."}},
        {kTopBlock + "CAMERA {\n  POSITION: 1 2 three\n}\n",
         {"Could not read camera 2\n",
          "3 values should have been specified for POSITION, but only 2 were actually specified.",
          "Invalid value specified for POSITION.", "Invalid floating point value."}},
        // Mended: out of range values give no camera of infinite coefficients.
        {"CAMERA {\n  POSITION: 1 2 3\n  ROTATION: 0 0 0 DEG\n  FOV_X: 180\n  FOV_Y: 40\n}\n",
         {"Error in camera 1\n", "Invalid value specified for FOV_X."}},
        {"CAMERA {\n  POSITION: 1 2 3\n  ROTATION: 0 0 0 DEG\n  CAMERA_APERTURE: 0 1 IN\n"
         "  FOCAL_LENGTH: 1 IN\n}\n",
         {"Error in camera 1\n", "Invalid value specified for CAMERA_APERTURE."}},
        // A value the block reader refuses, though it reads on.
        {"CAMERA {\n  POSITION: 1 2 3\n  ROTATION: 0 0 0 DEG\n  FOV_X: 40 deg\n  FOV_Y: 30\n}\n",
         {"Invalid value specified for FOV_X.", "Invalid floating point value."}},
        {kTopBlock + "CAMERA {\n  POSITION: 1 2 3 x\n  ROTATION: 0 0 0 DEG\n  FOV_X: 40\n  FOV_Y: 30\n}\n" +
             kTopBlock,
         {"Invalid value specified for POSITION.", "Invalid floating point value."}},
        // Mended: a huge frame id in a small file.
        {"CAMERA {\n  POSITION: 1 2 3\n  ROTATION: 0 0 0 DEG\n  FOV_X: 60\n  FOV_Y: 40\n"
         "  FRAME {\n    FRAME_ID: 2000000000\n    TRANSLATION: 1 2 3 IN\n    ROTATION: 0 0 0 DEG\n  }\n}\n",
         {"Error in camera 1\n", "Invalid frame id."}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, since the whole list of messages is compared.
        RtGlobalStatus.clear();
        EXPECT_EQ(readIds(kHeader + c.body), (std::vector<int>{40, 2})) << c.body;
        EXPECT_EQ(messages(), c.messages) << c.body;
    }

    // What is no regular file is refused at once.
    RtGlobalStatus.clear();
    EXPECT_EQ(readIdsAt(file("missing.csf")), (std::vector<int>{40, 2}));
    ASSERT_TRUE(RtGlobalStatus.newestIsError());
    // The messages run newest first, so back() is the first one recorded, the cause.
    EXPECT_EQ(messages().back(), "File does not exist.");

    // Opening a pipe for reading normally waits for a writer. None comes here, so a reader that
    // did not turn the pipe away could hang the test.
    const std::string fifo = file("fifo.csf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RtGlobalStatus.clear();
    EXPECT_EQ(readIdsAt(fifo), (std::vector<int>{40, 2}));
    const std::vector<std::string> m = messages();
    EXPECT_NE(std::find(m.begin(), m.end(), fifo + " is not a regular file."), m.end());
    RtGlobalStatus.clear();
    EXPECT_EQ(readIdsAt(dir.path()), (std::vector<int>{40, 2}));
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
}

TEST_F(CameraSetFileTest, FramesOfAllCamerasAreBoundedTogether)
{
    // Each camera stays below the bound; the cameras together do not.
    const int64_t half = RhMaxCalibrationFrames / 2 + 1;
    // A single frame with a high id is enough, as the bound goes by the id and not by the frames
    // listed. If the bound were 100, half would be 51: camera 1 fits, and camera 2 brings the
    // total to 102 and is refused.
    const std::string block = "CAMERA {\n  POSITION: 1 2 3\n  ROTATION: 0 0 0 DEG\n  FOV_X: 60\n"
                              "  FOV_Y: 40\n  FRAME {\n    FRAME_ID: " +
                              std::to_string(half) +
                              "\n    TRANSLATION: 1 2 3 IN\n    ROTATION: 0 0 0 DEG\n  }\n}\n";
    EXPECT_EQ(readIds(kHeader + block + block), (std::vector<int>{40, 2}));
    EXPECT_EQ(messages(), (std::vector<std::string>{"Error in camera 2\n", "Invalid frame id."}));
}

TEST_F(CameraSetFileTest, FailedSaveKeepsTheOldFile)
{
    // The %s and %d in the name must come back unchanged in the message and in the directory
    // listing.
    const std::string path = file("set%s%d.csf");
    RtTest::writeFile(path, "old set\n");
    // A mode that the usual umask of 022 would not give a new file, so finding it again below
    // shows that it was carried over.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    OwnedCameras cameras;
    fill(cameras, 5);

    // A file-size limit makes the write fail half way.
    {
        // The header has 36 bytes and a block about 180, so five cameras run past 300 bytes in the
        // second block. The scope lifts the limit again before the save that has to succeed.
        RtTest::FileSizeLimit limit(300);
        cameras.writeCameraSet(path.c_str());
    }
    const std::vector<std::string> m = messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], "Could not create " + path + ".");
    EXPECT_EQ(RtTest::readFile(path), "old set\n");
    // The old file must be the only entry: a failed save leaves no partial or temporary file
    // beside it.
    EXPECT_EQ(RtTest::entries(dir.path()), std::vector<std::string>{"set%s%d.csf"});

    // A save that succeeds keeps the mode.
    RtGlobalStatus.clear();
    cameras.writeCameraSet(path.c_str());
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(RtTest::readFile(path).compare(0, kHeader.size(), kHeader), 0);
    EXPECT_EQ(RtTest::entries(dir.path()), std::vector<std::string>{"set%s%d.csf"});
}

TEST_F(CameraSetFileTest, SaveReplacesALinkInsteadOfWritingThroughIt)
{
    RtTest::writeFile(file("victim"), "keep\n");
    // The set's path is a link to another file. Saving must put a regular file in place of the
    // link and leave the file it points to untouched.
    ASSERT_EQ(symlink(file("victim").c_str(), file("set.csf").c_str()), 0);
    OwnedCameras cameras;
    fill(cameras, 1);
    cameras.writeCameraSet(file("set.csf").c_str());
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_EQ(RtTest::readFile(file("victim")), "keep\n");
    struct stat st;
    // lstat looks at the path itself; stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(lstat(file("set.csf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(CameraSetFileTest, UnwritablePathWritesNothing)
{
    OwnedCameras cameras;
    fill(cameras, 1);
    // The directories do not exist. The save must fail with an error instead of creating them.
    const std::string path = file("no/such/dir.csf");
    cameras.writeCameraSet(path.c_str());
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_FALSE(RtTest::exists(path));
}

}  // namespace
