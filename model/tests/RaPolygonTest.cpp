/*
 * Feeds polygon records as text to RaPolygon and RaTexturedPolygon and checks the vertices kept,
 * the messages left and the text not consumed; other tests write polygons or edit them in memory.
 * The reader starts behind the record letters, so a written record loses its first one or two
 * characters before it is read back. After a read, vertexCount must agree with the vertex array,
 * and a textured polygon must have as many texture coordinates as vertices.
 */
#include "model/RaPolygon.h"

#include <gtest/gtest.h>

#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RaTest::readText;
using RaTest::written;

class RaPolygonTest : public RaTest::StatusTest {};

const char* const kDuplicate = "W:Duplicate vertex removed in polygon.";
const char* const kDegenerate = "W:Degnerate polygon in model.";

// An F body with vertices at (x, 0, 0) for the given xs.
std::string fBody(const std::vector<float>& xs)
{
    std::ostringstream os;
    // The record starts with body 1, material 2 and the vertex count. The -1 after each position
    // ends the list of effects, which is empty here.
    os << "1 2 " << xs.size() << "\n";
    for (float x : xs)
        os << x << " 0 0 -1\n";
    return os.str();
}

std::vector<float> xs(const RaPolygon& p)
{
    std::vector<float> out;
    for (int i = 0; i < p.vertices.count; ++i)
        out.push_back(p.vertices[i].x);
    return out;
}

TEST_F(RaPolygonTest, DuplicatesAndDegeneratesWarn)
{
    // The polygon is closed, so the last vertex is also compared with the first: 1 2 2 3 1 loses
    // the second 2 and the last 1. Fewer than three vertices left count as degenerate, as after 1
    // 2 1. A single vertex is its own neighbour and goes as a duplicate, which leaves none.
    struct Case {
        std::vector<float> in;
        std::vector<float> out;
        std::vector<std::string> warnings;
    } cases[] = {
        {{1, 2, 2, 3, 1}, {1, 2, 3}, {kDuplicate, kDuplicate}},
        {{1, 1, 1, 2}, {1, 2}, {kDuplicate, kDuplicate, kDegenerate}},
        {{1, 2, 1}, {1, 2}, {kDuplicate, kDegenerate}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}, {}},
        {{}, {}, {kDegenerate}},
        {{7}, {}, {kDuplicate, kDegenerate}},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaPolygon p;
        readText(p, fBody(c.in));
        EXPECT_EQ(xs(p), c.out) << fBody(c.in);
        EXPECT_EQ(p.vertexCount, p.vertices.count);
        EXPECT_EQ(chain(), c.warnings) << fBody(c.in);
    }
}

TEST_F(RaPolygonTest, TexturedDuplicatesLoseTheirCoordinates)
{
    // Each row is s, t, x, y, z and the end of the effects. Rows two and three share their
    // position but not s, so the position alone decides; the later row goes and takes its
    // coordinates along, leaving 0, 1 and 3 for s.
    RaTexturedPolygon p;
    readText(p, "1 2 4\n"
                "0 0  1 0 0 -1\n"
                "1 0  2 0 0 -1\n"
                "2 0  2 0 0 -1\n"
                "3 0  3 0 0 -1\n");
    EXPECT_EQ(chain(), std::vector<std::string>{kDuplicate});
    ASSERT_EQ(p.vertexCount, 3);
    ASSERT_EQ(p.textureCoords.count, 3);
    EXPECT_EQ(p.textureCoords[0].s, 0.0f);
    EXPECT_EQ(p.textureCoords[1].s, 1.0f);
    EXPECT_EQ(p.textureCoords[2].s, 3.0f);
}

