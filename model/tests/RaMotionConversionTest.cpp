/*
 * Checks the matching of body map variables, the conversion of a motion from one mapping to
 * another, and retargeting between two models. Mappings number variables from 1 while frames are
 * indexed from 0, so variable v is found at index v - 1. The functions under test report on the
 * global status chain, so the tests compare its texts and clear it between cases. Retargeting is
 * judged mainly by the world matrices of the bodies, because source and destination number their
 * variables differently.
 */
#include "model/RaMotionConversion.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtTimecode.h"
#include "model/RaBody.h"
#include "model/RaBodyWorldMatrix.h"
#include "model/RaModel.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::Dofs;
const auto mapOf = RaTest::bodyMapOf;
// Binds the six transforms of a body to consecutive variables, translations first: sixFrom(21)
// uses 21 to 23 for the translations and 24 to 26 for the rotations.
const auto sixFrom = RaTest::sixDofsFrom;

RtCoordSystem rest(float rz, const RtPoint& t)
{
    RtCoordSystem m;
    m.setTranslation(t);
    // The rotation leaves the translation as it is, so the origin of the body stays at t for any
    // angle. The test with rest offsets relies on this when it turns a foot in place.
    m.preRotateZ(rz);
    return m;
}

// Codes 0 to 2 select the x, y and z translations and 3 to 5 the rotations about x, y and z.
RtDArray<int> allDofs()
{
    return RtDArray<int>({0, 1, 2, 3, 4, 5});
}

// Flattens the result to pairs of source and destination variable. The result type allows several
// destinations for one source variable, but in these tests exactly one is expected.
std::vector<std::pair<int, int>> pairsOf(const RtDArray<int>& sources,
                                         const RtDArray<RtDArray<int>>& destinations)
{
    std::vector<std::pair<int, int>> out;
    EXPECT_EQ(sources.count, destinations.count);
    for (int i = 0; i < sources.count; ++i) {
        EXPECT_EQ(destinations[i].count, 1);
        out.push_back({sources[i], destinations[i][0]});
    }
    return out;
}

