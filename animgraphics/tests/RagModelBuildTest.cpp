/*
 * Builds whole models and checks what comes out: body ids and parents, materials, slider groups,
 * elements, vertices and combined normals. Most tests fill an RaModelData, pass it to
 * buildFromModelData and look into the model's arrays, where a body sits at the index of its id
 * and slot 0 holds the root. Two tests start from an RaModel instead, one converted by
 * buildFromModel and one merged into a model already built. Problems are recorded in the shared
 * RtGlobalStatus and not returned, so a test has to look there to know whether a build went well.
 */
#include "animgraphics/RagModel.h"

#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagSliderGroup.h"
#include "animgraphics/RagVertex.h"
#include "animgraphics/tests/RagModelDataTestSupport.h"
#include "animgraphics/tests/RagModelTestData.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "model/RaMaterial.h"
#include "model/RaModel.h"
#include "model/RaPolygon.h"

namespace {

using RagTest::addPolygons;
using RagTest::mdBody;
using RagTest::mdMaterial;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The status is global, so a record left by another test would break the checks that a build
// recorded nothing.
class RagModelBuild : public ::testing::Test {
protected:
    void SetUp() override { RtGlobalStatus.clear(); }
    void TearDown() override { RtGlobalStatus.clear(); }
};

// Starts at 1 to leave out the root and skips the empty slots that unused ids leave. The result is
// in ascending id order, not in the order the bodies were added.
std::vector<int> ids(const RagModel& m)
{
    std::vector<int> out;
    for (int i = 1; i < m.bodies.count; ++i)
        if (m.bodies[i])
            out.push_back(m.bodies[i]->id());
    return out;
}

std::vector<int> childIds(const RagBody* b)
{
    std::vector<int> out;
    for (int i = 0; i < b->children.count; ++i)
        out.push_back(b->children[i]->id());
    return out;
}

// Compares exactly, which works because vertices keep the body's own coordinates as they were
// given. Where several vertices share a place, the first is returned.
const RagVertex* vertexAt(const RagBody* b, float x, float y, float z)
{
    for (int i = 0; i < b->vertices.count; ++i) {
        const RagVertex* v = b->vertices[i];
        if (v->x == x && v->y == y && v->z == z)
            return v;
    }
    return nullptr;
}

// Normals go through rotations and square roots, so they are compared with a tolerance.
void expectNear(const RtPoint& a, const RtPoint& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

}  // namespace

TEST_F(RagModelBuild, BodyIdsRunOnFromThePreviousBody)
{
    struct Case {
        // An empty entry is a body that comes without an id. It gets the id of the body before it
        // plus one, or 1 if it is the first. For 7, 2 and none the last becomes 3, since it
        // follows the 2 and not the largest id.
        std::vector<std::optional<int>> given;
        std::vector<int> expected;
    } cases[] = {
        {{{}, {}, {}}, {1, 2, 3}},
        {{10, {}}, {10, 11}},
        {{{}, 5, {}}, {1, 5, 6}},
        {{7, 2, {}}, {2, 3, 7}},
    };
    for (const Case& c : cases) {
        RaModelData data;
        for (size_t i = 0; i < c.given.size(); ++i)
            data.addBody(mdBody(("b" + std::to_string(i)).c_str(), "GLOBAL", c.given[i]));
        RagModel model;
        model.buildFromModelData(data);
        EXPECT_FALSE(RtGlobalStatus.hasRecords());
        EXPECT_EQ(ids(model), c.expected);
        EXPECT_EQ(model.bodyCount, int(c.expected.size()));
        // The array reaches up to the largest id, with the root in slot 0. The ids 10 and 11 give
        // a count of 12, while bodyCount is 2.
        EXPECT_EQ(model.bodies.count, c.expected.back() + 1);
        EXPECT_FALSE(model.isEmpty());
    }
}

TEST_F(RagModelBuild, ParentsByNameAndGlobalUnderTheRoot)
{
    RaModelData data;
    // The spaces around the name are dropped, as the children and the lookup below find it by the
    // bare name. Its id 10 is larger than those of its children, so parents cannot be assumed to
    // have the lower id.
    data.addBody(mdBody("  hips ", "GLOBAL", 10, RtPoint(1, 2, 3)));
    data.addBody(mdBody("leg", "hips", 2));
    data.addBody(mdBody("arm", "hips", 3, RtPoint(), RtPoint(0, 0, float(M_PI / 2))));
    data.addBody(mdBody("hand", "arm"));
    RagModel model;
    model.buildFromModelData(data);
    ASSERT_FALSE(RtGlobalStatus.hasRecords());

    RagBody* root = model.body(0);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->name() == "ReferenceSystemZero");
    // GLOBAL puts a body under the root in slot 0; the other bodies hang below hips.
    EXPECT_THAT(childIds(root), ElementsAre(10));
    RagBody* hips = model.bodyByName("hips");
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(hips->id(), 10);
    EXPECT_EQ(hips->parentId(), 0);
    EXPECT_EQ(hips->localMatrix.translation().y, 2.0f);
    // Children join in id order, whatever the section order.
    EXPECT_THAT(childIds(hips), ElementsAre(2, 3));
    RagBody* hand = model.bodyByName("hand");
    ASSERT_NE(hand, nullptr);
    // No id was given, so it follows the 3 of the arm.
    EXPECT_EQ(hand->id(), 4);
    EXPECT_EQ(hand->parentId(), 3);
    EXPECT_EQ(hand->model, &model);
    // The rotation about z of the arm, in the rest copy too.
    const RagBody* arm = model.body(3);
    // The matrix is stored column by column. A quarter turn about z takes the x axis to y, so
    // element 1, the y part of the first column, is sin 90 = 1, and element 4 is -1.
    EXPECT_NEAR(arm->localMatrix.m[1], 1.0f, 1e-6f);
    EXPECT_NEAR(arm->localMatrix.m[4], -1.0f, 1e-6f);
    // The drawing matrix starts out equal to the local one.
    EXPECT_EQ(arm->drawMatrix.m[1], arm->localMatrix.m[1]);
    EXPECT_TRUE(model.isValid());
}