TEST_F(RaPolygonTest, RecordsWriteAndReadBack)
{
    RaPolygon p;
    p.bodyId = 3;
    p.materialId = 5;
    RtDArray<RaVertex> v;
    for (float x : {0.0f, 1.0f, 0.5f}) {
        v.append(RaVertex(RtPoint(x, x * 2, 1)));
        // An effect is written as its kind, weight and body, here 3 0.500000 3, ahead of the
        // closing -1.
        v[v.count - 1].addEffect(new RaVertexFlex2Effect(0.5f, 3));
    }
    p.setVertices(v);
    const std::string text = written(p);
    EXPECT_EQ(text, "F   3   5   3\n"
                    "0.000000   0.000000   1.000000   3 0.500000 3 -1\n"
                    "1.000000   2.000000   1.000000   3 0.500000 3 -1\n"
                    "0.500000   1.000000   1.000000   3 0.500000 3 -1\n");
    RaPolygon back;
    readText(back, text.substr(1));
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(written(back), text);

    p.sFlag = 1;
    EXPECT_EQ(written(p).substr(0, 2), "SF");
    RtDArray<RaTextureCoords> tc;
    tc.append(RaTextureCoords(0, 0));
    tc.append(RaTextureCoords(1, 0.5f));
    tc.append(RaTextureCoords(0.25f, 1));
    RaTexturedPolygon t(p, tc);
    const std::string ttext = written(t);
    EXPECT_EQ(ttext, "SP   3   5   3\n"
                     "0.000000   0.000000   0.000000   0.000000   1.000000   3 0.500000 3 -1\n"
                     "1.000000   0.500000   1.000000   2.000000   1.000000   3 0.500000 3 -1\n"
                     "0.250000   1.000000   0.500000   1.000000   1.000000   3 0.500000 3 -1\n");
    RaTexturedPolygon tback;
    // Both letters are cut off below, so the reader never sees the S and the flag has to be set by
    // hand for the text to come out equal.
    tback.sFlag = 1;
    readText(tback, ttext.substr(2));
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(written(tback), ttext);
    EXPECT_EQ(tback.signature, RaPolygon::Signature);
    EXPECT_EQ(tback.texturedSignature, RaTexturedPolygon::TexturedSignature);
}

// A count that is negative, or larger than the record holds, fails with the
// record's messages; storage follows the entries really read.
TEST_F(RaPolygonTest, BadCountsAreRefused)
{
    struct Case {
        bool textured;
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {false, "1 2 -3 0 0 0 -1", {"Unable to read the number of vertices."}},
        {true, "1 2 -1", {"Unable to read the number of vertices."}},
        {false, "1 2 x", {"Unable to read the number of vertices."}},
        {false, "x", {"Unable to read body id."}},
        {false, "1 x", {"Unable to read material id."}},
        {false, "1 2 2000000000\n0 0 0 -1\n1 0 0 -1\n",
         {"Unable to read x,y and z.", "Unable to read vertex."}},
        {true, "1 2 2147483647\n0 0 0 0 0 -1\n", {"Unable to read x,y and z.", "Unable to read vertex."}},
        {false, "1 2 3\n0 0 0 9 -1\n", {"Unknown vertex effect type - 9."}},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaTexturedPolygon t;
        RaPolygon f;
        // Both operands are lvalues and the derived one converts to its base, so p refers to t or
        // f itself and nothing is copied or sliced.
        RaPolygon& p = c.textured ? t : f;
        readText(p, c.text);
        EXPECT_EQ(chain(), c.messages) << c.text;
        EXPECT_EQ(p.vertexCount, p.vertices.count) << c.text;
        // Only two full vertices follow the count of 2000000000; storage sized by the count
        // instead of the entries read would fail here.
        EXPECT_LE(p.vertices.count, 3) << c.text;
        if (c.textured) {
            EXPECT_EQ(t.textureCoords.count, t.vertices.count) << c.text;
        }
    }
}

// The first vertex that leaves an error ends the record where it stands;
// the record adds its own message only when the stream itself failed.
TEST_F(RaPolygonTest, AVertexErrorEndsTheRecord)
{
    // The rest shows where reading stopped: behind the unknown type 7, which was a readable
    // number, but ahead of the x that is no weight. After the 7 the stream is still good, so no
    // outer message is added; the x fails the stream, and effect, vertex and record each add
    // theirs.
    struct Case {
        bool textured;
        const char* text;
        std::vector<std::string> messages;
        const char* rest;  // left unread
    } cases[] = {
        {false, "1 2 3\n0 0 0 -1\n1 0 0 2 0.5 7 -1\n0 1 0 -1\n", {"Unknown vertex effect type - 7."},
         " -1\n0 1 0 -1\n"},
        {true, "1 2 3\n0 0 0 0 0 -1\n1 1 1 0 0 7 -1\n0 1 0 1 0 -1\n", {"Unknown vertex effect type - 7."},
         " -1\n0 1 0 1 0 -1\n"},
        {false, "1 2 3\n0 0 0 -1\n1 0 0 2 x -1\n",
         {"Unable to read weight for morph effect.", "Unable to read flex effect.", "Unable to read vertex."},
         "x -1\n"},
        {false, "1 2 3\n0 0 0 -1\n1 0 0", {"Unable to read effect type.", "Unable to read vertex."}, ""},
        {true, "1 2 3\n0 0 0 0 0 -1\n0.5 0.5 1 0 0 3 0.5",
         {"Unable to read body ID for flex2 effect.", "Unable to read flex2 effect.", "Unable to read vertex."}, ""},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaTexturedPolygon t;
        RaPolygon f;
        RaPolygon& p = c.textured ? t : f;
        EXPECT_EQ(readText(p, c.text), c.rest) << c.text;
        EXPECT_EQ(chain(), c.messages) << c.text;
        // The vertex that failed is kept with what it read.
        ASSERT_EQ(p.vertices.count, 2) << c.text;
        EXPECT_EQ(p.vertexCount, 2) << c.text;
        EXPECT_EQ(p.vertices[1].x, 1.0f) << c.text;
        if (c.textured) {
            EXPECT_EQ(t.textureCoords.count, 2) << c.text;
        }
    }
    // Effects read before the unknown type stay on the vertex.
    RtGlobalStatus.clear();
    RaPolygon p;
    readText(p, cases[0].text);
    ASSERT_EQ(p.vertices[1].effects.count, 1);
    EXPECT_EQ(p.vertices[1].effects[0]->kind, 2);
}

