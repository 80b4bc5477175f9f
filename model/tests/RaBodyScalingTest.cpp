/*
 * Checks reading, writing, merging and editing of body scalings, mostly by turning small texts
 * into a RaBodyScalingSet and back. The helpers build a file in the order the reader needs:
 * header, records, one correction per record, then INCLUDE blocks. Errors gather in
 * RtGlobalStatus, which the tests see oldest first through chain() or newest first through
 * RtTest::messages, so loops over several inputs clear it before each one. Failed reads still
 * leave a set behind, and many cases check exactly what is left in it.
 */
#include "model/RaBodyScaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RtTest::show;

// Several tests expect an empty chain() without clearing anything first, so they depend on the
// fixture to start them with an empty status.
class RaBodyScalingTest : public RaTest::StatusTest {};

// An empty set is written as exactly these two lines, so text compared with written() must start
// with this spelling and spacing.
const char* const kHeader = "Ryn Graphic Scaling File\nv1.00\n";

// Body 2 scaled by 1.5 along x, moved by (0.5, -1, 2) origin to origin.
std::string sample()
{
    // Every number fills a column of 15 characters, since the text is compared with the writer's
    // output byte for byte. The 2 ending the first line is the body id, the next line holds the
    // weighted body id, and the 0 after the scale is the number of children.
    return std::string(kHeader) +
           "              0              0              2\n"
           "              0\n"
           "       1.000000       0.000000       0.000000\n"
           "       0.000000       1.000000       0.000000\n"
           "       0.000000       0.000000       1.000000\n"
           "       1.500000       1.000000       1.000000\n"
           "              0\n"
           "              0              2\n"
           "       0.500000      -1.000000       2.000000\n";
}

// A record of body `id` with the rotation rows and scale given as text.
std::string record(int id, const char* rows = "1 0 0 0 1 0 0 0 1", const char* scale = "1 1 1")
{
    // The weighted body id is fixed at 7, so a test can tell a value read from the file from a
    // default. The closing 0 says that no child ids follow. The spacing is looser than the
    // writer's, so this text suits reading but not comparison with written().
    return "0 0 " + std::to_string(id) + "\n7\n" + rows + "\n" + scale + "\n0\n";
}

std::string correction(int id, const char* v = "0 0 0")
{
    // A correction's first line holds two integers, while a record's holds three. One correction
    // is needed per record, even when two records name the same body.
    return "0 " + std::to_string(id) + "\n" + v + "\n";
}

// With `resolve` false an INCLUDE block only becomes an entry in `includes` and its file is not
// needed; with true the named files are merged into the set.
RaBodyScalingSet readText(const std::string& text, bool resolve = false)
{
    // The set is returned even when reading failed, so that callers can check what was kept; the
    // failure itself shows only in RtGlobalStatus.
    RaBodyScalingSet set;
    std::istringstream in(text);
    set.read(in, resolve);
    return set;
}

std::string written(const RaBodyScalingSet& set)
{
    std::ostringstream out;
    set.write(out);
    return out.str();
}

RaBodyScaling scalingOf(int id, float sx = 1)
{
    // Only the id and the x scale are chosen; fields not set here keep what the default
    // constructor gives them.
    RaBodyScaling s;
    s.bodyId = id;
    s.scalingVector = RtPoint(sx, 1, 1);
    return s;
}

// Lists the occupied slots in ascending order. The array is indexed by body id and holds null for
// ids without a scaling, so bodies 3 and 22 give {3, 22} however many slots lie between them.
std::vector<int> ids(const RaBodyScalingSet& set)
{
    std::vector<int> out;
    for (int i = 0; i < set.scalings.count; ++i)
        if (set.scalings[i]) {
            // The slot and the stored id must agree. This catches an operation that moves a
            // scaling to another slot without renumbering it.
            EXPECT_EQ(set.scalings[i]->bodyId, i);
            out.push_back(i);
        }
    return out;
}

using RaTest::DataDir;

