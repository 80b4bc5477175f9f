/*
 * Takes plain and textured meshes through writing, reading back, copying and changes of body id,
 * and checks the messages that failed reads and writes leave on the process-wide status. Written
 * text starts with a tag letter that the reader does not take, so the tests cut it off with
 * substr(1) before reading. The fixture empties the status around each test, and chain() then
 * shows what the test itself caused.
 */
#include "model/RaTMesh.h"

#include <gtest/gtest.h>

#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RaTest::readText;
using RaTest::written;

class RaTMeshTest : public RaTest::StatusTest {};

// Vertex i sits at x = i with y and swap flag both i % 2, so four vertices carry the flags 0, 1,
// 0, 1. Vertices and flags are appended together to keep the two arrays equally long.
RaTMesh strip(int n)
{
    RaTMesh m;
    m.bodyId = 2;
    m.materialId = 1;
    for (int i = 0; i < n; ++i) {
        m.vertices.append(RaVertex(RtPoint(float(i), float(i % 2), 0)));
        m.swapFlags.append(i % 2);
    }
    return m;
}

TEST_F(RaTMeshTest, RecordsWriteAndReadBack)
{
    RaTMesh m = strip(4);
    const std::string text = written(m);
    // The head holds body id, material id and vertex count. Each vertex line is the swap flag, the
    // position and a -1 that ends its list of effects.
    EXPECT_EQ(text, "T  2  1  4\n"
                    "0  0.000000   0.000000   0.000000   -1\n"
                    "1  1.000000   1.000000   0.000000   -1\n"
                    "0  2.000000   0.000000   0.000000   -1\n"
                    "1  3.000000   1.000000   0.000000   -1\n");
    RaTMesh back;
    readText(back, text.substr(1));
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(back.swapFlags.count, 4);
    EXPECT_EQ(back.swapFlags[3], 1);
    EXPECT_EQ(written(back), text);

    RaTexturedTMesh t;
    // Assigning through the base reference fills only the plain mesh part; the texture coordinates
    // are supplied separately below.
    static_cast<RaTMesh&>(t) = strip(2);
    const RaTextureCoords tc[] = {{0.5f, 1}, {0.25f, 0}};
    // No count is passed along, and the array holds one pair for each of the two vertices.
    t.copyTextureCoords(tc);
    const std::string ttext = written(t);
    EXPECT_EQ(ttext, "t  2  1  2\n"
                     "0.500000  1.000000  0  0.000000   0.000000   0.000000   -1\n"
                     "0.250000  0.000000  1  1.000000   1.000000   0.000000   -1\n");
    RaTexturedTMesh tback;
    readText(tback, ttext.substr(1));
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(written(tback), ttext);

    // The copy must have an array of its own with equal values, so the pointers differ while the
    // contents agree.
    RaTexturedTMesh copy(tback);
    ASSERT_NE(copy.textureCoords, nullptr);
    EXPECT_NE(copy.textureCoords, tback.textureCoords);
    EXPECT_EQ(copy.textureCoords[1].s, 0.25f);
    RaTexturedTMesh assigned;
    assigned = copy;
    EXPECT_EQ(written(assigned), ttext);
    // Assigning from a mesh without coordinates has to drop the array the target already held, not
    // keep it.
    RaTexturedTMesh none;
    assigned = none;
    EXPECT_EQ(assigned.textureCoords, nullptr);
}

TEST_F(RaTMeshTest, MeshesWithoutCoordinatesOrFlagsStillWrite)
{
    // The vertex has neither a swap flag nor a coordinate pair; the writer puts zeros in their
    // places, and the unset ids go out as -1.
    RaTexturedTMesh t;
    t.vertices.append(RaVertex(RtPoint(1, 2, 3)));
    EXPECT_EQ(written(t), "t  -1  -1  1\n0.000000  0.000000  0  1.000000   2.000000   3.000000   -1\n");
    RtDArray<RaTextureCoords> one;
    one.append(RaTextureCoords(0.5f, 0.5f));
    t.vertices.append(RaVertex());
    t.setTextureCoords(one);  // fewer pairs than vertices: the rest 0
    EXPECT_EQ(t.textureCoords[0].s, 0.5f);
    EXPECT_EQ(t.textureCoords[1].s, 0.0f);
}

