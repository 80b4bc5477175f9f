/*
 * Works on models put together by hand: body tree, materials, vertex effects, muscles, lights and
 * drawing. Bodies sit in an array indexed by id with the root at 0, and muscles and flex2 effects
 * name bodies by id, so a change to the tree has to reach all of them; the structural tests make
 * one change and then look at each. A root must exist before bodies are added, by init or
 * createRootBody. The tests that need OpenGL run in fixtures with a drawing area.
 */
#include "animgraphics/RagModel.h"

#include <GL/gl.h>

#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagLight.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagVertex.h"
#include "animgraphics/tests/RagElementTestSupport.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "model/RaLight.h"
#include "model/RaMaterial.h"
#include "model/RaMuscle.h"

namespace {

using ::testing::ElementsAre;

// A model after init with bodies at the given ids, each under the given
// parent id.
void addBodies(RagModel& model, std::initializer_list<std::pair<int, int>> idAndParent)
{
    // The parent is looked up as the list is read, so it must stand before its children. Names
    // follow the ids: id 3 becomes "b3".
    for (const auto& p : idAndParent) {
        RagBody* b = model.addChildBody(model.body(p.second), p.first);
        b->name_ = RtStr(("b" + std::to_string(p.first)).c_str());
    }
}

// The returned pointer lets a test look at the effects after the model has changed them. Nothing
// made here is deleted by the helper.
RagVertex* vertexWith(RagBody* b, Rag_VertexEffect* effect)
{
    RagVertex* v = new RagVertex;
    v->addEffect(effect);
    b->vertices.append(v);
    return v;
}

// The material must have a diffuse attribute, since the result of the lookup is used directly.
// Channel 0 is red, 1 is green and any other value is blue.
float diffuseOf(const RagMaterial* m, int channel)
{
    const RaMatDiffuseAttr* d = static_cast<const RaMatDiffuseAttr*>(m->findAttr(Ra_MatAttr::Diffuse));
    return channel == 0 ? d->red : channel == 1 ? d->green : d->blue;
}

RaMaterial namedMaterial(const char* name)
{
    RaMaterial m;
    m.name = RtStr(name);
    return m;
}

// The ids come in child order, so the tests can check the order as well as the members.
std::vector<int> childIds(const RagBody* b)
{
    std::vector<int> ids;
    for (int i = 0; i < b->numChildren(); ++i)
        ids.push_back(b->child(i)->id());
    return ids;
}

}  // namespace

TEST(RagModel, NewModelIsEmptyAndInitGivesRootSlotsAndBuiltIns)
{
    RagModel model;
    EXPECT_EQ(model.tag, RagModel::Tag);
    EXPECT_TRUE(model.isEmpty());
    EXPECT_TRUE(model.combineVertexNormals);
    EXPECT_EQ(model.bodies.count, 0);
    // Before init there is no root yet, and the lookup gives null instead of failing.
    EXPECT_EQ(model.body(0), nullptr);
    EXPECT_TRUE(model.checkFlex2References());

    model.init();
    // Slot 0 is the root, and slots 1 to 100 wait empty for bodies.
    ASSERT_EQ(model.bodies.count, 101);
    RagBody* root = model.body(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->id(), 0);
    EXPECT_TRUE(root->name() == "ReferenceSystemZero");
    EXPECT_EQ(root->model, &model);
    // The root shares the model's array of built-in materials, so the pointers themselves must be
    // equal.
    EXPECT_EQ(root->axisMaterials, model.builtInMaterials.data);
    for (int i = 1; i < 101; ++i)
        EXPECT_EQ(model.body(i), nullptr);
    EXPECT_EQ(model.body(-1), nullptr);
    EXPECT_EQ(model.body(101), nullptr);
    // The root is not counted, and its id 0 is not given out as free.
    EXPECT_EQ(model.bodyCount, 0);
    EXPECT_EQ(model.firstFreeBodyId(), 1);

    ASSERT_EQ(model.builtInMaterials.count, 3);
    // The three built-ins are pure red, green and blue: each has 1 in the channel of its own index
    // and 0 in the others.
    for (int which = 0; which < 3; ++which)
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(diffuseOf(model.builtInMaterials[which], channel), which == channel ? 1.0f : 0.0f);
    EXPECT_TRUE(model.materialsValid());
    EXPECT_TRUE(model.isValid());
}

