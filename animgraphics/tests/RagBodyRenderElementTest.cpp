/*
 * Checks how body elements become index lists and how those lists are drawn through OpenGL client
 * arrays. The grouped and strip elements take one path: polygons or meshes are added to a
 * BodyArrays, which numbers their render keys, and build looks the keys up to make two parallel
 * lists, one for vertex normals and one for face normals. Tests that draw must also fill the
 * arrays and bind them first, since GL reads through the pointers it was given. Animated geometry
 * bypasses the key map and writes into position and normal arrays of its own. The drawing tests
 * judge the result by pixels, by GL feedback or by the current material.
 */
#include "animgraphics/RagBodyRenderElement.h"

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagTexturedPolygon.h"
#include "animgraphics/RagVertex.h"
#include "animgraphics/tests/RagElementTestSupport.h"

namespace {

using RagTest::expectPoint;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Copies only the used slots, not the whole capacity, so unwritten entries never reach a
// comparison.
std::vector<int> entries(const RagTriangleIndexList& list) { return std::vector<int>(list.indices, list.indices + list.used); }

// The body's side: both keys of every vertex of the elements, numbered in
// order, and the client arrays filled from them.
struct BodyArrays {
    // A key that is already present keeps its first number. The numbers therefore run from 0 to
    // size - 1 without gaps, which fill relies on when it sizes and addresses the arrays.
    void add(const RagRenderKey& key)
    {
        if (map.find(key) == map.end()) {
            // The size is read before map[key] inserts. Folded into one expression, the insertion
            // could come first and the number would be one too high.
            const int index = int(map.size());
            map[key] = index;
        }
    }
    // A vertex whose own normal equals the face normal yields the same key twice and so one entry;
    // otherwise it takes two. A textured polygon without coordinates falls back to the plain keys.
    void addPolygon(const RagPolygon& p)
    {
        const RagTexturedPolygon* textured = dynamic_cast<const RagTexturedPolygon*>(&p);
        const RaTextureCoords* st = textured ? textured->texCoords : nullptr;
        for (int i = 0; i < p.vertexCount; ++i) {
            const RagVertex* v = p.vertices[i];
            add(st ? RagRenderKey(v, st[i].s, st[i].t, v->normal) : RagRenderKey(v, v->normal));
            add(st ? RagRenderKey(v, st[i].s, st[i].t, p.normal) : RagRenderKey(v, p.normal));
        }
    }
    // Same scheme as addPolygon, except that the second key takes its normal from faceNormals[i],
    // which can differ from one strip vertex to the next.
    void addMesh(const RagTMesh& m)
    {
        const RagTexturedTMesh* textured = dynamic_cast<const RagTexturedTMesh*>(&m);
        const RaTextureCoords* st = textured ? textured->texCoords : nullptr;
        for (int i = 0; i < m.vertexCount; ++i) {
            const RagVertex* v = m.vertices[i];
            add(st ? RagRenderKey(v, st[i].s, st[i].t, v->normal) : RagRenderKey(v, v->normal));
            add(st ? RagRenderKey(v, st[i].s, st[i].t, m.faceNormals[i]) : RagRenderKey(v, m.faceNormals[i]));
        }
    }
    // Call it after the last add, as the arrays are sized from the map here. Coordinates are read
    // through the vertex pointers now, so a vertex that moves later shows only after another fill.
    void fill()
    {
        const int n = int(map.size());
        positions.resizeFill(3 * n, 0);
        normals.resizeFill(3 * n, 0);
        texCoords.resizeFill(2 * n, 0);
        for (const auto& entry : map) {
            const RagRenderKey& k = entry.first;
            // Entry 2, for example, has its position and normal at floats 6 to 8 and its texture
            // coordinates at floats 4 and 5.
            float* p = positions.data + 3 * entry.second;
            float* q = normals.data + 3 * entry.second;
            p[0] = k.vertex->x, p[1] = k.vertex->y, p[2] = k.vertex->z;
            q[0] = k.normal.x, q[1] = k.normal.y, q[2] = k.normal.z;
            texCoords[2 * entry.second] = k.s;
            texCoords[2 * entry.second + 1] = k.t;
        }
    }
    int at(const RagRenderKey& key) const { return map.at(key); }

