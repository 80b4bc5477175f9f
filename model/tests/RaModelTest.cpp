/*
 * Builds small models in memory and checks that the model-wide element vectors, the body array
 * indexed by id and the element lists held by the bodies stay in step. The helpers make throwaway
 * bodies, polygons and materials; the tests then edit a model and read both sides back. Elements
 * handed to the add calls are copied, so a test that needs the stored object takes it from the
 * model again. Since one element can be reached through the model and through its body, the larger
 * edits end with expectConsistent.
 */
#include "model/RaModel.h"

#include <gtest/gtest.h>

#include "model/RaBone.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaLight.h"
#include "model/RaLine.h"
#include "model/RaMaterial.h"
#include "model/RaModelData.h"
#include "model/RaMuscle.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RtTest::show;

class RaModelTest : public RaTest::StatusTest {};

// A model with the reference body and the bodies given as (id, parent).
RaModel modelWith(std::initializer_list<std::pair<int, int>> bodies)
{
    RaModel m;
    // The reference body takes slot 0 and has to be there first, because bodies given with parent
    // 0 are linked to it as they are added.
    m.addReferenceBody();
    // Bodies are added in the order given, so a parent has to stand before its child to be linked:
    // {{1, 0}, {2, 1}} hangs 2 under 1, while {3, 50} keeps the parent id 50 and gets no parent.
    for (const auto& b : bodies)
        m.addBody(b.first, b.second, ("b" + std::to_string(b.first)).c_str(), RtCoordSystem());
    return m;
}

// Vertex i lies at (i, i * i, 0), so three vertices give (0, 0), (1, 1) and (2, 4): no two
// coincide and no three are collinear. The body id is only written into the polygon, which joins a
// model when a caller adds it.
RaPolygon polygonOf(int bodyId, int materialId, int vertices = 3)
{
    RaPolygon p;
    p.bodyId = bodyId;
    p.materialId = materialId;
    RtDArray<RaVertex> v;
    for (int i = 0; i < vertices; ++i)
        v.append(RaVertex(RtPoint(float(i), float(i * i), 0)));
    p.setVertices(v);
    return p;
}

// Materials made without a name share "m", so tests that look one up by name pass their own.
RaMaterial materialOf(int id, const char* name = "m")
{
    RaMaterial m;
    m.id = id;
    m.name = name;
    return m;
}

// The ids come in stored order, so comparing the result checks the order of the siblings as well
// as who they are.
std::vector<int> childIds(const RaBody* b)
{
    std::vector<int> out;
    for (int i = 0; i < b->numChildren(); ++i)
        out.push_back(b->child(i)->id());
    return out;
}

// Follows the list without sorting, which lets a test tell {9, 2} left alone from a list that was
// renumbered.
std::vector<int> materialIds(const RaModel& m)
{
    std::vector<int> out;
    for (RtDLListReadCursor c(m.materials); c.isValid(); c.next())
        out.push_back(RaListItem<RaMaterial>(c)->id);
    return out;
}

// Empties the list after reading it, so one list variable can serve several queries in a row.
// deleteAll drops the entries only; the materials they point to still belong to the model.
std::vector<int> idsOf(RtList<RaMaterial*>& list)
{
    std::vector<int> out;
    for (RtDLListReadCursor c(list); c.isValid(); c.next())
        out.push_back(RaListItem<RaMaterial>(c)->id);
    list.deleteAll();
    return out;
}

// Every body sits in its slot, its parent link matches its parent id, and
// every list is compact.
void expectConsistent(const RaModel& m)
{
    for (int i = 0; i < m.bodies.count; ++i) {
        const RaBody* b = m.bodies[i];
        // Ids need not be contiguous; a slot whose id is unused holds null.
        if (!b)
            continue;
        EXPECT_EQ(b->id(), i);
        EXPECT_EQ(b->polygons.reserved(), b->polygons.count);
        EXPECT_EQ(b->tMeshes.reserved(), b->tMeshes.count);
        EXPECT_EQ(b->bones.reserved(), b->bones.count);
        // A body without a parent is passed over, because a parent id that could not be linked is
        // a legal state: a body added under the missing body 50 keeps that id with a null parent.
        if (const RaBody* p = b->parent()) {
            EXPECT_EQ(p->id(), b->parentId());
        }
    }
}

