/*
 * Takes one small model out to model data, to plain and gzipped files, to the v1 model and to
 * linked body objects, and checks what comes back. The fixture builds it from sampleData and then
 * puts blanks into a body name and a material name, so that the writers have names to convert.
 * Loads and saves are judged through the shared RtGlobalStatus, so it has to be empty before a
 * step whose outcome is read from it. The failure tests also check what a failed load leaves in
 * the model and what a failed save leaves on disk.
 */
#include "animgraphics/RagModel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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
#include "model/RaBone.h"
#include "model/RaModel.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"

namespace {

using RagTest::addPolygons;
using RagTest::mdBody;
using RagTest::mdMaterial;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// "left arm" with a triangle of material "red plastic" and a bone, its
// vertices flexing towards its parent "torso" and towards "head", one
// driven by slider "smile"; "hand" under "left arm".
RaModelData sampleData()
{
    RaModelData data;
    data.addMaterial(mdMaterial("red_plastic"));
    data.addSliderGroup(RagTest::modelGroup("face", {"smile", "frown"}));
    data.addBody(mdBody("torso", "GLOBAL", 1, RtPoint(0, 1, 0)));
    data.addBody(mdBody("head", "torso", 2, RtPoint(0, 2, 0), RtPoint(0.1f, 0.2f, 0.3f)));
    data.addBody(mdBody("left_arm", "torso", 3, RtPoint(1, 0, 0)));
    data.addBody(mdBody("hand", "left_arm", 4));
    // Polygon corners count the points from 1, so {2, 4, 3} takes the second, fourth and third.
    // This is the sole addPolygons call, which is why index 0 of geometries and vertices below
    // means "left_arm".
    addPolygons(data, "left_arm", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{1, 2, 3}, {2, 4, 3}},
                "red_plastic");
    RaMDMaterialGroup bones;
    bones.material = RtStr("red_plastic");
    bones.bones.append(RaMDBone{RtPoint(0, 0, 0), RtPoint(2, 0, 0)});
    // The bone comes in a material group of its own, though its material is that of the polygons.
    // Once the data has passed through the model, bones and polygons are expected together in one
    // group.
    data.geometries[0]->addMaterialGroup(bones);
    RaMDVertices& v = *data.vertices[0];
    RaMDFlexVEffects toParent;
    // A flex towards the body's own parent is loaded as a Flex effect, one towards another body as
    // Flex2. The model gets one of each here, and the round trip counts them separately.
    toParent.bodyName = RtStr("torso");
    toParent.weights.append(RaMDFlexVEffects::Weight{0.25f, 2});
    v.appendFlexEffect(toParent);
    RaMDFlexVEffects toHead;
    toHead.bodyName = RtStr("head");
    toHead.weights.append(RaMDFlexVEffects::Weight{0.5f, 4});
    v.appendFlexEffect(toHead);
    RaMDBlendVEffects blend;
    blend.sliderGroup = RtStr("face");
    blend.sliderIndex = 1;
    // The last number is the vertex index, again counted from 1; the three before it are the
    // vector.
    blend.vectors.append(RaMDBlendVEffects::Vector{0, 0, 1, 3});
    v.addBlendEffect(blend);
    return data;
}

class RagModelFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The status is global to the process, so records left by an earlier test would fail the
        // check after the build.
        RtGlobalStatus.clear();
        ASSERT_TRUE(dir.ok());
        model.buildFromModelData(sampleData());
        ASSERT_FALSE(RtGlobalStatus.hasRecords());
        // Names with blanks, as a v1 model can have them.
        model.bodyByName("left_arm")->name_ = RtStr("left arm");
        // Both names change only after the build, because sampleData refers to them with
        // underscores. Material ids start at 1, so this is the first material.
        model.material(1)->name = RtStr("red plastic");
    }
    void TearDown() override
    {
        RtGlobalStatus.clear();
    }

    // Gives the text of an uncompressed save without touching the disk, by the same step through
    // model data. The gzip test compares its unpacked file with this.
    std::string written(bool bodiesOnly = false)
    {
        RaModelData data;
        model.toModelData(data, bodiesOnly);
        std::ostringstream out;
        data.write(out);
        return out.str();
    }

    RtTest::TempDir dir{"ragmodel"};
    RagModel model;
};

