/*
 * Drives the rotate and translate handles with scripted mouse gestures and direct calls, and
 * checks what they do to themselves, to their animation and to a body's motion. A gesture here is
 * a draw, a press on a known pixel, motion events and a release, sent through a manipulator
 * handler. Callbacks write into a Log, which shows their order and the handle's matrix at each
 * call. The attachment tests need no drawing area: they check which axes a body's map leaves
 * usable and how the handle is oriented. Handles, animations and motions refer to each other by
 * pointer, so most tests detach their handles before the locals go away.
 */
#include "animgraphics/RagRotHandle.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/tests/RagAnimTestSupport.h"
#include "graphics/RgGl.h"
#include "graphics/RgManipHandler.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "model/RaUnlockedBodyMap.h"

using RagTest::expectNear;
using RagTest::modelWithBodies;
using RagTest::motionWithFrames;
using RagTest::sixDofMap;

namespace {

// Row 0 holds the turned x axis and row 1 the turned y axis, so 90 degrees gives rows (0, 1) and
// (-1, 0). The rest keeps the identity that a new RtCoordSystem holds.
RtCoordSystem rotationZ(float radians)
{
    RtCoordSystem R;
    const float c = std::cos(radians), s = std::sin(radians);
    R(0, 0) = c;
    R(0, 1) = s;
    R(1, 0) = -s;
    R(1, 1) = c;
    return R;
}

// Compares the nine elements one by one with a tolerance, since the rotations come out of float
// sines and products.
void expectRotationNear(const RtRotMatrix& a, const RtRotMatrix& b, float tolerance = 1e-4f)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// A map of the given DOF codes and variables, in that order.
RaUnlockedBodyMap mapOf(int bodyId, std::initializer_list<std::pair<int, int>> dofs)
{
    RaUnlockedBodyMap map;
    map.bodyId = bodyId;
    // The order counts: the test of two free rotations names its expected transform by its index
    // in this list.
    for (const auto& d : dofs)
        map.appendTransform(d.first, d.second);
    return map;
}

// What the callbacks saw, in order.
struct Log {
    std::vector<std::string> calls;
    std::vector<RtCoordSystem> matrices; // the handle's at each call
    std::vector<int> activeAtCall;       // the ring held, or the active state
    std::vector<std::pair<int, int>> dragArgs;
};

// Stores a copy of the matrix as it is during the call, so that a later turn of the handle can't
// change what was logged.
void logRot(RagRotHandle* h, void* data, const char* what)
{
    Log* log = static_cast<Log*>(data);
    log->calls.push_back(what);
    log->matrices.push_back(h->currentMatrix());
    log->activeAtCall.push_back(h->ring);
}

// The counterpart for the translate handle, which reports an active state where the rotate handle
// reports its ring.
void logTrans(RagTransHandle* h, void* data, const char* what)
{
    Log* log = static_cast<Log*>(data);
    log->calls.push_back(what);
    log->matrices.push_back(h->currentMatrix());
    log->activeAtCall.push_back(h->state().active);
}

// The lambdas capture nothing, so the log reaches them only through pressCallbackData, which the
// three callbacks share. It must be alive whenever one of them can fire.
void installRotCallbacks(RagRotHandle& h, Log& log)
{
    h.pressCallbackData = &log;
    h.beforeRotate = [](RagRotHandle* h, void* d) { logRot(h, d, "beforeRotate"); };
    h.afterRotate = [](RagRotHandle* h, void* d) { logRot(h, d, "afterRotate"); };
    h.released = [](RagRotHandle* h, void* d) { logRot(h, d, "released"); };
}

void installTransCallbacks(RagTransHandle& h, Log& log)
{
    h.userData = &log;
    // Keeps the mouse position as well, which the other callbacks are not given.
    h.dragStep = [](RagTransHandle* h, void* d, RgDrawingArea*, int x, int y) {
        logTrans(h, d, "dragStep");
        static_cast<Log*>(d)->dragArgs.push_back({x, y});
    };
    h.translated = [](RagTransHandle* h, void* d) { logTrans(h, d, "translated"); };
    h.released = [](RagTransHandle* h, void* d, RgDrawingArea*) { logTrans(h, d, "released"); };
}

// Orthographic view along -z at 10 pixels a unit, the window's centre on
// the origin. Handles are drawn through an animation's see-through pass,
// as a scene draws them, and driven through a plain manipulator handler.
class RagHandles : public RgGlAreaTest
{
protected:
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        // The orthographic volume goes into the matrix that mode 1 selects. Mode 0 is left
        // selected with an identity, ready for the drawing in the tests.
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        RgGlOrtho(-32, 32, -24, 24, -100, 100);
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
    }