TEST_F(RaModelTest, NewModelAndReferenceBody)
{
    RaModel m;
    EXPECT_EQ(m.signature, 9985563);
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.bodyCount(), 0);
    EXPECT_EQ(m.findBody("ReferenceSystemZero"), nullptr);
    EXPECT_EQ(show(m.lengthUnit), "INCHES");
    EXPECT_EQ(show(m.angleUnit), "RADIANS");
    EXPECT_EQ(m.fileVersion, 0.0f);
    EXPECT_TRUE(m.combineVertexNormals);

    RaBody* zero = m.addReferenceBody();
    ASSERT_EQ(m.bodies.count, 1);
    EXPECT_EQ(m.bodies[0], zero);
    EXPECT_EQ(show(zero->name()), "ReferenceSystemZero");
    // The parent id -1 marks the root, where other bodies carry the id they were given even if
    // nothing is found under it.
    EXPECT_EQ(zero->parentId(), -1);
    EXPECT_EQ(zero->parent(), nullptr);
    EXPECT_EQ(m.findBody("ReferenceSystemZero"), zero);
    // The reference body is left out of bodyCount(), so the count is 0 although the array holds
    // one entry.
    EXPECT_EQ(m.bodyCount(), 0);
}

TEST_F(RaModelTest, AddingAndFindingBodies)
{
    RaModel m = modelWith({{1, 0}, {2, 1}});
    // Id 7 lies past the end, so the array grows to 8 slots and the skipped ids 3 to 6 stay null.
    // The name repeats that of body 1, which sets up the lookup by a name that occurs twice.
    RaBody* seven = m.addBody(7, 2, "b1", RtCoordSystem());
    EXPECT_EQ(seven->parent(), m.bodies[2]);
    ASSERT_EQ(m.bodies.count, 8);
    for (int i = 3; i < 7; ++i)
        EXPECT_EQ(m.bodies[i], nullptr);
    EXPECT_EQ(m.findBody("b1"), m.bodies[1]);  // the lower id of two

    RaBody* orphan = m.addBody(4, 5, "o", RtCoordSystem());  // an empty slot
    EXPECT_EQ(orphan->parent(), nullptr);
    // Parent 40 lies beyond the array altogether. The body is still accepted and remembers the id,
    // so the link could be looked for again later.
    RaBody* outside = m.addBody(5, 40, "p", RtCoordSystem());
    EXPECT_EQ(outside->parent(), nullptr);
    EXPECT_EQ(outside->parentId(), 40);
    // Ids the body array cannot hold are refused.
    EXPECT_EQ(m.addBody(-1, 0, "n", RtCoordSystem()), nullptr);
    // One past the limit is refused like a negative id: the call returns null and the array does
    // not grow, as the count of 8 below confirms.
    EXPECT_EQ(m.addBody(RaModel::MaxBodyId + 1, 0, "n", RtCoordSystem()), nullptr);
    EXPECT_EQ(m.bodies.count, 8);
    EXPECT_EQ(childIds(m.bodies[2]), std::vector<int>{7});
    // Counted are 1, 2, 4, 5 and 7. Unlike the name and leaf queries below, the count includes
    // bodies that hang on no parent.
    EXPECT_EQ(m.bodyCount(), 5);

    std::set<RtStr> names;
    m.bodyNames(names);
    EXPECT_EQ(names.size(), 2u);  // b1 twice (body 7 too) and b2; unlinked bodies are missing
    EXPECT_TRUE(names.count(RtStr("b2")));
    EXPECT_FALSE(names.count(RtStr("o")));
    RtList<RaBody*> leaves;
    // Bodies 4 and 5 have no children either, but they are not linked into the tree, so 7 at the
    // end of 0, 1, 2, 7 is the one leaf found.
    m.leafBodies(leaves);
    ASSERT_EQ(leaves.length(), 1);
    EXPECT_EQ(*leaves.at(0), m.bodies[7]);
    leaves.deleteAll();
    expectConsistent(m);
}

