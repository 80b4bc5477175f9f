/*
 * Checks that a body keeps its elements, bones, bounding box, materials and tree links consistent
 * while they change. Elements are heap allocations handed over through addElement, while their
 * vertices belong to a pool and their materials to the test. A new element enters the opaque or
 * transparent list when the body is rebuilt, so tests of those lists call rebuild first. The tree
 * tests share five bodies whose parent and child pointers are set by hand, and the last test runs
 * in a GL area because it goes through the GL matrix stack.
 */
#include "animgraphics/RagBody.h"

#include <cfloat>
#include <memory>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagShadowData.h"
#include "animgraphics/RagTexturedPolygon.h"
#include "model/RaBone.h"
#include "animgraphics/tests/RagElementTestSupport.h"

namespace {

using RagTest::VertexPool;

// A polygon over its own vertices at the given points.
RagPolygon* polygon(VertexPool& pool, std::initializer_list<RtPoint> points, RagMaterial* m)
{
    // The caller gets a raw allocation to pass on to a body. The vertices remain the pool's and
    // the material is just pointed to, so deleting the polygon must leave both alone.
    RagPolygon* p = new RagPolygon;
    p->setVertices(pool.list(points));
    p->material = m;
    return p;
}

// A right triangle with legs of length 1 in the plane z = 0. Its smallest x is the given x, which
// lets tests tell triangles apart and work out the expected box.
RagPolygon* triangleAt(VertexPool& pool, float x, RagMaterial* m)
{
    return polygon(pool, {RtPoint(x, 0, 0), RtPoint(x + 1, 0, 0), RtPoint(x, 1, 0)}, m);
}

// Expected values come in the order min x, max x, min y, max y, min z, max z. A shorter list
// checks just its leading values; more than six would read past the array.
void expectBox(RagBody& b, std::initializer_list<float> expected)
{
    float v[6];
    b.extents(v[0], v[1], v[2], v[3], v[4], v[5], RagBone::Radius, 0);
    int i = 0;
    for (float e : expected) {
        EXPECT_NEAR(v[i], e, 1e-5f) << "box value " << i;
        ++i;
    }
}

// Compares addresses without following them, so it may be asked about an element that has already
// been deleted.
bool contains(const RtDArray<Rag_BodyElement*>& list, const Rag_BodyElement* e)
{
    for (int i = 0; i < list.count; ++i)
        if (list[i] == e)
            return true;
    return false;
}

// Bodies linked into a tree: 0 root, 1 under 0, 2 and 3 under 1, 4 under 0.
class BodyTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A parent has to stand before its children in this table, because the loop links each
        // body to one that was created in an earlier round.
        const int parents[] = {-1, 0, 1, 1, 0};
        for (int i = 0; i < 5; ++i) {
            bodies.emplace_back(new RagBody);
            bodies[i]->id_ = i;
            if (parents[i] >= 0) {
                // Both directions are needed: searches and transforms go down through children,
                // ancestor queries go up through parent_.
                bodies[i]->parent_ = at(parents[i]);
                at(parents[i])->children.append(at(i));
            }
        }
    }
    RagBody* at(int i) { return bodies[i].get(); }

    // The bodies point at each other, so they live on the heap: growth of the vector moves the
    // owning pointers but not the bodies.
    std::vector<std::unique_ptr<RagBody>> bodies;
};

}  // namespace

TEST(RagBody, NewBodyHasDefaultsAndTheUnitBoxOnFirstUse)
{
    RagBody b;
    EXPECT_EQ(b.signature, RagBody::Signature);
    EXPECT_EQ(b.componentKind, Rag_ModelComponent::BodyKind);
    EXPECT_EQ(b.id(), -1);
    EXPECT_EQ(b.parentId(), -1);
    EXPECT_EQ(b.scale(), 1.0f);
    EXPECT_FALSE(b.boxValid);
    // Before the first computation the box is inverted, with the minimum at FLT_MAX and the
    // maximum at -FLT_MAX, so that the first point taken in would replace both.
    EXPECT_EQ(b.box[0], FLT_MAX);
    EXPECT_EQ(b.box[1], -FLT_MAX);
    EXPECT_TRUE(b.pickable);
    EXPECT_EQ(b.boxColor, 0x00FFFFFFu);
    // Asking for the extent computes the box as a side effect, which is why the checks of the
    // untouched state come first. A body without geometry gets a box from -1 to 1, hence an extent
    // of 2 and a largest coordinate of 1.
    EXPECT_FLOAT_EQ(b.maxExtent(), 2.0f);
    EXPECT_TRUE(b.boxValid);
    EXPECT_FLOAT_EQ(b.maxAbsCoordinate(), 1.0f);
    EXPECT_TRUE(b.isValid());
}

