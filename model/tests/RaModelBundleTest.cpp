/*
 * Exercises RaWriteModelBundle, which writes a model, a mapping, a motion and an optional scaling
 * into one file, with a line "END:" between the parts. The expected contents are put together from
 * what each part's own writer produces, so the tests check the joining and not the format of the
 * parts. The failure tests check the last message on the status chain and that an existing file
 * keeps its old contents.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "model/RaBodyScaling.h"
#include "model/RaMapping.h"
#include "model/RaModelBundle.h"
#include "model/RaModelData.h"
#include "model/RaMotion.h"
#include "model/tests/RaTestSupport.h"

namespace {

class RaModelBundleTest : public RaTest::StatusTest {
protected:
    void SetUp() override
    {
        RaTest::StatusTest::SetUp();
        mapping.addBodyMap(RaTest::bodyMapOf(1, RaTest::sixDofsFrom(1)));
        motion = RaMotion(6, 2);
        motion.frames[1]->setSysVar(3, 1.5f);
        RaBodyScaling s;
        s.bodyId = 1;
        s.scalingVector = RtPoint(1, 2, 3);
        withScaling.add(s, nullptr);
        withInclude.addInclude(RtStr("other.scl"), 4);
    }

    // Each part as its own writer writes it alone.
    template <class T>
    static std::string alone(const T& part)
    {
        std::ostringstream os;
        part.write(os);
        return os.str();
    }
    // The motion's writer also takes a status to report to, so the template above does not fit it.
    std::string motionAlone() const
    {
        std::ostringstream os;
        motion.write(os, &RtGlobalStatus);
        return os.str();
    }
    std::string bundle(const RaBodyScalingSet& scaling)
    {
        RaWriteModelBundle(RtStr(path.c_str()), model, mapping, motion, scaling);
        return RtTest::readFile(path);
    }

    RtTest::TempDir dir;
    // Members are initialized in the order they are declared, so dir has to stay above path, which
    // is built from it.
    std::string path = dir.path() + "/take.bundle";
    RaModelData model;
    RaMapping mapping;
    RaMotion motion;
    RaBodyScalingSet noScaling, withScaling, withInclude;
};

TEST_F(RaModelBundleTest, PartsOneAfterAnother)
{
    const std::string head = alone(model) + "END:\n" + alone(mapping) + "END:\n";
    ASSERT_EQ(0u, alone(model).find("Ryn Graphic Model File\nv2.00\n"));
    for (int format : {RaMotion::TextFormat, RaMotion::BinaryFormat}) {
        // The format is set before either side is written, because the bundle and motionAlone()
        // both read it from the same motion.
        motion.format = format;
        // An empty scaling set adds nothing, not even the "END:" line after the motion. A set
        // holding only an include does count as content, as the next comparison shows.
        EXPECT_EQ(head + motionAlone(), bundle(noScaling)) << format;
        EXPECT_TRUE(RaTest::chain().empty());
        EXPECT_EQ(head + motionAlone() + "END:\n" + alone(withInclude), bundle(withInclude)) << format;
        // The text motion leaves the stream left-aligned; the scaling's
        // fields stay right-aligned in 15.
        const std::string scaling = alone(withScaling);
        ASSERT_NE(std::string::npos, scaling.find("       1.000000       2.000000       3.000000"));
        EXPECT_EQ(head + motionAlone() + "END:\n" + scaling, bundle(withScaling)) << format;
    }
}

TEST_F(RaModelBundleTest, APathInAMissingDirectoryCreatesNothing)
{
    const std::string missing = dir.path() + "/none/take.bundle";
    RaWriteModelBundle(RtStr(missing.c_str()), model, mapping, motion, noScaling);
    struct stat st;
    EXPECT_NE(0, stat(missing.c_str(), &st));
    const std::vector<std::string> chain = RaTest::chain();
    ASSERT_FALSE(chain.empty());
    // The writability check's own reasons, none of the bundle's.
    EXPECT_NE(std::string::npos, chain[0].find("does not exist")) << chain[0];
    for (const std::string& m : chain)
        EXPECT_EQ(std::string::npos, m.find("Unable to")) << m;
}

TEST_F(RaModelBundleTest, AFailedPartKeepsTheOldFile)
{
    RtTest::writeFile(path, "old\n");
    // An error left on the chain stops the writing after the model.
    RtGlobalError("earlier");
    RaWriteModelBundle(RtStr(path.c_str()), model, mapping, motion, withScaling);
    EXPECT_EQ("Unable to write model.", RaTest::chain().back());
    EXPECT_EQ("old\n", RtTest::readFile(path));
    RtGlobalStatus.clear();

    // A body map the mapping file cannot hold.
    RaMapping bad;
    // Both entries are for the same degree of freedom, RaDofTX, which makes the mapping's writer
    // fail once the model has been written.
    bad.addBodyMap(RaTest::bodyMapOf(1, {{RaDofTX, 1}, {RaDofTX, 2}}));
    RaWriteModelBundle(RtStr(path.c_str()), model, bad, motion, withScaling);
    EXPECT_EQ("Unable to write mapping.", RaTest::chain().back());
    EXPECT_EQ("old\n", RtTest::readFile(path));
}

TEST_F(RaModelBundleTest, AFailureOnTheLastWriteNamesTheLastPart)
{
    // The disk fills just after the last part begins: what is still
    // buffered then fails when the file is written out and closed.
    const std::string throughMapping = alone(model) + "END:\n" + alone(mapping) + "END:\n";
    struct Case {
        const RaBodyScalingSet* scaling;
        size_t lastPartStart;
        const char* message;
    } cases[] = {
        {&noScaling, throughMapping.size(), "Unable to write motion."},
        {&withScaling, throughMapping.size() + motionAlone().size() + 5, "Unable to write scaling."},
    };
    for (const Case& c : cases) {
        RtTest::writeFile(path, "old\n");
        RtGlobalStatus.clear();
        {
            // Three bytes of the last part still fit. The limit is confined to this block so that
            // it no longer applies when the next case writes its old file.
            RtTest::FileSizeLimit limit(c.lastPartStart + 3);
            RaWriteModelBundle(RtStr(path.c_str()), model, mapping, motion, *c.scaling);
        }
        // Calling back() on an empty vector is undefined, so the test has to stop here if no
        // message arrived.
        ASSERT_FALSE(RaTest::chain().empty());
        EXPECT_EQ(c.message, RaTest::chain().back());
        EXPECT_EQ("old\n", RtTest::readFile(path));
    }
}

}  // namespace
