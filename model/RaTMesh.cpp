/*
 * Reads, writes and relabels triangle strips, plain or with texture coordinates. Both record kinds
 * go through readEntries() and writeEntries(): a null coordinate array on reading, or the letter
 * 'T' on writing, leaves the coordinates out. The textured mesh gathers its pairs in a temporary
 * array and then replaces the one it owns. That array is sized from the vertex count, so the
 * vertices must be in place first.
 */
#include "model/RaTMesh.h"

#include "base/RtNumberText.h"
#include "base/RtStatus.h"
#include "model/RaRecordIO.h"

void RaTMesh::replaceBodyId(int oldId, int newId)
{
    if (bodyId == oldId)
        bodyId = newId;
    // Done even when the mesh's own id is not oldId, because the vertices may name other bodies.
    replaceFlex2BodyIdInVertices(oldId, newId);
}

void RaTMesh::replaceFlex2BodyIdInVertices(int oldId, int newId)
{
    RaReplaceFlex2BodyId(vertices, oldId, newId);
}

void RaTMesh::readEntries(std::istream& in, RtArray<RaTextureCoords>* coords)
{
    if (!RaReadBodyAndMaterialIds(in, bodyId, materialId))
        return;
    int n;
    if (!RaReadCount(in, n)) {
        RtGlobalError("Unable to read the number of vertices.");
        return;
    }
    // A failure before this point leaves the old vertices and flags in place.
    vertices.freeAll();
    swapFlags.freeAll();
    // The arrays grow with the entries read; on a failure they keep the
    // entry that failed.
    auto fail = [&](int i, const char* message) {
        // Cuts the arrays back from their grown size: a failure at entry 2 of 100 finds room for
        // 64 and leaves 3.
        vertices.resize(i + 1);
        swapFlags.resizeFill(i + 1, 0);
        if (coords)
            coords->resize(i + 1);
        if (message)
            RtGlobalError("%s", message);
    };
    for (int i = 0; i < n; ++i) {
        // Growth is capped at n, so a full read ends with exactly n elements: for 100 the size
        // goes to 64, then to 100.
        RaGrowForIndex(vertices, i, n);
        RaGrowForIndex(swapFlags, i, n);
        if (coords) {
            RaGrowForIndex(*coords, i, n);
            double s, t;
            if (!(RtExtractNumber(in, s) && RtExtractNumber(in, t))) {
                fail(i, "Unable to read texture coordinates.");
                return;
            }
            (*coords)[i] = RaTextureCoords(float(s), float(t));
        }
        if (!RtExtractNumber(in, swapFlags[i])) {
            fail(i, "Unable to read swap flag.");
            return;
        }
        vertices[i].read(in);
        if (in.fail() || RtGlobalStatus.newestIsError()) {
            // On a good stream the vertex reader's own error says it all.
            fail(i, in.fail() ? "Unable to read vertex." : nullptr);
            return;
        }
    }
}

void RaTMesh::writeEntries(std::ostream& out, char letter, const RaTextureCoords* coords, int coordCount) const
{
    RaRecordWriter w(out);
    w << letter << "  " << bodyId << "  " << materialId << "  " << vertices.count << '\n';
    if (!w.good()) {
        RtGlobalError("Unable to write body id material id and number of vertices.");
        return;
    }
    // The header holds integers alone, so the switch can follow it. Both settings stay on the
    // caller's stream afterwards.
    w.setFixed();
    w.setPrecision(6);
    for (int i = 0; i < vertices.count; ++i) {
        if (letter == 't') {
            // Vertices beyond the pairs held are written with 0 0, which keeps the entries
            // complete when vertices were added after the coordinates were set.
            const RaTextureCoords c = i < coordCount ? coords[i] : RaTextureCoords();
            w << c.s << "  " << c.t << "  ";
        }
        w << (i < swapFlags.count ? swapFlags[i] : 0) << "  ";
        vertices[i].writeTo(w);
    }
}

void RaTMesh::read(std::istream& in)
{
    readEntries(in, nullptr);
}

void RaTMesh::write(std::ostream& out) const
{
    writeEntries(out, 'T', nullptr, 0);
}

// ---------------------------------------------------------------------------

RaTexturedTMesh::RaTexturedTMesh(const RaTexturedTMesh& other)
    : RaTMesh(other), textureCoords(nullptr), coordCount_(0)
{
    // The base copy has already brought the vertices over, and replaceCoords() sizes the new array
    // by them.
    if (other.textureCoords)
        replaceCoords(other.textureCoords, other.coordCount_);
}

RaTexturedTMesh& RaTexturedTMesh::operator=(const RaTexturedTMesh& other)
{
    // On self-assignment replaceCoords() would delete the very array it is to copy from.
    if (this != &other) {
        RaTMesh::operator=(other);
        if (other.textureCoords)
            replaceCoords(other.textureCoords, other.coordCount_);
        else
            replaceCoords(nullptr, 0);
    }
    return *this;
}

RaTexturedTMesh::~RaTexturedTMesh()
{
    delete[] textureCoords;
}

// A new array of one pair per vertex: the first n from coords, the rest 0.
void RaTexturedTMesh::replaceCoords(const RaTextureCoords* coords, int n)
{
    // The old array goes first, so coords must not point into it.
    delete[] textureCoords;
    textureCoords = nullptr;
    coordCount_ = 0;
    if (!coords)
        return;
    textureCoords = new RaTextureCoords[vertices.count > 0 ? vertices.count : 1];
    coordCount_ = vertices.count;
    // With 5 vertices and 3 pairs, three are copied and the last two keep the default 0 0; with
    // more pairs than vertices the surplus is ignored.
    for (int i = 0; i < vertices.count && i < n; ++i)
        textureCoords[i] = RaTextureCoords(coords[i].s, coords[i].t);
}

void RaTexturedTMesh::copyTextureCoords(const RaTextureCoords* coords)
{
    // coords must hold a pair for each vertex, as its length cannot be checked here; null removes
    // the coordinates.
    replaceCoords(coords, vertices.count);
}

void RaTexturedTMesh::setTextureCoords(const RtArray<RaTextureCoords>& coords)
{
    // Null data would tell replaceCoords() to drop the coordinates. The address of this element,
    // with a count of 0, gives a zero pair per vertex instead.
    static const RaTextureCoords none;
    replaceCoords(coords.data ? coords.data : &none, coords.count);
}

void RaTexturedTMesh::read(std::istream& in)
{
    // Read beside the mesh, then a new array of one pair per vertex kept,
    // after a failure too.
    RtDArray<RaTextureCoords> coords;
    readEntries(in, &coords);
    setTextureCoords(coords);
}

void RaTexturedTMesh::write(std::ostream& out) const
{
    writeEntries(out, 't', textureCoords, coordCount_);
}
