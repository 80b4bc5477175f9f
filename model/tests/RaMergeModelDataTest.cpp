/*
 * Exercises RaMergeModelData, which merges a sub-model into another model under a body id offset
 * and a name suffix. Small helpers build the models from bodies, materials and geometries, and
 * flatten the result into lists of strings that are compared whole, order included. The tests
 * cover when a material is shared or renamed, how body names and the references to them change
 * together, and what is left in the target after an error. Errors are read from the global status
 * chain, so the looping tests clear it before each merge.
 */
#include "model/RaMergeModelData.h"

#include <gtest/gtest.h>

#include "model/RaOwnedList.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RtTest::show;

class RaMergeModelDataTest : public RaTest::StatusTest {};

// A negative id leaves the body without one: idUnset is cleared only when an id is stored, and the
// merge tells the two kinds of body apart by that flag.
void addBody(RaModelData& d, const char* name, int id = -1, const char* parent = "GLOBAL")
{
    RaMDBody b;
    b.name = RtStr(name);
    b.parentName = RtStr(parent);
    if (id >= 0) {
        b.id = id;
        b.idUnset = false;
    }
    d.addBody(b);
}

// Red is the one part of the look that varies, so in these tests two materials look the same
// exactly when their red values are equal.
void addMaterial(RaModelData& d, const char* name, float red)
{
    RaMDMaterial m;
    m.name = RtStr(name);
    m.diffuse = {red, 0, 0, false};
    d.addMaterial(m);
}

// A geometry of the body with one material group per material named.
void addGeometry(RaModelData& d, const char* body, const std::vector<const char*>& materials)
{
    RaMDGeometry g;
    g.bodyName = RtStr(body);
    // The geometry refers to its vertices by name, so the RaMDVertices added below must carry the
    // same string. Body "arm" gives "arm_vertices".
    g.verticesName = RtStr(body) + "_vertices";
    for (const char* m : materials) {
        RaMDMaterialGroup* group = new RaMDMaterialGroup;
        group->material = RtStr(m);
        group->polygons.indices.append(1);
        group->polygons.starts.append(1);
        g.materialGroups.append(group);
    }
    d.addGeometry(g);
    RaMDVertices v;
    v.name = g.verticesName;
    v.coordinates.append(RtPoint(0, 0, 0));
    d.addVertices(v);
}

// Names come in model order, so comparing the list also checks where the merge put each new
// material.
std::vector<std::string> materialNames(const RaModelData& d)
{
    std::vector<std::string> names;
    for (int i = 0; i < d.materials.count; ++i)
        names.push_back(show(d.materials[i]->name));
    return names;
}

// "body:material" for every material group of every geometry.
std::vector<std::string> groups(const RaModelData& d)
{
    std::vector<std::string> out;
    for (int i = 0; i < d.geometries.count; ++i)
        for (RtDLListReadCursor c(d.geometries[i]->materialGroups); c.isValid(); c.next())
            out.push_back(show(d.geometries[i]->bodyName) + ":" + show(RaListItem<RaMDMaterialGroup>(c)->material));
    return out;
}

