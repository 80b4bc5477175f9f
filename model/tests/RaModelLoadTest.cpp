// Reading, loading and saving model files of either version.
#include "model/RaModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "model/RaLine.h"
#include "model/RaMaterial.h"
#include "model/RaModelData.h"
#include "model/RaPolygon.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RaTest::written;
using RtTest::show;

class RaModelLoadTest : public RaTest::StatusTest {};

const std::string kSample = RT_TEST_DATA_DIR "/v1-sample.mdl";

// The caller passes the v as part of the version here, which lets a case try a wrong letter such
// as "V1.30".
std::string header(const char* version)
{
    return std::string("Ryn Graphic Model File\n") + version + "\n";
}

// A parent of 0 hangs the body from the reference body, which the reader adds itself and which
// needs no record.
std::string xRecord(const std::string& name, int id, int parent)
{
    return "   X\n " + name + "\n " + std::to_string(id) + "\n whatever\n " + std::to_string(parent) +
           "\n 1 0 0\n 0 1 0\n 0 0 1\n 0 0 0\n";
}

TEST_F(RaModelLoadTest, LoadsV1FilesPlainAndCompressed)
{
    RtTest::TempDir dir("RaModelLoadTest");
    ASSERT_TRUE(dir.ok());
    const std::string text = RtTest::readFile(kSample);
    const std::string packed = dir.file("sample.mdl.gz");
    // Packed by the gzip program, so loading is tested on a compressed file that save did not
    // make.
    ASSERT_EQ(std::system(("gzip -c '" + kSample + "' > '" + packed + "'").c_str()), 0);

    // The last path names a file that was never created: the directory holds only sample.mdl.gz,
    // and load has to find it when asked for sample.mdl.
    for (const std::string& path : {kSample, packed, dir.file("sample.mdl")}) {
        SCOPED_TRACE(path);
        RtGlobalStatus.clear();
        RaModel m;
        m.load(path.c_str());
        EXPECT_TRUE(chain().empty());
        EXPECT_FLOAT_EQ(m.fileVersion, 1.3f);
        EXPECT_EQ(written(m), text);
    }
    // The path form of read is load.
    RaModel m;
    m.read(packed.c_str());
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(written(m), text);
}

TEST_F(RaModelLoadTest, HeadersDecideTheVersion)
{
    const std::string notValid = "File is not a valid Ryn Graphic Model File.";
    // A version of 1.999 is still below 2.00 and so is read as v1 records. For a refused header
    // the check's own message comes first and the one from read follows.
    struct Case {
        std::string text;
        std::vector<std::string> messages;  // empty: read as v1
    } cases[] = {
        {header("v1.999") + xRecord("A", 1, 0), {}},
        {header("v0.90"), {"Unsupported datafile version 0.90. Application supports versions 1.00 to 2.00.", notValid}},
        {header("v2.01"), {"Unsupported datafile version 2.01. Application supports versions 1.00 to 2.00.", notValid}},
        {header("V1.30"), {"Version identifier not found.", notValid}},
        {"Ryn Graphic\nv1.30\n", {"Invalid datafile type.", notValid}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RtGlobalStatus.clear();
        RaModel m;
        std::istringstream in(c.text);
        m.read(in, RtStr("."));
        EXPECT_EQ(chain(), c.messages);
        // Only the first row is accepted, which is why the version and the body name can be fixed
        // values here.
        if (c.messages.empty()) {
            EXPECT_FLOAT_EQ(m.fileVersion, 1.999f);
            ASSERT_EQ(m.bodies.count, 2);
            EXPECT_EQ(show(m.bodies[1]->name()), "A");
        } else {
            EXPECT_TRUE(m.isEmpty());
        }
    }
}

TEST_F(RaModelLoadTest, AFailedReadLeavesAnEmptyModel)
{
    RtTest::TempDir dir("RaModelLoadTest");
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("bad.mdl");
    // Two good bodies stand before the unknown letter, so the failure comes when the model already
    // holds something new.
    RtTest::writeFile(path, header("v1.20") + xRecord("A", 1, 0) + xRecord("B", 2, 1) + "Q\n");

    RaModel m;
    // Loads the sample first so that there are also old materials and polygons, which the failed
    // load must not leave behind.
    m.load(kSample.c_str());
    m.combineVertexNormals = false;
    m.lengthUnit = RtStr("METERS");
    m.load(path.c_str());
    const std::vector<std::string> c = chain();
    ASSERT_GE(c.size(), 2u);
    // Searching backward from position 0 can match only at the start, so this tests for a prefix.
    // An exact comparison would fail because the report of body B follows the message.
    EXPECT_EQ(c.front().rfind("Unknown object type 'Q'.", 0), 0u) << c.front();
    EXPECT_EQ(c.back(), "Unable to read '" + path + "'.");
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.materials.length(), 0);
    EXPECT_TRUE(m.polygons.empty());
    // What the header set, the flag and the units stay.
    EXPECT_FLOAT_EQ(m.fileVersion, 1.2f);
    EXPECT_FALSE(m.combineVertexNormals);
    EXPECT_EQ(show(m.lengthUnit), "METERS");
}