TEST(RagModel, MaterialsTakeTheFirstFreeIdAndLookupsStayInRange)
{
    RagModel model;
    // Ids start at 1 and the built-in materials take none of them. The array holds as many entries
    // as the highest id.
    EXPECT_EQ(model.addMaterial(namedMaterial("a")), 1);
    EXPECT_EQ(model.materials.count, 1);
    EXPECT_EQ(model.addMaterial(namedMaterial("b")), 2);
    EXPECT_EQ(model.materials.count, 2);
    EXPECT_EQ(model.addMaterial(namedMaterial("c")), 3);
    // Deleting leaves a gap and does not move later ids: two materials remain, but the highest id
    // is still 3.
    model.deleteMaterial(2);
    EXPECT_EQ(model.material(2), nullptr);
    EXPECT_EQ(model.materialCount(), 2);
    EXPECT_EQ(model.maxMaterialId(), 3);

    // The gap at 2 is filled before the array grows. A name already in use is accepted, so a
    // search by name can find more than one.
    EXPECT_EQ(model.addMaterial(namedMaterial("a")), 2);
    EXPECT_EQ(model.materials.count, 3);
    EXPECT_EQ(model.material(2)->id(), 2);
    EXPECT_EQ(model.material(0), nullptr);
    EXPECT_EQ(model.material(4), nullptr);

    RtList<RagMaterial*> named;
    model.materialsNamed(RtStr("a"), named);
    EXPECT_EQ(named.length(), 2);
    named.deleteAll();
}

TEST(RagModel, UnusedMaterialsGoAndUsedOnesStay)
{
    RagModel model;
    model.init();
    addBodies(model, {{1, 0}});
    model.addMaterial(namedMaterial("used"));
    model.addMaterial(namedMaterial("spare"));
    RagPolygon* p = new RagPolygon;
    // Use is judged by the polygons that point to a material, so being in the model's list does
    // not keep one.
    p->material = model.material(1);
    model.body(1)->addElement(p);

    EXPECT_TRUE(model.isMaterialUsed(1));
    EXPECT_FALSE(model.isMaterialUsed(2));
    // Ids that do not exist count as unused; 0 and 500 below are treated the same way.
    EXPECT_FALSE(model.isMaterialUsed(3));
    EXPECT_TRUE(model.bodyUsesMaterial(1, 1));
    EXPECT_FALSE(model.bodyUsesMaterial(1, 0));
    EXPECT_FALSE(model.bodyUsesMaterial(1, 500));

    model.deleteUnusedMaterials();
    EXPECT_NE(model.material(1), nullptr);
    EXPECT_EQ(model.material(2), nullptr);
    EXPECT_TRUE(model.hasElements());
    EXPECT_FALSE(model.hasBones());
}

TEST(RagModel, FirstFreeBodyId)
{
    struct Case {
        std::vector<int> filled;  // besides the root
        int slots;
        int expected;
    };
    const Case cases[] = {
        {{1, 2}, 3, 3},
        {{2}, 3, 1},
        {{1, 3}, 4, 2},
        {{}, 1, 1},
    };
    for (const Case& c : cases) {
        RagModel model;
        // init would make 101 slots. With only the root, the array can be given exactly the size
        // of the case.
        model.createRootBody();
        for (int id : c.filled)
            model.addChildBody(model.body(0), id);
        // When every slot is filled, as with {1, 2} in 3 slots, the free id is the array's length,
        // just past its end.
        model.bodies.resizeFill(c.slots, nullptr);
        EXPECT_EQ(model.firstFreeBodyId(), c.expected) << "slots " << c.slots;
    }
}

TEST(RagModel, ChildBodiesJoinTheTreeAndAreFoundByName)
{
    RagModel model;
    model.init();
    addBodies(model, {{1, 0}, {2, 1}, {3, 1}, {4, 0}});
    EXPECT_EQ(model.bodyCount, 4);
    // Siblings keep the order in which they were added.
    EXPECT_THAT(childIds(model.body(0)), ElementsAre(1, 4));
    EXPECT_THAT(childIds(model.body(1)), ElementsAre(2, 3));
    EXPECT_EQ(model.body(3)->parentId(), 1);
    EXPECT_EQ(model.body(3)->model, &model);
    EXPECT_EQ(model.bodyByName("b3"), model.body(3));
    EXPECT_EQ(model.bodyByName("none"), nullptr);

    RtDArray<RagBody*> top;
    model.topLevelBodies(top);
    ASSERT_EQ(top.count, 2);
    EXPECT_EQ(top[0]->id(), 1);
    EXPECT_EQ(top[1]->id(), 4);

    RtList<RtStr> names;
    model.bodyNames(names);
    // The root's name is left out, as it is from bodyCount.
    ASSERT_EQ(names.length(), 4);
    EXPECT_TRUE(*names.at(0) == "b1");
    EXPECT_TRUE(*names.at(3) == "b4");
    names.deleteAll();
}

