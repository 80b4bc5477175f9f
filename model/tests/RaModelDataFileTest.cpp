// The v2.00 graphic model file: header, entries, includes, writing, saving.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <sstream>

#include "base/RtAppDirs.h"
#include "model/RaModelData.h"
#include "model/RaModelDataCache.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RtTest::show;

// Adds nothing to the shared status fixture; it gives these tests their own suite name and a base
// for the file-based fixture further down.
class RaModelDataFileTest : public RaTest::StatusTest {};

const std::string kHeader = "Ryn Graphic Model File\nv2.00\n";
const std::string kNotValid = "File is not a valid Ryn Graphic Model File.";

// Builds a BODY section with an identity placement. An empty id leaves out the ID line, which the
// reader records as idUnset, so a body without an id can be told from one with a given number.
std::string body(const std::string& name, const std::string& parent = "GLOBAL", const std::string& id = "")
{
    return "BODY {\n  NAME: " + name + "\n" + (id.empty() ? "" : "  ID: " + id + "\n") + "  PARENT_NAME: " +
           parent + "\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n}\n";
}

std::string material(const std::string& name, const std::string& diffuse = "0.5 0.5 0.5")
{
    return "MATERIAL {\n  NAME: " + name + "\n  DIFFUSE: " + diffuse + "\n}\n";
}

// A triangle of the body on the material.
std::string triangle(const std::string& bodyName, const std::string& materialName)
{
    return "VERTICES {\n  NAME: " + bodyName + "_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n"
           "  }\n}\nGEOMETRY {\n  BODY: " + bodyName + "\n  VERTICES: " + bodyName +
           "_vertices\n  MATERIAL_GROUP {\n    MATERIAL: " + materialName + "\n    POLYGONS {\n      1 2 3\n"
           "    }\n  }\n}\n";
}

// A geometry made of bones alone names no VERTICES set, so it needs no vertices section before it.
std::string bones(const std::string& bodyName, const std::string& materialName)
{
    return "GEOMETRY {\n  BODY: " + bodyName + "\n  MATERIAL_GROUP {\n    MATERIAL: " + materialName +
           "\n    BONES {\n      0 0 0 1 1 1\n    }\n  }\n}\n";
}

// Reads the text as a file of its own; the chain is left for the caller.
void readText(RaModelData& d, const std::string& text, bool resolve = false)
{
    // The directory is passed separately because a stream has no path. With resolve false the
    // INCLUDE sections stay listed in d.includes; with true they are opened and merged.
    std::istringstream in(text);
    d.read(in, RtStr("/models"), resolve);
}

std::string written(const RaModelData& d)
{
    std::ostringstream os;
    d.write(os);
    return os.str();
}