// A body id is stored in many places besides the body: in elements, in vertex effects and in
// muscles. The test plants references to body 5 in each of these and then moves the body, since
// one left behind would name an empty slot or another body.
TEST_F(RaModelTest, ChangingBodyIdsCarriesTheReferences)
{
    RaModel m = modelWith({{1, 0}, {2, 1}, {5, 1}});
    m.addMaterial(materialOf(1));
    RaPolygon p = polygonOf(2, 1);
    // The second argument is the body the effect refers to. The polygon itself belongs to body 2,
    // so renumbering body 5 has to search the elements of other bodies too.
    p.vertices[0].addEffect(new RaVertexFlex2Effect(1, 5));
    m.addPolygon(2, p);
    RaTMesh mesh;
    mesh.bodyId = 1;
    mesh.vertices.append(RaVertex());
    mesh.vertices[0].addEffect(new RaVertexFlex2Effect(1, 5));
    // One swap flag accompanies the one vertex, which keeps the two arrays the same length.
    mesh.swapFlags.append(0);
    m.addTMesh(1, mesh);
    RaBone bone;
    bone.bodyId = 5;
    m.addBone(bone);
    RaMuscle muscle;
    muscle.bodyIds.append(5);
    muscle.bodyIds.append(2);
    m.muscles.push_back(new RaMuscle(muscle));
    // The model's muscle was copy-constructed with its own id list; emptying this one leaves that
    // list as it was, and usesBody(3) below still finds its entry.
    muscle.bodyIds.deleteAll();

    RaBody* five = m.bodies[5];
    m.changeBodyId(five, 3);  // the highest moves down: the array is trimmed
    // With slot 5 vacated, slot 4 is empty as well, so the array shrinks to ids 0 to 3.
    EXPECT_EQ(m.bodies.count, 4);
    EXPECT_EQ(m.bodies[3], five);
    EXPECT_EQ(five->id(), 3);
    EXPECT_EQ(m.bones[0]->bodyId, 3);
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(m.polygons[0]->vertices[0].effects[0])->bodyId, 3);
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(m.tMeshes[0]->vertices[0].effects[0])->bodyId, 3);
    EXPECT_TRUE(m.muscles[0]->usesBody(3));
    EXPECT_FALSE(m.muscles[0]->usesBody(5));

    // This overload takes the old id instead of the body. Moving to 9 grows the array to 10 slots.
    m.changeBodyId(3, 9);
    EXPECT_EQ(m.bodies.count, 10);
    m.changeBodyId(9, 2);  // occupied: refused
    // Targets outside the range are turned down in the same way, with no partial change: the body
    // stays in slot 9 and the array keeps its size.
    m.changeBodyId(9, RaModel::MaxBodyId + 1);
    m.changeBodyId(9, -1);
    EXPECT_EQ(m.bodies[9], five);
    EXPECT_EQ(m.bodies.count, 10);

    // The former body 2, "b2", now sits in slot 1 and its polygon says 1; the mesh of the former
    // body 1 is found under slot 2. Body 9 takes no part, so its bone keeps its id.
    m.swapBodyIds(1, 2);
    EXPECT_EQ(m.bodies[1]->name(), RtStr("b2"));
    EXPECT_EQ(m.polygons[0]->bodyId, 1);  // its body's own elements follow
    EXPECT_EQ(m.bodies[2]->tMeshes[0]->bodyId, 2);
    EXPECT_EQ(m.bones[0]->bodyId, 9);
}

TEST_F(RaModelTest, MaterialIds)
{
    // The unused id is the lowest free positive one, and the highest is 0 when there is no
    // positive id: {1, 2, 4} gives 3 and 4, while {-3, 0} gives 1 and 0.
    struct Case {
        std::vector<int> ids;
        int unused;
        int highest;
    } cases[] = {
        {{1, 2, 4}, 3, 4}, {{1, 2, 3}, 4, 3}, {{}, 1, 0}, {{0}, 1, 0}, {{-3, 0}, 1, 0},
    };
    for (const Case& c : cases) {
        RaModel m;
        for (int id : c.ids)
            m.addMaterial(materialOf(id));
        EXPECT_EQ(m.unusedMaterialId(), c.unused);
        EXPECT_EQ(m.highestMaterialId(), c.highest);
    }

    RaModel m;
    m.addMaterial(materialOf(2, "a"));
    RaMaterial shiny = materialOf(5, "b");
    shiny.newShininessAttr()->value = 3;
    m.addMaterial(shiny);
    EXPECT_EQ(m.findMaterialById(5)->name, RtStr("b"));
    EXPECT_EQ(m.findMaterial("a")->id, 2);
    EXPECT_EQ(m.findMaterial("c"), nullptr);
    EXPECT_EQ(m.matchingMaterialId(shiny, false), 5);
    // Its shininess is 4 where material 5 has 3, so nothing matches and the answer is 0, which
    // therefore cannot be told from a material whose id is 0.
    RaMaterial dull = materialOf(8);
    dull.newShininessAttr()->value = 4;
    EXPECT_EQ(m.matchingMaterialId(dull, false), 0);
}