    // Turns view units into window pixels, rounded to the nearest: x = 5 gives 370 and y = 2 gives
    // 260. Changing the volume in SetUp means changing these two as well.
    static int px(float x) { return int(std::lround(320 + 10 * x)); }
    static int py(float y) { return int(std::lround(240 + 10 * y)); }

    // The lines that the animation's see-through pass draws.
    size_t seeThroughLines(RagAnim& anim)
    {
        return RgTest::itemsOf(RgTest::feedback([&] { anim.drawSeeThrough(true); }),
                               GL_LINE_TOKEN)
            .size();
    }

    RgManipHandler handler;
};

// Cosine and sine are equal at 45 degrees. The point (10.8 * c45, 10.8 * c45), about (7.64, 7.64),
// therefore lies 10.8 units from the centre and well away from the x and y axes.
const float c45 = std::cos(0.785398f);

} // namespace

TEST_F(RagHandles, ScriptedRotateDragCallsTheStepsAroundEachRotation)
{
    RagAnim anim;
    RagRotHandle handle;
    Log log;
    installRotCallbacks(handle, log);
    // In mode 0 drawing leaves the orientation alone, so the logged matrices change through the
    // drag only.
    handle.attachMode = 0;
    handler.addManipulator(&handle);
    handle.attachToAnim(&anim);
    EXPECT_EQ(handle.ownerAnim, &anim);
    EXPECT_EQ(handle.ownerBodyId, -1);
    ASSERT_GT(seeThroughLines(anim), 0u);
    // Drawn once more outside feedback mode, just before the press.
    anim.drawSeeThrough(true);

    // On the z ring, then one step along it.
    handler.buttonPressEvent(area, px(10.8f * c45), py(10.8f * c45), 0);
    ASSERT_EQ(handler.activeManipulator(), &handle);
    ASSERT_EQ(handle.ring, 2);
    EXPECT_TRUE(log.calls.empty());
    // Ten pixels left and ten up is one unit along the tangent at 45 degrees, which is a
    // counterclockwise step. The second event gives its position from the same press point, not
    // from the first event.
    handler.motionEvent(area, px(10.8f * c45) - 10, py(10.8f * c45) + 10);
    handler.motionEvent(area, px(10.8f * c45) - 20, py(10.8f * c45) + 15);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"beforeRotate", "afterRotate", "beforeRotate",
                                                   "afterRotate"}));
    // Each step turns the handle about z between its two calls.
    ASSERT_EQ(log.matrices.size(), 4u);
    EXPECT_EQ(log.matrices[0], RtCoordSystem());
    EXPECT_NE(log.matrices[1], log.matrices[0]);
    // Nothing moves the handle between two steps, so the second begins exactly where the first
    // ended.
    EXPECT_EQ(log.matrices[2], log.matrices[1]);
    EXPECT_NE(log.matrices[3], log.matrices[2]);
    // Element (0, 1) is the sine of the angle about z. It grows, so the second step goes on in the
    // same direction, while (2, 2) staying at 1 shows that the z axis did not tilt.
    EXPECT_GT(log.matrices[3](0, 1), log.matrices[1](0, 1));
    EXPECT_NEAR(log.matrices[3](2, 2), 1, 1e-5f);

    handler.buttonReleaseEvent(area);
    ASSERT_EQ(log.calls.size(), 5u);
    EXPECT_EQ(log.calls.back(), "released");
    // After the toolkit release: the ring is let go.
    EXPECT_EQ(log.activeAtCall, (std::vector<int>{2, 2, 2, 2, -1}));
    EXPECT_EQ(handler.activeManipulator(), nullptr);
    // The handler belongs to the fixture and outlives this local handle. Removal also takes the
    // handle out of the animation.
    handler.removeManipulator(&handle);
}