TEST(RagBody, ParentIdComesFromTheParentWhenThereIsOne)
{
    RagBody parent, child;
    parent.id_ = 7;
    // The stored id counts just while there is no parent pointer. Once the pointer is set, the
    // parent's 7 wins over the stored 3.
    child.storedParentId = 3;
    EXPECT_EQ(child.parentId(), 3);
    child.parent_ = &parent;
    EXPECT_EQ(child.parentId(), 7);
}

TEST(RagBody, PrintWritesNameIdAndBoxInAxisOrder)
{
    VertexPool pool;
    RagMaterial m;
    RagBody b;
    b.name_ = RtStr("arm");
    b.id_ = 4;
    // The corners are out of order on purpose: each axis takes its minimum and maximum from
    // different points, such as x from -3 in the first to 5 in the second.
    b.addElement(polygon(pool, {RtPoint(-3, -1, 1), RtPoint(5, 2, 4), RtPoint(0.5f, 0, 2)}, &m));
    std::ostringstream out;
    b.print(out);
    EXPECT_EQ(out.str(), "arm (4): -3 5, -1 2, 1 4\n");
    // The extent is the longest side, 5 - (-3) = 8, while the largest absolute coordinate is 5.
    EXPECT_FLOAT_EQ(b.maxExtent(), 8.0f);
    EXPECT_FLOAT_EQ(b.maxAbsCoordinate(), 5.0f);
}

TEST(RagBody, BoneBoxGrowsOnlyWhenABonePassesThePaddedBox)
{
    struct Case {
        const char* what;
        float secondMax;   // x maximum of a second bone; the first spans [0, 1]
        float expectMaxX;
    } cases[] = {
        {"inside the padding", 1.05f, 1.06f},
        {"beyond the padding", 1.2f, 1.26f},
        {"inside the bone", 0.5f, 1.06f},
    };
    // The first bone spans 0 to 1 and is padded by 0.06, giving -0.06 to 1.06. A second maximum of
    // 1.05 lies below 1.06 and changes nothing, although padding it would give 1.11. A maximum of
    // 1.2 passes 1.06, so it is padded in turn to 1.26.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RagBody b;
        b.bones.append(RagBone());
        b.bones.append(RagBone());
        // A copied bone has no geometry, so the extents are set in place.
        b.bones[0].extentMin = RtPoint(0, 0, 0);
        b.bones[0].extentMax = RtPoint(1, 1, 1);
        b.bones[1].extentMin = RtPoint(0.5f, 0.5f, 0.5f);
        b.bones[1].extentMax = RtPoint(c.secondMax, 1, 1);
        b.computeBoundingBox();
        EXPECT_NEAR(b.box[0], -0.06f, 1e-6f);
        EXPECT_NEAR(b.box[1], c.expectMaxX, 1e-6f);
        EXPECT_NEAR(b.box[3], 1.06f, 1e-6f);
    }
}

TEST(RagBody, ExtentsOfABodyWithoutGeometryAreEmpty)
{
    // Unlike maxExtent, which falls back to the unit box, extents reports the inverted range. A
    // caller merging several bodies can therefore take in an empty one without moving the result.
    RagBody b;
    expectBox(b, {FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX});
}

