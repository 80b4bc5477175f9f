#include "graphics/RgSolidCubeBatch.h"

#include <GL/gl.h>

#include "graphics/RgGl.h"
#include "graphics/RgGlShapes.h"

namespace {

// Each face as two triangles around its first corner, in the order in which
// Mesa splits a polygon, so that the pixels are those of the polygon; the
// edge flags leave out the diagonal when polygons are drawn as outlines.
const int faceTriangles[6] = {1, 2, 0, 2, 3, 0};
const bool faceEdges[6] = {true, false, true, true, true, false};
const int verticesPerCube = 36;

// The vertices of a cube in drawing order: per axis 0 for the lower and 1 for
// the upper corner coordinate, and the face.
struct CubeVertex {
    unsigned char x, y, z, face;
    bool edge;
};

struct CubeVertices {
    CubeVertices()
    {
        for (int f = 0, v = 0; f < 6; ++f) {
            for (int t = 0; t < 6; ++t, ++v) {
                const signed char* c = RgCubeFaces[f].corners[faceTriangles[t]];
                at[v] = {c[0] > 0, c[1] > 0, c[2] > 0, (unsigned char)f, faceEdges[t]};
            }
        }
    }
    CubeVertex at[verticesPerCube];
};

const CubeVertices cubeVertices;

} // namespace

RgSolidCubeBatch::RgSolidCubeBatch() {}

RgSolidCubeBatch::~RgSolidCubeBatch() {}

void RgSolidCubeBatch::add(const RtPoint& centre, float s, uint32_t rgb)
{
    if (!vertices_)
        vertices_.reset(new Vertex[size_t(BatchCubes) * verticesPerCube]);
    const uint32_t c = RgGlApplyColorOverride(rgb | 0xFF000000u);
    const GLubyte r = GLubyte(c & 0xff), g = GLubyte((c >> 8) & 0xff), b = GLubyte((c >> 16) & 0xff),
                  a = GLubyte(c >> 24);
    // centre - s is centre + (-1 * s), as RgDrawCube has it.
    const float x[2] = {centre.x - s, centre.x + s};
    const float y[2] = {centre.y - s, centre.y + s};
    const float z[2] = {centre.z - s, centre.z + s};
    Vertex* out = vertices_.get() + size_t(cubes_) * verticesPerCube;
    for (const CubeVertex& v : cubeVertices.at) {
        const float* n = RgCubeFaces[v.face].normal;
        *out++ = {{x[v.x], y[v.y], z[v.z]}, {n[0], n[1], n[2]}, {r, g, b, a}, v.edge};
    }
    lastRgb_ = rgb;
    added_ = true;
    if (++cubes_ == BatchCubes)
        draw();
}

void RgSolidCubeBatch::finish()
{
    draw();
    if (!added_)
        return;
    RgGlSetColor(lastRgb_);
    RgGlNormal3fv(RgCubeFaces[5].normal);
    added_ = false;
}

void RgSolidCubeBatch::draw()
{
    if (cubes_ == 0)
        return;
    glDisable(GL_LIGHTING);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_EDGE_FLAG_ARRAY);
    const Vertex& first = vertices_[0];
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), first.position);
    glNormalPointer(GL_FLOAT, sizeof(Vertex), first.normal);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), first.colour);
    glEdgeFlagPointer(sizeof(Vertex), &first.edge);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(cubes_) * verticesPerCube);
    glPopClientAttrib();
    cubes_ = 0;
}
