/*
 * Checks bone records as text and the rings of points built around a bone's axis. Records are
 * written, read back and written again, and the texts compared; broken input and failing output
 * are matched with their messages. The ring tests need no streams: they check the points'
 * positions, the box around them and the degenerate cases.
 */
#include "model/RaBone.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RaTest::readText;
using RaTest::written;

class RaBoneTest : public RaTest::StatusTest {};

// Fixed notation at the stream's default precision gives six decimals, so texts can be compared
// exactly.
std::string writtenFixed(const RaBone& b)
{
    std::ostringstream os;
    os.setf(std::ios::fixed, std::ios::floatfield);
    b.write(os);
    return os.str();
}

TEST_F(RaBoneTest, RecordWritesAndReadsBack)
{
    RaBone b;
    b.bodyId = 4;
    b.materialId = 2;
    b.start = RtPoint(0, 0.5f, 1);
    b.end = RtPoint(-1, 2, 3.25f);
    const std::string text = writtenFixed(b);
    EXPECT_EQ(text, "B  4  2\n0.000000  0.500000  1.000000  -1.000000  2.000000  3.250000\n");
    RaBone back;
    // The reader starts after the record letter, so the leading B is cut off.
    readText(back, text.substr(1));
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(writtenFixed(back), text);
    RaBone spread;
    // Any white space separates the values; line breaks carry no meaning.
    readText(spread, "4\n2\t0 0.5\n1 -1\n\n2 3.25");
    EXPECT_EQ(writtenFixed(spread), text);
}

TEST_F(RaBoneTest, ReaderMessages)
{
    struct Case {
        const char* text;
        const char* message;
        float startX;  // 9: left as it was
    } cases[] = {
        {"x", "Unable to read body id.", 9},
        {"1 x", "Unable to read material id.", 9},
        {"1 2 5 5", "Unable to read first bone coordinate.", 9},
        {"1 2 5 5 5 1 1", "Unable to read second bone coordinate.", 5},
    };
    // With "1 2 5 5" the third start coordinate is missing and start.x stays 9, so a point is
    // stored only once it is complete. In the last case the start is already stored as 5 when the
    // end fails.
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaBone b;
        b.start = RtPoint(9, 9, 9);
        readText(b, c.text);
        EXPECT_EQ(chain(), std::vector<std::string>{c.message}) << c.text;
        EXPECT_EQ(b.start.x, c.startX) << c.text;
    }
}

TEST_F(RaBoneTest, WriterFailures)
{
    RaBone b;
    EXPECT_EQ(RaTest::writeFailures(b),
              (std::vector<std::string>{"Unable to write body id.", "Unable to write material id.",
                                        "Unable to write first bone coordinate.",
                                        "Unable to write second bone coordinate."}));
}

TEST(RaBoneRingsTest, RingsAroundTheAxis)
{
    RtDArray<RtPoint> rings;
    // Points 0 to 3 ring the start at Z 0 and points 4 to 7 the end at Z 10. Point i and point 4 +
    // i share their X.
    RaMakeBoneRings(rings, RtPoint(0, 0, 0), RtPoint(0, 0, 10), 4, 1);
    ASSERT_EQ(rings.count, 8);
    for (int i = 0; i < 4; ++i) {
        const RtPoint& p = rings[i];
        const RtPoint& q = rings[4 + i];
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-6);
        EXPECT_NEAR(std::fabs(p.x), std::sqrt(0.5), 1e-6);  // 45, 135, 225 and 315 degrees
        EXPECT_NEAR(std::fabs(p.y), std::sqrt(0.5), 1e-6);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_EQ(q.z, 10.0f);
        EXPECT_EQ(q.x, p.x);
    }
    RaBone bone;
    bone.end = RtPoint(0, 0, 10);
    float b[6];
    // The size 1 comes before the side count 4 here, the reverse of RaMakeBoneRings. The box
    // encloses the corners, hence 0.7071 and not 1.
    bone.bounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], 1, 4);
    EXPECT_NEAR(b[0], -0.7071, 1e-4);
    EXPECT_NEAR(b[1], 0.7071, 1e-4);
    EXPECT_NEAR(b[2], -0.7071, 1e-4);
    EXPECT_NEAR(b[3], 0.7071, 1e-4);
    EXPECT_EQ(b[4], 0.0f);
    EXPECT_EQ(b[5], 10.0f);
}

TEST(RaBoneRingsTest, ZeroLengthBoneStandsUpright)
{
    RtDArray<RtPoint> rings;
    RaMakeBoneRings(rings, RtPoint(1, 1, 1), RtPoint(1, 1, 1), 6, 2);
    ASSERT_EQ(rings.count, 12);
    for (int i = 0; i < 6; ++i) {
        // Without a direction the axis falls back to Z. For size 2 the rings lie 3 below and 3
        // above the point: 1 - 3 = -2 and 1 + 3 = 4.
        EXPECT_EQ(rings[i].z, -2.0f);
        EXPECT_EQ(rings[6 + i].z, 4.0f);
        EXPECT_NEAR(std::hypot(rings[i].x - 1, rings[i].y - 1), 3.0, 1e-5);
    }
    RaMakeBoneRings(rings, RtPoint(), RtPoint(), 4, 2);
    EXPECT_EQ(rings[0].z, -3.0f);
    EXPECT_EQ(rings[4].z, 3.0f);
    // No sides must also empty the array left over from the call before.
    RaMakeBoneRings(rings, RtPoint(), RtPoint(1, 0, 0), 0, 2);
    EXPECT_EQ(rings.count, 0);
}

}  // namespace
