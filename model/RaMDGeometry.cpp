/*
 * Holds the code that parses, checks, writes, merges and walks the GEOMETRY sections of model
 * data. An element list is one flat array of 1-based vertex indices plus a starts table that
 * begins with 0 and gains the end of each element, so element k spans starts[k] to starts[k + 1].
 * The text readers collect whole elements in a buffer and then append them to the list, while
 * cross-checks of names and indices come only after a section has been read. Merging keeps to the
 * same layout by shifting starts and indices behind what is already there. Most failures are
 * recorded in a status rather than returned, so callers have to look at that status.
 */
#include "model/RaMDGeometry.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/RtNumberText.h"
#include "base/RtSStream.h"
#include "model/RaMDSyntax.h"
#include "model/RaModelData.h"
#include "model/RaOwnedList.h"
#include "model/RaRecordIO.h"

namespace {

// Gives %s arguments a real string: a null name prints as nothing.
const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

bool isCSpace(char c)
{
    // One comparison covers tab to carriage return (9 to 13). A character below tab wraps round to
    // a large unsigned value and fails: newline gives 10 - 9 = 1, but code 8 gives 255.
    return c == ' ' || static_cast<unsigned char>(c - '\t') < 5u;
}

// Appends n elements in one step.
template <class T>
void appendAll(RtArray<T>& a, const T* values, size_t n)
{
    // An empty vector may hand over a null data pointer, which must not reach memcpy.
    if (n == 0)
        return;
    // The old count is where the new elements go, so it has to be taken before the resize changes
    // it.
    const int at = a.count;
    a.resizeStorage(at + int(n));
    // The elements are copied as raw bytes, so T must be a type that allows this, as the integers
    // and index pairs used here do.
    std::memcpy(static_cast<void*>(a.data + at), values, n * sizeof(T));
}

// Elements read from a block, collected before they join the list at once.
template <class Item>
struct ElementBuffer {
    // Items of all elements read so far, back to back; the tail may belong to an element still
    // being read.
    std::vector<Item> items;
    // For each finished element, the position just past its last item, counted from the start of
    // this buffer and not of the list.
    std::vector<unsigned long> ends;

    template <class List>
    void flushInto(List& list, RtArray<Item>& listItems)
    {
        // Taken before the items are appended, because the buffered ends must move up by what the
        // list already holds. With 7 indices in the list, ends 3 and 7 become 10 and 14. The list
        // must already have its leading 0 in starts, since only ends are added.
        const unsigned long base = static_cast<unsigned long>(listItems.count);
        for (unsigned long& e : ends)
            e += base;
        appendAll(listItems, items.data(), items.size());
        appendAll(list.starts, ends.data(), ends.size());
        // Emptied so that a second flush cannot add the same elements again.
        items.clear();
        ends.clear();
    }
};

int vertexOf(int index)
{
    return index;
}

// Only the vertex counts in comparisons, so two pairs with the same vertex but different texture
// coordinates are treated as duplicates.
int vertexOf(const RaMDTVertexIndex& pair)
{
    return pair.vertexIndex;
}

// The end of one element line from items[first] on: a closed element loses
// a last vertex equal to its first, and one that is then too short is
// dropped.
template <class Item>
void endElement(ElementBuffer<Item>& b, size_t first, bool closed, bool isLine, const RtStr& noun,
                RtStatus* status)
{
    size_t n = b.items.size() - first;
    // A blank line makes no element and draws no warning.
    if (n == 0)
        return;
    // At most one closing vertex is taken off: 1 2 3 1 becomes 1 2 3. A line with a single vertex
    // matches itself, is emptied here and then dropped below as degenerate, which gives two
    // warnings.
    if (closed && vertexOf(b.items.back()) == vertexOf(b.items[first])) {
        b.items.pop_back();
        --n;
        RtWarning(status, "Duplicate vertex in %s removed.", textOf(noun));
    }
    // A line needs two vertices, a polygon or strip three, counted after the closing vertex has
    // gone. Only here does an element get its end, so items without one must be cut off again.
    if (n >= (isLine ? 2u : 3u)) {
        b.ends.push_back(static_cast<unsigned long>(b.items.size()));
    } else {
        b.items.resize(first);
        RtWarning(status, "Degenerate %s removed.", textOf(noun));
    }
}

// Textured element lines of a text: pairs of a vertex index, any one
// delimiter character and a texture coordinate index, read as a stream
// would extract them from each line.
void readTexturedLines(std::string_view text, RaMDTIndexList& list, bool closed, bool isLine, const RtStr& noun,
                       RtStatus* status)
{
    ElementBuffer<RaMDTVertexIndex> b;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        // Without a newline, eol is npos and the line is the whole remaining text, so a last line
        // needs no line end.
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        const size_t first = b.items.size();
        for (;;) {
            RaMDTVertexIndex pair;
            if (!RtExtractNumber(line, pair.vertexIndex)) {
                // What failed at the end of the line ends the element.
                if (line.empty())
                    break;
                RtError(status, "Unable to read vertex index.");
                // Drops the pairs of the unfinished line, then flushes the elements of the earlier
                // lines. Without the cut, items that no end covers would enter the list and shift
                // every element appended later.
                b.items.resize(first);
                b.flushInto(list, list.pairs);
                return;
            }
            // White space before the delimiter is skipped, so it can never be the delimiter
            // itself: 4 / 7 reads like 4/7, while in 4 7 5 the 7 is swallowed as the delimiter and
            // the pair becomes 4 and 5.
            while (!line.empty() && isCSpace(line.front()))
                line.remove_prefix(1);
            if (line.empty()) {
                RtError(status, "Unable to read delimiter.");
                b.items.resize(first);
                b.flushInto(list, list.pairs);
                return;
            }
            line.remove_prefix(1);
            if (!RtExtractNumber(line, pair.textureCoordIndex)) {
                RtError(status, "Unable to read texture coordinate index.");
                b.items.resize(first);
                b.flushInto(list, list.pairs);
                return;
            }
            // The size test keeps the first pair of a line from being compared with the last pair
            // of the previous element. Of two neighbours with the same vertex, the first stays,
            // along with its texture coordinate.
            if (b.items.size() > first && b.items.back().vertexIndex == pair.vertexIndex)
                RtWarning(status, "Duplicate vertex in %s removed.", textOf(noun));
            else
                b.items.push_back(pair);
        }
        endElement(b, first, closed, isLine, noun, status);
    }
    b.flushInto(list, list.pairs);
}