TEST_F(RaBodyScalingTest, SampleReadsAndWritesBackUnchanged)
{
    const RaBodyScalingSet set = readText(sample());
    EXPECT_TRUE(chain().empty()) << testing::PrintToString(chain());
    EXPECT_EQ(set.scalingCount, 1);
    // The array reaches up to the highest body id: body 2 needs slots 0, 1 and 2, though only one
    // scaling exists.
    EXPECT_EQ(set.scalings.count, 3);
    ASSERT_TRUE(set.hasScaling(2));
    const RaBodyScaling& s = *set.scaling(2);
    EXPECT_FLOAT_EQ(s.scalingVector.x, 1.5f);
    EXPECT_FLOAT_EQ(s.otoCorrection.y, -1);
    EXPECT_EQ(written(set), sample());

    // A caller's left adjustment, fill and precision neither change the
    // file nor survive the write.
    std::ostringstream out;
    out << std::left << std::setprecision(2);
    out.fill('*');
    set.write(out);
    EXPECT_EQ(out.str(), sample());
    EXPECT_TRUE(out.flags() & std::ios_base::left);
    EXPECT_EQ(out.precision(), 2);
    EXPECT_EQ(out.fill(), '*');
}

TEST_F(RaBodyScalingTest, HeaderFailuresAreReportedNewestFirst)
{
    // Only the innermost message differs from case to case. Both 1.01 and 0.99 are refused, so the
    // version has to match 1.00 and is not treated as a lower or upper limit.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Unable to read from file."},
        {"Ryn Graphic Model File\nv1.00\n", "Invalid datafile header id."},
        {"Ryn Graphic Scaling File\n", "Unable to read version identifier."},
        {"Ryn Graphic Scaling File\nx1.00\n", "Version identifier not found."},
        {"Ryn Graphic Scaling File\nvx\n", "Unable to read datafile version number."},
        {"Ryn Graphic Scaling File\nv1.01\n", "Unsupported datafile version 1.01. Application uses version 1.00."},
        {"Ryn Graphic Scaling File\nv0.99\n", "Unsupported datafile version 0.99. Application uses version 1.00."},
        {"Ryn Graphic Scaling File\nv2.00\n", "Unsupported datafile version 2.00. Application uses version 1.00."},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaBodyScalingSet set;
        // The set starts with a scaling so that the check at the end of the loop can show that a
        // refused header does not empty it.
        set.add(scalingOf(4), nullptr);
        std::istringstream in(c.text);
        set.read(in, false);
        EXPECT_EQ(RtTest::messages(RtGlobalStatus),
                  (std::vector<std::string>{"Invalid datafile.", "Unable to validate datafile header.", c.message}))
            << c.text;
        EXPECT_TRUE(set.hasScaling(4));  // left as it was
    }

    // Further text on line 1, "v1" and "v1.00" are accepted.
    for (const char* text : {"Ryn Graphic Scaling File (stage)\nv1\n", "Ryn Graphic Scaling File\nv1.00 extra\n"}) {
        RtGlobalStatus.clear();
        // Starts at a value the header does not contain, so the check for 1.0 proves that the
        // function stored the version.
        float version = 0;
        std::istringstream in(text);
        EXPECT_TRUE(RaCheckScalingFileHeader(in, &version)) << text;
        EXPECT_EQ(version, 1.0f);
        const RaBodyScalingSet set = readText(text);
        EXPECT_TRUE(chain().empty());
        EXPECT_EQ(set.scalings.count, 0);
    }
}