TEST_F(RagModelBuild, NoBodiesLeaveTheRootAlone)
{
    RaModelData data;
    data.addMaterial(mdMaterial("skin"));
    RagModel model;
    model.buildFromModelData(data);
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    // Data without bodies still gives a model with its root, in contrast to a failed build, which
    // leaves no slot at all.
    ASSERT_EQ(model.bodies.count, 1);
    EXPECT_NE(model.body(0), nullptr);
    EXPECT_EQ(model.bodyCount, 0);
    EXPECT_EQ(model.materialCount(), 1);
    EXPECT_EQ(model.material(1)->id(), 1);
    // The built-in materials are kept apart from the model's own and do not count in
    // materialCount.
    EXPECT_EQ(model.builtInMaterials.count, 3);
    EXPECT_FALSE(model.isEmpty());
}

TEST_F(RagModelBuild, BadBodiesClearTheModelWithAnErrorNamingThem)
{
    // A row gives the bodies in file order and the single message expected, so building stops at
    // the first bad body. The last row collides with an id that was handed out: b has none and
    // gets 2, which c then asks for.
    struct Case {
        std::vector<RaMDBody> bodies;
        const char* message;
    } cases[] = {
        {{mdBody("a", "GLOBAL"), mdBody("b", "x")},
         "Body \"b\" specifies a parent body, \"x\", that does not exist."},
        // The parent must come first.
        {{mdBody("b", "a", 2), mdBody("a", "GLOBAL", 1)},
         "Body \"b\" specifies a parent body, \"a\", that does not exist."},
        {{mdBody("a", "GLOBAL", 0)}, "Body \"a\" has the id 0, which no body can have."},
        {{mdBody("a", "GLOBAL", -3)}, "Body \"a\" has the id -3, which no body can have."},
        {{mdBody("a", "GLOBAL", 2000000000)}, "Body \"a\" has the id 2000000000, which no body can have."},
        {{mdBody("a", "GLOBAL", 2), mdBody("b", "GLOBAL", 2)},
         "Body \"b\" has the id 2, which body \"a\" has already."},
        {{mdBody("a", "GLOBAL", 1), mdBody("b", "GLOBAL"), mdBody("c", "GLOBAL", 2)},
         "Body \"c\" has the id 2, which body \"b\" has already."},
    };
    for (const Case& c : cases) {
        RaModelData data;
        for (const RaMDBody& b : c.bodies)
            data.addBody(b);
        RagModel model;
        model.buildFromModelData(data);
        EXPECT_THAT(RtTest::messages(RtGlobalStatus), ElementsAre(c.message));
        EXPECT_TRUE(RtGlobalStatus.newestIsError());
        EXPECT_TRUE(model.isEmpty());
        // Even the root is gone: an error while adding bodies leaves the model empty, not half
        // built.
        EXPECT_EQ(model.bodies.count, 0);
        EXPECT_EQ(model.bodyCount, 0);
        // The next row expects exactly one message, so this one must not remain.
        RtGlobalStatus.clear();
    }
}

