/*
 * Exercises the version 1 text form of RaModel, from the header check through record reading to
 * writing and saving. Most tests build a file as a string from small record helpers, pass it to
 * readModel and compare the message chain or the resulting model with fixed expectations. The
 * messages sit in the global RtGlobalStatus, so a loop over cases clears it before each case.
 * Round trips write a model, read the text into a second one and write that again, so that data
 * the reader drops or alters shows as a difference. The save tests use real files in a temporary
 * directory and run the gzip program as an independent check.
 */
#include "model/RaModel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "model/RaBone.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaLight.h"
#include "model/RaMaterial.h"
#include "model/RaMuscle.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RaTest::written;
using RtTest::show;

class RaModelFileTest : public RaTest::StatusTest {};

// Version 1.30 lies above the gates at 1.10 and 1.20, so each record kind can follow it. The
// writer must also produce exactly these bytes, since other tests compare its output with this
// constant.
const std::string kHeader = "Ryn Graphic Model File\nv1.30\n";

// Supplies the v itself, so callers pass only the number, such as "1.19".
std::string header(const char* version)
{
    return std::string("Ryn Graphic Model File\nv") + version + "\n";
}

// Reads a whole file's text as the loaders do: the header check, its
// version into the model, then the records.
bool readModel(RaModel& m, const std::string& text)
{
    std::istringstream in(text);
    float version = 0;
    // A refused header returns before the model is touched; its message is then on the chain.
    if (!RaModel::checkHeader(in, &version))
        return false;
    // The version has to be in the model before the records are read, because the gates for P, T
    // and t records compare against it.
    m.fileVersion = version;
    // Gives no result here, so a true from this function means only that the header was accepted.
    // Errors in the records have to be looked up in the chain.
    m.readRecords(in);
    return true;
}

// Builds a body record with the identity as its rotation and a zero translation. The text
// "whatever" has no influence on the result: the parent is taken from the id on the line after it.
std::string xRecord(const std::string& name, int id, int parent)
{
    return "   X\n " + name + "\n " + std::to_string(id) + "\n whatever\n " + std::to_string(parent) +
           "\n 1 0 0\n 0 1 0\n 0 0 1\n 0 0 0\n";
}

// Has id 1, which the element records of these tests refer to.
const std::string kMaterial = "M 1 grey\n3 0.5 0.5 0.5\n0\n";
// The first number is the body id, the second the material id and the third the vertex count, so
// body 1 and kMaterial must come earlier in the text. The -1 after each point closes that vertex's
// list of effects.
const std::string kTriangle = "F 1 1 3\n0 0 0 -1\n1 0 0 -1\n0 1 0 -1\n";

// The newest message of the chain.
std::string newest()
{
    const std::vector<std::string> c = chain();
    return c.empty() ? "" : c.back();
}

TEST_F(RaModelFileTest, TheSampleReadsAndWritesBackByteForByte)
{
    // The sample is already in the writer's own layout, which is what makes the byte comparison at
    // the end possible. A change to the writer's spacing or number format fails here.
    const std::string text = RtTest::readFile(RT_TEST_DATA_DIR "/v1-sample.mdl");
    RaModel m;
    ASSERT_TRUE(readModel(m, text));
    EXPECT_TRUE(chain().empty());
    EXPECT_FLOAT_EQ(m.fileVersion, 1.3f);
    // Two bodies come from records; the one at index 0 is the reference body that the reader adds
    // itself.
    ASSERT_EQ(m.bodies.count, 3);
    EXPECT_EQ(show(m.bodies[0]->name()), "ReferenceSystemZero");
    EXPECT_EQ(show(m.bodies[1]->name()), "Root");
    const RaBody* pose = m.bodies[2];
    EXPECT_EQ(show(pose->name()), "CameraPose");
    EXPECT_EQ(pose->parent(), m.bodies[1]);
    RtCoordSystem at;
    at.setTranslation(0, 0, 5);
    EXPECT_EQ(pose->matrix(), at);
    EXPECT_EQ(show(m.findMaterialById(1)->name), "grey");
    ASSERT_EQ(pose->polygons.count, 1);
    EXPECT_EQ(pose->polygons[0]->vertices.count, 3);
    EXPECT_EQ(written(m), text);
}

