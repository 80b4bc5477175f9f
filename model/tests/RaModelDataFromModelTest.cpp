// A v1 model into model data.
#include <gtest/gtest.h>

#include <sstream>

#include "model/RaBone.h"
#include "model/RaLine.h"
#include "model/RaMDVertexCollector.h"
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

// Gives the conversion tests their own suite name on the shared status fixture, through which
// chain() sees the warnings and errors of a conversion.
class RaModelDataFromModelTest : public RaTest::StatusTest {};

RaVertex vertex(float x, float y, float z)
{
    return RaVertex(RtPoint(x, y, z));
}

// A model with the reference body, grey (1) and red (2) materials.
RaModel baseModel()
{
    RaModel m;
    m.addReferenceBody();
    RaMaterial grey;
    grey.id = 1;
    grey.name = RtStr("grey");
    grey.newDiffuseAttr()->red = 0.5f;
    m.addMaterial(grey);
    // The second material starts as a copy of the first, so id, name and colour are set anew
    // before it is added.
    RaMaterial red = grey;
    red.id = 2;
    red.name = RtStr("red");
    red.newDiffuseAttr()->red = 1;
    m.addMaterial(red);
    return m;
}

// Adds one polygon with plain or effect-carrying vertices. The material id is not checked here,
// which lets a test pass one that names no material.
void addPolygon(RaModel& m, int bodyId, int materialId, const std::vector<RaVertex>& vs)
{
    RaPolygon p;
    p.bodyId = bodyId;
    p.materialId = materialId;
    RtDArray<RaVertex> a;
    for (const RaVertex& v : vs)
        a.append(v);
    p.setVertices(a);
    m.addPolygon(bodyId, p);
}

std::string written(const RaModelData& d)
{
    std::ostringstream os;
    d.write(os);
    return os.str();
}

// The 1-based indices of every element of one list, one vector each.
std::vector<std::vector<int>> elements(const RaMDIndexList& l)
{
    // The starts array holds the beginning of each element and one closing end, so n elements need
    // n + 1 entries. Starts of 0 and 4 over four indices give a single element made of indices 0
    // to 3; an empty list gives none.
    std::vector<std::vector<int>> out;
    for (int k = 0; k + 1 < l.starts.count; ++k)
        out.emplace_back(l.indices.data + l.starts[k], l.indices.data + l.starts[k + 1]);
    return out;
}

// The geometry has to exist and have at least one material group, since the cursor's first item is
// read without a check.
const RaMDMaterialGroup* firstGroup(const RaModelData& d, int geometry)
{
    return RaListItem<RaMDMaterialGroup>(RtDLListReadCursor(d.geometries[geometry]->materialGroups));
}

TEST_F(RaModelDataFromModelTest, BodiesParentsFirstWithBlanksReplaced)
{
    // The ids are chosen so that plain id order would be wrong: body 1 is a child of body 3. The
    // roots are 2 and 3, which gives head, left arm and then left hand.
    RaModel m = baseModel();
    RtCoordSystem moved;
    moved.setTranslation(1, 2, 3);
    m.addBody(3, 0, "left arm", moved);
    m.addBody(1, 3, "left hand", RtCoordSystem());
    m.addBody(2, 0, "head", RtCoordSystem());
    addPolygon(m, 1, 1, {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)});
    m.lengthUnit = RtStr("METERS");
    m.lengthScale = 0.5f;
    m.combineVertexNormals = false;

    RaModelData d;
    d.convertFromModel(m, true);
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(d.bodies.count, 3);
    // Roots in id order, each followed by its tree.
    EXPECT_EQ(show(d.bodies[0]->name), "head");
    EXPECT_EQ(show(d.bodies[1]->name), "left_arm");
    // Bodies hanging on the reference body 0 get the parent name GLOBAL, and the reference body
    // itself is not among the three converted ones.
    EXPECT_EQ(show(d.bodies[1]->parentName), "GLOBAL");
    EXPECT_EQ(d.bodies[1]->id, 3);
    EXPECT_FALSE(d.bodies[1]->idUnset);
    EXPECT_EQ(d.bodies[1]->translation[2], 3);
    // A blank is not allowed in a name of the file, so it becomes an underscore, in the body's
    // name as well as in the parent and vertices names derived from it.
    EXPECT_EQ(show(d.bodies[2]->name), "left_hand");
    EXPECT_EQ(show(d.bodies[2]->parentName), "left_arm");
    EXPECT_EQ(show(d.lengthUnit), "METERS");
    EXPECT_EQ(d.lengthScale, 0.5f);
    EXPECT_FALSE(d.combineVertexNormals);
    ASSERT_EQ(d.materials.count, 2);
    EXPECT_EQ(show(d.materials[1]->name), "red");
    // Only the left hand has a polygon, so it alone gets a vertices set and a geometry.
    ASSERT_EQ(d.vertices.count, 1);
    EXPECT_EQ(show(d.vertices[0]->name), "left_hand_vertices");
    ASSERT_EQ(d.geometries.count, 1);
    EXPECT_EQ(show(d.geometries[0]->bodyName), "left_hand");
    EXPECT_EQ(show(d.geometries[0]->verticesName), "left_hand_vertices");
}

