#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/RaBone.h"
#include "model/RaModel.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::translated;

class RaModelBonesTest : public RaTest::StatusTest {};

std::string text(const RtPoint& p)
{
    char s[64];
    snprintf(s, sizeof s, "(%g %g %g)", p.x, p.y, p.z);
    return s;
}

// "body material start end" of every bone of the model, in model order.
std::vector<std::string> bones(const RaModel& m)
{
    std::vector<std::string> out;
    for (const RaBone* b : m.bones)
        out.push_back(std::to_string(b->bodyId) + " " + std::to_string(b->materialId) + " " + text(b->start) +
                      " " + text(b->end));
    return out;
}

TEST_F(RaModelBonesTest, ChainWithAndWithoutLeafBones)
{
    struct Case {
        bool leafBones, atOrigin;
        std::vector<std::string> expected;
    } cases[] = {
        {false, false, {"1 3 (0 0 0) (0 0 5)", "2 0 (0 0 0) (0 0 1)"}},
        {true, false, {"1 3 (0 0 0) (0 0 5)", "2 3 (0 0 0) (0 0 5)"}},
        {true, true, {"1 3 (0 0 0) (0 0 5)", "2 3 (0 0 0) (0 0 0)"}},
    };
    for (const Case& c : cases) {
        RaModel m;
        m.addReferenceBody();
        m.addBody(1, 0, "b1", translated(1, 1, 1));
        m.addBody(2, 1, "b2", translated(0, 0, 5));
        // An old bone of each: body 1's is replaced, the leaf keeps its own
        // without leafBones.
        RaBone old;
        old.bodyId = 1;
        old.end = RtPoint(9, 9, 9);
        m.addBone(old);
        old.bodyId = 2;
        old.end = RtPoint(0, 0, 1);
        m.addBone(old);
        m.makeBonesFromHierarchy(3, c.leafBones, c.atOrigin);
        std::vector<std::string> got = bones(m);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(c.expected, got);
    }
}

TEST_F(RaModelBonesTest, BranchesFromTheCentreOfTheChildren)
{
    RaModel m;
    m.addReferenceBody();
    m.addBody(1, 0, "fork", RtCoordSystem());
    m.addBody(2, 1, "left", translated(1, 0, 0));
    m.addBody(3, 1, "right", translated(-1, 0, 0));
    m.addBody(4, 0, "twins", RtCoordSystem());
    m.addBody(5, 4, "a", translated(0, 2, 0));
    m.addBody(6, 4, "b", translated(0, 2, 0));
    m.makeBonesFromHierarchy(7, false, false);
    // Depth first, each body before its children; the twins' shared place
    // is the centre, so only the centre bone.
    EXPECT_EQ((std::vector<std::string>{"1 7 (0 0 0) (0 0 0)", "1 7 (0 0 0) (1 0 0)", "1 7 (0 0 0) (-1 0 0)",
                                        "4 7 (0 0 0) (0 2 0)"}),
              bones(m));
    // Body 0 gets none.
    EXPECT_EQ(0, m.bodies[0]->bones.count);
    EXPECT_EQ(3, m.bodies[1]->bones.count);
}

}  // namespace