TEST_F(RagModelBuild, SkinFileIsRefusedAndTheModelKept)
{
    RaModelData skin;
    // This flag marks data whose bodies are defined elsewhere, as in a skin file.
    skin.bodiesExternal = true;
    RaModelData data;
    data.addBody(mdBody("a", "GLOBAL"));
    RagModel model;
    model.buildFromModelData(data);
    // The refusal comes before anything is cleared, so the body from the first build is still
    // there. A bad body, in contrast, costs the whole model.
    model.buildFromModelData(skin);
    EXPECT_THAT(RtTest::messages(RtGlobalStatus), ElementsAre("A skin file cannot be loaded as a model."));
    EXPECT_NE(model.bodyByName("a"), nullptr);
    EXPECT_FALSE(model.isEmpty());
}

TEST_F(RagModelBuild, MaterialsSliderGroupsAndGeometry)
{
    RaModelData data;
    data.addMaterial(mdMaterial("red"));
    data.addMaterial(mdMaterial("blue"));
    data.addSliderGroup(RagTest::modelGroup("face", {"smile", "frown"}));
    data.addSliderGroup(RagTest::modelGroup("hands", {"grip"}));
    data.addBody(mdBody("a", "GLOBAL"));
    // Indices count from 1. Both triangles run counter-clockwise seen from +z, so together they
    // form a square whose corners all have the same normal.
    addPolygons(data, "a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{1, 2, 3}, {2, 4, 3}}, "blue");
    // Geometry of a body the model does not have is skipped.
    addPolygons(data, "ghost", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}, "red");
    RagModel model;
    model.buildFromModelData(data);
    ASSERT_FALSE(RtGlobalStatus.hasRecords());

    ASSERT_EQ(model.materials.count, 2);
    // Materials are looked up by id, counting from 1 in file order. Slider groups are read by
    // index from 0 but get ids from 1 as well.
    EXPECT_TRUE(model.material(1)->name == "red");
    EXPECT_TRUE(model.material(2)->name == "blue");
    EXPECT_EQ(model.material(2)->id(), 2);
    ASSERT_EQ(model.sliderGroups.count, 2);
    EXPECT_EQ(model.sliderGroups[0]->id, 1);
    EXPECT_EQ(model.sliderGroups[1]->id, 2);
    EXPECT_TRUE(model.sliderGroups[1]->name == "hands");

    const RagBody* a = model.bodyByName("a");
    // Each triangle becomes an element of its own, though both have the same material, and the two
    // corners they share are stored once: 4 vertices and not 6.
    ASSERT_EQ(a->elementCount, 2);
    EXPECT_EQ(a->elements[0]->material, model.material(2));
    EXPECT_EQ(a->vertices.count, 4);
    EXPECT_EQ(a->mainMaterial, model.material(2));
    // The pointers themselves are equal: the body refers to the model's array and has no copy, so
    // that array must stay in place as long as the body uses it.
    EXPECT_EQ(a->axisMaterials, model.builtInMaterials.data);
    // Normals computed and normalised: the square faces +z.
    expectNear(vertexAt(a, 1, 0, 0)->normal, RtPoint(0, 0, 1));
    EXPECT_TRUE(model.isValid());
    EXPECT_TRUE(model.elementsValid());
}