TEST_F(RaModelFileTest, HeaderChecks)
{
    const std::string id = "Ryn Graphic Model File";
    // The accepted rows show how much freedom the check gives: words after the identifier, blank
    // lines, blanks before the v and a line break between v and number all pass, and both ends of
    // the range 1.00 to 2.00 are included. A capital V is refused. In the row with 60 blanks the
    // first line is 22 + 60 = 82 characters, too long to be read, which gives the same message as
    // an empty stream.
    struct Case {
        std::string text;
        const char* message;  // null: accepted
        float version;
    } cases[] = {
        {id + "\nv1.00\n", nullptr, 1.0f},
        {id + " and more words\n v 2.00", nullptr, 2.0f},
        {id + "\n\n  v\n1.5", nullptr, 1.5f},
        {"", "Unable to read from file.", 0},
        {id + std::string(60, ' ') + "\nv1.00\n", "Unable to read from file.", 0},
        {"Ryn Graphic Model\nv1.00\n", "Invalid datafile type.", 0},
        {id + "\n", "Unable to read version identifier.", 0},
        {id + "\nV1.00\n", "Version identifier not found.", 0},
        {id + "\nvx\n", "Unable to read datafile version number.", 0},
        {id + "\nv2.01\n",
         "Unsupported datafile version 2.01. Application supports versions 1.00 to 2.00.", 0},
        {id + "\nv0.99\n",
         "Unsupported datafile version 0.99. Application supports versions 1.00 to 2.00.", 0},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        std::istringstream in(c.text);
        // No row yields -1, so finding it afterwards shows that a failed check leaves the caller's
        // variable alone.
        float version = -1;
        const bool ok = RaModel::checkHeader(in, &version);
        EXPECT_EQ(ok, c.message == nullptr) << c.text;
        if (ok) {
            EXPECT_FLOAT_EQ(version, c.version);
            EXPECT_TRUE(chain().empty());
        } else {
            EXPECT_EQ(chain(), std::vector<std::string>{c.message}) << c.text;
            EXPECT_EQ(version, -1.0f);
        }
    }
    // A null version pointer is allowed. The check stops directly after the number, so what
    // remains of that line is still in the stream for whoever reads next.
    std::istringstream in(id + "\nv1.10 rest\nX");
    EXPECT_TRUE(RaModel::checkHeader(in, nullptr));
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, " rest");
}

TEST_F(RaModelFileTest, OnlyAHeaderGivesTheReferenceBody)
{
    RaModel m;
    m.addReferenceBody();  // what a model held before goes
    m.addBody(4, 0, "old", RtCoordSystem());
    // Reading replaces the content rather than adding to it: body 4 is gone and a new reference
    // body, id 0 with parent -1, stands alone.
    ASSERT_TRUE(readModel(m, kHeader));
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(m.bodies.count, 1);
    EXPECT_EQ(m.bodies[0]->id(), 0);
    EXPECT_EQ(m.bodies[0]->parentId(), -1);
    EXPECT_TRUE(m.polygons.empty());
}

TEST_F(RaModelFileTest, VersionGates)
{
    RaModel m;
    readModel(m, header("1.00") + xRecord("Root", 1, 0) + "P 1 1 0\n");
    // The body is reported before it is linked to its parent, hence the placeholder in the place
    // of the parent's name. Linking waits until all records are in, because a child may come
    // before its parent.
    EXPECT_EQ(newest(), "The datafile version (1.00) does not supporttextured polygons.  Support for textured "
                        "polygons beganwith version 1.10.\n\nThe last successfully read object was:\n"
                        "   X\n Root\n 1\n <NOT_YET_ASSIGNED>\n 0\n(subsequent lines omitted)\n");

    // The rows sit directly on either side of the limits: 1.10 admits P, while 1.19 still refuses
    // T and t and 1.20 admits them.
    struct Case {
        const char* version;
        const char* record;
        const char* message;  // null: the record passes the gate
    } cases[] = {
        {"1.10", "P 1 1 0\n", nullptr},
        {"1.19", "T 1 1 0\n",
         "The datafile version (1.19) does not supporttriangle meshes.  Support for triangle meshes beganwith "
         "version 1.20."},
        {"1.19", "t 1 1 0\n",
         "The datafile version (1.19) does not supporttextured triangle meshes.  Support for triangle meshes "
         "beganwith version 1.20."},
        {"1.20", "T 1 1 0\n", nullptr},
        {"1.20", "t 1 1 0\n", nullptr},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaModel n;
        // The body and the material come first so that ids 1 and 1 of the record are valid and the
        // gate is the only thing that can refuse it.
        readModel(n, header(c.version) + xRecord("Root", 1, 0) + kMaterial + c.record);
        if (c.message) {
            ASSERT_EQ(chain().size(), 1u) << c.record;
            // Only the first line is compared, since the report of the last good object follows it
            // in the same message.
            EXPECT_EQ(newest().substr(0, newest().find('\n')), c.message);
        } else {
            EXPECT_FALSE(RtGlobalStatus.newestIsError()) << c.version << c.record;
        }
    }
}

