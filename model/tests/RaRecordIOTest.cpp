#include "model/RaRecordIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

TEST(RaRecordIOTest, NullNamesWriteNothingAndLeaveTheStreamGood)
{
    std::ostringstream os;
    RaWriteName(os, RtStr()) << "|";
    RaWriteName(os, RtStr("")) << "|";
    RaWriteName(os, RtStr("arm")) << "|";
    EXPECT_TRUE(os.good());
    EXPECT_EQ(os.str(), "||arm|");
}

TEST(RaRecordIOTest, NumbersAndCounts)
{
    std::istringstream in("0.1 1e39 x");
    float v = 7;
    EXPECT_TRUE(RaReadFloat(in, v));
    EXPECT_EQ(v, 0.1f);
    EXPECT_TRUE(RaReadFloat(in, v));
    EXPECT_TRUE(std::isinf(v));  // a double beyond float range
    v = 7;
    EXPECT_FALSE(RaReadFloat(in, v));
    EXPECT_EQ(v, 7.0f);

    float three[3] = {5, 5, 5};
    std::istringstream two("1 2");
    EXPECT_FALSE(RaReadFloats(two, three, 3));
    EXPECT_EQ(three[0], 5.0f);  // all or nothing

    struct Case {
        const char* text;
        bool ok;
        int count;
    } cases[] = {{"0", true, 0}, {"12", true, 12}, {"-1", false, 9}, {"x", false, 9}, {"99999999999", false, 9}};
    for (const Case& c : cases) {
        std::istringstream s(c.text);
        int n = 9;
        EXPECT_EQ(RaReadCount(s, n), c.ok) << c.text;
        EXPECT_EQ(n, c.count) << c.text;
    }
}

TEST(RaRecordIOTest, GrowForIndexStopsAtTheTotal)
{
    RtDArray<int> a;
    RaGrowForIndex(a, 0, 1000000000);
    EXPECT_EQ(a.count, 64);
    RaGrowForIndex(a, 63, 1000000000);
    EXPECT_EQ(a.count, 64);
    RaGrowForIndex(a, 64, 1000000000);
    EXPECT_EQ(a.count, 128);
    RaGrowForIndex(a, 128, 130);
    EXPECT_EQ(a.count, 130);
    RtDArray<int> b;
    RaGrowForIndex(b, 0, 3);
    EXPECT_EQ(b.count, 3);
}

}  // namespace