TEST_F(RaModelDataFromModelTest, VerticesAtEqualPositionsAreShared)
{
    // The square A B C D takes the indices 1 to 4. The strip B E C F adds just E and F as 5 and 6,
    // so it becomes 2 5 3 6. The red triangle adds no position, which leaves six in all.
    RaModel m = baseModel();
    m.addBody(1, 0, "a", RtCoordSystem());
    const RaVertex A = vertex(0, 0, 0), B = vertex(1, 0, 0), C = vertex(1, 1, 0), D = vertex(0, 1, 0),
                   E = vertex(2, 0, 0), F = vertex(2, 1, 0);
    // Only the square's use of A carries the effect. The red polygon uses the plain A at the same
    // position and has to share the index without adding or removing a weight.
    RaVertex flexed = A;
    flexed.addEffect(new RaVertexFlexEffect(0.5f));
    addPolygon(m, 1, 1, {flexed, B, C, D});
    RaTMesh strip;
    strip.bodyId = 1;
    strip.materialId = 1;
    for (const RaVertex& v : {B, E, C, F})
        strip.vertices.append(v);
    strip.swapFlags.resizeFill(4, 0);
    m.addTMesh(1, strip);
    addPolygon(m, 1, 2, {A, C, D});

    RaModelData d;
    d.convertFromModel(m, true);
    ASSERT_EQ(d.vertices.count, 1);
    const RaMDVertices& set = *d.vertices[0];
    ASSERT_EQ(set.coordinates.count, 6);
    EXPECT_EQ(set.coordinates[4].x, 2);  // the strip's new positions follow the square's corners
    EXPECT_EQ(set.coordinates[5].y, 1);
    // The shared corner keeps the effect of its first occurrence: a flex
    // effect of a root body flexes to the reference body.
    ASSERT_EQ(set.flexEffects.length(), 1);
    const RaMDFlexVEffects* flex = RaListItem<RaMDFlexVEffects>(RtDLListReadCursor(set.flexEffects));
    EXPECT_EQ(show(flex->bodyName), "ReferenceSystemZero");
    ASSERT_EQ(flex->weights.count, 1);
    // Vertex indices in the effects count from 1, like those of the elements.
    EXPECT_EQ(flex->weights[0].vertexIndex, 1);
    ASSERT_EQ(d.geometries.count, 1);
    const RaMDGeometry& g = *d.geometries[0];
    ASSERT_EQ(g.materialGroups.length(), 2);
    const RaMDMaterialGroup* grey = firstGroup(d, 0);
    EXPECT_EQ(show(grey->material), "grey");
    EXPECT_EQ(grey->lineWidth, 1);
    EXPECT_EQ(elements(grey->polygons), (std::vector<std::vector<int>>{{1, 2, 3, 4}}));
    EXPECT_EQ(elements(grey->triangleStrips), (std::vector<std::vector<int>>{{2, 5, 3, 6}}));

    // Without combining every occurrence is appended.
    RaModelData apart;
    apart.convertFromModel(m, false);
    // Four corners of the square, three of the red triangle and four of the strip make 11.
    EXPECT_EQ(apart.vertices[0]->coordinates.count, 11);
    RtDLListReadCursor redGroup(apart.geometries[0]->materialGroups);
    redGroup.next();
    // The indices 5 to 7 show that both polygons are collected before the strip, although the
    // strip was added to the model between them.
    EXPECT_EQ(elements(RaListItem<RaMDMaterialGroup>(redGroup)->polygons), (std::vector<std::vector<int>>{{5, 6, 7}}));
    // The conversion without combining must not leave the global flag switched off for later code.
    EXPECT_TRUE(RaCombineEqualVertices);
}