// Use is gathered from several kinds of element: a polygon uses material 2, a bone and a muscle
// both use 9, and 5 is used by none. Material 9 is listed once in spite of its two users.
TEST_F(RaModelTest, MaterialsByUseAndRenumbering)
{
    RaModel m = modelWith({{1, 0}, {2, 0}});
    for (int id : {2, 5, 9})
        m.addMaterial(materialOf(id));
    m.addPolygon(1, polygonOf(1, 2));
    RaBone bone;
    bone.bodyId = 2;
    bone.materialId = 9;
    m.addBone(bone);
    RaMuscle muscle;
    muscle.materialId = 9;
    m.muscles.push_back(new RaMuscle(muscle));

    RtList<RaMaterial*> list;
    m.usedMaterials(list);
    EXPECT_EQ(idsOf(list), (std::vector<int>{2, 9}));
    m.unusedMaterials(list);
    EXPECT_EQ(idsOf(list), std::vector<int>{5});
    m.materialsOfBody(list, 2);
    EXPECT_EQ(idsOf(list), std::vector<int>{9});

    // Material 5 goes, and because the flag asks for renumbering, 2 and 9 become 1 and 2. The ids
    // stored in the polygon, the bone and the muscle must change in the same step, or they would
    // point at the wrong material.
    m.removeUnusedMaterials(true);
    EXPECT_EQ(materialIds(m), (std::vector<int>{1, 2}));
    EXPECT_EQ(m.polygons[0]->materialId, 1);
    EXPECT_EQ(m.bones[0]->materialId, 2);
    EXPECT_EQ(m.muscles[0]->materialId, 2);

    // Nothing unused: nothing is renumbered either.
    RaModel n = modelWith({{1, 0}});
    n.addMaterial(materialOf(9));
    n.addMaterial(materialOf(2));
    n.addPolygon(1, polygonOf(1, 9));
    n.addPolygon(1, polygonOf(1, 2));
    n.removeUnusedMaterials(true);
    EXPECT_EQ(materialIds(n), (std::vector<int>{9, 2}));

    // Now material 4 is unused and is removed, but with the flag false the survivors keep the ids
    // 9 and 2.
    n.addMaterial(materialOf(4));
    n.removeUnusedMaterials(false);
    EXPECT_EQ(materialIds(n), (std::vector<int>{9, 2}));
}

TEST_F(RaModelTest, CountsClearAndLists)
{
    RaModel m = modelWith({{1, 0}});
    m.lengthUnit = "METERS";
    m.addPolygon(1, polygonOf(1, 0, 4));
    RaTMesh mesh;
    mesh.bodyId = 1;
    mesh.vertices.resize(5);
    m.addTMesh(1, mesh);
    RaFlexiblePolygon flex;
    flex.vertices.resize(3);
    RaFlexiblePolygon* f = new RaFlexiblePolygon(flex);
    // There is no add call here, so both steps are done by hand: the model's vector takes
    // ownership and the body's list gets the same pointer.
    m.flexiblePolygons.push_back(f);
    m.bodies[1]->addFlexiblePolygon(f);
    // The 4 polygon vertices and the 5 mesh vertices are counted; the 3 of the flexible polygon
    // are not.
    EXPECT_EQ(m.vertexCount(), 9);

    RaMaterial a = materialOf(1), b = materialOf(2);
    RaTexture t;
    t.fileName = "wood.tif";
    a.textures.append(t);
    b.textures.append(t);
    m.addMaterial(a);
    m.addMaterial(b);
    RtList<RtStr*> files;
    // Names are not merged: two materials with the same texture give two entries. The strings are
    // allocated for the caller, who has to free them, here with RaDeleteOwned.
    m.textureFileNames(files);
    ASSERT_EQ(files.length(), 2);
    EXPECT_EQ(**files.at(1), RtStr("wood.tif"));
    RaDeleteOwned(files);

    RaMDSliderGroup g;
    g.name = "face";
    RtList<RaMDSliderGroup*> groups;
    groups.append(&g);
    groups.append(&g);
    // Setting replaces and appending adds, so the list of two gives 2 + 2 = 4 groups. They are
    // copies, which is why the local group can live on the stack and be listed twice.
    m.setSliderGroups(groups);
    m.appendSliderGroups(groups);
    EXPECT_EQ(m.sliderGroups.length(), 4);
    EXPECT_NE(m.findSliderGroup(RtStr("face")), &g);
    // One group is removed per call even when several share the name, so 4 become 3.
    m.removeSliderGroup(RtStr("face"));
    EXPECT_EQ(m.sliderGroups.length(), 3);
    EXPECT_EQ(m.findSliderGroup(RtStr()), nullptr);
    RtDArray<RaMDSliderGroup*> array;
    array.append(&g);
    // The overload taking an array replaces as well: the three groups left give way to one.
    m.setSliderGroups(array);
    EXPECT_EQ(m.sliderGroups.length(), 1);
    groups.deleteAll();

    RaBone bone;
    bone.bodyId = 1;
    m.addBone(bone);
    // Polygons, meshes and flexible polygons go, from the model's vectors and from the body's
    // lists alike, since a list left filled would point at freed elements. Bones do not count as
    // geometry and need their own call.
    m.deleteGeometry();
    EXPECT_TRUE(m.polygons.empty() && m.tMeshes.empty() && m.flexiblePolygons.empty());
    EXPECT_EQ(m.bodies[1]->polygons.count + m.bodies[1]->tMeshes.count, 0);
    EXPECT_EQ(m.bones.size(), 1u);
    m.deleteBones();
    EXPECT_EQ(m.bodies[1]->bones.count, 0);
    EXPECT_TRUE(m.bones.empty());

    // Clearing drops bodies and materials but leaves the units as they were set.
    m.clear();
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.materials.length(), 0);
    EXPECT_EQ(show(m.lengthUnit), "METERS");
}

