#include "viewer/CameraGlyphs.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagScene.h"
#include "model/RaBodyPose.h"
#include "model/RaMapping.h"
#include "model/RaMaterial.h"
#include "model/RaModel.h"
#include "model/RaMotion.h"
#include "model/RaPolygon.h"
#include "viewer/Cameras.h"
#include "viewer/tests/CamerasTestSupport.h"

namespace {

using ViewerTest::OwnedCameras;

class Scene : public RagScene
{
public:
    void toolkitDraw(RgGLConfig*, RagSceneOverlayCallback, void*) override {}
};

// Counts the GL brackets a rebuild opens and closes.
class View : public RagSceneViewInterface
{
public:
    explicit View(RagScene* s) : scene_(s) {}
    void viewport(int& x0, int& x1, int& y0, int& y1) override { x0 = 0, x1 = 639, y0 = 0, y1 = 479; }
    void beginGL() override { ++begins; }
    void endGL() override { ++ends; }
    RagAnim* scene() override { return scene_; }
    int begins = 0, ends = 0;

private:
    RagScene* scene_;
};

// Copies of the top camera (at (0, 0, 500) looking down z) with the given
// ids, turned and moved a little each so that every pose differs; ids of 0
// make a camera of zero coefficients.
void makeCameras(Cameras& cameras, const std::vector<int>& ids)
{
    RhCalibrationData calibration;
    calibration.setCameraCount(int(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] != 0)
            calibration.setDlt(int(i), ViewerTest::topCamera());
    cameras.setFromCalibration(calibration);
    for (int i = 0; i < cameras.count; ++i) {
        Camera& c = *cameras[i];
        c.id = ids[i] != 0 ? ids[i] : 100 + i;
        if (c.isValid()) {
            c.setRotationAngles(RtPoint(10.0f * i, -20.0f + 5 * i, 30.0f));
            c.setTranslation(RtPoint(40.0f * i, -15.0f, 450.0f + 10 * i));
        }
    }
}

void expectPoseNear(const RtCoordSystem& actual, const RtCoordSystem& expected)
{
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(actual.m[k], expected.m[k], 2e-3f * std::max(1.0f, std::fabs(expected.m[k]))) << k;
}

class CameraGlyphs : public ::testing::Test
{
protected:
    void SetUp() override { InitEmptyAnimation(scene); }
    void TearDown() override { FreeAnimationData(scene); }

    Scene scene;
    View view{&scene};
    OwnedCameras cameras;
};

} // namespace

TEST_F(CameraGlyphs, EmptyAnimationHasTheRootAnEmptyMappingAndOneEmptyFrame)
{
    ASSERT_TRUE(scene.model() && scene.mapping() && scene.motion());
    EXPECT_EQ(scene.model()->bodyCount, 0);
    ASSERT_TRUE(scene.model()->body(0));
    EXPECT_STREQ(scene.model()->body(0)->name().c_str(), "ReferenceSystemZero");
    EXPECT_EQ(scene.mapping()->bodyMaps.count, 0);
    EXPECT_EQ(scene.mapping()->numSysVars, 0);
    ASSERT_EQ(scene.motion()->frames.count, 1);
    EXPECT_EQ(scene.motion()->frames[0]->id, 1);
    EXPECT_EQ(scene.motion()->frames[0]->count, 0);
}

// Each glyph body is driven by its own six variables in the order TX, TY,
// TZ, RZ, RY, RX, and the first frame poses it at its camera.
TEST_F(CameraGlyphs, GlyphAnimationDrivesEachBodyBySixVariablesOfItsPosition)
{
    makeCameras(cameras, {3, 7});
    BuildCameraModel(scene, cameras, scene, view, false, RtFColor(0, 0, 1));
    cameras.updateGlyphAnimation(scene);

    const RaMapping& mapping = *scene.mapping();
    EXPECT_EQ(mapping.numSysVars, 12);
    ASSERT_EQ(scene.motion()->frames.count, 1);
    const RaFrame& frame = *scene.motion()->frames[0];
    EXPECT_EQ(frame.count, 12);
    EXPECT_EQ(scene.motion()->numVars, 12);

    const int codes[6] = {1, 2, 3, 6, 5, 4};
    for (int k = 0; k < 2; ++k) {
        const int id = k == 0 ? 3 : 7;
        const RaUnlockedBodyMap* map = mapping.bodyMap(id);
        ASSERT_TRUE(map) << id;
        ASSERT_EQ(map->count, 6);
        for (int t = 0; t < 6; ++t) {
            EXPECT_EQ((*map)[t]->dofCode(), codes[t]) << id << " " << t;
            EXPECT_EQ((*map)[t]->plainSysVarId(), 1 + 6 * k + t) << id << " " << t;
        }
        RtCoordSystem m;
        RaBodyMotionMatrix(m, frame, scene.bodyMap(id));
        expectPoseNear(m, cameras[k]->pose);
    }
    EXPECT_FALSE(mapping.bodyMap(1));
}

TEST_F(CameraGlyphs, GlyphAnimationOfNoCamerasHasNoVariables)
{
    makeCameras(cameras, {2});
    cameras.updateGlyphAnimation(scene);
    cameras.setFromDlt(RhDlt_t());
    cameras.updateGlyphAnimation(scene);
    EXPECT_EQ(scene.mapping()->numSysVars, 0);
    EXPECT_EQ(scene.mapping()->bodyMaps.count, 0);
    EXPECT_EQ(scene.motion()->frames[0]->count, 0);
}