TEST_F(RagHandles, ScriptedTranslateDragCallsTheStepsAroundEachTranslation)
{
    RagAnim anim;
    RagTransHandle handle;
    Log log;
    installTransCallbacks(handle, log);
    handle.attachMode = 0;
    handler.addManipulator(&handle);
    handle.attachToAnim(&anim);
    anim.drawSeeThrough(true);

    // The x shaft, then three units right and two up: only x moves.
    handler.buttonPressEvent(area, px(5), py(0), 0);
    ASSERT_EQ(handler.activeManipulator(), &handle);
    ASSERT_EQ(handle.state().axis, 0);
    handler.motionEvent(area, px(8), py(2));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"dragStep", "translated"}));
    // The callback gets window pixels, here (400, 260), not view units.
    EXPECT_EQ(log.dragArgs, (std::vector<std::pair<int, int>>{{px(8), py(2)}}));
    // dragStep runs before the move is applied and translated after it, hence 0 and then 3 in x.
    // The two units up are dropped because the x shaft is held.
    expectNear(log.matrices[0].translation(), 0, 0, 0);
    expectNear(log.matrices[1].translation(), 3, 0, 0);

    handler.buttonReleaseEvent(area);
    EXPECT_EQ(log.calls.back(), "released");
    // Before the toolkit release: the gesture was still active.
    EXPECT_EQ(log.activeAtCall.back(), 1);
    EXPECT_EQ(handle.state().active, 0);
    expectNear(handle.getPosition(), 3, 0, 0);
    handler.removeManipulator(&handle);
}

TEST_F(RagHandles, RemovalFromTheHandlerTakesTheHandleOutOfItsAnimation)
{
    auto model = modelWithBodies({1});
    // With no mapping and no motion, the bodies still serve for attaching.
    RagAnim anim(model.get(), nullptr, nullptr, nullptr);
    RagRotHandle rot, bodyRot;
    RagTransHandle trans, bodyTrans;

    // Never attached: nothing happens.
    rot.removeFromAnim();
    trans.removeFromAnim();
    EXPECT_FALSE(rot.inAnimList);
    EXPECT_EQ(rot.ownerAnim, nullptr);

    rot.attachToAnim(&anim);
    trans.attachToAnim(&anim);
    bodyRot.attachToBody(&anim, model->body(1), false);
    bodyTrans.attachToBody(&anim, model->body(1));
    EXPECT_EQ(bodyRot.ownerBodyId, 1);
    EXPECT_EQ(bodyTrans.ownerBodyId, 1);
    // Each handle is both a manipulator and a drawable. The two lists hold the same four in the
    // same order, so one index reaches both sides of a handle.
    std::vector<RgManipulator*> manips = {&rot, &trans, &bodyRot, &bodyTrans};
    std::vector<RagDrawable*> drawables = {&rot, &trans, &bodyRot, &bodyTrans};
    for (RgManipulator* m : manips)
        handler.addManipulator(m);
    EXPECT_TRUE(rot.inAnimList && trans.inAnimList && bodyRot.inAnimList && bodyTrans.inAnimList);
    EXPECT_GT(seeThroughLines(anim), 0u);

    for (size_t i = 0; i < manips.size(); ++i) {
        // One call to the handler has to undo both links: its own, counted in handlerCount, and
        // the one to the animation, seen in ownerAnim.
        handler.removeManipulator(manips[i]);
        EXPECT_FALSE(handler.contains(manips[i]));
        EXPECT_EQ(drawables[i]->ownerAnim, nullptr) << i;
        EXPECT_EQ(manips[i]->handlerCount, 0) << i;
    }
    EXPECT_FALSE(rot.inAnimList || trans.inAnimList || bodyRot.inAnimList || bodyTrans.inAnimList);
    // Four handles were attached in two ways, and none may be left in the pass.
    EXPECT_FALSE(anim.hasVisibleSeeThrough(true));
    EXPECT_EQ(seeThroughLines(anim), 0u);
}

