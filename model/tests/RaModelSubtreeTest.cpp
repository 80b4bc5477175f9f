/*
 * Checks how RaModel::moveSubtree carries a body and everything below it into another model, and
 * how moveElementsOfBodies moves just the elements. Most tests start from the source() model, move
 * body 4 with its children 7 and 9, and then inspect both models, since what arrives in the target
 * must also have left the source. Materials are the exception: they are matched or copied, and the
 * source keeps its own. Errors and warnings are read back through RaTest::chain(), where an empty
 * result means that nothing was reported.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/RaBone.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaLine.h"
#include "model/RaMaterial.h"
#include "model/RaModel.h"
#include "model/RaMuscle.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RtTest::show;

class RaModelSubtreeTest : public RaTest::StatusTest {};

RaMaterial materialOf(int id, const char* name)
{
    RaMaterial m;
    m.id = id;
    m.name = name;
    return m;
}

// Vertex i lies at (i, bodyId, 0), so the y coordinate tells which body a triangle was made for.
RaPolygon triangleOf(int bodyId, int materialId)
{
    RaPolygon p;
    p.bodyId = bodyId;
    p.materialId = materialId;
    RtDArray<RaVertex> v;
    for (int i = 0; i < 3; ++i)
        v.append(RaVertex(RtPoint(float(i), float(bodyId), 0)));
    p.setVertices(v);
    return p;
}

// Body 2 under 0, body 4 under 2 with children 7 and 9, body 5 under 0;
// every body has a triangle of material skin (5), body 9 also one of bone
// (6) and body 5 one of hair (8).
RaModel source()
{
    RaModel m;
    m.addReferenceBody();
    m.addBody(2, 0, "b2", RtCoordSystem());
    m.addBody(4, 2, "b4", RtCoordSystem());
    m.addBody(5, 0, "b5", RtCoordSystem());
    m.addBody(7, 4, "b7", RtCoordSystem());
    m.addBody(9, 4, "b9", RtCoordSystem());
    m.addMaterial(materialOf(5, "skin"));
    m.addMaterial(materialOf(6, "bone"));
    m.addMaterial(materialOf(8, "hair"));
    // The model's polygon list becomes, as body and material, (2,5) (4,5) (5,5) (7,5) (9,5) (9,6)
    // (5,8). Triangles that move with body 4 are interleaved with ones that stay, so the order
    // checks below depend on this order of adding.
    for (int id : {2, 4, 5, 7, 9})
        m.addPolygon(id, triangleOf(id, 5));
    m.addPolygon(9, triangleOf(9, 6));
    m.addPolygon(5, triangleOf(5, 8));
    return m;
}

// Bodies are stored at the index of their id, with null in the gaps, so the indices returned are
// the body ids.
std::vector<int> slots(const RaModel& m)
{
    std::vector<int> out;
    for (int i = 0; i < m.bodies.count; ++i)
        if (m.bodies[i])
            out.push_back(i);
    return out;
}

std::vector<std::pair<int, int>> bodyAndMaterial(const std::vector<RaPolygon*>& v)
{
    std::vector<std::pair<int, int>> out;
    for (const RaPolygon* p : v)
        out.push_back({p->bodyId, p->materialId});
    return out;
}

using RaTest::materialNames;

TEST_F(RaModelSubtreeTest, MovesTheBodiesWithTheirElementsUnderTheReferenceBody)
{
    RaModel from = source();
    RaModel to;
    RaMuscle muscle;
    muscle.bodyIds.append(7);
    from.muscles.push_back(new RaMuscle(muscle));
    RaBone bone;
    bone.bodyId = 7;
    bone.materialId = 6;
    from.addBone(bone);

    from.moveSubtree(to, 4, false);
    EXPECT_TRUE(RaTest::chain().empty());

    // The target started without bodies. It now reaches up to the highest moved id, 9, which takes
    // 10 slots, and has been given a reference body for body 4 to hang from.
    ASSERT_EQ(to.bodies.count, 10);
    EXPECT_EQ(slots(to), (std::vector<int>{0, 4, 7, 9}));
    EXPECT_EQ(show(to.bodies[0]->name()), "ReferenceSystemZero");
    RaBody* b4 = to.bodies[4];
    EXPECT_EQ(b4->parentId(), 0);
    EXPECT_EQ(b4->parent(), to.bodies[0]);
    ASSERT_EQ(to.bodies[0]->numChildren(), 1);
    EXPECT_EQ(to.bodies[0]->child(0), b4);
    EXPECT_EQ(b4->numChildren(), 2);
    EXPECT_EQ(to.bodies[7]->parent(), b4);

    EXPECT_EQ(slots(from), (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(from.bodies.count, 10);  // not trimmed
    // Body 2 must drop its child as well; otherwise it would still point at a body that now
    // belongs to the other model.
    EXPECT_EQ(from.bodies[2]->numChildren(), 0);

    // Elements in order; the others stay in theirs.
    EXPECT_EQ(bodyAndMaterial(to.polygons),
              (std::vector<std::pair<int, int>>{{4, 5}, {7, 5}, {9, 5}, {9, 6}}));
    EXPECT_EQ(bodyAndMaterial(from.polygons), (std::vector<std::pair<int, int>>{{2, 5}, {5, 5}, {5, 8}}));
    EXPECT_EQ(to.bodies[9]->polygons.count, 2);
    // The body's list and the model's list name the same object, so an element has to change both
    // lists when it moves.
    EXPECT_EQ(to.bodies[9]->polygons[0], to.polygons[2]);
    ASSERT_EQ(to.bones.size(), 1u);
    EXPECT_TRUE(from.bones.empty());
    EXPECT_EQ(from.muscles.size(), 1u);  // muscles stay
    EXPECT_TRUE(to.muscles.empty());

    // Only the materials the subtree uses, with their ids.
    EXPECT_EQ(materialNames(to), (std::vector<std::string>{"skin:5", "bone:6"}));
    // Hair is used only by body 5 and so is not copied, while the source keeps all three materials
    // even where their users have left.
    EXPECT_EQ(materialNames(from).size(), 3u);
}

TEST_F(RaModelSubtreeTest, KeepPlacementComposesTheMatricesUpToBodyZero)
{
    RaModel from;
    // Body 4 should land at (0, 2, 0) + (1, 0, 0) = (1, 2, 0). The 100s of body 0 would show up at
    // once if its matrix were included. Body 7 moves along with its parent, so its own matrix must
    // not change.
    RtCoordSystem zero, two, four, seven;
    zero.setTranslation(100, 100, 100);
    two.setTranslation(0, 2, 0);
    four.setTranslation(1, 0, 0);
    seven.setTranslation(0, 0, 3);
    from.addBody(0, -1, "ReferenceSystemZero", zero);
    from.addBody(2, 0, "b2", two);
    from.addBody(4, 2, "b4", four);
    from.addBody(7, 4, "b7", seven);
    RaModel to;
    from.moveSubtree(to, 4, true);
    EXPECT_EQ(to.bodies[4]->matrix().translation().x, 1.0f);
    EXPECT_EQ(to.bodies[4]->matrix().translation().y, 2.0f);
    EXPECT_EQ(to.bodies[4]->matrix().translation().z, 0.0f);
    EXPECT_EQ(to.bodies[7]->matrix(), seven);

    // With false the matrix is carried over as it stands, so y is still 2 after a second move.
    RaModel again;
    to.moveSubtree(again, 4, false);
    EXPECT_EQ(again.bodies[4]->matrix().translation().y, 2.0f);
}

TEST_F(RaModelSubtreeTest, MaterialsAreMatchedByNameOrCopied)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> target;  // materials already there
        int usedId;                                       // by the moved skin polygons
        std::vector<std::string> after;
    };
    // Moved polygons take the id of a target material with the same name, as in the first row,
    // where 5 becomes 3. Otherwise the material is copied, under its own id if that is free. In
    // the third row the only "skin" has id 0, which is not accepted as a match, so a copy is made;
    // "skin" and "skin_2" are taken, which makes it "skin_3".
    const Case cases[] = {
        {"same name", {{3, "skin"}}, 3, {"skin:3", "bone:6"}},
        {"no such name", {{1, "cloth"}}, 5, {"cloth:1", "skin:5", "bone:6"}},
        {"name of id 0", {{0, "skin"}, {1, "skin_2"}}, 5, {"skin:0", "skin_2:1", "skin_3:5", "bone:6"}},
        // The copy's id is taken: a free one instead, so that the elements
        // do not end with the other material.
        {"id taken", {{5, "cloth"}}, 1, {"cloth:5", "skin:1", "bone:6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaModel from = source();
        RaModel to;
        for (const auto& t : c.target)
            to.addMaterial(materialOf(t.first, t.second));
        from.moveSubtree(to, 4, false);
        EXPECT_EQ(materialNames(to), c.after);
        EXPECT_EQ(to.polygons[0]->materialId, c.usedId);
        EXPECT_EQ(show(from.findMaterialById(5)->name), "skin");
    }
}

// Flexible polygons and lines used to keep the source's material ids,
// naming a missing or another material in the target.
TEST_F(RaModelSubtreeTest, FlexiblePolygonsAndLinesFollowTheirMaterials)
{
    RaModel from = source();
    RaFlexiblePolygon f;
    f.bodyId = 7;
    f.materialId = 8;
    // The polygon is entered by hand in both the model's list and body 7's list, so that the two
    // agree before the move.
    from.flexiblePolygons.push_back(new RaFlexiblePolygon(f));
    from.bodies[7]->addFlexiblePolygon(from.flexiblePolygons.back());
    RaLine line;
    line.bodyId = 9;
    line.materialId = 6;
    from.addLine(9, line);
    RaModel to;
    // Hair exists under id 2, so 8 must become 2. Id 6 belongs to cloth here, so bone needs a copy
    // under another id; the line is therefore checked by the material's name rather than by a
    // number.
    to.addMaterial(materialOf(2, "hair"));
    to.addMaterial(materialOf(6, "cloth"));

    from.moveSubtree(to, 4, false);
    ASSERT_EQ(to.flexiblePolygons.size(), 1u);
    EXPECT_EQ(to.flexiblePolygons[0]->materialId, 2);
    ASSERT_EQ(to.lines.size(), 1u);
    EXPECT_EQ(show(to.findMaterialById(to.lines[0]->materialId)->name), "bone");
}

TEST_F(RaModelSubtreeTest, Flex2EffectsOutsideTheSubtreeAreDropped)
{
    RaModel from = source();
    RaVertex& kept = from.bodies[7]->polygons[0]->vertices[0];
    kept.addEffect(new RaVertexFlex2Effect(0.5f, 9));
    // The plain flex effect names no body and sits between two effects that name bodies 2 and 5,
    // which stay behind. Removal must therefore cope with dropping entries on both sides of one it
    // keeps.
    RaVertex& mixed = from.bodies[9]->polygons[0]->vertices[1];
    mixed.addEffect(new RaVertexFlex2Effect(0.5f, 2));
    mixed.addEffect(new RaVertexFlexEffect(0.25f));
    mixed.addEffect(new RaVertexFlex2Effect(0.25f, 5));
    RaTMesh mesh;
    mesh.bodyId = 4;
    mesh.materialId = 5;
    mesh.vertices.append(RaVertex(RtPoint(0, 0, 0)));
    mesh.vertices[0].addEffect(new RaVertexFlex2Effect(1, 2));
    mesh.swapFlags.append(0);
    from.addTMesh(4, mesh);
    RaLine line;
    line.bodyId = 4;
    line.materialId = 5;
    line.vertices.append(RaVertex(RtPoint(0, 0, 0)));
    line.vertices[0].addEffect(new RaVertexFlex2Effect(1, 5));
    from.addLine(4, line);

    RaModel to;
    from.moveSubtree(to, 4, false);
    // Four effects are dropped, from a polygon, a mesh and a line, but the warning appears once
    // for the whole move.
    EXPECT_EQ(RaTest::chain(),
              (std::vector<std::string>{"W:Removed invalid vertex effects that were flexing to bodies that do not exist."}));
    EXPECT_EQ(to.bodies[7]->polygons[0]->vertices[0].effects.count, 1);
    const RaVertex& v = to.bodies[9]->polygons[0]->vertices[1];
    ASSERT_EQ(v.effects.count, 1);
    EXPECT_EQ(v.effects[0]->kind, Ra_VertexEffect::Flex);
    EXPECT_EQ(to.tMeshes[0]->vertices[0].effects.count, 0);
    EXPECT_EQ(to.lines[0]->vertices[0].effects.count, 0);
}

TEST_F(RaModelSubtreeTest, FailedPreconditionsChangeNothing)
{
    struct Case {
        const char* what;
        int bodyId;
        const char* message;
    };
    // Each row fails for one reason, given the setup in the loop: body 11 names a parent 30 that
    // does not exist, id 2 is free in the target but 7 below it is not, and body 5 has a free id
    // but a triangle of material 12.
    const Case cases[] = {
        {"no body", 3, "Unable to move body 3: there is no such body."},
        {"reference body", 0, "Unable to move the reference body."},
        {"detached", 11, "Unable to move body 11: it is not below the reference body."},
        {"taken id", 2, "Unable to move body 2: the other model already has a body with id 7."},
        {"no material", 5, "Unable to move body 5: material id 12 names no material."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaModel from = source();
        from.addBody(11, 30, "loose", RtCoordSystem());
        from.addPolygon(5, triangleOf(5, 12));
        RaModel to;
        to.addReferenceBody();
        to.addBody(7, 0, "taken", RtCoordSystem());
        const RaModel before(from);
        // Cleared after the setup, so that the chain holds just what the move reports.
        RtGlobalStatus.clear();
        from.moveSubtree(to, c.bodyId, true);
        EXPECT_EQ(RaTest::chain(), std::vector<std::string>{c.message});
        EXPECT_EQ(slots(from), slots(before));
        EXPECT_EQ(from.polygons.size(), before.polygons.size());
        EXPECT_EQ(slots(to), (std::vector<int>{0, 7}));
        EXPECT_TRUE(to.polygons.empty());
        // Body 5 also uses skin and hair, which could be copied. None may arrive, so the check for
        // material 12 has to come before the first copy.
        EXPECT_TRUE(to.materials.isEmpty());
    }
    // Into itself: every id is taken.
    RtGlobalStatus.clear();
    RaModel m = source();
    m.moveSubtree(m, 4, false);
    EXPECT_EQ(RaTest::chain(), std::vector<std::string>{"Unable to move body 4: the other model already has a body with id 4."});
    EXPECT_EQ(m.bodies[4]->parent(), m.bodies[2]);
}

TEST_F(RaModelSubtreeTest, MoveElementsOfBodiesKeepsOrderAndDropsNullSlots)
{
    RaModel from = source();
    // The null goes between the triangles of bodies 2 and 4. It must be gone from both lists
    // afterwards, because bodyAndMaterial dereferences every entry.
    from.polygons.insert(from.polygons.begin() + 1, nullptr);
    RaModel to;
    from.moveElementsOfBodies(to, {5, 9});
    // The order is that of the source list, not grouped by the ids asked for: body 5's hair
    // triangle stays last. Material ids are left alone, although this target has no materials.
    EXPECT_EQ(bodyAndMaterial(to.polygons), (std::vector<std::pair<int, int>>{{5, 5}, {9, 5}, {9, 6}, {5, 8}}));
    EXPECT_EQ(bodyAndMaterial(from.polygons), (std::vector<std::pair<int, int>>{{2, 5}, {4, 5}, {7, 5}}));
    // The bodies still name their elements.
    EXPECT_EQ(from.bodies[5]->polygons.count, 2);
}

}  // namespace