// Runs each header through checkHeader and through the whole reader. Text after the identifier and
// a blank before the number are accepted, and 2.0 equals 2.00. The identifier is 22 characters
// long, so 60 added blanks make a line of 82, which is reported as unreadable and not as a wrong
// type. A lower-case v is required.
TEST_F(RaModelDataFileTest, HeaderChecks)
{
    const std::string id = "Ryn Graphic Model File";
    struct Case {
        std::string text;
        const char* message;  // null: accepted
    } cases[] = {
        {kHeader, nullptr},
        {id + "\nv2.0\n", nullptr},
        {id + " and more\nv 2.00\n", nullptr},
        {id + "\nv2.01\n", "Unsupported datafile version 2.01. Application supports version 2.00."},
        {id + "\nv1.30\n", "Unsupported datafile version 1.30. Application supports version 2.00."},
        {id + "\nv3\n", "Unsupported datafile version 3.00. Application supports version 2.00."},
        {id + "\nv-2.5\n", "Unsupported datafile version -2.50. Application supports version 2.00."},
        {id + "\nv1e30\n",
         "Unsupported datafile version 1000000000000000019884624838656.00. Application supports version 2.00."},
        {"Ryn Graphic Mapping File\nv2.00\n", "Invalid datafile type."},
        {"", "Unable to read from file."},
        {id + std::string(60, ' ') + "\nv2.00\n", "Unable to read from file."},
        {id + "\n", "Unable to read version identifier."},
        {id + "\nV2.00\n", "Version identifier not found."},
        {id + "\nvx\n", "Unable to read datafile version number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases share one global status, so messages left by the previous case would be
        // counted in this one.
        RtGlobalStatus.clear();
        std::istringstream in(c.text);
        float version = 0;
        // A status of its own shows that checkHeader reports to the object it is given; the full
        // read below reports to the global one.
        RtStatus local;
        EXPECT_EQ(RaModelData::checkHeader(in, &version, &local), c.message == nullptr);
        EXPECT_EQ(RtTest::recorded(local), c.message ? std::vector<std::string>{c.message}
                                                     : std::vector<std::string>{});
        RaModelData d;
        readText(d, c.text);
        if (c.message) {
            // The reader adds its own message after the one from the header check. The chain lists
            // the innermost cause first.
            EXPECT_EQ(chain(), (std::vector<std::string>{c.message, kNotValid}));
        } else {
            EXPECT_FLOAT_EQ(version, 2.0f);
            EXPECT_TRUE(chain().empty());
            // A header alone is a complete file: it leaves empty data with the default units, a
            // scale of 1 and combined normals.
            EXPECT_TRUE(d.isEmpty(true));
            EXPECT_EQ(show(d.lengthUnit), "INCHES");
            EXPECT_EQ(show(d.angleUnit), "RADIANS");
            EXPECT_EQ(d.lengthScale, 1.0f);
            EXPECT_TRUE(d.combineVertexNormals);
        }
    }
}

// Entry texts after the header and the chain they leave.
struct EntryCase {
    std::string entries;
    std::vector<std::string> messages;
};

// Reads every case into new data behind a valid header and compares the complete chain, so an
// extra message fails as well as a missing one. Includes are left unresolved.
void runEntryCases(const std::vector<EntryCase>& cases)
{
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.entries);
        RtGlobalStatus.clear();
        RaModelData d;
        readText(d, kHeader + c.entries);
        EXPECT_EQ(chain(), c.messages);
    }
}

TEST_F(RaModelDataFileTest, FlagsAndTheirValues)
{
    RaModelData d;
    // Key words match in any case and blanks around a value are dropped. "no more" counts as
    // false, so a boolean is taken from its first word.
    readText(d, kHeader + "bodies: EXTERNAL\nMaterials:   EXTERNAL  \ncombine_vertex_normals: no more\n");
    EXPECT_TRUE(chain().empty());
    EXPECT_TRUE(d.bodiesExternal);
    EXPECT_TRUE(d.materialsExternal);
    EXPECT_FALSE(d.combineVertexNormals);

    // The value EXTERNAL, unlike the key words, is matched exactly: "external" is refused. A block
    // in place of the value is refused as well, while a COMMENT may be a line or a block and its
    // content is not checked.
    runEntryCases({
        {"BODIES: external\n", {"Invalid value for BODIES section."}},
        {"BODIES {\n  EXTERNAL\n}\n", {"Invalid value for BODIES section."}},
        {"MATERIALS: INTERNAL\n", {"Invalid value for MATERIALS section."}},
        {"COMBINE_VERTEX_NORMALS: maybe\n",
         {"Invalid boolean value.", "Invalid value for COMBINE_VERTEX_NORMALS."}},
        {"SHAPES: 3\n", {"Unrecognized key word \"SHAPES\"."}},
        {"COMMENT: anything\nCOMMENT {\n  BODY: x\n}\n", {}},
    });
}

