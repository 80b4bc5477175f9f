/*
 * Checks how a RagBody gets its elements and vertices, either from model data through addGeometry
 * or from single polygons through addPolygon and addFlexiblePolygon. The fixture holds the model
 * tables; a test fills material groups, builds a body and reads back its elements, vertices and
 * effects. Later tests run the steps that work on a built body: grouping by material, merging
 * vertices, copying elements and splitting textured meshes. With addPolygon, addFlexiblePolygon
 * and copyElement, new vertices wait in vertexTree, and flushVertexTree has to run before the
 * vertices array can be counted. With addGeometry they are in the array at once.
 */
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagSliderGroup.h"
#include "animgraphics/RagTexturedPolygon.h"
#include "animgraphics/RagVertex.h"
#include "animgraphics/tests/RagAnimTestSupport.h"
#include "graphics/RgImageFile.h"
#include "graphics/RgTexture.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaMDBody.h"
#include "model/RaPolygon.h"
#include "model/RaMDGeometry.h"
#include "model/RaMDVertices.h"

namespace {

// Appends one entry to a flat index list. The entry's indices go in first, and then the running
// total is stored as its end, so adding {1, 2, 3} and {6, 3, 4} to one list appends 3 and then 6
// to starts. The total must be taken after the loop.
void addEntry(RaMDIndexList& list, std::initializer_list<int> indices)
{
    for (int n : indices)
        list.indices.append(n);
    list.starts.append(static_cast<unsigned long>(list.indices.count));
}

// Same layout for textured entries. Each pair is a vertex index followed by a texture coordinate
// index, and both count from 1.
void addEntry(RaMDTIndexList& list, std::initializer_list<RaMDTVertexIndex> pairs)
{
    for (const RaMDTVertexIndex& p : pairs)
        list.pairs.append(p);
    list.starts.append(static_cast<unsigned long>(list.pairs.count));
}

// Model data of one body: a vertex table, material groups, materials.
class BodyData : public ::testing::Test {
protected:
    BodyData()
    {
        // Vertex 1..5: a unit square in z = 0 and one more point; vertex 6
        // sits where vertex 1 is.
        for (const RtPoint& p : {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(1, 1, 0), RtPoint(0, 1, 0),
                                 RtPoint(2, 2, 2), RtPoint(0, 0, 0)})
            vertexData.coordinates.append(p);
        // The unique_ptr vector owns the materials, while the array holds bare pointers in the
        // same order. Tests rely on that order: materials[0] is skin, materials[1] cloth and
        // materials[2] metal.
        for (int i = 0; i < 3; ++i) {
            ownedMaterials.emplace_back(new RagMaterial);
            materials.append(ownedMaterials.back().get());
        }
        materials[0]->name = RtStr("skin");
        materials[1]->name = RtStr("cloth");
        materials[2]->name = RtStr("metal");
    }
    // Frees what the tests allocated with new. The effect blocks are deleted before their
    // containers are emptied, because the containers are the sole way to reach them. The groups
    // are reached through ownedGroups instead, so their list can be emptied first.
    ~BodyData() override
    {
        groups.deleteAll();
        // A node's data points at the stored pointer, not at the block itself, hence the cast to a
        // pointer to a pointer and the extra dereference.
        for (RtDLListNode* n = vertexData.flexEffects.head; n; n = n->next)
            delete *static_cast<RaMDFlexVEffects**>(n->data);
        vertexData.flexEffects.deleteAll();
        for (int i = 0; i < vertexData.blendEffects.count; ++i)
            delete vertexData.blendEffects[i];
        vertexData.blendEffects.freeAll();
        for (RaMDMaterialGroup* g : ownedGroups)
            delete g;
    }

    // Adds an empty group for the named material and returns it for filling. Each group is its own
    // heap object, so the reference stays good when further groups make the vector grow.
    RaMDMaterialGroup& group(const char* material)
    {
        ownedGroups.push_back(new RaMDMaterialGroup);
        ownedGroups.back()->material = RtStr(material);
        groups.append(ownedGroups.back());
        return *ownedGroups.back();
    }