TEST_F(RaBodyScalingTest, RotationRowsAreNormalisedAndSmallScalesRaised)
{
    const RaBodyScalingSet set =
        readText(std::string(kHeader) + record(2, "2 0 0 0 1 0 0 0 1", "0 0.0005 -0.0005") + record(3, "2 0 0 0 3 0 0 0 0.5", "-0.002 1 1") +
                 correction(2) + correction(3));
    // One warning is given per row that is not of unit length: body 2 has one such row, body 3 has
    // three, with lengths 2, 3 and 0.5. Being warnings, they do not stop the read, and both bodies
    // are kept.
    EXPECT_EQ(chain(), (std::vector<std::string>{
                           "W:The scaling rotation matrix for body 2 was not normalized in the scaling file.",
                           "W:The scaling rotation matrix for body 3 was not normalized in the scaling file.",
                           "W:The scaling rotation matrix for body 3 was not normalized in the scaling file.",
                           "W:The scaling rotation matrix for body 3 was not normalized in the scaling file.",
                       }));
    ASSERT_EQ(ids(set), (std::vector<int>{2, 3}));
    const RaBodyScaling& s = *set.scaling(2);
    // The row (2, 0, 0) is divided by its length 2, giving (1, 0, 0).
    EXPECT_EQ(s.rotation(0, 0), 1.0f);
    EXPECT_EQ(s.weightedBodyId, 7);
    // Components with a magnitude below 0.001 become +0.001, so 0, 0.0005 and -0.0005 all end up
    // the same and the sign of the last is lost.
    EXPECT_EQ(s.scalingVector.x, 0.001f);
    EXPECT_EQ(s.scalingVector.y, 0.001f);
    EXPECT_EQ(s.scalingVector.z, 0.001f);
    // The limit applies to the magnitude: -0.002 is far enough from zero and keeps its sign.
    EXPECT_EQ(set.scaling(3)->scalingVector.x, -0.002f);
    EXPECT_EQ(set.scaling(3)->rotation(2, 2), 1.0f);
}

TEST_F(RaBodyScalingTest, RecordsAndCorrections)
{
    // The later record of a body replaces the earlier one; each record still
    // has its correction entry. Child ids are read and dropped; line breaks
    // after a record's first line are free.
    const std::string twice = std::string(kHeader) + record(5, "1 0 0 0 1 0 0 0 1", "2 2 2") +
                              "0 0 5\n7 1 0 0\n0 1 0 0 0 1 3 3 3 2 8 9\n" + correction(5, "1 2 3") +
                              correction(5, "4 5 6");
    // The second record spreads its numbers freely: weighted body 7, the identity rotation, scale
    // 3 3 3, then 2 children, 8 and 9. The child ids must still be consumed, or they would be
    // taken for the start of the next entry.
    RaBodyScalingSet set = readText(twice);
    EXPECT_TRUE(chain().empty()) << testing::PrintToString(chain());
    // Counts the records read, not the bodies: two records for body 5 give 2, while only one slot
    // is filled.
    EXPECT_EQ(set.scalingCount, 2);
    ASSERT_EQ(ids(set), (std::vector<int>{5}));
    EXPECT_EQ(set.scalings.count, 6);
    EXPECT_EQ(set.scaling(5)->scalingVector.x, 3.0f);
    // Corrections are applied in file order, so 4 5 6 overwrites 1 2 3 for the same body.
    EXPECT_EQ(set.scaling(5)->otoCorrection.x, 4.0f);
    EXPECT_EQ(set.scaling(5)->childBodyIds.count, 0);

    struct Case {
        std::string text;
        std::vector<std::string> messages;  // oldest first
        // Bodies still in the set after the failure. A record enters once its scaling vector is
        // read, so a broken child list keeps body 3, while a broken rotation or scale does not.
        // Nothing remains where "Unexpected end of file." is the only message, or where a
        // correction names a body without a scaling.
        std::vector<int> kept;
    } cases[] = {
        {std::string(kHeader) + record(2) + record(3), {"Unexpected end of file."}, {}},
        {std::string(kHeader) + record(2) + "0 0", {"Unexpected end of file."}, {}},
        {std::string(kHeader) + record(2) + "9\n", {"Error reading file."}, {2}},
        {std::string(kHeader) + "0 0 0\n7\n", {"Invalid body id 0 or number of bodies does not match number in mapping."}, {}},
        {std::string(kHeader) + record(2) + "0 0 3\nx", {"Error reading file.", "Could not read other body id."}, {2}},
        {std::string(kHeader) + "0 0 3\n7\n1 0 0\n0 1 0\n0 0", {"Unable to read the third row of the rotation matrix for body 3"}, {}},
        // Rows that cannot be made unit length instead of becoming NaN.
        {std::string(kHeader) + record(2) + record(3, "1 0 0 0 0 0 0 0 1"),
         {"Unable to normalize the second row of the rotation matrix for body 3"}, {2}},
        {std::string(kHeader) + record(3, "1e30 0 0 0 1 0 0 0 1"),
         {"Unable to normalize the first row of the rotation matrix for body 3"}, {}},
        {std::string(kHeader) + "0 0 3\n7\n1 0 0 0 1 0 0 0 1 1 1", {"Unable to read scaling vector for body 3."}, {}},
        {std::string(kHeader) + "0 0 3\n7\n1 0 0 0 1 0 0 0 1 1 1 1", {"Unable to read number of child bodies for body 3."}, {3}},
        {std::string(kHeader) + "0 0 3\n7\n1 0 0 0 1 0 0 0 1 1 1 1 2 4", {"Unable to read child body id for scaling of body 3."}, {3}},
        {std::string(kHeader) + record(2) + correction(4), {"Unable to locate body id 4 for origin to origin correction vector."}, {}},
        {std::string(kHeader) + record(2) + "0 2\n1 2", {"Unable to read origin to origin correction vector."}, {2}},
        {std::string(kHeader) + record(2) + record(3) + correction(2),
         {"Expected 2 origin to origin correction vectors but there are only 1.", "Unexpected end of file."}, {2, 3}},
    };
    // The two rows refused for their length fail at opposite ends: (0, 0, 0) has length 0, and
    // 1e30 squared is 1e60, far beyond the largest float of about 3.4e38.
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        const RaBodyScalingSet s = readText(c.text);
        EXPECT_EQ(chain(), c.messages) << c.text;
        EXPECT_EQ(ids(s), c.kept) << c.text;
    }

    // Nothing but the header, or only INCLUDE blocks: no scalings.
    for (const std::string& text : {std::string(kHeader), std::string(kHeader) + "\n\n",
                                    std::string(kHeader) + "INCLUDE {\n  FILE_NAME: a\n}\n"}) {
        RtGlobalStatus.clear();
        // Includes are not resolved here, so the block naming file "a" gives no error although no
        // such file is set up.
        const RaBodyScalingSet s = readText(text);
        EXPECT_TRUE(chain().empty()) << text;
        EXPECT_EQ(s.scalings.count, 0);
        EXPECT_EQ(s.scalingCount, 0);
    }
}

