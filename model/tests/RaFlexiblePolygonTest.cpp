/*
 * Checks flexible polygons and lines by building small shapes in memory and comparing their text
 * records, messages, normals and copies with expected values. The polygon tests share square(),
 * whose result is written to text, read back and written again, so writer and reader must agree.
 * Messages gather on a process-wide chain, which the loop over bad inputs clears before each read
 * so that cases do not mix.
 */
#include "model/RaFlexiblePolygon.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/RaLine.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RaTest::readText;
using RaTest::written;

class RaFlexiblePolygonTest : public RaTest::StatusTest {};

// Builds a unit square in the z = 0 plane, counterclockwise seen from +z, or clockwise when
// reversed. Modes follow the index and not the corner, so vertex i has mode i + 1 in both
// directions.
RaFlexiblePolygon square(bool reversed)
{
    const RtPoint corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    RaFlexiblePolygon f;
    f.vertices.resize(4);
    for (int i = 0; i < 4; ++i) {
        f.vertices[i].setPoint(corners[reversed ? 3 - i : i]);
        f.vertices[i].mode = i + 1;
    }
    return f;
}

TEST_F(RaFlexiblePolygonTest, RecordWritesAndReadsBack)
{
    RaFlexiblePolygon f = square(false);
    f.bodyId = 3;
    f.materialId = 2;
    f.otherBodyId = 7;
    f.vertices[1].addEffect(new RaVertexFlex2Effect(0.5f, 7));
    const std::string text = written(f);
    // The nested find keeps the first two lines: the header with body, material, vertex count and
    // other body, then the first vertex's mode on its own line.
    EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
              "f   3   2   4   7\n"
              " 1\n");
    // After the coordinates come the effect type 3, its weight 0.5 and body 7; -1 ends the effect
    // list.
    EXPECT_NE(text.find(" 2\n1.000000   0.000000   0.000000   3 0.500000 7 -1\n"), std::string::npos);
    RaFlexiblePolygon back;
    // The reader starts at the body id, so the leading "f" is cut off first.
    readText(back, text.substr(1));
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(back.otherBodyId, 7);
    ASSERT_EQ(back.vertices.count, 4);
    EXPECT_EQ(back.vertices[3].mode, 4);
    EXPECT_EQ(back.vertices[1].effects.count, 1);
    EXPECT_EQ(written(back), text);

    RaFlexiblePolygon empty;
    readText(empty, "1 2 0 3");
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(empty.vertices.count, 0);
    EXPECT_EQ(empty.otherBodyId, 3);
}

TEST_F(RaFlexiblePolygonTest, ReaderMessagesAndBadCounts)
{
    // Messages are listed in chain order, the inner cause before the outer one. An unknown effect
    // type is reported alone, without the flexible vertex message.
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {"x", {"Unable to read body id."}},
        {"1 x", {"Unable to read material id."}},
        {"1 2 -1 0 1 0 0 0 -1", {"Unable to read number of vertices."}},
        {"1 2 1 x", {"Unable to read other body id."}},
        {"1 2 1 0 x", {"Unable to read mode.", "Unable to read flexible vertex."}},
        {"1 2 1 0 1 0 0", {"Unable to read x,y and z.", "Unable to read flexible vertex."}},
        {"1 2 2 0 1 0 0 0 -1 1 0 1 0 7 -1", {"Unknown vertex effect type - 7."}},
        {"1 2 2000000000 0 1 0 0 0 -1", {"Unable to read mode.", "Unable to read flexible vertex."}},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaFlexiblePolygon f;
        readText(f, c.text);
        EXPECT_EQ(chain(), c.messages) << c.text;
        // No text holds more than two vertices, so a claimed count of 2000000000 must not size the
        // array before the vertices are read.
        EXPECT_LE(f.vertices.count, 2) << c.text;
    }
}