TEST_F(RaMergeModelDataTest, MaterialsAreSharedOrAddedUnderFreeNames)
{
    struct Case {
        const char* suffix;
        std::vector<std::pair<const char*, float>> into, sub;
        std::vector<std::string> names;   // into's materials afterwards
        std::vector<std::string> groups;  // the sub-model's geometry afterwards
    } cases[] = {
        // The same look under the same name is shared.
        {"", {{"skin", 0.5f}}, {{"skin", 0.5f}}, {"skin"}, {"arm:skin"}},
        // The same look under another name is added.
        {"", {{"flesh", 0.5f}}, {{"skin", 0.5f}}, {"flesh", "skin"}, {"arm:skin"}},
        {"_b", {{"skin", 0.1f}}, {{"skin", 0.5f}}, {"skin", "skin_b"}, {"arm:skin_b"}},
        {"", {{"skin", 0.1f}}, {{"skin", 0.5f}}, {"skin", "skin_2"}, {"arm:skin_2"}},
        {"", {{"skin", 0.1f}, {"skin_2", 0.2f}}, {{"skin", 0.5f}}, {"skin", "skin_2", "skin_3"}, {"arm:skin_3"}},
        {"_b", {{"skin", 0.1f}, {"skin_b", 0.2f}}, {{"skin", 0.5f}}, {"skin", "skin_b", "skin_b_2"},
         {"arm:skin_b_2"}},
        // Suffixed only on a clash.
        {"_b", {{"hair", 0.1f}}, {{"skin", 0.5f}}, {"hair", "skin"}, {"arm:skin"}},
        // The sub-model has the suffixed name itself.
        {"_b", {{"skin", 0.1f}}, {{"skin", 0.5f}, {"skin_b", 0.6f}}, {"skin", "skin_b_2", "skin_b"},
         {"arm:skin_b_2", "arm:skin_b"}},
        // A new name the sub-model still uses is passed over, so that its
        // geometry stays on its own material.
        {"", {{"skin", 0.1f}}, {{"skin", 0.5f}, {"skin_2", 0.6f}}, {"skin", "skin_3", "skin_2"},
         {"arm:skin_3", "arm:skin_2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.names));
        RtGlobalStatus.clear();
        RaModelData into, sub;
        for (const auto& m : c.into)
            addMaterial(into, m.first, m.second);
        std::vector<const char*> used;
        for (const auto& m : c.sub) {
            // Every material of the sub-model also gets a group in its geometry, in the same
            // order. The group names afterwards show which target material each one was led to.
            addMaterial(sub, m.first, m.second);
            used.push_back(m.first);
        }
        addBody(sub, "arm");
        addGeometry(sub, "arm", used);
        RaMergeModelData(into, sub, 0, c.suffix);
        EXPECT_TRUE(chain().empty());
        EXPECT_EQ(materialNames(into), c.names);
        std::vector<std::string> expected;
        // The table leaves the body suffix out of the group names. It is put in here after the
        // three letters of "arm", so with "_b" the entry "arm:skin_b" becomes "arm_b:skin_b". The
        // body name gets its suffix even when the material is shared or its name was free.
        for (const std::string& g : c.groups)
            expected.push_back(g.substr(0, 3) + c.suffix + g.substr(3));
        EXPECT_EQ(groups(into), expected);
        // The caller's sub-model is untouched.
        EXPECT_EQ(show(sub.materials[0]->name), c.sub[0].first);
        EXPECT_EQ(show(sub.bodies[0]->name), "arm");
    }
}

TEST_F(RaMergeModelDataTest, BodiesAreRenumberedAndRenamed)
{
    RaModelData into, sub;
    addBody(into, "root", 1);
    addBody(sub, "hand", 5);
    addBody(sub, "finger", -1, "hand");
    // No materials are named, so the geometry has no groups and the test looks at names alone. The
    // call also adds the vertices that the flex effect below is attached to.
    addGeometry(sub, "finger", {});
    RaMDFlexVEffects flex;
    // The effect names a body other than the geometry's own, so its renaming is checked apart from
    // that of the geometry.
    flex.bodyName = RtStr("hand");
    sub.vertices[0]->appendFlexEffect(flex);
    RaMDSliderGroup sliders;
    sliders.name = RtStr("grip");
    sub.addSliderGroup(sliders);

    // The offset is added to ids that are set, 5 + 100 = 105, while a body without an id stays
    // without one.
    RaMergeModelData(into, sub, 100, "_b");
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(into.bodies.count, 3);
    EXPECT_EQ(show(into.bodies[1]->name), "hand_b");
    EXPECT_EQ(into.bodies[1]->id, 105);
    EXPECT_EQ(show(into.bodies[2]->name), "finger_b");
    EXPECT_TRUE(into.bodies[2]->idUnset);
    EXPECT_EQ(show(into.bodies[2]->parentName), "hand_b");
    ASSERT_EQ(into.geometries.count, 1);
    EXPECT_EQ(show(into.geometries[0]->bodyName), "finger_b");
    // The suffix goes in after the body name and not at the end: "finger_vertices" becomes
    // "finger_b_vertices". The vertices must be renamed the same way, or the geometry would no
    // longer find them.
    EXPECT_EQ(show(into.geometries[0]->verticesName), "finger_b_vertices");
    ASSERT_EQ(into.vertices.count, 1);
    EXPECT_EQ(show(into.vertices[0]->name), "finger_b_vertices");
    EXPECT_EQ(show(RaListItem<RaMDFlexVEffects>(RtDLListReadCursor(into.vertices[0]->flexEffects))->bodyName),
              "hand_b");
    ASSERT_EQ(into.sliderGroups.count, 1);
    EXPECT_EQ(sub.bodies[0]->id, 5);
}

TEST_F(RaMergeModelDataTest, ClashesAddNothingButMaterials)
{
    struct Case {
        const char* suffix;
        int intoId;
        const char* message;
    } cases[] = {
        {"_b", 105, "Duplicate body id 105."},
        // After an id clash the names are not tested.
        {"", 105, "Duplicate body id 105."},
        {"", 7, "Duplicate body name hand."},
        {"_b", 7, nullptr},
    };
    // The sub-model's "hand" has id 5, so with the offset of 100 it lands on 105. An intoId of 105
    // therefore clashes and 7 does not, which leaves the name as the only possible clash.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intoId);
        RtGlobalStatus.clear();
        RaModelData into, sub;
        addBody(into, "hand", c.intoId);
        addBody(into, "free");  // unset ids never clash
        addBody(sub, "hand", 5);
        addBody(sub, "other");
        addMaterial(sub, "skin", 0.5f);
        addGeometry(sub, "hand", {"skin"});
        RaMergeModelData(into, sub, 100, c.suffix);
        EXPECT_EQ(chain(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(materialNames(into), std::vector<std::string>{"skin"});
        // The target starts with two bodies and gains both of the sub-model's or neither. The
        // geometry and its vertices likewise arrive only when no body clashes, although the
        // material is there in each case.
        EXPECT_EQ(into.bodies.count, c.message ? 2 : 4);
        EXPECT_EQ(into.geometries.count, c.message ? 0 : 1);
        EXPECT_EQ(into.vertices.count, c.message ? 0 : 1);
    }

    // An error already on the chain stops the merge after the materials.
    RtGlobalStatus.clear();
    // The merge is expected to leave this message alone on the chain and add none of its own.
    RtGlobalError("Earlier.");
    RaModelData into, sub;
    addBody(sub, "hand", 5);
    addMaterial(sub, "skin", 0.5f);
    RaMergeModelData(into, sub, 0, nullptr);
    EXPECT_EQ(chain(), std::vector<std::string>{"Earlier."});
    EXPECT_EQ(into.materials.count, 1);
    EXPECT_EQ(into.bodies.count, 0);

    // An offset that would run an id past the int range.
    RtGlobalStatus.clear();
    RaModelData big;
    addBody(big, "far", 2147483600);
    // 2147483600 + 100 is 53 more than the largest 32-bit int, 2147483647, so the sum has to be
    // tested without overflowing. The target still holds the material from the merge above, but no
    // body.
    RaMergeModelData(into, big, 100, "");
    EXPECT_EQ(chain(), std::vector<std::string>{"Body id 2147483600 with the offset 100 is out of range."});
    EXPECT_EQ(into.bodies.count, 0);
}

}  // namespace