TEST(RagModel, RenumberGrowsAndShrinksTheBodyArray)
{
    RagModel model;
    model.init();
    // 100 is the last slot that init makes. Body 6 hangs under 5, so that renumbering 5 must also
    // show in its child.
    addBodies(model, {{5, 0}, {6, 5}, {100, 0}});
    RaMuscle muscle;
    muscle.bodyIds.append(5);
    muscle.bodyIds.append(6);
    model.muscles.append(&muscle);
    // A vertex of body 100 follows body 5.
    RagVertex* v = vertexWith(model.body(100), new RagVertexFlex2Effect(0.5f, 5));

    // 200 lies beyond the 101 slots, so the array grows to hold it. The child's parent id, the
    // flex2 effect and the muscle's list must all change from 5 to 200.
    model.renumberBody(5, 200);
    EXPECT_EQ(model.bodies.count, 201);
    EXPECT_EQ(model.body(5), nullptr);
    ASSERT_NE(model.body(200), nullptr);
    EXPECT_EQ(model.body(200)->id(), 200);
    EXPECT_EQ(model.body(6)->parentId(), 200);
    EXPECT_EQ(static_cast<RagVertexFlex2Effect*>(v->effects[0])->bodyId, 200);
    EXPECT_EQ(*muscle.bodyIds.at(0), 200);
    EXPECT_EQ(*muscle.bodyIds.at(1), 6);

    // The highest body moving down leaves the array ending at the new highest.
    model.renumberBody(200, 7);
    // With 200 gone the highest id is 100, which leaves 101 slots.
    EXPECT_EQ(model.bodies.count, 101);
    EXPECT_EQ(model.body(7)->id(), 7);
    EXPECT_EQ(model.bodyCount, 3);

    // Taken ids are refused and lose no body.
    model.renumberBody(6, 7);
    EXPECT_EQ(model.body(6)->id(), 6);
    // Where a new body would be made, a taken id gives null, and the tree stays as it was.
    EXPECT_EQ(model.addChildBody(model.body(0), 7), nullptr);
    EXPECT_EQ(model.insertParentBody(model.body(6), 100), nullptr);
    EXPECT_EQ(model.body(6)->parentId(), 7);
    EXPECT_EQ(model.bodyCount, 3);

    // The muscle is on the stack and goes before the model does, so the model has to let go of it
    // here. That its ids are still there shows that clear did not delete it.
    model.clear();
    EXPECT_TRUE(model.muscles.isEmpty());
    EXPECT_EQ(muscle.bodyIds.length(), 2);
}

TEST(RagModel, RemoveBodyHandsItsChildrenToItsParent)
{
    RagModel model;
    model.init();
    addBodies(model, {{1, 0}, {2, 1}, {3, 2}, {4, 2}, {150, 1}});
    // This muscle names the body to be removed, and is not touched again after the removal. The
    // other one names a body that stays, and must stay in the model too.
    RaMuscle* listing = new RaMuscle;
    listing->bodyIds.append(2);
    RaMuscle keeping;
    keeping.bodyIds.append(1);
    model.muscles.append(listing);
    model.muscles.append(&keeping);
    RagVertex* v = vertexWith(model.body(1), new RagVertexFlex2Effect(0.5f, 2));
    // One effect follows the body to be removed and one follows its child; only the second may
    // remain.
    v->addEffect(new RagVertexFlex2Effect(0.25f, 3));

    model.removeBody(2);
    EXPECT_EQ(model.body(2), nullptr);
    EXPECT_EQ(model.bodyCount, 4);
    // The children are handed over behind those the parent already had, and keep their own order:
    // 150 first, then 3 and 4.
    EXPECT_THAT(childIds(model.body(1)), ElementsAre(150, 3, 4));
    EXPECT_EQ(model.body(3)->parentId(), 1);
    EXPECT_EQ(model.body(4)->parent(), model.body(1));
    ASSERT_EQ(v->effects.count, 1);
    EXPECT_EQ(static_cast<RagVertexFlex2Effect*>(v->effects[0])->bodyId, 3);
    ASSERT_EQ(model.muscles.length(), 1);
    EXPECT_EQ(*model.muscles.at(0), &keeping);
    EXPECT_TRUE(model.isValid());

    // The last body going trims the trailing empty slots.
    model.removeBody(150);
    // The highest remaining id is 4, so five slots are left. Body 2 was not the last, and its slot
    // stayed as a gap.
    EXPECT_EQ(model.bodies.count, 5);
    // keeping is on the stack, so it must be out of the model's list before it goes.
    model.clear();
}

