/*
 * Checks bodies at two levels: RaBodyObj with its ids, tree links, matrix and X record, and
 * RaBody, which adds lists of polygons, meshes, lines and bones. Parent links and stored parent
 * ids are separate, and much of the first half shows which of the two a call uses or changes. The
 * second half covers how the lists grow and shrink, and how a new body id reaches the elements and
 * the vertex effects that refer to it.
 */
#include "model/RaBody.h"

#include <gtest/gtest.h>

#include "model/RaBone.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaLine.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RaTest::readText;
using RaTest::written;

class RaBodyTest : public RaTest::StatusTest {};

std::string printed(const RaBodyObj& b)
{
    std::ostringstream os;
    os << b;
    return os.str();
}

std::string matrixText(const RtCoordSystem& m)
{
    std::ostringstream os;
    m.print(os);
    return os.str();
}

// Parent, then child and grandchild linked below it.
struct Chain {
    // Both directions have to be linked by hand, as setParent and addChild each set one side. The
    // ids are given before the links, so the stored parent ids stay at -1: only a later setId on
    // the parent passes its id down.
    Chain()
    {
        root.setId(0);
        a.setId(1);
        b.setId(2);
        a.setParent(&root);
        root.addChild(&a);
        b.setParent(&a);
        a.addChild(&b);
    }
    RaBodyObj root, a, b;
};

TEST_F(RaBodyTest, DefaultBodyAndDebugPrint)
{
    RaBodyObj b;
    EXPECT_EQ(b.signature, 10005266);
    EXPECT_EQ(b.id(), -1);
    EXPECT_EQ(b.parentId(), -1);
    EXPECT_TRUE(b.name().isNull());
    EXPECT_EQ(b.matrix(), RtCoordSystem());
    EXPECT_EQ(b.scale(), 1.0f);
    EXPECT_EQ(b.parent(), nullptr);
    EXPECT_EQ(b.numChildren(), 0);
    // The line for the children's names is written even when there are none, which gives the empty
    // line after the count.
    EXPECT_EQ(printed(b), "---\nName:\tNULL\nId:\t-1\nParent Id:\t-1\nParent Name:\t[parent unassigned]\n"
                          "Num Children:\t0\n\n" +
                              matrixText(RtCoordSystem()) + "\n");

    Chain c;
    c.root.setName(RtStr("Root"));
    c.b.setName(RtStr("Leaf"));
    RaBodyObj other;
    other.setParent(&c.a);
    c.a.addChild(&other);  // a null name among the children
    // The parent's name comes from the link but its id from the stored value, hence "Root" next to
    // -1.
    EXPECT_EQ(printed(c.a), "---\nName:\tNULL\nId:\t1\nParent Id:\t-1\nParent Name:\tRoot\n"
                            "Num Children:\t2\nLeaf,NULL\n" +
                                matrixText(RtCoordSystem()) + "\n");
}

TEST_F(RaBodyTest, IdsLinksAndDescendants)
{
    Chain c;
    // A new id is handed to the children as their parent id, here from body 1 to its child.
    c.a.setId(7);
    EXPECT_EQ(c.b.parentId(), 7);
    EXPECT_EQ(c.b.parent(), &c.a);  // links stay

    EXPECT_FALSE(c.root.isDescendantOf(&c.a));
    EXPECT_TRUE(c.a.isDescendantOf(&c.root));
    EXPECT_TRUE(c.b.isDescendantOf(&c.a));
    EXPECT_FALSE(c.a.isDescendantOf(&c.b));
    // The walk starts at the parent, so a body is not its own descendant.
    EXPECT_FALSE(c.a.isDescendantOf(&c.a));
    RaBodyObj loose;
    loose.setId(0);
    // The walk compares ids, not addresses: `loose` is linked to nothing, but the root above `b`
    // also has id 0.
    EXPECT_TRUE(c.b.isDescendantOf(&loose));  // any body 0
    RaBodyObj stranger;
    EXPECT_FALSE(c.b.isDescendantOf(&stranger));

    // A circle of parent links above a body ends the walk.
    RaBodyObj x, y, z;
    // x leads into the circle of y and z, and the walk never comes back to x, so looking only for
    // the starting body would not end it. None of the three has id 1, so no match can end it early
    // either.
    x.setId(3);
    y.setId(4);
    z.setId(5);
    x.setParent(&y);
    y.setParent(&z);
    z.setParent(&y);
    EXPECT_FALSE(x.isDescendantOf(&c.a));

    c.root.removeChild(&c.b);  // not a child
    EXPECT_EQ(c.root.numChildren(), 1);
    c.root.removeChild(&c.a);
    EXPECT_EQ(c.root.numChildren(), 0);
}