TEST(RagBody, ElementStorageGrowsInStepsOf500AndTrims)
{
    VertexPool pool;
    RagMaterial m;
    RagBody b;
    for (int i = 0; i < 500; ++i)
        b.addElement(triangleAt(pool, 0, &m));
    // In this array count is the number of slots, used or not, while elementCount is the number of
    // elements. Here the two agree because the first step is exactly full.
    EXPECT_EQ(b.elements.count, 500);
    // One element too many for 500 slots adds a whole step. Elements fill slots 0 to 500, so slot
    // 501 is the first free one and must be null.
    b.addElement(triangleAt(pool, 0, &m));
    EXPECT_EQ(b.elementCount, 501);
    EXPECT_EQ(b.elements.count, 1000);
    EXPECT_EQ(b.elements[501], nullptr);
    // Trimming drops the 499 free slots and leaves the elements themselves.
    b.trimElementStorage();
    EXPECT_EQ(b.elements.count, 501);
}

TEST(RagBody, RemoveElementTakesItOutOfItsListAndDeletesIt)
{
    VertexPool pool;
    RagMaterial m;
    RagBody b;
    Rag_BodyElement* e[3];
    for (int i = 0; i < 3; ++i)
        b.addElement(e[i] = triangleAt(pool, float(i), &m));
    // The split lists are filled by the rebuild; without it there would be nothing in
    // opaqueElements for the removal to take out.
    b.rebuild();
    ASSERT_EQ(b.opaqueElements.count, 3);

    // This polygon lives on the stack and was never added, so the body must refuse it without
    // deleting it.
    RagPolygon stranger;
    EXPECT_FALSE(b.removeElement(&stranger));
    EXPECT_EQ(b.elementCount, 3);

    // From here on e[0] points at a deleted element and may be compared but not followed.
    EXPECT_TRUE(b.removeElement(e[0]));
    EXPECT_EQ(b.elementCount, 2);
    EXPECT_EQ(b.elements[0], e[2]);  // the last one moved into the gap
    EXPECT_EQ(b.elements[2], nullptr);
    EXPECT_EQ(b.opaqueElements.count, 2);
    EXPECT_FALSE(contains(b.opaqueElements, e[0]));
    // The triangles starting at x = 1 and x = 2 remain, so x runs from 1 to 2 + 1 = 3. The removed
    // one would have pulled the minimum down to 0.
    expectBox(b, {1, 3, 0, 1, 0, 0});
    EXPECT_TRUE(b.isValid());
}

TEST(RagBody, ClearElementsEmptiesEveryList)
{
    VertexPool pool;
    RagMaterial m;
    RagBody b;
    b.addElement(triangleAt(pool, 4, &m));
    b.rebuild();
    b.clearElements();
    EXPECT_EQ(b.elementCount, 0);
    EXPECT_EQ(b.elements.count, 0);
    EXPECT_EQ(b.opaqueElements.count + b.transparentElements.count, 0);
    // The triangle's longest side was 1, so an extent of 2 shows that the old box was dropped and
    // the unit box took its place.
    EXPECT_FLOAT_EQ(b.maxExtent(), 2.0f);
}

TEST(RagBody, TransparencySplitFollowsMaterialsOverrideAndFlatColour)
{
    VertexPool pool;
    RagMaterial opaque, seeThrough;
    seeThrough.setAlphaOverride(0.5f);
    // The split goes by this flag, so the rest of the test means nothing if setting the alpha
    // leaves it unset.
    ASSERT_TRUE(seeThrough.transparent);
    RagBody b;
    Rag_BodyElement* a = triangleAt(pool, 0, &opaque);
    Rag_BodyElement* t = triangleAt(pool, 2, &seeThrough);
    b.addElement(a);
    b.addElement(t);
    b.rebuild();
    EXPECT_TRUE(contains(b.opaqueElements, a));
    EXPECT_TRUE(contains(b.transparentElements, t));
    EXPECT_TRUE(b.anyMaterialTransparent());

    RagMaterial plain;
    // The override decides for both elements, including the one whose own material is see-through.
    // No rebuild is called here: setting and clearing the override have to redo the split
    // themselves.
    b.setOverrideMaterial(&plain, true, false);
    EXPECT_EQ(b.opaqueElements.count, 2);
    b.clearOverrideMaterial(false);
    EXPECT_EQ(b.transparentElements.count, 1);

    // With a flat colour the materials no longer count, so both elements are drawn as opaque.
    // Going back to materials must restore the split of one and one.
    b.useFlatColor(0xFF00FF00u);
    EXPECT_EQ(b.opaqueElements.count, 2);
    EXPECT_EQ(b.transparentElements.count, 0);
    b.useMaterials();
    EXPECT_EQ(b.transparentElements.count, 1);
}