TEST_F(RagModelBuild, CoincidentVerticesOfDifferentBodiesShareTheirNormals)
{
    // a's triangle faces +z; b, turned a quarter about y, has its triangle
    // facing along x in the world, one corner on a's origin corner. c holds
    // two triangles of its own that meet at one point.
    auto dataWith = [](bool combine) {
        // Both models are built from the same data and differ only in the combine flag, so a
        // difference in their normals can come from nothing else.
        RaModelData data;
        data.combineVertexNormals = combine;
        data.addMaterial(mdMaterial("m"));
        data.addBody(mdBody("a", "GLOBAL"));
        data.addBody(mdBody("b", "GLOBAL", {}, RtPoint(), RtPoint(0, float(M_PI / 2), 0)));
        // Body c is moved 20 along x, far from the others, so only its own vertices could affect
        // each other.
        data.addBody(mdBody("c", "GLOBAL", {}, RtPoint(20, 0, 0)));
        addPolygons(data, "a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}, "m");
        // The edges of 2 and 3 keep the outer corners of b away from those of a, so the two bodies
        // meet at the origin only.
        addPolygons(data, "b", {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}, {{1, 2, 3}}, "m");
        addPolygons(data, "c", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0.5f}},
                    {{1, 2, 3}, {4, 5, 6}}, "m");
        return data;
    };
    RagModel model;
    model.buildFromModelData(dataWith(true));
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    const RagBody* a = model.bodyByName("a");
    const RagBody* b = model.bodyByName("b");
    RtPoint bWorld;
    // Whether the quarter turn takes +z to +x or to -x depends on the direction of rotation, so
    // the test reads it from the matrix and requires only that it lies along x.
    RagRotateVector(bWorld, RtPoint(0, 0, 1), b->localMatrix);
    ASSERT_NEAR(std::fabs(bWorld.x), 1.0f, 1e-5f);
    // The two normals are at right angles, so their sum has length sqrt(2). Scaled back to length
    // 1, each part is 1 / sqrt(2), about 0.707.
    const float h = float(1 / std::sqrt(2.0));
    const RtPoint shared(bWorld.x * h, 0, h);
    expectNear(vertexAt(a, 0, 0, 0)->normal, shared);
    RtPoint bShared;
    // Normals are stored in the body's own axes. The one of b must be turned into the world before
    // it can be compared with the one of a, whose axes are those of the world.
    RagRotateVector(bShared, vertexAt(b, 0, 0, 0)->normal, b->localMatrix);
    expectNear(bShared, shared);
    // Corners that meet nothing keep their own normals.
    expectNear(vertexAt(a, 1, 0, 0)->normal, RtPoint(0, 0, 1));
    expectNear(vertexAt(b, 2, 0, 0)->normal, RtPoint(0, 0, 1));
    // Within one body nothing is combined.
    const RagBody* c = model.bodyByName("c");
    ASSERT_EQ(c->vertices.count, 6);
    // The second triangle of c faces along y, so combining within the body would have tilted this
    // normal away from z.
    expectNear(c->vertices[0]->normal, RtPoint(0, 0, 1));

    RagModel apart;
    apart.buildFromModelData(dataWith(false));
    EXPECT_FALSE(apart.combineVertexNormals);
    expectNear(apart.bodyByName("a")->vertices[0]->normal, RtPoint(0, 0, 1));
    expectNear(apart.bodyByName("b")->vertices[0]->normal, RtPoint(0, 0, 1));
}

TEST_F(RagModelBuild, GeometryTakesTheFirstVertexSetOfItsName)
{
    // Sets in file order: "shared" (x 1), unnamed (x 2), "shared" (x 3),
    // unnamed (x 4); each a triangle at its x.
    RaModelData data;
    data.addMaterial(mdMaterial("m"));
    const char* names[] = {"shared", nullptr, "shared", nullptr};
    // The x coordinate tells the sets apart: set i lies at x = i + 1, so a vertex read back shows
    // which set it came from.
    for (int i = 0; i < 4; ++i) {
        RaMDVertices v;
        v.name = names[i] ? RtStr(names[i]) : RtStr();
        const float x = float(i + 1);
        for (const RtPoint& p : {RtPoint(x, 0, 0), RtPoint(x, 1, 0), RtPoint(x, 0, 1)})
            v.coordinates.append(p);
        data.addVertices(v);
    }
    const struct {
        const char* body;
        const char* set;  // null: the geometry names none
        float x;          // 0: no vertices
    } cases[] = {{"a", "shared", 1}, {"b", nullptr, 2}, {"c", "missing", 0}};
    // Naming a set takes the first of that name, x 1 and not x 3. Naming none takes the first
    // unnamed set, x 2, although another set stands before it. A name that does not exist gives no
    // vertices.
    for (const auto& c : cases) {
        data.addBody(mdBody(c.body, "GLOBAL"));
        RaMDGeometry g;
        g.bodyName = RtStr(c.body);
        g.verticesName = c.set ? RtStr(c.set) : RtStr();
        RaMDMaterialGroup group;
        group.material = RtStr("m");
        for (int k : {1, 2, 3})
            group.polygons.indices.append(k);
        group.polygons.starts.append(3ul);
        g.addMaterialGroup(group);
        data.addGeometry(g);
    }
    RagModel model;
    model.buildFromModelData(data);
    for (const auto& c : cases) {
        const RagBody* b = model.bodyByName(c.body);
        ASSERT_NE(b, nullptr) << c.body;
        // The body itself is kept even though its geometry found no vertices.
        if (c.x == 0) {
            EXPECT_EQ(b->vertices.count, 0) << c.body;
            continue;
        }
        ASSERT_EQ(b->vertices.count, 3) << c.body;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(b->vertices[k]->x, c.x) << c.body;
    }
}