    RagRenderKeyMap map;
    RtDArray<float> positions, normals, texCoords;
};

class RagRenderElementGl : public RagTest::OrthoArea {
protected:
    // The enables belong to the GL context, while the pointers refer to arrays local to the test
    // body, which are already destroyed when this runs. Left enabled, a later draw in that context
    // could read freed memory.
    void TearDown() override
    {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        RagTest::OrthoArea::TearDown();
    }
    // GL keeps the pointers and copies nothing, so the arrays must outlive the draws, and this
    // must be called again once an array is resized or replaced. Without normals, the normal array
    // state stays as it was.
    void useArrays(RtDArray<float>& positions, RtDArray<float>* normals = nullptr)
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positions.data);
        if (normals) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, 0, normals->data);
        }
    }
    // The corners GL was given, in model units.
    std::vector<RtPoint> corners(const std::function<void()>& draw)
    {
        // Only polygon tokens count, and a corner shared by two triangles is listed once for each.
        std::vector<RtPoint> out;
        for (const auto& item : RgTest::itemsOf(RgTest::feedback(draw), GL_POLYGON_TOKEN))
            for (const auto& v : item.vertices)
                out.push_back(world(v));
        return out;
    }

    // A fixture member, so it outlives the polygons and meshes that a test body declares.
    RagTest::VertexPool pool;
};

}  // namespace

// A polygon with n corners gives n - 2 triangles, each made of the first corner and two
// neighbouring later ones: the pentagon 1 to 5 gives (1, 2, 3), (1, 3, 4) and (1, 4, 5).
TEST(RagFanTriangulate, FansEveryPolygonFromItsFirstCorner)
{
    struct Case {
        const char* what;
        // counts holds the corners per polygon, and indices holds the corners of all polygons in a
        // row. A polygon too small to draw still uses up its indices and its number: counts {2, 3}
        // leave corners 2, 3, 4 to polygon 1. With counts {3, 4} and six indices, the second
        // polygon gets only 3, 4, 5 and so one triangle.
        RtDArray<int> counts, indices;
        std::vector<int> expected;  // polygon, then three corners, per triangle
    } cases[] = {
        {"quad", {4}, {10, 11, 12, 13}, {0, 10, 11, 12, 0, 10, 12, 13}},
        {"pentagon", {5}, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 0, 1, 3, 4, 0, 1, 4, 5}},
        {"quad and triangle", {4, 3}, {0, 1, 2, 3, 4, 5, 6}, {0, 0, 1, 2, 0, 0, 2, 3, 1, 4, 5, 6}},
        {"a two-corner polygon gives nothing", {2, 3}, {0, 1, 2, 3, 4}, {1, 2, 3, 4}},
        {"counts past the indices are cut short", {3, 4}, {0, 1, 2, 3, 4, 5}, {0, 0, 1, 2, 1, 3, 4, 5}},
        {"nothing", {}, {}, {}},
    };
    for (const Case& c : cases) {
        RtDArray<RagFanTriangle> out;
        RagFanTriangulate(out, c.counts, c.indices);
        std::vector<int> flat;
        for (int k = 0; k < out.count; ++k)
            flat.insert(flat.end(), {out[k].polygon, out[k].corners[0], out[k].corners[1], out[k].corners[2]});
        EXPECT_THAT(flat, ElementsAreArray(c.expected)) << c.what;
    }
}