TEST(RagBody, OverrideOfEqualTransparencyRebuildsNothing)
{
    VertexPool pool;
    RagMaterial first, second, seeThrough;
    seeThrough.setAlphaOverride(0.5f);
    RagBody b;
    b.addElement(triangleAt(pool, 0, &first));
    b.rebuild();
    // Added after the split: only a rebuild puts it into a list.
    b.addElement(triangleAt(pool, 2, &first));
    // Both the elements' own material and the override are opaque, so the split cannot change and
    // the rebuild is left out.
    b.setOverrideMaterial(&second, true, false);
    EXPECT_EQ(b.opaqueElements.count, 1);
    // Transparency does change here, but the last argument suppresses the rebuild, and the lists
    // stay as they were.
    b.setOverrideMaterial(&seeThrough, true, true);  // skipCheck
    EXPECT_EQ(b.opaqueElements.count, 1);
    // The previous override was see-through and this one is opaque. That difference, with the
    // check active, triggers the rebuild that finally lists both elements.
    b.setOverrideMaterial(&first, true, false);  // transparent to opaque
    EXPECT_EQ(b.opaqueElements.count, 2);
}

TEST(RagBody, OverrideReachesTheBonesOnlyWhenAsked)
{
    RagMaterial m;
    RagBody b;
    b.bones.append(RagBone());
    // The second argument decides whether bones take the override too. It is tried as false first,
    // so that the null seen in the bone cannot come from a later clearing.
    b.setOverrideMaterial(&m, false, true);
    EXPECT_EQ(b.bones[0].overrideMaterial, nullptr);
    b.setOverrideMaterial(&m, true, true);
    EXPECT_EQ(b.bones[0].overrideMaterial, &m);
    b.clearOverrideMaterial(true);
    EXPECT_EQ(b.bones[0].overrideMaterial, nullptr);
    EXPECT_EQ(b.overrideMaterial, nullptr);
}

TEST(RagBody, MaterialsUsedListsBonesFirstWithoutRepeats)
{
    VertexPool pool;
    RagMaterial a, c, boneMaterial;
    RagBody b;
    RagBone bone;
    // Set before the append, because the body's array holds a copy of the bone.
    bone.material = &boneMaterial;
    b.bones.append(bone);
    b.addElement(triangleAt(pool, 0, &a));
    b.addElement(triangleAt(pool, 1, &c));
    b.addElement(triangleAt(pool, 2, &a));
    b.addElement(triangleAt(pool, 3, nullptr));
    RtDArray<RagMaterial*> used;
    b.materialsUsed(used);
    // Five materials are met: the bone's, a, c, a again and null. The second a is skipped, but
    // null is kept as an entry of its own, which makes four.
    ASSERT_EQ(used.count, 4);
    EXPECT_EQ(used[0], &boneMaterial);
    EXPECT_EQ(used[1], &a);
    EXPECT_EQ(used[2], &c);
    EXPECT_EQ(used[3], nullptr);
    EXPECT_TRUE(b.usesMaterial(&c));
    EXPECT_TRUE(b.usesMaterial(&boneMaterial));
    RagMaterial other;
    EXPECT_FALSE(b.usesMaterial(&other));
    EXPECT_FALSE(b.isValid());  // an element without material
}