// One body per camera named by its position, with the camera id as body
// id; a camera of zero coefficients has a body without triangles that is
// still posed.
TEST_F(CameraGlyphs, ModelHasABodyPerCameraWithTheFrustumTriangles)
{
    makeCameras(cameras, {5, 0, 2});
    BuildCameraModel(scene, cameras, scene, view, false, RtFColor(0.25f, 0.5f, 1));
    EXPECT_EQ(view.begins, 0);
    EXPECT_EQ(view.ends, 0);

    const RagModel& model = *scene.model();
    EXPECT_EQ(model.bodyCount, 3);
    const int ids[3] = {5, 101, 2};
    for (int i = 0; i < 3; ++i) {
        const RagBody* body = model.body(ids[i]);
        ASSERT_TRUE(body) << ids[i];
        EXPECT_EQ(std::string(body->name().c_str()), "cam" + std::to_string(i + 1));
        EXPECT_EQ(body->parentId(), 0);
        EXPECT_EQ(body->elementCount, i == 1 ? 0 : 4) << ids[i];
    }
    const RagMaterial* material = model.material(1);
    ASSERT_TRUE(material);
    EXPECT_STREQ(material->name.c_str(), "camera_material");
    RtFColor diffuse;
    material->diffuseColor(diffuse);
    EXPECT_FLOAT_EQ(diffuse.red, 0.25f);
    EXPECT_FLOAT_EQ(diffuse.green, 0.5f);
    EXPECT_FLOAT_EQ(diffuse.blue, 1.0f);
    EXPECT_TRUE(model.body(5)->usesMaterial(material));

    cameras.updateGlyphAnimation(scene);
    RtCoordSystem m;
    RaBodyMotionMatrix(m, *scene.motion()->frames[0], scene.bodyMap(101));
    expectPoseNear(m, cameras[1]->pose);
}

// The four side triangles run from the eye over consecutive corners.
TEST(CameraGlyphFrustum, TrianglesJoinTheEyeToEachPairOfNeighbouringCorners)
{
    RtCameraFrustum f;
    f.eye = RtPoint(1, 2, 3);
    for (int k = 0; k < 4; ++k)
        f.corner[k] = RtPoint(float(10 + k), float(20 + k), float(30 + k));
    RaModel model;
    model.addReferenceBody();
    RaBody* body = model.addBody(4, 0, "cam1", RtCoordSystem());
    RaMaterial material;
    material.id = 2;
    AddFrustumPolygons(f, model, *body, material);

    ASSERT_EQ(body->polygons.count, 4);
    ASSERT_EQ(model.polygons.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const RaPolygon& p = *body->polygons[k];
        EXPECT_EQ(p.bodyId, 4);
        EXPECT_EQ(p.materialId, 2);
        ASSERT_EQ(p.vertices.count, 3);
        const RtPoint expected[3] = {f.eye, f.corner[k], f.corner[(k + 1) % 4]};
        for (int v = 0; v < 3; ++v)
            EXPECT_TRUE(RtPointsEqual(p.vertices[v], expected[v])) << k << " " << v;
    }
}

// A rebuild while glyphs are selected clears the scene's selection, which
// would otherwise hold bodies of the old model; the current body is told
// only while something is selected.
TEST_F(CameraGlyphs, RebuildClearsASelectionOfGlyphsAndTheCurrentBodyFollowsIt)
{
    makeCameras(cameras, {1, 2});
    BuildCameraModel(scene, cameras, scene, view, false, RtFColor(0, 0, 1));
    cameras.updateGlyphAnimation(scene);

    SceneBody none = CurrentSceneBody(scene);
    EXPECT_EQ(none.anim, nullptr);
    EXPECT_EQ(none.bodyId, 0);

    scene.selectBody(&scene, 2, 0);
    ASSERT_TRUE(scene.hasSelection());
    const SceneBody current = CurrentSceneBody(scene);
    EXPECT_EQ(current.anim, &scene);
    EXPECT_EQ(current.bodyId, 2);

    BuildCameraModel(scene, cameras, scene, view, false, RtFColor(0, 0, 1));
    EXPECT_FALSE(scene.hasSelection());
    EXPECT_FALSE(scene.hasSelectedBodies());
    none = CurrentSceneBody(scene);
    EXPECT_EQ(none.anim, nullptr);
    EXPECT_EQ(none.bodyId, 0);
}

// A camera id that no model body can have (the root's 0, a negative one, one
// above the largest body id) gets no glyph body and no body map, rather than
// replacing the root or sizing the mapping to the id; the variables still
// follow the cameras' positions.
TEST_F(CameraGlyphs, IdsNoBodyCanHaveGetNoGlyph)
{
    makeCameras(cameras, {1, 2, 4});
    cameras[0]->id = -3;
    cameras[1]->id = RaModel::MaxBodyId + 1;
    BuildCameraModel(scene, cameras, scene, view, false, RtFColor(0, 0, 1));
    cameras.updateGlyphAnimation(scene);

    EXPECT_EQ(scene.model()->bodyCount, 1);
    ASSERT_TRUE(scene.model()->body(4));
    EXPECT_STREQ(scene.model()->body(4)->name().c_str(), "cam3");
    EXPECT_STREQ(scene.model()->body(0)->name().c_str(), "ReferenceSystemZero");

    const RaMapping& mapping = *scene.mapping();
    EXPECT_EQ(mapping.bodyMaps.count, 1);
    EXPECT_LE(mapping.bodyMapsById.count, 5);
    EXPECT_EQ(mapping.numSysVars, 18);
    ASSERT_TRUE(mapping.bodyMap(4));
    EXPECT_EQ((*mapping.bodyMap(4))[0]->plainSysVarId(), 13);
    RtCoordSystem m;
    RaBodyMotionMatrix(m, *scene.motion()->frames[0], scene.bodyMap(4));
    expectPoseNear(m, cameras[2]->pose);
}