    // Adds the current groups to the body. Building the same body again appends to what it already
    // has, which the main material test uses to collect eight elements from one group.
    void build(RagBody& b) { b.addGeometry(groups, &vertexData, textureCoords, bodies, materials, sliderGroups); }

    RaMDVertices vertexData;
    RtDArray<RaTextureCoords> textureCoords;
    // The groups the next build will see. A test may empty this list between builds, since the
    // group objects are kept alive by ownedGroups.
    RtList<RaMDMaterialGroup*> groups;
    std::vector<RaMDMaterialGroup*> ownedGroups;
    std::vector<std::unique_ptr<RagMaterial>> ownedMaterials;
    RtDArray<RagMaterial*> materials;
    // Bodies that flex blocks can name. Tests put in the addresses of their own local bodies, so
    // the fixture must not delete them.
    RtDArray<RagBody*> bodies;
    RtDArray<RagSliderGroup*> sliderGroups;
};

// Returns the single effect of a vertex, or null when the count is not one. It uses EXPECT because
// the ASSERT macros can't be used in a function that returns a value; callers therefore assert
// that the result is not null before they read it.
const Rag_VertexEffect* onlyEffect(const RagVertex* v)
{
    EXPECT_EQ(v->effects.count, 1);
    return v->effects.count == 1 ? v->effects[0] : nullptr;
}

}  // namespace