namespace {

// Bodies under GLOBAL whose triangles meet at a few points of the world:
// atOrigin bodies, each turned its own way, with a corner at the origin (and
// one body with two such corners); near bodies with a corner a few
// thousandths away; second bodies with a corner 0.007 above the origin.
RaModelData meetingBodies(int atOrigin, int near, int second)
{
    RaModelData data;
    data.addMaterial(mdMaterial("m"));
    // Adds one body under GLOBAL together with its polygons. No id is passed, so the bodies are
    // numbered from 1 without gaps, which the comparison further down relies on.
    auto add = [&data](const std::string& name, const RtPoint& at, const RtPoint& turn,
                       const std::vector<RtPoint>& points, const std::vector<std::vector<int>>& polygons) {
        data.addBody(mdBody(name.c_str(), "GLOBAL", {}, at, turn));
        addPolygons(data, name.c_str(), points, polygons, "m");
    };
    // The turn and the edges change with i, so the normals at the origin differ from body to body,
    // and leaving one out or counting one twice changes the sum.
    for (int i = 0; i < atOrigin; ++i)
        add("o" + std::to_string(i), RtPoint(), RtPoint(0.3f + 0.05f * i, 0.07f * i, -0.02f * i),
            {{0, 0, 0}, {1 + 0.01f * i, 0, 0}, {0, 1, 0.02f * i}}, {{1, 2, 3}});
    // Vertices 1 and 4 are both at the origin. Each must add to the other bodies, but not to the
    // other one in its own body.
    add("twice", RtPoint(), RtPoint(0.5f, 0, 0),
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0.5f}}, {{1, 2, 3}, {4, 5, 6}});
    // The bodies lie 0.004, 0.005 and 0.006 from the origin, within the 0.01 that counts as
    // meeting. They are also close enough to the corners at 0.007 in y: the farthest pair is
    // sqrt(0.006^2 + 0.007^2), about 0.0092, apart.
    for (int i = 0; i < near; ++i)
        add("n" + std::to_string(i), RtPoint(0.004f + 0.001f * i, 0, 0), RtPoint(0.1f * i, 0.2f, 0),
            {{0, 0, 0}, {0, 2, 0}, {0, 0, 2}}, {{1, 2, 3}});
    for (int i = 0; i < second; ++i)
        add("s" + std::to_string(i), RtPoint(0, 0.007f, 0), RtPoint(-0.1f * i, 0, 0.3f),
            {{0, 0, 0}, {1, 0, 0}, {0, 0, 1 + 0.01f * i}}, {{1, 2, 3}});
    return data;
}