TEST_F(RaModelDataFromModelTest, TextureCoordinatesAndMaterialGroupOrder)
{
    RaModel m = baseModel();
    RaMaterial third;
    third.id = 3;
    third.name = RtStr("third");
    m.addMaterial(third);
    m.addBody(1, 0, "a", RtCoordSystem());
    RaTexturedPolygon tp;
    tp.bodyId = 1;
    tp.materialId = 2;
    RtDArray<RaVertex> vs;
    for (const RaVertex& v : {vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 1, 0), vertex(0, 1, 0)})
        vs.append(v);
    tp.setVertices(vs);
    RtDArray<RaTextureCoords> tc;
    // The fourth pair repeats the first, so three texture coordinates are stored and the corners
    // refer to them as 1, 2, 3 and 1.
    for (const RaTextureCoords& c : {RaTextureCoords(0, 0), RaTextureCoords(1, 0), RaTextureCoords(1, 1),
                                      RaTextureCoords(0, 0)})
        tc.append(c);
    tp.setTextureCoords(tc);
    m.addTexturedPolygon(1, tp);
    RaBone bone;
    bone.bodyId = 1;
    bone.materialId = 3;
    bone.end = RtPoint(0, 0, 1);
    m.addBone(bone);
    addPolygon(m, 1, 3, {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)});

    RaModelData d;
    d.convertFromModel(m, true);
    const RaMDGeometry& g = *d.geometries[0];
    ASSERT_EQ(g.textureCoords.count, 3);
    std::vector<std::string> groups;
    for (RtDLListReadCursor c(g.materialGroups); c.isValid(); c.next())
        groups.push_back(show(RaListItem<RaMDMaterialGroup>(c)->material));
    // The group of material 3 comes first, although its elements were added after the textured
    // polygon and its id is higher. The order of the groups therefore follows neither the order of
    // adding nor the material ids.
    EXPECT_EQ(groups, (std::vector<std::string>{"third", "red"}));
    const RaMDMaterialGroup* first = firstGroup(d, 0);
    ASSERT_EQ(first->bones.count, 1);
    EXPECT_EQ(first->bones[0].end.z, 1);
    RtDLListReadCursor second(g.materialGroups);
    second.next();
    const RaMDMaterialGroup* red = RaListItem<RaMDMaterialGroup>(second);
    ASSERT_EQ(red->texturedPolygons.pairs.count, 4);
    std::vector<int> texIndices;
    for (int i = 0; i < 4; ++i)
        texIndices.push_back(red->texturedPolygons.pairs[i].textureCoordIndex);
    EXPECT_EQ(texIndices, (std::vector<int>{1, 2, 3, 1}));
}

// Converting a whole model skips the geometry of a body without elements. A body with bones alone
// gets a geometry, but without a vertices set, so its vertices name stays null.
TEST_F(RaModelDataFromModelTest, BonesOnlyAndEmptyBodies)
{
    RaModel m = baseModel();
    m.addBody(1, 0, "bones", RtCoordSystem());
    m.addBody(2, 0, "empty", RtCoordSystem());
    RaBone bone;
    bone.bodyId = 1;
    bone.materialId = 1;
    m.addBone(bone);
    RaModelData d;
    d.convertFromModel(m, true);
    EXPECT_EQ(d.vertices.count, 0);
    ASSERT_EQ(d.geometries.count, 1);
    EXPECT_EQ(show(d.geometries[0]->bodyName), "bones");
    EXPECT_TRUE(d.geometries[0]->verticesName.isNull());
}