TEST_F(RaModelFileTest, BodyRecords)
{
    RaModel m;
    // The child, id 3, stands before its parent, id 1, which is allowed. Its name shows the
    // clean-up: each inner blank becomes an underscore and the trailing blank is dropped.
    readModel(m, kHeader + xRecord("left  arm ", 3, 1) + xRecord("Root", 1, 0) + kMaterial + kTriangle);
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(m.bodies.count, 4);
    // A body's id is its index in the array, so ids 0, 1 and 3 give a count of 4 with a null entry
    // at 2. Code that walks the bodies has to expect such gaps.
    EXPECT_EQ(m.bodies[2], nullptr);
    EXPECT_EQ(show(m.bodies[3]->name()), "left__arm");
    EXPECT_EQ(m.bodies[0]->child(0), m.bodies[1]);
    EXPECT_EQ(m.bodies[3]->parent(), m.bodies[1]);

    // Id 0 counts as a duplicate because the reference body already holds it. As ids are array
    // indices, negative ones and ones above 100000 are refused. With no earlier record to show,
    // the last message says that the first object failed instead of giving a report.
    struct Case {
        std::string records;
        std::vector<std::string> messages;
    } cases[] = {
        {xRecord("Zero", 0, -1), {"Duplicate body id 0.", "Unable to read first object from file."}},
        {xRecord("Neg", -2, 0), {"Unable to read body data.", "Unable to read first object from file."}},
        {xRecord("Far", 2000000000, 0),
         {"Body id 2000000000 is above the largest supported id (100000).", "Unable to read body data.",
          "Unable to read first object from file."}},
        {"X\n", {"Unable to read name.", "Unable to read body data.", "Unable to read first object from file."}},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaModel n;
        readModel(n, kHeader + c.records);
        EXPECT_EQ(chain(), c.messages) << c.records;
        // At most the reference body may be left; in particular, the id 2000000000 must not have
        // made the array grow.
        EXPECT_LE(n.bodies.count, 1);
    }
}

TEST_F(RaModelFileTest, LongParentNamesReadBackWithTheRightParent)
{
    RaModel m;
    m.addReferenceBody();
    // The two long names differ only in their 201st character, so cutting them would make them
    // equal. Body 3 has the longer one as its parent's name, and the reader must get past all of
    // it to find the parent id behind it.
    const std::string longName(200, 'a');
    m.addBody(1, 0, longName.c_str(), RtCoordSystem());
    m.addBody(2, 1, (longName + "b").c_str(), RtCoordSystem());
    m.addBody(3, 2, "c", RtCoordSystem());
    const std::string text = written(m);
    RaModel back;
    readModel(back, text);
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(back.bodies.count, 4);
    EXPECT_EQ(back.bodies[2]->parentId(), 1);
    EXPECT_EQ(back.bodies[3]->parent(), back.bodies[2]);
    EXPECT_EQ(written(back), text);
}

