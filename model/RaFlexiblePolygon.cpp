/*
 * Reads and writes polygons whose vertices carry a mode and which name a second body, and computes
 * their normal. The polygon's header comes first, then its vertices one by one, each a mode
 * followed by the base vertex. Failures are noted in the process-wide status, which the polygon
 * loops check after each vertex to decide whether to go on.
 */
#include "model/RaFlexiblePolygon.h"

#include <cmath>

#include "base/RtNumberText.h"
#include "base/RtStatus.h"
#include "model/RaRecordIO.h"

void RaFlexibleVertex::read(std::istream& in)
{
    if (!RtExtractNumber(in, mode)) {
        RtGlobalError("Unable to read mode.");
        return;
    }
    RaVertex::read(in);
}

void RaFlexibleVertex::write(std::ostream& out) const
{
    RaRecordWriter w(out);
    writeTo(w);
}

// Takes the caller's writer, so that a polygon sends its header and all its vertices through a
// single one.
void RaFlexibleVertex::writeTo(RaRecordWriter& out) const
{
    out << ' ' << mode << '\n';
    if (!out.good()) {
        RtGlobalError("Unable to write mode.");
        return;
    }
    RaVertex::writeTo(out);
}

RaFlexiblePolygon& RaFlexiblePolygon::operator=(const RaFlexiblePolygon& other)
{
    if (this != &other) {
        bodyId = other.bodyId;
        otherBodyId = other.otherBodyId;
        materialId = other.materialId;
        vertices.resize(other.vertices.count);
        for (int i = 0; i < vertices.count; ++i)
            vertices[i] = other.vertices[i];
    }
    return *this;
}

void RaFlexiblePolygon::read(std::istream& in)
{
    if (!RaReadBodyAndMaterialIds(in, bodyId, materialId))
        return;
    int n;
    if (!RaReadCount(in, n)) {
        RtGlobalError("Unable to read number of vertices.");
        return;
    }
    // Old vertices are dropped only once the new count is read; a failure at the other body id
    // therefore leaves the polygon empty.
    vertices.freeAll();
    if (!RtExtractNumber(in, otherBodyId)) {
        RtGlobalError("Unable to read other body id.");
        return;
    }
    for (int i = 0; i < n; ++i) {
        RaGrowForIndex(vertices, i, n);
        vertices[i].read(in);
        if (in.fail() || RtGlobalStatus.newestIsError()) {
            // The vertex that failed is kept, perhaps half filled: a failure at i = 2 leaves three
            // vertices.
            vertices.resize(i + 1);
            // On a good stream the vertex reader's own error says it all.
            if (in.fail())
                RtGlobalError("Unable to read flexible vertex.");
            return;
        }
    }
}

void RaFlexiblePolygon::write(std::ostream& out) const
{
    out.setf(std::ios::fixed, std::ios::floatfield);
    RaRecordWriter w(out);
    w << "f   " << bodyId << "   " << materialId << "   " << vertices.count << "   " << otherBodyId << '\n';
    if (!w.good()) {
        RtGlobalError("Unable to write body id, material id, numberof vertices, and other body id.");
        return;
    }
    for (int i = 0; i < vertices.count; ++i) {
        vertices[i].writeTo(w);
        if (RtGlobalStatus.newestIsError()) {
            RtGlobalError("Unable to write flexible vertex.");
            return;
        }
    }
}

RtPoint RaFlexiblePolygon::normal() const
{
    RtPoint n;
    for (int i = 0; i + 2 < vertices.count; ++i) {
        const RtPoint& a = vertices[i];
        const RtPoint& b = vertices[i + 1];
        const RtPoint& c = vertices[i + 2];
        RtPoint cross;
        // For (0,0,0), (1,0,0), (1,1,0) this is (0,1,0) x (-1,0,0) = (0,0,1), so counterclockwise
        // vertices give a normal toward the viewer. Summing over consecutive triples lets larger
        // corners weigh more.
        RtCrossProduct(cross, c - b, a - b);
        n += cross;
    }
    // Needs at least three vertices that are not all on one line; otherwise the sum has no
    // direction and its length is 0.
    const float length = RtVectorLength(n);
    return n / length;
}