TEST_F(RaBodyTest, RecordXWritesParentOrMarker)
{
    Chain c;
    c.root.setName(RtStr("Root"));
    c.a.setName(RtStr("Arm"));
    // The record must show the root's id 0, not this 9.
    c.a.setParentId(9);  // the link wins over the stored id
    RtCoordSystem m;
    m.setTranslation(1, 2, 3);
    m(0, 3) = 0.5f;  // column 3 is not written
    c.a.setMatrix(m);
    EXPECT_EQ(written(c.a), "   X\n Arm\n 1\n Root\n 0\n"
                            "  1.000000  0.000000  0.000000\n  0.000000  1.000000  0.000000\n"
                            "  0.000000  0.000000  1.000000\n  1.000000  2.000000  3.000000\n");

    RaBodyObj free;
    free.setId(4);
    free.setParentId(2);
    const std::string head = "   X\n \n 4\n <NOT_YET_ASSIGNED>\n 2\n  1.000000";
    // Without a parent link the marker stands in for the name and the stored id 2 is written. A
    // null name still takes up a line, so the reader finds the id where it expects it.
    EXPECT_EQ(written(free).substr(0, head.size()), head);

    std::ostringstream os;
    os.precision(3);
    free.write(os);
    // The stream gets its precision back, while the fixed flag remains set after the write.
    EXPECT_EQ(os.precision(), 3);
    EXPECT_TRUE(os.flags() & std::ios::fixed);
}

TEST_F(RaBodyTest, RecordXWriteFailures)
{
    Chain c;
    c.root.setName(RtStr("Root"));
    // The messages follow the order of writing: name and id, the parent's two lines, then the four
    // matrix rows.
    EXPECT_EQ(RaTest::writeFailures(c.a),
              (std::vector<std::string>{"Unable to write name and id.", "Unable to write parent name.",
                                        "Unable to write parent id.", "Unable to write transformation row 1.",
                                        "Unable to write transformation row 2.", "Unable to write transformation row 3.",
                                        "Unable to write transformation row 4."}));
    RaBodyObj free;
    EXPECT_EQ(RaTest::writeFailures(free)[0], "Unable to write name and id.");
}

TEST_F(RaBodyTest, RecordXReadsBackWhatItWrites)
{
    // A parent name far beyond 80 characters is skipped as a whole line.
    const std::string longName(300, 'p');
    Chain c;
    c.root.setName(RtStr(longName.c_str()));
    c.a.setName(RtStr("  upper arm  "));
    RtCoordSystem m;
    // These values can be written exactly with six decimals, so the matrix can be compared for
    // equality after the round trip.
    m(0, 0) = 0.25f;
    m.setTranslation(-1, 0.5f, 1e6f);
    c.a.setMatrix(m);
    const std::string text = written(c.a);

    RaBodyObj back;
    // "   X" and its line end are five characters; the reader starts after them.
    const std::string rest = readText(back, text.substr(5));  // after the letter line
    EXPECT_TRUE(chain().empty());
    // Blanks around the name are dropped on reading, while the one inside it stays.
    EXPECT_EQ(RtTest::show(back.name()), "upper arm");
    EXPECT_EQ(back.id(), 1);
    EXPECT_EQ(back.parentId(), 0);
    EXPECT_EQ(back.matrix(), m);
    // Reading stops right after the last number and leaves the line end in the stream.
    EXPECT_EQ(rest, "\n");

    // Column 3 comes back as 0, 0, 0, 1 whatever the body held.
    RaBodyObj old;
    old.setMatrix(RtCoordSystem(2.0f));
    readText(old, " b\n 3\n x\n 1\n 1 2 3\n 4 5 6\n 7 8 9\n 10 11 12\n");
    EXPECT_EQ(old.matrix()(3, 3), 1.0f);
    EXPECT_EQ(old.matrix()(0, 3), 0.0f);
    EXPECT_EQ(old.matrix()(3, 2), 12.0f);
}

