/*
 * Exercises RaMergeModel, which copies the bodies of one RaModel with their elements into another,
 * and RaMergeBodySubtree, which does so from a given body down. Most tests merge the model built
 * by other() and then follow ids through the result: body ids move by the offset, while material
 * ids are mapped to shared or newly added materials. Further tests cover the vertex effects, the
 * element kinds that are carried over, and how much of a merge remains after a clash. Messages are
 * read from the global status chain.
 */
#include "model/RaMergeModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/RaBone.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaLine.h"
#include "model/RaMaterial.h"
#include "model/RaModelData.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RtTest::show;

class RaMergeModelTest : public RaTest::StatusTest {};

// Red is the only colour value set, so it decides whether two materials of these tests look the
// same.
RaMaterial materialOf(int id, const char* name, float red)
{
    RaMaterial m;
    m.id = id;
    m.name = name;
    m.newDiffuseAttr()->red = red;
    return m;
}

// The three points lie on one line, at x = 0, 1 and 2. That is enough here, as the tests look at
// the ids and effects and not at the shape.
RaPolygon triangleOf(int bodyId, int materialId)
{
    RaPolygon p;
    p.bodyId = bodyId;
    p.materialId = materialId;
    RtDArray<RaVertex> v;
    for (int i = 0; i < 3; ++i)
        v.append(RaVertex(RtPoint(float(i), 0, 0)));
    p.setVertices(v);
    return p;
}

// Bodies 1 "arm" (under 0) and 3 "hand" (under 1), materials skin (1) and
// cloth (2), a triangle of skin on the arm, one of cloth on the hand.
RaModel other()
{
    RaModel m;
    // Body 0 is added first because "arm" names it as its parent.
    m.addReferenceBody();
    RtCoordSystem at;
    at.setTranslation(0, 1, 0);
    m.addBody(1, 0, "arm", at);
    m.addBody(3, 1, "hand", RtCoordSystem());
    m.addMaterial(materialOf(1, "skin", 0.8f));
    m.addMaterial(materialOf(2, "cloth", 0.2f));
    m.addPolygon(1, triangleOf(1, 1));
    m.addPolygon(3, triangleOf(3, 2));
    RaMDSliderGroup group;
    group.name = "faces";
    m.sliderGroups.append(new RaMDSliderGroup(group));
    return m;
}

using RaTest::materialNames;

TEST_F(RaMergeModelTest, BodiesArriveUnderShiftedIdsAndSuffixedNames)
{
    RaModel into;
    into.addReferenceBody();
    const RaModel from = other();
    RaMergeModel(into, from, 100, "_L");
    EXPECT_TRUE(RaTest::chain().empty());

    // The array is indexed by body id, so its length is the highest id plus one: 3 + 100 + 1 =
    // 104. The ids in between are gaps, so a place must be tested before it is used.
    ASSERT_EQ(into.bodies.count, 104);
    const RaBody* arm = into.bodies[101];
    const RaBody* hand = into.bodies[103];
    ASSERT_TRUE(arm && hand);
    EXPECT_EQ(show(arm->name()), "arm_L");
    // Parent id 0 is not shifted: the arm hangs under the target's own reference body. Other
    // parent ids move with their bodies, so the hand's parent 1 becomes 101.
    EXPECT_EQ(arm->parentId(), 0);
    EXPECT_EQ(arm->parent(), into.bodies[0]);
    EXPECT_EQ(arm->matrix(), from.bodies[1]->matrix());
    EXPECT_EQ(hand->parentId(), 101);
    EXPECT_EQ(hand->parent(), arm);

    ASSERT_EQ(arm->polygons.count, 1);
    EXPECT_EQ(arm->polygons[0]->bodyId, 101);
    EXPECT_EQ(hand->polygons[0]->bodyId, 103);
    // Each polygon is listed by the model as well as by its body, and the merge has to fill both
    // lists.
    EXPECT_EQ(into.polygons.size(), 2u);
    // Materials new to the model get fresh ids; names were free.
    EXPECT_EQ(materialNames(into), (std::vector<std::string>{"skin:1", "cloth:2"}));
    EXPECT_EQ(arm->polygons[0]->materialId, 1);
    EXPECT_EQ(into.sliderGroups.length(), 1);
}