TEST(RagRenderKey, OrdersByVertexThenCoordinatesThenNormal)
{
    RagVertex a, b;
    const RtPoint up(0, 0, 1), side(1, 0, 0);
    // Every plain < against NaN is false, so an ordering built on that alone could take NaN for
    // equal to any number. The map must still keep such keys apart and find them again.
    const float nan = std::nanf("");
    RagRenderKeyMap map;
    const RagRenderKey keys[] = {
        RagRenderKey(&a, up),
        RagRenderKey(&a, side),
        RagRenderKey(&a, 0, 0, up),
        RagRenderKey(&a, 0, 1, up),
        RagRenderKey(&a, 1, 0, up),
        RagRenderKey(&b, up),
        RagRenderKey(&a, RtPoint(nan, 0, 0)),
        RagRenderKey(&a, nan, 0, up),
    };
    // Inserting a key equal to an earlier one would leave the map unchanged, so a size of 8 proves
    // that all the keys are distinct.
    for (const RagRenderKey& k : keys)
        map.insert({k, int(map.size())});
    EXPECT_EQ(map.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(map.find(keys[i]), map.end()) << i;
        EXPECT_EQ(map.find(keys[i])->second, i);
    }
    // Without coordinates before with them, whatever the normal.
    EXPECT_TRUE(RagRenderKey(&a, RtPoint(9, 9, 9)) < RagRenderKey(&a, -5, -5, RtPoint(-9, 0, 0)));
    // s decides first: 0 is below 1, although both t (5 against 0) and the normal's x (1 against
    // 0) would order the keys the other way.
    EXPECT_TRUE(RagRenderKey(&a, 0, 5, side) < RagRenderKey(&a, 1, 0, up));
    // A key must not be less than itself, or the map could not recognise an equal one.
    EXPECT_FALSE(RagRenderKey(&a, 0, 0, up) < RagRenderKey(&a, 0, 0, up));
}

TEST(RagTriangleIndexList, AppendsUpToItsCapacityAndCopiesDeeply)
{
    // The argument counts triangles and the capacity counts indices, so 2 gives 6.
    RagTriangleIndexList list(2);
    EXPECT_EQ(list.capacity, 6);
    int32_t* first = list.appendTriangle();
    int32_t* second = list.appendTriangle();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first + 3);
    // A full list refuses with null and leaves used alone, so callers have to check the pointer
    // before writing.
    EXPECT_EQ(list.appendTriangle(), nullptr);
    EXPECT_EQ(list.used, 6);
    // Both triangles lie next to each other in one buffer, so the first pointer reaches all six
    // slots.
    for (int i = 0; i < 6; ++i)
        first[i] = i;
    RagTriangleIndexList copy(list);
    // Changes the source after the copy; a shared buffer would show 99 in the copy.
    first[0] = 99;
    EXPECT_THAT(entries(copy), ElementsAre(0, 1, 2, 3, 4, 5));
    // Assigning an empty list must drop the old buffer and the old capacity, so that the next
    // append is refused.
    copy = RagTriangleIndexList();
    EXPECT_EQ(copy.indices, nullptr);
    EXPECT_EQ(copy.appendTriangle(), nullptr);
}