void readTextureCoordsText(std::string_view text, RtDArray<RaTextureCoords>& coords, RtStatus* status)
{
    // Counting from 0 means that a block replaces the coordinates already there instead of adding
    // to them.
    int n = 0;
    for (;;) {
        double s = 0, t = 0;
        if (!RtExtractNumber(text, s)) {
            // Text left over means that something other than a number stopped the reading; no text
            // left is the normal end.
            if (!text.empty())
                RtError(status, "Error reading texture coordinate.");
            break;
        }
        // An s without its t is an error: 0.5 1 0.25 keeps the pair 0.5, 1 and reports the rest.
        if (!RtExtractNumber(text, t)) {
            RtError(status, "Error reading texture coordinate.");
            break;
        }
        // Room for element n has to exist before the object is constructed in place in that
        // storage.
        RaMDGrowFor(coords, n, 75);
        new (static_cast<void*>(coords.data + n)) RaTextureCoords(float(s), float(t));
        ++n;
    }
    // Sets the count to the pairs really read, also after an error, since the array may have been
    // grown beyond them.
    coords.resizeStorage(n);
}

// A block cut out of the text and read by readContent(begin, end).
template <class ReadContent>
bool readCutBlock(const char*& cursor, const char* keyword, RtStatus* status, ReadContent readContent)
{
    // Works on a copy, so that a keyword that does not match leaves the cursor in place for the
    // next reader to try.
    const char* p = cursor;
    if (!RaMDMatchBlock(p, keyword))
        return false;
    const char* begin;
    const char* end;
    // If the bounds cannot be found the content is not read, but the result is still true: the
    // keyword matched, and no other reader should try this entry.
    if (RaMDBlockBounds(p, RtStr(keyword), status, begin, end))
        readContent(begin, end);
    cursor = p;
    return true;
}

bool readElementBlock(const char*& cursor, const char* keyword, RaMDIndexList& list, bool closed, bool isLine,
                      const char* noun, RtStatus* status)
{
    const char* p = cursor;
    if (!RaMDMatchBlock(p, keyword))
        return false;
    // The line reader stops at the closing brace without consuming it, which leaves it for
    // RaMDCloseBlock. After a bad vertex it stops earlier, and the close is still attempted from
    // there.
    p = RaMDReadElementLines(p, list, closed, isLine, RtStr(noun), status);
    RaMDCloseBlock(p, keyword, status);
    cursor = p;
    return true;
}

bool readTexturedBlock(const char*& cursor, const char* keyword, RaMDTIndexList& list, bool closed,
                       const char* noun, RtStatus* status)
{
    return readCutBlock(cursor, keyword, status, [&](const char* begin, const char* end) {
        // The length is given by the block bounds, so the text need not end in a null. isLine is
        // fixed to false: every textured element needs at least three vertices.
        readTexturedLines(std::string_view(begin, size_t(end - begin)), list, closed, false, RtStr(noun), status);
    });
}

// The first index of the list outside 1..count, reported under kind.
bool checkIndices(const RaMDIndexList& list, int count, const char* kind, RtStatus* status)
{
    // Stops at the first bad index, so one broken list does not flood the status with messages.
    for (int i = 0; i < list.indices.count; ++i)
        if (!RaMDCheckVertexIndex(list.indices[i], count, kind, status))
            return false;
    return true;
}

