/*
 * Checks the prism that a bone builds around its segment, and how that prism is drawn. The
 * geometry tests change sides, segment or radius, build, and compare counts, bounds and normals; a
 * bone has no vertices or faces until it is built. The drawing tests share one built bone in an
 * orthographic view and read back pixels or GL feedback to see which material or colour won. They
 * also check that drawing leaves the GL state as it found it.
 */
#include "animgraphics/RagBone.h"

#include <GL/gl.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagMaterial.h"
#include "animgraphics/tests/RagElementTestSupport.h"
#include "model/RaBone.h"

namespace {

using RagTest::expectPoint;

float distanceFromZAxis(const RtPoint& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

// The mean of the corners. For a bone whose axis passes through the origin along z, its x and y
// point from the axis towards the face. The face must have at least one vertex.
RtPoint centreOf(const RagPolygon& face)
{
    RtPoint c;
    for (int i = 0; i < face.vertexCount; ++i)
        c += *face.vertices[i];
    return c / float(face.vertexCount);
}

class RagBoneGl : public RagTest::OrthoArea {
protected:
    // A bone along x through the middle of the view, seen from +z.
    RagBoneGl() : bone(RtPoint(-5, 0, 0), RtPoint(5, 0, 0)) {}
    void SetUp() override
    {
        RagTest::OrthoArea::SetUp();
        bone.build();
    }
    // Clearing first keeps an earlier case from showing through when nothing is drawn. The sampled
    // point falls on column 10.02 * 32 = 320 and row 7.52 * 32 = 240, on a side face of the bone.
    uint32_t drawn(const std::function<void()>& draw)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        draw();
        return colourAt(0.02f, 0.02f);
    }

    RagBone bone;
    // Colours are written 0xBBGGRR, so 0x0000FF is red and 0xFF0000 is blue.
    std::unique_ptr<RagMaterial> red{RagTest::flatMaterial(0x0000FF)};
    std::unique_ptr<RagMaterial> blue{RagTest::flatMaterial(0xFF0000)};
};

}  // namespace

TEST(RagBone, PrismAroundTheSegment)
{
    RaBone model;
    model.start = RtPoint(0, 0, 0);
    model.end = RtPoint(0, 0, 10);
    struct Case {
        int sides;
        // For n sides there are 2n vertices and n + 2 faces. Each cap splits into n - 2 triangles
        // and each side into 2: six sides give 2 * 4 + 6 * 2 = 20.
        int vertices, faces, triangles;
    } cases[] = {{3, 6, 5, 8}, {4, 8, 6, 12}, {6, 12, 8, 20}};
    for (const Case& c : cases) {
        RagBone bone;
        bone.sides = c.sides;
        bone.setFromModelBone(model);
        ASSERT_EQ(bone.vertices.count, c.vertices) << c.sides;
        EXPECT_EQ(bone.faces.count, c.faces) << c.sides;
        EXPECT_EQ(bone.triangleCount, c.triangles) << c.sides;
        EXPECT_EQ(bone.indices.count, 3 * c.triangles) << c.sides;
        // Every face corner once in the arrays.
        const int corners = 2 * c.sides + 4 * c.sides;
        // Corners are not shared between faces, because each face needs its own normal. Four sides
        // give 2 * 4 + 4 * 4 = 24 corners of three floats each.
        EXPECT_EQ(bone.positions.count, 3 * corners) << c.sides;
        EXPECT_EQ(bone.normals.count, 3 * corners) << c.sides;
        for (int k = 0; k < bone.indices.count; ++k)
            EXPECT_LT(bone.indices[k], corners);

        for (int k = 0; k < bone.vertices.count; ++k) {
            EXPECT_NEAR(distanceFromZAxis(bone.vertices[k]), 0.15f, 1e-6f);
            // The vertices are stored ring by ring: the first half lies at the start of the
            // segment, the second half at its end.
            EXPECT_EQ(bone.vertices[k].z, k < c.sides ? 0 : 10);
        }
        EXPECT_NEAR(bone.minZ(), 0, 1e-6f);
        EXPECT_NEAR(bone.maxZ(), 10, 1e-6f);
        // How close the box comes to the radius depends on where the ring's corners fall, so x is
        // only bounded here.
        EXPECT_LE(bone.maxX(), 0.15f);
        EXPECT_GT(bone.maxX(), 0.0f);
        // The caps look out along the axis, the sides away from it.
        expectPoint(bone.faces[0]->normal, RtPoint(0, 0, -1));
        expectPoint(bone.faces[1]->normal, RtPoint(0, 0, 1));
        for (int f = 2; f < bone.faces.count; ++f) {
            const RtPoint n = bone.faces[f]->normal, out = centreOf(*bone.faces[f]);
            EXPECT_NEAR(n.z, 0, 1e-5f);
            // A positive product of the normal with the direction from the axis means that the
            // face looks outwards; a reversed winding would make it negative.
            EXPECT_GT(n.x * out.x + n.y * out.y, 0) << "face " << f;
        }
        // The arrays' normals are those of each corner's face.
        EXPECT_EQ(bone.normals[2], -1.0f);
        EXPECT_EQ(bone.normals[3 * corners - 1], 0.0f);
    }
}