TEST_F(RagHandles, OnABodyOnlyFramesWithDataCanBeGrabbed)
{
    auto model = modelWithBodies({1});
    RaMapping mapping;
    mapping.addBodyMap(sixDofMap(1, 1));
    // Frame 2 is a gap between the data frames, and frame 4 below lies past the end.
    auto motion = motionWithFrames({1, 3}, 6);
    RagAnim anim(model.get(), &mapping, motion.get(), nullptr);
    anim.setMotion(motion.get()); // the constructor builds no frame index
    RagRotHandle bodyRot, animRot;
    RagTransHandle bodyTrans;
    bodyRot.attachToBody(&anim, model->body(1), false);
    bodyTrans.attachToBody(&anim, model->body(1));
    animRot.attachToAnim(&anim);
    // Keeps each handle's own orientation, so that the pixels tested below stay on the same parts.
    for (RagDrawable* d : std::vector<RagDrawable*>{&bodyRot, &bodyTrans, &animRot})
        d->attachMode = 0;

    struct Case {
        int frame;
        bool bodyHit;
    } cases[] = {{1, true}, {2, false}, {3, true}, {4, false}};
    for (const Case& c : cases) {
        anim.setFrame(c.frame);
        // Drawn directly: a body without data is not posed by the pass.
        const size_t rotLines = RgTest::itemsOf(RgTest::feedback([&] { bodyRot.draw(true); }),
                                                GL_LINE_TOKEN)
                                    .size();
        // Even on a frame without data the handle draws its lines; what it loses there is the
        // grabbing.
        EXPECT_GT(rotLines, 0u) << c.frame;
        bodyTrans.draw(true);
        animRot.draw(true);
        // The rotate handle's centre and the translate handle's x shaft.
        EXPECT_EQ(bodyRot.hitDepth(area, px(0), py(0), 0) < 1.0f, c.bodyHit) << c.frame;
        // A depth below 1 is a hit. On frames 2 and 4 the same pixel must miss, although the
        // handle was drawn just before.
        EXPECT_EQ(bodyTrans.hitDepth(area, px(5), py(0), 0) < 1.0f, c.bodyHit) << c.frame;
        // A handle on the whole animation does not depend on the frame.
        EXPECT_LT(animRot.hitDepth(area, px(0), py(0), 0), 1.0f) << c.frame;
    }

    // An animation without a mapping poses its bodies at rest.
    RagAnim rest(model.get(), nullptr, motion.get(), nullptr);
    RagRotHandle restRot;
    restRot.attachToBody(&rest, model->body(1), false);
    // The motion has no frame 2, yet the handle can be grabbed, because without a mapping the pose
    // does not depend on the frame.
    rest.setFrame(2);
    restRot.draw(true);
    EXPECT_LT(restRot.hitDepth(area, px(0), py(0), 0), 1.0f);

    // These handles were never given to a handler, so they are taken out of their animations
    // directly.
    for (RagRotHandle* h : {&bodyRot, &animRot, &restRot})
        h->removeFromAnim();
    bodyTrans.removeFromAnim();
}