TEST_F(BodyTree, DescendantsAncestorsAndSearches)
{
    EXPECT_TRUE(at(2)->isDescendantOf(at(1)));
    EXPECT_FALSE(at(4)->isDescendantOf(at(1)));
    // The root does not count as an ancestor in this query, so even its direct children 1 and 4
    // give false.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(at(i)->isDescendantOf(at(0))) << "body " << i;

    EXPECT_EQ(RagBody::commonAncestor(at(2), at(3)), at(1));
    EXPECT_EQ(RagBody::commonAncestor(at(2), at(4)), at(0));
    // A body counts as its own ancestor here: 1 is the parent of 2, so the answer is 1 and not the
    // root.
    EXPECT_EQ(RagBody::commonAncestor(at(2), at(1)), at(1));
    RtList<RagBody*> list;
    list.append(at(3));
    // With a single body in the list the answer is that body. Adding 2 raises it to 1, and adding
    // 4 raises it to the root.
    EXPECT_EQ(RagBody::commonAncestor(list), at(3));
    list.append(at(2));
    list.append(at(4));
    EXPECT_EQ(RagBody::commonAncestor(list), at(0));
    list.deleteAll();

    RtList<RagBody*> chain;
    at(3)->ancestorChain(chain);
    // The chain runs from the root down to the body itself: 0, 1, 3.
    ASSERT_EQ(chain.count, 3);
    // A list node's data points at the stored pointer, not at the body, hence the extra
    // dereference.
    EXPECT_EQ(*static_cast<RagBody**>(chain.head->data), at(0));
    EXPECT_EQ(*static_cast<RagBody**>(chain.tail->data), at(3));
    chain.deleteAll();

    EXPECT_EQ(at(0)->findInSubtree(3), at(3));
    // The search starts at the body itself and goes downwards. Body 4 hangs under the root, so
    // body 1 cannot find it.
    EXPECT_EQ(at(1)->findInSubtree(4), nullptr);
    EXPECT_EQ(at(0)->findInSubtree(0), at(0));
}

TEST_F(BodyTree, SubtreeTestsAndElementVisits)
{
    VertexPool pool;
    RagMaterial m;
    at(3)->addElement(triangleAt(pool, 0, &m));
    at(4)->addElement(triangleAt(pool, 1, &m));
    at(4)->addElement(triangleAt(pool, 2, &m));
    at(3)->rebuild();
    at(4)->rebuild();
    struct Counter : RagBodyVisitor {
        void visitElement(Rag_BodyElement& e) override { xs.push_back(e.minX()); }
        std::vector<float> xs;
    };
    Counter c;
    at(0)->visitElements(c);
    // The order shows a depth-first walk: body 3, two levels down below body 1, is visited before
    // body 4, the root's second child.
    EXPECT_EQ(c.xs, (std::vector<float>{0, 1, 2}));

    const RagBody::Test transparentBones = &RagBody::bonesTransparent;
    EXPECT_FALSE(at(0)->anyInSubtree(transparentBones));
    at(1)->bones.append(RagBone(RtPoint(0, 0, 0), RtPoint(1, 0, 0)));
    RagMaterial glass;
    glass.addAlphaAttr()->value = 0.5f;
    // The alpha attribute was added directly, so the stored flag has to be brought up to date by
    // hand before the bone test reads it.
    glass.transparent = glass.computeTransparent();
    at(1)->bones[0].material = &glass;
    EXPECT_TRUE(at(0)->anyInSubtree(transparentBones));
    EXPECT_TRUE(at(1)->anyInSubtree(transparentBones));
    // The transparent bone belongs to body 1 itself. The subtree test includes the starting body,
    // the children test leaves it out, and bodies 2 and 3 have no bones.
    EXPECT_FALSE(at(1)->anyInChildren(transparentBones));
}

TEST(RagBody, ClearGeometryKeepsBoneElements)
{
    VertexPool pool;
    RagMaterial m;
    RagBody b;
    b.addElement(triangleAt(pool, 0, &m));
    RagBone* bone = new RagBone(RtPoint(0, 0, 0), RtPoint(0, 0, 1));
    bone->material = &m;
    // Here the bone goes in as an element, between two polygons, and not into the bones array.
    // Clearing must therefore skip it and then move it from slot 1 to slot 0.
    b.addElement(bone);
    b.addElement(triangleAt(pool, 2, &m));
    b.rebuild();

    b.clearGeometry();
    ASSERT_EQ(b.elementCount, 1);
    EXPECT_EQ(b.elements.count, 1);
    EXPECT_EQ(b.elements[0], bone);
    EXPECT_EQ(b.opaqueElements.count, 1);
    EXPECT_EQ(b.vertices.count, 0);
}

