/*
 * Exercises a scene around its drawing: its lights, its transform with y or z up, stepping through
 * frames, the callbacks around a draw, and matrices from descendants to the root. The default
 * light table and the lighting model belong to the process, and the first scene built fills them.
 * Tests that count lights therefore call resetProcessLighting before making a scene, since a later
 * scene sees what an earlier one left. CountingScene takes the place of the toolkit and records
 * what reaches the draw.
 */
#include "animgraphics/RagScene.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/tests/RagAnimTestSupport.h"

namespace {

// Records what the toolkit was asked to draw; draws nothing.
class CountingScene : public RagScene
{
public:
    void toolkitDraw(RgGLConfig* config, RagSceneOverlayCallback overlay, void* data) override
    {
        ++draws;
        lastConfig = config;
        lastOverlay = overlay;
        lastData = data;
        // Taken during the draw: read after renderView, the counts could not tell whether the
        // names were reset before it.
        namesAtDraw = RagGLPicker::instance().nameCount;
        sizeAtDraw = RagGLPicker::instance().names.count;
    }
    int draws = 0;
    RgGLConfig* lastConfig = nullptr;
    RagSceneOverlayCallback lastOverlay = nullptr;
    void* lastData = nullptr;
    int namesAtDraw = -1;
    int sizeAtDraw = -1;
};

// The process as it starts: no lights, an empty lighting model.
void resetProcessLighting()
{
    // The table outlives the scenes. takeLight empties a slot and leaves the light to the caller,
    // who must delete it.
    RagSceneLights& table = RagSceneLights::processTable();
    for (int i = 0; i < table.size(); ++i)
        delete table.takeLight(i);
    RagScene::lightingModel().clear();
    RagScene::lightingModel().id = 0;
    RagScene::lightingModel().on = false;
}

void expectPosition(const RagLight* l, float x, float y, float z, float w)
{
    ASSERT_NE(l->positionAttr(), nullptr);
    EXPECT_FLOAT_EQ(l->positionAttr()->x, x);
    EXPECT_FLOAT_EQ(l->positionAttr()->y, y);
    EXPECT_FLOAT_EQ(l->positionAttr()->z, z);
    EXPECT_FLOAT_EQ(l->positionAttr()->w, w);
}

void expectMatrixNear(const RtCoordSystem& a, const RtCoordSystem& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << "element " << i;
}

} // namespace

TEST(RagScene, FirstSceneMakesTheLightingModelAndOneDefaultLight)
{
    resetProcessLighting();
    CountingScene first;
    RagSceneLights& table = RagSceneLights::processTable();
    EXPECT_EQ(first.lightsTable(), &table);
    EXPECT_EQ(first.name, RtStr("Scene"));
    EXPECT_TRUE(first.axes.hidden);
    EXPECT_FALSE(first.floor.hidden);
    EXPECT_EQ(first.lastLightSlot(), 7);

    RagLightingModel& lm = RagScene::lightingModel();
    EXPECT_EQ(lm.id, 1);
    EXPECT_TRUE(lm.on);
    ASSERT_NE(lm.ambientAttr(), nullptr);
    EXPECT_FLOAT_EQ(lm.ambientAttr()->red, 0.2f);
    EXPECT_EQ(lm.attributes.length(), 3);

    RagLight* l = first.light(0);
    ASSERT_NE(l, nullptr);
    // The id is the slot number plus one.
    EXPECT_EQ(l->id, 1);
    EXPECT_TRUE(l->on);
    EXPECT_TRUE(l->fixedToView);
    EXPECT_FALSE(l->castsShadows());
    EXPECT_FALSE(l->showsShadowVolumes());
    const int kinds[] = {Ra_LightAttr::Ambient,       Ra_LightAttr::Diffuse,   Ra_LightAttr::Specular,
                         Ra_LightAttr::Position,      Ra_LightAttr::SpotDirection, Ra_LightAttr::SpotLight,
                         Ra_LightAttr::Attenuation};
    int k = 0;
    // Order and number both count. A node's data points to the attribute pointer, hence the two
    // dereferences. A longer list stops at the assertion in the loop, a shorter one fails the
    // check of k after it.
    for (RtDLListNode* n = l->attributes.firstNode(); n; n = n->next, ++k) {
        ASSERT_LT(k, 7);
        EXPECT_EQ((*static_cast<Ra_LightAttr**>(n->data))->kind, kinds[k]) << k;
    }
    EXPECT_EQ(k, 7);
    // With w at 0 this is a direction along z, not a place. A cutoff of 180 means no spot cone in
    // OpenGL.
    expectPosition(l, 0, 0, 1, 0);
    ASSERT_NE(l->spotLightAttr(), nullptr);
    EXPECT_FLOAT_EQ(l->spotLightAttr()->cutoff, 180);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(first.light(i), nullptr) << i;

    // A second scene finds everything made, even with slot 0 emptied since.
    first.removeLight(0);
    CountingScene second;
    EXPECT_EQ(second.light(0), nullptr);
    EXPECT_EQ(lm.attributes.length(), 3);
    second.ensureDefaultLight();
    ASSERT_NE(first.light(0), nullptr);  // the table is shared
    EXPECT_EQ(first.light(1), nullptr);
}

