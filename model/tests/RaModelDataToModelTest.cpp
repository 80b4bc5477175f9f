// Model data into the v1 model.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "model/RaBone.h"
#include "model/RaLine.h"
#include "model/RaMaterial.h"
#include "model/RaModel.h"
#include "model/RaModelData.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RtTest::show;

// The tests compare chain(), the messages on the status, in which "W:" marks a warning. The status
// is global, so a test that converts several times clears it in between.
class RaModelDataToModelTest : public RaTest::StatusTest {};

// Returns the body stored in d, not the local one, so a caller can still set its rotation or
// translation before converting.
RaMDBody* addBody(RaModelData& d, const char* name, const char* parent, int id = -1)
{
    RaMDBody b;
    b.name = RtStr(name);
    b.parentName = RtStr(parent);
    if (id >= 0) {
        b.id = id;
        b.idUnset = false;
    }
    return d.addBody(b);
}

// A negative alpha leaves alpha unset, which differs from an alpha of 1: the latter still produces
// an attribute. Diffuse is set in each case, so a plain material converts to exactly one
// attribute.
RaMDMaterial* addMaterial(RaModelData& d, const char* name, float alpha = -1)
{
    RaMDMaterial m;
    m.name = RtStr(name);
    m.diffuse = {0.5f, 0.25f, 0.125f, false};
    if (alpha >= 0)
        m.alpha = {alpha, false};
    return d.addMaterial(m);
}

// Appends the indices, then the new total as the end of this element. Starting from the single 0,
// {1, 2, 3} and then {1, 2} give starts 0, 3, 5, and element i runs from starts[i] up to starts[i
// + 1]. Indices count from 1.
void addElement(RaMDIndexList& list, const std::vector<int>& indices)
{
    for (int i : indices)
        list.indices.append(i);
    list.starts.append((unsigned long)list.indices.count);
}

// Works as the overload above. The first number of a pair selects the vertex, the second the
// texture coordinate of the geometry, both counted from 1.
void addElement(RaMDTIndexList& list, const std::vector<std::pair<int, int>>& pairs)
{
    for (const auto& p : pairs)
        list.pairs.append(RaMDTVertexIndex{p.first, p.second});
    list.starts.append((unsigned long)list.pairs.count);
}

RaMDVertices* addSet(RaModelData& d, const char* name, const std::vector<RtPoint>& points)
{
    RaMDVertices v;
    v.name = RtStr(name);
    for (const RtPoint& p : points)
        v.coordinates.append(p);
    return d.addVertices(v);
}

// A geometry of one material group; the group is returned for filling.
RaMDMaterialGroup* addGeometry(RaModelData& d, const char* body, const char* set, const char* material)
{
    RaMDGeometry g;
    g.bodyName = RtStr(body);
    if (set)
        g.verticesName = RtStr(set);
    RaMDGeometry* added = d.addGeometry(g);
    // Goes into the stored geometry after the add. Had it been put into g, the add would have
    // copied it, and the returned pointer would not lead into d. The geometry owns the group from
    // here on.
    RaMDMaterialGroup* group = new RaMDMaterialGroup;
    group->material = RtStr(material);
    added->materialGroups.append(group);
    return group;
}

// The model's body array is indexed by id and can have null gaps, which are skipped. The result is
// therefore in rising id order, not in the order of the data.
std::vector<int> bodyIds(const RaModel& m)
{
    std::vector<int> ids;
    for (int i = 0; i < m.bodies.count; ++i)
        if (m.bodies[i])
            ids.push_back(m.bodies[i]->id());
    return ids;
}

// Takes just the coordinates and leaves out vertex effects, so one comparison serves polygons,
// strips and lines.
template <class T>
std::vector<RtPoint> points(const T& element)
{
    std::vector<RtPoint> out;
    for (int i = 0; i < element.vertices.count; ++i)
        out.push_back(element.vertices[i]);
    return out;
}

// Exact comparison is right here, because the conversion passes coordinates on without arithmetic
// when no scale is set.
bool samePoints(const std::vector<RtPoint>& a, const std::vector<RtPoint>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i].x == b[i].x && a[i].y == b[i].y && a[i].z == b[i].z))
            return false;
    return true;
}