// Each case builds a fresh body from one polygon entry. Neighbouring corners at the same position
// count as one, and the last corner is also compared with the first: {1, 2, 3, 6} closes on vertex
// 1's position and keeps three corners. Fewer than three corners left, or an index outside 1 to 6,
// gives no element.
TEST_F(BodyData, PolygonsLoseRepeatsAndCollapsedOrBrokenOnesGo)
{
    struct Case {
        const char* what;
        std::initializer_list<int> indices;
        int vertexCount;  // 0: no element
    };
    const Case cases[] = {
        {"plain square", {1, 2, 3, 4}, 4},
        {"consecutive repeat", {1, 2, 2, 3}, 3},
        {"same position, other index", {1, 6, 2, 3}, 3},
        {"last repeats the first", {1, 2, 3, 6}, 3},
        {"collapsed triangle", {1, 2, 2}, 0},
        {"index past the table", {1, 2, 7}, 0},
        {"index 0", {0, 1, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaMDMaterialGroup& g = group("skin");
        addEntry(g.polygons, c.indices);
        RagBody b;
        build(b);
        // Must stop the test on a mismatch, because elements[0] is read next.
        ASSERT_EQ(b.elementCount, c.vertexCount ? 1 : 0);
        if (c.vertexCount) {
            const RagPolygon* p = static_cast<const RagPolygon*>(b.elements[0]);
            EXPECT_EQ(p->kind, Rag_BodyElement::Polygon);
            EXPECT_EQ(p->vertexCount, c.vertexCount);
            EXPECT_EQ(p->material, materials[0]);
        }
        // Applies to rejected polygons as well: in {1, 2, 7} two corners are valid and the third
        // is not, and the vertex array still may not hold a null slot.
        for (int i = 0; i < b.vertices.count; ++i)
            EXPECT_NE(b.vertices[i], nullptr);
        // Empties the list so that the next case builds from its own group alone. The group object
        // itself lives on until the fixture's destructor.
        groups.deleteAll();
    }
}

// Fills one group with six entries, two of which are unusable, and expects four elements. The
// order in which entries are added here differs from the order of the elements, which is fixed by
// kind.
TEST_F(BodyData, EveryElementKindOfAGroup)
{
    RaMDMaterialGroup& g = group("metal");
    // A strip runs in zigzag order, so the square's corners 3 and 4 change places: triangles 1, 2,
    // 4 and 2, 4, 3 cover it.
    addEntry(g.triangleStrips, {1, 2, 4, 3});
    addEntry(g.lines, {1, 2});
    addEntry(g.lines, {1, 1});  // one vertex left: no line
    addEntry(g.texturedPolygons, {{1, 1}, {2, 2}, {3, 2}});
    addEntry(g.texturedPolygons, {{1, 1}, {2, 3}, {3, 1}});  // no third coordinate
    addEntry(g.texturedTriangleStrips, {{1, 1}, {2, 2}, {4, 1}});
    g.lineWidth = 3;
    g.bones.append(RaMDBone{RtPoint(0, 0, 0), RtPoint(0, 0, 2)});
    // Two coordinates are supplied, so the pair {2, 3} above points past the table and its polygon
    // is dropped.
    textureCoords.append(RaTextureCoords(0.25f, 0.5f));
    textureCoords.append(RaTextureCoords(0.75f, 1.0f));
    RagBody b;
    build(b);

    // Polygons, then textured polygons, strips, textured strips, lines.
    ASSERT_EQ(b.elementCount, 4);
    EXPECT_EQ(b.elements[0]->kind, Rag_BodyElement::TexturedPolygon);
    EXPECT_EQ(b.elements[1]->kind, Rag_BodyElement::TMesh);
    EXPECT_EQ(b.elements[2]->kind, Rag_BodyElement::TexturedTMesh);
    EXPECT_EQ(b.elements[3]->kind, Rag_BodyElement::Line);
    const RagTexturedPolygon* tp = static_cast<const RagTexturedPolygon*>(b.elements[0]);
    // The second corner was given as {2, 2}, and coordinate 2 is the second one appended, with s =
    // 0.75.
    EXPECT_FLOAT_EQ(tp->texCoords[1].s, 0.75f);
    EXPECT_FLOAT_EQ(tp->texCoords[2].t, 1.0f);
    const RagTMesh* strip = static_cast<const RagTMesh*>(b.elements[1]);
    ASSERT_EQ(strip->vertexCount, 4);
    // Strips from model data carry no swaps, so each of the four flags is zero and so is the
    // summary flag.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(strip->swapFlags[i], 0);
    EXPECT_EQ(strip->hasSwaps, 0);
    EXPECT_EQ(static_cast<const RagLine*>(b.elements[3])->lineWidth, 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b.elements[i]->material, materials[2]);

    ASSERT_EQ(b.bones.count, 1);
    EXPECT_EQ(b.bones[0].material, materials[2]);
    EXPECT_GT(b.bones[0].faces.count, 0);  // built
    // The strip, the line and both textured entries name the same model vertices again and again.
    // Within one group these resolve to shared vertices, leaving 1, 2, 3 and 4.
    EXPECT_EQ(b.vertices.count, 4);  // the model vertices used, once each
}

// Vertices are shared inside a group but not across groups: both polygons use model vertices 1 and
// 3, yet the body gets 3 + 3 = 6 vertices. An unknown material name doesn't stop the build; the
// polygon is made with a null material and a message goes to stderr.
TEST_F(BodyData, GroupsDoNotShareVerticesAndMissingMaterialsAreReported)
{
    addEntry(group("skin").polygons, {1, 2, 3});
    addEntry(group("leather").polygons, {1, 3, 4});
    RagBody b;
    // Capture has to begin before the build, which is what prints the message. Reading the
    // captured text also ends the capture.
    testing::internal::CaptureStderr();
    build(b);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't find material leather\n");
    ASSERT_EQ(b.elementCount, 2);
    EXPECT_EQ(b.elements[1]->material, nullptr);
    EXPECT_EQ(b.vertices.count, 6);
    const RagPolygon* first = static_cast<const RagPolygon*>(b.elements[0]);
    const RagPolygon* second = static_cast<const RagPolygon*>(b.elements[1]);
    // Both are copies of model vertex 1: separate objects at the same position.
    EXPECT_NE(first->vertices[0], second->vertices[0]);
    EXPECT_EQ(first->vertices[0]->x, second->vertices[0]->x);
}

// Shows how the body name of a flex block picks the kind of effect. The parent's name gives Flex,
// another known body gives Flex2 with that body's id, and a name that matches no body falls back
// to Flex.
TEST_F(BodyData, FlexBlocksTargetTheParentOrAnotherBody)
{
    RagBody root, parent, other;
    root.id_ = 0;
    parent.id_ = 1;
    parent.name_ = RtStr("upperarm");
    other.id_ = 2;
    other.name_ = RtStr("chest");
    bodies.append(&root);
    bodies.append(&parent);
    bodies.append(&other);
    struct Block {
        const char* body;
        int vertex;
    };
    // One block per name, each aimed at a different vertex, so that the effects can be told apart
    // afterwards. The blocks are freed by the fixture's destructor.
    for (const Block& blk : {Block{"upperarm", 1}, Block{"chest", 2}, Block{"nobody", 3}}) {
        RaMDFlexVEffects* f = new RaMDFlexVEffects;
        f->bodyName = RtStr(blk.body);
        f->weights.append(RaMDFlexVEffects::Weight{0.25f, blk.vertex});
        f->weights.append(RaMDFlexVEffects::Weight{0.0f, 4});  // ignored
        f->weights.append(RaMDFlexVEffects::Weight{0.5f, 5});  // not used by the group
        vertexData.flexEffects.append(f);
    }
    addEntry(group("skin").polygons, {1, 2, 3, 4});
    RagBody b;
    b.id_ = 3;
    b.parent_ = &parent;
    build(b);
    // The polygon lists its corners as 1, 2, 3, 4, so vertices[0] to vertices[3] stand for model
    // vertices 1 to 4. The weights for vertex 5 create no vertex.
    ASSERT_EQ(b.vertices.count, 4);

    const Rag_VertexEffect* e = onlyEffect(b.vertices[0]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, Ra_VertexEffect::Flex);
    EXPECT_FLOAT_EQ(static_cast<const RagVertexFlexEffect*>(e)->weight, 0.25f);
    e = onlyEffect(b.vertices[1]);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->kind, Ra_VertexEffect::Flex2);
    EXPECT_EQ(static_cast<const RagVertexFlex2Effect*>(e)->bodyId, 2);
    e = onlyEffect(b.vertices[2]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, Ra_VertexEffect::Flex);
    // Model vertex 4 was named by all three blocks, but with weight zero, so it carries no effect.
    EXPECT_EQ(b.vertices[3]->effects.count, 0);
}

// The block for "face" moves model vertex 1 and finds its slider group. The one for "hands" moves
// vertex 2 and finds none, but its effect is still created, with a null group.
TEST_F(BodyData, BlendBlocksFindTheirSliderGroup)
{
    RaMDSliderGroup data;
    RagSliderGroup face(data);
    face.name = RtStr("face");
    sliderGroups.append(&face);
    for (const char* name : {"face", "hands"}) {
        RaMDBlendVEffects* blend = new RaMDBlendVEffects;
        blend->sliderGroup = RtStr(name);
        blend->sliderIndex = 2;
        // The offset comes first and the vertex index last, so dz is -1 and the index is 1 for
        // "face" and 2 for "hands".
        blend->vectors.append(RaMDBlendVEffects::Vector{0.5f, 0, -1, name[0] == 'f' ? 1 : 2});
        vertexData.blendEffects.append(blend);
    }
    addEntry(group("skin").polygons, {1, 2, 3});
    RagBody b;
    build(b);
    // The cast comes before the check of the kind, so no blend field may be read until the kind
    // has been asserted. A null result stays null through the cast.
    const RagVertexBlendEffect* e = static_cast<const RagVertexBlendEffect*>(onlyEffect(b.vertices[0]));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->kind, Ra_VertexEffect::Blend);
    EXPECT_EQ(e->group, &face);
    EXPECT_EQ(e->sliderIndex, 2);
    EXPECT_FLOAT_EQ(e->dz, -1.0f);
    e = static_cast<const RagVertexBlendEffect*>(onlyEffect(b.vertices[1]));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->group, nullptr);
}

