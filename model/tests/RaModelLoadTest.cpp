// Reading, loading and saving model files of either version.
#include "model/RaModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "model/RaMaterial.h"
#include "model/RaPolygon.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RaTest::written;
using RtTest::show;

class RaModelLoadTest : public RaTest::StatusTest {};

const std::string kSample = RT_TEST_DATA_DIR "/v1-sample.mdl";

std::string header(const char* version)
{
    return std::string("Ryn Graphic Model File\n") + version + "\n";
}

std::string xRecord(const std::string& name, int id, int parent)
{
    return "   X\n " + name + "\n " + std::to_string(id) + "\n whatever\n " + std::to_string(parent) +
           "\n 1 0 0\n 0 1 0\n 0 0 1\n 0 0 0\n";
}

TEST_F(RaModelLoadTest, LoadsV1FilesPlainAndCompressed)
{
    RtTest::TempDir dir("RaModelLoadTest");
    ASSERT_TRUE(dir.ok());
    const std::string text = RtTest::readFile(kSample);
    const std::string packed = dir.file("sample.mdl.gz");
    ASSERT_EQ(std::system(("gzip -c '" + kSample + "' > '" + packed + "'").c_str()), 0);

    for (const std::string& path : {kSample, packed, dir.file("sample.mdl")}) {
        SCOPED_TRACE(path);
        RtGlobalStatus.clear();
        RaModel m;
        m.load(path.c_str());
        EXPECT_TRUE(chain().empty());
        EXPECT_FLOAT_EQ(m.fileVersion, 1.3f);
        EXPECT_EQ(written(m), text);
    }
    // The path form of read is load.
    RaModel m;
    m.read(packed.c_str());
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(written(m), text);
}

TEST_F(RaModelLoadTest, HeadersDecideTheVersion)
{
    const std::string notValid = "File is not a valid Ryn Graphic Model File.";
    struct Case {
        std::string text;
        std::vector<std::string> messages;  // empty: read as v1
    } cases[] = {
        {header("v1.999") + xRecord("A", 1, 0), {}},
        {header("v0.90"), {"Unsupported datafile version 0.90. Application supports versions 1.00 to 2.00.", notValid}},
        {header("v2.01"), {"Unsupported datafile version 2.01. Application supports versions 1.00 to 2.00.", notValid}},
        {header("V1.30"), {"Version identifier not found.", notValid}},
        {"Ryn Graphic\nv1.30\n", {"Invalid datafile type.", notValid}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RtGlobalStatus.clear();
        RaModel m;
        std::istringstream in(c.text);
        m.read(in, RtStr("."));
        EXPECT_EQ(chain(), c.messages);
        if (c.messages.empty()) {
            EXPECT_FLOAT_EQ(m.fileVersion, 1.999f);
            ASSERT_EQ(m.bodies.count, 2);
            EXPECT_EQ(show(m.bodies[1]->name()), "A");
        } else {
            EXPECT_TRUE(m.isEmpty());
        }
    }
}

TEST_F(RaModelLoadTest, AFailedReadLeavesAnEmptyModel)
{
    RtTest::TempDir dir("RaModelLoadTest");
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("bad.mdl");
    RtTest::writeFile(path, header("v1.20") + xRecord("A", 1, 0) + xRecord("B", 2, 1) + "Q\n");

    RaModel m;
    m.load(kSample.c_str());
    m.combineVertexNormals = false;
    m.lengthUnit = RtStr("METERS");
    m.load(path.c_str());
    const std::vector<std::string> c = chain();
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c.front().rfind("Unknown object type 'Q'.", 0), 0u) << c.front();
    EXPECT_EQ(c.back(), "Unable to read '" + path + "'.");
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.materials.length(), 0);
    EXPECT_TRUE(m.polygons.empty());
    // What the header set, the flag and the units stay.
    EXPECT_FLOAT_EQ(m.fileVersion, 1.2f);
    EXPECT_FALSE(m.combineVertexNormals);
    EXPECT_EQ(show(m.lengthUnit), "METERS");
}

TEST_F(RaModelLoadTest, FilesThatCannotBeOpened)
{
    RtTest::TempDir dir("RaModelLoadTest");
    ASSERT_TRUE(dir.ok());
    const std::string missing = dir.file("missing.mdl");
    RaModel m;
    m.load(missing.c_str());
    EXPECT_EQ(chain(), (std::vector<std::string>{"File does not exist.", "Unable to open \"" + missing + "\"."}));
    EXPECT_TRUE(m.isEmpty());

    RtGlobalStatus.clear();
    m.load(dir.path().c_str());
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_TRUE(m.isEmpty());
}

}  // namespace
