/*
 * Reads, writes and edits plain and textured polygons. The base class runs the whole record in
 * read and write and calls virtual methods for the record letter and each vertex, where the
 * textured class puts a coordinate pair in front. Vertices and coordinates are parallel arrays, so
 * whatever drops or reorders vertices has to do the same to the pairs.
 */
#include "model/RaPolygon.h"

#include "base/RtNumberText.h"
#include "base/RtStatus.h"
#include "model/RaRecordIO.h"

RaPolygon::RaPolygon() : bodyId(-1), materialId(0), signature(Signature), vertexCount(0), sFlag(0) {}

RaPolygon::RaPolygon(const RaPolygon& other) : RaPolygon()
{
    copyFrom(other);
}

RaPolygon& RaPolygon::operator=(const RaPolygon& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

RaPolygon::~RaPolygon()
{
    bodyId = 0;
    materialId = 0;
}

// The count is taken from the copied array and not from the other's field, so the two agree here.
// The signature is left alone, since the constructor has set it.
void RaPolygon::copyFrom(const RaPolygon& other)
{
    bodyId = other.bodyId;
    materialId = other.materialId;
    vertices = other.vertices;
    vertexCount = vertices.count;
    sFlag = other.sFlag;
}

void RaPolygon::readVertex(RaVertex& vertex, int, std::istream& in)
{
    vertex.read(in);
}

void RaPolygon::writeTypeTag(std::ostream& out) const
{
    out << (sFlag ? "SF" : "F");
}

void RaPolygon::writeVertex(const RaVertex& vertex, int index, std::ostream& out) const
{
    // Only wraps the stream. The virtual writeVertexTo does the work, and write calls that
    // directly with one writer for the whole record.
    RaRecordWriter w(out);
    writeVertexTo(vertex, index, w);
}

void RaPolygon::writeVertexTo(const RaVertex& vertex, int, RaRecordWriter& out) const
{
    vertex.writeTo(out);
}

void RaPolygon::replaceBodyId(int oldId, int newId)
{
    if (bodyId == oldId)
        bodyId = newId;
    replaceFlex2BodyIdInVertices(oldId, newId);
}

void RaPolygon::replaceFlex2BodyIdInVertices(int oldId, int newId)
{
    RaReplaceFlex2BodyId(vertices, oldId, newId);
}

void RaPolygon::setVertices(const RtArray<RaVertex>& source)
{
    vertices = source;
    vertexCount = vertices.count;
}

void RaPolygon::clear()
{
    bodyId = 0;
    materialId = 0;
    vertices.freeAll();
    vertexCount = 0;
}

namespace {

template <class T>
void reverseFirst(RtArray<T>& a, int n)
{
    // Swaps from both ends towards the middle: with n 5, 0 with 4 and 1 with 3, while 2 stays. For
    // n 0 or 1 nothing moves.
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        T t = a[i];
        a[i] = a[j];
        a[j] = t;
    }
}

}  // namespace

void RaPolygon::reverseVertices()
{
    RaReverseVertexOrder(vertices);
}

void RaPolygon::read(std::istream& in)
{
    if (!RaReadBodyAndMaterialIds(in, bodyId, materialId))
        return;
    int n;
    if (!RaReadCount(in, n)) {
        RtGlobalError("Unable to read the number of vertices.");
        return;
    }
    // read is shared by both classes, yet the coordinates must be cut and filtered along with the
    // vertices. The cast gives null for a plain polygon.
    RaTexturedPolygon* textured = dynamic_cast<RaTexturedPolygon*>(this);
    vertices.freeAll();
    vertexCount = n;
    for (int i = 0; i < n; ++i) {
        // The element must exist before the reference to it is passed on.
        RaGrowForIndex(vertices, i, n);
        readVertex(vertices[i], i, in);
        if (in.fail() || RtGlobalStatus.newestIsError()) {
            // The entry that failed is kept: a failure at i 2 leaves 3 vertices, and the count and
            // the coordinates are set to match.
            vertices.resize(i + 1);
            vertexCount = vertices.count;
            if (textured)
                textured->textureCoords.resize(vertexCount);
            // An error the vertex reader left on a good stream (an unknown
            // effect type) already says what went wrong.
            if (in.fail())
                RtGlobalError("Unable to read vertex.");
            return;
        }
    }
    vertices.resize(n);

    RtArray<RaTextureCoords>* coords = textured ? &textured->textureCoords : nullptr;
    // Brought to the same length first, so that pair i belongs to vertex i when duplicates are
    // taken out of both arrays.
    if (coords)
        coords->resize(n);
    RaRemoveDuplicateVertices(vertices, coords);
    // One warning for each vertex removed: 5 read and 3 left gives two.
    for (int removed = n - vertices.count; removed > 0; --removed)
        RtWarning(nullptr, "Duplicate vertex removed in polygon.");
    vertexCount = vertices.count;
    // Only a warning, and the polygon keeps the vertices it has.
    if (vertexCount < 3)
        RtWarning(nullptr, "Degnerate polygon in model.");
}