// Counts the effects of one kind over all vertices of the body; each comparison adds 1 or 0.
int flexCount(const RagBody* b, int kind)
{
    int n = 0;
    for (int i = 0; i < b->vertices.count; ++i)
        for (int k = 0; k < b->vertices[i]->effects.count; ++k)
            n += b->vertices[i]->effects[k]->kind == kind;
    return n;
}

}  // namespace

TEST_F(RagModelFile, BlanksInNamesBecomeUnderscoresEverywhere)
{
    RaModelData data;
    model.toModelData(data, false);
    EXPECT_TRUE(data.lengthUnit == "INCHES");
    EXPECT_TRUE(data.angleUnit == "RADIANS");
    // The root is not written as a body: the four records are the sample's own, and the topmost
    // names GLOBAL as its parent.
    ASSERT_EQ(data.bodies.count, 4);
    // Depth first from the root's children.
    EXPECT_TRUE(data.bodies[0]->name == "torso");
    EXPECT_TRUE(data.bodies[0]->parentName == "GLOBAL");
    EXPECT_TRUE(data.bodies[1]->name == "head");
    EXPECT_TRUE(data.bodies[2]->name == "left_arm");
    EXPECT_TRUE(data.bodies[3]->parentName == "left_arm");
    EXPECT_EQ(data.bodies[2]->id, 3);
    EXPECT_NEAR(data.bodies[1]->rotation[2], 0.3f, 1e-5f);
    EXPECT_EQ(data.bodies[1]->translation[1], 2.0f);
    ASSERT_EQ(data.materials.count, 1);
    EXPECT_TRUE(data.materials[0]->name == "red_plastic");
    ASSERT_EQ(data.sliderGroups.count, 1);

    ASSERT_EQ(data.vertices.count, 1);
    const RaMDVertices& v = *data.vertices[0];
    // The name is made from the converted body name, and the geometry record must carry the same
    // one, since that is its link to the vertices.
    EXPECT_TRUE(v.name == "left_arm_vertices");
    EXPECT_EQ(v.coordinates.count, 4);
    std::vector<std::string> flexBodies;
    for (RtDLListReadCursor c(v.flexEffects); c.isValid(); c.next())
        flexBodies.push_back(RaListItem<RaMDFlexVEffects>(c)->bodyName.c_str());
    EXPECT_THAT(flexBodies, ElementsAre("torso", "head"));
    ASSERT_EQ(v.blendEffects.count, 1);
    EXPECT_EQ(v.blendEffects[0]->sliderIndex, 1);
    // The index went in as 3 and comes out as 3, so it counts from 1 in the written data too.
    EXPECT_EQ(v.blendEffects[0]->vectors[0].vertexIndex, 3);

    ASSERT_EQ(data.geometries.count, 1);
    const RaMDGeometry& g = *data.geometries[0];
    EXPECT_TRUE(g.bodyName == "left_arm");
    EXPECT_TRUE(g.verticesName == "left_arm_vertices");
    ASSERT_EQ(g.materialGroups.count, 1);
    RtDLListReadCursor first(g.materialGroups);
    const RaMDMaterialGroup* group = RaListItem<RaMDMaterialGroup>(first);
    EXPECT_TRUE(group->material == "red_plastic");
    EXPECT_EQ(group->bones.count, 1);
    EXPECT_EQ(group->polygons.elementCount(), 2);
}

