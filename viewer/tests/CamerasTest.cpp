/*
 * Runs a camera collection through its ways in and out: calibration files, camera parameter files,
 * camera sets, pasted copies and a camera taken from a view. The file tests write a small file or
 * fill a collection, call one operation, and then inspect the cameras, the files on disk and the
 * messages in RtGlobalStatus. That status is shared, so tests clear it between steps whose
 * messages must not mix. A second group stays off the disk and compares results bit for bit over
 * some three thousand coefficient sets, first against a plain reference decomposition and then
 * between two conversion routes.
 */
#include "viewer/Cameras.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtSvd.h"
#include "base/tests/RtTestSupport.h"
#include "calib/RhCalFile.h"
#include "calib/RhCameraParams.h"
#include "calib/RhDlt.h"
#include "viewer/CameraParamsConversion.h"
#include "viewer/tests/CamerasTestSupport.h"

namespace {

const double kPi = 3.141592653589793;

using ViewerTest::OwnedCameras;

const RtDArray<float> kTop = ViewerTest::topCamera();

class CamerasTest : public ViewerTest::FileTest {
protected:
    // Cameras with these ids, each the top camera moved sideways by its
    // position.
    static void fill(Cameras& cameras, const std::vector<int>& ids)
    {
        // The cameras are made by the collection itself, so they belong to it as loaded ones do.
        // Ids are written last because setFromCalibration numbers the cameras from 1. Writing them
        // directly also lets a test have gaps, negative ids or duplicates, and an empty list gives
        // an empty collection.
        RhCalibrationData calibration;
        calibration.setCameraCount(int(ids.size()));
        for (int i = 0; i < calibration.cameraCount; ++i)
            calibration.setDlt(i, kTop);
        cameras.setFromCalibration(calibration);
        int i = 0;
        for (int id : ids) {
            // The setter rebuilds the coefficients, so the cameras differ in dlt as well as in
            // pose: camera 0 stays at x = 0, camera 1 goes to x = 100.
            cameras[i]->setTranslation(RtPoint(100.0f * i, 0, 500));
            cameras[i]->id = id;
            ++i;
        }
    }