TEST_F(RaMergeModelTest, MaterialsAreSharedWhenTheyLookTheSameUnderTheSameName)
{
    RaModel into;
    into.addReferenceBody();
    into.addMaterial(materialOf(4, "cloth", 0.2f));   // same look and name: shared
    into.addMaterial(materialOf(7, "skin", 0.5f));    // same name, other look
    into.addMaterial(materialOf(8, "skin_L", 0.9f));  // the suffixed name is taken too
    RaMergeModel(into, other(), 10, "_L");
    // Cloth keeps the target's id 4. Skin differs from the target's skin and "skin_L" is taken, so
    // it becomes "skin_L_2" with id 9, one above the highest id, 8.
    EXPECT_EQ(materialNames(into),
              (std::vector<std::string>{"cloth:4", "skin:7", "skin_L:8", "skin_L_2:9"}));
    EXPECT_EQ(into.bodies[11]->polygons[0]->materialId, 9);
    EXPECT_EQ(into.bodies[13]->polygons[0]->materialId, 4);

    // Two added materials: consecutive ids above the highest at the time.
    RaModel second;
    second.addReferenceBody();
    second.addMaterial(materialOf(5, "wood", 0.1f));
    RaMergeModel(second, other(), 0, nullptr);
    EXPECT_EQ(materialNames(second), (std::vector<std::string>{"wood:5", "skin:6", "cloth:7"}));
}

TEST_F(RaMergeModelTest, ElementsAreCopiedWithShiftedFlex2Bodies)
{
    RaModel from = other();
    RaPolygon& p = *from.bodies[3]->polygons[0];
    // The second body id is the first one shifted: 7 + 3 = 10 and 10 + 3 = 13. Shifting an effect
    // twice, or replacing ids by value, would show up as a wrong pair. Neither model has a body 7
    // or 10, so the shift does not depend on the body being there.
    p.vertices[0].addEffect(new RaVertexFlex2Effect(0.5f, 7));
    p.vertices[0].addEffect(new RaVertexFlex2Effect(0.5f, 10));
    p.vertices[1].addEffect(new RaVertexFlexEffect(0.5f));
    RaTMesh mesh;
    mesh.bodyId = 1;
    mesh.materialId = 2;
    for (int i = 0; i < 3; ++i) {
        mesh.vertices.append(RaVertex(RtPoint(float(i), 1, 0)));
        mesh.swapFlags.append(i == 2);
    }
    mesh.vertices[2].addEffect(new RaVertexFlex2Effect(1, 3));
    from.addTMesh(1, mesh);
    RaTexturedTMesh textured;
    textured.bodyId = 3;
    textured.materialId = 1;
    textured.vertices = mesh.vertices;
    textured.swapFlags = mesh.swapFlags;
    // The temporary vector lives only until the end of this statement, so the coordinates have to
    // be copied during the call.
    textured.copyTextureCoords(std::vector<RaTextureCoords>(3, RaTextureCoords(0.5f, 0.25f)).data());
    from.addTexturedTMesh(3, textured);
    RaBone bone;
    bone.bodyId = 3;
    bone.materialId = 2;
    bone.end = RtPoint(0, 2, 0);
    from.addBone(bone);
    RtDArray<RaTextureCoords> coords;
    for (int i = 0; i < 3; ++i)
        coords.append(RaTextureCoords(float(i), 0));
    from.addTexturedPolygon(1, RaTexturedPolygon(triangleOf(1, 2), coords));
    RaFlexiblePolygon f;
    f.bodyId = 1;
    // The body is given the same pointer that the model's list holds, so there is one object in
    // two lists.
    from.flexiblePolygons.push_back(new RaFlexiblePolygon(f));
    from.bodies[1]->addFlexiblePolygon(from.flexiblePolygons.back());
    from.addLine(1, RaLine());

    RaModel into;
    into.addReferenceBody();
    // This material takes id 1, so the merged ones cannot keep their ids: skin goes from 1 to 2
    // and cloth from 2 to 3. The material ids expected below follow from that.
    into.addMaterial(materialOf(1, "other", 0.3f));
    RaMergeModel(into, from, 3, "");
    const RaVertexEffects& e = into.bodies[6]->polygons[0]->vertices[0].effects;
    ASSERT_EQ(e.count, 2);
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(e[0])->bodyId, 10);
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(e[1])->bodyId, 13);
    EXPECT_EQ(into.bodies[6]->polygons[0]->vertices[1].effects[0]->kind, Ra_VertexEffect::Flex);

    ASSERT_EQ(into.bodies[4]->tMeshes.count, 1);
    const RaTMesh& m = *into.bodies[4]->tMeshes[0];
    EXPECT_EQ(m.bodyId, 4);
    EXPECT_EQ(m.materialId, 3);
    EXPECT_EQ(m.swapFlags.count, 3);
    EXPECT_EQ(m.swapFlags[2], 1);
    // The body ids in a mesh's vertex effects are shifted like those of a polygon: 3 + 3 = 6.
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(m.vertices[2].effects[0])->bodyId, 6);
    ASSERT_EQ(into.bodies[6]->texturedTMeshes.count, 1);
    EXPECT_EQ(into.bodies[6]->texturedTMeshes[0]->materialId, 2);
    EXPECT_EQ(into.bodies[6]->texturedTMeshes[0]->textureCoords[2].t, 0.25f);
    ASSERT_EQ(into.bodies[6]->bones.count, 1);
    EXPECT_EQ(into.bodies[6]->bones[0]->bodyId, 6);
    EXPECT_EQ(into.bodies[6]->bones[0]->materialId, 3);
    EXPECT_EQ(into.bodies[6]->bones[0]->end.y, 2.0f);
    ASSERT_EQ(into.bodies[4]->texturedPolygons.count, 1);
    EXPECT_EQ(into.bodies[4]->texturedPolygons[0]->textureCoords[2].s, 2.0f);
    // Flexible polygons and lines are not merged.
    EXPECT_TRUE(into.flexiblePolygons.empty());
    EXPECT_TRUE(into.lines.empty());
}