TEST_F(RaBodyScalingTest, IncludeEntries)
{
    DataDir dir("/stage/data");
    // The second block uses lower case key words and leaves out the offset, which checks that case
    // does not matter and that the offset is optional.
    RaBodyScalingSet set = readText(sample() + "INCLUDE {\n  FILE_NAME: $KORVO_DATA_DIR/hand.scl\n  BODY_ID_OFFSET: 100\n}\n"
                                               "include {\n  file_name: /abs/leg\n}");
    EXPECT_TRUE(chain().empty()) << testing::PrintToString(chain());
    ASSERT_EQ(set.includes.length(), 2);
    // The variable is replaced while reading, so the entry holds the full path.
    EXPECT_EQ(show((*set.includes.at(0))->fileName), "/stage/data/hand.scl");
    EXPECT_EQ((*set.includes.at(0))->bodyIdOffset, 100);
    // The last block ends the file without a line end and still counts.
    EXPECT_EQ(show((*set.includes.at(1))->fileName), "/abs/leg");
    EXPECT_EQ((*set.includes.at(1))->bodyIdOffset, 0);
    // Writing turns the data directory back into the variable, spells key words in upper case and
    // states an offset of 0. /abs/leg lies outside the directory and stays as it is.
    EXPECT_EQ(written(set), sample() + "INCLUDE {\n  FILE_NAME: $KORVO_DATA_DIR/hand.scl\n  BODY_ID_OFFSET: 100\n}\n"
                                       "INCLUDE {\n  FILE_NAME: /abs/leg\n  BODY_ID_OFFSET: 0\n}\n");
    // The sets are compared rather than the texts, because the first input was not in the writer's
    // form. The data directory must still be in place here, since the variable is expanded again.
    EXPECT_TRUE(readText(written(set)) == set);

    // The section message repeats the key word as the file spells it, hence "Include" in the third
    // case. FILE_NAME is required, while unknown key words are errors both inside and outside a
    // block.
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {"LIMITS {\n}\n", {"Unexpected key word LIMITS."}},
        {"INCLUDE {\n  BODY_ID_OFFSET: 3\n}\n", {"No FILE_NAME specified.", "Unable to read INCLUDE section."}},
        {"Include {\n  FILE_NAME: a\n  BODY_ID_OFFSET: x\n}\n",
         {"Invalid integer value.", "Invalid value for BODY_ID_OFFSET.", "Unable to read Include section."}},
        {"INCLUDE {\n  FILE_NAME: a\n  OFFSET: 1\n}\n", {"Unexpected key word \"OFFSET\".", "Unable to read INCLUDE section."}},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        const RaBodyScalingSet s = readText(sample() + c.text);
        EXPECT_EQ(chain(), c.messages) << c.text;
        // A block that fails adds no entry, even when its FILE_NAME was already read. The scalings
        // ahead of it stay.
        EXPECT_EQ(s.includes.length(), 0);
        EXPECT_TRUE(s.hasScaling(2));
    }
}