bool checkIndices(const RaMDTIndexList& list, int count, const char* kind, RtStatus* status)
{
    for (int i = 0; i < list.pairs.count; ++i)
        if (!RaMDCheckVertexIndex(list.pairs[i].vertexIndex, count, kind, status))
            return false;
    return true;
}

bool textureIndicesValid(const RaMDTIndexList& list, int count)
{
    // With no texture coordinates at all, any pair fails; a list without pairs passes.
    for (int i = 0; i < list.pairs.count; ++i)
        if (list.pairs[i].textureCoordIndex < 1 || list.pairs[i].textureCoordIndex > count)
            return false;
    return true;
}

// One line per element under its heading; false when the stream failed.
template <class List, class WriteItems>
bool writeList(RaRecordWriter& w, std::ostream& out, const char* heading, const List& list, WriteItems writeItems)
{
    // An empty list writes nothing, not even its heading.
    const int n = list.elementCount();
    if (n <= 0)
        return true;
    w << heading;
    for (int k = 0; k < n; ++k) {
        w << "      ";
        // Passes the first position and the length of element k: starts of 0, 3, 7 give start 3
        // and count 4 for k = 1.
        writeItems(int(list.starts[k]), int(list.starts[k + 1] - list.starts[k]));
        w << '\n';
        // Tested after each element, so that a failed stream ends the work at once and is reported
        // a single time.
        if (out.fail()) {
            RtGlobalError("Unable to write file.");
            return false;
        }
    }
    w << "    }\n";
    return true;
}

// The start entries of from's elements, appended behind base.
template <class List>
void appendStarts(List& to, const List& from, unsigned long base)
{
    const int at = to.starts.count;
    // The leading 0 of from is not an end, so one entry fewer is copied.
    const int n = from.starts.count - 1;
    if (n <= 0)
        return;
    to.starts.resizeStorage(at + n);
    // Base must be the number of items in to before those of from join it. If to has starts 0, 3
    // and from has 0, 4, 7, base 3 makes the result 0, 3, 7, 10.
    for (int k = 0; k < n; ++k)
        to.starts[at + k] = base + from.starts[k + 1];
}

// Appends every element of from with offset added to its vertex indices
// (and textureOffset to its texture coordinate indices).
void appendShifted(RaMDIndexList& to, const RaMDIndexList& from, int offset)
{
    // The old count serves both as the base for the starts and as the place of the first new
    // index, so it is read before the resize.
    const int at = to.indices.count;
    appendStarts(to, from, static_cast<unsigned long>(at));
    to.indices.resizeStorage(at + from.indices.count);
    for (int i = 0; i < from.indices.count; ++i)
        to.indices[at + i] = from.indices[i] + offset;
}

void appendShifted(RaMDTIndexList& to, const RaMDTIndexList& from, int offset, int textureOffset)
{
    // Same scheme as for plain lists, with each half of the pair shifted by its own offset,
    // because vertices and texture coordinates are numbered separately.
    const int at = to.pairs.count;
    appendStarts(to, from, static_cast<unsigned long>(at));
    to.pairs.resizeStorage(at + from.pairs.count);
    for (int i = 0; i < from.pairs.count; ++i)
        to.pairs[at + i] = RaMDTVertexIndex{from.pairs[i].vertexIndex + offset,
                                            from.pairs[i].textureCoordIndex + textureOffset};
}

// Each textured element becomes a plain one with its vertex indices.
void untexture(RaMDTIndexList& from, RaMDIndexList& to)
{
    ElementBuffer<int> b;
    for (int i = 0; i < from.pairs.count; ++i)
        b.items.push_back(from.pairs[i].vertexIndex);
    // Begins at 1 to skip the leading 0. The remaining entries are valid as buffer ends because
    // the buffer also counts from 0.
    for (int k = 1; k < from.starts.count; ++k)
        b.ends.push_back(from.starts[k]);
    // Appends behind the plain elements already there; clearing the source then keeps each element
    // from existing in both lists.
    b.flushInto(to, to.indices);
    from.clear();
}

}  // namespace

// ---------------------------------------------------------------------------

void RaMDIndexList::clear()
{
    indices.freeAll();
    // Even an empty list keeps the single 0. The element bounds and the appending of ends both
    // rely on it.
    starts.resizeStorage(1);
    starts[0] = 0;
}

void RaMDTIndexList::clear()
{
    pairs.freeAll();
    starts.resizeStorage(1);
    starts[0] = 0;
}

