/*
 * Builds RaModelData values in memory and checks how they copy, look up, rename, prune and visit
 * their contents. The builders at the top return bodies, groups and geometries by value; the add
 * methods store copies, so a test can reuse or change its local object afterwards. Names tie the
 * parts together: a geometry refers to its body and vertex set by name, and a material group to
 * its material by name. Some tests append null pointers straight to the lists, because the code
 * under test has to cope with such entries.
 */
#include "model/RaModelData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/RaOwnedList.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RtTest::show;

// Keeps the order of the arguments, which matters to both setters of RaMDSliderGroup: one derives
// a sort order from it, the other takes names that are already sorted.
RtDArray<RtStr> names(std::initializer_list<const char*> texts)
{
    RtDArray<RtStr> out;
    for (const char* t : texts)
        out.append(RtStr(t));
    return out;
}

// Follows list order, so a comparison also catches a reordering. Entries are dereferenced
// unchecked, so the list must hold no null.
std::vector<std::string> materialNames(const RaModelData& d)
{
    std::vector<std::string> out;
    for (int i = 0; i < d.materials.count; ++i)
        out.push_back(show(d.materials[i]->name));
    return out;
}

RaMDMaterialGroup groupOf(const char* material)
{
    RaMDMaterialGroup g;
    g.material = material;
    return g;
}

// A null body or vertices argument gives a geometry without that name. The groups are allocated
// singly because materialGroups stores pointers.
RaMDGeometry geometryOf(const char* body, const char* vertices, std::initializer_list<const char*> materials)
{
    RaMDGeometry g;
    g.bodyName = body;
    g.verticesName = vertices;
    for (const char* m : materials)
        g.materialGroups.append(new RaMDMaterialGroup(groupOf(m)));
    return g;
}

// A negative id leaves idUnset true, so the body counts as having no id. Zero and up are stored as
// given ids and clear the flag.
RaMDBody bodyOf(const char* name, const char* parent, int id = -1)
{
    RaMDBody b;
    b.name = name;
    b.parentName = parent;
    if (id >= 0) {
        b.id = id;
        b.idUnset = false;
    }
    return b;
}