TEST_F(RaModelFileTest, ParentsThatNameNoBodyOrRunInACircleFailTheRead)
{
    // In the third row bodies 3 and 4 name each other: both ids exist, but neither chain reaches
    // the reference body. Body 3 is the one reported although 4 comes first in the text. A body
    // naming itself fails the same way, and a parent of -1 is refused for body 1 although the
    // reference body has it.
    struct Case {
        std::string records;
        const char* message;
    } cases[] = {
        {xRecord("a", 1, 0) + xRecord("b", 2, 5), "Body 2 has an undefined parent id (5)."},
        {xRecord("a", 1, -1), "Body 1 has an undefined parent id (-1)."},
        {xRecord("a", 1, 0) + xRecord("b", 4, 3) + xRecord("c", 3, 4), "Body 3 has an undefined parent id (4)."},
        {xRecord("a", 2, 2), "Body 2 has an undefined parent id (2)."},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaModel m;
        readModel(m, kHeader + c.records);
        // The message stands alone, without a report of the last good object, as the parents are
        // checked after the record loop has ended.
        EXPECT_EQ(chain(), std::vector<std::string>{c.message}) << c.records;
        EXPECT_TRUE(m.isEmpty());
    }
}

TEST_F(RaModelFileTest, ElementChecks)
{
    const std::string bodies = xRecord("a", 1, 0);
    // Elements are checked against what has been read so far, unlike parents, so the first row
    // fails even though body 2 follows the bone. In the flex2 row the vertex "1 0 0 3 1 7 -1" is a
    // point, an effect of type 3 with the value 1 and the body id 7, and the closing -1.
    struct Case {
        std::string records;
        std::vector<std::string> messages;  // the newest ones, oldest first
    } cases[] = {
        {"B 2 1\n0 0 0 1 1 1\n" + xRecord("b", 2, 0), {"Bone has an unspecified body id (2)."}},
        {"B 1 4\n0 0 0 1 1 1\n", {"Bone of body id (1) uses an unspecified material id (4)."}},
        {"B 1 1\n0 0 0 1 1\n", {"Unable to read second bone coordinate.", "Unable to read bone data."}},
        {kMaterial, {"Duplicate material id 1."}},
        {"M x\n", {"Unable to read id.", "Unable to read material data."}},
        {"F 2 1 0\n", {"Polygon has an undefined body id (2)."}},
        {"F -3 1 0\n", {"Polygon has an undefined body id (-3)."}},
        {"F 1 2 0\n", {"Polygon has an undefined material id (2)."}},
        {"F 1 1 3\n0 0 0 -1\n1 0 0 3 1 7 -1\n0 1 0 -1\n",
         {"Polygon has a flex2 vertex effect that references an undefined body. (7)"}},
        {"F 1 1 x\n", {"Unable to read the number of vertices.", "Unable to read polygon data."}},
        {"P 9 1 0\n", {"Textured Polygon has an undefined body id (9)."}},
        {"P 1 9 0\n", {"Textured Polygon has an undefined material id (9)."}},
        {"T 9 1 0\n", {"Triangle mesh has an undefined body id (9)."}},
        {"T 1 9 0\n", {"Triangle mesh has an undefined material id (9)."}},
        {"t 9 1 0\n", {"Textured triangle mesh has an undefined body id (9)."}},
        {"t 1 9 0\n", {"Textured triangle mesh has an undefined material id (9)."}},
        {"t 1 1 1\n", {"Unable to read texture coordinates.", "Unable to read textured triangle mesh data."}},
        {"f 9 1 0 0\n", {"Flexible Polygon has an undefined body id (9)."}},
        {"f 1 9 0 0\n", {"Flexible Polygon has an undefined material id (9)."}},
        {"f 1 1 x\n", {"Unable to read number of vertices.", "Unable to read flexible polygon data."}},
        {"G x\n", {"Unable to read lighting model id.", "Unable to read lighting model data."}},
        {"I x\n", {"Unable to read light id.", "Unable to read light data."}},
        {"m x\n", {"Unable to read material id for muscle data.", "Unable to read muscle data."}},
        {"Q\n", {"Unknown object type 'Q'."}},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaModel m;
        // Body 1 and material 1 precede each case, which is why a row with kMaterial alone is a
        // duplicate.
        readModel(m, kHeader + bodies + kMaterial + c.records);
        std::vector<std::string> got = chain();
        // Must be an assertion that ends the test: with fewer messages than expected, the erase
        // below would compute an end before the beginning of the vector.
        ASSERT_GE(got.size(), c.messages.size()) << c.records;
        got.erase(got.begin(), got.end() - long(c.messages.size()));
        // The report of the last good object follows the newest message.
        std::string& last = got.back();
        // When the marker is absent, find returns npos and the message is kept whole.
        last = last.substr(0, last.find("\n\nThe last successfully read object was:\n"));
        EXPECT_EQ(got, c.messages) << c.records;
    }
}

