/*
 * Builds, draws, reverses and splits faces and strips whose vertices have texture coordinates. The
 * coordinates lie in a separate heap array parallel to the base class's vertices, so building and
 * reversing run the base step first and then bring the array into line. A null array is a valid
 * state in which drawing sends no coordinates. For a sprite, draw turns the model-view matrix
 * about the face's centre and restores it afterwards.
 */
#include "animgraphics/RagTexturedPolygon.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "animgraphics/RagVertex.h"
#include "base/RtCoordSystem.h"
#include "graphics/RgGl.h"
#include "graphics/RgTexture.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

namespace {

template <class T>
void reverseInPlace(T* a, int n)
{
    for (int i = 0; i < n / 2; ++i) {
        T t = a[i];
        a[i] = a[n - 1 - i];
        a[n - 1 - i] = t;
    }
}

RtPoint cross(const RtPoint& a, const RtPoint& b)
{
    RtPoint out;
    RtCrossProduct(out, a, b);
    return out;
}

// The model-view matrix turned about its up row so that the face's z axis
// points at the viewer, its centre c staying where it was in eye space.
// False when the up row has no direction across the eye's x axis.
bool turnTowardViewer(float m[16], const RtPoint& c)
{
    // The centre has to go through the old rotation here, before the rows of m are overwritten; c1
    // repeats this with the new rows.
    RtCoordSystem M(m);
    RtPoint c0;
    RtRotatePoint(c0, c, M.getRotation());
    const RtPoint u(m[4], m[5], m[6]);
    RtPoint w = cross(RtPoint(1, 0, 0), u);
    // The length of w is that of u times the sine of its angle to the x axis, so the test against
    // ul does not depend on scale. The negated comparison also rejects NaN and a zero up row, and
    // m is still unchanged on that return.
    const float wl = RtVectorLength(w), ul = RtVectorLength(u);
    if (!(wl > 1e-6f * ul) || !std::isfinite(wl))
        return false;
    w = w / wl;
    // As w is a unit vector at right angles to u, v gets the length of u. An up row of (0, 1, 0)
    // gives w = (0, 0, 1) and v = (1, 0, 0).
    const RtPoint v = cross(u, w);
    const RtPoint rows[3] = {v, u, w};
    for (int r = 0; r < 3; ++r) {
        m[4 * r] = rows[r].x;
        m[4 * r + 1] = rows[r].y;
        m[4 * r + 2] = rows[r].z;
    }
    RtPoint c1;
    RtRotatePoint(c1, c, RtCoordSystem(m).getRotation());
    // New rows alone would swing the centre around the model origin; the translation takes up the
    // difference.
    m[12] += c0.x - c1.x;
    m[13] += c0.y - c1.y;
    m[14] += c0.z - c1.z;
    return true;
}

}  // namespace

// The caller releases the result with delete[]. A source of 2 pairs with a count of 4 leaves pairs
// 2 and 3 at their default.
RaTextureCoords* RagCopyTexCoords(const RaTextureCoords* source, int sourceCount, int count)
{
    if (count <= 0)
        return nullptr;
    RaTextureCoords* out = new RaTextureCoords[count];
    for (int i = 0; i < count && source && i < sourceCount; ++i)
        out[i] = RaTextureCoords(source[i].s, source[i].t);
    return out;
}

bool RagHasTransparentTexels(const RgTexture& texture, const RaTextureCoords* coords, int count,
                             const RgAlphaCountTable& table)
{
    std::vector<float> st;
    for (int i = 0; i < count; ++i) {
        st.push_back(coords[i].s);
        st.push_back(coords[i].t);
    }
    return texture.hasTransparentTexelsIn(st.data(), count, table);
}

// ---- Textured polygons ----

RagTexturedPolygon::RagTexturedPolygon() : texCoords(nullptr), hasAlpha(0) { kind = TexturedPolygon; }

RagTexturedPolygon::RagTexturedPolygon(const RagPolygon& other)
    : RagPolygon(other, TexturedPolygon), texCoords(nullptr), hasAlpha(0)
{
}

RagTexturedPolygon::~RagTexturedPolygon() { delete[] texCoords; }

void RagTexturedPolygon::build(const RaTexturedPolygon& polygon, RtRedBlackTree& pool,
                               const RtArray<RagSliderGroup*>& groups)
{
    // Has to run first, as the copy below is sized by vertexCount.
    RagPolygon::build(polygon, pool, groups);
    sprite = polygon.sFlag;
    RaTextureCoords* fresh =
        RagCopyTexCoords(polygon.textureCoords.data, polygon.textureCoords.count, vertexCount);
    delete[] texCoords;
    texCoords = fresh;
}