void expectNear(const RtCoordSystem& a, const RtCoordSystem& b, float tol = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// Root, "Pelvis" (1) with children "LeftLeg" (2) and "RightLeg" (3); the
// left leg has a child "LeftFoot" (4).
void buildTree(RaModel& model)
{
    // Every body below the root has its own angle and its own offset, so a body mixed up with
    // another, or matrices multiplied in the wrong order, give a visibly different world matrix.
    model.addReferenceBody();
    model.addBody(1, 0, "Pelvis", rest(0.2f, RtPoint(0, 10, 0)));
    model.addBody(2, 1, "LeftLeg", rest(-0.1f, RtPoint(1, -1, 0)));
    model.addBody(3, 1, "RightLeg", rest(0.1f, RtPoint(-1, -1, 0)));
    model.addBody(4, 2, "LeftFoot", rest(0.3f, RtPoint(0, -5, 0.5f)));
}

// The tree is built anew for each test, so a test can alter it without affecting the next.
class RaMotionConversionTest : public RaTest::StatusTest {
protected:
    void SetUp() override
    {
        RaTest::StatusTest::SetUp();
        buildTree(model);
    }

    RaBody* body(int id) const { return model.bodies[id]; }

    RaModel model;
};

TEST_F(RaMotionConversionTest, ChildCounts)
{
    // Pelvis has two children, LeftLeg one.
    EXPECT_TRUE(RaCompareBodyChildCounts(body(1), body(2), false));
    // With the last argument false, the counts 2 and 1 pass without a message; with true they are
    // compared, and so are those of the bodies below.
    EXPECT_TRUE(RaTest::chain().empty());
    EXPECT_TRUE(RaCompareBodyChildCounts(body(1), body(1), true));
    EXPECT_FALSE(RaCompareBodyChildCounts(body(1), body(2), true));
    EXPECT_EQ(RaTest::chain(),
              std::vector<std::string>({"The number of children (2) of body Pelvis does not match "
                                        "the number of children (1) of body LeftLeg."}));

    // A difference further down is found too: LeftLeg has a foot,
    // RightLeg none.
    RtGlobalStatus.clear();
    RaModel other;
    buildTree(other);
    other.addBody(5, 3, "RightFoot", rest(0, RtPoint()));
    // The toe gives LeftFoot a child and the other new body gives RightLeg one. The walk goes down
    // through LeftLeg first, so LeftFoot is reported, and it ends there: RightLeg gets no message
    // of its own.
    other.addBody(6, 4, "Toe", rest(0, RtPoint()));
    EXPECT_FALSE(RaCompareBodyChildCounts(body(1), other.bodies[1], true));
    EXPECT_EQ(RaTest::chain(),
              std::vector<std::string>({"The number of children (0) of body LeftFoot does not match "
                                        "the number of children (1) of body LeftFoot."}));
}

TEST_F(RaMotionConversionTest, MatchVariablesPositionByPosition)
{
    RaMapping src, dst;
    src.addBodyMap(mapOf(1, sixFrom(1)));
    dst.addBodyMap(mapOf(1, sixFrom(21)));
    RtDArray<int> sources;
    RtDArray<RtDArray<int>> destinations;
    // The destination body and its mapping come before those of the source. Swapping them would
    // still compile and give the pairs the wrong way round.
    RaMatchBodyMapVariables(sources, destinations, body(1), dst, body(1), src, false, allDofs());
    EXPECT_TRUE(RaTest::chain().empty());
    EXPECT_EQ(pairsOf(sources, destinations),
              (std::vector<std::pair<int, int>>{{1, 21}, {2, 22}, {3, 23}, {4, 24}, {5, 25}, {6, 26}}));

    // Only the translations: the matching rotations are skipped silently.
    sources.resize(0);
    destinations.resize(0);
    RaMatchBodyMapVariables(sources, destinations, body(1), dst, body(1), src, false,
                            RtDArray<int>({0, 1, 2}));
    EXPECT_TRUE(RaTest::chain().empty());
    EXPECT_EQ(pairsOf(sources, destinations),
              (std::vector<std::pair<int, int>>{{1, 21}, {2, 22}, {3, 23}}));

    // Combined and undriven source transforms are skipped, whatever the
    // destination has there.
    RaMapping loose;
    // Variable 0 means that the transform is not driven. Together with the combination of 7 and 8
    // added below, the source has no transform with a single variable of its own.
    RaUnlockedBodyMap looseMap = mapOf(1, {{RaDofTX, 0}});
    looseMap.appendCombination(RaDofTY, RtDArray<int>({7, 8}), RtDArray<float>({1, 1}), 0.0f);
    loose.addBodyMap(looseMap);
    RaMapping rotations;
    // Rotations stand where the source has translations, which would be an order mismatch if the
    // source entries were compared at all.
    rotations.addBodyMap(mapOf(1, {{RaDofRX, 1}, {RaDofRY, 2}}));
    sources.resize(0);
    destinations.resize(0);
    RaMatchBodyMapVariables(sources, destinations, body(1), rotations, body(1), loose, false, allDofs());
    EXPECT_TRUE(RaTest::chain().empty());
    EXPECT_EQ(sources.count, 0);
}

TEST_F(RaMotionConversionTest, MatchVariablesMismatches)
{
    struct Case {
        const char* what;
        Dofs src, dst;
        std::vector<int> dofCodes;
        std::string message;
    };
    const std::string order =
        "The transformation order for source body 'Pelvis' and destination body 'Pelvis' do not match.";
    // The two texts differ by a "the". Which one appears follows the source entry, a translation
    // or a rotation; if the source has run out of entries, the surplus destination entry decides,
    // as in the case "source shorter".
    const std::string rotationOrder = "The transformation order for the source body 'Pelvis' and the "
                                      "destination body 'Pelvis' do not match.";
    const Case cases[] = {
        {"destination X translation unbound", {{RaDofTX, 1}}, {{RaDofTX, 0}}, {0, 1, 2, 3, 4, 5},
         "The destination body 'Pelvis' does not have an x translation."},
        {"destination Y translation unbound", {{RaDofTY, 1}}, {{RaDofTY, 0}}, {1},
         "The destination body 'Pelvis' does not have a y translation."},
        {"destination Z rotation unbound", {{RaDofRZ, 1}}, {{RaDofRZ, 0}}, {5},
         "The destination body 'Pelvis' does not have a z rotation."},
        {"translation axis differs", {{RaDofTX, 1}}, {{RaDofTY, 2}}, {0, 1, 2}, order},
        {"rotation where a translation is", {{RaDofTX, 1}}, {{RaDofRX, 2}}, {0}, order},
        {"translation where a rotation is", {{RaDofRX, 1}}, {{RaDofTX, 2}}, {3}, rotationOrder},
        // The order is tested before the DOF filter.
        {"order before the filter", {{RaDofRX, 1}}, {{RaDofTX, 2}}, {0, 1, 2}, rotationOrder},
        {"destination shorter", {{RaDofTX, 1}, {RaDofTY, 2}}, {{RaDofTX, 3}}, {0, 1}, order},
        {"source shorter", {{RaDofTX, 1}}, {{RaDofTX, 3}, {RaDofRY, 4}}, {0, 4}, rotationOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case expects exactly one message, so what the previous case left has to go first.
        RtGlobalStatus.clear();
        RaMapping src, dst;
        src.addBodyMap(mapOf(1, c.src));
        dst.addBodyMap(mapOf(1, c.dst));
        RtDArray<int> dofCodes;
        for (int d : c.dofCodes)
            dofCodes.append(d);
        RtDArray<int> sources;
        RtDArray<RtDArray<int>> destinations;
        RaMatchBodyMapVariables(sources, destinations, body(1), dst, body(1), src, false, dofCodes);
        EXPECT_EQ(RaTest::chain(), std::vector<std::string>({c.message}));
    }

    // A destination variable the destination filter holds does not match;
    // the source filter is not consulted.
    RtGlobalStatus.clear();
    RaMapping src, dst;
    src.addBodyMap(mapOf(1, {{RaDofTX, 1}}));
    dst.addBodyMap(mapOf(1, {{RaDofTX, 5}}));
    src.filter.enabled = true;
    src.filter.ids.insert(1);
    RtDArray<int> sources;
    RtDArray<RtDArray<int>> destinations;
    RaMatchBodyMapVariables(sources, destinations, body(1), dst, body(1), src, false, allDofs());
    EXPECT_EQ(pairsOf(sources, destinations), (std::vector<std::pair<int, int>>{{1, 5}}));
    // Variable 5 now counts as absent, so the source translation finds no partner and the order
    // message is given, the same as for a different transform.
    dst.filter.enabled = true;
    dst.filter.ids.insert(5);
    RaMatchBodyMapVariables(sources, destinations, body(1), dst, body(1), src, false, allDofs());
    EXPECT_EQ(RaTest::chain(), std::vector<std::string>({order}));
}

TEST_F(RaMotionConversionTest, MatchVariablesThroughTheTree)
{
    RaMapping src, dst;
    src.addBodyMap(mapOf(1, {{RaDofTX, 1}}));
    dst.addBodyMap(mapOf(1, {{RaDofTX, 11}}));
    // LeftLeg: only the destination has a map, which also keeps its foot
    // from being looked at; RightLeg, only the source, is still reached.
    dst.addBodyMap(mapOf(2, {{RaDofRX, 12}}));
    src.addBodyMap(mapOf(3, {{RaDofRX, 3}}));
    src.addBodyMap(mapOf(4, {{RaDofRY, 4}}));
    dst.addBodyMap(mapOf(4, {{RaDofRY, 14}}));
    RtDArray<int> sources;
    RtDArray<RtDArray<int>> destinations;
    RaMatchBodyMapVariables(sources, destinations, body(1), dst, body(1), src, true, allDofs());
    EXPECT_EQ(RaTest::chain(),
              std::vector<std::string>(
                  {"Source body 'LeftLeg' has no transformations, but the destination body 'LeftLeg' does.",
                   "Destination body 'RightLeg' has no transformations, but the source body 'RightLeg' does."}));
    // The foot has maps on both sides, 4 and 14, but it lies below the mismatched LeftLeg and is
    // not paired. The mismatch at RightLeg yields a message and no pair.
    EXPECT_EQ(pairsOf(sources, destinations), (std::vector<std::pair<int, int>>{{1, 11}}));

    // With every body mapped on both sides the pairs come depth first.
    RtGlobalStatus.clear();
    RaMapping same = src;
    same.addBodyMap(mapOf(2, {{RaDofRX, 2}}));
    RaMapping dstAll = dst;
    dstAll.addBodyMap(mapOf(3, {{RaDofRX, 13}}));
    sources.resize(0);
    destinations.resize(0);
    RaMatchBodyMapVariables(sources, destinations, body(1), dstAll, body(1), same, true, allDofs());
    EXPECT_TRUE(RaTest::chain().empty());
    EXPECT_EQ(pairsOf(sources, destinations),
              (std::vector<std::pair<int, int>>{{1, 11}, {2, 12}, {4, 14}, {3, 13}}));

    // Different numbers of children.
    RtGlobalStatus.clear();
    const RaMapping none;
    // The destination is LeftLeg with one child, the source Pelvis with two. Both mappings are
    // empty, so nothing but the number of children can be reported.
    RaMatchBodyMapVariables(sources, destinations, body(2), none, body(1), none, true, allDofs());
    EXPECT_EQ(RaTest::chain(),
              std::vector<std::string>(
                  {"Source body 'Pelvis' and destination body 'LeftLeg' have a different number of children."}));
}

// Value i of frame id is 0.1 * id + 0.01 * i, for example 0.22 for index 2 in frame 2. With fewer
// than ten variables no two values are alike, so a mixed-up frame or variable shows. Frame 2 also
// carries a tag and a timecode, which a conversion has to bring along.
RaMotion sampleMotion(int numVars)
{
    RaMotion m;
    for (int id = 1; id <= 3; ++id) {
        RaFrame f(id, numVars);
        for (int i = 0; i < numVars; ++i)
            f[i] = 0.1f * float(id) + 0.01f * float(i);
        if (id == 2) {
            f.setTag(RtStr("note"), RtStr("second"));
            f.setTimecode(RtStr("master"), RtPackTimecode(1, 2, 3, 4, 30), 0.5f);
        }
        m.appendFrame(f);
    }
    return m;
}

TEST_F(RaMotionConversionTest, ConvertThroughIdenticalMappings)
{
    RaMapping mapping;
    mapping.addBodyMap(mapOf(1, sixFrom(1)));
    mapping.addBodyMap(mapOf(2, {{RaDofRZ, 7}, {RaDofRY, 8}, {RaDofRX, 9}}));
    const RaMotion in = sampleMotion(9);
    // Makes sure that the input has a timecode; without one, the equality below would say nothing
    // about timecodes.
    ASSERT_TRUE(in.findFrame(2)->hasTimecode(RtStr("master")));
    RaMotion out;
    // The output mapping is a separate copy, so the two have to be matched by content and cannot
    // be recognised as one object.
    RaConvertMotionByBodyMaps(out, in, mapping, RaMapping(mapping));
    EXPECT_TRUE(RaTest::chain().empty());
    EXPECT_TRUE(out == in);
    EXPECT_EQ(out.findFrame(2)->tagValue(RtStr("note")), RtStr("second"));
    EXPECT_EQ(out.findFrame(2)->masterFraction, 0.5f);
}

TEST_F(RaMotionConversionTest, ConvertRenumbersAndAverages)
{
    // Output variable 1 drives the X translations of both legs, which the
    // input drives by variables 2 and 3: it gets their mean. Output
    // variable 2 is held by the filter and variable 3, in a combination,
    // is fed by nothing.
    RaMapping in, out;
    in.addBodyMap(mapOf(2, {{RaDofTX, 2}, {RaDofRZ, 5}}));
    in.addBodyMap(mapOf(3, {{RaDofTX, 3}, {RaDofTY, 4}}));
    out.addBodyMap(mapOf(2, {{RaDofTX, 1}, {RaDofRZ, 2}}));
    RaUnlockedBodyMap combined = mapOf(3, {{RaDofTX, 1}});
    combined.appendCombination(RaDofTY, RtDArray<int>({3}), RtDArray<float>({2}), 0.0f);
    out.addBodyMap(combined);
    out.filter.enabled = true;
    out.filter.ids.insert(2);
    // The held variable 2 and the combined variable 3 are part of the count, so converted frames
    // have three values even though only the first is filled.
    ASSERT_EQ(out.numSysVars, 3);
    const RaMotion motion = sampleMotion(5);
    RaMotion converted;
    RaConvertMotionByBodyMaps(converted, motion, in, out);
    EXPECT_TRUE(RaTest::chain().empty());
    ASSERT_EQ(converted.frames.count, 3);
    for (int k = 0; k < 3; ++k) {
        const RaFrame& f = *converted.frames[k];
        const RaFrame& g = *motion.frames[k];
        EXPECT_EQ(f.id, g.id);
        ASSERT_EQ(f.count, 3);
        // Variables 2 and 3 sit at the indices 1 and 2. In frame 1 they are 0.11 and 0.12, so
        // output variable 1 becomes 0.115.
        EXPECT_FLOAT_EQ(f[0], (g[1] + g[2]) / 2.0f);
        EXPECT_EQ(f[1], 0.0f);
        EXPECT_EQ(f[2], 0.0f);
    }
}

TEST_F(RaMotionConversionTest, ConvertRefusesMismatchedMappings)
{
    struct Case {
        const char* what;
        RaUnlockedBodyMap in, out;
        std::string message;
    };
    // Variable 4 is in the input filter set below. The other cases use the variables 0 and 1 and
    // are not touched by that filter.
    RaUnlockedBodyMap heldInput = mapOf(1, {{RaDofTX, 4}});
    const Case cases[] = {
        {"rotation where a translation is", mapOf(1, {{RaDofTX, 1}}), mapOf(1, {{RaDofRX, 1}}),
         "The body maps for body 1 do not match."},
        {"input unbound", mapOf(1, {{RaDofTX, 0}}), mapOf(1, {{RaDofTX, 1}}),
         "The body maps for body 1 do not match."},
        {"input held by the filter", heldInput, mapOf(1, {{RaDofTX, 1}}),
         "The body maps for body 1 do not match."},
        {"input shorter", mapOf(1, {{RaDofTX, 1}}), mapOf(1, {{RaDofTX, 1}, {RaDofTY, 2}}),
         "The body maps for body 1 do not match."},
        {"no input map", mapOf(2, {{RaDofTX, 1}}), mapOf(1, {{RaDofTX, 1}}),
         "Could not find mapping for body id 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RtGlobalStatus.clear();
        RaMapping in, out;
        in.addBodyMap(c.in);
        out.addBodyMap(c.out);
        in.filter.enabled = true;
        in.filter.ids.insert(4);
        RaMotion converted;
        RaConvertMotionByBodyMaps(converted, sampleMotion(4), in, out);
        // The messages run from the cause outwards: the body that failed, the verdict on the
        // mappings, then the conversion as a whole.
        EXPECT_EQ(RaTest::chain(), std::vector<std::string>({c.message, "Body mappings are incompatible.",
                                                             "Unable to convert motion."}));
        EXPECT_TRUE(converted.isEmpty());
    }

    // An error already on the chain stops the conversion as well.
    RtGlobalStatus.clear();
    RtGlobalError("earlier");
    RaMapping mapping;
    mapping.addBodyMap(mapOf(1, {{RaDofTX, 1}}));
    RaMotion converted;
    // The mappings are identical and would convert, so the error already present is the only thing
    // that can stop the call.
    RaConvertMotionByBodyMaps(converted, sampleMotion(1), mapping, mapping);
    EXPECT_TRUE(converted.isEmpty());
    EXPECT_EQ(RaTest::chain().back(), "Unable to convert motion.");
}

TEST_F(RaMotionConversionTest, BodyHasMotion)
{
    RaMapping mapping;
    mapping.addBodyMap(mapOf(1, {{RaDofTX, 1}, {RaDofRZ, 2}}));
    mapping.addBodyMap(mapOf(2, {{RaDofTX, 0}}));
    // Three variables in four frames. Motion means that a value of the body changes between
    // frames; a motion whose frames are all alike has none.
    RaMotion motion(3, 4);
    EXPECT_FALSE(RaBodyHasMotion(1, mapping, motion));
    motion.frames[3]->setSysVar(3, 1.0f);   // not the body's variable
    EXPECT_FALSE(RaBodyHasMotion(1, mapping, motion));
    // Variable 2 drives the Z rotation of body 1. One differing value in one frame is enough.
    motion.frames[2]->setSysVar(2, 0.5f);
    EXPECT_TRUE(RaBodyHasMotion(1, mapping, motion));
    // A change in the first frame alone is motion too: later frames differ.
    RaMotion first(3, 2);
    first.frames[0]->setSysVar(1, 1.0f);
    EXPECT_TRUE(RaBodyHasMotion(1, mapping, first));
    EXPECT_FALSE(RaBodyHasMotion(2, mapping, motion));   // no variables
    EXPECT_FALSE(RaBodyHasMotion(3, mapping, motion));   // no map
    // Without frames there is nothing to compare, so the answer is false.
    EXPECT_FALSE(RaBodyHasMotion(1, mapping, RaMotion()));
}

// --- retargeting ---

// The source: the tree above with Pelvis moving and turning freely (1 to
// 6), the legs and the foot turning (7 to 15). The destination has the
// same bodies under other ids and other variables.
class RaRetargetTest : public RaTest::StatusTest {
protected:
    void SetUp() override
    {
        RaTest::StatusTest::SetUp();
        buildTree(src);
        srcMapping.addBodyMap(mapOf(1, sixFrom(1)));
        srcMapping.addBodyMap(mapOf(2, {{RaDofRZ, 7}, {RaDofRY, 8}, {RaDofRX, 9}}));
        srcMapping.addBodyMap(mapOf(3, {{RaDofRZ, 10}, {RaDofRY, 11}, {RaDofRX, 12}}));
        srcMapping.addBodyMap(mapOf(4, {{RaDofRZ, 13}, {RaDofRY, 14}, {RaDofRX, 15}}));

        dst.addReferenceBody();
        // The destination takes over the rest matrices of the source, so the two models differ
        // only in body ids and variables. Tests that need other differences make them themselves.
        dst.addBody(11, 0, "Pelvis", src.bodies[1]->matrix());
        dst.addBody(12, 11, "LeftLeg", src.bodies[2]->matrix());
        dst.addBody(13, 11, "RightLeg", src.bodies[3]->matrix());
        dst.addBody(14, 12, "LeftFoot", src.bodies[4]->matrix());
        // The 15 variables are dealt out in another order: the pelvis has 10 to 15, the left leg 4
        // to 6, the right leg 1 to 3 and the foot 7 to 9. Copying values straight across would
        // pose the wrong bodies.
        dstMapping.addBodyMap(mapOf(11, sixFrom(10)));
        dstMapping.addBodyMap(mapOf(12, {{RaDofRZ, 4}, {RaDofRY, 5}, {RaDofRX, 6}}));
        dstMapping.addBodyMap(mapOf(13, {{RaDofRZ, 1}, {RaDofRY, 2}, {RaDofRX, 3}}));
        dstMapping.addBodyMap(mapOf(14, {{RaDofRZ, 7}, {RaDofRY, 8}, {RaDofRX, 9}}));

        for (int id = 1; id <= 3; ++id) {
            // The values run from -0.15 in frame 1 to 0.55 in frame 3. As angles they stay well
            // below a quarter turn, where a rotation can be split into its three angles in one
            // way.
            RaFrame f(id, 15);
            for (int i = 0; i < 15; ++i)
                f[i] = 0.05f * float(id) * float(i % 5 + 1) - 0.2f;
            in.appendFrame(f);
        }
        in.findFrame(2)->setTag(RtStr("take"), RtStr("two"));
    }

    // World matrices of the same-named bodies agree in every frame.
    void expectSameWorlds(const RaMotion& out, float scale = 1.0f)
    {
        // A fatal check, because the loop indexes the frames of both motions in parallel.
        ASSERT_EQ(out.frames.count, in.frames.count);
        for (int k = 0; k < in.frames.count; ++k) {
            EXPECT_EQ(out.frames[k]->id, in.frames[k]->id);
            for (int id = 1; id <= 4; ++id) {
                RtCoordSystem a, b;
                RaBodyWorldMatrix(a, *in.frames[k], srcMapping, *src.bodies[id]);
                // Scaling applies to positions only; the rotation part of the matrix is compared
                // as it is.
                a.setTranslation(a.translation() * scale);
                RaBodyWorldMatrix(b, *out.frames[k], dstMapping, *dst.bodies[10 + id]);
                SCOPED_TRACE(id);
                expectNear(a, b, 2e-4f);
            }
        }
    }

    RaPoseFitOptions options;
    RaModel src, dst;
    RaMapping srcMapping, dstMapping;
    RaMotion in;
};

TEST_F(RaRetargetTest, SameBodiesUnderOtherIdsAndVariables)
{
    RaMotion out;
    // The scale is followed by the flag for rest offsets, the flag that limits the work to moving
    // bodies, and the fit options; the last flag turns a missing body into a warning.
    RaRetargetMotion(out, src, srcMapping, in, dst, dstMapping, 1.0f, false, false, options, false);
    EXPECT_TRUE(RaTest::chain().empty());
    expectSameWorlds(out);
    EXPECT_EQ(out.numVars, 15);
    EXPECT_EQ(out.findFrame(2)->tagValue(RtStr("take")), RtStr("two"));

    // With rest offsets and the same rest poses nothing changes either.
    RaMotion withOffsets;
    RaRetargetMotion(withOffsets, src, srcMapping, in, dst, dstMapping, 1.0f, true, false, options,
                     false);
    EXPECT_TRUE(RaTest::chain().empty());
    expectSameWorlds(withOffsets);
}

TEST_F(RaRetargetTest, ScaleMultipliesSourcePositions)
{
    // Only the pelvis, under the root, can move: its rest position is part
    // of what is scaled, so it is put at the origin in both models.
    src.bodies[1]->setMatrix(rest(0.2f, RtPoint()));
    dst.bodies[11]->setMatrix(rest(0.2f, RtPoint()));
    // The offsets of the legs and the foot are doubled to match the scale of 2. These bodies can
    // only turn, so without longer offsets their origins could not reach the doubled positions.
    for (int id = 2; id <= 4; ++id) {
        RtCoordSystem m = src.bodies[id]->matrix();
        m.setTranslation(m.translation() * 2.0f);
        dst.bodies[10 + id]->setMatrix(m);
    }
    RaMotion out;
    RaRetargetMotion(out, src, srcMapping, in, dst, dstMapping, 2.0f, false, false, options, false);
    EXPECT_TRUE(RaTest::chain().empty());
    expectSameWorlds(out, 2.0f);
}

TEST_F(RaRetargetTest, RestOffsetsKeepTheRestPose)
{
    // The destination's left foot rests turned otherwise about its own
    // origin. A source frame at rest gives the destination's rest pose with
    // rest offsets, and a turned foot without them.
    dst.bodies[14]->setMatrix(rest(0.9f, src.bodies[4]->matrix().translation()));
    // One frame with all 15 variables at 0, which leaves every body in its rest position.
    RaMotion atRest(15, 1);
    RaMotion out, plain;
    RaRetargetMotion(out, src, srcMapping, atRest, dst, dstMapping, 1.0f, true, false, options, false);
    EXPECT_TRUE(RaTest::chain().empty());
    ASSERT_EQ(out.frames.count, 1);
    for (int i = 0; i < 15; ++i)
        EXPECT_NEAR((*out.frames[0])[i], 0.0f, 1e-5f) << i;

    RaRetargetMotion(plain, src, srcMapping, atRest, dst, dstMapping, 1.0f, false, false, options,
                     false);
    ASSERT_EQ(plain.frames.count, 1);
    // The foot rests at 0.3 in the source and at 0.9 in the destination, so reaching the same
    // world pose without offsets takes a turn of 0.3 - 0.9 = -0.6.
    EXPECT_NEAR(plain.frames[0]->sysVar(7), -0.6f, 1e-4f);   // LeftFoot's Z rotation
}

TEST_F(RaRetargetTest, BodyTestsRefuseMismatchedModels)
{
    struct Case {
        const char* what;
        bool onlyMoving, missingAsWarnings, useRestOffsets;
        std::vector<std::string> messages;
        bool converts;
    };
    // RightLeg is missing in the destination; the foot is not mapped there.
    dst.removeBody(dst.bodies[13]);
    // The map of the removed body goes with it, so the destination mapping names no body that is
    // not in the model.
    dstMapping.removeBodyMap(13);
    dstMapping.removeBodyMap(14);
    // The right leg and the foot never move.
    for (int k = 0; k < in.frames.count; ++k)
        for (int v = 10; v <= 15; ++v)
            in.frames[k]->setSysVar(v, 0.25f);
    // The first problem found as an error ends the run. Reported as a warning, the missing leg
    // lets the test go on to the foot, which is then the error. The third case converts because a
    // constant 0.25 counts as still, although it is not zero.
    const Case cases[] = {
        {"missing body", false, false, false,
         {"Body RightLeg exists in the source but does not exist in the target."}, false},
        {"missing body as a warning, then the unmapped foot", false, true, false,
         {"W:Body RightLeg exists in the source but does not exist in the target.",
          "Body LeftFoot is mapped in the source but is not mapped in the target."},
         false},
        {"only moving bodies: both are still", true, false, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RtGlobalStatus.clear();
        RaMotion out;
        RaRetargetMotion(out, src, srcMapping, in, dst, dstMapping, 1.0f, c.useRestOffsets, c.onlyMoving,
                         options, c.missingAsWarnings);
        EXPECT_EQ(RaTest::chain(), c.messages);
        // A refused call leaves the motion without frames, not with those done so far.
        EXPECT_EQ(out.frames.count, c.converts ? in.frames.count : 0);
    }

    // Moving bodies must exist and be mapped.
    in.frames[1]->setSysVar(12, 0.5f);
    in.frames[1]->setSysVar(15, 0.5f);
    RtGlobalStatus.clear();
    RaMotion out;
    RaRetargetMotion(out, src, srcMapping, in, dst, dstMapping, 1.0f, false, true, options, false);
    EXPECT_EQ(RaTest::chain(),
              std::vector<std::string>({"Body RightLeg has motion in the source but does not exist in the target."}));
    RtGlobalStatus.clear();
    RaRetargetMotion(out, src, srcMapping, in, dst, dstMapping, 1.0f, false, true, options, true);
    EXPECT_EQ(RaTest::chain(),
              std::vector<std::string>({"W:Body RightLeg has motion in the source but does not exist in the target.",
                                        "Body LeftFoot has motion in the source but is not mapped in the target."}));
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(RaRetargetTest, StillLeavesOfTheDestinationAreNotPosed)
{
    // With onlyMoving the right leg, which never moves, keeps 0 in the
    // destination although the source holds it turned.
    for (int k = 0; k < in.frames.count; ++k)
        for (int v = 10; v <= 12; ++v)
            in.frames[k]->setSysVar(v, 0.25f);
    RaMotion out;
    RaRetargetMotion(out, src, srcMapping, in, dst, dstMapping, 1.0f, false, true, options, false);
    EXPECT_TRUE(RaTest::chain().empty());
    ASSERT_EQ(out.frames.count, 3);
    // Variables 1 to 3 turn the right leg in the destination.
    for (int v = 1; v <= 3; ++v)
        EXPECT_EQ(out.frames[1]->sysVar(v), 0.0f) << v;
    // Variable 5 turns the left leg about Y and shows that moving bodies are still posed. Its
    // source, variable 8, is 0.05 * 2 * 3 - 0.2 = 0.1 in this frame.
    EXPECT_NE(out.frames[1]->sysVar(5), 0.0f);
}

TEST_F(RaRetargetTest, OriginsAndBodyIdsAreChecked)
{
    // Moves the origin of the left leg to z = 3, where the source has 0. Rest offsets allow for a
    // different rotation at rest but require the origins to agree.
    dst.bodies[12]->setMatrix(rest(0.0f, RtPoint(1, -1, 3)));
    RaMotion out;
    RaRetargetMotion(out, src, srcMapping, in, dst, dstMapping, 1.0f, true, false, options, false);
    const std::vector<std::string> got = RaTest::chain();
    ASSERT_EQ(got.size(), 2u);
    // The coordinates between the brackets are not compared, only the text around them, so the
    // test does not depend on how the numbers are printed.
    EXPECT_EQ(got[0].rfind("The source body has a global position of [", 0), 0u) << got[0];
    EXPECT_NE(got[0].find(", but the target body has a global position of ["), std::string::npos);
    EXPECT_EQ(got[0].back(), '\n');
    EXPECT_EQ(got[1], "The origin of body LeftLeg is not in the same position in the source and target models.");
    EXPECT_TRUE(out.isEmpty());

    // Without rest offsets the origins are not compared.
    RtGlobalStatus.clear();
    RaRetargetMotion(out, src, srcMapping, in, dst, dstMapping, 1.0f, false, false, options, false);
    EXPECT_TRUE(RaTest::chain().empty());
    EXPECT_EQ(out.frames.count, 3);

    RtGlobalStatus.clear();
    // A fresh motion, because the other one holds three frames from the call that succeeded.
    RaMotion none;
    // Body 9 is mapped but is not in the source model, which must be noticed before its map is
    // used.
    srcMapping.addBodyMap(mapOf(9, {{RaDofTX, 1}}));
    RaRetargetMotion(none, src, srcMapping, in, dst, dstMapping, 1.0f, false, false, options, false);
    EXPECT_EQ(RaTest::chain(),
              std::vector<std::string>({"The source dof specifies a body id (9) that doesn't exist in the source model."}));
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(RaRetargetTest, PosesOutOfReach)
{
    // The destination pelvis can only turn about Z; the source turns it
    // about X and Y as well.
    RaMapping narrow = dstMapping;
    narrow.removeBodyMap(11);
    narrow.addBodyMap(mapOf(11, {{RaDofTX, 10}, {RaDofTY, 11}, {RaDofTZ, 12}, {RaDofRZ, 13}}));
    options.report = true;
    RaMotion out;
    RaRetargetMotion(out, src, srcMapping, in, dst, narrow, 1.0f, false, false, options, false);
    std::vector<std::string> got = RaTest::chain();
    // At least two messages are required, as the next lines look at the last two; others may come
    // before them.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2], "Couldn't accurately set the position of body Pelvis");
    EXPECT_EQ(got.back(), "Could not convert frame 1");
    // The first frame that cannot be fitted ends the conversion, and no frames are kept.
    EXPECT_TRUE(out.isEmpty());

    // Not an error: the miss is a warning and every frame is converted.
    RtGlobalStatus.clear();
    // The same miss is now reported as a warning, marked "W:", and all three frames come out, with
    // the pelvis only as close as its remaining transforms allow.
    options.failIsError = false;
    RaRetargetMotion(out, src, srcMapping, in, dst, narrow, 1.0f, false, false, options, false);
    got = RaTest::chain();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "W:Couldn't accurately set the position of body Pelvis");
    EXPECT_EQ(out.frames.count, 3);
}

// A table of world matrices indexed by body id, filled in one pass from the root. Each entry is
// compared with the matrix computed for that body alone, so the two ways of getting it must agree.
TEST(RaBodyWorldTable, RestAndPose)
{
    RaModel model;
    buildTree(model);
    RaBodyWorldTable table;
    table.fillRest(model.bodies[0]);
    // Ids 0 to 4, with the root included.
    EXPECT_EQ(table.matrices.count, 5);
    for (int id = 1; id <= 4; ++id) {
        RtCoordSystem expected;
        RaBodyRestWorldMatrix(expected, *model.bodies[id]);
        ASSERT_NE(table.find(id), nullptr);
        expectNear(*table.find(id), expected);
    }
    // Ids past the end and negative ids give null, so a caller can look up an id without checking
    // its range first.
    EXPECT_EQ(table.find(5), nullptr);
    EXPECT_EQ(table.find(-1), nullptr);

    RaMapping mapping;
    mapping.addBodyMap(mapOf(2, {{RaDofRZ, 1}}));
    // The wrapper is built on a reference to the body map in the mapping, so the mapping must stay
    // alive and unchanged while it is used.
    RaReadOnlyBodyMapWrapper wrapper{RaBodyMapRef(mapping.bodyMap(2))};
    RaReadOnlyBodyMaps maps;
    // The array is indexed by body id and null means no map. It ends at id 2, so bodies 3 and 4
    // lie beyond it and must be treated as unmapped too.
    maps.resizeFill(3, nullptr);
    maps[2] = &wrapper;
    RaFrame frame(1, 1);
    frame[0] = 0.4f;
    // Refills the same table, replacing the rest matrices. Only the left leg is driven, by 0.4
    // about Z, but the foot below it has to move along, while the pelvis and the right leg stay at
    // rest.
    table.fillPose(model.bodies[0], frame, maps);
    for (int id = 1; id <= 4; ++id) {
        RtCoordSystem expected;
        RaBodyWorldMatrix(expected, frame, mapping, *model.bodies[id]);
        expectNear(*table.find(id), expected);
    }
}

} // namespace
