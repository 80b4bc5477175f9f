/*
 * Checks how a RagBody moves its vertices and normals: blends driven by sliders, flex effects
 * driven by body transforms, geometry taken directly from slider values, and drawing, which
 * triggers the evaluation. Tests add vertices by hand, call ready to list those with effects and
 * save the rest positions, and then evaluate. Each evaluation starts from the saved positions, so
 * results don't pile up. A saved position that is missing or out of date would therefore spoil
 * what follows.
 */
#include "animgraphics/RagBody.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagBodyDrawContext.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagSliderGroup.h"
#include "animgraphics/RagVertex.h"
#include "animgraphics/tests/RagElementTestSupport.h"
#include "animgraphics/tests/RagModelDataTestSupport.h"

namespace {

using RagTest::expectPoint;

RtCoordSystem translation(float x, float y, float z)
{
    RtCoordSystem m;
    m.setTranslation(x, y, z);
    return m;
}

// A quarter turn about z (x goes to y) followed by a translation.
RtCoordSystem turnThenMove(float x, float y, float z)
{
    RtCoordSystem m;
    // Points are row vectors, so row 0 is where the x axis goes, (0, 1, 0), and row 1 is where y
    // goes, (-1, 0, 0).
    m(0, 0) = 0, m(0, 1) = 1, m(1, 0) = -1, m(1, 1) = 0;
    m.setTranslation(x, y, z);
    return m;
}

// Appends a vertex straight to the body's array, past the vertex tree, so vertices at equal
// positions stay separate. The tests keep the returned pointer for their checks and delete neither
// the vertex nor its effects.
RagVertex* addVertex(RagBody& b, const RtPoint& p, std::initializer_list<Rag_VertexEffect*> effects,
                     const RtPoint& normal = RtPoint(0, 0, 1))
{
    RagVertex* v = new RagVertex;
    // Assigns through the base class, so the position alone is replaced.
    static_cast<RtPoint&>(*v) = p;
    v->normal = normal;
    for (Rag_VertexEffect* e : effects)
        v->addEffect(e);
    b.vertices.append(v);
    return v;
}

// The slider index counts from 0. A null group or an index of -1 is allowed and stands for a
// slider that wasn't found.
RagVertexBlendEffect* blend(RagSliderGroup* g, int slider, const RtPoint& d)
{
    RagVertexBlendEffect* e = new RagVertexBlendEffect(d.x, d.y, d.z);
    e->group = g;
    e->sliderIndex = slider;
    return e;
}

// Call after the last addVertex and before the first evaluation; the positions at this moment
// become the rest positions.
void ready(RagBody& b)
{
    b.rebuildEffectVertices();
    b.saveVertices();
}

class Sliders : public ::testing::Test {
protected:
    Sliders() : group(RagTest::modelGroup("face", {"smile", "frown", "blink"}))
    {
        // Values outside 0 to 1 are deliberate: the expected results show them applied in full,
        // without clamping.
        group.values[0] = 0.5f;
        group.values[1] = 2.0f;
        group.values[2] = -1.0f;
    }
    RagSliderGroup group;
};

}  // namespace

// Each blend adds its offset times the slider value. For the first vertex: (1, 0, 0) + 0.5 * (1,
// 0, 0) + 0.5 * (0, 2, 0) + 2 * (0, 0, 1) = (1.5, 1, 2).
TEST_F(Sliders, BlendsAddAndAMissingSliderAddsNothing)
{
    RagBody b;
    RagVertex* two = addVertex(b, RtPoint(1, 0, 0),
                               {blend(&group, 0, RtPoint(1, 0, 0)), blend(&group, 0, RtPoint(0, 2, 0)),
                                blend(&group, 1, RtPoint(0, 0, 1))});
    RagVertex* none = addVertex(b, RtPoint(0, 1, 0),
                                {blend(&group, -1, RtPoint(5, 5, 5)), blend(nullptr, 0, RtPoint(5, 5, 5))});
    RagVertex* shrunk = addVertex(b, RtPoint(0, 0, 1), {blend(&group, 2, RtPoint(1, 0, 0))});
    ready(b);
    EXPECT_TRUE(b.hasDeformingEffects);

    b.evaluateAllEffects(nullptr);
    expectPoint(*two, RtPoint(1.5f, 1, 2));
    expectPoint(*none, RtPoint(0, 1, 0));
    expectPoint(*shrunk, RtPoint(-1, 0, 1));
    // Moved vertices make the stored bounding box out of date.
    EXPECT_FALSE(b.boxValid);

    // The group loses its last slider after the effects were made.
    RtDArray<RagSlider> fewer;
    fewer.append(RagSlider{RtStr("smile"), 0.5f});
    fewer.append(RagSlider{RtStr("frown"), 2.0f});
    // The effect on the third vertex still holds index 2, but the group now has two sliders. It
    // must add nothing, so the vertex returns to rest.
    group.setSliders(fewer);
    b.evaluateAllEffects(nullptr);
    expectPoint(*shrunk, RtPoint(0, 0, 1));
    expectPoint(*two, RtPoint(1.5f, 1, 2));
}