TEST(RaModelDataTest, DefaultsAndDeepCopies)
{
    RaModelData d;
    EXPECT_FALSE(d.bodiesExternal);
    EXPECT_FALSE(d.materialsExternal);
    EXPECT_EQ(show(d.lengthUnit), "INCHES");
    EXPECT_EQ(show(d.angleUnit), "RADIANS");
    EXPECT_EQ(d.lengthScale, 1.0f);
    EXPECT_EQ(d.angleScale, 1.0f);
    EXPECT_TRUE(d.combineVertexNormals);
    // The true argument makes includes count as content too; RemovingClosesGaps shows the two
    // answers differ when only an include is left.
    EXPECT_TRUE(d.isEmpty(true));

    RaMDBody unset;
    EXPECT_TRUE(unset.idUnset);
    EXPECT_EQ(unset.rotationOrder.count, 3);
    EXPECT_EQ(unset.rotationOrder[0], 3);
    unset.id = 5;  // an id the flag says is not there
    unset.name = "a";
    RaMDMaterial m;
    m.name = "skin";
    // The last member is the unset flag. A value flagged unset is expected to be back at its
    // default in the copy, so 0.5 here must read as 0 there, while ambient with the flag false
    // keeps its numbers.
    m.diffuse = {0.5f, 0.5f, 0.5f, true};
    m.ambient = {0.1f, 0.2f, 0.3f, false};
    m.shininess = {7, true};
    RaMDTexture t;
    t.name = "skin.tif";
    m.textures.append(t);
    RaMDVertices v;
    v.name = "a_vertices";
    v.coordinates.append(RtPoint(1, 2, 3));
    RaMDFlexVEffects flex;
    flex.bodyName = "b";
    flex.weights.append({0.5f, 1});
    v.appendFlexEffect(flex);
    v.blendEffects.append(new RaMDBlendVEffects);
    // Null entries must survive copying as nulls at the same index, neither dropped nor
    // dereferenced.
    v.blendEffects.append(nullptr);
    RaMDGeometry g = geometryOf("a", "a_vertices", {"skin"});
    g.materialGroups.append(nullptr);
    RaMDSliderGroup s;
    s.name = "faces";

    d.addBody(unset);
    d.addMaterial(m);
    d.addVertices(v);
    d.addGeometry(g);
    d.addSliderGroup(s);
    d.addInclude(RaMDInclude());
    d.lengthUnit = "METERS";
    d.bodiesExternal = true;
    // Appended directly, since addBody takes an object and cannot store a null.
    d.bodies.append(nullptr);

    RaModelData copy(d);
    EXPECT_TRUE(copy.bodiesExternal);
    EXPECT_EQ(show(copy.lengthUnit), "METERS");
    ASSERT_EQ(copy.bodies.count, 2);
    EXPECT_EQ(copy.bodies[1], nullptr);
    // The stray 5 has become 0: an id is carried over only together with a cleared idUnset.
    EXPECT_EQ(copy.bodies[0]->id, 0);
    EXPECT_TRUE(copy.bodies[0]->idUnset);
    const RaMDMaterial& cm = *copy.materials[0];
    EXPECT_TRUE(cm.diffuse.unset);
    EXPECT_EQ(cm.diffuse.r, 0.0f);
    EXPECT_FALSE(cm.ambient.unset);
    EXPECT_EQ(cm.ambient.b, 0.3f);
    EXPECT_EQ(cm.shininess.value, 0.0f);
    EXPECT_EQ(show(cm.textures[0].name), "skin.tif");
    EXPECT_EQ(cm.textures[0].unit, -1);
    const RaMDVertices& cv = *copy.vertices[0];
    ASSERT_EQ(cv.flexEffects.length(), 1);
    // The data of a list node is the address of the stored pointer, hence the cast to a pointer to
    // pointer and one dereference to reach the effect.
    const RaMDFlexVEffects* cf = *static_cast<RaMDFlexVEffects**>(cv.flexEffects.firstNode()->data);
    // Equal addresses would mean that both models share one effect, so a change or deletion
    // through one would reach the other.
    EXPECT_NE(cf, *static_cast<RaMDFlexVEffects**>(d.vertices[0]->flexEffects.firstNode()->data));
    EXPECT_EQ(show(cf->bodyName), "b");
    EXPECT_EQ(cv.blendEffects.count, 2);
    EXPECT_EQ(cv.blendEffects[1], nullptr);
    EXPECT_NE(cv.blendEffects[0], d.vertices[0]->blendEffects[0]);
    const RaMDGeometry& cg = *copy.geometries[0];
    EXPECT_EQ(cg.materialGroups.length(), 2);
    EXPECT_EQ(*static_cast<RaMDMaterialGroup**>(cg.materialGroups.lastNode()->data), nullptr);
    EXPECT_EQ(show(copy.includes[0]->bodyNameSuffix), "");

    // Assignment replaces everything and leaves the source alone.
    RaModelData other;
    // Gives the target a body of its own first. If assignment appended instead of replacing, the
    // count below would be 3, not 2.
    other.addBody(bodyOf("z", "y", 3));
    other = copy;
    EXPECT_EQ(other.bodies.count, 2);
    // Assigns the object to itself through a second name. An assignment that freed its lists
    // before copying would lose the geometry counted next.
    const RaModelData& sameOther = other;
    other = sameOther;
    EXPECT_EQ(other.geometries.count, 1);
    EXPECT_FALSE(other.isEmpty());
}