void RaPolygon::write(std::ostream& out) const
{
    out.setf(std::ios::fixed, std::ios::floatfield);
    writeTypeTag(out);
    RaRecordWriter w(out);
    // Writes the size of the array and not vertexCount, so the number always matches the entries
    // that the loop writes.
    w << "   " << bodyId << "   " << materialId << "   " << vertices.count << '\n';
    if (!w.good()) {
        RtGlobalError("Unable to write body id material id and number of vertices.");
        return;
    }
    for (int i = 0; i < vertices.count; ++i) {
        writeVertexTo(vertices[i], i, w);
        if (RtGlobalStatus.newestIsError()) {
            RtGlobalError("Unable to write vertex.");
            return;
        }
    }
}

// ---------------------------------------------------------------------------

RaTexturedPolygon::RaTexturedPolygon(const RaPolygon& polygon, const RtArray<RaTextureCoords>& coords)
    : RaPolygon(polygon), textureCoords(coords), texturedSignature(TexturedSignature)
{
}

RaTexturedPolygon::~RaTexturedPolygon()
{
    textureCoords.freeAll();
}

void RaTexturedPolygon::readVertex(RaVertex& vertex, int index, std::istream& in)
{
    // The coordinates grow in step with the vertices.
    if (textureCoords.count < vertices.count)
        textureCoords.resize(vertices.count);
    // Covers a call with an index beyond the current vertices.
    if (index >= textureCoords.count)
        textureCoords.resize(index + 1);
    double s, t;
    // The pair stands before the vertex in the record, so it is read first. It is stored only when
    // both numbers were read.
    if (RtExtractNumber(in, s) && RtExtractNumber(in, t)) {
        textureCoords[index].s = float(s);
        textureCoords[index].t = float(t);
    }
    vertex.read(in);
}

void RaTexturedPolygon::writeTypeTag(std::ostream& out) const
{
    out << (sFlag ? "SP" : "P");
}

void RaTexturedPolygon::writeVertex(const RaVertex& vertex, int index, std::ostream& out) const
{
    RaRecordWriter w(out);
    writeVertexTo(vertex, index, w);
}

void RaTexturedPolygon::writeVertexTo(const RaVertex& vertex, int index, RaRecordWriter& out) const
{
    out.setFixed();
    out.setPrecision(6);
    // A vertex without a pair gets a default one, so each entry still has its two numbers and can
    // be read back.
    const RaTextureCoords c = index < textureCoords.count ? textureCoords[index] : RaTextureCoords();
    out << c.s << "   " << c.t << "   ";
    vertex.writeTo(out);
}

void RaTexturedPolygon::reverseVertices()
{
    RaPolygon::reverseVertices();
    // The base turned only the vertices, so the pairs follow here to stay matched. The smaller
    // count keeps the swaps inside the coordinate array when it is the shorter one.
    reverseFirst(textureCoords, vertexCount < textureCoords.count ? vertexCount : textureCoords.count);
}

void RaTexturedPolygon::copyTextureCoords(const RaTextureCoords* coords)
{
    // The length comes from vertexCount, so the vertices must be set before this call, and coords
    // must hold at least that many pairs.
    textureCoords.resize(vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        textureCoords[i].s = coords[i].s;
        textureCoords[i].t = coords[i].t;
    }
}