TEST_F(Sliders, EvaluationStartsFromRestAndNoDeformKeepsPositions)
{
    RagBody b;
    RagVertex* v = addVertex(b, RtPoint(1, 1, 1), {blend(&group, 1, RtPoint(1, 0, 0))});
    ready(b);
    b.evaluateAllEffects(nullptr);
    const RtPoint once = *v;
    b.evaluateAllEffects(nullptr);
    expectPoint(*v, once);
    expectPoint(once, RtPoint(3, 1, 1));

    // With the slider at 0 an evaluation would give (1, 1, 1). Staying at (3, 1, 1) shows that
    // noDeform leaves the last positions alone and doesn't reset them.
    group.values[1] = 0;
    b.noDeform = true;
    b.evaluateAllEffects(nullptr);
    expectPoint(*v, once);

    b.noDeform = false;
    b.restoreAllVertices();
    expectPoint(*v, RtPoint(1, 1, 1));
}

// The vertex moves from its rest position towards the position with the transform undone, by the
// weight. For the translation (1, 0, -2), undoing gives (0, 2, 5), and weight 0.5 lies halfway
// from (1, 2, 3): (0.5, 2, 4). Normals are turned back but not shifted.
TEST(RagBodyDeform, FlexUndoesTheBodysOwnTransformByItsWeight)
{
    struct Case {
        const char* what;
        float weight;
        RtCoordSystem transform;
        RtPoint position;
        RtPoint normal;
    };
    const RtPoint p(1, 2, 3);
    const Case cases[] = {
        {"weight 1, translation", 1, translation(1, 0, -2), RtPoint(0, 2, 5), RtPoint(1, 0, 0)},
        {"weight 0.5, translation", 0.5f, translation(1, 0, -2), RtPoint(0.5f, 2, 4), RtPoint(1, 0, 0)},
        {"weight 0", 0, translation(1, 0, -2), p, RtPoint(1, 0, 0)},
        // (p - t) turned back: (1, 2, 3) - (0, 1, 0) = (1, 1, 3) -> (1, -1, 3).
        {"weight 1, turn and move", 1, turnThenMove(0, 1, 0), RtPoint(1, -1, 3), RtPoint(0, -1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RagBody b;
        RagVertex* v = addVertex(b, p, {new RagVertexFlexEffect(c.weight)}, RtPoint(1, 0, 0));
        ready(b);
        b.evaluateAllEffects(&c.transform);
        expectPoint(*v, c.position);
        expectPoint(v->normal, c.normal);
        // Without a frame transform the vertex stays at rest.
        b.evaluateAllEffects(nullptr);
        expectPoint(*v, p);
    }
}

TEST(RagBodyDeform, Flex2FollowsTheOtherBodyByItsWeight)
{
    RagModel model;
    model.init();
    RagBody* a = model.addChildBody(model.body(0), 1);
    RagBody* b = model.addChildBody(model.body(0), 2);
    a->localMatrix.setTranslation(0, 1, 0);
    b->localMatrix.setTranslation(4, 0, 0);
    // Needs both local matrices in place, since the rest transforms of the bodies are worked out
    // from them.
    model.body(0)->updateTransforms();
    const RtPoint p(1, 0, 0);
    RagVertex* full = addVertex(*a, p, {new RagVertexFlex2Effect(1, 2)}, RtPoint(1, 0, 0));
    RagVertex* half = addVertex(*a, p, {new RagVertexFlex2Effect(0.5f, 2)}, RtPoint(1, 0, 0));
    RagVertex* lost = addVertex(*a, p, {new RagVertexFlex2Effect(1, 77)});
    ready(*a);

    // Nobody posed: nothing moves.
    const RtCoordSystem identity;
    // Parents come first in this list, because a posed transform builds on the parent's.
    for (RagBody* body : {model.body(0), a, b})
        body->computePosedGlobal(identity);
    a->evaluateAllEffects(&identity);
    expectPoint(*full, p);
    expectPoint(*half, p);

    // B turns in place and moves up by 5.
    b->computePosedGlobal(turnThenMove(0, 0, 5));
    a->evaluateAllEffects(&identity);
    // p is (5, 1, 0) in the model, (-3, 1, 0) in B; turned (-1, -3, 0), moved
    // (3, -3, 5) in the model, (3, -4, 5) in A.
    expectPoint(*full, RtPoint(3, -4, 5));
    expectPoint(full->normal, RtPoint(0, 1, 0));
    // Halfway between rest (1, 0, 0) and the full result (3, -4, 5).
    expectPoint(*half, RtPoint(2, -2, 2.5f));
    // No body has id 77, so the effect is skipped and the vertex stays at rest.
    expectPoint(*lost, p);
}

// Traces (1, 1, 1) through the chain: scaled to (2, 2, 2), moved by the transform to (2, 5, 2), by
// the local matrix to (3, 5, 2), and by the parent to (3, 5, 12). The parent must be computed
// before the child.
TEST(RagBodyDeform, PosedGlobalIsScaleThenTransformThenLocalThenParent)
{
    RagBody parent, child;
    child.parent_ = &parent;
    parent.computePosedGlobal(translation(0, 0, 10));
    child.localMatrix.setTranslation(1, 0, 0);
    child.scale_ = 2;
    child.computePosedGlobal(translation(0, 3, 0));
    RtPoint p(1, 1, 1);
    RtTransformPoint(p, child.posedGlobal);
    expectPoint(p, RtPoint(3, 5, 12));
}

// With a geometry map, a vertex takes three consecutive slider values, starting at its index, as
// an offset from rest. Its own blends are ignored: vertex 1 becomes (1, 0, 0) + (0.5, 2, -1).
// Vertex 2 starts at index 1 and would need a fourth value, so it stays at rest.
TEST_F(Sliders, AnimatedGeometryTakesEveryVertexFromTheSliders)
{
    RagBody b;
    std::vector<RagVertex*> vs;
    for (int i = 0; i < 3; ++i)
        vs.push_back(addVertex(b, RtPoint(float(i), 0, 0), {blend(&group, 0, RtPoint(1, 0, 0))}));
    ready(b);
    b.geometryMap = new RagBodyGeometryMap;
    b.geometryMap->group = &group;
    // Vertex 2's index would read past the group's three values.
    for (int k : {0, 0, 1})
        b.geometryMap->valueIndex.append(k);

    b.evaluateEffects(0, 1, nullptr);
    expectPoint(*vs[0], RtPoint(0.5f, 2, -1));
    expectPoint(*vs[1], RtPoint(1.5f, 2, -1));
    expectPoint(*vs[2], RtPoint(2, 0, 0));

    // A map that no longer fits the vertices leaves them as they are.
    b.geometryMap->valueIndex.resizeStorage(2);
    group.values[0] = 7;
    b.evaluateAllEffects(nullptr);
    expectPoint(*vs[0], RtPoint(0.5f, 2, -1));
}

// The shared edge belongs to both triangles, so its normals are (0, 0, 1) + (1, 0, 0) brought to
// length one, or about 0.707 in x and z. The line adds nothing, and its free end keeps a zero
// normal.
TEST(RagBodyDeform, VertexNormalsAreTheNormalisedSumsOfTheirFaces)
{
    RagBody b;
    // Two triangles folded along the edge from (0, 0, 0) to (0, 1, 0): one in
    // z = 0 facing +z, one in x = 0 facing +x; a line of its own.
    RagVertex* o = addVertex(b, RtPoint(0, 0, 0), {}, RtPoint());
    RagVertex* up = addVertex(b, RtPoint(0, 1, 0), {}, RtPoint());
    RagVertex* x = addVertex(b, RtPoint(1, 0, 0), {}, RtPoint());
    RagVertex* z = addVertex(b, RtPoint(0, 0, -1), {}, RtPoint());
    RagVertex* lineEnd = addVertex(b, RtPoint(5, 5, 5), {}, RtPoint());
    RagPolygon* flat = new RagPolygon;
    flat->setVertices(RtDArray<RagVertex*>{o, x, up});
    RagPolygon* side = new RagPolygon;
    side->setVertices(RtDArray<RagVertex*>{o, z, up});
    RagLine* line = new RagLine;
    line->setVertices(RtDArray<RagVertex*>{up, lineEnd});
    RagTMesh* strip = new RagTMesh;
    RagVertex* s0 = addVertex(b, RtPoint(0, 0, 9), {}, RtPoint());
    RagVertex* s1 = addVertex(b, RtPoint(1, 0, 9), {}, RtPoint());
    RagVertex* s2 = addVertex(b, RtPoint(0, 1, 9), {}, RtPoint());
    RagVertex* s3 = addVertex(b, RtPoint(1, 1, 9), {}, RtPoint());
    // The strip's second triangle, s1, s2, s3, winds the other way round, so its normal has to be
    // flipped; otherwise the sums at s1 and s2 would cancel out.
    strip->setVertices(RtDArray<RagVertex*>{s0, s1, s2, s3}, RtDArray<int>());
    for (Rag_BodyElement* e : std::initializer_list<Rag_BodyElement*>{flat, side, line, strip})
        b.addElement(e);

    // The second round begins with normals already filled in and must give the same result.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        b.computeNormals();
        EXPECT_EQ(b.normalsComputed, 1);
        const float h = std::sqrt(0.5f);
        expectPoint(o->normal, RtPoint(h, 0, h));
        expectPoint(up->normal, RtPoint(h, 0, h));
        expectPoint(x->normal, RtPoint(0, 0, 1));
        expectPoint(z->normal, RtPoint(1, 0, 0));
        expectPoint(lineEnd->normal, RtPoint());
        for (RagVertex* s : {s0, s1, s2, s3})
            expectPoint(s->normal, RtPoint(0, 0, 1));
    }
}

namespace {

// Returning true makes the body use the transform written here; with false, as in the next
// function, it draws without one.
bool moveBy(RagBody*, RagBodyDrawContext*, RtCoordSystem* transform, int64_t)
{
    *transform = translation(0, 0, 2);
    return true;
}

bool noTransform(RagBody*, RagBodyDrawContext*, RtCoordSystem*, int64_t) { return false; }

}  // namespace

class RagBodyDeformGl : public RagTest::OrthoArea {};

// Drawing evaluates effects before the elements are drawn. With weight 1, the move by 2 in z is
// undone, giving (1, 0, -2); without a transform the vertex returns to rest. When elements aren't
// drawn, nothing is evaluated and the position set by hand remains.
TEST_F(RagBodyDeformGl, DrawingEvaluatesTheEffectsWithTheFrameTransform)
{
    RagMaterial* m = RagTest::flatMaterial(0x0000FF);
    struct Case {
        const char* what;
        RagBodyDrawContext::PreDrawFn preDraw;
        bool drawElements;
        bool recomputeNormals;
        RtPoint position;
    };
    const Case cases[] = {
        {"a frame transform", moveBy, true, true, RtPoint(1, 0, -2)},
        {"no frame transform", noTransform, true, false, RtPoint(1, 0, 0)},
        {"elements not drawn", moveBy, false, true, RtPoint(1, 0, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RagBody b;
        RagVertex* flexed = addVertex(b, RtPoint(1, 0, 0), {new RagVertexFlexEffect(1)});
        RagVertex* a = addVertex(b, RtPoint(0, 0, 0), {});
        RagVertex* d = addVertex(b, RtPoint(0, 1, 0), {});
        RagPolygon* p = new RagPolygon;
        p->setVertices(RtDArray<RagVertex*>{a, flexed, d});
        p->material = m;
        b.addElement(p);
        // Saves (1, 0, 0) as the rest position, so this must come before the vertex is overwritten
        // below.
        ready(b);
        b.rebuild();
        static_cast<RtPoint&>(*flexed) = RtPoint(1, 0, 7);  // stale until evaluated
        b.drawElements = c.drawElements;
        RagBodyDrawContext ctx;
        ctx.preDraw = c.preDraw;
        ctx.recomputeNormals = c.recomputeNormals;
        b.draw(ctx, true);
        expectPoint(*flexed, c.position);
        // Normals are recomputed when the context asks for it and the elements are drawn; either
        // one missing leaves the flag at 0.
        EXPECT_EQ(b.normalsComputed, c.recomputeNormals && c.drawElements ? 1 : 0);
    }
    // The polygons point at this material, so it is deleted after the last body has gone out of
    // scope.
    delete m;
}