// A null vertex table is accepted even when a group has polygons: the body simply stays empty.
TEST_F(BodyData, WithoutVertexDataNothingIsBuilt)
{
    addEntry(group("skin").polygons, {1, 2, 3});
    RagBody b;
    b.addGeometry(groups, nullptr, textureCoords, bodies, materials, sliderGroups);
    EXPECT_EQ(b.elementCount, 0);
    EXPECT_EQ(b.vertices.count, 0);
}

// The main material is the one with the most elements. Grouping then reorders the elements without
// losing any of the eight.
TEST_F(BodyData, MainMaterialAndGroupingByMaterial)
{
    // Materials in element order: skin, cloth, metal, cloth, metal, skin, cloth, metal.
    const int order[] = {0, 1, 2, 1, 2, 0, 1, 2};
    RaMDMaterialGroup& g = group("skin");
    addEntry(g.polygons, {1, 2, 3});
    RagBody b;
    for (int m : order) {
        // Each pass appends one polygon from the same group. The newest element is the last, and
        // its material is overwritten to produce the wanted sequence.
        build(b);
        b.elements[b.elementCount - 1]->material = materials[m];
    }
    b.chooseMainMaterial();
    // Cloth and metal both have three elements; cloth wins the tie because it appears first, at
    // element 1 against element 2.
    EXPECT_EQ(b.mainMaterial, materials[1]);  // counts 2, 3, 3: the earliest of the highest

    b.groupElementsByMaterial(nullptr);
    ASSERT_EQ(b.elementCount, 8);
    EXPECT_EQ(b.elements[0]->material, materials[0]);
    EXPECT_EQ(b.elements[1]->material, materials[0]);
    // Each material's elements stand together: three runs in all.
    int runs = 1;
    // Adds one at each change of material. With three materials present, 3 is the lowest possible
    // result, and a material split into two stretches would raise it.
    for (int i = 1; i < 8; ++i)
        runs += b.elements[i]->material != b.elements[i - 1]->material;
    EXPECT_EQ(runs, 3);

    // A main material set earlier must not survive on a body without elements.
    RagBody empty;
    empty.mainMaterial = materials[0];
    empty.chooseMainMaterial();
    EXPECT_EQ(empty.mainMaterial, nullptr);
}