TEST_F(RaModelTest, AddedElementsAreCopiesInTheirBodies)
{
    RaModel m = modelWith({{1, 0}, {2, 0}});
    RaPolygon source = polygonOf(1, 0);
    // The returned pointer is the stored copy, the same one the body lists; the source stays with
    // the caller.
    RaPolygon* copy = m.addPolygon(1, source);
    EXPECT_NE(copy, &source);
    EXPECT_EQ(m.bodies[1]->polygons[0], copy);

    // The same pointer twice makes two separate elements, so the model holds 1 + 2 = 3 polygons.
    // The copies take the id of the body they are added to, 2, while the source keeps 1.
    std::vector<RaPolygon*> batch{&source, &source};
    m.addPolygons(2, batch);
    EXPECT_EQ(m.polygons.size(), 3u);
    EXPECT_EQ(m.polygons[2]->bodyId, 2);
    EXPECT_EQ(source.bodyId, 1);

    RaTexturedPolygon tp;
    m.addTexturedPolygons(2, {&tp});
    RaTexturedTMesh tm;
    m.addTexturedTMeshes(2, {&tm});
    // A textured mesh is accepted where plain ones are asked for and is filed with the plain
    // meshes. Body 2 thus ends with one entry in each of four lists.
    m.addTMeshes(2, {&tm});
    RaLine line;
    line.bodyId = 2;
    m.addLine(2, line);
    EXPECT_EQ(m.bodies[2]->texturedPolygons.count + m.bodies[2]->texturedTMeshes.count +
                  m.bodies[2]->tMeshes.count + m.bodies[2]->lines.count,
              4);
    EXPECT_EQ(m.addPolygon(9, source), nullptr);  // no such body
    expectConsistent(m);

    // Removing position 0 of three: the former last takes its place.
    RaModel three = modelWith({{1, 0}});
    for (int i = 0; i < 3; ++i)
        three.addPolygon(1, polygonOf(1, i));
    // The polygons carry materials 0, 1 and 2 in that order. The pointer to the third is kept
    // because its position changes, so a position remembered across a removal may name a different
    // polygon.
    RaPolygon* last = three.bodies[1]->polygons[2];
    three.removePolygon(1, 0);
    EXPECT_EQ(three.bodies[1]->polygons[0], last);
    EXPECT_EQ(three.polygons.size(), 2u);
}

// linkBodies turns stored parent ids into links and has to cope with any order and with ids that
// lead nowhere. Bodies that cannot be reached from the reference body are left without a parent.
TEST_F(RaModelTest, LinkingLeavesCirclesUnlinked)
{
    RaModel m;
    m.addReferenceBody();
    // 1 and 3 name each other, 5 hangs on that circle and 6 names a missing body. 4 comes before
    // 2, yet the children of the root are expected as 2, 4.
    const std::vector<std::pair<int, int>> bodies{{4, 0}, {1, 3}, {3, 1}, {2, 0}, {5, 3}, {6, 8}};
    for (const auto& b : bodies) {
        RaBodyObj node;
        node.setId(b.first);
        node.setParentId(b.second);
        m.addBody(node);
    }
    m.linkBodies();
    EXPECT_EQ(childIds(m.bodies[0]), (std::vector<int>{2, 4}));
    EXPECT_EQ(m.bodies[1]->parent(), nullptr);
    // Body 3 exists, but it is itself cut off from the root, so its child is not linked either.
    EXPECT_EQ(m.bodies[5]->parent(), nullptr);
    EXPECT_EQ(m.bodies[6]->parent(), nullptr);
    EXPECT_EQ(m.bodies[3]->numChildren(), 0);
    m.linkBodies();  // again: the same children, not twice
    EXPECT_EQ(childIds(m.bodies[0]), (std::vector<int>{2, 4}));
}

// ---------------------------------------------------------------------------
// Editing body by body