TEST_F(RaFlexiblePolygonTest, WriterFailures)
{
    RaFlexiblePolygon f;
    // One default vertex gives the writer something to fail on after the header.
    f.vertices.resize(1);
    EXPECT_EQ(RaTest::writeFailures(f),
              (std::vector<std::string>{"Unable to write body id, material id, numberof vertices, and other body id.",
                                        "Unable to write mode.", "Unable to write flexible vertex.",
                                        "Unable to write x,y and z."}));
}

TEST_F(RaFlexiblePolygonTest, NormalAndAssignment)
{
    RtPoint n = square(false).normal();
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.z, 1.0f);
    EXPECT_EQ(square(true).normal().z, -1.0f);
    RaFlexiblePolygon two;
    two.vertices.resize(2);
    // Two vertices span no plane; the normal is then NaN, which callers can detect with isnan but
    // not with ==.
    EXPECT_TRUE(std::isnan(two.normal().x));

    RaFlexiblePolygon a = square(false);
    a.vertices[0].addEffect(new RaVertexFlexEffect(1));
    a.bodyId = 1;
    a.otherBodyId = 2;
    a.materialId = 3;
    RaFlexiblePolygon b;
    // Starting with six vertices makes the assignment shrink the target as well as fill it.
    b.vertices.resize(6);
    b = a;
    EXPECT_EQ(b.vertices.count, 4);
    EXPECT_EQ(b.otherBodyId, 2);
    EXPECT_EQ(b.vertices[2].mode, 3);
    ASSERT_EQ(b.vertices[0].effects.count, 1);
    // Effects are held by pointer, so a copy needs its own objects; a shared one would let a
    // change in one polygon show in the other.
    EXPECT_NE(b.vertices[0].effects[0], a.vertices[0].effects[0]);
    RaFlexiblePolygon c(a);
    EXPECT_EQ(c.vertices[3].mode, 4);
    EXPECT_NE(c.vertices[0].effects[0], a.vertices[0].effects[0]);
}

TEST(RaLineTest, VerticesBodiesAndReverse)
{
    RaLine line;
    EXPECT_EQ(line.signature, RaLine::Signature);
    line.bodyId = 3;
    RtDArray<RaVertex> v;
    for (int i = 0; i < 5; ++i) {
        v.append(RaVertex(RtPoint(float(i), 0, 0)));
        v[i].addEffect(new RaVertexFlex2Effect(1, 2));
    }
    line.setVertices(v);
    EXPECT_EQ(line.vertexCount, 5);
    line.reverseVertices();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(line.vertices[i].x, float(4 - i));

    // Each vertex effect names a body of its own, apart from the line's body id.
    line.replaceBodyId(2, 5);  // the line is on 3; its effects on 2 move
    EXPECT_EQ(line.bodyId, 3);
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(line.vertices[0].effects[0])->bodyId, 5);
    // Setting the line's body leaves the effects on 5, whereas the next call moves the effects
    // from 5 to 1 and leaves the line on 8.
    line.setBodyId(8);
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(line.vertices[0].effects[0])->bodyId, 5);
    line.replaceFlex2BodyIdInVertices(5, 1);
    EXPECT_EQ(line.bodyId, 8);
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(line.vertices[4].effects[0])->bodyId, 1);

    RaLine copy(line);
    EXPECT_EQ(copy.vertexCount, 5);
    EXPECT_EQ(copy.bodyId, 8);
    EXPECT_NE(copy.vertices[0].effects[0], line.vertices[0].effects[0]);

    RaLine one;
    one.setVertices(RtDArray<RaVertex>{RaVertex(RtPoint(1, 2, 3))});
    // With a single vertex there is nothing to swap, and it must stay as it was.
    one.reverseVertices();
    EXPECT_EQ(one.vertices[0].y, 2.0f);

    // The count goes with the vertices, so nothing walks past them.
    copy.clear();
    EXPECT_EQ(copy.bodyId, 0);
    EXPECT_EQ(copy.vertices.count, 0);
    EXPECT_EQ(copy.vertexCount, 0);
}

}  // namespace