// Follows vertices from the tree into the array. While they are in the tree, a corner at a known
// position reuses the existing vertex, even across elements; flushing then writes them out sorted
// by z, then y, then x.
TEST(RagBodyV1, ElementsShareVerticesByPositionAndFlushInPositionOrder)
{
    RagMaterial m;
    RtDArray<RagSliderGroup*> noGroups;
    RagBody b;
    RagPolygon* first = b.addPolygon(RagTest::polygon({RtPoint(0, 0, 1), RtPoint(1, 0, 0), RtPoint(0, 1, 0)}), &m, noGroups);
    RagPolygon* second = b.addPolygon(RagTest::polygon({RtPoint(1, 0, 0), RtPoint(2, 0, 0), RtPoint(2, 1, 0)}), &m, noGroups);

    RaFlexiblePolygon flexible;
    // The x values become 4, 5 and 4 with y fixed at 3, so the first and third corners coincide
    // and share one vertex. Mode -1 marks the corners that are expected to receive a flex effect.
    for (int mode : {-1, 0, -1}) {
        RaFlexibleVertex v;
        v.mode = mode;
        v.x = float(mode + 5);
        v.y = 3;
        flexible.vertices.append(v);
    }
    RagPolygon* flex = b.addFlexiblePolygon(flexible, &m, noGroups);
    EXPECT_EQ(flex->kind, Rag_BodyElement::Polygon);
    EXPECT_EQ(b.vertices.count, 0);  // still in the tree

    // Both corners lie at (1, 0, 0), so the two polygons hold the same vertex before any flush.
    EXPECT_EQ(first->vertices[1], second->vertices[0]);
    b.flushVertexTree();
    EXPECT_EQ(b.vertexTree.count, 0);
    EXPECT_EQ(b.elements.count, 3);  // trimmed
    ASSERT_EQ(b.vertices.count, 7);  // 3 + 2 + 2: the flexible chain repeats a position
    // The comparison is strict, so it proves both the order and that no two vertices share a
    // position.
    for (int i = 1; i < b.vertices.count; ++i) {
        const RagVertex& a = *b.vertices[i - 1];
        const RagVertex& c = *b.vertices[i];
        EXPECT_TRUE(a.z < c.z || (a.z == c.z && (a.y < c.y || (a.y == c.y && a.x < c.x)))) << "vertex " << i;
    }
    // The corner at (0, 0, 1) was the first one added but has the greatest z, so it ends up last.
    EXPECT_EQ(b.vertices[b.vertices.count - 1]->z, 1.0f);

    // The free corners of the flexible polygon follow the parent.
    ASSERT_EQ(b.effectVertices.count, 1);
    EXPECT_EQ(b.effectVertices[0].vertex, flex->vertices[0]);
    ASSERT_EQ(flex->vertices[0]->effects.count, 1);
    EXPECT_EQ(flex->vertices[0]->effects[0]->kind, Ra_VertexEffect::Flex);
    EXPECT_EQ(flex->vertices[1]->effects.count, 0);
    EXPECT_TRUE(b.hasDeformingEffects);
}