TEST_F(RaPolygonTest, WriterFailures)
{
    RaTexturedPolygon p;
    RtDArray<RaVertex> v;
    v.append(RaVertex(RtPoint(1, 2, 3)));
    p.setVertices(v);
    EXPECT_EQ(RaTest::writeFailures(p), (std::vector<std::string>{
                                            "Unable to write body id material id and number of vertices.",
                                            "Unable to write x,y and z.", "Unable to write vertex."}));
}

TEST_F(RaPolygonTest, BodyIdsAndFlex2Effects)
{
    RaPolygon p;
    p.bodyId = 3;
    RtDArray<RaVertex> v;
    v.append(RaVertex());
    v[0].addEffect(new RaVertexFlex2Effect(1, 3));
    v[0].addEffect(new RaVertexFlex2Effect(1, 2));
    p.setVertices(v);
    // Moves only the polygon; the effect on body 3 stays where it is.
    p.setBodyId(4);
    EXPECT_EQ(p.bodyId, 4);
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(p.vertices[0].effects[0])->bodyId, 3);
    p.replaceBodyId(3, 6);  // the polygon is on 4: only the effect moves
    EXPECT_EQ(p.bodyId, 4);
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(p.vertices[0].effects[0])->bodyId, 6);
    // The polygon is on 4 and moves to 2, the body that the second effect already names. The call
    // after it takes that effect to 8 and must leave the polygon on 2.
    p.replaceBodyId(4, 2);
    EXPECT_EQ(p.bodyId, 2);
    p.replaceFlex2BodyIdInVertices(2, 8);
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(p.vertices[0].effects[1])->bodyId, 8);
    EXPECT_EQ(p.bodyId, 2);

    RaPolygon copy(p);
    EXPECT_EQ(copy.vertexCount, 1);
    // The copy needs effects of its own, so that clearing it cannot touch those of p.
    EXPECT_NE(copy.vertices[0].effects[0], p.vertices[0].effects[0]);
    copy.clear();
    EXPECT_EQ(copy.bodyId, 0);
    EXPECT_EQ(copy.vertexCount, 0);
    EXPECT_EQ(copy.vertices.count, 0);
}

TEST_F(RaPolygonTest, ReverseAndCoordinates)
{
    RaTexturedPolygon p;
    RtDArray<RaVertex> v;
    RtDArray<RaTextureCoords> tc;
    for (int i = 0; i < 4; ++i) {
        v.append(RaVertex(RtPoint(float(i), 0, 0)));
        tc.append(RaTextureCoords(float(i), 0));
    }
    // The effect marks the vertex at index 0. After the reversal it has to be at index 3, which
    // shows that whole vertices move, not just their positions.
    v[0].addEffect(new RaVertexFlexEffect(1));
    p.setVertices(v);
    p.setTextureCoords(tc);
    p.reverseVertices();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.vertices[i].x, float(3 - i));
        EXPECT_EQ(p.textureCoords[i].s, float(3 - i));
    }
    EXPECT_EQ(p.vertices[3].effects.count, 1);
    EXPECT_EQ(p.vertices[0].effects.count, 0);

    const RaTextureCoords plain[] = {{9, 8}, {7, 6}, {5, 4}, {3, 2}};
    // The array comes without a length, so it must hold an entry for each vertex, four here.
    p.copyTextureCoords(plain);
    EXPECT_EQ(p.textureCoords.count, 4);
    EXPECT_EQ(p.textureCoords[3].t, 2.0f);
}

}  // namespace