TEST(RagModel, InsertedParentTakesTheBodysPlace)
{
    RagModel model;
    model.init();
    addBodies(model, {{1, 0}, {2, 1}, {3, 1}});
    // This kind of effect carries no body id; it follows whatever the parent is. A new parent
    // would silently change what the vertex follows.
    RagVertex* v = vertexWith(model.body(2), new RagVertexFlexEffect(0.5f));

    RagBody* inserted = model.insertParentBody(model.body(2), 9);
    EXPECT_EQ(inserted, model.body(9));
    EXPECT_EQ(model.bodyCount, 4);
    // The new parent goes to the end of the child list, so 3 now comes before it.
    EXPECT_THAT(childIds(model.body(1)), ElementsAre(3, 9));
    EXPECT_THAT(childIds(inserted), ElementsAre(2));
    EXPECT_EQ(model.body(2)->parentId(), 9);
    // The flex weight that followed the old parent now follows it as flex2.
    RagFlexWeightMap weights;
    // The ids passed are those of the vertex's body and its present parent. The weight still
    // stands under 1, the parent from before.
    v->flexWeights(weights, 2, 9);
    EXPECT_FLOAT_EQ(weights[1], 0.5f);
}

TEST(RagModel, Flex2ReferenceToAMissingBodyIsReported)
{
    RagModel model;
    model.init();
    addBodies(model, {{1, 0}, {2, 0}});
    vertexWith(model.body(2), new RagVertexFlex2Effect(1, 1));
    EXPECT_TRUE(model.checkFlex2References());

    // Id 50 is within the 101 slots, but its slot is empty.
    vertexWith(model.body(2), new RagVertexFlex2Effect(1, 50));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(model.checkFlex2References());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Flex2 effect on \"b2\" references a non-existent body id (50).\n");

    // Only slots 0 to 2 remain, so id 3 lies past the end of the array; this must be reported
    // without reading there.
    model.bodies.resizeStorage(3);
    vertexWith(model.body(1), new RagVertexFlex2Effect(1, 3));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(model.checkFlex2References());
    // The bad effect on "b2" is still there but is not in the output: the check stops at the first
    // bad reference, and body 1 comes before 2.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Flex2 effect on \"b1\" references a non-existent body id (3).\n");
}

TEST(RagModel, PrintWritesOneLinePerBody)
{
    RagModel model;
    model.init();
    addBodies(model, {{3, 0}});
    std::ostringstream out;
    model.print(out);
    // Empty slots print nothing. A body without geometry shows -1 to 1 on each axis.
    EXPECT_EQ(out.str(), "ReferenceSystemZero (0): -1 1, -1 1, -1 1\nb3 (3): -1 1, -1 1, -1 1\n");
}

TEST(RagModel, VisitVerticesWalksTheTreeDepthFirst)
{
    struct Recorder : RagBodyVisitor {
        void visitVertex(RagVertex& v) override { seen.push_back(v.x); }
        std::vector<float> seen;
    };
    RagModel model;
    model.init();
    addBodies(model, {{1, 0}, {2, 1}, {3, 0}});
    // The vertices are added in reverse, so the expected order cannot come from the order of
    // creation. Each x holds the body's id, which is what the recorder collects.
    const int order[] = {3, 2, 1};
    for (int id : order) {
        RagVertex* v = new RagVertex;
        v->x = float(id);
        model.body(id)->vertices.append(v);
    }
    Recorder r;
    model.visitVertices(r);
    EXPECT_THAT(r.seen, ElementsAre(1.0f, 2.0f, 3.0f));
}