TEST_F(RaModelDataFileTest, Units)
{
    RaModelData d;
    // The two units may come in either order and in any case, but the spelling of the file is
    // kept: "Meters" stays "Meters". Words after the unit are ignored.
    readText(d, kHeader + "UNITS {\n  angle: 0.5 degrees extra\n  LENGTH: 2.54 Meters\n}\n");
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(show(d.lengthUnit), "Meters");
    EXPECT_EQ(d.lengthScale, 2.54f);
    EXPECT_EQ(show(d.angleUnit), "degrees");
    EXPECT_EQ(d.angleScale, 0.5f);

    // A failure inside the section is reported from the inside out: the bad value, then the scale
    // or unit being read, then the section.
    runEntryCases({
        {"UNITS {\n  LENGTH: 1 FEET\n}\n", {"Unsupported LENGTH units \"FEET\".", "Unable to read UNITS section."}},
        {"UNITS {\n  ANGLE: 1 TURNS\n}\n", {"Unsupported ANGLE units \"TURNS\".", "Unable to read UNITS section."}},
        {"UNITS {\n  LENGTH: x INCHES\n}\n",
         {"Invalid floating point value.", "Unable to read LENGTH scale factor.", "Unable to read UNITS section."}},
        {"UNITS {\n  ANGLE: 1\n}\n",
         {"Expecting identifier.", "Unable to read ANGLE units.", "Unable to read UNITS section."}},
        {"UNITS {\n  TIME: 1 SECONDS\n}\n", {"Unrecognized key word \"TIME\".", "Unable to read UNITS section."}},
    });
}

TEST_F(RaModelDataFileTest, BodyChecks)
{
    RaModelData d;
    // A parent has to be defined before its child, and the reserved parent GLOBAL is accepted in
    // lower case too. Only leg is given an id, so hand has to come back with idUnset.
    readText(d, kHeader + body("root", "global") + body("arm", "root") + body("leg", "root", "4") +
                    body("hand", "arm"));
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(d.bodies.count, 4);
    EXPECT_EQ(d.bodies[2]->id, 4);
    EXPECT_TRUE(d.bodies[3]->idUnset);

    // Clashes of names, ids and parents are reported by one message without the "Unable to read
    // BODY section." line. A missing COORDINATE_SYSTEM gets that second line.
    runEntryCases({
        {body("arm", "root") + body("root"),
         {"Body \"arm\" specifies an undefined parent body \"root\"."}},
        {body("a") + body("a"), {"Multiple bodies have name \"a\"."}},
        {body("a", "GLOBAL", "3") + body("b", "GLOBAL", "3"),
         {"Multiple bodies have id 3."}},
        {"BODY {\n  NAME: a\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n}\n",
         {"No parent specified for body a."}},
        {"BODY {\n  NAME: a\n}\n",
         {"No COORDINATE_SYSTEM specified in BODY section.", "Unable to read BODY section."}},
    });
}

// Shows how much of the place each chain tells. A section is mentioned by name once its name has
// been read: the same short coordinate row gives "VERTICES section" without a NAME and "\"v\"
// VERTICES section" with one. The messages run from the cause out to the enclosing section.
TEST_F(RaModelDataFileTest, SectionErrorsNameTheSection)
{
    runEntryCases({
        {material("skin") + material("skin"),
         {"Multiple materials have name \"skin\"."}},
        {"MATERIAL {\n  DIFFUSE: 1 1 1\n}\n",
         {"No NAME specified in MATERIAL section.", "Unable to read MATERIAL section."}},
        {"SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    a b\n  }\n}\n",
         {"Names cannot contain spaces.", "Invalid slider name.", "Unable to read SLIDERS section.",
          "Unable to read SLIDER_GROUP section."}},
        {"VERTICES {\n  COORDINATES {\n    0 0\n  }\n}\n",
         {"Invalid float value.", "Unable to read COORDINATES section.", "Unable to read VERTICES section."}},
        {"VERTICES {\n  NAME: v\n  COORDINATES {\n    0 0\n  }\n}\n",
         {"Invalid float value.", "Unable to read COORDINATES section.", "Unable to read \"v\" VERTICES section."}},
        {body("arm") + material("skin") + "GEOMETRY {\n  BODY: arm\n  MATERIAL_GROUP {\n    MATERIAL: gold\n  }\n}\n",
         {"Non-existant material 'gold' specified in MATERIAL_GROUP section.", "Unable to read MATERIAL_GROUP section.",
          "Unable to read GEOMETRY section \"arm\"."}},
    });
}