TEST_F(RaBodyScalingTest, IncludedFilesAreMergedUnderTheirOffsets)
{
    RtTest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    RtTest::writeFile(dir.file("leaf"), std::string(kHeader) + record(1) + correction(1, "1 1 1"));
    RtTest::writeFile(dir.file("middle"), std::string(kHeader) + record(2) + correction(2) + "INCLUDE {\n  FILE_NAME: " +
                                              dir.file("leaf") + "\n  BODY_ID_OFFSET: 10\n}\n");
    const std::string top = std::string(kHeader) + record(3) + correction(3) + "INCLUDE {\n  FILE_NAME: " +
                            dir.file("middle") + "\n  BODY_ID_OFFSET: 20\n}\n";

    // Offsets add up along the chain of files: body 1 of the leaf becomes 1 + 10 = 11 in the
    // middle file and 11 + 20 = 31 here, and body 2 of the middle file becomes 22.
    RaBodyScalingSet set = readText(top, true);
    EXPECT_TRUE(chain().empty()) << testing::PrintToString(chain());
    EXPECT_EQ(ids(set), (std::vector<int>{3, 22, 31}));
    // A merged include is removed from the list; otherwise a second resolve would try to add the
    // same bodies again.
    EXPECT_EQ(set.includes.length(), 0);
    EXPECT_EQ(set.scalingCount, 3);
    // The correction moves along with its scaling when the body is renumbered.
    EXPECT_EQ(set.scaling(31)->otoCorrection.z, 1.0f);

    // Without resolving, the entry is kept as it is.
    RtGlobalStatus.clear();
    set = readText(top, false);
    EXPECT_EQ(ids(set), (std::vector<int>{3}));
    EXPECT_EQ(set.includes.length(), 1);

    // Two scalings for one body, a missing file, and a file including
    // itself through another leave the set unchanged.
    RtTest::writeFile(dir.file("a"), std::string(kHeader) + "INCLUDE {\n  FILE_NAME: " + dir.file("b") + "\n}\n");
    RtTest::writeFile(dir.file("b"), std::string(kHeader) + "INCLUDE {\n  FILE_NAME: " + dir.file("a") + "\n}\n");
    // In the first case offset 1 turns body 2 of the middle file into body 3, which the top file
    // already has. That clash has its own newest message, while a file that is missing or includes
    // itself shares the other one.
    struct Case {
        std::string include;
        const char* newest;
    } cases[] = {
        {"INCLUDE {\n  FILE_NAME: " + dir.file("middle") + "\n  BODY_ID_OFFSET: 1\n}\n", "Unable to include sub-limits."},
        {"INCLUDE {\n  FILE_NAME: " + dir.file("none") + "\n}\n", "Unable to include sub-scaling."},
        {"INCLUDE {\n  FILE_NAME: " + dir.file("a") + "\n}\n", "Unable to include sub-scaling."},
    };
    // The case for file "a" has to stay last, because the check after the loop looks at the status
    // which that case leaves.
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        set = readText(std::string(kHeader) + record(3) + correction(3) + c.include);
        // The set was read without resolving, so this copy still holds the pending include.
        // Comparing with it later shows that a failed resolve keeps the entry as well as the
        // scalings.
        const RaBodyScalingSet before = set;
        set.resolveIncludes();
        const std::vector<std::string> m = RtTest::messages(RtGlobalStatus);
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m.front(), c.newest) << c.include;
        EXPECT_TRUE(set == before) << c.include;
    }
    EXPECT_NE(std::find(RtTest::messages(RtGlobalStatus).begin(), RtTest::messages(RtGlobalStatus).end(),
                        "The scaling file \"" + dir.file("a") + "\" includes itself."),
              RtTest::messages(RtGlobalStatus).end());
}