const char* RaMDReadElementLines(const char* text, RaMDIndexList& list, bool closed, bool isLine,
                                 const RtStr& noun, RtStatus* status)
{
    ElementBuffer<int> b;
    const char* p = text;
    // The outer loop takes one line per round, the inner one the vertices of that line. A newline
    // is consumed, but a brace or the end of the text is not, so 1 2 3 } on one line still
    // finishes its element and the caller sees the brace.
    while (*p != '}' && *p != '\0') {
        const size_t first = b.items.size();
        for (;;) {
            RaMDSkipSpaces(p);
            if (*p == '\n') {
                ++p;
                break;
            }
            if (*p == '}' || *p == '\0')
                break;
            // Vertex indices start at 1, which leaves 0 free to signal a failed read.
            const int v = RaMDReadVertexIndex(p, status);
            if (v == 0) {
                // The elements before the failing line are kept whole.
                b.items.resize(first);
                b.flushInto(list, list.indices);
                return p;
            }
            // As in the textured reader, the size test limits the comparison to the current
            // element.
            if (b.items.size() > first && b.items.back() == v)
                RtWarning(status, "Duplicate vertex in %s removed.", textOf(noun));
            else
                b.items.push_back(v);
        }
        endElement(b, first, closed, isLine, noun, status);
    }
    b.flushInto(list, list.indices);
    return p;
}

void RaMDReadTexturedElementLines(std::istream& in, RaMDTIndexList& list, bool closed, bool isLine,
                                  const RtStr& noun)
{
    const std::string text = RaMDReadRest(in);
    readTexturedLines(text, list, closed, isLine, noun, &RtGlobalStatus);
}

bool RaMDReadMaterialEntry(const char* keyword, RtStr& name, const RtDArray<RaMDMaterial*>* materials,
                           const char*& cursor, RtStatus* status)
{
    RtStr value;
    if (!RaMDReadNameEntry(keyword, value, cursor, status))
        return false;
    // The entry was matched but gave no name: it counts as handled, and the earlier name stays.
    if (value.isNull())
        return true;
    // Stored before the lookup, so the name is kept even when no such material exists; that case
    // is reported through the status, not the result.
    name = value;
    // A null list means that there is nothing to check the name against.
    if (!materials)
        return true;
    for (int i = 0; i < materials->count; ++i)
        if ((*materials)[i] && (*materials)[i]->name == value)
            return true;
    RtAddError(status, RtStr("Non-existant material '") + value + "' specified in MATERIAL_GROUP section.");
    return true;
}

// ---------------------------------------------------------------------------

void RaMDMaterialGroup::clear()
{
    material = RtStr();
    bones.freeAll();
    polygons.clear();
    triangleStrips.clear();
    texturedPolygons.clear();
    texturedTriangleStrips.clear();
    lines.clear();
    // 1 is also the smallest width that readEntry stores.
    lineWidth = 1;
}

const char* RaMDMaterialGroup::read(const RtDArray<RaMDMaterial*>* materials, const char* text, RtStatus* status)
{
    // Offers each entry to readEntry, which returns false for a keyword it does not know.
    return RaMDReadEntries(text, status, [&](const char*& p) { return readEntry(materials, p, status); });
}

const char* RaMDMaterialGroup::read(const char* text, const RtDArray<RaMDMaterial*>* materials, RtStatus* status)
{
    return read(materials, text, status);
}

void RaMDMaterialGroup::readStream(std::istream& in, const RtDArray<RaMDMaterial*>* materials)
{
    const std::string text = RaMDReadRest(in);
    read(materials, text.c_str(), &RtGlobalStatus);
}

bool RaMDMaterialGroup::readEntry(const RtDArray<RaMDMaterial*>* materials, const char*& cursor, RtStatus* status)
{
    // Each reader leaves the cursor alone and returns false unless its own keyword is next, so the
    // chain stops at the one that handled the entry.
    if (RaMDReadMaterialEntry("MATERIAL", material, materials, cursor, status) || readBones(cursor, status) ||
        readElementBlock(cursor, "POLYGONS", polygons, true, false, "polygon", status) ||
        readElementBlock(cursor, "TRIANGLE_STRIPS", triangleStrips, false, false, "triangle strip", status) ||
        readTexturedBlock(cursor, "TEXTURED_POLYGONS", texturedPolygons, true, "textured polygon", status) ||
        readTexturedBlock(cursor, "TEXTURED_TRIANGLE_STRIPS", texturedTriangleStrips, false,
                          "textured triangle strip", status) ||
        readElementBlock(cursor, "LINES", lines, true, true, "line", status))
        return true;
    // Starts from the current width, so the variable has a defined value whatever the entry holds.
    int width = lineWidth;
    if (!RaMDReadIntEntry("LINE_WIDTH", width, cursor, status))
        return false;
    // Zero and negative widths are raised to 1.
    lineWidth = width < 1 ? 1 : width;
    return true;
}

bool RaMDMaterialGroup::readBones(const char*& cursor, RtStatus* status)
{
    return readCutBlock(cursor, "BONES", status, [&](const char* begin, const char* end) {
        const std::string text(begin, end);
        RtISStream in(text.c_str());
        readBones(in);
    });
}