TEST_F(RaModelFileTest, AFlex2EffectOfNoBodyClearsTheModel)
{
    RaModel m;
    // The first vertex of the second polygon has two flex2 effects. The first names body 1 and is
    // fine, the second names body 4, so checking just one effect per vertex would let this pass.
    // The valid triangle read before it has to go as well.
    readModel(m, kHeader + xRecord("a", 1, 0) + kMaterial + kTriangle + "F 1 1 3\n0 0 0 3 0.5 1 3 0.5 4 -1\n"
                 "1 0 0 -1\n0 1 0 -1\n");
    EXPECT_EQ(newest().substr(0, newest().find('\n')),
              "Polygon has a flex2 vertex effect that references an undefined body. (4)");
    EXPECT_TRUE(m.isEmpty());
    EXPECT_TRUE(m.polygons.empty());
    EXPECT_EQ(m.materials.length(), 0);
}

TEST_F(RaModelFileTest, ThePrefixSMarksPolygons)
{
    RaModel m;
    // Three marked polygons in a row show that a mark belongs to one record and does not carry
    // over to the next.
    const std::string text = kHeader + xRecord("a", 1, 0) + kMaterial + "S" + kTriangle + "SS" + kTriangle +
                             "SP 1 1 3\n0 0 0 0 0 -1\n1 0 1 0 0 -1\n0 1 0 1 0 -1\n";
    readModel(m, text);
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(m.polygons.size(), 2u);
    EXPECT_EQ(m.polygons[0]->sFlag, 1);
    EXPECT_EQ(m.polygons[1]->sFlag, 0);  // the second S took the prefix's place
    ASSERT_EQ(m.texturedPolygons.size(), 1u);
    EXPECT_EQ(m.texturedPolygons[0]->sFlag, 1);
    const std::string out = written(m);
    // The leading line break in each search text matters: without it, "F   1   1   3" would also
    // be found inside the marked record.
    EXPECT_NE(out.find("\nSF   1   1   3\n"), std::string::npos);
    EXPECT_NE(out.find("\nF   1   1   3\n"), std::string::npos);
    EXPECT_NE(out.find("\nSP   1   1   3\n"), std::string::npos);
}

TEST_F(RaModelFileTest, TheReportShowsTheLastGoodObject)
{
    const std::string bone = "B 1 1\n0 0 0 1 1 1\n";
    RaModel m;
    readModel(m, kHeader + xRecord("a", 1, 0) + kMaterial + bone + "Q");
    // The report shows the object as the writer formats it, not the text that was read, so the
    // expectation comes from writing an equal bone.
    RaBone expected;
    expected.bodyId = expected.materialId = 1;
    expected.end = RtPoint(1, 1, 1);
    EXPECT_EQ(newest(), "Unknown object type 'Q'.\n\nThe last successfully read object was:\n" + written(expected));

    // At most five lines of it.
    struct Case {
        int vertices;
        bool cut;
    } cases[] = {{4, false}, {5, true}};
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        std::string polygon = "F 1 1 " + std::to_string(c.vertices) + "\n";
        for (int i = 0; i < c.vertices; ++i)
            polygon += std::to_string(i) + " 0 0 -1\n";
        RaModel n;
        readModel(n, kHeader + xRecord("a", 1, 0) + kMaterial + polygon + "Q");
        const std::string report = newest().substr(newest().find("was:\n") + 5);
        // A polygon takes one line plus one for each vertex. Four vertices give 5 lines, shown
        // whole; five give 6, of which 5 are shown and the note makes the sixth.
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), c.cut ? 6 : 5);
        const std::string note = "(subsequent lines omitted)\n";
        // The size test comes first because the subtraction is unsigned: for a report shorter than
        // the note it would wrap and substr would throw.
        EXPECT_EQ(report.size() > note.size() && report.substr(report.size() - note.size()) == note, c.cut);
    }

    // A comment is last: there is nothing to show.
    RtGlobalStatus.clear();
    RaModel k;
    readModel(k, kHeader + "# note\nQ");
    // A comment still counts as an object read, so the heading appears with nothing under it, not
    // the message about the first object.
    EXPECT_EQ(newest(), "Unknown object type 'Q'.\n\nThe last successfully read object was:\n");
}