TEST(RaModelDataTest, Lookups)
{
    RaModelData d;
    d.addBody(bodyOf("unset", "root"));
    d.addBody(bodyOf("neg", "root", 0));
    // A negative id with the flag cleared. The maximum starts from 0, so -5 does not pull it
    // below.
    d.bodies[1]->id = -5;
    EXPECT_EQ(d.findBodyById(0), nullptr);  // an id never set is no id
    EXPECT_EQ(d.maxBodyId(), 0);
    d.addBody(bodyOf("arm", "root", 4));
    d.addBody(bodyOf("hand", "arm", 2));
    EXPECT_EQ(d.maxBodyId(), 4);
    EXPECT_EQ(show(d.findBodyById(2)->name), "hand");
    EXPECT_EQ(show(d.findBody(RtStr("arm"))->parentName), "root");
    EXPECT_EQ(d.findBody(RtStr()), nullptr);

    RtList<RaMDBody*> children;
    d.childBodies(RtStr("root"), children);
    // "unset", "neg" and "arm" name root as parent; "hand" hangs under arm and is not counted, so
    // the search goes one level deep.
    EXPECT_EQ(children.length(), 3);
    children.deleteAll();

    RaMDVertices unnamed;
    d.addVertices(unnamed);
    EXPECT_EQ(d.findVertices(RtStr()), nullptr);
    d.addGeometry(geometryOf("arm", "arm_vertices", {}));
    d.addGeometry(geometryOf(nullptr, nullptr, {}));
    d.addGeometry(geometryOf("arm", nullptr, {}));
    RtList<RaMDGeometry*> geometries;
    d.geometriesOfBody(geometries, RtStr("arm"));
    EXPECT_EQ(geometries.length(), 2);
    // Empties the result list and leaves the geometries in d, which the next call searches again.
    geometries.deleteAll();
    d.geometriesOfBody(geometries, RtStr());
    // One geometry has no body name, yet a null name must not match it. The same rule holds for
    // the unnamed vertex set above.
    EXPECT_EQ(geometries.length(), 0);

    RtDArray<RaMDSliderGroup*> groups;
    RaMDSliderGroup a, b;
    a.name = "a";
    b.name = "b";
    groups.append(nullptr);
    groups.append(&a);
    groups.append(&b);
    // The search passes over the leading null and returns the pointer held in the array, not a
    // copy.
    EXPECT_EQ(RaMDFindSliderGroup(groups, RtStr("b")), &b);
    EXPECT_EQ(RaMDFindSliderGroup(groups, RtStr("c")), nullptr);
}

