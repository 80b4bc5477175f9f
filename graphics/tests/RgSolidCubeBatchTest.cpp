#include "graphics/RgSolidCubeBatch.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/RgGl.h"
#include "graphics/RgGlShapes.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

struct Cube {
    RtPoint centre;
    float s;
    uint32_t rgb;
};

// Cubes anywhere in a perspective view, of any size (negative ones turn the
// cube inside out) and colour.
std::vector<Cube> randomCubes(int n)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Cube> cubes;
    for (int i = 0; i < n; ++i)
        cubes.push_back({RtPoint(40 * unit(random), 30 * unit(random), -100 + 40 * unit(random)),
                         8 * unit(random), uint32_t(random()) & 0xFFFFFF});
    return cubes;
}

void perspective()
{
    RgGlSetMatrixMode(1);
    RgGlLoadIdentity();
    glFrustum(-1, 1, -0.75, 0.75, 2, 300);
    RgGlSetMatrixMode(0);
    RgGlLoadIdentity();
    glRotatef(20, 1, 1, 0);
}

// Window coordinates exactly, colours as the 8-bit values they are stored
// as (GL may convert bytes to floats in more than one way).
bool sameItems(const std::vector<RgTest::FeedbackItem>& a, const std::vector<RgTest::FeedbackItem>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].token != b[i].token || a[i].vertices.size() != b[i].vertices.size())
            return false;
        for (size_t v = 0; v < a[i].vertices.size(); ++v) {
            const RgTest::FeedbackVertex &p = a[i].vertices[v], &q = b[i].vertices[v];
            if (p.x != q.x || p.y != q.y || p.z != q.z || p.w != q.w)
                return false;
            for (int k = 0; k < 4; ++k)
                if (std::lround(p.colour[k] * 255) != std::lround(q.colour[k] * 255))
                    return false;
        }
    }
    return true;
}

using RgSolidCubeBatchTest = RgGlAreaTest;

} // namespace

// What GL makes of the cubes, vertex for vertex in the same order, is what
// RgGlSetColor and RgDrawCube give cube by cube: filled, culled and with the
// colour override. (Mesa's feedback drops triangles with edge flags drawn
// as outlines; their pixels are checked with the visibility lattice's.)
TEST_F(RgSolidCubeBatchTest, GlSeesTheCubesOfRgDrawCube)
{
    perspective();
    const std::vector<Cube> cubes = randomCubes(100);
    const struct {
        const char* what;
        bool cull;
        uint32_t mask, bits;
    } cases[] = {
        {"filled", false, 0, 0},
        {"back faces culled", true, 0, 0},
        {"colour override", false, 0x00FF00FF, 0x00400001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.cull)
            glEnable(GL_CULL_FACE);
        RgGlSetColorOverride(c.mask, c.bits);
        const std::vector<RgTest::FeedbackItem> oneByOne = RgTest::feedback([&cubes] {
            for (const Cube& k : cubes) {
                RgGlSetColor(k.rgb);
                RgDrawCube(k.centre, k.s);
            }
        });
        const std::vector<RgTest::FeedbackItem> batched = RgTest::feedback([&cubes] {
            RgSolidCubeBatch batch;
            for (const Cube& k : cubes)
                batch.add(k.centre, k.s, k.rgb);
            batch.finish();
        });
        RgGlSetColorOverride(0, 0);
        glDisable(GL_CULL_FACE);
        EXPECT_GT(oneByOne.size(), cubes.size() * (c.cull ? 2 : 6));
        EXPECT_TRUE(sameItems(batched, oneByOne));
    }
}

// More cubes than a batch, as pixels; then the state of the last one:
// lighting off, its colour and its last face's normal current, and the
// vertex arrays, enabled or not, as they were.
TEST_F(RgSolidCubeBatchTest, ManyBatchesLeaveTheStateOfTheLastCube)
{
    perspective();
    glEnable(GL_DEPTH_TEST);
    const std::vector<Cube> cubes = randomCubes(RgSolidCubeBatch::BatchCubes * 2 + 5);
    std::vector<uint32_t> oneByOne(640 * 480), batched(640 * 480);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const Cube& k : cubes) {
        RgGlSetColor(k.rgb);
        RgDrawCube(k.centre, k.s);
    }
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, oneByOne.data());

    const float vertices[3] = {1, 2, 3};
    const GLubyte colours[4] = {1, 2, 3, 4};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
    glEnable(GL_LIGHTING);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    RgSolidCubeBatch batch;
    for (const Cube& k : cubes)
        batch.add(k.centre, k.s, k.rgb);
    batch.finish();
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, batched.data());
    EXPECT_TRUE(batched == oneByOne);

    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLubyte colour[4];
    GLfloat normal[3];
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    for (int i = 0; i < 4; ++i)
        colour[i] = GLubyte(std::lround(c[i] * 255));
    const uint32_t last = cubes.back().rgb;
    EXPECT_EQ(colour[0], last & 0xFF);
    EXPECT_EQ(colour[1], last >> 8 & 0xFF);
    EXPECT_EQ(colour[2], last >> 16 & 0xFF);
    EXPECT_EQ(colour[3], 255);
    EXPECT_EQ(normal[0], 0.0f);
    EXPECT_EQ(normal[1], -1.0f);
    EXPECT_EQ(normal[2], 0.0f);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    for (GLenum array : {GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_EDGE_FLAG_ARRAY})
        EXPECT_FALSE(glIsEnabled(array)) << array;
    GLvoid* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, vertices);
    glGetPointerv(GL_COLOR_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, colours);
    glDisableClientState(GL_VERTEX_ARRAY);
}