void RaMDMaterialGroup::readBones(std::istream& in)
{
    // Starts at the present count: a further BONES block adds to the bones already read, unlike
    // texture coordinates, which are replaced.
    int n = bones.count;
    for (;;) {
        RaMDBone bone;
        // The point reader returns false both at the end of the data and on bad input. Remembering
        // the newest record beforehand tells the two apart, because only the second adds a record.
        const RtStatusRecord* before = RtGlobalStatus.newest();
        if (!RaMDReadStreamPoint(in, bone.start)) {
            // Nothing recorded: the data has ended.
            if (RtGlobalStatus.newest() != before)
                RtGlobalError("Unable to read BONE coordinates.");
            break;
        }
        // A start point without an end point is always an error, and the half-read bone is not
        // stored.
        if (!RaMDReadStreamPoint(in, bone.end)) {
            RtGlobalError("Unable to read BONE coordinates.");
            break;
        }
        RaMDGrowFor(bones, n, 16);
        bones[n++] = bone;
    }
    // Trims the array to the bones that are complete.
    bones.resizeStorage(n);
}

void RaMDMaterialGroup::readTexturedPolygons(std::istream& in)
{
    RaMDReadTexturedElementLines(in, texturedPolygons, true, false, RtStr("textured polygon"));
}

void RaMDMaterialGroup::readTexturedTriangleStrips(std::istream& in)
{
    RaMDReadTexturedElementLines(in, texturedTriangleStrips, false, false, RtStr("textured triangle strip"));
}

void RaMDMaterialGroup::checkVertexIndices(int vertexCount, RtStatus* status) const
{
    // The && chain is used for its short circuit: the first list with a bad index ends the check,
    // so one message at most is recorded here. The outcome reaches the caller only through the
    // status.
    checkIndices(polygons, vertexCount, "POLYGON", status) &&
        checkIndices(texturedPolygons, vertexCount, "TEXTURED_POLYGON", status) &&
        checkIndices(triangleStrips, vertexCount, "TRIANGLE_STRIP", status) &&
        checkIndices(texturedTriangleStrips, vertexCount, "TEXTURED_TRIANGLE_STRIP", status) &&
        checkIndices(lines, vertexCount, "LINE", status);
}

void RaMDMaterialGroup::write(std::ostream& out, bool writeBones) const
{
    RaRecordWriter w(out);
    w << "  MATERIAL_GROUP {\n    MATERIAL: " << material << '\n';
    if (writeBones && bones.count > 0) {
        w << "    BONES {\n";
        for (int i = 0; i < bones.count; ++i) {
            const RaMDBone& b = bones[i];
            w << "      " << b.start.x << ' ' << b.start.y << ' ' << b.start.z << ' ' << b.end.x << ' ' << b.end.y
              << ' ' << b.end.z << '\n';
        }
        w << "    }\n";
    }
    if (!w.good()) {
        RtGlobalError("Unable to write file.");
        return;
    }
    auto indices = [&](const RaMDIndexList& list) {
        // The returned function holds a reference to the list, not a copy. The lists are members
        // of this group and so outlive the calls below.
        return [&w, &list](int start, int count) { RaMDWriteIndices(list.indices.data + start, count, w); };
    };
    auto pairs = [&](const RaMDTIndexList& list) {
        return [&w, &list](int start, int count) { RaMDWriteIndexPairs(list.pairs.data + start, count, w); };
    };
    // writeList has already reported a failure when it returns false, so this only has to stop.
    if (!writeList(w, out, "    POLYGONS {\n", polygons, indices(polygons)) ||
        !writeList(w, out, "    TEXTURED_POLYGONS {\n", texturedPolygons, pairs(texturedPolygons)) ||
        !writeList(w, out, "    TRIANGLE_STRIPS {\n", triangleStrips, indices(triangleStrips)) ||
        !writeList(w, out, "    TEXTURED_TRIANGLE_STRIPS {\n", texturedTriangleStrips,
                   pairs(texturedTriangleStrips)) ||
        !writeList(w, out, "    LINES {\n", lines, indices(lines)))
        return;
    w << "  }\n";
    if (!w.good())
        RtGlobalError("Unable to write file.");
}

int RaMDMaterialGroup::elementCount() const
{
    // Each bone counts as one element, just like each polygon, strip or line.
    return polygons.elementCount() + triangleStrips.elementCount() + bones.count + texturedPolygons.elementCount() +
           texturedTriangleStrips.elementCount() + lines.elementCount();
}

bool RaMDMaterialGroup::hasNonBoneElements() const
{
    // Decides whether a geometry needs a VERTICES set, and whether a group is written when bones
    // are left out.
    return polygons.elementCount() + triangleStrips.elementCount() + texturedPolygons.elementCount() +
               texturedTriangleStrips.elementCount() + lines.elementCount() >
           0;
}

void RaMDMaterialGroup::removeTextures()
{
    // Polygons go to polygons and strips to strips, since the two keep different rules for the
    // closing vertex.
    untexture(texturedPolygons, polygons);
    untexture(texturedTriangleStrips, triangleStrips);
}

// ---------------------------------------------------------------------------

RaMDGeometry::RaMDGeometry(const RaMDGeometry& other)
{
    *this = other;
}