TEST(RagBone, RebuildsAndCopiesWithoutGeometry)
{
    RagBone bone(RtPoint(0, 0, 0), RtPoint(0, 0, 10));
    bone.build();
    // Twelve triangles are those of a four-sided prism, the default.
    ASSERT_EQ(bone.triangleCount, 12);
    RagMaterial material, override;
    bone.material = &material;
    bone.overrideMaterial = &override;
    bone.color = 0x123456;
    bone.useMaterial = false;
    bone.sides = 6;
    bone.build();
    EXPECT_EQ(bone.vertices.count, 12);
    EXPECT_EQ(bone.faces.count, 8);
    EXPECT_EQ(bone.triangleCount, 20);
    // Building drops the override but passes the bone's own material on to the new faces, so an
    // override has to be set again after a rebuild.
    EXPECT_EQ(bone.overrideMaterial, nullptr);
    EXPECT_EQ(bone.faces[3]->material, &material);

    // Copies (also into arrays of bones) take the sides, the segment and the
    // material, and must be built.
    RtDArray<RagBone> bones;
    bones.append(bone);
    const RagBone& copy = bones[0];
    EXPECT_EQ(copy.sides, 6);
    expectPoint(copy.end, RtPoint(0, 0, 10));
    EXPECT_EQ(copy.material, &material);
    // Colour and the flat-colour switch are not copied; the copy starts with colour 0 and uses its
    // material.
    EXPECT_EQ(copy.color, 0u);
    EXPECT_TRUE(copy.useMaterial);
    EXPECT_EQ(copy.vertices.count, 0);
    EXPECT_EQ(copy.triangleCount, 0);
    // An unbuilt bone has an inverted range, which adds nothing when merged into a box.
    EXPECT_EQ(copy.minZ(), FLT_MAX);
    EXPECT_EQ(copy.maxZ(), -FLT_MAX);

    bone.clear();
    EXPECT_EQ(bone.faces.count, 0);
    EXPECT_EQ(bone.vertices.count, 0);

    // No sides, no geometry.
    bone.sides = 0;
    bone.build();
    EXPECT_EQ(bone.triangleCount, 0);
    EXPECT_EQ(bone.minX(), FLT_MAX);
}

TEST(RagBone, RingBoundsAndPointBones)
{
    RagBone bone(RtPoint(1, 2, 3), RtPoint(1, 2, 3));
    bone.build();
    // A point: upright rings 1.5 radii beyond each end.
    EXPECT_NEAR(bone.minZ(), 3 - 0.225f, 1e-6f);
    EXPECT_NEAR(bone.maxZ(), 3 + 0.225f, 1e-6f);
    EXPECT_EQ(bone.triangleCount, 12);

    RagBone along(RtPoint(0, 0, 0), RtPoint(0, 0, 10));
    float b[6];
    // Bounds can be had for another radius and number of sides without building. Radius 1 puts the
    // corners at cos 45 = 0.707, and z ends at 10 because a real segment is not lengthened.
    along.ringBounds(b[0], b[1], b[2], b[3], b[4], b[5], 1.0f, 4);
    EXPECT_NEAR(b[1], std::sqrt(0.5f), 1e-6f);  // corners at 45 degrees
    EXPECT_NEAR(b[5], 10, 1e-6f);
    EXPECT_EQ(along.minX(), FLT_MAX);  // the bone itself is not built
}