TEST_F(RagHandles, RotatingOnABodyTurnsItsMotionAboutTheHandle)
{
    auto model = modelWithBodies({1});
    RaMapping mapping;
    mapping.addBodyMap(sixDofMap(1, 1));
    auto motion = motionWithFrames({1, 2}, 6);
    RagAnim anim(model.get(), &mapping, motion.get(), nullptr);
    anim.setMotion(motion.get()); // the constructor builds no frame index
    anim.setFrame(2);
    RagRotHandle handle;
    Log log;
    installRotCallbacks(handle, log);
    handle.attachMode = 0;
    // The last argument limits the rings to the driven axes. With six degrees of freedom that
    // leaves them all usable.
    handle.attachToBody(&anim, model->body(1), true);
    EXPECT_TRUE(handle.enabled);
    // Three free rotations: no frame transform, the identity.
    EXPECT_EQ(handle.frameTransform, nullptr);

    const RtPoint pivot(1, 0, 0);
    handle.setPosition(pivot);
    // Seen from the pivot, the body's origin is at (-1, 0, 0). A quarter turn takes it to (0, -1,
    // 0), and adding the pivot back gives the (1, -1, 0) expected below.
    handle.rotateBy(rotationZ(1.5707963f));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"beforeRotate", "afterRotate"}));
    // The handle keeps its own transform; the body turns about the pivot.
    expectNear(handle.getPosition(), 1, 0, 0);
    expectRotationNear(handle.getRotation(), RtRotMatrix(1));
    RtCoordSystem dof;
    // Reads the result back from the motion: the body's matrix is built from the variables of
    // frame 2 through the mapping.
    RagBodyDofMatrix(dof, motion->findFrame(2), &mapping, model->body(1));
    expectRotationNear(dof.getRotation(), rotationZ(1.5707963f).getRotation());
    expectNear(dof.translation(), 1, -1, 0);
    // Only the current frame changes.
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(motion->findFrame(1)->sysVar(k), 0.0f);

    // A scripted drag turns the body as it would have turned the handle.
    RagAnim plain;
    RagRotHandle reference;
    reference.attachMode = 0;
    reference.attachToAnim(&plain);
    // Puts the handle back on the origin, where the reference stands, and frame 1 still holds
    // zeros. Both gestures then start from the same state.
    handle.setPosition(RtPoint());
    anim.setFrame(1);
    for (RagRotHandle* h : {&handle, &reference}) {
        // A handler of its own for each pass, holding just this handle, so that the press can't
        // pick the other one at the same place.
        RgManipHandler one;
        one.addManipulator(h);
        h->draw(true);
        one.buttonPressEvent(area, px(10.8f * c45), py(10.8f * c45), 0);
        ASSERT_EQ(one.activeManipulator(), h);
        one.motionEvent(area, px(10.8f * c45) - 10, py(10.8f * c45) + 10);
        one.buttonReleaseEvent(area);
        one.removeManipulator(h);
    }
    // The first two entries come from rotateBy above. The reference has no callbacks and adds
    // none.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"beforeRotate", "afterRotate", "beforeRotate",
                                                   "afterRotate", "released"}));
    RagBodyDofMatrix(dof, motion->findFrame(1), &mapping, model->body(1));
    // The body's rotation in the frame must equal the rotation that the free handle took on
    // itself.
    expectRotationNear(dof.getRotation(), reference.getRotation());
    // Makes sure the gesture turned something; two identities would pass the comparison above as
    // well.
    EXPECT_NE(reference.getRotation(), RtRotMatrix(1));
}