// The normals that combining gives, pair by pair over every two vertices of
// different bodies within 0.01 of each other, in double: from the normals of
// a model built without combining, body by body and vertex by vertex.
std::vector<RtPoint> combinedPairByPair(const RagModel& alone)
{
    struct Record {
        int body;
        // Both are in world axes, so that vertices of bodies turned differently can be compared
        // and their normals added.
        RtPoint at, own;
    };
    std::vector<Record> records;
    for (int i = 1; i < alone.bodies.count; ++i) {
        const RagBody* b = alone.bodies[i];
        // Slots without a body are passed over.
        for (int k = 0; b && k < b->vertices.count; ++k) {
            Record r;
            r.body = i;
            // The position takes the whole matrix, with its translation, while the normal is only
            // turned.
            RtTransformPoint(r.at, *b->vertices[k], b->localMatrix);
            RagRotateVector(r.own, b->vertices[k]->normal, b->localMatrix);
            records.push_back(r);
        }
    }
    std::vector<RtPoint> out;
    for (const Record& r : records) {
        // The sum starts with the vertex's own normal, because the loop leaves out its whole body,
        // the vertex itself included.
        double sum[3] = {r.own.x, r.own.y, r.own.z};
        for (const Record& q : records) {
            const float dx = r.at.x - q.at.x, dy = r.at.y - q.at.y, dz = r.at.z - q.at.z;
            // A distance of exactly 0.01 still counts. Each vertex is compared with the others
            // directly and never through a third, so two vertices that have a neighbour in common
            // need not be neighbours themselves.
            if (q.body != r.body && dx * dx + dy * dy + dz * dz <= 0.01f * 0.01f) {
                sum[0] += q.own.x;
                sum[1] += q.own.y;
                sum[2] += q.own.z;
            }
        }
        RtPoint local;
        // The sum is turned back into the body's own axes, where the model stores its normals, and
        // then scaled to length 1.
        RagInverseRotateVector(local, RtPoint(float(sum[0]), float(sum[1]), float(sum[2])),
                               alone.bodies[r.body]->localMatrix);
        const float length = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
        out.push_back(RtPoint(local.x / length, local.y / length, local.z / length));
    }
    return out;
}

}  // namespace

TEST_F(RagModelBuild, ManyVerticesAtOnePointCombineAsPairByPair)
{
    // Few vertices at a point go pair by pair; many through sums by body,
    // also where a vertex or a second such point lies close by.
    const struct {
        // The counts go on both sides of the point where the method changes, first with no other
        // corners close by and then with some. The test does not know where that point is, so it
        // needs rows with clearly few and clearly many bodies.
        int atOrigin, near, second;
    } cases[] = {{5, 0, 0}, {5, 2, 5}, {40, 0, 0}, {40, 3, 0}, {40, 3, 25}, {200, 1, 30}};
    for (const auto& c : cases) {
        RaModelData data = meetingBodies(c.atOrigin, c.near, c.second);
        RagModel combined, alone;
        combined.buildFromModelData(data);
        // The same data is used again with only the flag changed, so both models have the same
        // bodies and vertices in the same order.
        data.combineVertexNormals = false;
        alone.buildFromModelData(data);
        ASSERT_FALSE(RtGlobalStatus.hasRecords());
        const std::vector<RtPoint> expected = combinedPairByPair(alone);
        std::vector<RtPoint> got, own;
        // Runs body by body and vertex by vertex, the order in which combinedPairByPair lists its
        // results, so the index v means the same vertex in all three vectors. The slots have no
        // gaps here, so no null check is needed.
        for (int i = 1; i < combined.bodies.count; ++i)
            for (int k = 0; k < combined.bodies[i]->vertices.count; ++k) {
                got.push_back(combined.bodies[i]->vertices[k]->normal);
                own.push_back(alone.bodies[i]->vertices[k]->normal);
            }
        ASSERT_EQ(got.size(), expected.size());
        // At least the corners at and near the origin took others.
        size_t changed = 0;
        for (size_t v = 0; v < got.size(); ++v) {
            SCOPED_TRACE(testing::Message() << c.atOrigin << " " << c.near << " " << c.second
                                            << " vertex " << v);
            expectNear(got[v], expected[v]);
            // The three differences are added up before the comparison, so a vertex counts once if
            // its normal moved by more than 0.001 in total.
            changed += std::fabs(got[v].x - own[v].x) + std::fabs(got[v].y - own[v].y) +
                           std::fabs(got[v].z - own[v].z) > 1e-3f;
        }
        // The 2 stands for the two corners of the body called twice. For the first row at least 5
        // + 2 = 7 normals must have changed; without this check a test in which nothing was
        // combined on either side would pass.
        EXPECT_GE(changed, size_t(c.atOrigin + 2 + c.near + c.second));
    }
}