class RagModelGl : public RgGlAreaTest {
protected:
    void TearDown() override
    {
        // The current material is held outside the model, so it is let go while the GL area still
        // exists.
        RagMaterial::releaseCurrent();
        RtGlobalStatus.clear();
        RgGlAreaTest::TearDown();
    }
};

TEST_F(RagModelGl, EightLightsOnSetUpSevenAndWarnOnce)
{
    RagModel model;
    for (int i = 0; i < 8; ++i) {
        RagLight* l = new RagLight;
        l->on = true;
        l->addAttribute(RaLightDiffuseAttr(1, 1, 1));
        model.lights.append(l);
    }
    // An unlit light takes no slot.
    RagLight* off = new RagLight;
    // The light that is off goes first: if it took a slot, the ones that are on would no longer
    // fill the first seven.
    model.lights.prepend(off);
    EXPECT_EQ(model.lightsOnCount(), 8);
    RtGlobalStatus.clear();

    model.applyLights();
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + i)) << i;
    // Seven slots are used at most, although eight lights are on and counted.
    EXPECT_FALSE(glIsEnabled(GL_LIGHT7));
    // -1 means that the light has no GL slot.
    EXPECT_EQ(off->glLight, -1);
    EXPECT_THAT(RtTest::recorded(RtGlobalStatus), ElementsAre("W:Too many lights are on.  Ignoring extra lights."));
}

TEST_F(RagModelGl, SetupBuildsDisplayListsAndAlphaOverrideSkipsBuiltOnes)
{
    RagModel model;
    model.init();
    model.addMaterial(namedMaterial("a"));
    model.setupGL();
    EXPECT_NE(model.builtInMaterials[0]->displayList, 0);
    EXPECT_NE(model.material(1)->displayList, 0);
    // Built lists keep their alpha; the scene releases them first.
    EXPECT_FALSE(model.setAlphaOverride(0.5f));
    // The refused call must not leave the override half set.
    EXPECT_FALSE(model.hasAlphaOverride());

    // Releasing puts the list numbers back to 0, for the built-in materials as well, and the
    // override is then accepted.
    model.releaseGLObjects();
    EXPECT_EQ(model.material(1)->displayList, 0);
    EXPECT_EQ(model.builtInMaterials[2]->displayList, 0);
    EXPECT_TRUE(model.setAlphaOverride(0.5f));
    EXPECT_TRUE(model.hasAlphaOverride());
    EXPECT_TRUE(model.clearAlphaOverride());
    EXPECT_FALSE(model.hasAlphaOverride());
}

TEST_F(RagModelGl, TransformRootAppliesAfterTheRootsOwn)
{
    RagModel model;
    model.init();
    RagBody* root = model.body(0);
    root->localMatrix.setTranslation(1, 0, 0);
    // Setting the translation changes only the local matrix, so the drawing matrix is copied by
    // hand to start out equal.
    root->drawMatrix = root->localMatrix;
    RtCoordSystem turn;  // a quarter turn about z: x goes to y
    // The rows are the images of the axes: row 0 is (0, 1, 0), which is where x goes, and row 1 is
    // (-1, 0, 0), where y goes.
    turn(0, 0) = 0, turn(0, 1) = 1, turn(1, 0) = -1, turn(1, 1) = 0;
    // The depth is kept to show that transformRoot leaves the GL matrix stack balanced.
    const int depth = RgGlGetMatrixStackDepth(0);

    model.transformRoot(turn);
    EXPECT_EQ(RgGlGetMatrixStackDepth(0), depth);
    // The root's translation (1, 0, 0) is turned to (0, 1, 0).
    const RtPoint t = root->localMatrix.translation();
    EXPECT_NEAR(t.x, 0, 1e-6);
    EXPECT_NEAR(t.y, 1, 1e-6);
    EXPECT_TRUE(root->drawMatrix == root->localMatrix);
}

namespace {

// A flat triangle of the given colour with its corner at (x, y).
void addTriangle(RagBody* b, float x, float y, RagMaterial* m)
{
    RtDArray<RagVertex*> corners;
    for (const RtPoint& p : {RtPoint(x, y, 0), RtPoint(x + 2, y, 0), RtPoint(x, y + 2, 0)}) {
        RagVertex* v = new RagVertex;
        // Only the point part is assigned; the vertex's other members keep the values from its
        // constructor.
        static_cast<RtPoint&>(*v) = p;
        b->vertices.append(v);
        corners.append(v);
    }
    RagPolygon* p = new RagPolygon;
    // The polygon refers to the very vertices that the body holds, not to copies.
    p->setVertices(corners);
    p->material = m;
    b->addElement(p);
}

}  // namespace