TEST_F(RaBodyTest, RecordXReadFailures)
{
    struct Case {
        const char* text;
        const char* message;
        int rowsKept;  // rows of the matrix read before the failure
    } cases[] = {
        {"", "Unable to read name.", 0},
        {" b\n x\n", "Unable to read id.", 0},
        {" b\n 3\n p\n", "Unable to read parent id.", 0},
        {" b\n 3\n p\n 1\n 1 2 3\n 4 5\n", "Unable to read matrix.", 1},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaBodyObj b;
        readText(b, c.text);
        EXPECT_EQ(chain(), std::vector<std::string>{c.message}) << c.text;
        // Rows are stored as they are completed, so the last case keeps 3 from its first row,
        // while the others still have the 0 of the identity.
        EXPECT_EQ(b.matrix()(0, 2), c.rowsKept > 0 ? 3.0f : 0.0f) << c.text;
        // The last case did supply 4 and 5 for the second row, but an incomplete row is not stored
        // and the 1 of the identity remains.
        EXPECT_EQ(b.matrix()(1, 1), 1.0f) << c.text;
    }
}

TEST_F(RaBodyTest, FillBodyObjCopiesAllButScale)
{
    Chain c;
    c.a.setName(RtStr("Arm"));
    c.a.setParentId(0);
    c.a.setScale(3);
    RtCoordSystem m;
    m.setTranslation(1, 1, 1);
    c.a.setMatrix(m);
    RaBodyObj target, child;
    // The child belongs to the target only, so its parent id below shows that filling the target
    // also renumbers the target's children.
    target.addChild(&child);
    c.a.fillBodyObj(target);
    EXPECT_EQ(target.id(), 1);
    EXPECT_EQ(target.parentId(), 0);
    EXPECT_EQ(child.parentId(), 1);
    EXPECT_EQ(RtTest::show(target.name()), "Arm");
    EXPECT_NE(target.name().c_str(), c.a.name().c_str());  // a copy of the text
    EXPECT_EQ(target.matrix(), m);
    EXPECT_EQ(target.scale(), 1.0f);

    // Unlike fillBodyObj, the copy constructor takes the scale; the links to parent and children
    // are left out by it.
    RaBody copy(c.a);
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.numChildren(), 0);
    EXPECT_EQ(copy.scale(), 3.0f);
}

// The caller owns the result. vertexCount is set to match the list, because append on the vertices
// does not go through the polygon.
RaPolygon* polygonOf(int n)
{
    RaPolygon* p = new RaPolygon;
    for (int i = 0; i < n; ++i)
        p->vertices.append(RaVertex(RtPoint(float(i), 0, 0)));
    p->vertexCount = n;
    return p;
}