class Box : public Rt_GeoObj {
public:
    // Makes two equal meshes with the points (0, 0, 0), (1, 0, 0), (2, 0, 0) and the index values
    // 0, 1, 0. The points have z = 0, so the translation by 10 shows whether the transform was
    // applied.
    Box()
    {
        RtTMeshData mesh;
        for (int i = 0; i < 3; ++i) {
            mesh.points.append(RtPoint(float(i), 0, 0));
            mesh.indices.append(i % 2);
        }
        meshes.append(mesh);
        meshes.append(mesh);
        transform.setTranslation(0, 0, 10);
    }
    // Hands out a reference to the member, so the box has to outlive every use of the result.
    const RtArray<RtTMeshData>& meshData() const override { return meshes; }
    RtDArray<RtTMeshData> meshes;
};

TEST_F(RaModelTest, BodiesWithGeometry)
{
    RaModel m = modelWith({{1, 0}});
    Box box;
    // Both meshes of the box become meshes of the new body 3 with material 7, and the vertices are
    // stored already transformed: the third point (2, 0, 0) arrives as (2, 0, 10).
    RaBody* b = m.addBodyWithGeometry(3, 1, "box", RtCoordSystem(), 7, box);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->tMeshes.count, 2);
    EXPECT_EQ(b->tMeshes.reserved(), 2);
    const RaTMesh* mesh = b->tMeshes[1];
    EXPECT_EQ(mesh, m.tMeshes[1]);
    EXPECT_EQ(mesh->bodyId, 3);
    EXPECT_EQ(mesh->materialId, 7);
    ASSERT_EQ(mesh->vertices.count, 3);
    EXPECT_EQ(mesh->vertices[2].x, 2.0f);
    EXPECT_EQ(mesh->vertices[2].z, 10.0f);
    EXPECT_EQ(mesh->swapFlags[1], 1);

    // An error already on the chain: the body stays, without geometry.
    RtGlobalError("earlier");
    // Null does not mean here that no body was added. Body 4 is in its slot and linked under 1, so
    // a caller has to look there before using the id again.
    EXPECT_EQ(m.addBodyWithGeometry(4, 1, "late", RtCoordSystem(), 7, box), nullptr);
    ASSERT_NE(m.bodies[4], nullptr);
    EXPECT_EQ(m.bodies[4]->tMeshes.count, 0);
    EXPECT_EQ(m.tMeshes.size(), 2u);
    EXPECT_EQ(childIds(m.bodies[1]), (std::vector<int>{3, 4}));
}