// A body without an id takes the one after its predecessor in the list, not after the highest. a
// has 5, so b and c become 6 and 7; d has 2, so e becomes 3.
TEST_F(RaModelDataToModelTest, BodyIdsContinueFromExplicitOnes)
{
    RaModelData d;
    addBody(d, "a", "GLOBAL", 5);
    addBody(d, "b", "a");
    addBody(d, "c", "a");
    addBody(d, "d", "GLOBAL", 2);
    addBody(d, "e", "d");
    RaModel m;
    d.convertToModel(m);
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(bodyIds(m), (std::vector<int>{0, 2, 3, 5, 6, 7}));
    EXPECT_EQ(show(m.bodies[0]->name()), "ReferenceSystemZero");
    EXPECT_EQ(m.bodies[5]->parent(), m.bodies[0]);
    EXPECT_EQ(m.bodies[6]->parentId(), 5);
    EXPECT_EQ(m.bodies[3]->parentId(), 2);
    // Six bodies in eight slots: the array reaches to the highest id, 7, and slots 1 and 4 stay
    // null.
    EXPECT_EQ(m.bodies.count, 8);

    RaModelData plain;
    addBody(plain, "x", "GLOBAL");
    addBody(plain, "y", "x");
    addBody(plain, "z", "y");
    RaModel m2;
    plain.convertToModel(m2);
    // With no explicit id the numbering begins at 1, since 0 belongs to the reference body.
    EXPECT_EQ(bodyIds(m2), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(RaModelDataToModelTest, BodyMatrixFromTheAnglesInTheirOrderAndTheTranslation)
{
    RaModelData d;
    RaMDBody* b = addBody(d, "a", "GLOBAL");
    // The angle is in radians, the default unit. A quarter turn has cosine 0 and sine 1, which
    // gives the rows checked below.
    b->rotation[2] = float(M_PI / 2);  // about Z
    b->translation[0] = 1;
    b->translation[1] = 2;
    b->translation[2] = 3;
    RaModel m;
    d.convertToModel(m);
    const RtCoordSystem matrix = m.bodies[1]->matrix();
    // Row vectors: the X axis turns into Y.
    EXPECT_NEAR(matrix(0, 0), 0, 1e-6);
    EXPECT_NEAR(matrix(0, 1), 1, 1e-6);
    EXPECT_NEAR(matrix(1, 0), -1, 1e-6);
    EXPECT_EQ(matrix(2, 2), 1);
    // With row vectors the translation sits in the last row, and the last column stays 0, 0, 0, 1.
    EXPECT_EQ(matrix(3, 0), 1);
    EXPECT_EQ(matrix(3, 1), 2);
    EXPECT_EQ(matrix(3, 2), 3);
    EXPECT_EQ(matrix(3, 3), 1);
    EXPECT_EQ(matrix(0, 3), 0);
}

// The bodies are converted in list order and the first error ends the work, so one message is
// expected and the bodies made before it remain.
TEST_F(RaModelDataToModelTest, BodyErrorsStopTheConversion)
{
    struct Case {
        std::vector<std::pair<const char*, int>> bodies;  // parent name by position, id
        const char* message;
        // Ids in the model once the conversion has stopped. With ids 5, none and 6, the second
        // body has already taken 6 when the third asks for it, so 0, 5 and 6 remain.
        std::vector<int> kept;
    } cases[] = {
        // Only GLOBAL in capitals names the reference body here.
        {{{"global", -1}}, "Body \"b0\" specifies a parent body, \"global\", that does not exist.", {0}},
        {{{"GLOBAL", -1}, {"b9", -1}, {"GLOBAL", -1}},
         "Body \"b1\" specifies a parent body, \"b9\", that does not exist.", {0, 1}},
        // Ids the body array cannot take are refused, not stored over
        // another body.
        {{{"GLOBAL", 5}, {"GLOBAL", -1}, {"GLOBAL", 6}}, "Multiple bodies have id 6.", {0, 5, 6}},
        {{{"GLOBAL", 0}}, "Body \"b0\" has an id (0) outside 1 to 100000.", {0}},
        {{{"GLOBAL", 100001}}, "Body \"b0\" has an id (100001) outside 1 to 100000.", {0}},
        {{{"GLOBAL", 2147483647}, {"GLOBAL", -1}},
         "Body \"b0\" has an id (2147483647) outside 1 to 100000.", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        RtGlobalStatus.clear();
        RaModelData d;
        // Names follow position, b0, b1 and so on, so the messages can quote them.
        for (size_t i = 0; i < c.bodies.size(); ++i)
            addBody(d, ("b" + std::to_string(i)).c_str(), c.bodies[i].first, c.bodies[i].second);
        RaModel m;
        d.convertToModel(m);
        EXPECT_EQ(chain(), std::vector<std::string>{c.message});
        EXPECT_EQ(bodyIds(m), c.kept);
    }
}

TEST_F(RaModelDataToModelTest, MaterialsGetTheAttributesTheySetAndFreeIds)
{
    RaModelData d;
    RaMDMaterial* full = addMaterial(d, "full", 0.5f);
    full->emission = {0.1f, 0.2f, 0.3f, false};
    full->ambient = {0.4f, 0.5f, 0.6f, false};
    full->specular = {0.7f, 0.8f, 0.9f, false};
    full->shininess = {40, false};
    RaMDTexture t;
    t.name = RtStr("/m/wood.tif");
    t.alphaOverrideImage = RtStr("/m/mask.tif");
    t.type = 2;
    // The unit is not carried over: the model texture is expected to have -1 below, whatever is
    // set here.
    t.unit = 3;
    RaMDMaterial* textured = addMaterial(d, "textured");
    textured->textures.append(t);
    addMaterial(d, "opaque", 1.0f);

    RaModel m;
    d.convertToModel(m);
    EXPECT_TRUE(chain().empty());
    const RaMaterial* a = m.findMaterial("full");
    const RaMaterial* b = m.findMaterial("textured");
    const RaMaterial* c = m.findMaterial("opaque");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(c->id, 3);
    std::vector<int> kinds;
    for (RtDLListReadCursor k(a->attributes); k.isValid(); k.next())
        kinds.push_back(RaListItem<Ra_MatAttr>(k)->kind);
    // Six properties are set on this material, which gives six attributes. Their order is fixed by
    // the conversion and not by the order of assignment above.
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(b->attributes.length(), 1);
    EXPECT_TRUE(a->transparent);
    EXPECT_FALSE(b->transparent);  // no alpha, whatever its textures
    // Alpha 1 is set but lets nothing through, so the flag depends on the value and not on alpha
    // being present.
    EXPECT_FALSE(c->transparent);
    ASSERT_EQ(b->textures.count, 1);
    EXPECT_EQ(b->textures[0].source, int(RaTexture::ImageFile));
    EXPECT_EQ(b->textures[0].type, int(2));
    EXPECT_EQ(b->textures[0].unit, -1);
    EXPECT_EQ(show(b->textures[0].fileName), "/m/wood.tif");
    EXPECT_EQ(show(b->textures[0].alphaOverrideImage), "/m/mask.tif");
}

TEST_F(RaModelDataToModelTest, MatchingMaterialNameComparesAsV1Materials)
{
    RaModelData d;
    addMaterial(d, "first");
    RaMDMaterial* withTexture = addMaterial(d, "second");
    RaMDTexture t;
    t.name = RtStr("a.tif");
    withTexture->textures.append(t);

    // The comparison ignores names, hence the different one. Both materials share their colour, so
    // without textures the first match wins; with textures compared, "first" has none and drops
    // out.
    RaMDMaterial wanted = *withTexture;
    wanted.name = RtStr("other");
    EXPECT_EQ(show(d.matchingMaterialName(wanted, false)), "first");
    EXPECT_EQ(show(d.matchingMaterialName(wanted, true)), "second");
    wanted.diffuse.r = 0.9f;
    // One changed colour component is enough to match nothing, and the result is then a null
    // string.
    EXPECT_EQ(show(d.matchingMaterialName(wanted, false)), "<null>");
}

// A body "arm" under "root" with a material and a vertex set of the points.
struct Fixture {
    explicit Fixture(const std::vector<RtPoint>& pts)
    {
        addBody(data, "root", "GLOBAL");
        addBody(data, "arm", "root");
        addBody(data, "other", "GLOBAL");
        addMaterial(data, "grey");
        // set and group point into data, so a test can add effects and elements after
        // construction. A copied Fixture would keep pointing into the original.
        set = addSet(data, "arm_vertices", pts);
        group = addGeometry(data, "arm", "arm_vertices", "grey");
    }
    RaModelData data;
    RaMDVertices* set;
    RaMDMaterialGroup* group;
};

// Passed in this order, the points have indices 1 to 4 in the elements.
const RtPoint A(0, 0, 0), B(1, 0, 0), C(0, 1, 0), D(1, 1, 0);

TEST_F(RaModelDataToModelTest, PolygonsAndLinesLoseRepeatedVertices)
{
    Fixture f({A, B, C, D});
    // Loses the second 2 and the closing 1, which repeats the first vertex. Two vertices go, but
    // the polygon brings one warning, not two.
    addElement(f.group->polygons, {1, 2, 2, 3, 1});
    // Without the closing vertex two are left, too few for a polygon, so the duplicate warning is
    // followed by the degenerate one and nothing is added.
    addElement(f.group->polygons, {1, 2, 1});
    addElement(f.group->polygons, {1, 2, 3});
    addElement(f.group->texturedPolygons, {{1, 1}, {2, 2}, {2, 2}});
    // The first two pairs share vertex 1 but not the texture coordinate. The vertex decides, so
    // one of them goes and the remaining coordinates have to stay aligned with their vertices.
    addElement(f.group->texturedPolygons, {{1, 1}, {1, 2}, {3, 3}, {4, 3}});
    // A strip keeps its repeated vertex and brings no warning, because repeats in a strip can
    // steer how its triangles connect.
    addElement(f.group->triangleStrips, {1, 1, 2, 3});
    addElement(f.group->lines, {1, 1});
    addElement(f.group->lines, {1, 2, 2, 3});
    RaMDGeometry* g = f.data.geometries[0];
    g->textureCoords.append(RaTextureCoords(0, 0));
    g->textureCoords.append(RaTextureCoords(1, 0));
    g->textureCoords.append(RaTextureCoords(1, 1));
    RaModel m;
    f.data.convertToModel(m);
    const std::string dup = "W:Duplicate vertex coordinates in polygon removed.";
    // One group of warnings per element, in the order polygons, textured polygons, lines. The
    // untouched polygon and the strip add none.
    EXPECT_EQ(chain(), (std::vector<std::string>{dup, dup, "W:Degenerate polygon removed", dup,
                                                 "W:Degenerate polygon removed.", dup, dup,
                                                 "W:Degenerate line removed.", dup}));
    const RaBody* arm = m.findBody("arm");
    ASSERT_TRUE(arm);
    ASSERT_EQ(m.polygons.size(), 2u);
    EXPECT_TRUE(samePoints(points(*m.polygons[0]), {A, B, C}));
    EXPECT_EQ(m.polygons[0]->vertexCount, 3);
    EXPECT_EQ(m.polygons[0]->bodyId, arm->id());
    EXPECT_EQ(m.polygons[0]->materialId, 1);
    ASSERT_EQ(m.texturedPolygons.size(), 1u);
    const RaTexturedPolygon& tp = *m.texturedPolygons[0];
    EXPECT_TRUE(samePoints(points(tp), {A, C, D}));
    ASSERT_EQ(tp.textureCoords.count, 3);
    EXPECT_EQ(tp.textureCoords[1].s, 1);  // the pair of the kept vertex
    EXPECT_EQ(tp.textureCoords[1].t, 1);
    ASSERT_EQ(m.tMeshes.size(), 1u);
    EXPECT_TRUE(samePoints(points(*m.tMeshes[0]), {A, A, B, C}));
    EXPECT_EQ(m.tMeshes[0]->swapFlags.count, 4);
    ASSERT_EQ(m.lines.size(), 1u);
    EXPECT_TRUE(samePoints(points(*m.lines[0]), {A, B, C}));
    EXPECT_EQ(arm->polygons.count, 2);
    // Room is reserved for the polygons that survive, two, and not for the three in the data.
    EXPECT_EQ(arm->polygons.reserved(), 2);
    EXPECT_EQ(arm->texturedPolygons.count, 1);
    EXPECT_EQ(arm->tMeshes.count, 1);
    EXPECT_EQ(arm->lines.count, 1);
}

TEST_F(RaModelDataToModelTest, TexturedStripsAndBones)
{
    Fixture f({A, B, C});
    RaMDGeometry* g = f.data.geometries[0];
    g->textureCoords.append(RaTextureCoords(0.5f, 0.25f));
    // All three vertices share texture coordinate 1. The last one is checked below, so the
    // coordinates must be filled for the whole strip.
    addElement(f.group->texturedTriangleStrips, {{1, 1}, {2, 1}, {3, 1}});
    // A bone holds its end points directly and uses no indices into the vertex set.
    f.group->bones.append(RaMDBone{A, B});
    RaModel m;
    f.data.convertToModel(m);
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(m.texturedTMeshes.size(), 1u);
    const RaTexturedTMesh& mesh = *m.texturedTMeshes[0];
    ASSERT_TRUE(mesh.textureCoords);
    EXPECT_EQ(mesh.textureCoords[2].s, 0.5f);
    ASSERT_EQ(m.bones.size(), 1u);
    EXPECT_EQ(m.bones[0]->bodyId, m.findBody("arm")->id());
    EXPECT_EQ(m.bones[0]->materialId, 1);
    EXPECT_EQ(m.bones[0]->end.x, 1);
    EXPECT_EQ(m.findBody("arm")->bones.count, 1);
}

TEST_F(RaModelDataToModelTest, FlexAndBlendEffects)
{
    Fixture f({A, B, C});
    RaMDFlexVEffects toParent;
    toParent.bodyName = RtStr("root");
    // A weight entry is the weight followed by the vertex index, from 1. This one puts 0.25 on
    // vertex 1.
    toParent.weights.append({0.25f, 1});
    f.set->appendFlexEffect(toParent);
    // The target decides the kind of effect: root is the parent of arm and gives Flex, while
    // another body gives Flex2, which has to record the body id.
    RaMDFlexVEffects toOther;
    toOther.bodyName = RtStr("other");
    toOther.weights.append({0.75f, 1});
    toOther.weights.append({0.5f, 3});
    f.set->appendFlexEffect(toOther);
    RaMDSliderGroup sliders;
    sliders.name = RtStr("face");
    RtDArray<RtStr> names;
    names.append(RtStr("smile"));
    names.append(RtStr("frown"));
    sliders.setSliderNames(names);
    f.data.addSliderGroup(sliders);
    RaMDBlendVEffects* blend = new RaMDBlendVEffects;
    blend->sliderGroup = RtStr("face");
    // Counts from 0 in the names as given, so 1 is "frown". The converted effect stores the name
    // instead of the index.
    blend->sliderIndex = 1;
    // Three components of the offset, then the vertex index, so the effect lands on vertex 2.
    blend->vectors.append({1, 2, 3, 2});
    f.set->blendEffects.append(blend);
    addElement(f.group->polygons, {1, 2, 3});
    // Uses the same vertices in reverse, so vertex 1 is last here, at position 2. That lets the
    // test compare effects of one vertex in two polygons.
    addElement(f.group->polygons, {3, 2, 1});

    RaModel m;
    f.data.convertToModel(m);
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(m.polygons.size(), 2u);
    ASSERT_EQ(m.sliderGroups.length(), 1);
    const RaVertex& v1 = m.polygons[0]->vertices[0];
    ASSERT_EQ(v1.effects.count, 2);
    EXPECT_EQ(v1.effects[0]->kind, int(Ra_VertexEffect::Flex));
    EXPECT_EQ(static_cast<const RaVertexFlexEffect*>(v1.effects[0])->weight, 0.25f);
    ASSERT_EQ(v1.effects[1]->kind, int(Ra_VertexEffect::Flex2));
    const RaVertexFlex2Effect* f2 = static_cast<const RaVertexFlex2Effect*>(v1.effects[1]);
    EXPECT_EQ(f2->weight, 0.75f);
    EXPECT_EQ(f2->bodyId, m.findBody("other")->id());
    const RaVertex& v2 = m.polygons[0]->vertices[1];
    ASSERT_EQ(v2.effects.count, 1);
    ASSERT_EQ(v2.effects[0]->kind, int(Ra_VertexEffect::Blend));
    const RaVertexBlendEffect* b = static_cast<const RaVertexBlendEffect*>(v2.effects[0]);
    EXPECT_EQ(b->y, 2);
    EXPECT_EQ(show(b->sliderGroup), "face");
    EXPECT_EQ(show(b->sliderName), "frown");
    // Each element carries its own copies.
    const RaVertex& again = m.polygons[1]->vertices[2];
    ASSERT_EQ(again.effects.count, 2);
    EXPECT_NE(again.effects[0], v1.effects[0]);
}

TEST_F(RaModelDataToModelTest, GeometryErrorsStopTheConversion)
{
    struct Case {
        // Spoils one thing in a fixture that is otherwise complete, so the message can be traced
        // to that change.
        std::function<void(Fixture&)> change;
        const char* message;
    } cases[] = {
        {[](Fixture& f) { f.data.geometries[0]->bodyName = RtStr("ghost"); },
         "GEOMETRY section specifies a body, \"ghost\", that does not exist."},
        {[](Fixture& f) { f.group->material = RtStr("gold"); },
         "MATERIAL_GROUP specifies a material, \"gold\", that does not exist."},
        {[](Fixture& f) {
             RaMDFlexVEffects e;
             e.bodyName = RtStr("ghost");
             f.set->appendFlexEffect(e);
         },
         "A flexible vertex effect on body \"arm\" flexes to a non-existing body \"ghost\"."},
        // Indices outside the set never reach memory.
        {[](Fixture& f) { addElement(f.group->polygons, {1, 2, 4}); },
         "A POLYGON references a vertex (4) that does not exist."},
        {[](Fixture& f) { addElement(f.group->texturedPolygons, {{1, 1}, {2, 1}, {3, 2}}); },
         "Invalid texture coordinate index."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        RtGlobalStatus.clear();
        Fixture f({A, B, C});
        f.data.geometries[0]->textureCoords.append(RaTextureCoords(0, 0));
        // A good polygon precedes the faulty elements, so the two index cases fail on the second
        // element and not on an empty list.
        addElement(f.group->polygons, {1, 2, 3});
        c.change(f);
        RaModel m;
        f.data.convertToModel(m);
        EXPECT_EQ(chain(), std::vector<std::string>{c.message});
        // The structure stays.
        EXPECT_TRUE(m.findBody("arm"));
        // Bodies and materials are converted before the geometry, so they are already in the model
        // when it fails.
        EXPECT_EQ(m.materials.length(), 1);
    }

    // A blend effect whose group the data lacks ends the conversion silently.
    RtGlobalStatus.clear();
    Fixture f({A, B, C});
    RaMDBlendVEffects* blend = new RaMDBlendVEffects;
    // No slider group is added to the data, so this name cannot be resolved. The result is no
    // message and no polygon, although the polygon itself is valid; a caller cannot tell this from
    // the status.
    blend->sliderGroup = RtStr("none");
    f.set->blendEffects.append(blend);
    addElement(f.group->polygons, {1, 2, 3});
    RaModel m;
    f.data.convertToModel(m);
    EXPECT_TRUE(chain().empty());
    EXPECT_TRUE(m.polygons.empty());
}

TEST_F(RaModelDataToModelTest, ExternalBodiesOrMaterialsFailHere)
{
    // One triangle on body arm with material skin. Each case below leaves out one of the two and
    // declares that section external instead.
    const std::string geometry =
        "VERTICES {\n  NAME: arm_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n  }\n}\n"
        "GEOMETRY {\n  BODY: arm\n  VERTICES: arm_vertices\n  MATERIAL_GROUP {\n    MATERIAL: skin\n"
        "    POLYGONS {\n      1 2 3\n    }\n  }\n}\n";
    const std::string body = "BODY {\n  NAME: arm\n  PARENT_NAME: GLOBAL\n  COORDINATE_SYSTEM {\n"
                             "    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n}\n";
    const std::string header = "Ryn Graphic Model File\nv2.00\n";
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {header + "BODIES: EXTERNAL\nMATERIAL {\n  NAME: skin\n}\n" + geometry,
         "GEOMETRY section specifies a body, \"arm\", that does not exist."},
        {header + "MATERIALS: EXTERNAL\n" + body + geometry,
         "MATERIAL_GROUP specifies a material, \"skin\", that does not exist."},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        std::istringstream in(c.text);
        RaModelData d;
        d.read(in, RtStr("."), false);
        // Reading must succeed, since the header announces the absent section. The failure belongs
        // to the conversion, which looks names up in the data it has and does not fetch the
        // external part.
        ASSERT_TRUE(chain().empty()) << c.text;
        RaModel m;
        d.convertToModel(m);
        EXPECT_EQ(chain(), std::vector<std::string>{c.message});
    }
}

}  // namespace
