/*
 * Follows GEOMETRY sections from text into material groups, through vertex checks, writing,
 * visiting and texture removal, to the merging of whole models. The groups keep their polygons,
 * strips and lines in flat index arrays with a table of start positions, which the elements()
 * helpers unpack for comparison. Reading checks syntax, material names and texture coordinate
 * indices; vertex indices are checked later by checkVertices, once the vertex sets are at hand.
 * Indices in the text and in memory count from 1. Messages are compared through chain(), so tables
 * clear RtGlobalStatus before each row.
 */
#include "model/RaMDGeometry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/RaModelData.h"
#include "model/RaOwnedList.h"
#include "model/tests/RaMDTestSupport.h"

namespace {

using RaMDTest::blockText;
using RaTest::chain;
using RtTest::show;
using Strings = std::vector<std::string>;
using Ints = std::vector<int>;

// Gives the tests a material list with one entry, "skin". A MATERIAL entry with another name fails
// unless the test asks for external materials.
class RaMDGeometryTest : public RaTest::StatusTest {
protected:
    void SetUp() override
    {
        // The base class sets up first, so its preparation is done before the material list is
        // filled.
        RaTest::StatusTest::SetUp();
        skin.name = "skin";
        // The list holds the address of the member above, so the two must live equally long, as
        // they do inside one fixture.
        materials.append(&skin);
    }

    // A GEOMETRY section of a file, read as the file reader reads it, or
    // block text as it is.
    void read(RaMDGeometry& g, const std::string& section, bool externalMaterials = false)
    {
        // rfind with position 0 tests whether the text starts with the header. Text without it
        // goes to the reader unchanged, which lets a row end in a broken closing line.
        const std::string text = section.rfind("GEOMETRY {", 0) == 0 ? blockText(section) : section;
        // A null material list switches the name check off, so a group may then name a material
        // that is not known here.
        g.read(text.c_str(), externalMaterials ? nullptr : &materials, nullptr);
    }