TEST_F(RaMergeModelTest, ClashesStopTheMergeWithWhatWasAddedKept)
{
    struct Case {
        const char* what;
        int offset;
        const char* suffix;
        std::string message;
    };
    const Case cases[] = {
        {"same ids", 0, "", "Using the specified body id offset (0) would result in a duplicate body id for body 1 (arm)."},
        {"same names", 50, nullptr,
         "Using the specified body suffix ()  would result in a duplicate body name (arm)."},
        {"negative id", -2,
         "_x", "Using the specified body id offset (-2) would result in the invalid body id -1 for body 1 (arm)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RtGlobalStatus.clear();
        // The target is the same model as the source, so both ids and names clash unless the
        // offset and the suffix separate them. With the offset -2 the arm would get 1 - 2 = -1.
        RaModel into = other();
        RaMergeModel(into, other(), c.offset, c.suffix);
        EXPECT_EQ(RaTest::chain(), std::vector<std::string>{c.message});
        // The count leaves out the reference body: just the target's own arm and hand remain.
        EXPECT_EQ(into.bodyCount(), 2);
        EXPECT_EQ(into.sliderGroups.length(), 1);  // not appended after an error
    }

    // A clash below the first body: the body above stays with its elements.
    RtGlobalStatus.clear();
    RaModel into;
    into.addReferenceBody();
    // Only the hand clashes, as 3 + 20 = 23. The arm is added before it under the free id 21.
    into.addBody(23, 0, "taken", RtCoordSystem());
    RaMergeModel(into, other(), 20, "_R");
    EXPECT_EQ(RaTest::chain(),
              std::vector<std::string>{
                  "Using the specified body id offset (20) would result in a duplicate body id for body 23 (hand)."});
    ASSERT_TRUE(into.bodies[21]);
    EXPECT_EQ(into.bodies[21]->polygons.count, 1);
    // Materials are merged before the bodies, so cloth stays too, although the hand that uses it
    // was never added.
    EXPECT_EQ(materialNames(into).size(), 2u);
    EXPECT_TRUE(into.sliderGroups.isEmpty());
}

TEST_F(RaMergeModelTest, UnmappedMaterialIdsBecomeZeroAndEmptyModelsGetAReferenceBody)
{
    RaModel from = other();
    from.bodies[1]->polygons[0]->materialId = 9;  // no such material
    RaModel into;
    // The target has no bodies at all here, so the merge must create body 0 before the arm can be
    // attached to it.
    RaMergeModel(into, from, 0, nullptr);
    ASSERT_TRUE(into.bodies.count > 0 && into.bodies[0]);
    EXPECT_EQ(show(into.bodies[0]->name()), "ReferenceSystemZero");
    EXPECT_EQ(into.bodies[1]->parent(), into.bodies[0]);
    EXPECT_EQ(into.bodies[1]->polygons[0]->materialId, 0);

    // The position in the map is the old material id and the value the new one, so id 1 would
    // become 5. The hand's polygon uses id 2, one past the end.
    const std::vector<int> map = {0, 5};
    RtArray<int> ids;
    for (int id : map)
        ids.append(id);
    RaModel target;
    target.addReferenceBody();
    RaMergeBodySubtree(target, *from.bodies[3], 0, "", ids);
    EXPECT_EQ(target.bodies[3]->polygons[0]->materialId, 0);  // id 2 lies outside the map
    // The parent id is kept even though the target has no body 1. The pointer is null in that
    // case, so parent() must be tested before use.
    EXPECT_EQ(target.bodies[3]->parentId(), 1);
    EXPECT_EQ(target.bodies[3]->parent(), nullptr);  // its parent is not in the model
}

}  // namespace