RaMDGeometry& RaMDGeometry::operator=(const RaMDGeometry& other)
{
    // Without this test, clear would delete the groups that are about to be copied.
    if (this == &other)
        return *this;
    clear();
    bodyName = other.bodyName;
    verticesName = other.verticesName;
    textureCoords = other.textureCoords;
    for (RtDLListReadCursor c(other.materialGroups); c.isValid(); c.next()) {
        const RaMDMaterialGroup* g = RaListItem<RaMDMaterialGroup>(c);
        // Each geometry owns its groups, so they are copied one by one and not shared. Null
        // entries are kept as null, which preserves the positions in the list.
        materialGroups.append(g ? new RaMDMaterialGroup(*g) : nullptr);
    }
    return *this;
}

RaMDGeometry::~RaMDGeometry()
{
    clear();
}

void RaMDGeometry::clear()
{
    // The list holds plain pointers, so the groups must be deleted here.
    RaDeleteOwned(materialGroups);
    bodyName = RtStr();
    verticesName = RtStr();
    textureCoords.freeAll();
}

const char* RaMDGeometry::read(const char* text, const RtDArray<RaMDMaterial*>* materials, RtStatus* status)
{
    const char* end = RaMDReadEntries(text, status, [&](const char*& p) {
        if (RaMDReadNameEntry("BODY", bodyName, p, status) || RaMDReadNameEntry("VERTICES", verticesName, p, status) ||
            readTextureCoords(p, status))
            return true;
        if (!RaMDMatchBlock(p, "MATERIAL_GROUP"))
            return false;
        // The group joins the list only if the status holds no error after it was read; otherwise
        // it is deleted at once. In both cases p has moved on, and the block still has to be
        // closed.
        RaMDMaterialGroup* group = new RaMDMaterialGroup;
        p = group->read(materials, p, status);
        if (RaMDHoldsError(status))
            delete group;
        else
            materialGroups.append(group);
        RaMDCloseBlock(p, "MATERIAL_GROUP", status);
        return true;
    });
    // The checks below wait for the end of the section because VERTICES and TEXTURE_COORDINATES
    // may follow the groups that refer to them. After a reading error they would judge incomplete
    // data, so they are skipped.
    if (RaMDHoldsError(status))
        return end;
    // Bones carry their own coordinates; all other elements are indices and mean nothing without a
    // vertex set.
    if (hasNonBoneElements() && verticesName.isNull()) {
        RtError(status, "GEOMETRY contains non-bone elements but has no VERTICES specification.");
        return end;
    }
    // Strips as well as polygons: the conversion into a model trusts both.
    for (RtDLListReadCursor c(materialGroups); c.isValid(); c.next()) {
        const RaMDMaterialGroup* g = RaListItem<RaMDMaterialGroup>(c);
        if (g && (!textureIndicesValid(g->texturedPolygons, textureCoords.count) ||
                  !textureIndicesValid(g->texturedTriangleStrips, textureCoords.count))) {
            RtError(status, "Invalid texture coordinate index.");
            return end;
        }
    }
    return end;
}

void RaMDGeometry::readStream(std::istream& in, const RtDArray<RaMDMaterial*>* materials)
{
    const std::string text = RaMDReadRest(in);
    read(text.c_str(), materials, &RtGlobalStatus);
}

bool RaMDGeometry::readTextureCoords(const char*& cursor, RtStatus* status)
{
    return readCutBlock(cursor, "TEXTURE_COORDINATES", status, [&](const char* begin, const char* end) {
        readTextureCoordsText(std::string_view(begin, size_t(end - begin)), textureCoords, status);
    });
}

void RaMDGeometry::readTextureCoords(std::istream& in)
{
    int n = 0;
    for (;;) {
        double s = 0, t = 0;
        if (!RtExtractNumber(in, s)) {
            // With a stream, only the end-of-file flag separates a normal end from text that is
            // not a number.
            if (!in.eof())
                RtGlobalError("Error reading texture coordinate.");
            break;
        }
        if (!RtExtractNumber(in, t)) {
            RtGlobalError("Error reading texture coordinate.");
            break;
        }
        RaMDGrowFor(textureCoords, n, 75);
        // Constructs the object in storage that RaMDGrowFor has just provided, as in the text
        // version.
        new (static_cast<void*>(textureCoords.data + n)) RaTextureCoords(float(s), float(t));
        ++n;
    }
    textureCoords.resizeStorage(n);
}