    RaMDMaterial skin;
    RtDArray<RaMDMaterial*> materials;
};

// Returns null if the list has no cell at i, so a test with an unexpected group count can compare
// the result before using it.
RaMDMaterialGroup* groupAt(const RaMDGeometry& g, int i)
{
    RaMDMaterialGroup** cell = g.materialGroups.at(i);
    return cell ? *cell : nullptr;
}

// Elements of a list, one vector each.
std::vector<Ints> elements(const RaMDIndexList& list)
{
    // starts has one entry more than there are elements. Element k covers the indices from
    // starts[k] up to, but not including, starts[k + 1]: the elements 1 2 3 and 2 3 4 5 give
    // starts 0, 3, 7. An empty list still holds the leading 0, and the last start equals the
    // number of indices.
    std::vector<Ints> out;
    EXPECT_GE(list.starts.count, 1);
    EXPECT_EQ(list.starts[0], 0u);
    for (int k = 0; k + 1 < list.starts.count; ++k)
        out.push_back(Ints(list.indices.data + list.starts[k], list.indices.data + list.starts[k + 1]));
    EXPECT_EQ(list.starts[list.starts.count - 1], static_cast<unsigned long>(list.indices.count));
    return out;
}

// Pairs written as "v/t".
std::vector<Strings> elements(const RaMDTIndexList& list)
{
    // The start table works as in the plain list, but it counts pairs, not single numbers.
    std::vector<Strings> out;
    for (int k = 0; k + 1 < list.starts.count; ++k) {
        Strings e;
        for (unsigned long i = list.starts[k]; i < list.starts[k + 1]; ++i)
            e.push_back(std::to_string(list.pairs[i].vertexIndex) + "/" +
                        std::to_string(list.pairs[i].textureCoordIndex));
        out.push_back(e);
    }
    EXPECT_EQ(list.starts[list.starts.count - 1], static_cast<unsigned long>(list.pairs.count));
    return out;
}

// Wraps entries in a geometry that is otherwise valid: VERTICES is named, so elements other than
// bones are allowed, the material is known, and three texture coordinates make 1 to 3 the valid
// texture indices.
std::string groupWith(const std::string& entries)
{
    return "GEOMETRY {\n  BODY: b\n  VERTICES: b_vertices\n"
           "  TEXTURE_COORDINATES {\n    0 0\n    1 0\n    1 1\n  }\n"
           "  MATERIAL_GROUP {\n    MATERIAL: skin\n" +
           entries + "  }\n}\n";
}

// One section with many permitted variants: coordinates and bones broken across lines, blank lines
// between elements, different delimiters in the pairs, a repeated POLYGONS block, an unknown
// entry, and a second group without a material.
const char* const kFull =
    "GEOMETRY {\n"
    "  BODY: CameraPose\n"
    "  VERTICES: CameraPose_vertices\n"
    "  UNKNOWN: passed over\n"
    "  TEXTURE_COORDINATES {\n"
    "    0 0 1\n"
    "    0.5\n"
    "    0.25 1\n"
    "  }\n"
    "  MATERIAL_GROUP {\n"
    "    MATERIAL: skin\n"
    "    BONES {\n"
    "      0 0 0 1 1 1\n"
    "      2 2 2\n"
    "      3 3 3\n"
    "    }\n"
    "    POLYGONS {\n"
    "      1 2 3\n"
    "\n"
    "      2 3 4 5\n"
    "    }\n"
    "    TRIANGLE_STRIPS {\n"
    "      1 2 3 4\n"
    "    }\n"
    "    TEXTURED_POLYGONS {\n"
    "      1/1 2/2 3/3\n"
    "\n"
    "      4 / 3   5:2 6/1\n"
    "    }\n"
    "    TEXTURED_TRIANGLE_STRIPS {\n"
    "      1/3 2/2 3/1\n"
    "    }\n"
    "    LINES {\n"
    "      5 6\n"
    "    }\n"
    "    LINE_WIDTH: 4 ignored\n"
    "    POLYGONS {\n"
    "      6 5 4\n"
    "    }\n"
    "  }\n"
    "  MATERIAL_GROUP {\n"
    "    LINE_WIDTH: 0\n"
    "  }\n"
    "}\n";

TEST_F(RaMDGeometryTest, ReadingFillsTheGeometryAndItsGroups)
{
    RaMDGeometry g;
    read(g, kFull);
    EXPECT_EQ(chain(), Strings{});
    EXPECT_EQ(show(g.bodyName), "CameraPose");
    EXPECT_EQ(show(g.verticesName), "CameraPose_vertices");
    // Line breaks do not matter among texture coordinates. The six numbers on three lines are
    // paired in reading order into (0, 0), (1, 0.5) and (0.25, 1).
    ASSERT_EQ(g.textureCoords.count, 3);
    EXPECT_EQ(g.textureCoords[1].s, 1.0f);
    EXPECT_EQ(g.textureCoords[1].t, 0.5f);
    EXPECT_EQ(g.textureCoords[2].s, 0.25f);
    ASSERT_EQ(g.materialGroups.length(), 2);

    const RaMDMaterialGroup* m = groupAt(g, 0);
    EXPECT_EQ(show(m->material), "skin");
    // Bones are read the same way, six numbers each, so the second one takes its start and end
    // from two lines.
    ASSERT_EQ(m->bones.count, 2);
    EXPECT_EQ(m->bones[0].end.x, 1.0f);
    EXPECT_EQ(m->bones[1].start.y, 2.0f);
    EXPECT_EQ(m->bones[1].end.z, 3.0f);
    // Two POLYGONS blocks add to one list.
    EXPECT_EQ(elements(m->polygons), (std::vector<Ints>{{1, 2, 3}, {2, 3, 4, 5}, {6, 5, 4}}));
    EXPECT_EQ(elements(m->triangleStrips), (std::vector<Ints>{{1, 2, 3, 4}}));
    EXPECT_EQ(elements(m->texturedPolygons), (std::vector<Strings>{{"1/1", "2/2", "3/3"}, {"4/3", "5/2", "6/1"}}));
    EXPECT_EQ(elements(m->texturedTriangleStrips), (std::vector<Strings>{{"1/3", "2/2", "3/1"}}));
    EXPECT_EQ(elements(m->lines), (std::vector<Ints>{{5, 6}}));
    // The word behind the number is ignored.
    EXPECT_EQ(m->lineWidth, 4);
    // The sum lists polygons, strips, textured polygons, textured strips, lines and bones, ten in
    // all. Bones count as elements here, while hasNonBoneElements leaves them out.
    EXPECT_EQ(m->elementCount(), 3 + 1 + 2 + 1 + 1 + 2);
    EXPECT_TRUE(m->hasNonBoneElements());

    // A group may lack a MATERIAL entry even when a material list is given, because the name is
    // looked up when the entry is read. A LINE_WIDTH of 0 leaves the width at 1.
    const RaMDMaterialGroup* empty = groupAt(g, 1);
    EXPECT_TRUE(empty->material.isNull());
    EXPECT_EQ(empty->lineWidth, 1);
    EXPECT_EQ(empty->elementCount(), 0);

    // Copies keep the line width; writing drops it.
    RaMDGeometry copy(g);
    EXPECT_EQ(groupAt(copy, 0)->lineWidth, 4);
    RaModelData data;
    data.addGeometry(g);
    // Copying the whole model must carry the width too, not just copying a single geometry.
    RaModelData dataCopy(data);
    EXPECT_EQ(groupAt(*dataCopy.geometries[0], 0)->lineWidth, 4);
    const std::string text = RaMDTest::written([&](std::ostream& out) { g.write(out, true); });
    EXPECT_EQ(text.find("LINE_WIDTH"), std::string::npos);
    RaMDGeometry back;
    // External materials are needed here, since the second group is written with an empty
    // MATERIAL, which the list with "skin" would refuse.
    read(back, text, true);
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(groupAt(back, 0)->lineWidth, 1);
}

// A vertex equal to the one before it is removed with a warning. In polygons and lines a last
// vertex equal to the first goes as well, while a strip keeps it. What is left must have at least
// three vertices, or two for a line; shorter elements are dropped with a second warning and
// reading goes on.
TEST_F(RaMDGeometryTest, ElementLinesLoseRepeatedVerticesAndDegenerateElements)
{
    struct Case {
        const char* block;
        const char* line;
        std::vector<Ints> stored;
        Strings warnings;
    };
    // The line "7" has one vertex, which is both first and last, so it is removed as a duplicate
    // and the empty line is then degenerate. In "4 4" the second 4 goes as a neighbor, then the
    // remaining 4 goes by the same end check, which makes two duplicate warnings before the
    // degenerate one. A blank line is skipped without a warning.
    const Case cases[] = {
        {"POLYGONS", "1 2 2 3", {{1, 2, 3}}, {"W:Duplicate vertex in polygon removed."}},
        {"POLYGONS", "1 2 3 1", {{1, 2, 3}}, {"W:Duplicate vertex in polygon removed."}},
        {"POLYGONS", "  1   2  3  ", {{1, 2, 3}}, {}},
        {"TRIANGLE_STRIPS", "1 2 3 1", {{1, 2, 3, 1}}, {}},
        {"TRIANGLE_STRIPS", "1 1 2 3", {{1, 2, 3}}, {"W:Duplicate vertex in triangle strip removed."}},
        {"POLYGONS", "1 2", {}, {"W:Degenerate polygon removed."}},
        {"TRIANGLE_STRIPS", "1 2", {}, {"W:Degenerate triangle strip removed."}},
        {"LINES", "1 2", {{1, 2}}, {}},
        {"LINES", "5 6 5", {{5, 6}}, {"W:Duplicate vertex in line removed."}},
        {"LINES", "7", {}, {"W:Duplicate vertex in line removed.", "W:Degenerate line removed."}},
        {"POLYGONS",
         "4 4",
         {},
         {"W:Duplicate vertex in polygon removed.", "W:Duplicate vertex in polygon removed.",
          "W:Degenerate polygon removed."}},
        {"POLYGONS", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.block) + ": " + c.line);
        RtGlobalStatus.clear();
        RaMDGeometry g;
        read(g, groupWith(std::string("    ") + c.block + " {\n      " + c.line + "\n      1 2 3\n    }\n"));
        EXPECT_EQ(chain(), c.warnings);
        ASSERT_EQ(g.materialGroups.length(), 1);
        const RaMDMaterialGroup* m = groupAt(g, 0);
        const RaMDIndexList& list = std::string(c.block) == "POLYGONS"          ? m->polygons
                                    : std::string(c.block) == "TRIANGLE_STRIPS" ? m->triangleStrips
                                                                                : m->lines;
        std::vector<Ints> expected = c.stored;
        expected.push_back({1, 2, 3});
        EXPECT_EQ(elements(list), expected);
    }
}