TEST(RagPolyGroupRenderElement, ListsDifferOnlyWhereAVertexNormalDiffers)
{
    RagTest::VertexPool pool;
    // A quad and a triangle in the plane z = 0 sharing the corner (1, 1, 0),
    // whose vertex normal leans away from the face normal.
    const RtPoint up(0, 0, 1);
    // The normal has unit length, 0.36 + 0.64 = 1, and differs from the face normal, so this
    // vertex alone takes two entries.
    RagVertex* shared = pool.vertex(1, 1, 0, RtPoint(0.6f, 0, 0.8f));
    RagPolygon quad, triangle;
    quad.setVertices(RtDArray<RagVertex*>{pool.vertex(0, 0, 0, up), pool.vertex(1, 0, 0, up), shared,
                                          pool.vertex(0, 1, 0, up)});
    triangle.setVertices(RtDArray<RagVertex*>{shared, pool.vertex(2, 1, 0, up), pool.vertex(2, 2, 0, up)});
    RagMaterial first, second;
    quad.material = &first;
    triangle.material = &second;
    // The numbering comes out as seven entries: the shared corner is 2 with its own normal and 3
    // with the face normal. List A is then 0 1 2, 0 2 4, 2 5 6 and list B is 0 1 3, 0 3 4, 3 5 6.
    BodyArrays body;
    body.addPolygon(quad);
    body.addPolygon(triangle);

    RagPolyGroupRenderElement group(false);
    ASSERT_TRUE(group.build(body.map, RtDArray<RagPolygon*>{&quad, &triangle}));
    EXPECT_EQ(group.kind, 2);
    // The group takes the material of its first polygon, even though the second one has another.
    EXPECT_EQ(group.material, &first);
    EXPECT_EQ(group.trianglesA.triangleCount, 3);
    EXPECT_EQ(group.trianglesB.triangleCount, 3);
    const std::vector<int> a = entries(group.trianglesA), b = entries(group.trianglesB);
    ASSERT_EQ(a.size(), 9u);
    ASSERT_EQ(b.size(), 9u);
    // Fans: quad (0, 1, 2), (0, 2, 3), then the triangle (0, 1, 2); the
    // shared corner is at 2, 4 and 6.
    const int sharedAt[] = {2, 4, 6};
    for (int i = 0; i < 9; ++i) {
        const bool isShared = std::find(std::begin(sharedAt), std::end(sharedAt), i) != std::end(sharedAt);
        EXPECT_EQ(a[i] != b[i], isShared) << i;
    }
    EXPECT_EQ(a[2], body.at(RagRenderKey(shared, shared->normal)));
    EXPECT_EQ(b[2], body.at(RagRenderKey(shared, up)));
    EXPECT_FALSE(group.isTextured());
    EXPECT_TRUE(group.hasNormals());

    // A key the body does not hold: refused, nothing to draw.
    RagPolygon stranger;
    stranger.setVertices(pool.list({{5, 5, 0}, {6, 5, 0}, {6, 6, 0}}));
    // The quad's keys are all present, yet one unknown polygon fails the whole build. Both lists
    // end up empty, so neither this attempt nor the earlier successful build leaves triangles
    // behind.
    EXPECT_FALSE(group.build(body.map, RtDArray<RagPolygon*>{&quad, &stranger}));
    EXPECT_EQ(group.trianglesA.used, 0);
    EXPECT_EQ(group.trianglesB.used, 0);
    // The materials were declared after the polygons and are destroyed before them, so the
    // polygons must let go of them here.
    quad.material = triangle.material = nullptr;
}

TEST(RagTPolyGroupRenderElement, TexturedKeysTellCoordinatesApart)
{
    RagTest::VertexPool pool;
    RagVertex* shared = pool.vertex(1, 0, 0);
    RagTexturedPolygon left, right;
    left.setVertices(RtDArray<RagVertex*>{pool.vertex(0, 0, 0), shared, pool.vertex(0, 1, 0)});
    right.setVertices(RtDArray<RagVertex*>{shared, pool.vertex(2, 0, 0), pool.vertex(2, 1, 0)});
    RtDArray<RaTextureCoords> st;
    for (int i = 0; i < 3; ++i)
        st.append(RaTextureCoords(0.5f * i, 0));
    left.setTexCoords(st);   // the shared vertex at (0.5, 0)
    right.setTexCoords(st);  // the shared vertex at (0, 0)
    BodyArrays body;
    body.addPolygon(left);
    body.addPolygon(right);
    RagTPolyGroupRenderElement group(true);
    ASSERT_TRUE(group.build(body.map, RtDArray<RagTexturedPolygon*>{&left, &right}));
    EXPECT_EQ(group.kind, 3);
    EXPECT_TRUE(group.transparent);
    EXPECT_TRUE(group.isTextured());
    const std::vector<int> a = entries(group.trianglesA);
    ASSERT_EQ(a.size(), 6u);
    // Triangles need no fan expansion: left fills slots 0 to 2 and right slots 3 to 5. The shared
    // vertex is corner 1 of left and corner 0 of right, hence slots 1 and 3.
    EXPECT_NE(a[1], a[3]);
    EXPECT_EQ(a[1], body.at(RagRenderKey(shared, 0.5f, 0, shared->normal)));
    EXPECT_EQ(a[3], body.at(RagRenderKey(shared, 0, 0, shared->normal)));
}