// A body name in a GEOMETRY is looked up when the file ends, either at END or at the end of the
// text, and the lookup is skipped when the bodies are external. The material has to be defined
// beforehand, which is why each case with bones starts with one.
TEST_F(RaModelDataFileTest, GeometryBodiesAreCheckedAtTheEnd)
{
    runEntryCases({
        {material("skin") + bones("ghost", "skin"), {"A GEOMETRY section specifies an undefined body name (ghost)."}},
        {material("skin") + bones("ghost", "skin") + "END:\n",
         {"A GEOMETRY section specifies an undefined body name (ghost)."}},
        {"BODIES: EXTERNAL\n" + material("skin") + bones("ghost", "skin"), {}},
        // The check is not made after another failure.
        {material("skin") + bones("ghost", "skin") + "SHAPES: 1\n", {"Unrecognized key word \"SHAPES\"."}},
        // Nothing after END is read.
        {"END:\nSHAPES: 1\n", {}},
        {body("arm") + material("skin") + "GEOMETRY {\n  BODY: arm\n  VERTICES: arm_vertices\n  MATERIAL_GROUP {\n"
                                          "    MATERIAL: skin\n  }\n}\n",
         {"GEOMETRY for body \"arm\" specifies a VERTICES set (arm_vertices) that does not exist."}},
    });
}

TEST_F(RaModelDataFileTest, NothingButIncludesAfterAnInclude)
{
    const std::string include = "INCLUDE {\n  FILE_NAME: /m/hand.mdl\n}\n";
    // The message repeats the key word as the file spells it, so "units" and "Include" come back
    // unchanged. Comments, further includes and END stay allowed after an include.
    runEntryCases({
        {include + "Body {\n}\n", {"Body cannot occur after an INCLUDE section."}},
        {include + "units {\n}\n", {"units cannot occur after an INCLUDE section."}},
        {include + "COMMENT: fine\n" + include + "END:\n", {}},
        {"Include {\n  BODY_ID_OFFSET: 3\n}\n", {"No FILE_NAME specified.", "Unable to read Include section."}},
        {"INCLUDE {\n  FILE_NAME: a\n  BODY_ID_OFFSET: many\n}\n",
         {"Invalid integer value.", "Invalid value for BODY_ID_OFFSET.", "Unable to read INCLUDE section."}},
        {"INCLUDE {\n  FILE_NAME: a\n  SCALE: 2\n}\n",
         {"Unrecognized key word \"SCALE\".", "Unable to read INCLUDE section."}},
    });

    RtGlobalStatus.clear();
    RaModelData d;
    // The variable is expanded while the text is read, so it has to be set before the read and can
    // be removed right after it.
    setenv("RA_MODEL_DATA_FILE_TEST", "/data", 1);
    readText(d, kHeader + "INCLUDE {\n  FILE_NAME: $RA_MODEL_DATA_FILE_TEST/hand.mdl\n  BODY_ID_OFFSET: 100\n"
                          "  BODY_NAME_SUFFIX: _b\n}\n");
    unsetenv("RA_MODEL_DATA_FILE_TEST");
    EXPECT_TRUE(chain().empty());
    // Since resolving is off, the file need not exist and the include is kept with its offset and
    // suffix for inspection.
    ASSERT_EQ(d.includes.count, 1);
    EXPECT_EQ(show(d.includes[0]->fileName), "/data/hand.mdl");
    EXPECT_EQ(d.includes[0]->bodyIdOffset, 100);
    EXPECT_EQ(show(d.includes[0]->bodyNameSuffix), "_b");
}