TEST_F(RaModelDataFromModelTest, FlexAndBlendEffects)
{
    RaModel m = baseModel();
    m.addBody(1, 0, "root", RtCoordSystem());
    m.addBody(2, 1, "arm", RtCoordSystem());
    m.addBody(3, 0, "other", RtCoordSystem());
    RaMDSliderGroup face;
    face.name = RtStr("face");
    RtDArray<RtStr> names;
    names.append(RtStr("smile"));
    face.setSliderNames(names);
    RtDArray<RaMDSliderGroup*> groups;
    groups.append(&face);
    m.setSliderGroups(groups);
    RaVertex a = vertex(0, 0, 0), b = vertex(1, 0, 0), c = vertex(0, 1, 0);
    // A plain flex effect refers to the parent of the vertex's body, here root. The second kind
    // names its body by id, here 3, which is other.
    a.addEffect(new RaVertexFlexEffect(0.25f));
    a.addEffect(new RaVertexFlex2Effect(0.5f, 3));
    b.addEffect(new RaVertexFlex2Effect(0.75f, 3));
    b.addEffect(new RaVertexBlendEffect(1, 2, 3, RtStr("face"), RtStr("smile")));
    // Neither of these two can be written: the group face has no slider frown, and there is no
    // group called body.
    c.addEffect(new RaVertexBlendEffect(1, 1, 1, RtStr("face"), RtStr("frown")));
    c.addEffect(new RaVertexBlendEffect(1, 1, 1, RtStr("body"), RtStr("smile")));
    addPolygon(m, 2, 1, {a, b, c});

    RaModelData d;
    d.convertFromModel(m, true);
    // Blend effects the reader would refuse go with a warning; the set stays.
    EXPECT_EQ(chain(), std::vector<std::string>{"W:2 blend effects of body \"arm\" name a slider that no slider "
                                                "group has; they are left out."});
    ASSERT_EQ(d.vertices.count, 1);
    const RaMDVertices& set = *d.vertices[0];
    std::vector<std::string> flexBodies;
    std::vector<size_t> weightCounts;
    for (RtDLListReadCursor k(set.flexEffects); k.isValid(); k.next()) {
        flexBodies.push_back(show(RaListItem<RaMDFlexVEffects>(k)->bodyName));
        weightCounts.push_back(size_t(RaListItem<RaMDFlexVEffects>(k)->weights.count));
    }
    EXPECT_EQ(flexBodies, (std::vector<std::string>{"root", "other"}));
    // Only a flexes to root, while a and b both flex to other: one weight and two weights.
    EXPECT_EQ(weightCounts, (std::vector<size_t>{1, 2}));
    ASSERT_EQ(set.blendEffects.count, 1);
    EXPECT_EQ(show(set.blendEffects[0]->sliderGroup), "face");
    // The slider index is the position in the group's list and counts from 0, whereas the vertex
    // index below counts from 1; b is the second vertex and so 2.
    EXPECT_EQ(set.blendEffects[0]->sliderIndex, 0);
    ASSERT_EQ(set.blendEffects[0]->vectors.count, 1);
    EXPECT_EQ(set.blendEffects[0]->vectors[0].vertexIndex, 2);
    EXPECT_EQ(d.sliderGroups.count, 1);
}