// Duplicates are judged by vertex index alone: in "2/2 2/5" the second pair goes although its
// texture index differs, and the first pair stays.
TEST_F(RaMDGeometryTest, TexturedLinesArePairsWithAnyDelimiter)
{
    struct Case {
        const char* lines;
        std::vector<Strings> stored;
        Strings messages;
    };
    // A delimiter is a single character with optional blanks around it, so "1-1", "2 x 2" and
    // "3,3" are all pairs. In "1/1 2/ 3/3" the 3 is taken as the missing texture index, and the
    // '/' behind it then fails as a vertex index. The element being read is lost on an error, but
    // those of earlier lines stay.
    const Case cases[] = {
        {"1/1 2/2 2/5 3/3", {{"1/1", "2/2", "3/3"}}, {"W:Duplicate vertex in textured polygon removed."}},
        {"1/1 2/2 3/3 1/2", {{"1/1", "2/2", "3/3"}}, {"W:Duplicate vertex in textured polygon removed."}},
        {"1/1 2/2", {}, {"W:Degenerate textured polygon removed."}},
        {"1-1\t2 x 2   3,3\n\n", {{"1/1", "2/2", "3/3"}}, {}},
        {"1/1 2/2 3", {}, {"Unable to read delimiter."}},
        {"1/1 2/2 3/3\n1/1 2/", {{"1/1", "2/2", "3/3"}}, {"Unable to read texture coordinate index."}},
        {"1/1 2/ 3/3", {}, {"Unable to read vertex index."}},
        {"1/1 2/2 x/3", {}, {"Unable to read vertex index."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        RtGlobalStatus.clear();
        RaMDMaterialGroup m;
        std::istringstream in(c.lines);
        // The group is read on its own, without a geometry around it, so its texture indices are
        // not compared with a coordinate list.
        m.readTexturedPolygons(in);
        EXPECT_EQ(chain(), c.messages);
        EXPECT_EQ(elements(m.texturedPolygons), c.stored);
    }

    // A strip keeps a last vertex equal to its first.
    RaMDMaterialGroup strips;
    std::istringstream in("1/1 2/2 3/3 1/1\n");
    strips.readTexturedTriangleStrips(in);
    EXPECT_EQ(elements(strips.texturedTriangleStrips), (std::vector<Strings>{{"1/1", "2/2", "3/3", "1/1"}}));
}

// A bad entry stops the reader, and the enclosing sections add their messages behind the cause.
// Rows without the MATERIAL_GROUP message come from checks at the level of the geometry, which
// covers the texture index range and the need for VERTICES.
TEST_F(RaMDGeometryTest, ErrorsEndTheGeometry)
{
    const std::string polygons = "    POLYGONS {\n      1 2 3\n    }\n";
    struct Case {
        std::string section;
        Strings messages;
        bool externalMaterials;
    };
    // Plain element lines are strict: a tab between indices and a leading zero as in 02 both fail.
    // Seven bone numbers make one full bone, and the lone 7 then lacks its Y. A line width beyond
    // the range of int fails like a word. With three texture coordinates, indices 0 and 4 are
    // refused and 3 is accepted.
    const Case cases[] = {
        {"GEOMETRY {\n  BODY: b\n\n  VERTICES: v\n}\n", {"No ':' or '{' following tag ''."}, false},
        {"GEOMETRY {\n  BODY: two words\n}\n", {"Names cannot contain spaces.", "Invalid value for BODY."}, false},
        {groupWith("\n"), {"No ':' or '{' following tag ''.", "Unable to read MATERIAL_GROUP section."}, false},
        {groupWith("    POLYGONS {\n      1\t2 3\n    }\n"),
         {"Invalid vertex index value.", "Unable to read POLYGONS section.", "Unable to read MATERIAL_GROUP section."},
         false},
        {groupWith("    LINES {\n      1 02\n    }\n"),
         {"Invalid vertex index value.", "Unable to read LINES section.", "Unable to read MATERIAL_GROUP section."},
         false},
        {groupWith("    TEXTURED_POLYGONS {\n      1/1 2/2 3\n    }\n"),
         {"Unable to read delimiter.", "Unable to read MATERIAL_GROUP section."}, false},
        {groupWith("    BONES {\n      1 2 3 4 5 6 7\n    }\n"),
         {"Error reading Y coordinate.", "Unable to read BONE coordinates.", "Unable to read MATERIAL_GROUP section."},
         false},
        {groupWith("    BONES {\n      1 2 x\n    }\n"),
         {"Error reading Z coordinate.", "Unable to read BONE coordinates.", "Unable to read MATERIAL_GROUP section."},
         false},
        {groupWith("    LINE_WIDTH: wide\n"),
         {"Invalid int value.", "Unable to read LINE_WIDTH.", "Unable to read MATERIAL_GROUP section."}, false},
        {groupWith("    LINE_WIDTH: 99999999999\n"),
         {"Invalid int value.", "Unable to read LINE_WIDTH.", "Unable to read MATERIAL_GROUP section."}, false},
        {"GEOMETRY {\n  MATERIAL_GROUP {\n    MATERIAL: wood\n  }\n}\n",
         {"Non-existant material 'wood' specified in MATERIAL_GROUP section.",
          "Unable to read MATERIAL_GROUP section."},
         false},
        {"GEOMETRY {\n  MATERIAL_GROUP {\n    MATERIAL: wood\n  }\n}\n", {}, true},
        {"GEOMETRY {\n  TEXTURE_COORDINATES {\n    0 0\n    1\n  }\n}\n", {"Error reading texture coordinate."}, false},
        {"GEOMETRY {\n  TEXTURE_COORDINATES {\n    0 x\n  }\n}\n", {"Error reading texture coordinate."}, false},
        {"GEOMETRY {\n  BODY: b\n  MATERIAL_GROUP {\n" + polygons + "  }\n}\n",
         {"GEOMETRY contains non-bone elements but has no VERTICES specification."}, false},
        {"GEOMETRY {\n  BODY: b\n  MATERIAL_GROUP {\n    BONES {\n      0 0 0 1 1 1\n    }\n  }\n}\n", {}, false},
        {"MATERIAL_GROUP {\n} x\n", {"Invalid character ('x') trailing '}'.", "Error at end of MATERIAL_GROUP section."},
         false},
        {"MATERIAL_GROUP {\n", {"Hit end of file without reading '}'.", "Error at end of MATERIAL_GROUP section."},
         false},
        {groupWith("    TEXTURED_POLYGONS {\n      1/1 2/2 3/0\n    }\n"), {"Invalid texture coordinate index."}, false},
        {groupWith("    TEXTURED_POLYGONS {\n      1/1 2/2 3/4\n    }\n"), {"Invalid texture coordinate index."}, false},
        {groupWith("    TEXTURED_POLYGONS {\n      1/1 2/2 3/3\n    }\n"), {}, false},
        // Strips are checked like polygons: the conversion indexes by them.
        {groupWith("    TEXTURED_TRIANGLE_STRIPS {\n      1/1 2/2 3/4\n    }\n"),
         {"Invalid texture coordinate index."}, false},
        {groupWith("    TEXTURED_TRIANGLE_STRIPS {\n      1/0 2/2 3/3\n    }\n"),
         {"Invalid texture coordinate index."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        RtGlobalStatus.clear();
        RaMDGeometry g;
        read(g, c.section, c.externalMaterials);
        EXPECT_EQ(chain(), c.messages);
    }

    // A failed group is not kept.
    RtGlobalStatus.clear();
    RaMDGeometry g;
    // The group had a valid material before its width failed, yet nothing of it reaches the
    // geometry.
    read(g, groupWith("    LINE_WIDTH: wide\n"));
    EXPECT_EQ(g.materialGroups.length(), 0);
}

// The set has three coordinates, so vertex indices 1 to 3 are valid. An index of 0 and one past
// the end get different messages, and each is followed by a message that names the body.
TEST_F(RaMDGeometryTest, VertexIndicesMustNameCoordinatesOfTheNamedSet)
{
    RaMDVertices set;
    set.name = "CameraPose_vertices";
    for (int i = 0; i < 3; ++i)
        set.coordinates.append(RtPoint(float(i), 0, 0));
    RaMDVertices unnamed;
    // Same coordinates but no name, for the last step, where a geometry without a VERTICES name is
    // matched.
    unnamed.coordinates = set.coordinates;
    RtDArray<RaMDVertices*> sets;
    sets.append(&set);

    struct Case {
        const char* block;
        const char* line;
        Strings messages;
    };
    const Case cases[] = {
        {"POLYGONS", "1 2 3", {}},
        {"POLYGONS", "1 2 4", {"A POLYGON references a vertex (4) that does not exist."}},
        {"TEXTURED_POLYGONS", "1/1 5/2 3/3", {"A TEXTURED_POLYGON references a vertex (5) that does not exist."}},
        {"TEXTURED_POLYGONS", "1/1 0/2 3/3", {"A TEXTURED_POLYGON references a vertex using an invalid index (0)."}},
        {"TRIANGLE_STRIPS", "1 2 3 4", {"A TRIANGLE_STRIP references a vertex (4) that does not exist."}},
        {"TEXTURED_TRIANGLE_STRIPS", "1/1 2/2 9/3",
         {"A TEXTURED_TRIANGLE_STRIP references a vertex (9) that does not exist."}},
        {"LINES", "3 4", {"A LINE references a vertex (4) that does not exist."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RtGlobalStatus.clear();
        RaMDGeometry g;
        read(g, "GEOMETRY {\n  BODY: CameraPose\n  VERTICES: CameraPose_vertices\n"
                "  TEXTURE_COORDINATES {\n    0 0\n    1 0\n    1 1\n  }\n"
                "  MATERIAL_GROUP {\n    MATERIAL: skin\n    " +
                    std::string(c.block) + " {\n      " + c.line + "\n    }\n  }\n}\n");
        // Reading accepts a vertex index of 4 or 0 without complaint, because the reader is not
        // given the vertex sets. The check has to follow as a separate call.
        ASSERT_TRUE(chain().empty());
        g.checkVertices(sets, nullptr);
        Strings expected = c.messages;
        // The message for the body comes last and is expected only if an element failed.
        if (!expected.empty())
            expected.push_back("Invlalid vertex in GEOMETRY for body CameraPose.");
        EXPECT_EQ(chain(), expected);
    }

    RtGlobalStatus.clear();
    RaMDGeometry g;
    g.bodyName = "b";
    g.verticesName = "missing";
    // Without groups nothing is tested.
    g.checkVertices(sets, nullptr);
    EXPECT_TRUE(chain().empty());
    RaMDMaterialGroup m;
    // Built by hand, since the reader would drop a polygon with one vertex. starts already holds
    // its leading 0, so appending 1 makes element 0 cover the single index 7.
    m.polygons.indices.append(7);
    m.polygons.starts.append(1);
    g.addMaterialGroup(m);
    g.checkVertices(sets, nullptr);
    EXPECT_EQ(chain(), Strings{"GEOMETRY for body \"b\" specifies a VERTICES set (missing) that does not exist."});

    // A geometry without a VERTICES name takes a set without a name, or none.
    RtGlobalStatus.clear();
    g.verticesName = RtStr();
    g.checkVertices(sets, nullptr);
    EXPECT_TRUE(chain().empty());
    sets.append(&unnamed);
    // The unnamed set now takes part, and 7 exceeds its three coordinates. Before it was added
    // there was nothing to compare with, and the check stayed silent.
    g.checkVertices(sets, nullptr);
    EXPECT_EQ(chain(), (Strings{"A POLYGON references a vertex (7) that does not exist.",
                                "Invlalid vertex in GEOMETRY for body b."}));
}

TEST_F(RaMDGeometryTest, WritingGivesTheFileFormAndReadsBack)
{
    RaMDGeometry g;
    read(g, kFull);
    ASSERT_TRUE(chain().empty());
    const std::string withBones = RaMDTest::written([&](std::ostream& out) { g.write(out, true); });
    EXPECT_TRUE(chain().empty());
    // The writer has an order of its own: textured polygons come before the plain strips, whatever
    // the input did. The two POLYGONS blocks become one, each bone takes one line, pairs use '/',
    // and the unknown entry is gone. A group without elements keeps its MATERIAL line.
    EXPECT_EQ(withBones,
              "GEOMETRY {\n"
              "  BODY: CameraPose\n"
              "  VERTICES: CameraPose_vertices\n"
              "  TEXTURE_COORDINATES {\n"
              "    0 0\n"
              "    1 0.5\n"
              "    0.25 1\n"
              "  }\n"
              "  MATERIAL_GROUP {\n"
              "    MATERIAL: skin\n"
              "    BONES {\n"
              "      0 0 0 1 1 1\n"
              "      2 2 2 3 3 3\n"
              "    }\n"
              "    POLYGONS {\n"
              "      1 2 3\n"
              "      2 3 4 5\n"
              "      6 5 4\n"
              "    }\n"
              "    TEXTURED_POLYGONS {\n"
              "      1/1 2/2 3/3\n"
              "      4/3 5/2 6/1\n"
              "    }\n"
              "    TRIANGLE_STRIPS {\n"
              "      1 2 3 4\n"
              "    }\n"
              "    TEXTURED_TRIANGLE_STRIPS {\n"
              "      1/3 2/2 3/1\n"
              "    }\n"
              "    LINES {\n"
              "      5 6\n"
              "    }\n"
              "  }\n"
              "  MATERIAL_GROUP {\n"
              "    MATERIAL: \n"
              "  }\n"
              "}\n");
    // The group without a material reads back with an empty name, which
    // only external materials accept.
    RaMDGeometry back;
    read(back, withBones, true);
    EXPECT_TRUE(chain().empty());
    // After one pass the text is in its final form, so a second read and write must not change it.
    EXPECT_EQ(RaMDTest::written([&](std::ostream& out) { back.write(out, true); }), withBones);

    // Without bones, a group of bones only is left out as well.
    RaMDGeometry bonesOnly;
    bonesOnly.bodyName = "b";
    RaMDMaterialGroup m;
    m.material = "skin";
    m.bones.append(RaMDBone{RtPoint(0, 0, 0), RtPoint(1, 2, 3)});
    bonesOnly.addMaterialGroup(m);
    // With false, the group has nothing left to write and disappears, heading included. There is
    // no VERTICES line because that name was not set.
    EXPECT_EQ(RaMDTest::written([&](std::ostream& out) { bonesOnly.write(out, false); }), "GEOMETRY {\n  BODY: b\n}\n");
    EXPECT_EQ(RaMDTest::written([&](std::ostream& out) { bonesOnly.write(out, true); }),
              "GEOMETRY {\n  BODY: b\n  MATERIAL_GROUP {\n    MATERIAL: skin\n    BONES {\n      0 0 0 1 2 3\n"
              "    }\n  }\n}\n");
    // A group that also has other elements stays and loses just its BONES block.
    const std::string noBones = RaMDTest::written([&](std::ostream& out) { g.write(out, false); });
    EXPECT_EQ(noBones.find("BONES"), std::string::npos);
    EXPECT_NE(noBones.find("POLYGONS"), std::string::npos);

    EXPECT_EQ(RaMDTest::writeFailures([&](std::ostream& out) { g.write(out, true); }),
              (Strings{"Unable to write file.", "Unable to write MATERIAL_GROUP section."}));
}

// Polygons and strips, textured or not, as the visitor sees them.
class Recorder : public RaMDElementVisitor {
public:
    void polygon(const int* indices, int count) override { add("p", indices, count); }
    void texturedPolygon(const RaMDTVertexIndex* pairs, int count) override { add("tp", pairs, count); }
    void triangleStrip(const int* indices, int count) override { add("s", indices, count); }
    void texturedTriangleStrip(const RaMDTVertexIndex* pairs, int count) override { add("ts", pairs, count); }

    Strings seen;

private:
    // The two add functions differ in the pointer type, so each callback picks the right format by
    // what it passes on: plain numbers here, "v/t" pairs below.
    void add(const char* kind, const int* v, int n)
    {
        std::string s = kind;
        for (int i = 0; i < n; ++i)
            s += " " + std::to_string(v[i]);
        seen.push_back(s);
    }
    void add(const char* kind, const RaMDTVertexIndex* v, int n)
    {
        std::string s = kind;
        for (int i = 0; i < n; ++i)
            s += " " + std::to_string(v[i].vertexIndex) + "/" + std::to_string(v[i].textureCoordIndex);
        seen.push_back(s);
    }
};

TEST_F(RaMDGeometryTest, GroupsAreFoundRenamedVisitedAndLoseTheirTextures)
{
    RaMDGeometry g;
    read(g, kFull);
    ASSERT_TRUE(chain().empty());

    Recorder r;
    g.visitElements(r);
    EXPECT_EQ(r.seen, (Strings{"p 1 2 3", "p 2 3 4 5", "p 6 5 4", "tp 1/1 2/2 3/3", "tp 4/3 5/2 6/1", "s 1 2 3 4",
                               "ts 1/3 2/2 3/1"}));

    EXPECT_EQ(g.findMaterialGroup(RtStr("skin")), groupAt(g, 0));
    // A null name finds the group that has no material.
    EXPECT_EQ(g.findMaterialGroup(RtStr()), groupAt(g, 1));
    EXPECT_EQ(g.findMaterialGroup(RtStr("wood")), nullptr);
    g.renameMaterial("skin", "wood");
    EXPECT_EQ(g.findMaterialGroup(RtStr("wood")), groupAt(g, 0));

    // Textured elements are not lost with the coordinates. They move behind the plain elements of
    // the same kind and keep their vertex indices, so 4/3 5/2 6/1 becomes the polygon 4 5 6.
    g.removeTextures();
    EXPECT_EQ(g.textureCoords.count, 0);
    const RaMDMaterialGroup* m = groupAt(g, 0);
    EXPECT_EQ(elements(m->polygons), (std::vector<Ints>{{1, 2, 3}, {2, 3, 4, 5}, {6, 5, 4}, {1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(elements(m->triangleStrips), (std::vector<Ints>{{1, 2, 3, 4}, {1, 2, 3}}));
    EXPECT_TRUE(elements(m->texturedPolygons).empty());
    EXPECT_TRUE(elements(m->texturedTriangleStrips).empty());

    // Clearing a copy leaves the group in g alone. The start table goes back to its single 0 and
    // not to zero entries, since the next element added needs that 0 as its start.
    RaMDMaterialGroup cleared(*m);
    cleared.clear();
    EXPECT_TRUE(cleared.material.isNull());
    EXPECT_EQ(cleared.elementCount(), 0);
    EXPECT_EQ(cleared.polygons.starts.count, 1);
    EXPECT_EQ(cleared.lineWidth, 1);
}

// Indices of the merged model must be shifted, because its coordinates land behind those already
// here. With 4 vertices and 1 texture coordinate present, vertex indices grow by 4 and texture
// indices by 1.
TEST_F(RaMDGeometryTest, MergingAppendsVerticesBehindThoseOfTheSameSet)
{
    // Builds a named set whose x values count up from 0, so a coordinate shows its old position
    // after the merge.
    auto set = [](const char* name, int n) {
        RaMDVertices v;
        v.name = name;
        for (int i = 0; i < n; ++i)
            v.coordinates.append(RtPoint(float(i), 0, 0));
        return v;
    };
    RaModelData here;
    RaMDVertices mine = set("b_vertices", 4);
    RaMDFlexVEffects flex;
    // The second number is the vertex index. It is 2 in the other model and must become 6 here,
    // since flex effects refer to vertices as well.
    flex.weights.append(RaMDFlexVEffects::Weight{1, 2});
    here.addVertices(mine);
    RaMDGeometry hg;
    hg.bodyName = "b";
    hg.verticesName = "b_vertices";
    hg.textureCoords.append(RaTextureCoords(0, 0));
    RaMDMaterialGroup hm;
    hm.material = "skin";
    // A width other than the default, to show below that the group already here keeps its own.
    hm.lineWidth = 3;
    hg.addMaterialGroup(hm);
    here.addGeometry(hg);

    RaModelData other;
    RaMDVertices theirs = set("b_vertices", 10);
    theirs.appendFlexEffect(flex);
    other.addVertices(theirs);
    other.addVertices(set("c_vertices", 2));
    RaMDGeometry og;
    read(og, "GEOMETRY {\n  BODY: b\n  VERTICES: b_vertices\n  TEXTURE_COORDINATES {\n    0 0\n    1 1\n  }\n"
             "  MATERIAL_GROUP {\n    MATERIAL: skin\n    POLYGONS {\n      1 2 3\n    }\n"
             "    TEXTURED_POLYGONS {\n      1/1 2/2 3/2\n    }\n    LINES {\n      9 10\n    }\n  }\n"
             "  MATERIAL_GROUP {\n    MATERIAL: bark\n    TRIANGLE_STRIPS {\n      1 2 3\n    }\n  }\n}\n",
         true);
    other.addGeometry(og);
    RaMDGeometry cg;
    // The polygon 1 2 1 2 has no equal neighbors and different ends, so it is stored whole and its
    // indices can be compared after the merge.
    read(cg, "GEOMETRY {\n  BODY: c\n  VERTICES: c_vertices\n  MATERIAL_GROUP {\n    MATERIAL: skin\n"
             "    POLYGONS {\n      1 2 1 2\n    }\n  }\n}\n",
         true);
    other.addGeometry(cg);
    // Its vertex set is missing: nothing of it is merged.
    RaMDGeometry lost;
    lost.bodyName = "d";
    lost.verticesName = "d_vertices";
    other.addGeometry(lost);
    // Bones only: not merged either.
    RaMDGeometry bones;
    bones.bodyName = "e";
    other.addGeometry(bones);
    // From here on the geometries are known to be read without messages, so a difference below
    // comes from the merge.
    ASSERT_TRUE(chain().empty());

    here.mergeGeometry(other);

    ASSERT_EQ(here.vertices.count, 2);
    const RaMDVertices* b = here.findVertices(RtStr("b_vertices"));
    ASSERT_NE(b, nullptr);
    // 4 vertices here plus 10 from the other model. The appended ones begin at array index 4,
    // where x starts again at 0.
    EXPECT_EQ(b->coordinates.count, 14);
    EXPECT_EQ(b->coordinates[4].x, 0.0f);
    EXPECT_EQ(b->coordinates[13].x, 9.0f);
    ASSERT_EQ(b->flexEffects.length(), 1);
    EXPECT_EQ((*b->flexEffects.at(0))->weights[0].vertexIndex, 6);
    ASSERT_NE(here.findVertices(RtStr("c_vertices")), nullptr);
    EXPECT_EQ(here.findVertices(RtStr("d_vertices")), nullptr);

    // The geometries of bodies b and c remain. Those of d and e added no entry.
    ASSERT_EQ(here.geometries.count, 2);
    const RaMDGeometry* merged = here.geometries[0];
    EXPECT_EQ(merged->textureCoords.count, 3);
    ASSERT_EQ(merged->materialGroups.length(), 2);
    const RaMDMaterialGroup* skin = groupAt(*merged, 0);
    EXPECT_EQ(elements(skin->polygons), (std::vector<Ints>{{5, 6, 7}}));
    EXPECT_EQ(elements(skin->texturedPolygons), (std::vector<Strings>{{"5/2", "6/3", "7/3"}}));
    EXPECT_EQ(elements(skin->lines), (std::vector<Ints>{{13, 14}}));
    EXPECT_EQ(skin->lineWidth, 3);
    // No group here had this material, so it is added as a new one, with its vertex indices
    // shifted by 4 like the rest.
    const RaMDMaterialGroup* bark = groupAt(*merged, 1);
    EXPECT_EQ(show(bark->material), "bark");
    EXPECT_EQ(elements(bark->triangleStrips), (std::vector<Ints>{{5, 6, 7}}));

    // A body without geometry here gets one, and a new set starts at 0.
    const RaMDGeometry* c = here.geometries[1];
    EXPECT_EQ(show(c->bodyName), "c");
    EXPECT_EQ(show(c->verticesName), "c_vertices");
    // The set c_vertices was new here, so nothing is added to the indices and both lists are
    // equal.
    EXPECT_EQ(elements(groupAt(*c, 0)->polygons), elements(groupAt(cg, 0)->polygons));
}

}  // namespace
