/*
 * Builds small bodies by hand, rebuilds their render arrays and checks them in two ways: from the
 * lists and counts a rebuild leaves behind, and from what a draw puts on the screen, read as
 * pixels or as GL feedback. The helpers append vertices and elements to a body but rebuild
 * nothing, so each test calls the rebuild itself before it looks at the render elements. A draw
 * clears the request flags of the bodies it draws; the fixture therefore sets them again before
 * each pass. Pass flags live in one shared draw context and keep their values from one draw to the
 * next within a test.
 */
#include "animgraphics/RagBodyDrawContext.h"

#include <GL/gl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagBodyRenderElement.h"
#include "animgraphics/RagGLPicker.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagSliderGroup.h"
#include "animgraphics/RagTexturedPolygon.h"
#include "animgraphics/RagVertex.h"
#include "animgraphics/tests/RagElementTestSupport.h"
#include "graphics/RgGl.h"
#include "model/RaMDBody.h"

namespace {

// Red is the low byte, so these compare directly with colourAt. Flat colours use the same layout
// with alpha in the top byte: 0xFF00FF00 is opaque Green.
const uint32_t Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;

// Materials of a test, unlit so that pixels show their colours.
struct Materials {
    // The returned pointer stays valid until this object goes: when the vector grows it moves the
    // unique_ptrs, not the materials. Declare a Materials before the bodies that use it, so that
    // it is destroyed after them.
    RagMaterial* make(uint32_t colour, float alpha = 1.0f)
    {
        owned.emplace_back(RagTest::flatMaterial(colour));
        RagMaterial* m = owned.back().get();
        // At full alpha no override is set at all, so the material keeps whatever alpha it was
        // made with.
        if (alpha < 1.0f)
            m->setAlphaOverride(alpha);
        return m;
    }
    std::vector<std::unique_ptr<RagMaterial>> owned;
};

// Each call appends a new vertex, even where the body already has one at that position, so two
// squares made by square() never share corners. Tests that need shared corners pass the same
// pointers to two polygons.
RagVertex* bodyVertex(RagBody& b, float x, float y, float z, const RtPoint& normal = RtPoint(0, 0, 1))
{
    RagVertex* v = new RagVertex;
    v->x = x, v->y = y, v->z = z;
    v->normal = normal;
    b.vertices.append(v);
    return v;
}

// The corners run counter-clockwise seen from +z, so the computed face normal is (0, 0, 1), the
// same as the default vertex normal. Lighting and array entries thus agree for both normals unless
// a test changes one. P selects the element kind, for example a textured polygon.
template <class P = RagPolygon>
P* square(RagBody& b, float x, float y, RagMaterial* m, float z = 0, float size = 1)
{
    RtDArray<RagVertex*> vs;
    vs.append(bodyVertex(b, x, y, z));
    vs.append(bodyVertex(b, x + size, y, z));
    vs.append(bodyVertex(b, x + size, y + size, z));
    vs.append(bodyVertex(b, x, y + size, z));
    P* p = new P;
    p->setVertices(vs);
    p->computeNormal();
    p->material = m;
    b.addElement(p);
    return p;
}

// One polygon whose corners span the box lo to hi.
void boxPolygon(RagBody& b, const RtPoint& lo, const RtPoint& hi, RagMaterial* m)
{
    // The first two corners lie at lo.z and the last two at hi.z, which gives a flat, sloping quad
    // that touches all six sides of the box. For (0, 0, 0) to (1, 1, 1) they are (0,0,0), (1,0,0),
    // (1,1,1) and (0,1,1).
    RtDArray<RagVertex*> vs;
    vs.append(bodyVertex(b, lo.x, lo.y, lo.z));
    vs.append(bodyVertex(b, hi.x, lo.y, lo.z));
    vs.append(bodyVertex(b, hi.x, hi.y, hi.z));
    vs.append(bodyVertex(b, lo.x, hi.y, hi.z));
    RagPolygon* p = new RagPolygon;
    p->setVertices(vs);
    p->computeNormal();
    p->material = m;
    b.addElement(p);
}

// The caller owns the group. The names s0, s1 and so on are in ascending string order only up to
// ten sliders, since s10 sorts before s2; the tests use three.
RagSliderGroup* sliderGroup(int sliders)
{
    RaMDSliderGroup data;
    RtDArray<RtStr> names;
    for (int i = 0; i < sliders; ++i)
        names.append(RtStr(("s" + std::to_string(i)).c_str()));
    data.setSortedSliderNames(names);
    return new RagSliderGroup(data);
}

// Keeps the order of the render elements, so comparing the result checks their number, kind and
// sequence at once.
std::vector<int> kinds(const RagBody& b)
{
    std::vector<int> out;
    for (int i = 0; i < b.renderElementCount; ++i)
        out.push_back(b.renderElements[i]->kind);
    return out;
}

// While deferral is on, a sort only records the body in the batch; switching deferral off performs
// the recorded rebuilds.
TEST(RagBodyRebuildBatch, DeferredBodiesRebuildOnceWhenDeferralEnds)
{
    Materials mats;
    RagBody a, b;
    square(a, 0, 0, mats.make(Red));
    square(b, 0, 0, mats.make(Green));
    RagBodyRebuildBatch batch;
    batch.setDeferred(true);
    a.sortElementsByTransparency(&batch);
    // The second request for the same body must collapse into the first: three calls leave two
    // pending bodies, and the count for a is 1 after the flush, not 2.
    a.sortElementsByTransparency(&batch);
    b.sortElementsByTransparency(&batch);
    EXPECT_EQ(a.opaqueElements.count, 1);  // the lists are not deferred
    EXPECT_EQ(a.renderElementCount, 0);
    EXPECT_EQ(b.renderElementCount, 0);
    EXPECT_EQ(batch.pending.size(), 2u);

    batch.setDeferred(false);
    EXPECT_TRUE(batch.pending.empty());
    EXPECT_EQ(a.renderElementCount, 1);
    EXPECT_EQ(b.renderElementCount, 1);
    EXPECT_EQ(batch.rebuildCount(&a), 1);
    EXPECT_EQ(batch.rebuildCount(&b), 1);

    // With deferral off the rebuild runs at once and is still counted, so the count goes from 1 to
    // 2.
    a.rebuildRenderArrays(&batch);
    EXPECT_EQ(batch.rebuildCount(&a), 2);
    RagBody never;
    // Asking about a body the batch has never handled gives zero.
    EXPECT_EQ(batch.rebuildCount(&never), 0);

    // Clearing goes through the rebuild: nothing is left to draw.
    a.clearElements();
    EXPECT_EQ(a.renderElementCount, 0);
    EXPECT_EQ(a.vertexArray.count, 0);
    EXPECT_EQ(a.opaqueElements.count, 0);
}

TEST(RagBodyRenderArrays, OneEntryPerDistinctKeyAndElementsWithEffectsStayOut)
{
    Materials mats;
    RagMaterial* m = mats.make(Red);
    RagBody b;
    // Two squares on one edge: shared vertices whose normal is the face
    // normal give one entry each.
    RagVertex* v[6] = {bodyVertex(b, 0, 0, 0), bodyVertex(b, 1, 0, 0), bodyVertex(b, 2, 0, 0),
                       bodyVertex(b, 0, 1, 0), bodyVertex(b, 1, 1, 0), bodyVertex(b, 2, 1, 0)};
    // Takes existing vertices instead of making new ones, which is how the two squares come to
    // share v[1] and v[4].
    auto polygon = [&](std::initializer_list<RagVertex*> list) {
        RtDArray<RagVertex*> vs;
        for (RagVertex* x : list)
            vs.append(x);
        RagPolygon* p = new RagPolygon;
        p->setVertices(vs);
        p->computeNormal();
        p->material = m;
        b.addElement(p);
        return p;
    };
    polygon({v[0], v[1], v[4], v[3]});
    polygon({v[1], v[2], v[5], v[4]});
    b.rebuild();
    // The counts are in floats, not entries. Eight polygon corners fall on six distinct vertices,
    // so positions and normals take 3 * 6 = 18 floats each and texture coordinates 2 * 6 = 12.
    EXPECT_EQ(b.vertexArray.count, 3 * 6);
    EXPECT_EQ(b.normalArray.count, 3 * 6);
    EXPECT_EQ(b.texCoordArray.count, 2 * 6);
    ASSERT_EQ(kinds(b), std::vector<int>{Rag_BodyRenderElement::PolyGroup});
    // Each square becomes two triangles, and the common material puts both squares into one group:
    // 2 + 2 = 4.
    EXPECT_EQ(static_cast<RagPolyGroupRenderElement*>(b.renderElements[0])->trianglesA.triangleCount, 4);

    // A vertex normal off the face normal adds its own entry.
    v[4]->normal = RtPoint(0, 1, 0);
    b.rebuild();
    // v[4] now needs one entry with its own normal and one with the face normal. Both squares face
    // the same way and share the latter, so the total is seven entries, not eight.
    EXPECT_EQ(b.vertexArray.count, 3 * 7);

    // An element over a vertex with effects is drawn from its vertices.
    RagPolygon* moving = polygon({bodyVertex(b, 5, 5, 0), bodyVertex(b, 6, 5, 0), bodyVertex(b, 6, 6, 0)});
    // One corner with an effect takes the whole triangle out of the arrays: three vertices were
    // added to the body, yet the count stays at seven entries. The triangle becomes a Basic
    // element, which stands before the group.
    moving->vertices[0]->addEffect(new RagVertexFlexEffect(1.0f));
    b.rebuild();
    EXPECT_EQ(b.vertexArray.count, 3 * 7);
    ASSERT_EQ(kinds(b), (std::vector<int>{Rag_BodyRenderElement::Basic, Rag_BodyRenderElement::PolyGroup}));
    EXPECT_EQ(static_cast<RagBasicRenderElement*>(b.renderElements[0])->element, moving);
}

// The first case is a body that qualifies, and each later case changes one condition of it. A
// single vertex or a single element that breaks the rule is enough to refuse the whole body.
TEST(RagBodyRenderArrays, AnimatedGeometryNeedsThreeUnitBlendsOnValuesOfTheGroup)
{
    struct Case {
        const char* what;
        int firstIndex;  // of the first vertex; the others use 0
        float offsetX;   // of the first vertex's first blend
        bool secondMaterial;
        bool qualifies;
    };
    const Case cases[] = {
        {"three unit blends on values 0 to 2", 0, 1, false, true},
        {"values 1 to 3 of a group of three", 1, 1, false, false},
        {"a missing slider (index -1)", -1, 1, false, false},
        {"an offset that is no unit", 0, 2, false, false},
        {"two materials", 0, 1, true, false},
    };
    Materials mats;
    RagMaterial* m = mats.make(Red);
    RagMaterial* other = mats.make(Green);
    // The effects keep plain pointers to this group, so it is made outside the loop and outlives
    // each body.
    std::unique_ptr<RagSliderGroup> group(sliderGroup(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RagBody b;
        square(b, 0, 0, m);
        square(b, 2, 0, c.secondMaterial ? other : m);
        for (int i = 0; i < b.vertices.count; ++i) {
            // Only vertex 0 takes the case's index and offset; the other seven stay correct
            // throughout.
            const int h = i == 0 ? c.firstIndex : 0;
            const float offsets[3][3] = {{i == 0 ? c.offsetX : 1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            for (int k = 0; k < 3; ++k) {
                RagVertexBlendEffect* e = new RagVertexBlendEffect(offsets[k][0], offsets[k][1], offsets[k][2]);
                // Index 1 gives the three blends the values 1, 2 and 3, and a group of three ends
                // at 2, so the last is out of range. For -1 all three blends get -1 instead of -1,
                // 0 and 1.
                e->sliderIndex = h < 0 ? -1 : h + k;
                e->group = group.get();
                b.vertices[i]->addEffect(e);
            }
        }
        b.rebuildEffectVertices();
        b.rebuild();
        if (c.qualifies) {
            EXPECT_EQ(kinds(b), std::vector<int>{Rag_BodyRenderElement::AnimatedGeo});
            ASSERT_NE(b.geometryMap, nullptr);
            EXPECT_EQ(b.geometryMap->group, group.get());
            // One index for each vertex: two squares of four corners make eight.
            EXPECT_EQ(b.geometryMap->valueIndex.count, 8);
        } else {
            // A refused body has no map at all, so a null geometryMap is the sign that the
            // ordinary kinds are in use.
            EXPECT_EQ(b.geometryMap, nullptr);
            for (int kind : kinds(b))
                EXPECT_NE(kind, Rag_BodyRenderElement::AnimatedGeo);
        }
    }
}

// Bodies drawn on the orthographic test area (32 pixels a unit).
class RagBodyDraw : public RagTest::OrthoArea {
protected:
    // One pass over body's tree with the elements of every body drawn.
    void drawPass(RagBody& body, bool transparentPass, bool seeThroughPass = false)
    {
        // These stay set in ctx after the pass, so a test that calls draw() directly inherits the
        // values of the pass before it.
        ctx.transparentPass = transparentPass;
        ctx.seeThroughPass = seeThroughPass;
        prepare(body);
        body.draw(ctx, true);
    }
    // Sets the element request on the whole tree and touches no other flag. It has to run before
    // each draw, because a body that has been drawn comes back with the request cleared.
    static void prepare(RagBody& body)
    {
        body.drawElements = true;
        for (int i = 0; i < body.children.count; ++i)
            prepare(*body.children[i]);
    }
    // Both directions are set by hand, and the parent stores the child's address, so neither body
    // may move or go away while the tree is being drawn.
    static void link(RagBody& parent, RagBody& child)
    {
        child.parent_ = &parent;
        parent.children.append(&child);
    }
    // Clears colour only, not depth, and lets go of the current material, so that the next case
    // starts with neither the pixels nor the material of the last one.
    void clear()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        RagMaterial::releaseCurrent();
    }
    // The largest |coordinate| that feedback reported along axis.
    static float feedbackMax(const std::vector<RgTest::FeedbackItem>& items, int axis)
    {
        // The comparison is signed, so negative coordinates count only if nothing larger turns up.
        // With no items the result stays at -1e30, which fails a nearness check instead of passing
        // by accident.
        float best = -1e30f;
        for (const auto& item : items)
            for (const auto& v : item.vertices) {
                const RtPoint p = world(v);
                // An axis other than 0 means y.
                best = std::max(best, axis == 0 ? p.x : p.y);
            }
        return best;
    }

    // Being a member, this outlives the bodies that a test declares as locals.
    Materials mats;
    RagBodyDrawContext ctx;
};

// A group covers consecutive elements of one kind and material, and a change of material starts a
// new one.
TEST_F(RagBodyDraw, RunsOfOneMaterialDrawAsOnePolygonGroupEach)
{
    RagMaterial* a = mats.make(Red);
    RagMaterial* b = mats.make(Green);
    RagBody body;
    square(body, -6, 0, a);
    // Sits between two plain squares of the same material without splitting their run: group 0
    // still holds both squares with 4 triangles, and the textured square goes last, in a group of
    // its own with 2.
    square<RagTexturedPolygon>(body, -6, 3, a);
    square(body, -4, 0, a);
    square(body, -2, 0, b);
    square(body, 0, 0, a);
    body.rebuild();
    ASSERT_EQ(kinds(body), (std::vector<int>{Rag_BodyRenderElement::PolyGroup, Rag_BodyRenderElement::PolyGroup,
                                             Rag_BodyRenderElement::PolyGroup, Rag_BodyRenderElement::TPolyGroup}));
    auto group = [&](int i) { return static_cast<RagPolyGroupRenderElement*>(body.renderElements[i]); };
    EXPECT_EQ(group(0)->material, a);
    EXPECT_EQ(group(0)->trianglesA.triangleCount, 4);
    EXPECT_EQ(group(1)->material, b);
    // Material a again, but not merged into group 0, because the square with b comes between them
    // in the element order.
    EXPECT_EQ(group(2)->material, a);
    EXPECT_EQ(group(3)->trianglesA.triangleCount, 2);

    drawPass(body, false);
    EXPECT_EQ(colourAt(-5.5f, 0.5f), Red);
    EXPECT_EQ(colourAt(-3.5f, 0.5f), Red);
    EXPECT_EQ(colourAt(-1.5f, 0.5f), Green);
    EXPECT_EQ(colourAt(0.5f, 0.5f), Red);
    EXPECT_EQ(colourAt(-5.5f, 3.5f), Red);
    EXPECT_EQ(colourAt(2.5f, 0.5f), 0u);
    // The client arrays are left off.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

// Runs the same check for the two ways a moving vertex is drawn: a flex effect leads to a Basic
// element, three unit blends lead to animated geometry.
TEST_F(RagBodyDraw, MovedVerticesDrawWhereTheyAreWithoutARebuild)
{
    std::unique_ptr<RagSliderGroup> group(sliderGroup(3));
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated geometry" : "flexing element");
        clear();
        RagBody body;
        square(body, 0, 0, mats.make(Red));
        for (int i = 0; i < body.vertices.count; ++i) {
            if (!animated) {
                body.vertices[i]->addEffect(new RagVertexFlexEffect(0.5f));
                continue;
            }
            const RtPoint unit[3] = {RtPoint(1, 0, 0), RtPoint(0, 1, 0), RtPoint(0, 0, 1)};
            for (int k = 0; k < 3; ++k) {
                RagVertexBlendEffect* e = new RagVertexBlendEffect(unit[k].x, unit[k].y, unit[k].z);
                e->sliderIndex = k;
                e->group = group.get();
                body.vertices[i]->addEffect(e);
            }
        }
        body.rebuildEffectVertices();
        body.rebuild();
        EXPECT_EQ(kinds(body), std::vector<int>{animated ? Rag_BodyRenderElement::AnimatedGeo
                                                         : Rag_BodyRenderElement::Basic});
        // The move comes after the rebuild and nothing is rebuilt afterwards. The square goes from
        // x 0..1 to 3..4, so stale positions would show Red at 0.5 and background at 3.5, the
        // reverse of what is checked.
        for (int i = 0; i < body.vertices.count; ++i)
            body.vertices[i]->x += 3;
        drawPass(body, false);
        EXPECT_EQ(colourAt(0.5f, 0.5f), 0u);
        EXPECT_EQ(colourAt(3.5f, 0.5f), Red);
        // The face-normal draw follows too.
        clear();
        prepare(body);
        // Set after the first draw, since a draw also clears the shading flags of the body.
        body.flatShading = true;
        body.draw(ctx, true);
        EXPECT_EQ(colourAt(3.5f, 0.5f), Red);
    }
}

TEST_F(RagBodyDraw, WithoutArraysAndLightingElementsDrawOneByOneInTheirDiffuseColour)
{
    RagMaterial lit;
    // Green is the only channel set, so an exact Green pixel shows that the diffuse colour arrives
    // unchanged by light.
    lit.addDiffuseAttr()->green = 1.0f;
    RagBody body;
    square(body, 0, 0, &lit);
    // Both switches are static and apply to all bodies in the process. They are put back before
    // the last check, and the check in between is non-fatal, so a failure there does not leave
    // them off for later tests.
    RagBody::vertexArraysEnabled = false;
    RagBody::materialLighting = false;
    body.rebuild();
    // With no render elements built, the draw has to go through the body's element list, and that
    // is the path under test.
    EXPECT_EQ(body.renderElementCount, 0);
    drawPass(body, false);
    RagBody::vertexArraysEnabled = true;
    RagBody::materialLighting = true;
    EXPECT_EQ(colourAt(0.5f, 0.5f), Green);
}

// Covers the opaque pass only. A transparent override or flat colour takes the square out of this
// pass even though the square's own material is opaque, so the pixel stays at the background value
// 0.
TEST_F(RagBodyDraw, OpaquePassColourComesFromMaterialsOverrideOrFlatColour)
{
    struct Case {
        const char* what;
        float overrideAlpha;  // 0: no override
        bool flat;
        uint32_t flatColor;
        uint32_t seen;
    };
    const Case cases[] = {
        {"element materials", 0, false, 0, Red},
        {"an opaque override", 1, false, 0, Blue},
        {"a transparent override", 0.5f, false, 0, 0},
        {"an opaque flat colour", 0, true, 0xFF00FF00u, Green},
        {"a flat colour below alpha 255", 0, true, 0x8000FF00u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        RagBody body;
        square(body, 0, 0, mats.make(Red));
        if (c.overrideAlpha > 0)
            body.setOverrideMaterial(mats.make(Blue, c.overrideAlpha), true, false);
        if (c.flat)
            body.useFlatColor(c.flatColor);
        body.rebuild();
        drawPass(body, false);
        EXPECT_EQ(colourAt(0.5f, 0.5f), c.seen);
    }
}

// The transparent pass decides by hasTransparent, which covers the body and everything below it,
// so one transparent element in a child is enough to make the pass enter the root.
TEST_F(RagBodyDraw, TransparentPassSkipsOpaqueTreesAndDrawsOnlyTransparentElements)
{
    RagBody root, child;
    link(root, child);
    square(root, -4, 0, mats.make(Red));
    square(child, 0, 0, mats.make(Green));
    root.rebuild();
    child.rebuild();
    // Called on the root so that its flag takes in the children. It is needed again after the
    // child gains an element; rebuilding the child alone is not relied on to update the root.
    root.rebuildRenderArraysTree(nullptr);
    EXPECT_FALSE(root.hasTransparent);

    // Skipped with its subtree; the flags stay for the next pass.
    drawPass(root, true);
    EXPECT_EQ(colourAt(-3.5f, 0.5f), 0u);
    EXPECT_EQ(colourAt(0.5f, 0.5f), 0u);
    EXPECT_TRUE(root.drawElements);
    EXPECT_TRUE(child.drawElements);

    // A transparent element in the child: each pass draws its own part.
    square(child, 2, 0, mats.make(Blue, 0.5f));
    child.rebuild();
    root.rebuildRenderArraysTree(nullptr);
    EXPECT_TRUE(root.hasTransparent);
    EXPECT_EQ(child.transparentElements.count, 1);
    clear();
    drawPass(root, true);
    EXPECT_EQ(colourAt(-3.5f, 0.5f), 0u);
    EXPECT_EQ(colourAt(0.5f, 0.5f), 0u);
    // The pixel is the full Blue, not a half mix with the black background, though the material's
    // alpha is 0.5.
    EXPECT_EQ(colourAt(2.5f, 0.5f), Blue);
    // The child counts as drawn although its opaque square was left out. The opaque pass therefore
    // needs the flag set again, which drawPass does.
    EXPECT_FALSE(child.drawElements);
    clear();
    drawPass(root, false);
    EXPECT_EQ(colourAt(-3.5f, 0.5f), Red);
    EXPECT_EQ(colourAt(0.5f, 0.5f), Green);
    EXPECT_EQ(colourAt(2.5f, 0.5f), 0u);
}

// The three squares differ in x so that the feedback tells which one came when. Depth runs the
// other way to the order in which the opaque ones were added, so drawing in list order would give
// 1 before 2.
TEST_F(RagBodyDraw, SeeThroughBodyDrawsOnlyInItsPassOpaqueBackToFrontFirst)
{
    RagBody body;
    RagMaterial* opaque = mats.make(Red);
    square(body, 0, 0, mats.make(Blue, 0.5f), 0);
    square(body, 1, 0, opaque, 5);    // near
    square(body, 2, 0, opaque, -5);   // far
    body.rebuild();
    body.rebuildRenderArraysTree(nullptr);

    // Sets seeThrough on each call because the draw resets it. Feedback lists polygons in the
    // order they were drawn, which pixels could not show.
    auto drawnX = [&](bool seeThroughBody, bool transparentPass, bool seeThroughPass) {
        std::vector<float> xs;
        auto items = RgTest::feedback([&] {
            prepare(body);
            body.seeThrough = seeThroughBody;
            ctx.transparentPass = transparentPass;
            ctx.seeThroughPass = seeThroughPass;
            body.draw(ctx, true);
        });
        for (const auto& item : RgTest::itemsOf(items, GL_POLYGON_TOKEN)) {
            // The smallest x names the square. A triangle cut from a square lacks just one of its
            // corners, so it keeps at least one of the two on the left.
            float x = 1e30f;
            for (const auto& v : item.vertices)
                x = std::min(x, world(v).x);
            xs.push_back(std::round(x));
        }
        return xs;
    };
    // Each polygon of a square feeds back as triangles: two per square.
    EXPECT_EQ(drawnX(true, true, true), (std::vector<float>{2, 2, 1, 1, 0, 0}));
    // The two mismatches: a see-through body in the opaque pass, and an ordinary body in the
    // see-through pass.
    EXPECT_TRUE(drawnX(true, false, false).empty());
    EXPECT_TRUE(drawnX(false, true, true).empty());
}

// The alpha here is 0x80, or 128, below the full 255. The colour then hides the body in both
// ordinary passes, not only in the opaque one.
TEST_F(RagBodyDraw, FlatColourBelowFullAlphaDrawsOnlyInTheSeeThroughPass)
{
    RagBody body;
    square(body, 0, 0, mats.make(Red));
    body.useFlatColor(0x800000FFu);
    body.rebuildRenderArraysTree(nullptr);
    // The flat colour does not re-sort the elements: the square stays out of the transparent list
    // because its own material is opaque.
    EXPECT_EQ(body.transparentElements.count, 0);
    struct Case {
        bool seeThroughBody, transparentPass, seeThroughPass;
        size_t polygons;
    };
    // Two polygons are the two triangles of the one square.
    const Case cases[] = {{false, false, false, 0}, {false, true, false, 0}, {true, true, true, 2}};
    for (const Case& c : cases) {
        auto items = RgTest::feedback([&] {
            prepare(body);
            body.seeThrough = c.seeThroughBody;
            ctx.transparentPass = c.transparentPass;
            ctx.seeThroughPass = c.seeThroughPass;
            body.draw(ctx, true);
        });
        EXPECT_EQ(RgTest::itemsOf(items, GL_POLYGON_TOKEN).size(), c.polygons)
            << c.transparentPass << c.seeThroughPass;
    }
}

// A bone follows the same rule as an element: its material's transparency picks the pass. In the
// last case no pick is running, so a bone reserved for picking stays hidden.
TEST_F(RagBodyDraw, BonesDrawInThePassOfTheirTransparency)
{
    struct Case {
        const char* what;
        bool transparentBone, transparentPass, onlyWhenPicking;
        bool drawn;
    };
    const Case cases[] = {
        {"opaque bone, opaque pass", false, false, false, true},
        {"opaque bone, transparent pass", false, true, false, false},
        {"transparent bone, transparent pass", true, true, false, true},
        {"transparent bone, opaque pass", true, false, false, false},
        {"bones shown only while picking", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        RagBody body;
        body.bones.append(RagBone(RtPoint(0, 0, 0), RtPoint(4, 0, 0)));
        body.bones[0].material = c.transparentBone ? mats.make(Blue, 0.5f) : mats.make(Red);
        // An unbuilt bone has an empty extent, so build() has to come before the draw.
        body.bones[0].build();
        body.rebuildRenderArraysTree(nullptr);
        // The body has no elements, so the flag can only come from the bone.
        EXPECT_EQ(body.hasTransparent, c.transparentBone);
        body.drawBones = true;
        body.bonesOnlyWhenPicking = c.onlyWhenPicking;
        drawPass(body, c.transparentPass);
        // The bone runs from x 0 to 4 on the axis, so this samples its middle. Any colour other
        // than the background counts as drawn.
        EXPECT_EQ(colourAt(2, 0) != 0, c.drawn);
    }
}

// Id 0 keeps length 10 even with elements, and another id falls back to 10 when there is no box to
// measure.
TEST_F(RagBodyDraw, AxesLengthFollowsTheBoxAndTheRootKeepsTen)
{
    struct Case {
        int id;
        bool withElements;
        float length;
    };
    const Case cases[] = {{3, true, 9}, {0, true, 10}, {3, false, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        RagBody body;
        body.id_ = c.id;
        if (c.withElements)
            boxPolygon(body, RtPoint(-3, -1, 1), RtPoint(5, 2, 4), mats.make(Red));
        body.rebuild();
        // Half size, so that the arrows fit the view.
        auto items = RgTest::feedback([&] {
            // The scale halves what feedback reports, hence length / 2 below: 4.5 for a length of
            // 9. The returned depth goes back to the pop so that it undoes this push.
            const uint16_t depth = RgGlPushMatrix();
            RgGlScale(0.5f, 0.5f, 0.5f);
            // A request for one draw: the mode reads 0 again afterwards. Elements are not
            // requested here, so the polygon does not add to the measured maximum.
            body.axesMode = 1;
            body.draw(ctx, true);
            RgGlPopMatrix(depth);
        });
        EXPECT_NEAR(feedbackMax(items, 0), c.length / 2, 1e-3f);
        EXPECT_EQ(body.axesMode, 0);
    }
}

// The unit box grows by 0.5 on each side, to -0.5..1.5. Its twelve edges are the only lines
// expected, since the polygon itself is not requested.
TEST_F(RagBodyDraw, SelectionBoxStandsHalfAUnitOffTheBox)
{
    RagBody body;
    boxPolygon(body, RtPoint(0, 0, 0), RtPoint(1, 1, 1), mats.make(Red));
    body.rebuild();
    auto items = RgTest::feedback([&] {
        body.drawBoundingBox = true;
        body.draw(ctx, true);
    });
    auto lines = RgTest::itemsOf(items, GL_LINE_TOKEN);
    EXPECT_EQ(lines.size(), 12u);
    // One pair of limits serves all three axes, which works because the box has the same range on
    // each.
    float lo = 1e30f, hi = -1e30f;
    for (const auto& line : lines)
        for (const auto& v : line.vertices) {
            const RtPoint p = world(v);
            lo = std::min({lo, p.x, p.y, p.z});
            hi = std::max({hi, p.x, p.y, p.z});
        }
    EXPECT_NEAR(lo, -0.5f, 1e-3f);
    EXPECT_NEAR(hi, 1.5f, 1e-3f);
}

TEST_F(RagBodyDraw, CallbacksChildrenAndFlagReset)
{
    RagBody root, first, last;
    root.id_ = 0, first.id_ = 1, last.id_ = 2;
    link(root, first);
    link(root, last);
    square(last, 0, 0, mats.make(Green));
    last.rebuild();
    // The last child draws under its parent's pushed matrix; its own local
    // move must not outlive the draw.
    last.drawMatrix.m[12] = 2;

    std::vector<std::string> calls;
    // The callbacks capture nothing and reach the log through the 64-bit data value, so log has to
    // outlive the draw.
    struct Log {
        std::vector<std::string>* calls;
    } log{&calls};
    ctx.preDrawData = reinterpret_cast<int64_t>(&log);
    ctx.postDrawData = reinterpret_cast<int64_t>(&log);
    // Returning false lets the draw go on. The matrix passed in has no shift, even for last, whose
    // own draw matrix moves it by 2.
    ctx.preDraw = [](RagBody* b, RagBodyDrawContext*, RtCoordSystem* t, int64_t data) {
        EXPECT_EQ(t->m[0], 1.0f);
        EXPECT_EQ(t->m[12], 0.0f);
        reinterpret_cast<Log*>(data)->calls->push_back("pre " + std::to_string(b->id()));
        return false;
    };
    ctx.postDraw = [](RagBody* b, RagBodyDrawContext*, bool hasChildren, int64_t data) {
        reinterpret_cast<Log*>(data)->calls->push_back("post " + std::to_string(b->id()) +
                                                       (hasChildren ? " +" : ""));
    };
    float before[16], after[16];
    RgGlGetModelViewMatrix(before);
    // All of these are requests for a single draw and must be back at their defaults afterwards.
    // For pickable the default is true, so it is cleared here and expected to be set again.
    last.seeThrough = last.wireframe = last.flatShading = last.boxProxy = last.noDeform = true;
    last.pickable = false;
    last.axesMode = 2;
    drawPass(root, false);
    RgGlGetModelViewMatrix(after);

    // The post callback of a body runs before its children start: root finishes with "post 0 +"
    // and only then comes "pre 1".
    EXPECT_EQ(calls, (std::vector<std::string>{"pre 0", "post 0 +", "pre 1", "post 1", "pre 2", "post 2"}));
    // A tolerance of zero means the matrix must be restored exactly, not undone by arithmetic that
    // leaves rounding errors.
    RgTest::expectMatrixNear(after, before, 0);
    EXPECT_EQ(RgGlGetPolygonMode(), 2);
    EXPECT_FALSE(last.seeThrough || last.wireframe || last.flatShading || last.boxProxy || last.noDeform ||
                 last.drawElements);
    EXPECT_TRUE(last.pickable);
    EXPECT_EQ(last.axesMode, 0);
}

// Each draw clears the mode flag and the element request, so both are set again before each of the
// three modes.
TEST_F(RagBodyDraw, WireframeAndFlatShadingAndBoxProxyShowTheSameBody)
{
    RagMaterial* m = mats.make(Red);
    RagBody body;
    body.id_ = 1;
    square(body, 0, 0, m, 0, 2);
    body.rebuild();
    body.chooseMainMaterial();

    // Wireframe: the outline only.
    auto items = RgTest::feedback([&] {
        prepare(body);
        body.wireframe = true;
        body.draw(ctx, true);
    });
    EXPECT_TRUE(RgTest::itemsOf(items, GL_POLYGON_TOKEN).empty());
    EXPECT_FALSE(RgTest::itemsOf(items, GL_LINE_TOKEN).empty());
    EXPECT_EQ(RgGlGetPolygonMode(), 2);

    clear();
    prepare(body);
    body.flatShading = true;
    body.draw(ctx, true);
    EXPECT_EQ(colourAt(1, 1), Red);

    clear();
    prepare(body);
    body.boxProxy = true;
    body.draw(ctx, true);
    EXPECT_EQ(colourAt(1, 1), Red);
    // The square ends at x = 2, so a proxy box larger than the body would show here.
    EXPECT_EQ(colourAt(2.5f, 1), 0u);
}

// Both bodies request their elements, but root has none, so it must not appear among the hits even
// though its child was hit.
TEST_F(RagBodyDraw, PickingNamesOnlyBodiesWithGeometry)
{
    RagGLPicker& picker = RagGLPicker::instance();
    RagBody root, child;
    root.id_ = 0, child.id_ = 1;
    link(root, child);
    square(child, 0, 0, mats.make(Green));
    child.rebuild();
    // At 32 pixels a unit, a 4 by 4 region round the middle of the child's square lies well inside
    // it.
    picker.setPickSize(4, 4);
    picker.resetNames(10);
    picker.beginPick(float(pixelX(0.5f)), float(pixelY(0.5f)));
    // The draw has to fall between beginPick and endPick, and the hits are read only after
    // endPick.
    drawPass(root, false);
    picker.endPick();
    RtDArray<RagPickAnimBody> hits = picker.hitNames();
    ASSERT_EQ(hits.count, 1);
    EXPECT_EQ(hits[0].body, &child);
    picker.resetNames(250);
}

}  // namespace