void RaMDGeometry::checkVertices(const RtDArray<RaMDVertices*>& vertexSets, RtStatus* status) const
{
    for (RtDLListReadCursor c(materialGroups); c.isValid(); c.next()) {
        const RaMDMaterialGroup* g = RaListItem<RaMDMaterialGroup>(c);
        if (!g)
            continue;
        const RaMDVertices* set = nullptr;
        // The first set of that name wins; null entries are passed over.
        for (int i = 0; i < vertexSets.count && !set; ++i)
            if (vertexSets[i] && vertexSets[i]->name == verticesName)
                set = vertexSets[i];
        if (!set) {
            // A geometry that names no set is accepted without a message. The return is right for
            // the remaining groups too, since they all share the one set name.
            if (!verticesName.isNull())
                RtError(status, "GEOMETRY for body \"%s\" specifies a VERTICES set (%s) that does not exist.",
                        textOf(bodyName), textOf(verticesName));
            return;
        }
        // The number of coordinates is the highest valid index, as counting starts at 1.
        g->checkVertexIndices(set->coordinates.count, status);
        if (RaMDHoldsError(status)) {
            // Adds the body's name to the more precise message recorded just before, then stops at
            // this first bad group.
            RtError(status, "Invlalid vertex in GEOMETRY for body %s.", textOf(bodyName));
            return;
        }
    }
}

void RaMDGeometry::write(std::ostream& out, bool writeBones) const
{
    {
        // This writer lives in a block of its own, so it is gone before the groups write to the
        // same stream through writers of theirs.
        RaRecordWriter w(out);
        w << "GEOMETRY {\n  BODY: " << bodyName << '\n';
        if (!verticesName.isNull())
            w << "  VERTICES: " << verticesName << '\n';
        if (!w.good()) {
            RtGlobalError("Unable to write file.");
            return;
        }
        if (textureCoords.count > 0) {
            w << "  TEXTURE_COORDINATES {\n";
            for (int i = 0; i < textureCoords.count; ++i) {
                w << "    " << textureCoords[i].s << ' ' << textureCoords[i].t << '\n';
                if (out.fail()) {
                    RtGlobalError("Unable to write file.");
                    return;
                }
            }
            w << "  }\n";
        }
    }
    for (RtDLListReadCursor c(materialGroups); c.isValid(); c.next()) {
        const RaMDMaterialGroup* g = RaListItem<RaMDMaterialGroup>(c);
        // Without bones, a group that has nothing else is left out altogether instead of leaving
        // an empty section.
        if (!g || !(writeBones || g->hasNonBoneElements()))
            continue;
        g->write(out, writeBones);
        // The group's write returns nothing, so its failure can only be seen in the process-wide
        // status.
        if (RtGlobalStatus.newestIsError()) {
            RtGlobalError("Unable to write MATERIAL_GROUP section.");
            return;
        }
    }
    out << "}\n";
    // A failure at the very end would otherwise pass unseen.
    if (out.fail())
        RtGlobalError("Unable to write file.");
}

bool RaMDGeometry::hasNonBoneElements() const
{
    for (RtDLListReadCursor c(materialGroups); c.isValid(); c.next()) {
        const RaMDMaterialGroup* g = RaListItem<RaMDMaterialGroup>(c);
        if (g && g->hasNonBoneElements())
            return true;
    }
    return false;
}

RaMDMaterialGroup* RaMDGeometry::findMaterialGroup(const RtStr& material) const
{
    for (RtDLListReadCursor c(materialGroups); c.isValid(); c.next()) {
        RaMDMaterialGroup* g = RaListItem<RaMDMaterialGroup>(c);
        // Returns the first match. The geometry keeps ownership of the group, although the caller
        // may change it.
        if (g && g->material == material)
            return g;
    }
    return nullptr;
}

void RaMDGeometry::renameMaterial(const char* oldName, const char* newName)
{
    for (RtDLListReadCursor c(materialGroups); c.isValid(); c.next()) {
        RaMDMaterialGroup* g = RaListItem<RaMDMaterialGroup>(c);
        // Renames every group with the old name. Groups that end up sharing a name are not joined,
        // and findMaterialGroup then finds the first of them.
        if (g && g->material == oldName)
            g->material = newName;
    }
}

RaMDMaterialGroup* RaMDGeometry::addMaterialGroup(const RaMDMaterialGroup& group)
{
    // Stores a copy, so the caller keeps its own group. The returned pointer belongs to this
    // geometry and is valid until the geometry is cleared or destroyed.
    RaMDMaterialGroup* g = new RaMDMaterialGroup(group);
    materialGroups.append(g);
    return g;
}

void RaMDGeometry::removeTextures()
{
    for (RtDLListReadCursor c(materialGroups); c.isValid(); c.next())
        if (RaMDMaterialGroup* g = RaListItem<RaMDMaterialGroup>(c))
            g->removeTextures();
    // Done last, when no pair refers to these coordinates any more.
    textureCoords.freeAll();
}