TEST_F(RagModelBuild, V1ModelIsConvertedAndBuilt)
{
    RaModel v1;
    // The root has to be there explicitly in a v1 model: the body added next names 0 as its
    // parent.
    v1.addReferenceBody();
    RaBodyObj node;
    node.setId(1);
    node.setParentId(0);
    node.setName(RtStr("box"));
    v1.addBody(node);
    RaMaterial m;
    m.id = 1;
    m.name = RtStr("grey");
    v1.addMaterial(m);
    RaPolygon p;
    // A v1 polygon refers to its material by id, and the built element must point to the material
    // with the matching name.
    p.materialId = 1;
    RtDArray<RaVertex> vs;
    for (const RtPoint& q : {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(0, 1, 0)})
        vs.append(RaVertex(q));
    p.setVertices(vs);
    // The first argument is the id of the body that gets the polygon.
    v1.addPolygon(1, p);

    RagModel model;
    model.buildFromModel(v1);
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    const RagBody* box = model.bodyByName("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->id(), 1);
    ASSERT_EQ(box->elementCount, 1);
    ASSERT_NE(box->elements[0]->material, nullptr);
    EXPECT_TRUE(box->elements[0]->material->name == "grey");
}

TEST_F(RagModelBuild, MergedMaterialsComeAfterTheLargestId)
{
    RaModelData data;
    for (const char* name : {"a", "b", "c"})
        data.addMaterial(mdMaterial(name));
    data.addBody(mdBody("body", "GLOBAL"));
    addPolygons(data, "body", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}, "a");
    RagModel model;
    model.buildFromModelData(data);
    ASSERT_FALSE(RtGlobalStatus.hasRecords());

    RaModel v1;
    v1.combineVertexNormals = false;
    // The ids 1 and 2 are taken in the model already. Its largest id is 3, so the merged materials
    // move up by 3 and become 4 and 5, and the polygons that use them must follow.
    for (int id : {1, 2}) {
        RaMaterial m;
        m.id = id;
        m.name = RtStr(id == 1 ? "merged1" : "merged2");
        v1.addMaterial(m);
    }
    auto polygonAt = [](float z, int materialId) {
        // The different z values keep the triangles apart, so no vertices are shared and the total
        // can be counted exactly.
        RaPolygon p;
        p.materialId = materialId;
        RtDArray<RaVertex> vs;
        for (const RtPoint& q : {RtPoint(0, 0, z), RtPoint(1, 0, z), RtPoint(0, 1, z)})
            vs.append(RaVertex(q));
        p.setVertices(vs);
        return p;
    };
    // The polygon with material 2 comes before the one with material 1, so the order of first use
    // differs from the order of the ids. Material id 0 means no material.
    RaPolygon second = polygonAt(5, 2), first = polygonAt(6, 1), none = polygonAt(7, 0), lost = polygonAt(8, 1);
    second.bodyId = first.bodyId = none.bodyId = 1;
    // The model has no body 9. This polygon is dropped, and the merge records nothing about it.
    lost.bodyId = 9;
    for (RaPolygon* p : {&second, &first, &none, &lost})
        v1.polygons.push_back(new RaPolygon(*p));

    model.mergeModel(v1);
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_FALSE(model.combineVertexNormals);
    ASSERT_EQ(model.materials.count, 5);
    EXPECT_TRUE(model.material(4)->name == "merged1");
    EXPECT_EQ(model.material(4)->id(), 4);
    EXPECT_TRUE(model.material(5)->name == "merged2");
    // The materials that were there before keep their ids, so the elements already built remain
    // right.
    EXPECT_TRUE(model.material(1)->name == "a");

    const RagBody* b = model.bodyByName("body");
    ASSERT_EQ(b->elementCount, 4);
    // Grouped by material in first-seen order: a, merged2, merged1, none.
    std::vector<const RagMaterial*> used;
    for (int i = 0; i < b->elementCount; ++i)
        used.push_back(b->elements[i]->material);
    // The null at the end is the polygon without a material; it still gets its element.
    EXPECT_THAT(used, ElementsAre(model.material(1), model.material(5), model.material(4), nullptr));
    // Three vertices from the first build and three for each of the three polygons that found
    // their body make 12; the lost one adds none.
    EXPECT_EQ(b->vertices.count, 12);
    EXPECT_FALSE(model.isEmpty());
}