TEST_F(RagHandles, TranslatingWithMoveBodyShiftsTheBodysMotion)
{
    auto model = modelWithBodies({1});
    RaMapping mapping;
    mapping.addBodyMap(sixDofMap(1, 1));
    auto motion = motionWithFrames({1}, 6);
    RagAnim anim(model.get(), &mapping, motion.get(), nullptr);
    anim.setMotion(motion.get()); // the constructor builds no frame index
    anim.setFrame(1);
    RagTransHandle handle;
    Log log;
    installTransCallbacks(handle, log);
    handle.attachToBody(&anim, model->body(1));
    // From here on a translation goes into the body's current frame and the handle stays put.
    handle.moveBody = true;
    handle.translateBy(RtPoint(1, 2, 3));
    handle.translateBy(RtPoint(1, 0, 0));
    // Calls made directly report translated once each and no dragStep, since no mouse drag is
    // going on.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"translated", "translated"}));
    expectNear(handle.getPosition(), 0, 0, 0);
    RtCoordSystem dof;
    RagBodyDofMatrix(dof, motion->findFrame(1), &mapping, model->body(1));
    // The two moves add up: (1, 2, 3) and (1, 0, 0) give (2, 2, 3).
    expectNear(dof.translation(), 2, 2, 3);

    // Without it the handle moves and the body stays.
    handle.moveBody = false;
    handle.translateBy(RtPoint(0, 0, 5));
    expectNear(handle.getPosition(), 0, 0, 5);
    RagBodyDofMatrix(dof, motion->findFrame(1), &mapping, model->body(1));
    expectNear(dof.translation(), 2, 2, 3);
    // Detached while the animation and the model are still there.
    handle.removeFromAnim();
}

TEST(RagHandleAttach, BodyAttachmentOffersOnlyTheDrivenAxes)
{
    auto model = modelWithBodies({1, 2, 3, 4});
    RaMapping mapping;
    // The nine variables are shared out: 1 to body 1, 2 to 7 to body 2, 8 and 9 to body 3. Body 4
    // gets no map at all.
    mapping.addBodyMap(mapOf(1, {{RaDofRY, 1}}));
    mapping.addBodyMap(sixDofMap(2, 2));
    mapping.addBodyMap(mapOf(3, {{RaDofTX, 8}, {RaDofTZ, 9}}));
    auto motion = motionWithFrames({1}, 9);
    RagAnim anim(model.get(), &mapping, motion.get(), nullptr);
    anim.setMotion(motion.get()); // the constructor builds no frame index
    RagAnim unmapped(model.get(), nullptr, nullptr, nullptr);
    anim.setFrame(1);

    // One attachment and what it should leave behind: the state of the three rings, and whether
    // each handle can be used. Where no rotation is driven, the rings are all on and the rotate
    // handle as a whole is disabled instead.
    struct Case {
        const char* what;
        RagAnim* anim;
        int body;
        bool limitAxes;
        bool rings[3];
        bool rotEnabled;
        bool transEnabled;
    } cases[] = {
        {"rotation about y only", &anim, 1, true, {false, true, false}, true, false},
        {"six degrees of freedom", &anim, 2, true, {true, true, true}, true, true},
        {"translations only", &anim, 3, true, {true, true, true}, false, true},
        {"no body map", &anim, 4, true, {true, true, true}, false, false},
        {"no mapping", &unmapped, 1, true, {true, true, true}, false, false},
        {"rotation about y, axes not limited", &anim, 1, false, {true, true, true}, true, false},
    };
    for (const Case& c : cases) {
        RagRotHandle rot;
        RagTransHandle trans;
        rot.ringEnabled[0] = rot.ringEnabled[2] = false; // overwritten when limited
        // Without limiting, the x and z rings must still be on after attaching, though the body
        // turns about y alone.
        if (!c.limitAxes)
            rot.ringEnabled[0] = rot.ringEnabled[2] = true;
        rot.attachToBody(c.anim, model->body(c.body), c.limitAxes);
        trans.attachToBody(c.anim, model->body(c.body));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rot.ringEnabled[i], c.rings[i]) << c.what << " ring " << i;
        // Each handle looks at its own kind of freedom: body 3 has translations only, so it
        // disables the rotate handle and enables the other.
        EXPECT_EQ(rot.enabled, c.rotEnabled) << c.what;
        EXPECT_EQ(trans.enabled, c.transEnabled) << c.what;
        EXPECT_TRUE(rot.inAnimList && trans.inAnimList) << c.what;
        // A disabled handle is still in the list and still counts as visible.
        EXPECT_TRUE(c.anim->hasVisibleSeeThrough(false)) << c.what;
        rot.removeFromAnim();
        trans.removeFromAnim();
        // The animations are shared by the cases, so a handle left behind would spoil this check
        // in a later one.
        EXPECT_FALSE(c.anim->hasVisibleSeeThrough(false)) << c.what;
    }
}