// Destroys a body whose three vertices are still in the tree and never reached the array, so the
// body has to release them from there.
TEST(RagBodyV1, UnflushedVerticesGoWithTheBody)
{
    RagMaterial m;
    RtDArray<RagSliderGroup*> noGroups;
    RtDArray<RaVertex> vs;
    for (const RtPoint& p : {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(0, 1, 0)})
        vs.append(RaVertex(p));
    RaPolygon polygon;
    polygon.setVertices(vs);
    RagBody b;
    b.addPolygon(polygon, &m, noGroups);
    EXPECT_EQ(b.vertexTree.count, 3);  // the leak check of the sanitizer build covers the rest
}

// Three groups give 3 + 3 + 2 = 8 separate vertices. Merging then joins polygon corners at equal
// positions, and the vertex that was in the skin polygon is the one that stays.
TEST_F(BodyData, MergingJoinsPolygonCornersAndAveragesFlexWeights)
{
    RagBody parent;
    parent.id_ = 1;
    parent.name_ = RtStr("hip");
    addEntry(group("skin").polygons, {1, 2, 3});
    addEntry(group("cloth").polygons, {6, 3, 4});  // vertex 6 sits at vertex 1
    addEntry(group("metal").lines, {1, 2});
    RagBody b;
    b.id_ = 3;
    b.parent_ = &parent;
    build(b);
    ASSERT_EQ(b.vertices.count, 8);
    RagPolygon* skin = static_cast<RagPolygon*>(b.elements[0]);
    RagPolygon* cloth = static_cast<RagPolygon*>(b.elements[1]);
    RagLine* line = static_cast<RagLine*>(b.elements[2]);
    RagVertex* corner = skin->vertices[0];
    // The two vertices about to be joined get different effects: Flex 0.6 on one, Flex2 0.3 and a
    // blend on the other. Merging averages flex weights over both vertices, counting a missing one
    // as zero: 0.6 / 2 = 0.3 and 0.3 / 2 = 0.15. The blend is carried over once.
    corner->addEffect(new RagVertexFlexEffect(0.6f));
    cloth->vertices[0]->addEffect(new RagVertexFlex2Effect(0.3f, 2));
    cloth->vertices[0]->addEffect(new RagVertexBlendEffect(0, 1, 0));
    RagVertex* lineStart = line->vertices[0];

    b.mergeCoincidentVertices();
    EXPECT_EQ(cloth->vertices[0], corner);
    EXPECT_EQ(cloth->vertices[1], skin->vertices[2]);
    EXPECT_EQ(line->vertices[0], lineStart);  // lines keep their own vertices
    EXPECT_EQ(b.vertices.count, 6);           // four corners, two line vertices

    ASSERT_EQ(corner->effects.count, 3);
    float flex = 0, flex2 = 0;
    int blends = 0;
    // Sorts the effects by kind, so the test doesn't depend on their order after the merge.
    for (int k = 0; k < corner->effects.count; ++k) {
        const Rag_VertexEffect* e = corner->effects[k];
        if (e->kind == Ra_VertexEffect::Flex)
            flex = static_cast<const RagVertexFlexEffect*>(e)->weight;
        else if (e->kind == Ra_VertexEffect::Flex2)
            flex2 = static_cast<const RagVertexFlex2Effect*>(e)->weight;
        else
            blends += e->kind == Ra_VertexEffect::Blend;
    }
    EXPECT_FLOAT_EQ(flex, 0.3f);
    EXPECT_FLOAT_EQ(flex2, 0.15f);
    EXPECT_EQ(blends, 1);
    // The list of vertices with effects must match the merged state: one entry, pointing at the
    // surviving corner.
    ASSERT_EQ(b.effectVertices.count, 1);
    EXPECT_EQ(b.effectVertices[0].vertex, corner);

    // Changes nothing while the line still uses its two vertices. Once the line is removed, the
    // same call takes the count from 6 to 4.
    b.removeUnusedVertices();
    EXPECT_EQ(b.vertices.count, 6);
    b.removeElement(line);
    b.removeUnusedVertices();
    EXPECT_EQ(b.vertices.count, 4);
    EXPECT_EQ(b.effectVertices.count, 1);
    EXPECT_TRUE(b.isValid());
}