TEST_F(RaModelTest, RemovingBodies)
{
    RaModel m = modelWith({{1, 0}, {3, 1}});
    // Body 3 was the highest and slot 2 is empty, so the array shrinks from 4 slots to 2.
    m.removeBody(m.bodies[3]);
    EXPECT_EQ(m.bodies.count, 2);
    m.removeBody(m.bodies[0]);  // the reference body stays
    EXPECT_EQ(m.bodies.count, 2);

    // The tree is 1, then 2, then 4 and 3, with 5 and 6 under 3. Taking out 3 therefore tests a
    // body with a parent, a sibling and children at once.
    RaModel n = modelWith({{1, 0}, {2, 1}, {4, 2}, {3, 2}, {5, 3}, {6, 3}});
    n.addMaterial(materialOf(1));
    n.addPolygon(3, polygonOf(3, 1));
    RaBone bone;
    bone.bodyId = 3;
    n.addBone(bone);
    bone.bodyId = 5;
    n.addBone(bone);
    // The children of 3 move up to its parent, so 2 ends with 4, 5 and 6. The bone of body 3 is
    // deleted with it, while the polygon remains in the model with an id that names an empty slot.
    n.removeBody(n.bodies[3]);
    EXPECT_EQ(childIds(n.bodies[2]), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(n.bodies[5]->parentId(), 2);
    EXPECT_EQ(n.bodies[6]->parent(), n.bodies[2]);
    EXPECT_EQ(n.bodies[3], nullptr);
    ASSERT_EQ(n.polygons.size(), 1u);  // its other elements stay
    EXPECT_EQ(n.polygons[0]->bodyId, 3);
    ASSERT_EQ(n.bones.size(), 1u);
    EXPECT_EQ(n.bones[0]->bodyId, 5);
    expectConsistent(n);
}

TEST_F(RaModelTest, ElementsOfOneBody)
{
    RaModel m = modelWith({{1, 0}, {2, 0}});
    // The order 1, 2, 1 puts an element of body 2 between those of body 1, so taking or removing
    // the elements of body 1 has to close gaps in the vectors.
    for (int body : {1, 2, 1}) {
        m.addPolygon(body, polygonOf(body, 0));
        RaTMesh t;
        t.bodyId = body;
        m.addTMesh(body, t);
        RaBone b;
        b.bodyId = body;
        m.addBone(b);
    }
    m.tMeshes.insert(m.tMeshes.begin(), nullptr);

    std::vector<RaTMesh*> taken{nullptr};
    // Taking hands the two meshes of body 1 to the caller, who then has to delete them. The null
    // already in the vector makes the size 1 + 2 = 3, and deleting that null below does nothing.
    m.takeTMeshesOfBody(taken, 1);
    EXPECT_EQ(taken.size(), 3u);  // appended to what the vector held
    EXPECT_EQ(taken[0], nullptr);
    ASSERT_EQ(m.tMeshes.size(), 1u);  // the null slot is gone
    EXPECT_EQ(m.tMeshes[0]->bodyId, 2);
    EXPECT_EQ(m.bodies[1]->tMeshes.count, 2);  // the body still names them
    for (RaTMesh* t : taken)
        delete t;
    // The body's list still holds the pointers just deleted, so it must be emptied before anything
    // follows them.
    m.bodies[1]->clearTMeshes();

    m.removeTMeshesOfBody(m.bodies.count);  // outside: nothing
    m.removeTMeshesOfBody(-1);
    EXPECT_EQ(m.tMeshes.size(), 1u);
    // Removing, unlike taking, deletes the elements and empties the body's list in one call.
    m.removeBonesOfBody(1);
    EXPECT_EQ(m.bones.size(), 1u);
    EXPECT_EQ(m.bodies[1]->bones.count, 0);

    RaPolygon replacement = polygonOf(1, 5);
    m.removePolygonsOfBody(1);
    EXPECT_EQ(m.polygons.size(), 1u);
    // One polygon of body 2 is left in the model, so the two new copies land at positions 1 and 2
    // of the model's vector.
    m.setPolygonsOfBody(1, {&replacement, &replacement});
    ASSERT_EQ(m.bodies[1]->polygons.count, 2);
    EXPECT_NE(m.bodies[1]->polygons[0], &replacement);
    EXPECT_EQ(m.bodies[1]->polygons[1], m.polygons[2]);
    EXPECT_EQ(m.bodies[1]->polygons.reserved(), 2);

    RaFlexiblePolygon flex;
    flex.bodyId = 2;
    m.setFlexiblePolygonsOfBody(2, {&flex});
    RaTexturedPolygon tp;
    tp.bodyId = 2;
    m.setTexturedPolygonsOfBody(2, {&tp});
    std::vector<RaFlexiblePolygon*> flexTaken;
    m.takeFlexiblePolygonsOfBody(flexTaken, 2);
    EXPECT_EQ(flexTaken.size(), 1u);
    // The taken polygon goes back into the model because the list of body 2 still names it; the
    // remove call below then deals with both places.
    m.flexiblePolygons.push_back(flexTaken[0]);
    m.removeFlexiblePolygonsOfBody(2);
    m.removeTexturedPolygonsOfBody(2);
    m.removeTexturedTMeshesOfBody(2);
    EXPECT_TRUE(m.flexiblePolygons.empty() && m.texturedPolygons.empty());
    std::vector<RaBone*> bones;
    m.takeBonesOfBody(bones, 2);
    EXPECT_EQ(bones.size(), 1u);
    // The bone is returned for the same reason: the model owns it again and body 2 does not name a
    // bone that has no owner.
    m.bones.push_back(bones[0]);
}

TEST_F(RaModelTest, VertexPointersInKindOrder)
{
    RaModel empty;
    RtDArray<RaVertex*> out;
    // The entry put in beforehand shows that the call replaces what the array held; an empty model
    // leaves it with no storage at all.
    out.append(nullptr);
    empty.collectVertexPointers(out);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.data, nullptr);

    RaModel m = modelWith({{1, 0}});
    RaLine line;
    line.bodyId = 1;
    line.vertices.resize(1);
    m.addLine(1, line);
    m.addPolygon(1, polygonOf(1, 0, 2));
    // The line was added first, yet the two polygon vertices come before its one vertex. The
    // pointers lead into the model's own vertex arrays, so they last only as long as those arrays
    // do.
    m.collectVertexPointers(out);
    ASSERT_EQ(out.count, 3);
    EXPECT_EQ(out[0], &m.polygons[0]->vertices[0]);
    EXPECT_EQ(out[2], &m.lines[0]->vertices[0]);
}

// ---------------------------------------------------------------------------
// Copying

