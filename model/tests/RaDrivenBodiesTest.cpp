/*
 * Checks the search for the first driven body on each branch of a model. A small tree with a
 * mapping covers nested driven bodies, a body bound to nothing and one without a map, and ids()
 * turns the resulting list into numbers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/RaDrivenBodies.h"
#include "model/RaMapping.h"
#include "model/RaModel.h"
#include "model/RaOwnedList.h"
#include "model/tests/RaTestSupport.h"

namespace {

std::vector<int> ids(const RtList<RaBody*>& list)
{
    std::vector<int> out;
    for (RtDLListReadCursor c(list); c.isValid(); c.next())
        out.push_back(RaListItem<RaBody>(c)->id());
    return out;
}

// 0 - 1 (driven) - 2 (driven); 0 - 3 (bound to nothing) - 4 (driven),
// 3 - 5 (rotation); 0 - 6 (no map).
TEST(RaDrivenBodiesTest, TopmostDrivenBodyOfEveryBranch)
{
    RaModel m;
    m.addReferenceBody();
    const int parents[][2] = {{1, 0}, {2, 1}, {3, 0}, {4, 3}, {5, 3}, {6, 0}};
    for (const auto& p : parents)
        m.addBody(p[0], p[1], "b", RtCoordSystem());
    RaMapping mapping;
    mapping.addBodyMap(RaTest::bodyMapOf(1, {{RaDofTX, 1}}));
    mapping.addBodyMap(RaTest::bodyMapOf(2, {{RaDofRX, 2}}));
    // Variable 0 binds nothing, so body 3 does not count as driven and the search goes on to 4 and
    // 5.
    mapping.addBodyMap(RaTest::bodyMapOf(3, {{RaDofTX, 0}, {RaDofRZ, 0}}));
    mapping.addBodyMap(RaTest::bodyMapOf(4, {{RaDofTY, 3}}));
    mapping.addBodyMap(RaTest::bodyMapOf(5, {{RaDofRY, 4}}));

    RtList<RaBody*> out;
    RaCollectModelDrivenBodies(out, m, mapping);
    EXPECT_EQ((std::vector<int>{1, 4, 5}), ids(out));

    // Appended; below body 1 only body 2.
    RaCollectDrivenBodies(out, *m.bodies[1], mapping);
    // The starting body is not collected itself, although it is driven.
    EXPECT_EQ((std::vector<int>{1, 4, 5, 2}), ids(out));
    out.deleteAll();

    RtList<RaBody*> none;
    RaCollectModelDrivenBodies(none, RaModel(), mapping);
    EXPECT_TRUE(none.isEmpty());
}

}  // namespace
