/*
 * Turns a segment and a side count into a closed prism and draws it filled or as lines. build
 * makes all the geometry: it asks for the rings, points polygon faces into vertices, then copies
 * every face corner into flat arrays. drawBone chooses between those arrays and the faces. A
 * change to start, end or sides shows only after another build, which also drops overrideMaterial.
 */
#include "animgraphics/RagBone.h"

#include <GL/gl.h>

#include <cfloat>

#include "animgraphics/RagMaterial.h"
#include "base/RtPolygon.h"
#include "graphics/RgGl.h"
#include "model/RaBone.h"

const float RagBone::Radius = 0.15f;

RagBone::RagBone()
    : Rag_BodyElement(Bone), overrideMaterial(nullptr), color(0), useMaterial(true), sides(4), triangleCount(0)
{
    resetExtent();
}

// color and useMaterial start at their defaults rather than other's values; operator= does the
// same.
RagBone::RagBone(const RagBone& other) : RagBone()
{
    material = other.material;
    sides = other.sides;
    start = other.start;
    end = other.end;
}

RagBone::RagBone(const RtPoint& start_, const RtPoint& end_) : RagBone()
{
    start = start_;
    end = end_;
}

RagBone& RagBone::operator=(const RagBone& other)
{
    if (this != &other) {
        clear();
        indices.freeAll();
        positions.freeAll();
        normals.freeAll();
        triangleCount = 0;
        resetExtent();
        material = other.material;
        sides = other.sides;
        start = other.start;
        end = other.end;
        color = 0;
        useMaterial = true;
    }
    return *this;
}

RagBone::~RagBone() { clear(); }

void RagBone::resetExtent()
{
    extentMin = RtPoint(FLT_MAX, FLT_MAX, FLT_MAX);
    extentMax = RtPoint(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

void RagBone::setFromModelBone(const RaBone& bone)
{
    start = bone.start;
    end = bone.end;
    build();
}

void RagBone::clear()
{
    // Faces hold pointers into vertices, so they are deleted first. The arrays and triangleCount
    // are left alone here; build and operator= empty them.
    for (int i = 0; i < faces.count; ++i)
        delete faces[i];
    faces.freeAll();
    vertices.resize(0);
    overrideMaterial = nullptr;
}

void RagBone::build()
{
    clear();
    indices.freeAll();
    positions.freeAll();
    normals.freeAll();
    triangleCount = 0;
    const int n = sides;
    RtDArray<RtPoint> rings;
    RaMakeBoneRings(rings, start, end, n, Radius);
    RtPointBoundsAllowEmpty(extentMin.x, extentMax.x, extentMin.y, extentMax.y, extentMin.z, extentMax.z, rings);
    if (n < 1)
        return;

    // Sized before the faces take addresses of its elements; growing it afterwards could move them
    // and leave the faces dangling.
    vertices.resize(2 * n);
    for (int k = 0; k < 2 * n; ++k) {
        vertices[k].x = rings[k].x;
        vertices[k].y = rings[k].y;
        vertices[k].z = rings[k].z;
    }
    faces.resizeFill(n + 2, nullptr);
    for (int f = 0; f < n + 2; ++f) {
        RtDArray<RagVertex*> corners;
        // The start cap runs backwards and the end cap forwards, so that their normals are
        // opposed. With n = 4 the corners are 3, 2, 1, 0 for face 0, 4, 5, 6, 7 for face 1, and 3,
        // 0, 4, 7 for face 5, where j wraps to 0.
        if (f == 0) {
            for (int i = n - 1; i >= 0; --i)
                corners.append(&vertices[i]);
        } else if (f == 1) {
            for (int i = n; i < 2 * n; ++i)
                corners.append(&vertices[i]);
        } else {
            const int i = f - 2, j = (i + 1) % n;
            corners.append(&vertices[i]);
            corners.append(&vertices[j]);
            corners.append(&vertices[n + j]);
            corners.append(&vertices[n + i]);
        }
        RagPolygon* face = new RagPolygon;
        face->setVertices(corners);
        face->normal = corners.count >= 3 ? RtTriangleNormal(*corners[0], *corners[1], *corners[2]) : RtPoint();
        face->material = material;
        faces[f] = face;
    }

    // An array entry has a single normal, so corners are repeated per face: four sides give 24
    // entries for 8 vertices, and 12 triangles. Each face is a fan from its first corner; face 1
    // starts at entry 4 and gives (4, 5, 6) and (4, 6, 7).
    int corner = 0;
    for (int f = 0; f < faces.count; ++f) {
        const RagPolygon& face = *faces[f];
        const int h = face.vertexCount;
        for (int c = 0; c < h; ++c) {
            const RagVertex& v = *face.vertices[c];
            positions.append(v.x);
            positions.append(v.y);
            positions.append(v.z);
            normals.append(face.normal.x);
            normals.append(face.normal.y);
            normals.append(face.normal.z);
        }
        for (int k = 1; k <= h - 2; ++k) {
            indices.append(corner);
            indices.append(corner + k);
            indices.append(corner + k + 1);
            ++triangleCount;
        }
        corner += h;
    }
}

void RagBone::ringBounds(float& minX_, float& maxX_, float& minY_, float& maxY_, float& minZ_, float& maxZ_,
                         float radius, int n) const
{
    RtDArray<RtPoint> rings;
    RaMakeBoneRings(rings, start, end, n, radius);
    RtPointBoundsAllowEmpty(minX_, maxX_, minY_, maxY_, minZ_, maxZ_, rings);
}

void RagBone::drawArrays() const
{
    if (triangleCount <= 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data);
    glNormalPointer(GL_FLOAT, 0, normals.data);
    glDrawElements(GL_TRIANGLES, 3 * triangleCount, GL_UNSIGNED_INT, indices.data);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// A given material comes first, then the plain color, then faceMaterials, then the bone's own
// material. With useMaterial off, the color is applied over a given material too.
void RagBone::drawBone(const RtArray<RagMaterial*>* faceMaterials, RagMaterial* given) const
{
    if (given) {
        RagMakeCurrent(given);
        if (!useMaterial)
            RagMaterial::applyColor(color, 255);
        drawArrays();
        return;
    }
    if (!useMaterial) {
        RagMaterial::applyColor(color, 255);
        drawArrays();
        return;
    }
    if (faceMaterials) {
        for (int i = 0; i < faces.count; ++i) {
            // The list follows the order of faces: two entries on a four-sided bone cover the
            // caps, and the sides take the bone's material.
            RagMakeCurrent(i < faceMaterials->count ? (*faceMaterials)[i] : material);
            faces[i]->drawFlat();
        }
        return;
    }
    RagMakeCurrent(material);
    drawArrays();
}

void RagBone::drawBoneLines(const RtArray<RagMaterial*>* faceMaterials, RagMaterial* given) const
{
    glPushAttrib(GL_POLYGON_BIT);
    RgGlSetPolygonMode(1);
    drawBone(faceMaterials, given);
    glPopAttrib();
}