TEST_F(RagBoneGl, MaterialsAndFlatColours)
{
    bone.material = blue.get();
    bone.color = 0x00FF00;
    // Face materials are matched by index, and the caps come first. Two entries cover just the
    // caps; the four-sided bone needs 2 + 4 = 6 to reach the side face that is sampled.
    std::vector<RagMaterial*> capsOnly = {red.get(), red.get()};
    std::vector<RagMaterial*> everyFace(6, red.get());
    RtDArray<RagMaterial*> caps, all;
    for (RagMaterial* m : capsOnly)
        caps.append(m);
    for (RagMaterial* m : everyFace)
        all.append(m);
    struct Case {
        const char* what;
        bool useMaterial;
        const RtArray<RagMaterial*>* faceMaterials;
        RagMaterial* given;
        uint32_t seen;
    } cases[] = {
        {"the given material", true, nullptr, red.get(), 0x0000FF},
        {"flat colour over the given material", false, nullptr, red.get(), 0x00FF00},
        {"flat colour without a material", false, nullptr, nullptr, 0x00FF00},
        {"flat colour over face materials", false, &all, nullptr, 0x00FF00},
        {"the bone's material", true, nullptr, nullptr, 0xFF0000},
        {"a material for every face", true, &all, nullptr, 0x0000FF},
        {"the bone's material past the face materials", true, &caps, nullptr, 0xFF0000},
        {"the given material before face materials", true, &caps, red.get(), 0x0000FF},
    };
    // The cases fix the order of precedence: flat colour first, then the material passed in, then
    // the one for the face, and last the bone's own.
    for (const Case& c : cases) {
        bone.useMaterial = c.useMaterial;
        EXPECT_EQ(drawn([&] { bone.drawBone(c.faceMaterials, c.given); }), c.seen) << c.what;
    }
    // The element slots draw with the override material.
    bone.useMaterial = true;
    EXPECT_EQ(drawn([&] { bone.draw(); }), 0xFF0000u);
    bone.overrideMaterial = red.get();
    EXPECT_EQ(drawn([&] { bone.drawFlat(); }), 0x0000FFu);
    bone.overrideMaterial = nullptr;
    EXPECT_FALSE(RgGlInPrimitive());
    // Both start as true, so the checks below cannot pass merely because GL wrote nothing.
    GLboolean arrays[2] = {GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_VERTEX_ARRAY, &arrays[0]);
    glGetBooleanv(GL_NORMAL_ARRAY, &arrays[1]);
    EXPECT_FALSE(arrays[0]);
    EXPECT_FALSE(arrays[1]);
}

TEST_F(RagBoneGl, LinesLeaveThePolygonModeAsItWas)
{
    bone.material = blue.get();
    auto items = RgTest::feedback([&] { bone.drawOutline(); });
    EXPECT_TRUE(RgTest::itemsOf(items, GL_POLYGON_TOKEN).empty());
    EXPECT_FALSE(RgTest::itemsOf(items, GL_LINE_TOKEN).empty());
    EXPECT_EQ(RgGlGetPolygonMode(), 2);
    // Filled, the bone covers a column of its width; as lines only the
    // rows of its edges. Four times larger, so that the two differ well.
    RgGlScale(4, 4, 4);
    auto covered = [&](const std::function<void()>& draw) {
        glClear(GL_COLOR_BUFFER_BIT);
        draw();
        int rows = 0;
        // One pixel column is scanned over 33 rows. The enlarged bone ends at x = -20 and 20,
        // outside the view, so just its lengthwise edges can cross the column.
        for (int y = pixelY(-0.5f); y <= pixelY(0.5f); ++y)
            rows += (RgTest::readPixel(pixelX(1.01f), y) & 0xFFFFFF) == 0xFF0000 ? 1 : 0;
        return rows;
    };
    const int filled = covered([&] { bone.draw(); }), lines = covered([&] { bone.drawOutline(); });
    // A four-sided bone is 2 * 0.106 wide, which at four times the size and 32 pixels a unit
    // covers about 27 rows.
    EXPECT_GE(filled, 24);
    EXPECT_GE(lines, 2);
    EXPECT_LE(lines, 8);
}