TEST_F(RaModelDataFileTest, ABlockClosedByTheLastByteIsRead)
{
    RaModelData d;
    // Dropping one character removes the newline after the closing brace, so the brace is the last
    // byte of the text.
    readText(d, kHeader + body("arm") + material("skin").substr(0, material("skin").size() - 1));
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(d.materials.count, 1);
    EXPECT_EQ(show(d.materials[0]->name), "skin");
}

// Compares the first written text with a second one made from reading it back, not with the input,
// since the layout of the input need not match the writer's. Equal texts show that nothing the
// writer puts out is lost or changed by the reader.
TEST_F(RaModelDataFileTest, WritesWhatItReads)
{
    const std::string text = kHeader + "COMBINE_VERTEX_NORMALS: false\nUNITS {\n  LENGTH: 2.5 METERS\n"
                                       "  ANGLE: 1 RADIANS\n}\n" +
                             body("arm") + body("hand", "arm", "7") + material("skin") +
                             "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    smile\n  }\n}\n" +
                             triangle("arm", "skin") + bones("hand", "skin");
    RaModelData d;
    readText(d, text);
    ASSERT_TRUE(chain().empty());
    const std::string first = written(d);
    EXPECT_EQ(first.substr(0, kHeader.size()), kHeader);
    EXPECT_NE(first.find("COMBINE_VERTEX_NORMALS: false\nUNITS {\n  LENGTH: 2.5 METERS\n  ANGLE: 1 RADIANS\n}\n"),
              std::string::npos);
    RaModelData back;
    readText(back, first);
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(written(back), first);

    // With the flag set no line is written.
    back.combineVertexNormals = true;
    EXPECT_EQ(written(back).find("COMBINE_VERTEX_NORMALS"), std::string::npos);
}

TEST_F(RaModelDataFileTest, ExternalBodiesWriteNoBodiesAndNoBones)
{
    RaModelData d;
    // The arm has a triangle and bones, the hand has bones alone. Once bones are left out, the
    // hand's geometry has nothing to write and disappears, while the arm's stays for its triangle.
    readText(d, kHeader + body("arm") + body("hand", "arm") + material("skin") + triangle("arm", "skin") +
                    bones("hand", "skin") + bones("arm", "skin"));
    ASSERT_TRUE(chain().empty());
    d.bodiesExternal = true;
    const std::string text = written(d);
    EXPECT_NE(text.find("BODIES: EXTERNAL\n"), std::string::npos);
    EXPECT_EQ(text.find("BODY {"), std::string::npos);
    EXPECT_EQ(text.find("BONES"), std::string::npos);
    EXPECT_EQ(text.find("BODY: hand"), std::string::npos);
    EXPECT_NE(text.find("BODY: arm"), std::string::npos);
    RaModelData back;
    // The written text names the body arm without defining it. It still reads, because the BODIES:
    // EXTERNAL line turns off the lookup of geometry bodies.
    readText(back, text);
    EXPECT_TRUE(chain().empty());
    d.materialsExternal = true;
    EXPECT_EQ(written(d).find("MATERIAL {"), std::string::npos);
}