TEST_F(RaBodyTest, ElementListsGrowInStepsAndCompact)
{
    RaBody body;
    // Null entries will do, as only the count and the reserved size are looked at.
    std::vector<RaPolygon*> many(250, nullptr);
    body.addPolygons(many);
    EXPECT_EQ(body.polygons.count, 250);
    EXPECT_EQ(body.polygons.reserved(), 300);
    body.compact();
    EXPECT_EQ(body.polygons.reserved(), 250);
    body.clearPolygons();

    RaFlexiblePolygon f;
    body.addFlexiblePolygon(&f);
    EXPECT_EQ(body.flexiblePolygons.reserved(), 50);
    RaBone bone;
    body.addBone(&bone);
    body.addBone(&bone);
    // Bones get exactly the room they need, while a single flexible polygon already reserves 50.
    // The same bone may be added twice.
    EXPECT_EQ(body.bones.reserved(), 2);

    std::vector<RaPolygon*> owned = {polygonOf(3), polygonOf(2), polygonOf(4), polygonOf(0)};
    body.setPolygons(owned);
    // Polygons with fewer than three vertices are dropped and the order of the rest is kept: of 3,
    // 2, 4 and 0 vertices, the first and third remain. They are not deleted, as the next step puts
    // all four back.
    body.removeDegeneratePolygons();
    ASSERT_EQ(body.polygons.count, 2);
    EXPECT_EQ(body.polygons[0], owned[0]);
    EXPECT_EQ(body.polygons[1], owned[2]);

    body.setPolygons(owned);
    body.removePolygonAt(0);  // the last takes its place
    EXPECT_EQ(body.polygons[0], owned[3]);
    EXPECT_EQ(body.polygons.count, 3);
    body.removePolygon(owned[0]);  // no longer there
    EXPECT_EQ(body.polygons.count, 3);
    // It sits in slot 0 after the move above, so the last entry, owned[2], takes its place. The
    // reserved size shrinks to the two that remain.
    body.removePolygon(owned[3]);
    EXPECT_EQ(body.polygons[0], owned[2]);
    EXPECT_EQ(body.polygons.reserved(), 2);
    for (RaPolygon* p : owned)
        delete p;
}

TEST_F(RaBodyTest, SetIdRenumbersElementsAndTheirFlex2)
{
    RaBody body;
    body.setId(4);
    RaPolygon p;
    p.bodyId = 4;
    RaVertex v(RtPoint(1, 2, 3));
    v.addEffect(new RaVertexFlex2Effect(0.5f, 4));
    // The polygon and the mesh each get their own copy of the vertex and its effect, which is why
    // the two effects can hold different ids later on.
    p.vertices.append(v);
    RaTMesh mesh;
    mesh.bodyId = 4;
    mesh.vertices.append(v);
    RaLine line;
    RaFlexiblePolygon flex;
    RaBone bone;
    body.addPolygon(&p);
    body.addTMesh(&mesh);
    body.addLine(&line);
    body.addFlexiblePolygon(&flex);
    body.addBone(&bone);
    EXPECT_TRUE(body.hasGeometry());

    body.setId(6);
    EXPECT_EQ(p.bodyId, 6);
    EXPECT_EQ(mesh.bodyId, 6);
    EXPECT_EQ(line.bodyId, 6);
    EXPECT_EQ(flex.bodyId, 6);
    EXPECT_EQ(bone.bodyId, 6);
    // The cast relies on the first effect being a flex2 effect, which holds here because it is the
    // only one added.
    auto flex2Of = [](const RaVertex& x) { return static_cast<RaVertexFlex2Effect*>(x.effects[0])->bodyId; };
    EXPECT_EQ(flex2Of(mesh.vertices[0]), 6);
    EXPECT_EQ(flex2Of(p.vertices[0]), 4);  // polygons take only the id

    std::vector<RaVertex*> all;
    body.collectVertices(all);
    // The pointers lead to the vertices inside the elements, not to copies, with those of polygons
    // ahead of those of meshes.
    EXPECT_EQ(all, (std::vector<RaVertex*>{&p.vertices[0], &mesh.vertices[0]}));
    RtList<int> ids;
    body.collectFlex2BodyIds(ids);
    ASSERT_EQ(ids.length(), 2);
    EXPECT_EQ(*ids.at(0), 4);
    EXPECT_EQ(*ids.at(1), 6);
    ids.deleteAll();
    // Changes only effects that refer to body 4, which is the polygon's; this reaches the vertices
    // that setId left alone.
    body.replaceFlex2BodyId(4, 8);
    EXPECT_EQ(flex2Of(p.vertices[0]), 8);

    RaBody bonesOnly;
    bonesOnly.addBone(&bone);
    // Bones do not count as geometry.
    EXPECT_FALSE(bonesOnly.hasGeometry());
}

}  // namespace