TEST(RagScene, DefaultLightsFillTheFirstEmptySlotUntilTheTableIsFull)
{
    resetProcessLighting();
    CountingScene scene;
    RagSceneLights& table = *scene.lightsTable();
    for (int slot = 1; slot < 8; ++slot) {
        EXPECT_EQ(scene.addDefaultLight(), slot);
        EXPECT_EQ(scene.light(slot)->id, slot + 1);
    }
    EXPECT_TRUE(table.isFull());
    // The pointers are kept to show that a refused add replaces no light.
    RagLight* before[8];
    for (int i = 0; i < 8; ++i)
        before[i] = table.light(i);
    EXPECT_EQ(scene.addDefaultLight(), -1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(table.light(i), before[i]);

    scene.removeLight(3);
    EXPECT_FALSE(table.isFull());
    // Slots 3 and 5 are now empty. The taken light, with id 6, goes to the lower one and gets id
    // 4, so the next default light lands in 5.
    RagLight* taken = table.takeLight(5);
    EXPECT_EQ(taken, before[5]);
    EXPECT_EQ(table.addLight(taken), 3);
    EXPECT_EQ(taken->id, 4);
    EXPECT_EQ(scene.addDefaultLight(), 5);

    scene.setLightCastsShadows(2, true);
    scene.setLightShowsVolumes(2, true);
    EXPECT_TRUE(scene.light(2)->sceneFlag1);
    EXPECT_TRUE(scene.light(2)->sceneFlag2);
    scene.removeLight(2);
    scene.setLightCastsShadows(2, true);  // an empty slot: nothing
    EXPECT_EQ(scene.light(2), nullptr);

    // A table without slots counts as full from the start, so adding is refused with -1.
    RagSceneLights empty(0);
    EXPECT_TRUE(empty.isFull());
    EXPECT_EQ(empty.addLight(nullptr), -1);
    resetProcessLighting();
}

TEST(RagScene, AnotherLightTableGetsADefaultLight)
{
    resetProcessLighting();
    CountingScene scene;
    RagSceneLights own;
    scene.setLights(&own);
    EXPECT_EQ(scene.lightsTable(), &own);
    ASSERT_NE(own.light(0), nullptr);
    EXPECT_EQ(own.light(0)->id, 1);
    EXPECT_EQ(own.light(1), nullptr);
    // The scene was declared before own and is destroyed after it, so it must stop pointing to own
    // before the test ends.
    scene.setLights(&RagSceneLights::processTable());
}

TEST(RagScene, WheelSteps)
{
    // Direction 1 makes the step negative, the others leave it positive. Size 1 gives 4, size 2
    // gives 40 and the other sizes 10, so direction 1 with size 2 is -40.
    const struct {
        int direction, size, step;
    } cases[] = {{1, 2, -40}, {0, 1, 4}, {0, 7, 10}, {0, 0, 10}, {0, 2, 40}, {1, 0, -10}, {1, 1, -4}, {2, 1, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(RagWheelStep(c.direction, c.size), c.step) << c.direction << ", " << c.size;
}

TEST(RagScene, ZUpThenYUpKeepsTheTransformAndPointsEveryLightAlongZ)
{
    resetProcessLighting();
    CountingScene scene;
    scene.addDefaultLight();
    // The table takes this light over, and resetProcessLighting deletes it at the end.
    RagLight* bare = new RagLight;  // no position: skipped
    scene.lightsTable()->addLight(bare);

    // Values are given in the order plane axis A, up, plane axis B. With y up these are x, y, z,
    // so 5, 7, -11 land in m[12], m[13], m[14].
    scene.setSceneEulerAngles(0.3f, -0.7f, 0.2f);
    scene.setSceneTranslation(5, 7, -11);
    RtCoordSystem before;
    scene.getCoordSystem(before);
    EXPECT_FLOAT_EQ(before.m[12], 5);
    EXPECT_FLOAT_EQ(before.m[13], 7);
    EXPECT_FLOAT_EQ(before.m[14], -11);
    float a, up, b;
    scene.sceneEulerAngles(a, up, b);
    EXPECT_NEAR(a, 0.3f, 1e-5f);
    EXPECT_NEAR(up, -0.7f, 1e-5f);
    EXPECT_NEAR(b, 0.2f, 1e-5f);

    // Now A is y, up is z and B is x. The direction of the lights follows B, from (0, 0, 1) to (1,
    // 0, 0).
    scene.setZUp();
    EXPECT_EQ(scene.floor.upAxis, 2);
    EXPECT_EQ(scene.floor.planeAxisA, 1);
    EXPECT_EQ(scene.floor.planeAxisB, 0);
    expectPosition(scene.light(0), 1, 0, 0, 0);
    expectPosition(scene.light(1), 1, 0, 0, 0);
    EXPECT_EQ(bare->positionAttr(), nullptr);
    // The same values in the new roles: the height is now along z.
    RtCoordSystem zUp;
    scene.getCoordSystem(zUp);
    // Of the translation 5, 7, -11, the up value 7 is now in z, the A value 5 in y and the B value
    // -11 in x.
    EXPECT_FLOAT_EQ(zUp.m[14], 7);
    EXPECT_FLOAT_EQ(zUp.m[13], 5);
    EXPECT_FLOAT_EQ(zUp.m[12], -11);
    scene.sceneEulerAngles(a, up, b);
    EXPECT_NEAR(a, 0.3f, 1e-5f);
    EXPECT_NEAR(up, -0.7f, 1e-5f);
    EXPECT_NEAR(b, 0.2f, 1e-5f);

    scene.setYUp();
    EXPECT_EQ(scene.floor.upAxis, 1);
    RtCoordSystem after;
    scene.getCoordSystem(after);
    expectMatrixNear(after, before);
    // The light without a position is left out, because expectPosition would fail on it.
    for (int i = 0; i < 8; ++i)
        if (scene.light(i) && scene.light(i) != bare)
            expectPosition(scene.light(i), 0, 0, 1, 0);
    resetProcessLighting();
}

TEST(RagScene, EulerAnglesTakeTheSolutionWithTheSmallerLastAngle)
{
    CountingScene scene;
    // A turn of 3 about z (the second plane axis) reads back as the
    // equivalent rotation with a small angle about z.
    scene.setSceneEulerAngles(0, 0, 3.0f);
    RtCoordSystem before;
    scene.getCoordSystem(before);
    float a, up, b;
    scene.sceneEulerAngles(a, up, b);
    // The equivalent last angle is 3 - pi, about -0.142, so its size is below 0.2. The angles
    // differ from those set, which is why the two forms are compared as matrices.
    EXPECT_LT(std::fabs(b), 0.2f);
    scene.setSceneEulerAngles(a, up, b);
    RtCoordSystem after;
    scene.getCoordSystem(after);
    expectMatrixNear(after, before);
}

TEST(RagScene, RecenterOnMovesThePointToThePlaneAxisOrigin)
{
    CountingScene scene;
    scene.setSceneTranslation(1, 2, 3);
    // Before this call the point lies at (11, 22, 33). Recentring brings x and y to 0, while z
    // keeps 30 + 3.
    scene.recenterOn(RtPoint(10, 20, 30));
    RtPoint q;
    RtCoordSystem m;
    scene.getCoordSystem(m);
    RtTransformPoint(q, RtPoint(10, 20, 30), m);
    EXPECT_NEAR(q.x, 0, 1e-4f);
    EXPECT_NEAR(q.y, 0, 1e-4f);
    EXPECT_NEAR(q.z, 33, 1e-4f);  // along planeAxisB the point stays
}

TEST(RagScene, FrameSteppingOverTheTree)
{
    CountingScene scene;
    // With no motion in the tree, -1 stands for no frame in both stepping modes.
    EXPECT_EQ(scene.previousFrame(), -1);
    EXPECT_EQ(scene.nextFrame(), -1);
    scene.stepDataFrames = false;
    EXPECT_EQ(scene.previousFrame(), -1);
    EXPECT_EQ(scene.nextFrame(), -1);
    scene.stepDataFrames = true;

    std::unique_ptr<RagModel> model = RagTest::modelWithBodies({1});
    std::unique_ptr<RaMotion> motion = RagTest::motionWithFrames({2, 5, 9}, 1);
    RagAnim child;
    child.setModel(model.get());
    child.setMotion(motion.get());
    scene.addChild(&child);

    EXPECT_EQ(scene.firstSceneFrame(), 2);
    EXPECT_EQ(scene.lastSceneFrame(), 9);
    scene.goToFirstFrame();
    EXPECT_TRUE(scene.isAtFirstFrame());
    EXPECT_EQ(scene.previousFrame(), -1);
    // There is no frame before the first, so the step leaves the scene at 2.
    scene.stepBackward();
    EXPECT_EQ(scene.currentFrame(), 2);
    EXPECT_EQ(scene.nextFrame(), 5);
    scene.stepForward();
    EXPECT_EQ(scene.currentFrame(), 5);
    EXPECT_EQ(child.frame(), 5);
    scene.goToLastFrame();
    EXPECT_TRUE(scene.isAtLastFrame());
    EXPECT_EQ(scene.nextFrame(), -1);
    EXPECT_EQ(scene.previousFrame(), 5);

    // Without data frames a step is one frame and the motion's last frame is no limit: from 9 to
    // 10, and back from there to 9.
    scene.stepDataFrames = false;
    EXPECT_EQ(scene.nextFrame(), 10);
    scene.stepForward();
    EXPECT_EQ(scene.currentFrame(), 10);
    EXPECT_EQ(scene.previousFrame(), 9);

    // A child three frames behind: its frame 4 is the scene's 7.
    child.setFrameOffset(3);
    scene.setFrameOfDescendant(&child, 4);
    EXPECT_EQ(scene.currentFrame(), 7);
    // From the child's frame 4 a step of 1 gives 5, inside 2 to 9, while -3 gives 1, before its
    // first frame.
    EXPECT_FALSE(scene.frameOutOfRangeInPath(&scene, &child, 1));
    EXPECT_TRUE(scene.frameOutOfRangeInPath(&scene, &child, -3));
    // The child is declared after the scene and destroyed before it, so it has to be taken out
    // while both exist.
    scene.removeChild(&child);
}

namespace {

// A plain function pointer carries no state, so pre leaves its arguments here for the test to
// read.
int preCalls = 0;
RagScene* preScene = nullptr;
void* preData = nullptr;
RagSceneOverlayCallback preOverlay = nullptr;
void* preOverlayData = nullptr;

void pre(RagScene* scene, void* data, RagSceneOverlayCallback overlay, void* overlayData)
{
    ++preCalls;
    preScene = scene;
    preData = data;
    preOverlay = overlay;
    preOverlayData = overlayData;
}

// The result is read through the data pointer, so a 42 from renderView shows both that the data
// arrived and that the value came back.
int64_t post(RagScene*, void* data)
{
    return *static_cast<int64_t*>(data);
}

void overlay(RagScene*, void*) {}

} // namespace

TEST(RagScene, RenderViewRunsTheCallbacksAroundTheToolkitDraw)
{
    CountingScene scene;
    RagGLPicker& picker = RagGLPicker::instance();
    // The picker is shared by the process. It is given other values first, so the 0 names and size
    // 250 seen by the draw show that renderView reset it beforehand.
    picker.resetNames(3);
    picker.nameCount = 2;
    EXPECT_EQ(scene.renderView(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(scene.draws, 1);
    EXPECT_EQ(scene.namesAtDraw, 0);
    EXPECT_EQ(scene.sizeAtDraw, 250);

    int tag = 0;
    int64_t result = 42;
    scene.preDrawCallback = pre;
    scene.preDrawData = &tag;
    scene.postDrawCallback = post;
    scene.postDrawData = &result;
    // CountingScene just stores the pointer, so the address of an int will do as a config.
    RgGLConfig* config = reinterpret_cast<RgGLConfig*>(&tag);
    // The pre-draw callback has &tag as its own data and &result as the overlay's, so swapped
    // arguments would show.
    EXPECT_EQ(scene.renderView(config, overlay, &result), 42);
    EXPECT_EQ(preCalls, 1);
    EXPECT_EQ(preScene, &scene);
    EXPECT_EQ(preData, &tag);
    EXPECT_EQ(preOverlay, overlay);
    EXPECT_EQ(preOverlayData, &result);
    EXPECT_EQ(scene.lastConfig, config);
    EXPECT_EQ(scene.lastOverlay, overlay);
    EXPECT_EQ(scene.lastData, &result);
}

TEST(RagScene, ShowAxesShowsTheSceneAxesAndEveryChildsBodyAxes)
{
    CountingScene scene;
    std::unique_ptr<RagModel> model = RagTest::modelWithBodies({1, 2});
    RagAnim child(model.get(), nullptr, nullptr, nullptr);
    scene.addChild(&child);
    scene.showAxes(true);
    EXPECT_FALSE(scene.axes.hidden);
    EXPECT_TRUE(child.bodyShowsAxes(model->body(1)));
    scene.showAxes(false);
    EXPECT_TRUE(scene.axes.hidden);
    EXPECT_FALSE(child.bodyShowsAxes(model->body(1)));

    // Hidden through the child first, so that body 1 can be visible again only through the scene's
    // call.
    child.hideAllBodies(false);
    scene.showAllChildBodies();
    EXPECT_FALSE(child.isBodyHidden(1));
    scene.removeChild(&child);
}

TEST(RagScene, MatricesAndPointsFromDescendantsToTheRoot)
{
    CountingScene scene;
    std::unique_ptr<RagModel> model = RagTest::modelWithBodies({1});
    // Each level moves along another axis, so a level left out shows in its own coordinate: x 10
    // from child, y 2 from the body, z 5 from grandchild.
    model->body(1)->localMatrix.setTranslation(0, 2, 0);
    RagAnim child, grandchild;
    child.setModel(model.get());
    grandchild.setModel(model.get());
    child.coordSystem.setTranslation(10, 0, 0);
    grandchild.coordSystem.setTranslation(0, 0, 5);
    scene.addChild(&child);
    child.addChild(&grandchild);

    RtCoordSystem m;
    scene.matrixToRoot(m, &grandchild);
    EXPECT_FLOAT_EQ(m.m[12], 10);
    EXPECT_FLOAT_EQ(m.m[14], 5);
    scene.matrixToRoot(m, &scene);
    expectMatrixNear(m, RtCoordSystem());

    RtPoint p;
    // Starts false, so the call itself has to report success before p is looked at.
    bool ok = false;
    scene.bodyPointInScene(&scene, p, &grandchild, model->body(1), ok);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(p.x, 10, 1e-5f);
    EXPECT_NEAR(p.y, 2, 1e-5f);
    EXPECT_NEAR(p.z, 5, 1e-5f);
    child.removeChild(&grandchild);
    scene.removeChild(&child);
}