TEST_F(RaModelTest, CopiesAreDeepAndRebuildTheTree)
{
    RaModel m = modelWith({{7, 0}, {9, 7}, {8, 7}, {3, 50}});
    // The reference body is given a parent id it should not have; the copy is expected to hold -1
    // again.
    m.bodies[0]->setParentId(4);
    m.fileVersion = 1.2f;
    m.combineVertexNormals = false;
    m.addMaterial(materialOf(1));
    m.addPolygon(8, polygonOf(8, 1));
    // A null entry and a polygon naming the missing body 12 are both carried over at their
    // positions, so the copied vector has three entries with null in the middle.
    m.polygons.push_back(nullptr);
    RaPolygon stray = polygonOf(12, 1);  // names no body
    m.polygons.push_back(new RaPolygon(stray));
    RaTexturedTMesh tm;
    tm.bodyId = 9;
    m.addTexturedTMesh(9, tm);
    RaFlexiblePolygon flex;
    flex.bodyId = 9;
    m.setFlexiblePolygonsOfBody(9, {&flex});
    RaLine line;
    line.bodyId = 7;
    m.addLine(7, line);
    RaBone bone;
    bone.bodyId = 3;
    m.addBone(bone);
    RaMuscle muscle;
    m.muscles.push_back(new RaMuscle(muscle));
    RaLight light;
    m.addLight(light);
    RaLightingModel lm;
    m.addLightingModel(lm);
    RaMDSliderGroup g;
    m.sliderGroups.append(new RaMDSliderGroup(g));
    m.sliderGroups.append(nullptr);

    RaModel copy(m);
    EXPECT_EQ(copy.fileVersion, 1.2f);
    EXPECT_FALSE(copy.combineVertexNormals);
    ASSERT_EQ(copy.bodies.count, m.bodies.count);
    // The copy links its own bodies anew from the parent ids. Although 9 was added before 8, the
    // children of 7 are expected as 8, 9.
    EXPECT_EQ(childIds(copy.bodies[7]), (std::vector<int>{8, 9}));
    EXPECT_EQ(copy.bodies[0]->parentId(), -1);
    EXPECT_EQ(copy.bodies[3]->parent(), nullptr);
    EXPECT_EQ(copy.bodies[3]->parentId(), 50);
    EXPECT_NE(copy.bodies[8], m.bodies[8]);
    ASSERT_EQ(copy.polygons.size(), 3u);
    EXPECT_EQ(copy.polygons[1], nullptr);
    EXPECT_NE(copy.polygons[0], m.polygons[0]);
    // The lists of the copied bodies must hold the copied elements. Pointers to the elements of
    // the source model would dangle after m.clear() below.
    EXPECT_EQ(copy.bodies[8]->polygons[0], copy.polygons[0]);
    EXPECT_EQ(copy.polygons[2]->bodyId, 12);
    EXPECT_EQ(copy.bodies[9]->texturedTMeshes[0], copy.texturedTMeshes[0]);
    EXPECT_EQ(copy.bodies[9]->flexiblePolygons[0], copy.flexiblePolygons[0]);
    EXPECT_EQ(copy.bodies[7]->lines[0], copy.lines[0]);
    EXPECT_EQ(copy.bodies[3]->bones[0], copy.bones[0]);
    EXPECT_EQ(copy.muscles.size(), 1u);
    EXPECT_EQ(copy.lights.length(), 1);
    EXPECT_EQ(copy.lightingModels.length(), 1);
    EXPECT_EQ(copy.sliderGroups.length(), 2);
    EXPECT_NE(copy.findSliderGroup(RtStr()), m.findSliderGroup(RtStr()));
    expectConsistent(copy);

    const RaModel& sameCopy = copy;
    // The alias makes this a self-assignment, which must not release the elements before they have
    // been read.
    copy = sameCopy;
    EXPECT_EQ(copy.polygons.size(), 3u);
    m.clear();  // the copy owns its own
    EXPECT_EQ(copy.bodies[8]->polygons[0]->vertices.count, 3);
}

TEST_F(RaModelTest, AssignmentKeepsTheUnits)
{
    RaModel metric;
    metric.lengthUnit = "METERS";
    metric.angleUnit = "DEGREES";
    metric.lengthScale = 2;
    metric.addReferenceBody();
    // Declared first and assigned afterwards on purpose: written as one statement it would call
    // the copy constructor, which takes over the units and the length scale, whereas assignment
    // keeps those of the target.
    RaModel assigned;
    assigned = metric;
    EXPECT_EQ(show(assigned.lengthUnit), "INCHES");
    EXPECT_EQ(show(assigned.angleUnit), "RADIANS");
    EXPECT_EQ(assigned.lengthScale, 1.0f);
    EXPECT_EQ(assigned.bodies.count, 1);
    RaModel copied(metric);
    EXPECT_EQ(show(copied.lengthUnit), "METERS");
    EXPECT_EQ(show(copied.angleUnit), "DEGREES");
    EXPECT_EQ(copied.lengthScale, 2.0f);
}

}  // namespace