TEST_F(RaModelDataFileTest, IncludesAreWrittenWithTheDataDirectoryCollapsed)
{
    const RtStr var = RtAppDataDirVarName();
    ASSERT_FALSE(var.isNull());
    const char* old = std::getenv(var.c_str());
    // Copied into a string because the pointer from getenv may no longer be valid after the setenv
    // that follows.
    const std::string saved = old ? old : "";
    setenv(var.c_str(), "/stage/data", 1);
    RaModelData d;
    RaMDInclude inc;
    inc.fileName = RtStr("/stage/data/model/hand.mdl");
    inc.bodyIdOffset = 100;
    inc.bodyNameSuffix = RtStr("_b");
    d.addInclude(inc);
    // Both writes have to happen while the variable still holds /stage/data, since the writer
    // compares the file name with its current value. It is restored before the expectations, so a
    // mismatch cannot leave the changed value to later tests.
    const std::string text = written(d);
    std::ostringstream nested;
    // An include written on its own is indented by one level, as an entry inside another section;
    // the model data writes it at the left margin.
    d.includes[0]->write(nested);
    if (old)
        setenv(var.c_str(), saved.c_str(), 1);
    else
        unsetenv(var.c_str());
    const std::string dollar = "$" + std::string(var.c_str());
    EXPECT_NE(text.find("INCLUDE {\n  FILE_NAME: " + dollar + "/model/hand.mdl\n  BODY_ID_OFFSET: 100\n"
                        "  BODY_NAME_SUFFIX: _b\n}\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(nested.str(), "  INCLUDE {\n    FILE_NAME: " + dollar +
                                "/model/hand.mdl\n    BODY_ID_OFFSET: 100\n    BODY_NAME_SUFFIX: _b\n  }\n");
}

// Adds a temporary directory to the status fixture. Google Test creates a new fixture for each
// test, so files of one test are not seen by another.
class RaModelDataFilesTest : public RaModelDataFileTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, as this override replaces it. A failed ASSERT in SetUp
        // keeps the test body from running without a directory.
        RaModelDataFileTest::SetUp();
        ASSERT_TRUE(dir_.ok());
    }
    // Writes the text under the name in the temporary directory and returns the full path, which
    // the expected messages and the INCLUDE sections need.
    std::string file(const std::string& name, const std::string& text)
    {
        const std::string path = dir_.file(name);
        RtTest::writeFile(path, text);
        return path;
    }
    RtTest::TempDir dir_{"RaModelDataFileTest"};
};

TEST_F(RaModelDataFilesTest, LoadingReportsThePath)
{
    const std::string bad = file("bad.mdl", "Ryn Graphic Model File\nv2.01\n");
    RaModelData d;
    d.load(bad.c_str(), true);
    // Here messages() lists the outermost message first, so the path leads and the version problem
    // comes last. chain(), used below for the missing file, lists them the other way round.
    EXPECT_EQ(RtTest::messages(RtGlobalStatus),
              (std::vector<std::string>{"Unable to read '" + bad + "'.", kNotValid,
                                        "Unsupported datafile version 2.01. Application supports version 2.00."}));

    RtGlobalStatus.clear();
    const std::string missing = dir_.file("missing.mdl");
    d.load(missing.c_str(), true);
    EXPECT_EQ(chain(), (std::vector<std::string>{"File does not exist.", "Unable to open \"" + missing + "\"."}));

    RtGlobalStatus.clear();
    const std::string good = file("good.mdl", kHeader + body("arm") + material("skin") + triangle("arm", "skin"));
    // The -k option keeps the plain file beside the compressed one, since the loop loads both and
    // expects the same result.
    ASSERT_EQ(std::system(("gzip -k '" + good + "'").c_str()), 0);
    for (const std::string& path : {good, good + ".gz"}) {
        RaModelData loaded;
        loaded.load(path.c_str(), true);
        EXPECT_TRUE(chain().empty()) << path;
        EXPECT_EQ(loaded.geometries.count, 1);
    }
    float version = 0;
    // The header check opens compressed files as well. For the missing file the version pointer is
    // null, and the call still has to return false.
    EXPECT_TRUE(RaModelData::checkFileHeader((good + ".gz").c_str(), &version, &RtGlobalStatus));
    EXPECT_FLOAT_EQ(version, 2.0f);
    EXPECT_FALSE(RaModelData::checkFileHeader(missing.c_str(), nullptr, &RtGlobalStatus));
}