TEST(RagHandleAttach, TwoFreeRotationsOrientTheHandleByTheSecondsInverse)
{
    auto model = modelWithBodies({1});
    // Variables 1 to 3 hold 0.3, 0.5 and 0.7 radians.
    auto motion = motionWithFrames({1}, 3, {0.3f, 0.5f, 0.7f});
    // The rule under test: with exactly two free rotations, the handle follows the second one in
    // map order. A variable of 0 or one held by the filter is not free, a negative one is. With x
    // on 1, y on 0 and z on 3, the second free rotation is z, at index 2.
    struct Case {
        const char* what;
        RaUnlockedBodyMap map;
        std::vector<int> filtered;
        int frame;
        int second;  // index in the map of the chosen transform; -1 none
        float angle; // its angle at the frame
    } cases[] = {
        {"x and y free", mapOf(1, {{RaDofRX, 1}, {RaDofRY, 2}}), {}, 1, 1, 0.5f},
        {"all three free", mapOf(1, {{RaDofRX, 1}, {RaDofRY, 2}, {RaDofRZ, 3}}), {}, 1, -1, 0},
        {"z held by the filter", mapOf(1, {{RaDofRX, 1}, {RaDofRY, 2}, {RaDofRZ, 3}}), {3}, 1, 1,
         0.5f},
        {"y undriven", mapOf(1, {{RaDofRX, 1}, {RaDofRY, 0}, {RaDofRZ, 3}}), {}, 1, 2, 0.7f},
        {"negative variable", mapOf(1, {{RaDofRX, -4}, {RaDofRZ, 3}}), {}, 1, 1, 0.7f},
        {"translations do not count", mapOf(1, {{RaDofTX, 1}, {RaDofRZ, 3}}), {}, 1, -1, 0},
        {"one rotation", mapOf(1, {{RaDofRZ, 3}}), {}, 1, -1, 0},
        {"no frame at the current frame", mapOf(1, {{RaDofRX, 1}, {RaDofRY, 2}}), {}, 5, 1, 0},
    };
    for (Case& c : cases) {
        RaMapping mapping;
        mapping.addBodyMap(c.map);
        // Switched on only when the case lists variables to hold, so that the others run without a
        // filter.
        mapping.filter.enabled = !c.filtered.empty();
        mapping.filter.ids.insert(c.filtered.begin(), c.filtered.end());
        RagAnim anim(model.get(), &mapping, motion.get(), nullptr);
        anim.setMotion(motion.get()); // the constructor builds no frame index
        anim.setFrame(c.frame);
        RagRotHandle handle;
        handle.setTransform(rotationZ(1)); // replaced in every case
        handle.attachToBody(&anim, model->body(1), false);
        // The expected transform is compared by address, so it has to come from the map that the
        // mapping holds.
        const RaUnlockedBodyMap* map = mapping.bodyMapsById[1];
        if (c.second < 0) {
            // With one or three free rotations nothing is followed, and the earlier turn of 1
            // radian has to give way to the identity.
            EXPECT_EQ(handle.frameTransform, nullptr) << c.what;
            EXPECT_EQ(handle.frameFilter, nullptr) << c.what;
            EXPECT_EQ(handle.currentMatrix(), RtCoordSystem()) << c.what;
        } else {
            EXPECT_EQ(handle.frameTransform, (*map)[c.second]) << c.what;
            EXPECT_EQ(handle.frameFilter, &mapping.filter) << c.what;
            // current x the transform's matrix at the frame = identity; at
            // a frame without data the transform stands at rest.
            RtCoordSystem T;
            // Frame 5 has no data, so T stays the identity; the transform is chosen all the same
            // and the expected angle is 0.
            if (const RaFrame* frame = motion->findFrame(c.frame))
                (*map)[c.second]->apply(*frame, T);
            RtCoordSystem product;
            // A product equal to the identity shows that the handle holds the inverse of the
            // transform.
            RtMultiplyCoordSystem(product, handle.currentMatrix(), T);
            expectRotationNear(product.getRotation(), RtRotMatrix(1));
            expectNear(product.translation(), 0, 0, 0);
            const RtCoordSystem& M = handle.currentMatrix();
            // The trace of a rotation is 1 + 2 cos(angle): for 0.5 radians it is about 2.755, and
            // (2.755 - 1) / 2 gives back the cosine 0.878. Rounding can push that value just above
            // 1, where acos gives NaN, hence the min. The angle has no sign; the product above
            // covers the direction.
            EXPECT_NEAR(std::acos(std::min(1.0f, (M(0, 0) + M(1, 1) + M(2, 2) - 1) / 2)), c.angle,
                        1e-3f)
                << c.what;
        }
        handle.removeFromAnim();
    }
}