TEST(RagBody, MakeTexturedReplacesPolygonsAndMeshesInEveryList)
{
    VertexPool pool;
    RagMaterial m;
    RagBody b;
    RagPolygon* p = triangleAt(pool, 0, &m);
    // Fetched before the conversion, as p is replaced by a new element and should not be read
    // afterwards.
    RagVertex* corner = p->vertices[1];
    b.addElement(p);
    RagTMesh* mesh = new RagTMesh;
    mesh->setVertices(pool.list({RtPoint(0, 0, 1), RtPoint(1, 0, 1), RtPoint(0, 1, 1), RtPoint(1, 1, 1)}),
                      RtDArray<int>());
    mesh->material = &m;
    b.addElement(mesh);
    RagLine* line = new RagLine;
    line->setVertices(pool.list({RtPoint(0, 0, 0), RtPoint(0, 0, 3)}));
    line->material = &m;
    b.addElement(line);
    b.rebuild();

    Rag_BodyElement* t = b.makeTextured(0);
    // Guards the cast below, which would be invalid for another kind of element.
    ASSERT_EQ(t->kind, Rag_BodyElement::TexturedPolygon);
    const RagTexturedPolygon* tp = static_cast<const RagTexturedPolygon*>(t);
    EXPECT_EQ(tp->vertices[1], corner);
    EXPECT_EQ(tp->material, &m);
    EXPECT_EQ(tp->texCoords[2].s, 0.0f);
    EXPECT_EQ(b.makeTextured(1)->kind, Rag_BodyElement::TexturedTMesh);
    // A line has no textured form, so the same element comes back; an index past the last element
    // gives null.
    EXPECT_EQ(b.makeTextured(2), line);
    EXPECT_EQ(b.makeTextured(3), nullptr);
    // No rebuild has run since the conversion, so the replacement must have been written into the
    // split list as well.
    EXPECT_EQ(b.opaqueElements[0], t);
    EXPECT_TRUE(b.isValid());

    RtList<RaTextureCoords> coords;
    // Coordinates are collected in element order: entries 0 to 2 from the triangle, 3 to 6 from
    // the mesh. The mesh's last one, index 3, thus arrives as entry 3 + 3 = 6.
    static_cast<RagTexturedTMesh*>(b.elements[1])->texCoords[3] = RaTextureCoords(0.5f, 0.25f);
    b.collectTextureCoords(coords);
    ASSERT_EQ(coords.length(), 3 + 4);
    EXPECT_EQ(coords.at(6)->s, 0.5f);
    EXPECT_EQ(coords.at(6)->t, 0.25f);
    coords.deleteAll();
}

TEST(RagBody, BonesAddedAloneSetTheBox)
{
    RagMaterial m;
    RagBody b;
    b.addBone(RagBone(RtPoint(0, 0, 0), RtPoint(0, 0, 4)));
    RaBone modelBone;
    modelBone.start = RtPoint(0, 0, 0);
    modelBone.end = RtPoint(6, 0, 0);
    b.addBoneFromModel(modelBone, &m);
    ASSERT_EQ(b.bones.count, 2);
    EXPECT_EQ(b.bones[1].material, &m);
    // Nothing asked for the box, so adding the bones must have set it. The first bone fixes the
    // upper z and the second widens x.
    EXPECT_TRUE(b.boxValid);
    EXPECT_NEAR(b.box[1], 6 + RagBody::BonePadding, 1e-4f);
    EXPECT_NEAR(b.box[5], 4 + RagBody::BonePadding, 1e-4f);
}

TEST(RagBody, ShadowDataGoesWithTheBody)
{
    RagBody b;
    b.shadowData = new RagShadowData;
    b.shadowData->faces.resize(2);
    b.releaseShadowCache();
    EXPECT_EQ(b.shadowData, nullptr);
    EXPECT_EQ(RagShadowData().lightPosition.w, -1.0f);
    // The destructor deletes what is left (checked by the sanitizer build).
    b.shadowData = new RagShadowData;
}