// Copies elements one by one into an empty body. The copies get vertices of their own, never the
// source's, and corners at equal positions are shared among the copies.
TEST_F(BodyData, CopiedElementsJoinThisBodysVertices)
{
    RaMDMaterialGroup& g = group("skin");
    addEntry(g.polygons, {1, 2, 3});
    addEntry(g.texturedPolygons, {{2, 1}, {3, 2}, {4, 1}});
    addEntry(g.triangleStrips, {1, 2, 4, 3});
    addEntry(g.lines, {1, 2});
    textureCoords.append(RaTextureCoords(0.25f, 0.5f));
    textureCoords.append(RaTextureCoords(0.75f, 1.0f));
    RagBody source;
    source.id_ = 2;
    build(source);
    ASSERT_EQ(source.elementCount, 4);
    // Set by hand, so that the check below shows the flag being carried over to the copy.
    static_cast<RagTexturedPolygon*>(source.elements[1])->hasAlpha = 1;

    RagBody b;
    b.id_ = 4;
    RagPolygon* own = static_cast<RagPolygon*>(b.copyElement(source.elements[0], 2, 0, nullptr));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->kind, Rag_BodyElement::Polygon);
    EXPECT_EQ(own->material, materials[0]);
    EXPECT_NE(own->vertices[1], static_cast<RagPolygon*>(source.elements[0])->vertices[1]);

    RagTexturedPolygon* textured =
        static_cast<RagTexturedPolygon*>(b.copyElement(source.elements[1], 2, 0, nullptr));
    ASSERT_NE(textured, nullptr);
    EXPECT_EQ(textured->kind, Rag_BodyElement::TexturedPolygon);
    EXPECT_EQ(textured->hasAlpha, 1);
    EXPECT_FLOAT_EQ(textured->texCoords[1].s, 0.75f);
    // The textured polygon starts at model vertex 2, which is the second corner of the polygon
    // copied before it.
    EXPECT_EQ(textured->vertices[0], own->vertices[1]);  // welded by position

    RagTMesh* strip = static_cast<RagTMesh*>(b.copyElement(source.elements[2], 2, 0, nullptr));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->kind, Rag_BodyElement::TMesh);
    EXPECT_EQ(strip->vertexCount, 4);

    EXPECT_EQ(b.copyElement(source.elements[3], 2, 0, nullptr), nullptr);  // lines are not copied
    // Copying leaves the vertices in the tree, so they have to be flushed before they are counted.
    // The three copies use model vertices 1 to 4, which gives four.
    b.flushVertexTree();
    EXPECT_EQ(b.elementCount, 3);
    EXPECT_EQ(b.vertices.count, 4);
    EXPECT_TRUE(b.isValid());
}

namespace {

// A 4 x 4 texture, opaque but for the listed texels.
struct AlphaTexture {
    // Each pair in clear is an x, y texel whose alpha is set to 0 after the general fill.
    AlphaTexture(std::initializer_list<std::pair<int, int>> clear, bool allClear = false)
    {
        texture.allocatePixels(4, 4, 4);
        texture.clearPixels();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                RgImageBufferSetAlpha(texture.pixels, 4, 4, 4, x, y, allClear ? 0 : 255);
        for (const auto& c : clear)
            RgImageBufferSetAlpha(texture.pixels, 4, 4, 4, c.first, c.second, 0);
        // Runs after the alpha values are written, since its result depends on them.
        texture.computeHasAlpha();
    }
    RgTexture2d texture;
};

}  // namespace