void RagTexturedPolygon::setTexCoords(const RtArray<RaTextureCoords>& coords)
{
    // Copied before the old array is deleted, so coords may refer to texCoords itself. The
    // vertices must already be set, since vertexCount decides the length.
    RaTextureCoords* fresh = RagCopyTexCoords(coords.data, coords.count, vertexCount);
    delete[] texCoords;
    texCoords = fresh;
}

void RagTexturedPolygon::drawTextured() const
{
    glBegin(GL_POLYGON);
    for (int i = 0; i < vertexCount; ++i) {
        glNormal3fv(&vertices[i]->normal.x);
        if (texCoords)
            glTexCoord2fv(&texCoords[i].s);
        glVertex3fv(&vertices[i]->x);
    }
    glEnd();
}

void RagTexturedPolygon::draw() const
{
    if (!sprite || vertexCount == 0) {
        drawTextured();
        return;
    }
    RtPoint c;
    for (int i = 0; i < vertexCount; ++i)
        c += *vertices[i];
    c = c / float(vertexCount);
    const uint16_t depth = RgGlPushMatrix();
    float m[16];
    RgGlGetModelViewMatrix(m);
    if (turnTowardViewer(m, c))
        RgGlLoadMatrix(m);
    drawTextured();
    RgGlPopMatrix(depth);
}

void RagTexturedPolygon::drawFlat() const
{
    RgGlBeginPolygon();
    RgGlNormal3fv(&normal.x);
    for (int i = 0; i < vertexCount; ++i) {
        if (texCoords)
            RgGlTexCoord2fv(&texCoords[i].s);
        RgGlVertex3fv(&vertices[i]->x);
    }
    RgGlEndPolygon();
}

void RagTexturedPolygon::reverse()
{
    RagPolygon::reverse();
    if (texCoords)
        reverseInPlace(texCoords, vertexCount);
}

// ---- Textured strips ----

RagTexturedTMesh::RagTexturedTMesh() : RagTMesh(TexturedTMesh), texCoords(nullptr), hasAlpha(0) {}

RagTexturedTMesh::RagTexturedTMesh(const RagTMesh& other)
    : RagTMesh(other, TexturedTMesh), texCoords(nullptr), hasAlpha(0)
{
}

RagTexturedTMesh::~RagTexturedTMesh() { delete[] texCoords; }

void RagTexturedTMesh::build(const RaTexturedTMesh& mesh, RtRedBlackTree& pool,
                             const RtArray<RagSliderGroup*>& groups)
{
    // The source array has no count of its own, so the vertexCount set here serves below as its
    // length as well as the size of the copy.
    RagTMesh::build(mesh, pool, groups);
    // The model mesh holds one pair per vertex or none.
    RaTextureCoords* fresh = RagCopyTexCoords(mesh.textureCoords, mesh.textureCoords ? vertexCount : 0, vertexCount);
    delete[] texCoords;
    texCoords = fresh;
}

void RagTexturedTMesh::setTexCoords(const RtArray<RaTextureCoords>& coords)
{
    RaTextureCoords* fresh = RagCopyTexCoords(coords.data, coords.count, vertexCount);
    delete[] texCoords;
    texCoords = fresh;
}

void RagTexturedTMesh::splitIntoTriangles(RtArray<RagTexturedPolygon*>& out) const
{
    RtDArray<int> corners;
    stripTriangles(corners);
    for (int k = 0; k < corners.count / 3; ++k) {
        const int* c = corners.data + 3 * k;
        RtDArray<RagVertex*> list;
        RtDArray<RaTextureCoords> coords;
        for (int j = 0; j < 3; ++j) {
            // The triangles share the strip's vertices by pointer; only the coordinates are
            // copied.
            list.append(vertices[c[j]]);
            coords.append(texCoords ? texCoords[c[j]] : RaTextureCoords());
        }
        RagTexturedPolygon* t = new RagTexturedPolygon;
        t->material = material;
        t->setVertices(list);
        // A face normal is stored at the vertex that completes its triangle: a strip of 5 vertices
        // has triangles 0 to 2 with normals at 2 to 4.
        t->normal = faceNormals[k + 2];
        t->setTexCoords(coords);
        out.append(t);
    }
}

void RagTexturedTMesh::drawTextured(bool faceNormalsToo) const
{
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < vertexCount; ++i) {
        // Under flat shading OpenGL colours a strip triangle from its last vertex, which is where
        // its face normal is stored.
        glNormal3fv(faceNormalsToo ? &faceNormals[i].x : &vertices[i]->normal.x);
        if (texCoords)
            glTexCoord2fv(&texCoords[i].s);
        glVertex3fv(&vertices[i]->x);
    }
    glEnd();
}

void RagTexturedTMesh::reverse()
{
    RagTMesh::reverse();
    if (texCoords && vertexCount > 1)
        reverseInPlace(texCoords, vertexCount);
}