// Models may hold names twice, which the file format refuses, so the conversion numbers them. The
// second arm cannot become arm_2, as a later body already has that name, and gets arm_3. The
// second grey becomes grey_2. References by id have to end up with the new names.
TEST_F(RaModelDataFromModelTest, NamesTheReaderWouldRefuse)
{
    RaModel m = baseModel();
    RaMaterial again;
    again.id = 7;
    again.name = RtStr("grey");
    m.addMaterial(again);
    m.addBody(1, 0, "arm", RtCoordSystem());
    m.addBody(2, 1, "arm", RtCoordSystem());
    m.addBody(3, 0, "arm_2", RtCoordSystem());
    RaVertex a = vertex(0, 0, 0);
    // The effect names body 2, so the text has to mention it under its new name, arm_3.
    a.addEffect(new RaVertexFlex2Effect(0.5f, 2));
    addPolygon(m, 1, 7, {a, vertex(1, 0, 0), vertex(0, 1, 0)});
    addPolygon(m, 2, 1, {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)});
    // An element whose material names none is left out, with a warning.
    addPolygon(m, 2, 9, {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)});

    RaModelData d;
    d.convertFromModel(m, true);
    // The warning uses the new name of the body, the one found in the converted data. The body's
    // other polygon is kept.
    EXPECT_EQ(chain(), std::vector<std::string>{"W:1 elements of body \"arm_3\" use the material id 9, which names "
                                                "no material; they are left out."});
    std::vector<std::string> bodies, materials;
    for (int i = 0; i < d.bodies.count; ++i)
        bodies.push_back(show(d.bodies[i]->name));
    for (int i = 0; i < d.materials.count; ++i)
        materials.push_back(show(d.materials[i]->name));
    // The child of the first arm follows its parent directly, before the next root.
    EXPECT_EQ(bodies, (std::vector<std::string>{"arm", "arm_3", "arm_2"}));
    EXPECT_EQ(show(d.bodies[1]->parentName), "arm");
    EXPECT_EQ(materials, (std::vector<std::string>{"grey", "red", "grey_2"}));
    const std::string text = written(d);
    EXPECT_NE(text.find("BODY: arm\n  VERTICES: arm_vertices\n  MATERIAL_GROUP {\n    MATERIAL: grey_2\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("BODY: arm_3\n  VERTICES: arm_3_vertices\n  MATERIAL_GROUP {\n    MATERIAL: grey\n"),
              std::string::npos);
    EXPECT_NE(text.find("FLEX {\n      BODY: arm_3\n"), std::string::npos);
    // Clears the expected warning, so that the chain after reading back holds only what the reader
    // reports.
    RtGlobalStatus.clear();
    std::istringstream in(text);
    RaModelData back;
    back.read(in, RtStr("."), false);
    EXPECT_TRUE(chain().empty());

    // A name no file can hold fails the conversion.
    RaModel bad = baseModel();
    // A tab is not replaced like a blank: the conversion stops with an error that shows the name
    // unchanged.
    bad.addBody(1, 0, "t\tab", RtCoordSystem());
    RaModelData none;
    none.convertFromModel(bad, true);
    EXPECT_EQ(chain(), std::vector<std::string>{"Body name \"t\tab\" has invalid characters."});
}

TEST_F(RaModelDataFromModelTest, OneBodyAtATime)
{
    RaModel m = baseModel();
    m.addBody(1, 0, "root", RtCoordSystem());
    m.addBody(2, 1, "arm", RtCoordSystem());
    addPolygon(m, 2, 2, {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)});
    RaModelData d;
    // Converted child first, and the bodies stay in the order of the calls. The parent's name is
    // taken from the model, so root need not have been converted yet.
    d.convertBodyFromModel(m, 2, true);
    d.convertBodyFromModel(m, 1, true);
    ASSERT_EQ(d.bodies.count, 2);
    EXPECT_EQ(show(d.bodies[0]->name), "arm");
    EXPECT_EQ(show(d.bodies[0]->parentName), "root");
    // Just the material that the body's elements use is taken over; grey is left behind, unlike in
    // the conversion of a whole model.
    ASSERT_EQ(d.materials.count, 1);
    EXPECT_EQ(show(d.materials[0]->name), "red");
    EXPECT_EQ(d.vertices.count, 1);
    // A body without elements still gets its (empty) geometry section.
    EXPECT_EQ(d.geometries.count, 2);
}

TEST(RaMDVertexCollectorTest, IndicesOfPositions)
{
    RaMDVertexCollector c;
    // The collector counts from 0, while the indices in the model data count from 1.
    EXPECT_EQ(c.add(vertex(1, 2, 3)), 0);
    EXPECT_EQ(c.add(vertex(1, 2, 4)), 1);
    EXPECT_EQ(c.add(vertex(1, 2, 3)), 0);
    // Negative and positive zero compare equal, so the lookup of 0, 0, 0 below has to find this
    // entry. Any lookup by bit pattern or text would miss it.
    EXPECT_EQ(c.add(vertex(-0.0f, 0, 0)), 2);
    EXPECT_EQ(c.indexOf(RtPoint(0, 0, 0)), 2);
    // An unknown position gives -1 and is not added, as the unchanged count of 3 confirms.
    EXPECT_EQ(c.indexOf(RtPoint(9, 9, 9)), -1);
    EXPECT_EQ(c.count(), 3);

    // Past the few positions it looks up in a list: the same answers, with
    // combining on and off.
    for (const bool combine : {true, false}) {
        // The collector follows this global flag, so it is set before the collector is made and
        // filled.
        RaCombineEqualVertices = combine;
        RaMDVertexCollector many;
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(many.add(vertex(float(i), 0, 1)), i);
        // Steps of 7 from 0 to 98 repeat 15 positions. Combined, the count stays at 100; apart, it
        // grows to 115.
        for (int i = 0; i < 100; i += 7) {
            const int index = many.add(vertex(float(i), 0, 1));
            // Without combining, each repeat is appended, so its index is that of the last entry.
            EXPECT_EQ(index, combine ? i : many.count() - 1) << i;
            // Even when a position is held twice, the lookup returns its first occurrence.
            EXPECT_EQ(many.indexOf(RtPoint(float(i), 0, 1)), i);
        }
        EXPECT_EQ(many.indexOf(RtPoint(0, 0, 2)), -1);
        EXPECT_EQ(many.count(), combine ? 100 : 115);
    }
    // The loop ends with combining off, so the flag is set back for the tests that run later in
    // the same process.
    RaCombineEqualVertices = true;
}

}  // namespace