// A textured strip stays whole when both triangles agree on alpha. When they differ, it is
// replaced by one textured polygon per triangle, each with its own flag.
TEST_F(BodyData, TexturedMeshesBySeenAlpha)
{
    // The unit square as a strip of two triangles, texture coordinates equal
    // to the positions: texel (3, 3) lies under the upper triangle only.
    for (const RaTextureCoords& c : {RaTextureCoords(0, 0), RaTextureCoords(1, 0), RaTextureCoords(0, 1),
                                     RaTextureCoords(1, 1)})
        textureCoords.append(c);
    struct Case {
        const char* what;
        AlphaTexture texture;
        // Number of elements the strip ends up as: 1 when it stays whole, 2 when it is split.
        int elements;
        std::vector<int> alpha;  // of the mesh or its triangles, highest first
        int polygonAlpha;  // of the upper triangle as a polygon
    };
    Case cases[] = {
        {"opaque texture", AlphaTexture({}), 1, {0}, 0},
        {"transparent everywhere", AlphaTexture({}, true), 1, {1}, 1},
        {"transparent under one triangle", AlphaTexture({{3, 3}}), 2, {1, 0}, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        RagMaterial& cloth = *materials[1];
        // The material refers to a texture held by the case, and it is taken off again at the end
        // of the pass so that the next case starts without it.
        cloth.addTexture(&c.texture.texture, true);
        RaMDMaterialGroup& g = group("cloth");
        // Vertex 3 is paired with coordinate 4 and vertex 4 with 3, because the vertices run
        // around the square while the coordinates run row by row. The strip's second triangle, 2,
        // 4, 3, is the upper one, and the polygon below covers the same area.
        addEntry(g.texturedTriangleStrips, {{1, 1}, {2, 2}, {4, 3}, {3, 4}});
        addEntry(g.texturedPolygons, {{2, 2}, {3, 4}, {4, 3}});
        RagBody b;
        build(b);
        ASSERT_EQ(b.elementCount, 2);

        // A new cache for each case, so the number of maps counts this case's textures alone.
        RagAlphaMapCache cache;
        b.splitTexturedTMeshes(cache);
        // Only a material with texture alpha looks at its image.
        EXPECT_EQ(cache.maps.size(), c.texture.texture.hasAlpha() ? 1u : 0u);
        // The textured polygon first, then the mesh or the triangles it
        // became.
        const RagTexturedPolygon* polygon = static_cast<const RagTexturedPolygon*>(b.elements[0]);
        ASSERT_EQ(polygon->kind, Rag_BodyElement::TexturedPolygon);
        EXPECT_EQ(polygon->hasAlpha, c.polygonAlpha);
        ASSERT_EQ(b.elementCount, 1 + c.elements);
        std::vector<int> alpha;
        // Starts at 1 to skip the textured polygon, which was there before the split.
        for (int i = 1; i < b.elementCount; ++i) {
            const Rag_BodyElement* e = b.elements[i];
            alpha.push_back(e->kind == Rag_BodyElement::TexturedTMesh
                                ? static_cast<const RagTexturedTMesh*>(e)->hasAlpha
                                : static_cast<const RagTexturedPolygon*>(e)->hasAlpha);
            EXPECT_EQ(e->kind, c.elements == 1 ? Rag_BodyElement::TexturedTMesh : Rag_BodyElement::TexturedPolygon);
        }
        // The order of the split triangles is left open, so the flags are sorted, highest first,
        // to match the expected list.
        std::sort(alpha.begin(), alpha.end(), std::greater<int>());
        EXPECT_EQ(alpha, c.alpha);
        // The triangles' corners are welded again: still the four corners.
        EXPECT_EQ(b.vertices.count, 4);
        EXPECT_TRUE(b.isValid());
        cloth.removeAllTextures();
        groups.deleteAll();
    }
}