TEST_F(RaBodyScalingTest, CombineShiftsTheSecondSet)
{
    RaBodyScalingSet first, second, result;
    for (int id = 1; id <= 5; ++id)
        first.add(scalingOf(id), nullptr);
    first.scalingCount = 5;
    RaBodyScaling weighted = scalingOf(1, 2);
    weighted.weightedBodyId = 3;
    second.add(weighted, nullptr);
    second.add(scalingOf(2), nullptr);

    // A negative offset means that the highest body id of the first set is used: 5 here, so bodies
    // 1 and 2 of the second set become 6 and 7.
    result.combine(first, second, -1);
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(ids(result), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(result.scalingCount, 7);
    EXPECT_EQ(result.scaling(6)->scalingVector.x, 2.0f);
    // Only the body's own id is shifted; the weighted body id stays 3.
    EXPECT_EQ(result.scaling(6)->weightedBodyId, 3);

    // A first set with body 0 only, or with nothing, gives offset 0.
    RaBodyScalingSet zero;
    // add() accepts body 0, although a record with body id 0 is refused when read from a file.
    zero.add(scalingOf(0), nullptr);
    // The result held seven bodies before this call, so the three ids expected next also show that
    // combine replaces the old content.
    result.combine(zero, second, -1);
    EXPECT_EQ(ids(result), (std::vector<int>{0, 1, 2}));
    result.combine(RaBodyScalingSet(), second, -5);
    EXPECT_EQ(ids(result), (std::vector<int>{1, 2}));

    // A body taken twice stops the combining; what was added stays.
    result.combine(first, second, 4);
    EXPECT_EQ(chain(), (std::vector<std::string>{"Combining would result in two scalings for body 5"}));
    EXPECT_EQ(ids(result), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(result.scalingCount, 5);

    // Combining into one of the sets themselves.
    RtGlobalStatus.clear();
    // Target and both sources are the same object, so the sources must be read before the target
    // is emptied. With offset 5 the bodies 1 to 5 appear again as 6 to 10.
    first.combine(first, first, -1);
    EXPECT_EQ(ids(first), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(first.scalingCount, 10);
}

TEST_F(RaBodyScalingTest, SetOperations)
{
    RaBodyScalingSet set;
    RaBodyScaling s = scalingOf(3, 2);
    s.childBodyIds.append(4);
    set.add(s, nullptr);
    EXPECT_EQ(set.scalings.count, 4);
    EXPECT_EQ(set.scaling(3)->childBodyIds.count, 0);  // copies drop the children

    RtStatus status;
    // With a status passed in, the error goes there and the global one stays empty. The existing
    // scaling wins; replace() is the call that overwrites.
    set.add(scalingOf(3, 5), &status);
    EXPECT_EQ(RtTest::messages(status), (std::vector<std::string>{"There is already a body scaling for body 3."}));
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(set.scaling(3)->scalingVector.x, 2.0f);

    set.replace(scalingOf(3, 5));
    EXPECT_EQ(set.scaling(3)->scalingVector.x, 5.0f);

    // Covers a negative id, the first id past the array of 4 slots, and one far beyond it; none of
    // them may be used as an index.
    for (int id : {-1, 4, 1000})
        EXPECT_FALSE(set.hasScaling(id)) << id;
    EXPECT_EQ(set.lastBodyId(), 3);

    set.add(scalingOf(1), nullptr);
    // The old slot is emptied and the scaling renumbered, which ids() checks by comparing slot and
    // stored id.
    set.moveScaling(3, 8);
    EXPECT_EQ(ids(set), (std::vector<int>{1, 8}));
    set.moveScaling(8, 1);  // replaces what body 1 had
    EXPECT_EQ(ids(set), (std::vector<int>{1}));
    EXPECT_EQ(set.scaling(1)->scalingVector.x, 5.0f);

    set.addInclude("x", 2);
    set.scalingCount = 4;
    const RaBodyScalingSet copy = set;
    EXPECT_TRUE(copy == set);
    RaBodyScalingSet other = set;
    // Changing one set must not show in the other: if the two shared their scalings, they would
    // still compare equal below.
    other.scaling(1)->otoCorrection.z = 1;
    EXPECT_FALSE(other == set);
    // Assigning again undoes the changed correction, so the next difference comes from the include
    // entry alone.
    other = set;
    (*other.includes.at(0))->bodyIdOffset = 3;
    EXPECT_FALSE(other == set);

    set.clear();
    EXPECT_EQ(set.scalings.count, 0);
    EXPECT_EQ(set.includes.length(), 0);
    // clear() empties the scalings and includes but leaves scalingCount as it was. The writer does
    // not go by that count, since only the header comes out below.
    EXPECT_EQ(set.scalingCount, 4);
    // An empty set gives 0, the same as a set holding only body 0, which is why both lead to
    // offset 0 in combine().
    EXPECT_EQ(set.lastBodyId(), 0);
    EXPECT_EQ(written(set), kHeader);

    // A negative id is ignored, so no slot is made for it.
    set.add(scalingOf(-1), nullptr);
    EXPECT_EQ(set.scalings.count, 0);
}

TEST_F(RaBodyScalingTest, MatrixFormAndItsSplit)
{
    // Scale 2 along the axis (0.6, 0.8, 0): that axis doubles, z stays.
    RaBodyScaling s;
    RtRotMatrix r;
    // Each row is one scaling axis, and component i of the scaling vector belongs to row i. The
    // rows are of unit length and at right angles to each other.
    const float rows[3][3] = {{0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r(i, j) = rows[i][j];
    s.setRotation(r);
    s.scalingVector = RtPoint(2, 1, 1);
    RtCoordSystem m;
    // The matrix scales along the axes and leaves the directions across them alone. With scale 2
    // on (0.6, 0.8, 0) its first entry is 2 * 0.36 + 1 * 0.64 = 1.36, and the entry beside it is 2
    // * 0.48 - 0.48 = 0.48.
    s.toMatrix(m);
    RtPoint p;
    RtTransformPoint(p, RtPoint(0.6f, 0.8f, 0), m);
    EXPECT_NEAR(p.x, 1.2f, 1e-5);
    EXPECT_NEAR(p.y, 1.6f, 1e-5);
    // This point is the second axis plus 3 along z, both with scale 1, so it must come back
    // unchanged.
    RtTransformPoint(p, RtPoint(-0.8f, 0.6f, 3), m);
    EXPECT_NEAR(p.x, -0.8f, 1e-5);
    EXPECT_NEAR(p.z, 3.0f, 1e-5);

    RaBodyScaling back;
    RtRotMatrix sym;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            sym(i, j) = m(i, j);
    // Splits the symmetric matrix into axes and scales again, with the scale of 2 expected first.
    back.setFromMatrix(sym);
    EXPECT_NEAR(back.scalingVector.x, 2, 1e-5);
    EXPECT_NEAR(back.scalingVector.y, 1, 1e-5);
    // An axis and its opposite describe the same scaling, so the sign is left open. The other two
    // axes share scale 1 and may turn freely in their plane, so only row 0 is checked directly and
    // the rest through the rebuilt matrix.
    EXPECT_NEAR(std::fabs(back.rotation(0, 0)), 0.6f, 1e-5);
    EXPECT_NEAR(std::fabs(back.rotation(0, 1)), 0.8f, 1e-5);
    RtCoordSystem again;
    back.toMatrix(again);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(again(i, j), m(i, j), 1e-5);

    // A rotation is kept as it is, with unit scale.
    back.setFromMatrix(r);
    EXPECT_TRUE(back.rotation == r);
    EXPECT_EQ(back.scalingVector.x, 1.0f);
    EXPECT_EQ(back.scalingVector.z, 1.0f);
}

TEST_F(RaBodyScalingTest, DebugPrint)
{
    RaBodyScaling s = scalingOf(4, 2);
    s.weightedBodyId = 6;
    s.childBodyIds.append(7);
    s.childBodyIds.append(8);
    // The expected parts come from the types' own output, so this test fixes only the layout
    // around them. The children appear because `s` itself is printed, not a copy taken by a set.
    std::ostringstream rotation, vector, zero;
    s.rotation.print(rotation);
    vector << s.scalingVector;
    zero << s.otoCorrection;
    std::ostringstream out;
    out << s;
    EXPECT_EQ(out.str(), ">--- body scaling for body id = 4\n  weighted body id = 6\n  rotation matrix  = " + rotation.str() +
                             "\n  scaling vector   = " + vector.str() + "\n  oto correction   = " + zero.str() +
                             "\n  child bodies     = [  7  8  ]\n<---");
}

TEST_F(RaBodyScalingTest, SaveAndLoad)
{
    RtTest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const RaBodyScalingSet set = readText(sample());
    const std::string path = dir.file("body.scl");
    set.save(path.c_str());
    EXPECT_TRUE(chain().empty()) << testing::PrintToString(chain());
    EXPECT_EQ(RtTest::readFile(path), sample());

    RaBodyScalingSet loaded;
    loaded.load(path.c_str(), true);
    EXPECT_TRUE(chain().empty());
    EXPECT_TRUE(loaded == set);

    float version = 0;
    EXPECT_TRUE(RaCheckScalingFile(path.c_str(), &version));
    EXPECT_EQ(version, 1.0f);

    // The header is valid but the record ends after its first line, so the failure comes from the
    // body of the file. The newest message then names the path.
    RtTest::writeFile(dir.file("bad"), "Ryn Graphic Scaling File\nv1.00\n0 0 2\n");
    loaded.load(dir.file("bad").c_str(), false);
    EXPECT_EQ(RtTest::messages(RtGlobalStatus).front(), "Unable to read \"" + dir.file("bad") + "\".");

    RtGlobalStatus.clear();
    // The version pointer may be null when only the result is wanted.
    EXPECT_FALSE(RaCheckScalingFile(dir.file("none").c_str(), nullptr));
    EXPECT_EQ(RtTest::messages(RtGlobalStatus).front(), "Unable to open file \"" + dir.file("none") + "\".");

    // A save that runs out of room keeps the old file, and leaves nothing
    // else behind.
    RtGlobalStatus.clear();
    RaBodyScalingSet big;
    // 200 records need far more room than the limit set below, which is just 16 bytes above the
    // size of the old file.
    for (int id = 1; id <= 200; ++id)
        big.add(scalingOf(id), nullptr);
    {
        // The limit lasts only for this block, so it is gone before the files are read back.
        RtTest::FileSizeLimit limit(sample().size() + 16);
        big.save(path.c_str());
    }
    EXPECT_EQ(RtTest::messages(RtGlobalStatus).front(), "Unable to save \"" + path + "\".");
    EXPECT_EQ(RtTest::readFile(path), sample());
    // The two entries are body.scl and "bad"; a partly written file left by the failed save would
    // be a third.
    EXPECT_EQ(RtTest::entries(dir.path()).size(), 2u) << testing::PrintToString(RtTest::entries(dir.path()));

    // A directory is no scaling file.
    RtGlobalStatus.clear();
    loaded.load(dir.path().c_str(), false);
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
}

}  // namespace