TEST_F(RaModelDataFilesTest, IncludesAreMergedWithOffsetAndSuffix)
{
    // The included file repeats two material names of the including model on purpose: its skin has
    // another colour, while its bone is identical. Its finger has no id and hangs on hand, so both
    // the name and the parent reference need the suffix.
    const std::string hand =
        file("hand.mdl", kHeader + body("hand", "GLOBAL", "5") + body("finger", "hand") + material("skin", "1 0 0") +
                             material("bone") + triangle("finger", "skin") + bones("hand", "bone"));
    RaModelData d;
    readText(d,
             kHeader + body("arm", "GLOBAL", "1") + material("skin", "0.2 0.2 0.2") + material("bone") +
                 triangle("arm", "skin") +
                 "INCLUDE {\n  FILE_NAME: " + hand + "\n  BODY_ID_OFFSET: 100\n  BODY_NAME_SUFFIX: _b\n}\n",
             true);
    EXPECT_TRUE(chain().empty());
    // Resolving uses up the include: its content is now part of this model and the list is empty.
    EXPECT_EQ(d.includes.count, 0);
    ASSERT_EQ(d.bodies.count, 3);
    EXPECT_EQ(show(d.bodies[1]->name), "hand_b");
    // The id 5 of the file plus the offset of 100 gives 105.
    EXPECT_EQ(d.bodies[1]->id, 105);
    // The reference between two included bodies follows the renaming; with the old name the
    // finger's parent would be undefined here.
    EXPECT_EQ(show(d.bodies[2]->parentName), "hand_b");
    // Two materials of the including model plus the renamed skin make three. A second bone would
    // have made four.
    ASSERT_EQ(d.materials.count, 3);
    EXPECT_EQ(show(d.materials[2]->name), "skin_b");  // different, so renamed; bone is shared
    EXPECT_NE(written(d).find("BODY: finger_b\n  VERTICES: finger_b_vertices\n"
                              "  MATERIAL_GROUP {\n    MATERIAL: skin_b\n"),
              std::string::npos);
    // Without a suffix the clash takes a number.
    RaModelData plain;
    readText(plain, kHeader + material("skin", "0.2 0.2 0.2") + "INCLUDE {\n  FILE_NAME: " + hand + "\n}\n", true);
    EXPECT_TRUE(chain().empty());
    // The model's own skin keeps its name at index 0, and the one from the file gets the first
    // free number, 2.
    EXPECT_EQ(show(plain.materials[1]->name), "skin_2");

    RtGlobalStatus.clear();
    RaModelData clash;
    // The arm already has id 105, the number that hand gets from 5 + 100. The suffix keeps the
    // names apart but does not help against equal ids.
    readText(clash,
             kHeader + body("arm", "GLOBAL", "105") + "INCLUDE {\n  FILE_NAME: " + hand +
                 "\n  BODY_ID_OFFSET: 100\n  BODY_NAME_SUFFIX: _b\n}\n",
             true);
    EXPECT_EQ(RtTest::messages(RtGlobalStatus),
              (std::vector<std::string>{"Unable to include file " + hand + ".", "Duplicate body id 105."}));
}

TEST_F(RaModelDataFilesTest, IncludesThatFailOrRunInACircle)
{
    const std::string missing = dir_.file("none.mdl");
    RaModelData d;
    // The include is resolved during the read, so the missing file fails the read of the including
    // text.
    readText(d, kHeader + "INCLUDE {\n  FILE_NAME: " + missing + "\n}\n", true);
    EXPECT_EQ(RtTest::messages(RtGlobalStatus),
              (std::vector<std::string>{"Unable to include sub-model.", "Unable to open \"" + missing + "\".",
                                        "File does not exist."}));

    // a includes b, b includes a.
    const std::string a = dir_.file("a.mdl"), b = dir_.file("b.mdl");
    file("a.mdl", kHeader + body("a") + "INCLUDE {\n  FILE_NAME: " + b + "\n  BODY_NAME_SUFFIX: _x\n}\n");
    file("b.mdl", kHeader + body("b") + "INCLUDE {\n  FILE_NAME: " + a + "\n  BODY_NAME_SUFFIX: _y\n}\n");
    RtGlobalStatus.clear();
    RaModelData circle;
    circle.load(a.c_str(), true);
    // Read from the cause outwards: a is met again while b is being included, so b fails, and with
    // it the include in a and then a itself. The suffixes differ, so it is the file path and not a
    // body name that reveals the circle.
    EXPECT_EQ(chain(), (std::vector<std::string>{"The model file '" + a + "' includes itself through its includes.",
                                                 "Unable to include sub-model.", "Unable to read '" + b + "'.",
                                                 "Unable to include sub-model.", "Unable to read '" + a + "'."}));
}