TEST_F(RaModelFileTest, CommentsEndAfterEightyCharacters)
{
    RaModel m;
    // After the # the reader takes 80 characters as the comment, so the Q behind them is read as
    // the next record letter.
    readModel(m, kHeader + "#" + std::string(80, 'c') + "Qrest of the comment\n");
    EXPECT_EQ(newest().substr(0, newest().find('\n')), "Unknown object type 'Q'.");
    RtGlobalStatus.clear();
    RaModel n;
    // With 79 characters the line break still falls within the limit, and the X record after it is
    // found as usual.
    readModel(n, kHeader + "#" + std::string(79, 'c') + "\n" + xRecord("a", 1, 0));
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(n.bodies.count, 2);
}

TEST_F(RaModelFileTest, RecordVIsReportedAndItsDataReadAsRecords)
{
    RaModel m;
    testing::internal::CaptureStderr();
    // Only the letter V is consumed. The X record behind it is then read normally, so the model
    // ends up with the reference body and body 1. The notice goes to stderr and leaves the chain
    // empty.
    readModel(m, kHeader + "V " + xRecord("a", 1, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unsupported Obj type 'V'\n");
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(m.bodies.count, 2);
}

TEST_F(RaModelFileTest, AStreamFailureEndsAtOnce)
{
    RaModel m;
    std::istringstream in(xRecord("a", 1, 0));
    in.setstate(std::ios::failbit);
    // Called directly because readModel would already stop at the header check on a failed stream.
    m.readRecords(in);
    EXPECT_EQ(chain(), std::vector<std::string>{"Error reading file."});
    // The 50 entries are room made before the loop. A read that completes cuts the count back to
    // the highest id plus one.
    EXPECT_EQ(m.bodies.count, 50);  // not trimmed: nothing after the loop ran
}

bool cancelAlways(void*)
{
    return true;
}

TEST_F(RaModelFileTest, CancelClearsTheModel)
{
    std::string records = xRecord("a", 1, 0);
    // With the body this makes 46 records, enough for the reader to reach a point where it asks
    // the callback.
    for (int i = 0; i < 45; ++i)
        records += "# note\n";
    RtSetCancelCallback(cancelAlways, nullptr);
    RaModel m;
    readModel(m, kHeader + records);
    // The callback is global, so it is taken away before the checks; left in place, it would go on
    // canceling reads in later tests.
    RtSetCancelCallback(nullptr, nullptr);
    EXPECT_EQ(chain(), std::vector<std::string>{"Canceled."});
    EXPECT_TRUE(m.isEmpty());
}

// A model with one element of every kind that has a record.
RaModel everyKind()
{
    RaModel m;
    m.addReferenceBody();
    m.addBody(1, 0, "torso", RtCoordSystem());
    RtCoordSystem t;
    t.setTranslation(0.5f, -2, 3);
    // Body 3 hangs under body 1, while body 2 hangs under the reference body. Writing depth first
    // therefore gives 1, 3, 2, which differs from the order of the ids, and the order test depends
    // on this.
    m.addBody(3, 1, "head", t);
    m.addBody(2, 0, "legs", RtCoordSystem());
    RaMaterial mat;
    mat.id = 1;
    mat.name = "skin";
    mat.newDiffuseAttr()->red = 0.25f;
    m.addMaterial(mat);
    RaLightingModel lm;
    lm.addAttribute(RaLightAmbientAttr(0.1f, 0.2f, 0.3f));
    m.addLightingModel(lm);
    RaLight light;
    light.addPointLightDefaults();
    m.addLight(light);
    RaBone bone;
    bone.bodyId = 2;
    bone.materialId = 1;
    bone.end = RtPoint(0, -1, 0);
    m.addBone(bone);
    RaVertex v(RtPoint(1.5f, 2, 3));
    v.addEffect(new RaVertexFlex2Effect(0.5f, 1));
    RaTMesh mesh;
    mesh.bodyId = 3;
    mesh.materialId = 1;
    // Gives x values 1.5, 2.5 and 3.5 and swap flags 0, 1, 0, so that neighboring entries differ
    // and a mix-up would show in the text.
    for (int i = 0; i < 3; ++i) {
        mesh.vertices.append(v);
        mesh.vertices[i].x += float(i);
        mesh.swapFlags.append(i % 2);
    }
    m.addTMesh(3, mesh);
    RaTexturedTMesh tmesh;
    // Assigns just the base part: body, material, vertices and swap flags come from the plain
    // mesh, and the texture coordinates are added separately.
    static_cast<RaTMesh&>(tmesh) = mesh;
    // One entry for each of the three vertices; the textured polygon below uses the same array.
    const RaTextureCoords tc[] = {{0, 0}, {1, 0}, {0, 1}};
    tmesh.copyTextureCoords(tc);
    m.addTexturedTMesh(3, tmesh);
    RaPolygon p;
    p.bodyId = 3;
    p.materialId = 1;
    p.setVertices(mesh.vertices);
    m.addPolygon(3, p);
    RaTexturedPolygon tp(p, RtDArray<RaTextureCoords>());
    tp.copyTextureCoords(tc);
    m.addTexturedPolygon(3, tp);
    RaFlexiblePolygon* f = new RaFlexiblePolygon;
    f->bodyId = 2;
    f->materialId = 1;
    f->otherBodyId = 1;
    f->vertices.resize(3);
    for (int i = 0; i < 3; ++i)
        f->vertices[i].setPoint(RtPoint(float(i), 1, 0));
    m.flexiblePolygons.push_back(f);
    // The same object goes into the model's list and into that of body 2, matching its bodyId. The
    // round trip later looks for it in the body's list.
    m.bodies[2]->addFlexiblePolygon(f);
    RaMuscle* muscle = new RaMuscle;
    muscle->materialId = 1;
    muscle->name = "biceps";
    muscle->bodyIds.append(1);
    muscle->bodyIds.append(3);
    m.muscles.push_back(muscle);
    return m;
}

// The record letters at the starts of the lines.
std::string letters(const std::string& text)
{
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Body records start with an indented X, while the other record letters stand in the first
        // column.
        if (line == "   X")
            out += 'X';
        else if (!line.empty() && std::isalpha(static_cast<unsigned char>(line[0])) &&
                 (line.size() == 1 || line[1] == ' '))
            out += line[0];
    }
    return out;
}

TEST_F(RaModelFileTest, TheWriterOrdersRecordsAndReadsBack)
{
    const RaModel m = everyKind();
    const std::string text = written(m);
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(text.substr(0, kHeader.size()), kHeader);
    // Bodies depth first (torso, head, legs), then the other kinds in order.
    EXPECT_EQ(letters(text.substr(kHeader.size())), "XXXMGIBTtFPfm");
    EXPECT_LT(text.find(" torso\n"), text.find(" head\n"));
    EXPECT_LT(text.find(" head\n"), text.find(" legs\n"));

    RaModel back;
    readModel(back, text);
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(written(back), text);
    // These look at the lists of the bodies themselves, which the reader has to fill besides the
    // model's own lists.
    EXPECT_EQ(back.bodies[2]->flexiblePolygons.count, 1);
    EXPECT_EQ(back.bodies[3]->texturedTMeshes.count, 1);
    EXPECT_EQ(back.muscles.size(), 1u);

    // The header keeps fixed notation and left adjustment, not its precision;
    // element writers set their own.
    RaModel empty;
    // The reference body has no record of its own, so this model writes just the header.
    empty.addReferenceBody();
    std::ostringstream os;
    os.precision(3);
    empty.write(os);
    EXPECT_EQ(os.str(), kHeader);
    EXPECT_EQ(os.precision(), 3);
    EXPECT_TRUE(os.flags() & std::ios::left);
    EXPECT_TRUE(os.flags() & std::ios::fixed);
}

TEST_F(RaModelFileTest, WriteFailuresStopTheWriting)
{
    const RaModel m = everyKind();
    const std::string text = written(m);
    // The header has 29 characters, 23 of them in its first line. A limit of 27 therefore takes
    // the identifier and breaks inside the version. With 31, two characters of the first body fit:
    // the body fails, the materials are still tried, and their failure ends the writing. The last
    // limit takes everything before the muscle's letter.
    struct Case {
        size_t limit;  // characters the stream takes
        std::vector<std::string> messages;
    } cases[] = {
        {0, {"Unable to write header id."}},
        {kHeader.size() - 2, {"Unable to write header version."}},
        {kHeader.size() + 2,
         {"Unable to write name and id.", "Unable to write body.", "Unable to write id.", "Unable to write material."}},
        {text.find("\nm ") + 1, {"Unable to write muscle."}},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaTest::LimitedStream out(c.limit);
        m.write(out);
        EXPECT_EQ(chain(), c.messages) << c.limit;
    }
    RtGlobalStatus.clear();
    // Lets the letter F and its blank through, so the failure falls inside the polygon record.
    RaTest::LimitedStream out(text.find("\nF ") + 3);
    m.write(out);
    EXPECT_EQ(newest(), "Unable to write polygon.");
}

TEST_F(RaModelFileTest, SavingPlainAndCompressed)
{
    RtTest::TempDir dir("RaModelFileTest");
    ASSERT_TRUE(dir.ok());
    const RaModel m = everyKind();
    const std::string text = written(m);

    const std::string plain = dir.file("m.mdl");
    m.save(plain.c_str());
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(RtTest::readFile(plain), text);
    float version = 0;
    EXPECT_TRUE(RaModel::checkFileHeader(plain.c_str(), &version));
    EXPECT_FLOAT_EQ(version, 1.3f);

    const std::string packed = dir.file("m.mdl.gz");
    // The ending .gz of the name is what makes save compress.
    m.save(packed.c_str());
    EXPECT_TRUE(chain().empty());
    const std::string unpacked = dir.file("unpacked.mdl");
    ASSERT_EQ(std::system(("gzip -dc '" + packed + "' > '" + unpacked + "'").c_str()), 0);
    EXPECT_EQ(RtTest::readFile(unpacked), text);
    // Set back so that the next check cannot pass on the value left by the plain file.
    version = 0;
    EXPECT_TRUE(RaModel::checkFileHeader(packed.c_str(), &version));
    EXPECT_FLOAT_EQ(version, 1.3f);
    EXPECT_TRUE(chain().empty());

    // A save that fails keeps the old file, plain or compressed: on a full
    // disk, and when an error already on the chain stops it after opening.
    for (const std::string& path : {plain, packed}) {
        SCOPED_TRACE(path);
        const std::string before = RtTest::readFile(path);
        {
            // Stands in a block of its own so that the limit ends before the next save. Both forms
            // of the file need more than 100 bytes.
            RtTest::FileSizeLimit limit(100);
            m.save(path.c_str());
        }
        EXPECT_EQ(newest(), "Unable to write '" + path + "'.");
        RtGlobalStatus.clear();
        // With this error on the chain the save reports that it cannot open the path, although
        // nothing is wrong with the path itself.
        RtGlobalError("Earlier.");
        m.save(path.c_str());
        EXPECT_EQ(newest(), "Unable to open '" + path + "'.");
        RtGlobalStatus.clear();
        EXPECT_EQ(RtTest::readFile(path), before);
    }

    // The directory "missing" does not exist, and save does not create it.
    const std::string nowhere = dir.file("missing/m.mdl");
    m.save(nowhere.c_str());
    EXPECT_EQ(newest(), "Unable to open '" + nowhere + "'.");
    RtGlobalStatus.clear();
    EXPECT_FALSE(RaModel::checkFileHeader(nowhere.c_str(), nullptr));
    EXPECT_EQ(newest(), "Unable to open '" + nowhere + "'.");
    RtGlobalStatus.clear();
    RtTest::writeFile(plain, "not a model\n");
    EXPECT_FALSE(RaModel::checkFileHeader(plain.c_str(), nullptr));
    EXPECT_EQ(newest(), "Invalid datafile type.");
}

}  // namespace
