/*
 * Checks RaTransferMotion, which gives a target model its own mapping and motion, made from a
 * source model with its mapping and motion. The helpers build flat models with all bodies under
 * body 0, and motions from rows of numbers. Results are read back as pairs of DOF code and
 * variable, and as values per frame. Variables count from 1, and a 0 in a pair means that no
 * variable of the motion drives that DOF.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "model/RaBodyPose.h"
#include "model/RaFrame.h"
#include "model/RaMapping.h"
#include "model/RaModel.h"
#include "model/RaMotion.h"
#include "model/RaTransferMotion.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::translated;

class RaTransferMotionTest : public RaTest::StatusTest {};

// The diagonal pair becomes 0 and the other pair 1 and -1, the cosine and sine of 90 degrees; the
// remaining entries stay as the default matrix has them.
RtCoordSystem quarterTurnZ()
{
    RtCoordSystem m;
    m.m[0] = 0;
    m.m[1] = 1;
    m.m[4] = -1;
    m.m[5] = 0;
    return m;
}

// Bodies 1 to n under 0 with the given rest matrices (identity where none).
RaModel modelOf(int n, const std::vector<std::pair<int, RtCoordSystem>>& rests = {})
{
    RaModel m;
    m.addReferenceBody();
    for (int id = 1; id <= n; ++id)
        m.addBody(id, 0, "b", RtCoordSystem());
    // Bodies are looked up by position. The reference body is added first and the others in order
    // of id, so position and id agree for 0 to n.
    for (const auto& r : rests)
        m.bodies[r.first]->setMatrix(r.second);
    return m;
}

// (DOF code, variable) of each transform of the body's map.
RaTest::Dofs dofsOf(const RaMapping& mapping, int bodyId)
{
    RaTest::Dofs out;
    // A body without a map gives an empty list, because the loop tests the pointer before it uses
    // the count.
    const RaUnlockedBodyMap* map = mapping.bodyMap(bodyId);
    for (int i = 0; map && i < map->count; ++i)
        out.push_back({(*map)[i]->dofCode(), (*map)[i]->plainSysVarId()});
    return out;
}

// Row j becomes frame j, and its element k goes to variable k + 1. The format and the attribute
// are set so that a test can see them carried over.
RaMotion motionOf(int numVars, const std::vector<std::vector<float>>& frames)
{
    RaMotion motion(numVars, int(frames.size()));
    for (size_t j = 0; j < frames.size(); ++j)
        for (size_t k = 0; k < frames[j].size(); ++k)
            motion.frames[int(j)]->setSysVar(int(k) + 1, frames[j][k]);
    motion.format = RaMotion::BinaryFormat;
    motion.attributes[RtStr("take")] = RtStr("7");
    return motion;
}

// The map of a body that only turns: all six DOFs are listed in the usual order, but the
// translations have no variable, so the body uses three and not six.
const RaTest::Dofs RotationsOnly = {{RaDofTX, 0}, {RaDofTY, 0}, {RaDofTZ, 0},
                                    {RaDofRZ, 1}, {RaDofRY, 2}, {RaDofRX, 3}};

TEST_F(RaTransferMotionTest, RotationsComeOverAsZYXAngles)
{
    // Both sides use the same model. Body 1 rests away from the origin but has no source map, and
    // it gets no new map either.
    const RaModel model = modelOf(3, {{1, translated(1, 0, 0)}, {3, translated(0, 2, 0)}});
    RaMapping sourceMapping;
    // The source turns about X, Y, Z while the new map lists Z, Y, X, so the angles themselves may
    // differ. That is why the frames are compared below as matrices.
    sourceMapping.addBodyMap(RaTest::bodyMapOf(3, {{RaDofRX, 1}, {RaDofRY, 2}, {RaDofRZ, 3}}));
    const RaMotion source = motionOf(3, {{0.1f, 0.2f, 0.3f}, {-0.5f, 0.25f, 1.0f}});

    RaMapping mapping;
    RaMotion motion;
    RaTransferMotion(mapping, motion, model, model, sourceMapping, source);
    EXPECT_EQ(RotationsOnly, dofsOf(mapping, 3));
    EXPECT_EQ(nullptr, mapping.bodyMap(1));
    EXPECT_EQ(3, mapping.numSysVars);
    EXPECT_EQ(3, motion.numVars);
    ASSERT_EQ(2, motion.frames.count);
    EXPECT_EQ(RaMotion::BinaryFormat, motion.format);
    EXPECT_EQ(source.attributes, motion.attributes);
    // The new map poses the body as the old one did.
    for (int j = 0; j < 2; ++j) {
        RtCoordSystem before, after;
        RaBodyMotionMatrix(before, *source.frames[j], RaBodyMapRef(sourceMapping.bodyMap(3)));
        RaBodyMotionMatrix(after, *motion.frames[j], RaBodyMapRef(mapping.bodyMap(3)));
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(before.m[k], after.m[k], 1e-5f) << j << " " << k;
        EXPECT_EQ(3, motion.frames[j]->count);
    }
}

TEST_F(RaTransferMotionTest, ATurnedRestFrameTurnsTheMotion)
{
    // Target body 1 rests turned a quarter about Z; the source moves body 1
    // by 2 along its X, which is the target body's Y; body 2 is turned in
    // the target and not driven.
    const RaModel target = modelOf(2, {{1, quarterTurnZ()}, {2, quarterTurnZ()}});
    const RaModel source = modelOf(2);
    RaMapping sourceMapping;
    sourceMapping.addBodyMap(RaTest::bodyMapOf(1, {{RaDofTX, 1}}));
    const RaMotion sourceMotion = motionOf(1, {{2.0f}, {-1.0f}});

    RaMapping mapping;
    RaMotion motion;
    RaTransferMotion(mapping, motion, target, source, sourceMapping, sourceMotion);
    // A source map with a translation gives the target body all six DOFs, here variables 1 to 6.
    // Body 2 is not driven, but its rest differs between the models, so it gets the three
    // rotations 7 to 9, which makes nine in all.
    EXPECT_EQ(RaTest::sixDofsFrom(1), dofsOf(mapping, 1));
    EXPECT_EQ((RaTest::Dofs{{RaDofTX, 0}, {RaDofTY, 0}, {RaDofTZ, 0}, {RaDofRZ, 7}, {RaDofRY, 8}, {RaDofRX, 9}}),
              dofsOf(mapping, 2));
    ASSERT_EQ(9, motion.numVars);
    // Columns follow the variables: TX, TY, TZ, RZ, RY, RX of body 1, then the rotations of body
    // 2. The source's 2 and -1 land in the second column, TY, and the rest stays 0.
    const float expected[2][9] = {{0, 2, 0, 0, 0, 0, 0, 0, 0}, {0, -1, 0, 0, 0, 0, 0, 0, 0}};
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(expected[j][k], motion.frames[j]->sysVar(k + 1), 1e-6f) << j << " " << k;
}

TEST_F(RaTransferMotionTest, VariablesAreNumberedInBodyOrder)
{
    const RaModel model = modelOf(4);
    RaMapping sourceMapping;
    // Body 4 is added first and uses the lower source variable, yet body 1 must get 1 to 6 and
    // body 4 gets 7 to 12. Order of adding and source numbers play no part.
    sourceMapping.addBodyMap(RaTest::bodyMapOf(4, {{RaDofTZ, 1}}));
    sourceMapping.addBodyMap(RaTest::bodyMapOf(1, {{RaDofTX, 2}}));
    RaMapping mapping;
    // Maps are added to what the mapping holds; bodies without source
    // frames still get theirs.
    mapping.addBodyMap(RaTest::bodyMapOf(9, {{RaDofRX, 20}}));
    // The frame already in the motion must be gone afterwards, since the source has none, while
    // the variable count still follows the new maps.
    RaMotion motion = motionOf(1, {{5}});
    RaTransferMotion(mapping, motion, model, model, sourceMapping, RaMotion());
    EXPECT_EQ(RaTest::sixDofsFrom(1), dofsOf(mapping, 1));
    EXPECT_EQ(RaTest::sixDofsFrom(7), dofsOf(mapping, 4));
    EXPECT_EQ(nullptr, mapping.bodyMap(2));
    EXPECT_NE(nullptr, mapping.bodyMap(9));
    // The map of body 9 uses variable 20, so the mapping still counts 20 although the new motion
    // has only 12.
    EXPECT_EQ(20, mapping.numSysVars);
    EXPECT_EQ(0, motion.frames.count);
    EXPECT_EQ(12, motion.numVars);
}

TEST_F(RaTransferMotionTest, TargetBodiesWithoutSourceAreSkipped)
{
    const RaModel target = modelOf(3, {{2, quarterTurnZ()}, {3, quarterTurnZ()}});
    // The source model ends at body 2, so body 3 gets no map even though the source mapping has
    // one for it. It uses up no numbers: body 2 takes variables 1 to 3, and the motion has just
    // those.
    const RaModel source = modelOf(2);
    RaMapping sourceMapping;
    sourceMapping.addBodyMap(RaTest::bodyMapOf(3, {{RaDofTX, 1}}));
    RaMapping mapping;
    RaMotion motion;
    RaTransferMotion(mapping, motion, target, source, sourceMapping, motionOf(1, {{1}}));
    EXPECT_EQ(RotationsOnly, dofsOf(mapping, 2));
    EXPECT_EQ(nullptr, mapping.bodyMap(3));
    EXPECT_EQ(3, motion.numVars);
}

}  // namespace