// Saving is checked for plain and compressed files, then for two failures: a write that cannot be
// completed and a directory that does not exist.
TEST_F(RaModelDataFilesTest, SavingKeepsTheOldFileOnFailure)
{
    RaModelData d;
    readText(d, kHeader + body("arm") + material("skin") + triangle("arm", "skin"));
    const std::string path = dir_.file("saved.mdl");
    d.save(path.c_str());
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(RtTest::readFile(path), written(d));
    // The ending .gz selects the compressed form; loading it back has to give the same model text
    // as the original data.
    d.save((path + ".gz").c_str());
    EXPECT_TRUE(chain().empty());
    RaModelData back;
    back.load((path + ".gz").c_str(), true);
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(written(back), written(d));

    const std::string before = RtTest::readFile(path);
    {
        // The limit of 50 bytes is less than the saved text needs, so the write breaks off
        // partway. The inner block ends the limit before the file is read and other files are
        // written.
        RtTest::FileSizeLimit limit(50);
        d.save(path.c_str());
    }
    EXPECT_EQ(RtTest::messages(RtGlobalStatus).front(), "Unable to write '" + path + "'.");
    // The earlier save left a complete file at this path, and a failed save must leave its content
    // as it was.
    EXPECT_EQ(RtTest::readFile(path), before);
    RtGlobalStatus.clear();
    const std::string nowhere = dir_.file("missing/saved.mdl");
    d.save(nowhere.c_str());
    EXPECT_EQ(RtTest::messages(RtGlobalStatus).front(), "Unable to open '" + nowhere + "'.");
}

// Changes the file's text while holding its time fixed, so the body name tells whether a load
// parsed the file or took the stored copy. Setting the time after each rewrite is essential, as
// the write itself would move it on.
TEST_F(RaModelDataFilesTest, TheCacheSparesTheParsingOfAnUnchangedFile)
{
    const std::string path = file("cached.mdl", kHeader + body("first"));
    struct utimbuf times = {1000, 1000};
    ASSERT_EQ(utime(path.c_str(), &times), 0);

    // No cache: every read parses.
    RaModelData d1;
    d1.load(path.c_str(), true);
    RtTest::writeFile(path, kHeader + body("second"));
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    RaModelData d2;
    d2.load(path.c_str(), true);
    // Path and time are the same as for the first load, so "second" shows that nothing was kept
    // without an installed cache.
    EXPECT_EQ(show(d2.bodies[0]->name), "second");

    RaDefaultModelDataCache cache;
    RaSetModelDataCache(&cache);
    RaModelData d3;
    // This first load with the cache installed parses the file and stores the body "second" with
    // the time 1000.
    d3.load(path.c_str(), true);
    // Same time: the stored copy comes back, not the new text.
    RtTest::writeFile(path, kHeader + body("third"));
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    RaModelData d4;
    d4.load(path.c_str(), true);
    EXPECT_EQ(show(d4.bodies[0]->name), "second");
    // Touched: parsed again.
    times.modtime = 1001;
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    RaModelData d5;
    d5.load(path.c_str(), true);
    // The time 1001 no longer matches the stored 1000, so the entry is replaced by the text now on
    // disk.
    EXPECT_EQ(show(d5.bodies[0]->name), "third");
    // A save stores what was saved.
    d2.save(path.c_str());
    RaModelData d6;
    d6.load(path.c_str(), true);
    // Removed before the local cache goes out of scope, or later loads would reach a destroyed
    // object.
    RaSetModelDataCache(nullptr);
    EXPECT_EQ(show(d6.bodies[0]->name), "second");
    EXPECT_TRUE(chain().empty());
    // Loads and the save used one path, so the stores replaced each other and did not add up.
    EXPECT_EQ(cache.entryCount(), 1);
}

}  // namespace