TEST_F(BodyTree, RemoveChildDetachesAndKeepsTheOrder)
{
    RagBody extra;
    extra.id_ = 2;  // a second child of the same id
    extra.parent_ = at(1);
    RagBody last;
    last.id_ = 5;
    at(1)->children.append(&extra);
    at(1)->children.append(&last);
    // The argument is an id, not an index. The children are 2, 3, extra and last; both bodies with
    // id 2 go, and the other two close up in their old order.
    at(1)->removeChild(2);
    ASSERT_EQ(at(1)->children.count, 2);
    EXPECT_EQ(at(1)->children[0], at(3));
    EXPECT_EQ(at(1)->children[1], &last);
    EXPECT_EQ(at(2)->parent(), nullptr);
    // Without a parent the id falls back to the stored one, which was never set in this fixture.
    EXPECT_EQ(at(2)->parentId(), -1);
    EXPECT_EQ(extra.parent(), nullptr);
}

TEST_F(BodyTree, RestGlobalScalesFirstThenLocalThenParent)
{
    at(0)->localMatrix.setTranslation(100, 0, 0);
    at(1)->localMatrix.setTranslation(0, 10, 0);
    at(1)->scale_ = 2.0f;
    at(2)->localMatrix.postRotateZ(float(M_PI / 2));
    at(2)->localMatrix.setTranslation(1, 0, 0);
    at(2)->scale_ = 3.0f;
    RagModel* model = reinterpret_cast<RagModel*>(at(0));  // any marker pointer
    at(0)->model = model;
    // One call on the root is enough: the model pointer and the matrices are handed down to all
    // its descendants.
    at(0)->updateTransforms();
    EXPECT_EQ(at(2)->model, model);
    EXPECT_EQ(at(4)->model, model);

    // (1, 0, 0) in body 2: scaled 3, turned to (0, 3, 0), moved by 1 in x,
    // then body 1: scaled 2 and moved by 10 in y, then the root.
    RtPoint p;
    RtTransformPoint(p, RtPoint(1, 0, 0), at(2)->restGlobal);
    // Body 2 yields (1, 3, 0), body 1 doubles that to (2, 6, 0) and moves it to (2, 16, 0), and
    // the root adds 100 in x.
    RagTest::expectPoint(p, RtPoint(102, 16, 0), 1e-4f);
}

TEST_F(BodyTree, ModelMatrixStopsBelowTheRoot)
{
    at(0)->localMatrix.setTranslation(100, 0, 0);
    at(1)->localMatrix.setTranslation(0, 10, 0);
    at(2)->localMatrix.setTranslation(1, 0, 0);
    at(2)->scale_ = 2.0f;
    RtCoordSystem m;
    at(2)->getModelMatrix(m);
    RtPoint p;
    RtTransformPoint(p, RtPoint(1, 1, 1), m);
    // Scaling gives (2, 2, 2), body 2 moves it to (3, 2, 2) and body 1 to (3, 12, 2). The root's
    // 100 in x must not show up.
    RagTest::expectPoint(p, RtPoint(3, 12, 2));
    // The matrix still holds the previous result, so this also shows that the root overwrites it
    // with the identity.
    at(0)->getModelMatrix(m);
    EXPECT_EQ(m, RtCoordSystem());
}

class RagBodyGl : public RgGlAreaTest {};

TEST_F(RagBodyGl, SetLocalFromGLAppendsTheMatrix)
{
    RagBody b;
    b.localMatrix.setTranslation(1, 2, 3);
    b.drawMatrix = b.localMatrix;
    RtCoordSystem turn;
    turn.postRotateZ(float(M_PI / 2));
    b.setLocalFromGL(turn);
    RtPoint p;
    RtTransformPoint(p, RtPoint(1, 0, 0), b.localMatrix);
    // The move takes the point to (2, 2, 3) and the quarter turn to (-2, 2, 3). Turning first
    // would have given (1, 3, 3).
    RagTest::expectPoint(p, RtPoint(-2, 2, 3));  // moved first, then turned
    EXPECT_EQ(b.drawMatrix, b.localMatrix);
    // The work is done on the GL matrix stack, so whatever was pushed must have been popped again.
    EXPECT_EQ(RgGlGetMatrixStackDepth(0), 1);
}