void RaMDGeometry::visitElements(RaMDElementVisitor& visitor) const
{
    for (RtDLListReadCursor c(materialGroups); c.isValid(); c.next()) {
        const RaMDMaterialGroup* g = RaListItem<RaMDMaterialGroup>(c);
        if (!g)
            continue;
        // The visitor receives a pointer into the list's own array together with the element's
        // length, with no copy made. Within a group the order is polygons, textured polygons,
        // strips, textured strips; lines and bones are not passed on.
        for (int k = 0; k < g->polygons.elementCount(); ++k)
            visitor.polygon(g->polygons.indices.data + g->polygons.starts[k],
                            int(g->polygons.starts[k + 1] - g->polygons.starts[k]));
        for (int k = 0; k < g->texturedPolygons.elementCount(); ++k)
            visitor.texturedPolygon(g->texturedPolygons.pairs.data + g->texturedPolygons.starts[k],
                                    int(g->texturedPolygons.starts[k + 1] - g->texturedPolygons.starts[k]));
        for (int k = 0; k < g->triangleStrips.elementCount(); ++k)
            visitor.triangleStrip(g->triangleStrips.indices.data + g->triangleStrips.starts[k],
                                  int(g->triangleStrips.starts[k + 1] - g->triangleStrips.starts[k]));
        for (int k = 0; k < g->texturedTriangleStrips.elementCount(); ++k)
            visitor.texturedTriangleStrip(
                g->texturedTriangleStrips.pairs.data + g->texturedTriangleStrips.starts[k],
                int(g->texturedTriangleStrips.starts[k + 1] - g->texturedTriangleStrips.starts[k]));
    }
}

// ---------------------------------------------------------------------------

void RaModelData::mergeGeometry(const RaModelData& other)
{
    // Merging a model into itself would grow the very arrays being read. The copy is a different
    // object, so the inner call does not come back here.
    if (&other == this) {
        const RaModelData copy(other);
        mergeGeometry(copy);
        return;
    }
    // The offset of each merged vertex set's first vertex in the set here.
    std::map<RtStr, int> offsets;
    for (int i = 0; i < other.geometries.count; ++i) {
        const RaMDGeometry* g = other.geometries[i];
        // Several geometries can share one vertex set; the map makes sure that it is appended once
        // only.
        if (!g || g->verticesName.isNull() || offsets.count(g->verticesName))
            continue;
        // A geometry whose vertex set the other model lacks has nothing to
        // index: it is left out.
        const RaMDVertices* from = other.findVertices(g->verticesName);
        if (!from)
            continue;
        int n = 0;
        if (RaMDVertices* to = findVertices(g->verticesName)) {
            // The offset is the count before appending. With 100 vertices here, vertex 5 of the
            // other set becomes 105.
            n = to->coordinates.count;
            to->coordinates.appendAll(from->coordinates);
            // The new effects are shifted in a temporary set of their own, so that effects already
            // in the set here keep their indices.
            RaMDVertices effects;
            effects.appendEffects(*from);
            effects.offsetEffectIndices(n);
            to->appendEffects(effects);
        } else {
            // A set that is new here keeps its numbering, so the offset stays 0.
            addVertices(*from);
        }
        offsets[g->verticesName] = n;
    }
    // The second pass adds the elements. It needs the finished map, because each index shifts by
    // the offset of its vertex set.
    for (int i = 0; i < other.geometries.count; ++i) {
        const RaMDGeometry* g = other.geometries[i];
        if (!g || g->verticesName.isNull())
            continue;
        auto offset = offsets.find(g->verticesName);
        if (offset == offsets.end())
            continue;
        RtList<RaMDGeometry*> mine;
        geometriesOfBody(mine, g->bodyName);
        RaMDGeometry* to = mine.isEmpty() ? nullptr : *mine.at(0);
        // Only the list of matches is emptied; the geometry that to points at is still used below.
        mine.deleteAll();
        if (!to) {
            // The new geometry gets just the two names, and its contents then arrive by the same
            // path as for an existing one.
            RaMDGeometry bare;
            bare.bodyName = g->bodyName;
            bare.verticesName = g->verticesName;
            to = addGeometry(bare);
        }
        // Read before the append for the same reason as the vertex offset: with 40 coordinates
        // here, texture index 3 becomes 43.
        const int t = to->textureCoords.count;
        to->textureCoords.appendAll(g->textureCoords);
        const int n = offset->second;
        for (RtDLListReadCursor c(g->materialGroups); c.isValid(); c.next()) {
            const RaMDMaterialGroup* from = RaListItem<RaMDMaterialGroup>(c);
            if (!from)
                continue;
            // Groups are joined by material, so elements of the same material end up in one group.
            RaMDMaterialGroup* group = to->findMaterialGroup(from->material);
            if (!group) {
                RaMDMaterialGroup empty;
                empty.material = from->material;
                group = to->addMaterialGroup(empty);
            }
            // Bones hold coordinates and not indices, so they need no shift.
            group->bones.appendAll(from->bones);
            appendShifted(group->polygons, from->polygons, n);
            appendShifted(group->triangleStrips, from->triangleStrips, n);
            appendShifted(group->lines, from->lines, n);
            appendShifted(group->texturedPolygons, from->texturedPolygons, n, t);
            appendShifted(group->texturedTriangleStrips, from->texturedTriangleStrips, n, t);
        }
    }
}