class RagModelDraw : public RagTest::OrthoArea {};

TEST_F(RagModelDraw, RebuildsAndDrawsTheWholeTree)
{
    RagModel model;
    model.init();
    addBodies(model, {{1, 0}, {2, 1}, {3, 0}});
    // Red is in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    RagMaterial* red = RagTest::flatMaterial(0x0000FF);
    RagMaterial* green = RagTest::flatMaterial(0x00FF00);
    RagMaterial* glass = RagTest::flatMaterial(0xFF0000);
    glass->addAlphaAttr()->value = 0.5f;
    // The flag is stored, not worked out on each use, so it is set again once the alpha has
    // changed.
    glass->transparent = glass->computeTransparent();
    for (RagMaterial* m : {red, green, glass})
        model.materials.append(m);
    // The corner at (-8, -6) moves by 1 in x to (-7, -6), so the point (-6.8, -5.8) read below
    // lies just inside it.
    addTriangle(model.body(2), -8, -6, red);
    addTriangle(model.body(3), 4, 2, green);
    model.body(2)->localMatrix.setTranslation(1, 0, 0);
    model.body(2)->drawMatrix = model.body(2)->localMatrix;
    // The matrices were set by hand, and this brings the tree up to date from the root before
    // boxes and drawing rely on them.
    model.body(0)->updateTransforms();

    model.rebuildBodies();
    // box[1] is the largest x: the triangle starts at 4 and is 2 wide, which gives 6.
    EXPECT_FLOAT_EQ(model.body(3)->box[1], 6);
    model.rebuildAll();
    EXPECT_FALSE(model.hasTransparentElements());
    addTriangle(model.body(1), 0, 0, glass);
    // The transparency flags are brought up to date by the rebuild, so a glass triangle added
    // after the last one needs another.
    model.rebuildAll();
    EXPECT_TRUE(model.hasTransparentElements());
    EXPECT_TRUE(model.body(1)->hasTransparent);
    EXPECT_FALSE(model.body(3)->hasTransparent);

    // The flag asks for one drawing of the body's elements, and has to be set again before each
    // draw.
    for (int id : {1, 2, 3})
        model.body(id)->drawElements = true;
    model.drawBodies();
    EXPECT_EQ(colourAt(-6.8f, -5.8f), 0x0000FFu);  // moved by its local matrix
    EXPECT_EQ(colourAt(4.2f, 2.2f), 0x00FF00u);
    EXPECT_EQ(colourAt(0.2f, 0.2f), 0u);  // transparent: not in the opaque pass
    EXPECT_FALSE(model.body(2)->drawElements);  // the draw consumed the flags
}

TEST(RagModel, ResetGeometryAndBoneSettingsReachEveryBody)
{
    RagModel model;
    model.init();
    addBodies(model, {{1, 0}, {2, 1}});
    RagMaterial m;
    for (int id : {1, 2}) {
        addTriangle(model.body(id), 0, 0, &m);
        model.body(id)->bones.append(RagBone(RtPoint(0, 0, 0), RtPoint(0, 0, 1)));
    }
    EXPECT_TRUE(model.hasBones());
    // The number of sides reaches the bones of nested bodies too; their faces are checked only
    // after updateBones.
    model.setBoneSetting(6);
    model.updateBones();
    EXPECT_EQ(model.body(2)->bones[0].sides, 6);
    EXPECT_GT(model.body(2)->bones[0].faces.count, 0);

    model.bindMaterialTables();
    // Both bodies draw with the one material m, so it becomes the main one although it is not in
    // the model's list.
    EXPECT_EQ(model.body(2)->mainMaterial, &m);
    EXPECT_EQ(model.body(2)->axisMaterials, model.builtInMaterials.data);

    model.resetGeometry();
    EXPECT_FALSE(model.hasElements());
    EXPECT_FALSE(model.hasBones());
    // The body itself is still there after the reset; only its geometry is gone.
    EXPECT_EQ(model.body(1)->vertices.count, 0);
}