    static std::vector<int> ids(const Cameras& cameras)
    {
        std::vector<int> out;
        for (int i = 0; i < cameras.count; ++i)
            out.push_back(cameras[i]->id);
        return out;
    }
};

TEST_F(CamerasTest, LoadingACalibrationNumbersTheCameras)
{
    RtTest::writeFile(file("three.cal"),
                      "Ryn Camera Calibration File\nv1.00\n"
                      "CAMERA {\n  NAME: left\n  DLT {\n    0.512 0 0 0 0 0.512 0 0 0 0 -0.002\n  }\n"
                      "  IMAGE_REGION {\n    LEFT_EDGE_X: 10\n    RIGHT_EDGE_X: 500\n"
                      "    TOP_EDGE_Y: 20\n    BOTTOM_EDGE_Y: 430\n  }\n}\n"
                      "CAMERA {\n  NAME: middle\n  DLT {\n    0.5 0 0 1 0 0.5 0 0 0 0 -0.002\n  }\n}\n"
                      "CAMERA {\n  DLT {\n    0 0 0 0 0 0 0 0 0 0 0\n  }\n  K: 0.2\n}\n");
    // The collection starts with ids 7 and 8 to show that loading replaces the old cameras and
    // numbers the new ones from 1 in file order. The third camera has zero coefficients but still
    // takes a place and a number.
    OwnedCameras cameras;
    fill(cameras, {7, 8});
    cameras.loadCalibration(file("three.cal").c_str());
    // The streamed message is evaluated only when the assertion fails, so messages()[0] is not
    // reached with an empty list.
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << messages()[0];
    EXPECT_EQ(ids(cameras), (std::vector<int>{1, 2, 3}));
    EXPECT_STREQ(cameras[0]->extras.name.c_str(), "left");
    EXPECT_STREQ(cameras[1]->extras.name.c_str(), "middle");
    EXPECT_TRUE(cameras[2]->extras.name.isNull());
    EXPECT_TRUE(cameras[0]->extras.imageRegion == RtImageRegion(10, 500, 20, 430));
    EXPECT_TRUE(cameras[1]->extras.imageRegion.isEmpty());
    EXPECT_EQ(cameras[2]->extras.k, 0.2f);
    EXPECT_EQ(cameras[1]->dlt[3], 1.0f);
    // The fourth coefficient counts ten times: the x row 0.5 * x + 10 * 1 vanishes at x = -20,
    // which is the camera's position.
    EXPECT_NEAR(cameras[1]->position.x, -20.0f, 1e-3f);
    EXPECT_TRUE(cameras[0]->isValid());
    EXPECT_FALSE(cameras[2]->isValid());
}

TEST_F(CamerasTest, FailedLoadLeavesTheCollectionEmpty)
{
    // One file exists but has the wrong heading, the other does not exist. Both must end in an
    // error and drop the two cameras held before, unlike importCameraParams, which keeps them on
    // failure.
    RtTest::writeFile(file("bad.cal"), "Something else\nv1.00\n");
    for (std::string path : {file("bad.cal"), file("missing.cal")}) {
        RtGlobalStatus.clear();
        OwnedCameras cameras;
        fill(cameras, {1, 2});
        cameras.loadCalibration(path.c_str());
        EXPECT_TRUE(RtGlobalStatus.newestIsError()) << path;
        EXPECT_EQ(cameras.count, 0) << path;
    }
}

TEST_F(CamerasTest, SavingClearsInvalidCamerasAndKeepsKAlone)
{
    OwnedCameras cameras;
    fill(cameras, {1, 2, 3});
    // Camera 2 has no coefficients but a name and a region.
    cameras[1]->dlt.fill(0.0f);
    cameras[1]->extras.name = "lost";
    cameras[1]->extras.imageRegion = RtImageRegion(1, 2, 3, 4);
    // Camera 3 has k and a fuller distortion.
    cameras[2]->extras.k = 0.2f;
    cameras[2]->extras.distortion.radial2 = 0.5f;
    cameras[2]->extras.distortion.centerX = 100.0f;
    cameras[0]->extras.distortion.radial2 = 0.25f;

    cameras.saveCalibration(file("saved.cal").c_str());
    // Each camera that loses something says so, the first shown first.
    EXPECT_EQ(messages(), (std::vector<std::string>{"Camera 2 (lost): name and image region are not saved.",
                                                    "Camera 3: distortion is not saved."}));
    // Losing a name, a region or a distortion is a warning: the file is still written.
    EXPECT_FALSE(RtGlobalStatus.newestIsError());
    RtGlobalStatus.clear();
    RhCalFile_t saved;
    saved.read(file("saved.cal").c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    // The invalid camera keeps its slot in the file, so the cameras after it do not move up and
    // change their numbers on loading.
    ASSERT_EQ(saved.cameraCount, 3);
    EXPECT_TRUE(saved.isCalibrated(0));
    // Camera 1 was given no k, so its full distortion is written. Camera 3 has both, and there k
    // wins.
    EXPECT_EQ(saved.extras[0].distortion.radial2, 0.25f);
    EXPECT_FALSE(saved.isCalibrated(1));
    EXPECT_TRUE(saved.extras[1].name.isNull());
    EXPECT_TRUE(saved.extras[1].imageRegion.isEmpty());
    EXPECT_EQ(saved.extras[2].k, 0.2f);
    // The file holds K alone, which reads as radial1.
    RhCalibrationData read;
    read.read(file("saved.cal").c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_TRUE(read.extras[2].distortion == RtLensDistortion(0.2f));
    EXPECT_EQ(read.extras[0].distortion.radial2, 0.25f);
    for (int j = 0; j < 11; ++j)
        EXPECT_EQ(saved.dlt[j][0], cameras[0]->dlt[j]);
}

TEST_F(CamerasTest, InsertedCopiesGetFreeIds)
{
    // A pasted camera keeps its id if that is free, and otherwise takes the lowest free id from 1
    // up. Pasting 7 and 7 into an empty collection gives 7, then 1 and not 8. With -4 and -2
    // present, a second -2 becomes 1, so negative ids do not pull the search below 1.
    struct Case {
        std::vector<int> present;
        int position;
        std::vector<int> pasted;
        std::vector<int> after;
        std::vector<int> inserted;
    } cases[] = {
        {{1, 2, 3}, 3, {2, 5}, {1, 2, 3, 4, 5}, {4, 5}},
        {{}, 0, {7, 7}, {7, 1}, {7, 1}},
        {{1, 2, 3}, 1, {1, 2}, {1, 4, 5, 2, 3}, {4, 5}},
        {{-4, -2}, 2, {-2}, {-4, -2, 1}, {1}},
        {{9, 3}, 0, {4}, {4, 9, 3}, {4}},
    };
    for (const Case& c : cases) {
        OwnedCameras cameras, source;
        fill(cameras, c.present);
        fill(source, c.pasted);
        const RtDArray<Camera*> inserted = cameras.insertCopies(c.position, source);
        EXPECT_EQ(ids(cameras), c.after);
        std::vector<int> got;
        for (int i = 0; i < inserted.count; ++i) {
            got.push_back(inserted[i]->id);
            // The returned pointers are the collection's own cameras, in order from the insert
            // position. They must differ from the source's, since both collections own their
            // cameras.
            EXPECT_EQ(inserted[i], cameras[c.position + i]);
            EXPECT_NE(inserted[i], source[i]);
            EXPECT_TRUE(inserted[i]->pose == source[i]->pose);
        }
        EXPECT_EQ(got, c.inserted);
    }

    // A collection pasted into itself, and past its end.
    OwnedCameras cameras;
    fill(cameras, {1, 2});
    // Source and target are the same object here, so the copying must stop at the two cameras
    // present at the start, although the collection grows meanwhile.
    cameras.appendCopies(cameras);
    EXPECT_EQ(ids(cameras), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(cameras[2]->pose == cameras[0]->pose);
    OwnedCameras one;
    fill(one, {1});
    // A position past the end means the end. The pasted id 1 is taken, as are 2 to 4, so the copy
    // gets 5.
    cameras.insertCopies(99, one);
    EXPECT_EQ(ids(cameras), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(CamerasTest, ImportedCameraParamsTakeTheirRegionFromTheFilm)
{
    const std::string head = "Korvo Studios Camera Parameters File\nv1.00\n"
                             "POSITION: 10 20 300\nROTATION: 0 0 0 DEG\n";
    // The file states no usable pixel size, so the region's shape has to come from the film. Two
    // fields of view give tan(30) / tan(20) = 1.586, and an aperture of 1 by 2 gives 0.5. Without
    // an IMAGE_SIZE line there is no region at all.
    struct Case {
        const char* values;
        float ratio;  // width over height of the region; 0 for none
    } cases[] = {
        {"IMAGE_SIZE: 0 0\nFOV_X: 60\nFOV_Y: 40\n",
         float(std::tan(30 * kPi / 180) / std::tan(20 * kPi / 180))},
        {"IMAGE_SIZE: 0 0\nCAMERA_APERTURE: 1 2 IN\nFOCAL_LENGTH: 1 IN\n", 0.5f},
        {"FOV_X: 60\nFOV_Y: 40\n", 0.0f},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RtTest::writeFile(file("in.cpf"), head + c.values);
        OwnedCameras cameras;
        // Importing replaces these two cameras with a single one numbered 1.
        fill(cameras, {4, 5});
        cameras.importCameraParams(file("in.cpf").c_str());
        ASSERT_FALSE(RtGlobalStatus.hasRecords()) << c.values;
        ASSERT_EQ(ids(cameras), std::vector<int>{1}) << c.values;
        const RtImageRegion& r = cameras[0]->extras.imageRegion;
        if (c.ratio == 0.0f) {
            EXPECT_TRUE(r.isEmpty());
            continue;
        }
        const float w = r.rightEdgeX - r.leftEdgeX, h = r.bottomEdgeY - r.topEdgeY;
        // The longer side spans 512 units and the other follows from the ratio: 512 by about 323
        // in the first case, 256 by 512 in the second.
        EXPECT_FLOAT_EQ(std::fmax(w, h), 512.0f) << c.values;
        EXPECT_NEAR(w / h, c.ratio, 1e-5f) << c.values;
        EXPECT_NEAR(cameras[0]->position.z, 300.0f, 1e-2f);
    }

    // A refused file leaves the collection as it was.
    RtGlobalStatus.clear();
    // A negative width is refused before the collection is touched, so ids 4 and 5 survive.
    RtTest::writeFile(file("in.cpf"), head + "IMAGE_SIZE: -1 480\nFOV_X: 60\nFOV_Y: 40\n");
    OwnedCameras cameras;
    fill(cameras, {4, 5});
    cameras.importCameraParams(file("in.cpf").c_str());
    EXPECT_EQ(messages(), std::vector<std::string>{"Invalid image size."});
    EXPECT_EQ(ids(cameras), (std::vector<int>{4, 5}));
}

TEST_F(CamerasTest, ExportedCameraParams)
{
    OwnedCameras cameras;
    fill(cameras, {1, 2});
    cameras[0]->setRotationAngles(RtPoint(10, -20, 30));
    cameras[0]->extras.imageRegion = RtFullImageRegion();
    // Camera 0 has a region and camera 1 has none. Both must give the same set of keys, with the
    // image size written as 0 0.
    for (int index = 0; index < 2; ++index) {
        RtGlobalStatus.clear();
        cameras.exportCameraParams(file("out.cpf").c_str(), index);
        ASSERT_FALSE(RtGlobalStatus.hasRecords());
        const std::string text = RtTest::readFile(file("out.cpf"));
        EXPECT_NE(text.find("IMAGE_SIZE: 0 0\n"), std::string::npos) << text;
        EXPECT_NE(text.find("ROTATION_ORDER: XYZ\n"), std::string::npos) << text;
        for (const char* key : {"TRANSLATION: ", "ROTATION: ", "FOV_X: ", "FOV_Y: "})
            EXPECT_NE(text.find(key), std::string::npos) << key;
        // The file gives fields of view in place of focal length and aperture. Searching for nan
        // and inf catches a number that went wrong in the computation.
        for (const char* key : {"FOCAL_LENGTH", "CAMERA_APERTURE", "nan", "inf"})
            EXPECT_EQ(text.find(key), std::string::npos) << key << "\n" << text;
    }

    // A camera whose region is centred on the principal point comes back
    // as it was.
    cameras.exportCameraParams(file("out.cpf").c_str(), 0);
    OwnedCameras again;
    again.importCameraParams(file("out.cpf").c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    const RhCameraProperties was = ComputeCameraProperties(*cameras[0]).get();
    const RhCameraProperties is = ComputeCameraProperties(*again[0]).get();
    EXPECT_NEAR(is.position.x, was.position.x, 1e-2f);
    EXPECT_NEAR(is.position.z, was.position.z, 1e-2f);
    EXPECT_NEAR(is.rotation.x, 10.0f, 1e-3f);
    EXPECT_NEAR(is.rotation.y, -20.0f, 1e-3f);
    EXPECT_NEAR(is.rotation.z, 30.0f, 1e-3f);
    EXPECT_NEAR(is.fovX, 90.0f, 1e-3f);
    EXPECT_NEAR(is.fovY, 90.0f, 1e-3f);

    // Without a region the fields of view are those of 640 x 480: between
    // the rays through the middles of the side edges, which lie 36 units
    // above the principal point.
    RhCameraParams back;
    cameras.exportCameraParams(file("out.cpf").c_str(), 1);
    back.read(file("out.cpf").c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    // The expected values come from the calibration route, which works in radians like the values
    // read from the file, while ComputeCameraProperties above gives degrees.
    CameraPoseParameters expected;
    cameraPoseParameters(cameras.toCalibration(), 1, 640, 480, expected);
    EXPECT_NEAR(back.fovX.get(), expected.fovX, 1e-5f);
    EXPECT_NEAR(back.fovY.get(), expected.fovY, 1e-5f);
    // With the focal length 256 and the edge middles 36 off the axis, the half angle is atan(256 /
    // sqrt(256 * 256 + 36 * 36)) = atan(0.990), so the field falls a little short of 90 degrees.
    EXPECT_NEAR(back.fovX.get() * 180 / kPi, 89.43, 1e-2);
}

// The studio sample with its second camera unsolved, as a calibration
// gives a camera it could not solve: eleven zero coefficients.
const char* const kStudioUnsolved =
    "Ryn Camera Calibration File\nv1.00\n"
    "CAMERA {\n  NAME: north\n  DLT {\n"
    "    1.246922 0 0 0 0 0.3212851 1.204819 -4.819277 0 0.003012048 -0.0008032129\n  }\n"
    "  IMAGE_REGION {\n    LEFT_EDGE_X: 0\n    RIGHT_EDGE_X: 512\n    TOP_EDGE_Y: 0\n    BOTTOM_EDGE_Y: 440\n  }\n}\n"
    "CAMERA {\n  NAME: corner\n  DLT {\n    0 0 0 0 0 0 0 0 0 0 0\n  }\n}\n";

// What the camera set holds of the north camera.
const char* const kNorthSet =
    "Korvo Studios Camera Set File\nv1.00\n"
    "CAMERA {\n  ID: 1\n  POSITION: 0 -300 120\n  ROTATION_MATRIX {\n    1 0 0\n"
    "    -0 0.190347 0.981717\n    -0 -0.981717 0.190347\n  }\n  ROTATION: 79.027 0 0 DEG\n"
    "  ROTATION_ORDER: XYZ\n  ASPECT_RATIO: 1.16617\n  FOV_X: 65.0288\n  FOV_Y: 57.3217\n}\n";

TEST_F(CamerasTest, AnUnsolvedCameraSpoilsNoFile)
{
    RtTest::writeFile(file("studio.cal"), kStudioUnsolved);
    OwnedCameras cameras;
    cameras.loadCalibration(file("studio.cal").c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    ASSERT_EQ(cameras.count, 2);

    // The set leaves out the unsolved camera and warns about it, instead of refusing the whole
    // file as a single-camera export does.
    cameras.writeCameraSet(file("studio.csf").c_str());
    EXPECT_EQ(RtTest::recorded(RtGlobalStatus),
              std::vector<std::string>{"W:Camera 2 (corner) has no valid calibration and was not written."});
    // The text must match character for character. Its position, 0 -300 120, is the point where
    // the coefficients' denominator vanishes: 0.003012048 * -300 - 0.0008032129 * 120 + 1 = 0.
    EXPECT_EQ(RtTest::readFile(file("studio.csf")), kNorthSet);
    RtGlobalStatus.clear();
    OwnedCameras set;
    set.readCameraSet(file("studio.csf").c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << messages()[0];
    ASSERT_EQ(set.count, 1);
    EXPECT_EQ(set[0]->id, 1);
    // The camera read is the north camera as the set describes it, to the
    // six digits written.
    CameraPoseParameters was, is;
    cameraPoseParameters(cameras.toCalibration(), 0, 640, 480, was);
    cameraPoseParameters(set.toCalibration(), 0, 640, 480, is);
    // Rows 0 to 2 are the rotation, with entries up to 1, and row 3 is the translation, in the
    // hundreds. Six written digits leave a far larger absolute error in the latter, hence two
    // tolerances.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(is.pose(r, c), was.pose(r, c), r == 3 ? 2e-3f : 2e-6f) << r << c;
    EXPECT_NEAR(is.fovX, was.fovX, 1e-6f);
    EXPECT_NEAR(is.fovY, was.fovY, 1e-6f);

    // One target exists already and the other does not. A refused export must neither change the
    // first nor create the second.
    RtTest::writeFile(file("corner.cpf"), "old\n");
    for (const std::string& path : {file("corner.cpf"), file("new.cpf")}) {
        RtGlobalStatus.clear();
        cameras.exportCameraParams(path.c_str(), 1);
        EXPECT_EQ(messages(),
                  std::vector<std::string>{"Camera 2 (corner) has no valid calibration; its parameters were not exported."});
    }
    EXPECT_EQ(RtTest::readFile(file("corner.cpf")), "old\n");
    EXPECT_FALSE(RtTest::exists(file("new.cpf")));
    // The exact listing also shows that no temporary file is left behind.
    EXPECT_EQ(RtTest::entries(dir.path()), (std::vector<std::string>{"corner.cpf", "studio.cal", "studio.csf"}));
}

// A camera whose values a file cannot hold refuses the export or the save
// that would write them, and the old file stays; whatever is written reads
// back.
TEST_F(CamerasTest, ValuesTheReadersRefuseAreNeverWritten)
{
    // Export and save refuse for different reasons. An export needs a pose and a field of view, so
    // a NaN in k or the distortion does not stop it, but a NaN region edge does. A save needs
    // finite values, so 1e20 passes even though no pose comes of it. Eleven zeros are saved as a
    // cleared slot, with a warning for the lost name.
    struct Case {
        const char* what;
        void (*spoil)(Camera&);
        bool exported;
        bool saved;
        std::vector<std::string> savedWarnings;
    } cases[] = {
        // The cleared slot keeps no name.
        {"eleven zeros", [](Camera& c) { c.dlt.fill(0.0f); }, false, true, {"W:Camera 5 (east%d): name is not saved."}},
        {"a NaN coefficient", [](Camera& c) { c.dlt[4] = NAN; }, false, false, {}},
        {"an infinite coefficient", [](Camera& c) { c.dlt[3] = -INFINITY; }, false, false, {}},
        // Finite, but no pose comes of it.
        {"a huge coefficient", [](Camera& c) { c.dlt[1] = 1e20f; }, false, true, {}},
        {"a NaN k", [](Camera& c) { c.extras.k = NAN; }, true, false, {}},
        {"a NaN distortion", [](Camera& c) { c.extras.distortion.centerY = NAN; }, true, false, {}},
        {"a NaN region edge", [](Camera& c) { c.extras.imageRegion.rightEdgeX = NAN; }, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RtGlobalStatus.clear();
        OwnedCameras cameras;
        fill(cameras, {3, 5});
        // The percent sign in the name shows that names reach the messages as plain text and not
        // as part of a format. The messages also use the id, 5, and not the position, 1.
        cameras[1]->extras.name = "east%d";
        c.spoil(*cameras[1]);
        // Known old content makes an untouched file distinguishable from a rewritten one.
        RtTest::writeFile(file("out.cpf"), "old\n");
        RtTest::writeFile(file("out.cal"), "old\n");

        cameras.exportCameraParams(file("out.cpf").c_str(), 1);
        if (c.exported) {
            EXPECT_FALSE(RtGlobalStatus.hasRecords());
            OwnedCameras back;
            back.importCameraParams(file("out.cpf").c_str());
            EXPECT_FALSE(RtGlobalStatus.hasRecords()) << messages()[0];
            EXPECT_EQ(back.count, 1);
        } else {
            EXPECT_EQ(messages(), std::vector<std::string>{
                                      "Camera 5 (east%d) has no valid calibration; its parameters were not exported."});
            EXPECT_EQ(RtTest::readFile(file("out.cpf")), "old\n");
        }

        RtGlobalStatus.clear();
        cameras.saveCalibration(file("out.cal").c_str());
        if (c.saved) {
            // Huge coefficients give no warning. Reading back must then succeed with both cameras
            // present, so a file that was written can be loaded.
            EXPECT_EQ(RtTest::recorded(RtGlobalStatus), c.savedWarnings);
            RtGlobalStatus.clear();
            OwnedCameras back;
            back.loadCalibration(file("out.cal").c_str());
            EXPECT_FALSE(RtGlobalStatus.hasRecords()) << messages()[0];
            EXPECT_EQ(back.count, 2);
        } else {
            EXPECT_EQ(messages(), std::vector<std::string>{
                                      "Camera 5 (east%d) has values that are not finite; the calibration was not saved."});
            EXPECT_EQ(RtTest::readFile(file("out.cal")), "old\n");
        }
        EXPECT_EQ(RtTest::entries(dir.path()), (std::vector<std::string>{"out.cal", "out.cpf"}));
    }

    // No camera at the position: an error, not a crash.
    RtGlobalStatus.clear();
    OwnedCameras cameras;
    fill(cameras, {1});
    // With one camera present, -1 and 1 are the positions just outside either end.
    for (int index : {-1, 1}) {
        cameras.exportCameraParams(file("none.cpf").c_str(), index);
        EXPECT_TRUE(RtGlobalStatus.newestIsError()) << index;
    }
    EXPECT_FALSE(RtTest::exists(file("none.cpf")));
}

TEST_F(CamerasTest, CameraFromTheViewSeesFortyFiveDegrees)
{
    OwnedCameras cameras;
    fill(cameras, {3, 1});
    // The view is both turned and moved, so that a swapped or dropped part of its transform would
    // show.
    const RtCoordSystem view(AnglesToRotation(RtPoint(-30, 45, 0)), RtPoint(200, 150, 400));
    cameras.addCameraFromView(view);
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    // The new camera goes last with id 4, one more than the largest id. The lowest free id would
    // be 2, so the numbering differs from that of insertCopies.
    ASSERT_EQ(ids(cameras), (std::vector<int>{3, 1, 1 + 3}));
    const Camera& c = *cameras[2];
    EXPECT_TRUE(c.extras.imageRegion == RtImageRegionForImageSize(512, 512));
    const RhCameraProperties p = ComputeCameraProperties(c).get();
    EXPECT_NEAR(p.fovX, 45.0f, 1e-3f);
    EXPECT_NEAR(p.fovY, 45.0f, 1e-3f);
    EXPECT_NEAR(p.position.x, 200.0f, 1e-2f);
    EXPECT_NEAR(p.position.y, 150.0f, 1e-2f);
    EXPECT_NEAR(p.position.z, 400.0f, 1e-2f);
    EXPECT_TRUE(c.pose.getRotation().equals(view.getRotation()));

    OwnedCameras none;
    none.addCameraFromView(view);
    EXPECT_EQ(ids(none), std::vector<int>{1});
}

}  // namespace

namespace {

// Comparing bytes is stricter than == for signed zeros, as 0 and -0 differ, and looser for NaN,
// which matches itself when the bits are the same. The lists below include a NaN, so == could not
// be used.
bool sameBits(const float* a, const float* b, int n)
{
    return std::memcmp(a, b, sizeof(float) * size_t(n)) == 0;
}

bool sameBits(const RtPoint& a, const RtPoint& b)
{
    // Copying the three members into arrays avoids relying on how RtPoint lays them out in memory.
    const float x[3] = {a.x, a.y, a.z};
    const float y[3] = {b.x, b.y, b.z};
    return sameBits(x, y, 3);
}

// The decomposition as it was first written: the whole decomposition of -P
// whenever the camera comes out looking along +z.
DltDecomposition decomposeTwice(const RtDArray<float>& c)
{
    // The eleven coefficients with a 1 as the twelfth element form the 3 by 4 projection. L4 and
    // L8 are multiplied by 10, which undoes the division by 10 in DltFromProjection.
    float P[3][4] = {
        {c[0], c[1], c[2], 10.0f * c[3]},
        {c[4], c[5], c[6], 10.0f * c[7]},
        {c[8], c[9], c[10], 1.0f},
    };
    DltDecomposition d;
    RtDecomposeProjection(P, d.intrinsicMatrix, d.extrinsic);
    // P and -P describe the same projection, so turning the signs changes the factors but not the
    // image. A NaN here compares false and skips the second run.
    if (d.intrinsicMatrix[2][2] > 0.0f) {
        for (auto& row : P)
            for (float& v : row)
                v = -v;
        RtDecomposeProjection(P, d.intrinsicMatrix, d.extrinsic);
    }
    // The intrinsic matrix is known only up to a factor, so it is scaled to make its last element
    // -1. With 0.5 there, s is -2.
    const float s = -1.0f / d.intrinsicMatrix[2][2];
    for (auto& row : d.intrinsicMatrix)
        for (float& v : row)
            v *= s;
    // Multiplying by a rounded reciprocal may miss -1 by a bit, so the exact value is stored.
    d.intrinsicMatrix[2][2] = -1.0f;
    return d;
}

// Coefficients of many kinds: from poses facing either way, raw random
// ones, degenerate rows, zeros and a NaN.
std::vector<RtDArray<float>> variedCoefficients()
{
    std::vector<RtDArray<float>> out;
    // A fixed seed repeats the same sequence in each run, so a failing index can be looked up
    // again.
    uint32_t seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps by definition. The upper 24 bits fit a float exactly, and the
        // scaling maps them to -1 up to but not including 1.
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24) * 2.0f - 1.0f;
    };
    for (int i = 0; i < 3000; ++i) {
        RtDArray<float> c;
        c.resizeFill(11, 0.0f);
        // One set in three comes from a real pose and the others are raw numbers. Among the posed
        // ones, the sign of the last element of K alternates with i, so both facings occur.
        if (i % 3 == 0) {
            const RtRotMatrix R = AnglesToRotation(RtPoint(180.0f * next(), 90.0f * next(), 180.0f * next()));
            RtCoordSystem pose;
            pose.setRotation(R);
            pose.setTranslation(RtPoint(500.0f * next(), 500.0f * next(), 500.0f * next()));
            // The focal length stays between 100 and 500, clear of zero, which would make K
            // singular.
            const float f = 300.0f + 200.0f * next();
            const float K[3][3] = {{-f, 3.0f * next(), 20.0f * next()},
                                   {0.0f, -f * (1.0f + 0.1f * next()), 20.0f * next()},
                                   {0.0f, 0.0f, i % 2 ? -1.0f : 1.0f}};
            c = DltFromPose(pose, K);
        } else {
            for (int j = 0; j < 11; ++j)
                c[j] = next() * (j == 3 || j == 7 ? 50.0f : 1.0f);
        }
        out.push_back(c);
    }
    RtDArray<float> rankTwo = kTop;
    // Clearing the last three coefficients leaves the third row as 0 0 0 1, so the left 3 by 3
    // part no longer has full rank.
    rankTwo[8] = rankTwo[9] = rankTwo[10] = 0.0f;
    out.push_back(rankTwo);
    RtDArray<float> zero;
    zero.resizeFill(11, 0.0f);
    out.push_back(zero);
    RtDArray<float> withNan = kTop;
    withNan[4] = std::nanf("");
    out.push_back(withNan);
    return out;
}

} // namespace

TEST(CameraDecompositionTest, SignTurnGivesTheBitsOfTheSecondDecomposition)
{
    // Counts the inputs whose first decomposition has a positive last element. Without it, the
    // test could pass on inputs that never need the sign turn.
    int turned = 0;
    for (const RtDArray<float>& c : variedCoefficients()) {
        const DltDecomposition want = decomposeTwice(c);
        const DltDecomposition got = DecomposeDlt(c);
        EXPECT_TRUE(sameBits(&want.intrinsicMatrix[0][0], &got.intrinsicMatrix[0][0], 9));
        EXPECT_TRUE(sameBits(&want.extrinsic[0][0], &got.extrinsic[0][0], 12));
        float P[3][4] = {{c[0], c[1], c[2], 10.0f * c[3]}, {c[4], c[5], c[6], 10.0f * c[7]}, {c[8], c[9], c[10], 1.0f}};
        float K[3][3], Rt[3][4];
        // DecomposeDlt does not tell which way it went, so the plain decomposition is run again on
        // the same P. The comparison adds 1 or 0.
        RtDecomposeProjection(P, K, Rt);
        turned += K[2][2] > 0.0f;
    }
    // Both ways are taken.
    EXPECT_GT(turned, 500);
    EXPECT_LT(turned, 2500);
}

TEST(CamerasConversionTest, CalibrationGivesTheCamerasOfItsFileAsACameraSet)
{
    const std::vector<RtDArray<float>> coefficients = variedCoefficients();
    RhCalibrationData calibration;
    calibration.setCameraCount(int(coefficients.size()));
    // The steps 4, 5, 7 and 9 share no factor, so the extras occur in many combinations. Camera
    // 36, for example, gets k = 0.001, a region with its top edge at 1, and the name cam36.
    for (int i = 0; i < calibration.cameraCount; ++i) {
        calibration.setDlt(i, coefficients[size_t(i)]);
        calibration.extras[i].k = 0.001f * float(i % 5);
        if (i % 4 == 0)
            calibration.extras[i].imageRegion = RtImageRegion(0.0f, 640.0f, float(i % 7), 480.0f);
        if (i % 9 == 0)
            calibration.extras[i].name = RtStr("cam") + RtStr(std::to_string(i).c_str());
    }
    // A camera with frames has its base coefficients converted.
    calibration.frames[1].append(RtDArray<float>(kTop));

    OwnedCameras direct;
    direct.setFromCalibration(calibration);
    RhDlt_t set;
    {
        // The file object ends with this block, so the set must hold its own data by the time the
        // cameras are made from it.
        RhCalFile_t file;
        calibration.toCalFile(file);
        set.setFromCalFile(file);
    }
    OwnedCameras throughSet;
    throughSet.setFromDlt(set);

    ASSERT_EQ(direct.count, throughSet.count);
    for (int i = 0; i < direct.count; ++i) {
        const Camera& a = *direct[i];
        const Camera& b = *throughSet[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(a.id, b.id);
        // The counts must agree first, as the byte comparison below reads a.dlt.count floats from
        // both arrays.
        ASSERT_EQ(a.dlt.count, b.dlt.count);
        EXPECT_TRUE(sameBits(a.dlt.data, b.dlt.data, a.dlt.count));
        EXPECT_TRUE(sameBits(a.position, b.position));
        EXPECT_TRUE(sameBits(a.xAxis, b.xAxis));
        EXPECT_TRUE(sameBits(a.yAxis, b.yAxis));
        EXPECT_TRUE(sameBits(a.lookPoint, b.lookPoint));
        // The matrices are compared whole, all 16 floats, because an equal position and equal
        // angles could still hide a difference in the last bits.
        EXPECT_TRUE(sameBits(a.pose.m, b.pose.m, 16));
        EXPECT_TRUE(sameBits(a.rotationAngles, b.rotationAngles));
        EXPECT_TRUE(a.extras == b.extras);
        // Name and region get checks of their own, so a failure shows which part differs.
        EXPECT_EQ(a.extras.name, b.extras.name);
        EXPECT_TRUE(a.extras.imageRegion == b.extras.imageRegion);
    }

    OwnedCameras none;
    // A default calibration has no cameras and must give an empty collection.
    none.setFromCalibration(RhCalibrationData());
    EXPECT_EQ(none.count, 0);
}