TEST_F(RaTMeshTest, ReaderMessagesAndBadCounts)
{
    // A textured vertex reads as s, t, flag, x, y, z and then effect types up to -1; a plain one
    // starts at the flag. Where a nested read fails, the innermost message comes first and the
    // callers add theirs after it.
    struct Case {
        bool textured;
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {false, "x", {"Unable to read body id."}},
        {false, "1 x", {"Unable to read material id."}},
        {false, "1 2 -4", {"Unable to read the number of vertices."}},
        {true, "1 2 -1 0 0 0 0 0 0 -1", {"Unable to read the number of vertices."}},
        {false, "1 2 2 0 0 0 0 -1 x", {"Unable to read swap flag."}},
        {false, "1 2 2 0 0 0 0 -1 1 0 0", {"Unable to read x,y and z.", "Unable to read vertex."}},
        // An error left on a good stream ends the mesh without a message of its own.
        {false, "1 2 2 0 0 0 0 7 -1 1 0 0 0 -1", {"Unknown vertex effect type - 7."}},
        {true, "1 2 2 0 0 0 0 0 0 -1 1 1 1 0 0 0 9 -1", {"Unknown vertex effect type - 9."}},
        {true, "1 2 2 0 0 0 0 0 0 -1 1 1 1 0 0 0 2",
         {"Unable to read weight for morph effect.", "Unable to read flex effect.", "Unable to read vertex."}},
        {true, "1 2 2 0 0 0 0 0 0 -1 0.5", {"Unable to read texture coordinates."}},
        {false, "1 2 2000000000 0 0 0 0 -1", {"Unable to read swap flag."}},
        {true, "1 2 2147483647 0 0 0 0 0 0 -1", {"Unable to read texture coordinates."}},
    };
    for (const Case& c : cases) {
        // The fixture clears the status only around the whole test, so each row has to start clean
        // here.
        RtGlobalStatus.clear();
        RaTexturedTMesh t;
        RaTMesh plain;
        if (c.textured)
            readText(t, c.text);
        else
            readText(plain, c.text);
        // Both operands are lvalues and the textured mesh converts to its base, so m refers to the
        // mesh that was read and not to a copy.
        const RaTMesh& m = c.textured ? t : plain;
        EXPECT_EQ(chain(), c.messages) << c.text;
        // The rows with counts near two billion fail at the second vertex, so the arrays must not
        // be left at the size the text claimed. Flags and vertices stay equally long after a
        // failure too.
        EXPECT_LE(m.vertices.count, 2) << c.text;
        EXPECT_EQ(m.swapFlags.count, m.vertices.count) << c.text;
    }
}

TEST_F(RaTMeshTest, WriterFailures)
{
    RaTMesh m = strip(1);
    // Output is cut off after each possible length, and each distinct message is kept once, so one
    // vertex is enough to reach both.
    EXPECT_EQ(RaTest::writeFailures(m),
              (std::vector<std::string>{"Unable to write body id material id and number of vertices.",
                                        "Unable to write x,y and z."}));
}

TEST_F(RaTMeshTest, SetBodyIdMovesTheFlex2EffectsOfTheOldBody)
{
    RaTMesh m = strip(2);
    m.bodyId = 3;
    // One effect names the mesh's own body 3 and the other names body 5, so setBodyId(7) must
    // change the first and leave the second.
    m.vertices[0].addEffect(new RaVertexFlex2Effect(1, 3));
    m.vertices[1].addEffect(new RaVertexFlex2Effect(1, 5));
    m.setBodyId(7);
    EXPECT_EQ(m.bodyId, 7);
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(m.vertices[0].effects[0])->bodyId, 7);
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(m.vertices[1].effects[0])->bodyId, 5);
    // The mesh's own id is 7, not 5, so only the effect on the second vertex changes.
    m.replaceBodyId(5, 6);
    EXPECT_EQ(m.bodyId, 7);
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(m.vertices[1].effects[0])->bodyId, 6);
    // This call touches vertices only: the mesh keeps id 7 although 7 is the id being replaced,
    // and the first effect goes from 7 to 1.
    m.replaceFlex2BodyIdInVertices(7, 1);
    EXPECT_EQ(m.bodyId, 7);
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(m.vertices[0].effects[0])->bodyId, 1);
}

}  // namespace