TEST(RagTMeshRenderElement, OneEntryPerStripVertexInEachList)
{
    RagTest::VertexPool pool;
    RtDArray<RagVertex*> four = pool.list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    four[3]->normal = RtPoint(0, 0, 1);  // the face normal: the same entry in both lists
    RagTexturedTMesh textured;
    textured.setVertices(four, RtDArray<int>{0, 0, 0, 0});
    RtDArray<RaTextureCoords> st;
    for (int i = 0; i < 4; ++i)
        st.append(RaTextureCoords(float(i), 0));
    textured.setTexCoords(st);
    RagTMesh plain;
    plain.setVertices(four, RtDArray<int>{0, 0, 0, 0});
    BodyArrays body;
    body.addMesh(textured);
    body.addMesh(plain);

    // Both meshes use the same four vertices, but keys with and without coordinates are distinct,
    // so one map serves both.
    for (RagTMesh* mesh : {static_cast<RagTMesh*>(&textured), &plain}) {
        RagTMeshRenderElement element(mesh, false);
        ASSERT_TRUE(element.build(body.map));
        // A strip reuses its vertices, so two triangles need four entries here, not six.
        EXPECT_EQ(element.count, 4);
        EXPECT_EQ(element.isTextured(), mesh == &textured);
        EXPECT_TRUE(element.hasNormals());
        for (int i = 0; i < 4; ++i) {
            const RagVertex* v = four[i];
            RagRenderKey a = mesh == &textured ? RagRenderKey(v, float(i), 0, v->normal) : RagRenderKey(v, v->normal);
            RagRenderKey b = a;
            // Only the normal is replaced; the copied key keeps the vertex and any texture
            // coordinates.
            b.normal = mesh->faceNormals[i];
            EXPECT_EQ(element.listA[i], body.at(a)) << i;
            EXPECT_EQ(element.listB[i], body.at(b)) << i;
            EXPECT_EQ(element.listA[i] == element.listB[i], i == 3) << i;
        }
        // Starts with the plain mesh and the opposite transparency, so that the assignment has
        // something to overwrite. The lists must come out as separate buffers with the same
        // contents.
        RagTMeshRenderElement copy(&plain, true);
        copy = element;
        EXPECT_EQ(copy.mesh, mesh);
        EXPECT_FALSE(copy.transparent);
        EXPECT_NE(copy.listA, element.listA);
        EXPECT_EQ(copy.listB[2], element.listB[2]);
    }
    RagTMeshRenderElement missing(&plain, false);
    // With an empty map the first lookup already fails, and the element is left with a count of 0.
    EXPECT_FALSE(missing.build(RagRenderKeyMap()));
    EXPECT_EQ(missing.count, 0);
}

TEST(RagBasicRenderElement, TexturedKindsNeedCoordinatesButNoNormalArray)
{
    RagPolygon polygon;
    RagTexturedPolygon texturedPolygon;
    RagTMesh mesh;
    RagTexturedTMesh texturedMesh;
    RagLine line;
    struct Case {
        Rag_BodyElement* element;
        bool textured;
    } cases[] = {{&polygon, false}, {&texturedPolygon, true}, {&mesh, false}, {&texturedMesh, true}, {&line, false}};
    for (const Case& c : cases) {
        RagBasicRenderElement element(c.element, false);
        EXPECT_EQ(element.kind, 0);
        EXPECT_EQ(element.signature, 16749954);
        // No coordinates were set on either textured element, so the answer follows the element's
        // type and not the data it holds.
        EXPECT_EQ(element.isTextured(), c.textured) << c.element->kind;
        EXPECT_FALSE(element.hasNormals());
    }
}