// A vertex error ends the file: the element's message with the last good
// object, under the vertex reader's own messages; the element names a failed
// vertex only when the stream failed in it.
TEST_F(RaModelLoadTest, AVertexErrorEndsTheFile)
{
    RtTest::TempDir dir("RaModelLoadTest");
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("vertex.mdl");
    // As the writer writes it, so that the report shows it as it stands here.
    const std::string material = "M   1  grey\n3   0.500000   0.500000   0.500000\n0\n";
    const std::string unknown = "Unknown vertex effect type - 7.";
    // The rows with effect type 7 have a complete stream, so the vertex reader leaves one message.
    // The last two rows run out of text: one vertex has x and y but no z, the other has its six
    // numbers but no effect list, and there "Unable to read vertex." is added.
    struct Case {
        std::string records;
        std::vector<std::string> vertexMessages;
        const char* elementMessage;
    } cases[] = {
        {"F 1 1 3\n0 0 0 -1\n1 0 0 -1\n0 1 0 7 -1\n", {unknown}, "Unable to read polygon data."},
        {"SF 1 1 3\n0 0 0 -1\n1 0 0 7 -1\n0 1 0 -1\n", {unknown}, "Unable to read polygon data."},
        {"P 1 1 3\n0 0 0 0 0 -1\n1 0 1 0 0 -1\n0 1 0 1 0 7 -1\n", {unknown}, "Unable to read textured polygon data."},
        {"T 1 1 3\n0 0 0 0 -1\n1 1 0 0 -1\n0 0 1 0 7 -1\n", {unknown}, "Unable to read triangle mesh data."},
        {"t 1 1 3\n0 0 0 0 0 0 -1\n1 0 1 1 0 0 -1\n0 1 0 0 1 0 7 -1\n", {unknown},
         "Unable to read textured triangle mesh data."},
        {"f 1 1 2 0\n0 0 0 0 -1\n0 0 1 0 7 -1\n", {unknown}, "Unable to read flexible polygon data."},
        {"F 1 1 3\n0 0 0 -1\n1 0 0 -1\n0 1", {"Unable to read x,y and z.", "Unable to read vertex."},
         "Unable to read polygon data."},
        {"t 1 1 3\n0 0 0 0 0 0 -1\n1 0 1 1 0 0", {"Unable to read effect type.", "Unable to read vertex."},
         "Unable to read textured triangle mesh data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        RtGlobalStatus.clear();
        // The material is placed directly before the faulty element so that it is the last good
        // object in the report.
        RtTest::writeFile(path, header("v1.30") + xRecord("a", 1, 0) + material + c.records);
        RaModel m;
        m.load(path.c_str());
        // The chain runs from the innermost cause outward: the vertex reader, then the element
        // with the report, then load with the path.
        std::vector<std::string> expected = c.vertexMessages;
        expected.push_back(std::string(c.elementMessage) + "\n\nThe last successfully read object was:\n" + material);
        expected.push_back("Unable to read '" + path + "'.");
        EXPECT_EQ(chain(), expected);
        EXPECT_TRUE(m.isEmpty());
    }
}

TEST_F(RaModelLoadTest, FilesThatCannotBeOpened)
{
    RtTest::TempDir dir("RaModelLoadTest");
    ASSERT_TRUE(dir.ok());
    const std::string missing = dir.file("missing.mdl");
    RaModel m;
    m.load(missing.c_str());
    EXPECT_EQ(chain(), (std::vector<std::string>{"File does not exist.", "Unable to open \"" + missing + "\"."}));
    EXPECT_TRUE(m.isEmpty());

    RtGlobalStatus.clear();
    // A directory exists but holds no model. Here the test asks only for some error and an empty
    // model and leaves the wording open.
    m.load(dir.path().c_str());
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_TRUE(m.isEmpty());
}

// The exact text that saveAsV2 must produce for the v1 sample, also used as input for the v2
// reader. Parents, materials and vertex lists are linked by name instead of by id. The reference
// body has no block and appears as GLOBAL, and the polygon's indices count from 1, so "1 2 3"
// means the three coordinates above it.
const std::string kSampleV2 =
    "Ryn Graphic Model File\nv2.00\n"
    "UNITS {\n  LENGTH: 1 INCHES\n  ANGLE: 1 RADIANS\n}\n"
    "BODY {\n  NAME: Root\n  ID: 1\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n"
    "  }\n  PARENT_NAME: GLOBAL\n}\n"
    "BODY {\n  NAME: CameraPose\n  ID: 2\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 5\n"
    "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: Root\n}\n"
    "MATERIAL {\n  NAME: grey\n  DIFFUSE: 0.5 0 0\n}\n"
    "VERTICES {\n  NAME: CameraPose_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n  }\n}\n"
    "GEOMETRY {\n  BODY: CameraPose\n  VERTICES: CameraPose_vertices\n  MATERIAL_GROUP {\n    MATERIAL: grey\n"
    "    POLYGONS {\n      1 2 3\n    }\n  }\n}\n";

TEST_F(RaModelLoadTest, TheSampleSavedAsV2LoadsBackAsTheSameModel)
{
    RtTest::TempDir dir("RaModelLoadTest");
    ASSERT_TRUE(dir.ok());
    RaModel m;
    m.load(kSample.c_str());
    const std::string path = dir.file("sample-v2.mdl");
    m.saveAsV2(path.c_str());
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(RtTest::readFile(path), kSampleV2);

    const std::string packed = dir.file("packed.mdl.gz");
    ASSERT_EQ(std::system(("gzip -c '" + path + "' > '" + packed + "'").c_str()), 0);
    for (const std::string& p : {path, packed}) {
        SCOPED_TRACE(p);
        RaModel back;
        back.load(p.c_str());
        EXPECT_TRUE(chain().empty());
        EXPECT_FLOAT_EQ(back.fileVersion, 2.0f);
        // Both models go through the v1 writer, so ids, names and geometry must agree. The headers
        // match too, although fileVersion is 2.0 in one model and 1.3 in the other.
        EXPECT_EQ(written(back), written(m));
    }
}

TEST_F(RaModelLoadTest, AVersion200FileReadsThroughModelData)
{
    RaModel m;
    std::istringstream in(kSampleV2);
    m.read(in, RtStr("."));
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(m.bodies.count, 3);
    EXPECT_EQ(show(m.bodies[2]->name()), "CameraPose");
    ASSERT_EQ(m.polygons.size(), 1u);

    // A failed read of the v2 kind leaves the model empty too.
    std::string broken = kSampleV2;
    // The 14 is the length of "MATERIAL: grey". The search hits the reference inside GEOMETRY, not
    // the definition, which has a brace after the word, so the geometry now names a material that
    // does not exist.
    broken.replace(broken.find("MATERIAL: grey"), 14, "MATERIAL: gold");
    std::istringstream bad(broken);
    // Reads into the model that was filled above, so the checks show that its old content was
    // cleared.
    m.read(bad, RtStr("."));
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_TRUE(m.isEmpty());
    EXPECT_TRUE(m.materials.isEmpty());
}

TEST_F(RaModelLoadTest, OnlyTheV2FormKeepsLinesAndSliderGroups)
{
    RaModel m;
    m.load(kSample.c_str());
    RaLine line;
    // Body 2 and material 1 are CameraPose and grey from the sample.
    line.bodyId = 2;
    line.materialId = 1;
    RtDArray<RaVertex> vs;
    vs.append(RaVertex(RtPoint(0, 0, 0)));
    vs.append(RaVertex(RtPoint(0, 0, 1)));
    line.setVertices(vs);
    m.addLine(2, line);
    RaMDSliderGroup face;
    face.name = RtStr("face");
    RtDArray<RtStr> sliders;
    sliders.append(RtStr("smile"));
    face.setSliderNames(sliders);
    RtDArray<RaMDSliderGroup*> groups;
    groups.append(&face);
    m.setSliderGroups(groups);

    RtTest::TempDir dir("RaModelLoadTest");
    ASSERT_TRUE(dir.ok());
    const std::string v1 = dir.file("v1.mdl"), v2 = dir.file("v2.mdl");
    // The same model is saved in both forms. The v1 form drops the line and the slider group
    // without a message, as the empty chain below shows.
    m.save(v1.c_str());
    m.saveAsV2(v2.c_str());
    RaModel a, b;
    a.load(v1.c_str());
    b.load(v2.c_str());
    EXPECT_TRUE(chain().empty());
    EXPECT_TRUE(a.lines.empty());
    EXPECT_TRUE(a.sliderGroups.isEmpty());
    ASSERT_EQ(b.lines.size(), 1u);
    EXPECT_EQ(b.lines[0]->vertices.count, 2);
    ASSERT_EQ(b.sliderGroups.length(), 1);
}

TEST_F(RaModelLoadTest, SavingAsV2NeverWritesAFileItsReaderRefuses)
{
    RtTest::TempDir dir("RaModelLoadTest");
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("m.mdl");
    RaModel m;
    m.addReferenceBody();
    // Two bodies share a name, and below two materials do. The v2 form links by name, so saving
    // has to make the names distinct: the second body comes back as arm_2.
    m.addBody(1, 0, "arm", RtCoordSystem());
    m.addBody(2, 0, "arm", RtCoordSystem());
    RaMaterial grey;
    grey.id = 1;
    grey.name = RtStr("grey");
    m.addMaterial(grey);
    grey.id = 2;
    // The alpha attribute is what tells the second grey from the first. The polygon uses this one,
    // so the transparent flag checked at the end shows that it kept the right material.
    grey.newAlphaAttr()->value = 0.5f;
    m.addMaterial(grey);
    RaPolygon p;
    p.materialId = 2;
    RtDArray<RaVertex> vs;
    for (const RtPoint& at : {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(0, 1, 0)})
        vs.append(RaVertex(at));
    // The model has no slider groups, so this effect refers to nothing. Saving leaves it out with
    // a warning and still writes the rest.
    vs[0].addEffect(new RaVertexBlendEffect(1, 0, 0, RtStr("face"), RtStr("smile")));
    p.setVertices(vs);
    p.bodyId = 2;
    m.addPolygon(2, p);
    m.saveAsV2(path.c_str());
    EXPECT_EQ(chain(), std::vector<std::string>{"W:1 blend effects of body \"arm_2\" name a slider that no slider "
                                                "group has; they are left out."});
    RtGlobalStatus.clear();
    RaModel back;
    back.load(path.c_str());
    EXPECT_TRUE(chain().empty());
    ASSERT_TRUE(back.findBody("arm_2"));
    ASSERT_EQ(back.polygons.size(), 1u);
    EXPECT_EQ(back.polygons[0]->vertices[0].effects.count, 0);
    EXPECT_TRUE(back.findMaterialById(back.polygons[0]->materialId)->transparent);

    RaModel bad;
    bad.addReferenceBody();
    // The escapes are two bytes outside ASCII, which the v2 form does not accept in a body name.
    // Unlike a repeated name, this is not repaired but refused.
    bad.addBody(1, 0, "caf\xc3\xa9", RtCoordSystem());
    // Puts known content at the path so that the last check can tell whether the refused save
    // touched the file.
    RtTest::writeFile(path, "old");
    bad.saveAsV2(path.c_str());
    EXPECT_EQ(chain(), (std::vector<std::string>{"Body name \"caf\xc3\xa9\" has invalid characters.",
                                                 "Unable to convert to ryn format v2.0."}));
    EXPECT_EQ(RtTest::readFile(path), "old");
}

TEST_F(RaModelLoadTest, AModelFileThatIncludesItself)
{
    RtTest::TempDir dir("RaModelLoadTest");
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("self.mdl");
    // The include names the file it stands in. Without a check for files already being read, each
    // pass would start another one without end.
    RtTest::writeFile(path, "Ryn Graphic Model File\nv2.00\nINCLUDE {\n  FILE_NAME: " + path + "\n}\n");
    RaModel m;
    m.load(path.c_str());
    // The include fails with two messages and load adds its own for the path, so a faulty include
    // fails the whole file.
    EXPECT_EQ(chain(), (std::vector<std::string>{"The model file '" + path + "' includes itself through its includes.",
                                                 "Unable to include sub-model.", "Unable to read '" + path + "'."}));
    EXPECT_TRUE(m.isEmpty());
}

}  // namespace