TEST_F(RagModelFile, BodiesOnlyWritesBodySectionsAlone)
{
    const std::string text = written(true);
    // This shows first that something was written, or the searches below would pass on an empty
    // text. They are case-sensitive, so lower-case names such as "head" cannot match a keyword.
    EXPECT_THAT(text, HasSubstr("BODY {"));
    for (const char* absent : {"MATERIAL", "SLIDER_GROUP", "VERTICES", "GEOMETRY"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST_F(RagModelFile, SavedModelLoadsBackTheSame)
{
    const std::string path = dir.file("m.mdl");
    model.saveFile(path.c_str());
    // The streamed message is evaluated only when the assertion fails, so index 0 is not read from
    // an empty list of messages.
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << RtTest::messages(RtGlobalStatus)[0];
    RagModel back;
    back.loadFile(path.c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << RtTest::messages(RtGlobalStatus)[0];

    // The loaded model knows the body by its underscore name; the blank is not restored.
    const RagBody* arm = back.bodyByName("left_arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->id(), 3);
    EXPECT_EQ(arm->parentId(), 1);
    EXPECT_EQ(back.bodyByName("hand")->parentId(), 3);
    EXPECT_EQ(arm->elementCount, 2);
    EXPECT_EQ(arm->bones.count, 1);
    EXPECT_EQ(flexCount(arm, Ra_VertexEffect::Flex), 1);
    EXPECT_EQ(flexCount(arm, Ra_VertexEffect::Flex2), 1);
    EXPECT_EQ(flexCount(arm, Ra_VertexEffect::Blend), 1);
    ASSERT_NE(arm->elements[0]->material, nullptr);
    EXPECT_TRUE(arm->elements[0]->material->name == "red_plastic");
    const RagBody* head = back.bodyByName("head");
    // "head" is the body with a rotation, so its whole matrix is compared. The tolerance allows
    // for angles and numbers passing through text.
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(head->localMatrix.m[k], model.bodyByName("head")->localMatrix.m[k], 1e-5f);
    EXPECT_EQ(back.sliderGroups.count, 1);
}

TEST_F(RagModelFile, CompressedSaveIsAGzipFile)
{
    const std::string path = dir.file("m.mdl.gz");
    // The name ending in .gz is what differs from the plain save.
    model.saveFile(path.c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    // The command goes through a shell, and the quotes keep the path one word.
    const std::string command = "gunzip -c '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    size_t n;
    // The buffer has no terminating zero, so the byte count goes to append. A count of 0 ends the
    // loop.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    // pclose gives the exit status of gunzip, so 0 also means that it accepted the file as gzip
    // data.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(text, written());
}

TEST_F(RagModelFile, BothVersionsLoadAndIncludesResolveFromABareName)
{
    // v1.30, as the v1 writer makes it.
    RaModel v1;
    model.toModel(v1);
    EXPECT_EQ(v1.polygons.size(), 2u);
    EXPECT_EQ(v1.bones.size(), 1u);
    // The v1 array is indexed by body id: entry 3 is the arm, whose parent is "torso" with id 1.
    EXPECT_EQ(v1.bodies[3]->parentId(), 1);
    {
        // The block closes the stream, and so flushes it, before the load opens the file.
        std::ofstream out(dir.file("old.mdl"));
        v1.write(out);
    }
    RagModel old;
    old.loadFile(dir.file("old.mdl").c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << RtTest::messages(RtGlobalStatus)[0];
    EXPECT_THAT(RtTest::readFile(dir.file("old.mdl")), HasSubstr("v1.30"));
    ASSERT_NE(old.bodyByName("hand"), nullptr);
    // The arm is looked up by id, which does not depend on how its name is spelled after the trip.
    ASSERT_NE(old.body(3), nullptr);
    EXPECT_EQ(old.body(3)->elementCount, 2);

    // v2.00 with an include found from the current directory.
    RaModelData part;
    // This body and "base" in the main file both have id 1. The include keeps them apart: 1 + 10
    // gives id 11, and "extra" with the suffix "_p" gives "extra_p".
    part.addBody(mdBody("extra", "GLOBAL", 1));
    part.save(dir.file("part.mdl").c_str());
    RtTest::writeFile(dir.file("main.mdl"),
                      "Ryn Graphic Model File\nv2.00\nBODY {\n  NAME: base\n  ID: 1\n  PARENT_NAME: GLOBAL\n"
                      "  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n}\n"
                      "INCLUDE {\n  FILE_NAME: part.mdl\n  BODY_ID_OFFSET: 10\n  BODY_NAME_SUFFIX: _p\n}\n");
    // The current directory belongs to the whole process, so it is remembered here and put back
    // right after the load. The load is checked only then, because a failing ASSERT leaves the
    // test at once.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    RagModel v2;
    v2.loadFile("main.mdl");
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << ::testing::PrintToString(RtTest::messages(RtGlobalStatus));
    EXPECT_NE(v2.bodyByName("base"), nullptr);
    ASSERT_NE(v2.bodyByName("extra_p"), nullptr);
    EXPECT_EQ(v2.bodyByName("extra_p")->id(), 11);
}

TEST_F(RagModelFile, FailedLoadsSayWhy)
{
    RtTest::writeFile(dir.file("text.mdl"), "Not a model\nv1.00\n");
    RtTest::writeFile(dir.file("broken.mdl"), "Ryn Graphic Model File\nv2.00\nBODY {\n  NAME: a\n}\n");
    // A plain open of a FIFO for reading waits until a writer appears, so a load that did this
    // would hang here instead of failing.
    ASSERT_EQ(mkfifo(dir.file("fifo.mdl").c_str(), 0600), 0);
    // cleared tells whether the target ends up empty. A wrong heading is refused while the old
    // model is still whole; broken.mdl has a good heading, so the old model is gone by the time
    // its body fails. A null newest stands for a reason that comes from the stream.
    struct Case {
        std::string path;
        bool cleared;
        const char* newest;
    } cases[] = {
        {dir.file("text.mdl"), false, "File is not a valid Ryn Graphic Model File."},
        {dir.file("broken.mdl"), true, "Unable to read \"%s\"."},
        {dir.file("missing.mdl"), false, nullptr},
        {dir.file("fifo.mdl"), false, nullptr},
    };
    for (const Case& c : cases) {
        RagModel target;
        // The target starts filled, so that a model kept and a model cleared can be told apart.
        target.buildFromModelData(sampleData());
        target.loadFile(c.path.c_str());
        ASSERT_TRUE(RtGlobalStatus.newestIsError()) << c.path;
        const std::vector<std::string> messages = RtTest::messages(RtGlobalStatus);
        if (c.newest) {
            char expected[1024];
            // A text without %s leaves the path argument unused, which snprintf allows.
            std::snprintf(expected, sizeof expected, c.newest, c.path.c_str());
            EXPECT_EQ(messages[0], expected);
        } else {
            // The stream's own reason, and nothing after it.
            EXPECT_EQ(messages[0].find("Unable to read"), std::string::npos) << messages[0];
        }
        EXPECT_EQ(target.isEmpty(), c.cleared) << c.path;
        // Without this the next case could pass on the error of the one before.
        RtGlobalStatus.clear();
    }
}

TEST_F(RagModelFile, FailedSaveKeepsTheOldFile)
{
    const std::string path = dir.file("keep.mdl");
    RtTest::writeFile(path, "old contents\n");
    {
        // The limit lives only for this save. The block ends it before the later saves, which are
        // to fail for other reasons.
        RtTest::FileSizeLimit limit(64);
        model.saveFile(path.c_str());
    }
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_EQ(RtTest::readFile(path), "old contents\n");
    RtGlobalStatus.clear();

    // A writer that gives up on a good stream: a stale error stops the
    // section writers after the first body.
    RtGlobalError("earlier failure");
    model.saveFile(path.c_str());
    EXPECT_EQ(RtTest::messages(RtGlobalStatus)[0], "Unable to write \"" + path + "\".");
    EXPECT_EQ(RtTest::readFile(path), "old contents\n");
    RtGlobalStatus.clear();

    // The save does not create missing directories, so not even the first part of the path may
    // exist afterwards.
    model.saveFile(dir.file("no/such/dir/m.mdl").c_str());
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_FALSE(RtTest::exists(dir.file("no")));
}

TEST_F(RagModelFile, BodyObjectsAreLinkedCopies)
{
    RtDArray<RaBodyObj*> nodes;
    // The array is indexed by body id, so four bodies and slot 0 make five entries. Parents point
    // into the same array, not back into the model.
    model.toBodyObjects(nodes);
    ASSERT_EQ(nodes.count, 5);
    ASSERT_NE(nodes[4], nullptr);
    EXPECT_TRUE(nodes[4]->name() == "hand");
    ASSERT_NE(nodes[4]->parent(), nullptr);
    EXPECT_EQ(nodes[4]->parent(), nodes[3]);
    EXPECT_EQ(nodes[1]->numChildren(), 2);
    // The caller owns the objects and deletes each one, parents before children; deleting a null
    // entry would do nothing.
    for (int i = 0; i < nodes.count; ++i)
        delete nodes[i];
}