TEST(RaModelDataTest, SlidersAreFoundThroughTheirOrder)
{
    RaMDSliderGroup read;
    read.setSortedSliderNames(names({"a", "b", "c"}));
    RaMDSliderGroup set;
    // sliderNames stays as given, and order lists its positions in sorted order. For c, a, b the
    // smallest name is at position 1, then 2, then 0, so order is 1, 2, 0.
    set.setSliderNames(names({"c", "a", "b"}));
    EXPECT_EQ(set.order.count, 3);
    EXPECT_EQ(set.order[0], 1);
    EXPECT_EQ(set.order[1], 2);
    EXPECT_EQ(set.order[2], 0);
    EXPECT_EQ(show(set.sliderNames[0]), "c");

    struct Case {
        const RaMDSliderGroup& group;
        const char* name;
        // The result is a position in sliderNames, not in order: "a" is second in set, so 1 is
        // expected although it sorts first. Missing names give -1, with probes that sort before
        // the first name and after the last.
        int index;
    } cases[] = {
        {read, "a", 0}, {read, "c", 2}, {read, "d", -1}, {read, "", -1},
        {set, "a", 1},  {set, "c", 0},  {set, "b", 2},   {set, "0", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.group.findSlider(RtStr(c.name)), c.index) << c.name;
    EXPECT_EQ(RaMDSliderGroup().findSlider(RtStr("a")), -1);

    RaModelData d;
    RtDArray<RaMDSliderGroup> two;
    two.append(set);
    two.append(read);
    d.addSliderGroup(read);
    // Replaces the group added just before, hence two groups and not three. The order array has to
    // come along with the names.
    d.setSliderGroups(two);
    ASSERT_EQ(d.sliderGroups.count, 2);
    EXPECT_EQ(d.sliderGroups[0]->order[0], 1);
}

TEST(RaModelDataTest, RenamingBodies)
{
    RaModelData d;
    d.addBody(bodyOf("arm", "torso"));
    d.addBody(bodyOf("hand", "arm"));
    d.addBody(bodyOf("torso", "root"));
    d.addGeometry(geometryOf("arm", "arm_vertices", {}));
    // Torso is not in the map, yet this name is rewritten as well: a geometry that has a vertices
    // name gets its body name plus "_vertices".
    d.addGeometry(geometryOf("torso", "body_pts", {}));
    d.addGeometry(geometryOf("hand", nullptr, {}));
    RaMDVertices v;
    v.name = "arm_vertices";
    RaMDFlexVEffects flex;
    flex.bodyName = "arm";
    v.appendFlexEffect(flex);
    d.addVertices(v);
    v.name = "body_pts";  // shorter than the suffix: it stays
    d.addVertices(v);
    // "_vertices" has 9 characters, so of these 10 only "x" is left. The map turns it into "y",
    // and the set becomes "y_vertices".
    v.name = "xyzarm_pts";  // the last 9 characters go, whatever they are
    d.addVertices(v);

    std::map<RtStr, RtStr> map{{RtStr("arm"), RtStr("left_arm")}, {RtStr("x"), RtStr("y")}};
    d.renameBodies(map);
    EXPECT_EQ(show(d.bodies[0]->name), "left_arm");
    EXPECT_EQ(show(d.bodies[1]->parentName), "left_arm");
    EXPECT_EQ(show(d.bodies[2]->name), "torso");
    EXPECT_EQ(show(d.geometries[0]->bodyName), "left_arm");
    EXPECT_EQ(show(d.geometries[0]->verticesName), "left_arm_vertices");
    EXPECT_EQ(show(d.geometries[1]->verticesName), "torso_vertices");
    // A geometry without a vertices name must not gain one from the renaming.
    EXPECT_TRUE(d.geometries[2]->verticesName.isNull());
    EXPECT_EQ(show(d.vertices[0]->name), "left_arm_vertices");
    const RaMDFlexVEffects* f = *static_cast<RaMDFlexVEffects**>(d.vertices[0]->flexEffects.firstNode()->data);
    EXPECT_EQ(show(f->bodyName), "left_arm");
    EXPECT_EQ(show(d.vertices[1]->name), "body_pts");
    EXPECT_EQ(show(d.vertices[2]->name), "y_vertices");
}

TEST(RaModelDataTest, MaterialsByUse)
{
    RaModelData d;
    for (const char* name : {"skin", "bone", "cloth", "metal"}) {
        RaMDMaterial m;
        m.name = name;
        d.addMaterial(m);
    }
    d.addGeometry(geometryOf("a", nullptr, {"cloth", "skin", "cloth"}));
    d.addGeometry(geometryOf("b", nullptr, {"ghost", "skin"}));

    RtList<RtStr> used;
    // Names come in order of first use and once each. "ghost" is listed although no material has
    // that name, because the groups are read and not the material list.
    d.usedMaterialNames(used);
    std::vector<std::string> usedTexts;
    for (RtDLListReadCursor c(used); c.isValid(); c.next())
        usedTexts.push_back(show(*static_cast<RtStr*>(c.data())));
    EXPECT_EQ(usedTexts, (std::vector<std::string>{"cloth", "skin", "ghost"}));
    used.deleteAll();

    d.renameMaterial("ghost", "spirit");  // no material of that name, a group still follows
    d.renameMaterial("skin", "hide");
    EXPECT_EQ(materialNames(d), (std::vector<std::string>{"hide", "bone", "cloth", "metal"}));
    const RaMDMaterialGroup* first = *static_cast<RaMDMaterialGroup**>(d.geometries[1]->materialGroups.firstNode()->data);
    EXPECT_EQ(show(first->material), "spirit");

    d.removeUnusedMaterials();
    // Survival depends on the groups: "hide" stays because its groups were renamed with it, while
    // "bone" and "metal" have none. The remaining materials keep their order.
    EXPECT_EQ(materialNames(d), (std::vector<std::string>{"hide", "cloth"}));
}

TEST(RaModelDataTest, RemovingClosesGaps)
{
    RaModelData d;
    for (const char* name : {"a", "b", "a", "c"}) {
        RaMDVertices v;
        v.name = name;
        d.addVertices(v);
        d.addGeometry(geometryOf(name, nullptr, {}));
    }
    // Both sets named "a" go, not just the first, and the later ones move down so that no null is
    // left behind.
    d.removeVertices(RtStr("a"));
    ASSERT_EQ(d.vertices.count, 2);
    EXPECT_EQ(show(d.vertices[0]->name), "b");
    EXPECT_EQ(show(d.vertices[1]->name), "c");
    d.removeGeometries(RtStr("b"));
    ASSERT_EQ(d.geometries.count, 3);
    // With "b" gone the list is a, a, c, so index 1 holds the second "a".
    EXPECT_EQ(show(d.geometries[1]->bodyName), "a");

    d.addInclude(RaMDInclude());
    d.clearGeometry();
    EXPECT_EQ(d.geometries.count + d.vertices.count, 0);
    EXPECT_TRUE(d.isEmpty());
    EXPECT_FALSE(d.isEmpty(true));
    d.clearIncludes();
    EXPECT_TRUE(d.isEmpty(true));

    RaMDMaterialGroup g = groupOf("m");
    g.lineWidth = 3;
    g.polygons.indices.append(4);
    g.polygons.starts.append(1);
    g.bones.append(RaMDBone());
    g.clear();
    EXPECT_TRUE(g.material.isNull());
    EXPECT_EQ(g.lineWidth, 1);
    EXPECT_EQ(g.polygons.indices.count, 0);
    ASSERT_EQ(g.polygons.starts.count, 1);
    // An emptied index list still holds one start of 0. Starts are element boundaries, one more
    // than there are elements, and the first element begins at that 0.
    EXPECT_EQ(g.polygons.starts[0], 0u);
    EXPECT_EQ(g.bones.count, 0);
}

// Records the bodies and items it is shown.
struct Recorder : RaMDGeometryVisitor, RaMDVerticesVisitor, RaMDMaterialGroupVisitor {
    // The visitors dereference both arguments, so a null body or item handed to them would crash
    // the test.
    void visit(RaMDBody* b, RaMDGeometry* g) override { seen.push_back(show(b->name) + ":" + show(g->verticesName)); }
    void visit(RaMDBody* b, RaMDVertices* v) override { seen.push_back(show(b->name) + ":" + show(v->name)); }
    void visit(RaMDBody* b, RaMDMaterialGroup* g) override { seen.push_back(show(b->name) + ":" + show(g->material)); }
    std::vector<std::string> seen;
};

TEST(RaModelDataTest, VisitorsWalkTheGeometryOfEveryBody)
{
    RaModelData d;
    d.addBody(bodyOf("b", "r"));
    d.bodies.append(nullptr);
    d.addBody(bodyOf("a", "r"));
    d.addGeometry(geometryOf("a", "a_vertices", {"m1", "m2"}));
    d.addGeometry(geometryOf("b", "missing", {"m3"}));
    d.addGeometry(geometryOf("a", "a2", {}));
    d.geometries[0]->materialGroups.append(nullptr);
    RaMDVertices v;
    v.name = "a_vertices";
    d.addVertices(v);

    Recorder geometries, vertices, groups;
    // Recorder has three visitor bases, and the cast names the one meant.
    d.visitGeometries(static_cast<RaMDGeometryVisitor&>(geometries));
    d.visitVertices(static_cast<RaMDVerticesVisitor&>(vertices));
    d.visitMaterialGroups(static_cast<RaMDMaterialGroupVisitor&>(groups));
    // Bodies set the order, not geometries: b comes first although a geometry of a was added
    // before it. The null body is skipped.
    EXPECT_EQ(geometries.seen, (std::vector<std::string>{"b:missing", "a:a_vertices", "a:a2"}));
    // "missing" and "a2" name no existing vertex set, so those geometries bring no visit.
    EXPECT_EQ(vertices.seen, (std::vector<std::string>{"a:a_vertices"}));
    EXPECT_EQ(groups.seen, (std::vector<std::string>{"b:m3", "a:m1", "a:m2"}));
}

}  // namespace
