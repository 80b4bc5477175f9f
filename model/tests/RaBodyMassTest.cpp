/*
 * Checks how bodies get a mass from the boxes around their geometry, how those masses add up
 * towards the root and how they land on the system variables that move the bodies. The first test
 * runs the whole chain; the others feed small mass tables to the summing and the distributing step
 * alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/RaBodyMass.h"
#include "model/RaBone.h"
#include "model/RaLine.h"
#include "model/RaMapping.h"
#include "model/RaModel.h"
#include "model/RaTMesh.h"
#include "model/tests/RaTestSupport.h"

namespace {

class RaBodyMassTest : public RaTest::StatusTest {};

std::vector<float> values(const RtFloatArray& a)
{
    return std::vector<float>(a.data, a.data + a.count);
}

RaTMesh meshOf(int bodyId, const std::vector<RtPoint>& points)
{
    RaTMesh m;
    m.bodyId = bodyId;
    for (const RtPoint& p : points)
        m.vertices.append(RaVertex(p));
    return m;
}

// Each body under the one before; body i driven along X by variable i.
RaMapping chainMapping(int bodies)
{
    RaMapping mapping;
    for (int id = 1; id <= bodies; ++id)
        mapping.addBodyMap(RaTest::bodyMapOf(id, {{RaDofTX, id}}));
    return mapping;
}

TEST_F(RaBodyMassTest, BodiesWeighTheirBoxesAndCarryTheirSubtrees)
{
    RaModel m;
    m.addReferenceBody();
    m.addBody(1, 0, "box", RtCoordSystem());
    m.addBody(2, 1, "flat", RtCoordSystem());
    m.addBody(3, 2, "nothing", RtCoordSystem());
    m.addBody(4, 3, "line", RtCoordSystem());
    m.addBody(5, 4, "bone", RtCoordSystem());
    m.addTMesh(1, meshOf(1, {{0, 0, 0}, {1, 2, 3}}));
    m.addTMesh(2, meshOf(2, {{0, 0, 7}, {2, 3, 7}}));
    RaLine line;
    line.vertices.append(RaVertex(RtPoint(0, 0, 0)));
    line.vertices.append(RaVertex(RtPoint(5, 5, 5)));
    line.vertexCount = 2;
    m.addLine(4, line);
    RaBone bone;
    bone.bodyId = 5;
    bone.end = RtPoint(0, 0, 1);
    m.addBone(bone);
    // The expected bone mass is the volume of the box bounds() returns, so it holds only while the
    // mass code uses the same 0.15 and 4.
    float b[6];
    bone.bounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], 0.15f, 4);
    const float boneMass = (b[1] - b[0]) * (b[3] - b[2]) * (b[5] - b[4]);
    ASSERT_GT(boneMass, 0);

    RtFloatArray masses;
    // Variable i moves body i and what hangs below it: variable 3 gets 1 + 1 + boneMass for bodies
    // 3, 4 and 5.
    RaSystemVariableMasses(masses, m, chainMapping(5));
    // 6; 0 for the flat one; 1 without geometry; 1 with a line only.
    EXPECT_EQ((std::vector<float>{6 + 0 + 1 + 1 + boneMass, 1 + 1 + boneMass, 1 + 1 + boneMass, 1 + boneMass,
                                  boneMass}),
              values(masses));

    // Again on the same array: every value doubles.
    RaSystemVariableMasses(masses, m, chainMapping(5));
    EXPECT_FLOAT_EQ(2 * (8 + boneMass), masses[0]);
    EXPECT_FLOAT_EQ(2 * boneMass, masses[4]);
}

TEST_F(RaBodyMassTest, SubtreeSums)
{
    RaModel m;
    m.addReferenceBody();
    m.addBody(1, 0, "b1", RtCoordSystem());
    m.addBody(2, 1, "b2", RtCoordSystem());
    // The reference body has no entry but still returns the total; body 1 is overwritten in place
    // with 4 + 5 = 9.
    RtDArray<RaBodyMass> masses{{1, 4.0f}, {2, 5.0f}};
    EXPECT_EQ(9, RaAccumulateSubtreeMasses(masses, *m.bodies[0]));
    EXPECT_EQ(9, masses[0].mass);
    EXPECT_EQ(5, masses[1].mass);
}

TEST_F(RaBodyMassTest, VariablesOfCombinationsCountTheirCoefficients)
{
    RaMapping mapping;
    RaUnlockedBodyMap map = RaTest::bodyMapOf(1, {{RaDofTX, 1}, {RaDofTY, 0}});
    // RZ is 0.5 x variable 3 - 2 x variable 4; a mass of 10 gives them 5 and 20, the sign being
    // dropped.
    map.appendCombination(RaDofRZ, RtDArray<int>{3, 4}, RtDArray<float>{0.5f, -2.0f}, 0);
    mapping.addBodyMap(map);
    mapping.addBodyMap(RaTest::bodyMapOf(9, {{RaDofRX, 2}}));  // no mass entry
    ASSERT_EQ(4, mapping.numSysVars);
    RtFloatArray masses;
    // The preset value is added to (100 + 10), and the array grows to numSysVars entries, the new
    // ones starting at zero.
    masses.append(100);
    RaAddSystemVariableMasses(masses, RtDArray<RaBodyMass>{{1, 10.0f}}, mapping);
    EXPECT_EQ((std::vector<float>{110, 0, 5, 20}), values(masses));

    RaAddSystemVariableMasses(masses, RtDArray<RaBodyMass>{{1, 10.0f}}, RaMapping());
    EXPECT_EQ(0, masses.count);
    EXPECT_EQ(nullptr, masses.data);
}

}  // namespace