TEST_F(RagRenderElementGl, OnlyTheNormalDrawCanLeaveTheCurrentMaterial)
{
    RagMaterial before, own;
    before.buildDisplayList();
    own.buildDisplayList();
    RagPolygon polygon;
    polygon.setVertices(pool.list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    polygon.material = &own;
    RagTMesh mesh;
    mesh.setVertices(pool.list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), RtDArray<int>{0, 0, 0});
    mesh.material = &own;
    BodyArrays body;
    body.addPolygon(polygon);
    body.addMesh(mesh);
    body.fill();
    useArrays(body.positions, &body.normals);

    RagBasicRenderElement basic(&polygon, false);
    RagTMeshRenderElement strip(&mesh, false);
    ASSERT_TRUE(strip.build(body.map));
    RagPolyGroupRenderElement group(false);
    ASSERT_TRUE(group.build(body.map, RtDArray<RagPolygon*>{&polygon}));
    RtDArray<RagVertex*> vertices;
    for (int i = 0; i < 3; ++i)
        vertices.append(polygon.vertices[i]);
    RtDArray<float> positions, normals;
    // The element is given the addresses of both arrays, so they must stay alive while it is used.
    // build sizes positions and normals, so they can be bound only afterwards.
    RagAnimatedGeoRenderElement animated(&own, &positions, &vertices);
    ASSERT_TRUE(animated.build(normals, RtDArray<Rag_BodyElement*>{&polygon}));

    Rag_BodyRenderElement* elements[] = {&basic, &strip, &group, &animated};
    for (Rag_BodyRenderElement* e : elements) {
        // The first three elements are drawn with the body arrays bound. The animated one has its
        // own, so it comes last, and the switch cannot disturb the others.
        if (e == &animated)
            useArrays(positions, &normals);
        // Each check starts from the other material. Without the second apply further down, the
        // drawAlt check would pass merely because draw(true) had left own current.
        before.apply();
        e->draw(false);
        EXPECT_EQ(RagMaterial::current, &before) << "kind " << e->kind;
        e->draw(true);
        EXPECT_EQ(RagMaterial::current, &own) << "kind " << e->kind;
        before.apply();
        e->drawAlt();
        EXPECT_EQ(RagMaterial::current, &own) << "kind " << e->kind;
    }
    polygon.material = mesh.material = nullptr;
}

TEST_F(RagRenderElementGl, GroupsDrawTheirTrianglesFromTheBodyArrays)
{
    RagPolygon quad, triangle;
    quad.setVertices(pool.list({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}));
    triangle.setVertices(pool.list({{4, 0, 0}, {6, 0, 0}, {5, 2, 0}}));
    BodyArrays body;
    body.addPolygon(quad);
    body.addPolygon(triangle);
    body.fill();
    RagPolyGroupRenderElement group(false);
    ASSERT_TRUE(group.build(body.map, RtDArray<RagPolygon*>{&quad, &triangle}));
    useArrays(body.positions, &body.normals);

    for (bool alternative : {false, true}) {
        // Without clearing, the second pass could pass on pixels left by the first.
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        if (alternative)
            group.drawAlt();
        else
            group.draw(false);
        // (1, 1) lies in the quad and (5, 0.5) in the triangle. (3, 1) is in the gap between them
        // and stays black unless a triangle wrongly joins corners of both polygons.
        EXPECT_EQ(colourAt(1, 1), 0xFFFFFFu) << alternative;
        EXPECT_EQ(colourAt(5, 0.5f), 0xFFFFFFu) << alternative;
        EXPECT_EQ(colourAt(3, 1), 0u) << alternative;
    }
    // The alternative draw carries the face normal at every corner.
    quad.vertices[0]->normal = RtPoint(1, 0, 0);
    // The normal is part of the key, so the old map no longer matches the changed vertex. The map,
    // the arrays, the group's lists and the GL pointers are all renewed, in that order.
    body = BodyArrays();
    body.addPolygon(quad);
    body.fill();
    ASSERT_TRUE(group.build(body.map, RtDArray<RagPolygon*>{&quad}));
    useArrays(body.positions, &body.normals);
    // The light is directional (w = 0) along +z and all ambient terms are zero, so the colour is
    // just the dot product of normal and light: (1, 0, 0) gives 0 and (0, 0, 1) gives 1.
    GLfloat light[4] = {0, 0, 1, 0}, one[4] = {1, 1, 1, 1}, zero[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, one);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, zero);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // Returns the red value of the first corner found at the model origin. The fallback of -1 is
    // no possible colour, so a missing corner fails both checks below.
    auto litAtFirstCorner = [&](const std::function<void()>& draw) {
        for (const auto& item : RgTest::itemsOf(RgTest::feedback(draw), GL_POLYGON_TOKEN))
            for (const auto& v : item.vertices)
                if (std::fabs(world(v).x) < 1e-3f && std::fabs(world(v).y) < 1e-3f)
                    return v.colour[0];
        return -1.0f;
    };
    EXPECT_NEAR(litAtFirstCorner([&] { group.draw(false); }), 0, 1e-3f);  // its own normal is sideways
    EXPECT_NEAR(litAtFirstCorner([&] { group.drawAlt(); }), 1, 1e-3f);
    glDisable(GL_LIGHTING);
}