TEST_F(RagHandles, AttachModeDecidesWhetherDrawingReorients)
{
    auto model = modelWithBodies({1});
    RagBody* reference = model->body(1);
    reference->restGlobal = rotationZ(0.6f);
    // The body's place differs from the handles' (1, 2, 3), so a draw that copied the position as
    // well would show up.
    reference->restGlobal.setTranslation(RtPoint(4, 5, 6));
    // Far enough from the body's 0.6 radians that the two orientations can't be confused.
    const RtRotMatrix given = rotationZ(-0.2f).getRotation();

    RagRotHandle rot;
    RagTransHandle trans;
    // The reference body is set directly, so this test needs no animation.
    for (RagDrawable* d : std::vector<RagDrawable*>{&rot, &trans})
        d->setReferenceBody(reference);
    for (RgManipulator* m : std::vector<RgManipulator*>{&rot, &trans}) {
        m->setRotation(given);
        m->setPosition(RtPoint(1, 2, 3));
    }

    // Mode 0: the caller's orientation stays.
    rot.attachMode = trans.attachMode = 0;
    rot.draw(true);
    trans.draw(true);
    expectRotationNear(rot.getRotation(), given);
    expectRotationNear(trans.getRotation(), given);

    // Mode 2: every draw takes the frame rotation; the position stays.
    rot.attachMode = trans.attachMode = RagDrawable::DefaultAttach;
    rot.draw(true);
    trans.draw(true);
    expectRotationNear(rot.getRotation(), rotationZ(0.6f).getRotation());
    expectRotationNear(trans.getRotation(), rotationZ(0.6f).getRotation());
    expectNear(rot.getPosition(), 1, 2, 3);

    // Not while a part of the translate handle is dragged: grabbed on its
    // x shaft, which runs at 0.6 radians from (1, 2).
    handler.addManipulator(&trans);
    // Five units along the shaft from (1, 2), at 0.6 radians, is about (5.13, 4.82), which is
    // pixel (371, 288).
    handler.buttonPressEvent(area, px(1 + 5 * std::cos(0.6f)), py(2 + 5 * std::sin(0.6f)), 0);
    ASSERT_EQ(handler.activeManipulator(), &trans);
    ASSERT_EQ(trans.state().axis, 0);
    // Set in the middle of the drag: if the draw reoriented the handle, this value would be lost.
    trans.setRotation(given);
    trans.draw(true);
    expectRotationNear(trans.getRotation(), given);
    handler.buttonReleaseEvent(area);
    // After the release the same call takes the body's rotation again, so the hold lasted only as
    // long as the drag.
    trans.draw(true);
    expectRotationNear(trans.getRotation(), rotationZ(0.6f).getRotation());
    // The handler outlives the local handle and must not keep a pointer to it.
    handler.removeManipulator(&trans);
}