TEST_F(RagRenderElementGl, AnimatedGeometryCopiesTheVerticesOnEveryDraw)
{
    RtDArray<RagVertex*> vertices;
    RagVertex* a = pool.vertex(0, 0, 0, RtPoint(0, 0, 1));
    RagVertex* b = pool.vertex(2, 0, 0, RtPoint(0, 0, 1));
    RagVertex* c = pool.vertex(2, 2, 0, RtPoint(0, 0, 1));
    RagVertex* d = pool.vertex(0, 2, 0, RtPoint(0, 0, 1));
    for (RagVertex* v : {a, b, c, d})
        vertices.append(v);
    RagPolygon quad;
    quad.setVertices(vertices);
    RtDArray<float> positions, normals;
    RagAnimatedGeoRenderElement element(nullptr, &positions, &vertices);
    EXPECT_EQ(element.kind, 4);
    // skip stays set until a build succeeds, which keeps an unbuilt element from drawing.
    EXPECT_TRUE(element.skip);
    // Unbuilt: nothing at all.
    EXPECT_THAT(RgTest::feedback([&] { element.drawAlt(); }), IsEmpty());
    EXPECT_THAT(RgTest::feedback([&] { element.draw(true); }), IsEmpty());

    ASSERT_TRUE(element.build(normals, RtDArray<Rag_BodyElement*>{&quad}));
    EXPECT_FALSE(element.skip);
    // The arrays have room for the 4 listed vertices followed by the 6 corners of the quad's two
    // triangles, 30 floats each. start is the number of vertices and so the place where the
    // corners begin.
    EXPECT_EQ(element.start, 4);
    EXPECT_EQ(positions.count, 3 * (4 + 6));
    EXPECT_EQ(normals.count, 3 * (4 + 6));
    EXPECT_THAT(entries(element.triangles), ElementsAre(0, 1, 2, 0, 2, 3));
    EXPECT_THAT(std::vector<int>(element.corners.data, element.corners.data + 6), ElementsAre(0, 1, 2, 0, 2, 3));
    // Bound after build, which sizes the arrays. The draws below use the same pointers, so the
    // moved vertex has to be written into the existing buffer.
    useArrays(positions, &normals);

    // A vertex moves: both draws show it at once; the normals stay.
    c->x = 4;
    c->normal = RtPoint(1, 0, 0);
    for (auto draw : {std::function<void()>([&] { element.draw(false); }), std::function<void()>([&] { element.drawAlt(); })}) {
        std::vector<RtPoint> seen = corners(draw);
        ASSERT_EQ(seen.size(), 6u);
        // The moved vertex is corner 2 of the quad and belongs to both fan triangles, (0, 1, 2)
        // and (0, 2, 3), so exactly two of the six corners lie at x = 4.
        EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const RtPoint& p) { return std::fabs(p.x - 4) < 1e-3f; }), 2);
    }
    // The changed normal has z = 0, so any normal copied again during a draw would show up here.
    for (int k = 0; k < normals.count / 3; ++k)
        EXPECT_EQ(normals[3 * k + 2], 1.0f) << k;

    // A vertex list that changed since the build is not drawn from.
    RagVertex* e = pool.vertex(9, 9, 0);
    // The list now holds five vertices while the arrays were sized for four, so the draw has to
    // give up instead of copying.
    vertices.append(e);
    EXPECT_THAT(RgTest::feedback([&] { element.draw(false); }), IsEmpty());
    // A polygon whose vertex is not listed cannot be built.
    RagAnimatedGeoRenderElement other(nullptr, &positions, &vertices);
    RagPolygon stranger;
    stranger.setVertices(RtDArray<RagVertex*>{a, b, pool.vertex(7, 7, 0)});
    // a and b are in the list, but the third vertex is not, and one unlisted vertex is enough to
    // refuse the build and leave skip set.
    EXPECT_FALSE(other.build(normals, RtDArray<Rag_BodyElement*>{&stranger}));
    EXPECT_TRUE(other.skip);
}
