/*
 * Reads and writes the vertex data of a body in the sectioned model format: a name, a list of
 * coordinates, and the FLEX and BLEND effects that refer to those coordinates by 1-based index.
 * Reading moves a cursor through the block text; each entry reader says whether the entry was its
 * own, while failures travel on the status, which the entry loops test after each step. Indices
 * are compared with the number of coordinates once everything has been read. Effects are heap
 * objects owned by their vertex set, so copying a set copies them too. Writing reports its
 * failures on the process-wide status.
 */
#include "model/RaMDVertices.h"

#include <string>
#include <string_view>

#include "base/RtNumberText.h"
#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "model/RaMDSyntax.h"
#include "model/RaOwnedList.h"
#include "model/RaRecordIO.h"

const char* const RaMDVerticesSuffix = "_vertices";

// A body named "hand" gets the vertices name "hand_vertices".
RtStr RaMDVerticesName(const RtStr& bodyName)
{
    return bodyName + RaMDVerticesSuffix;
}

namespace {

// WEIGHTS pairs: a weight and a vertex index each, separated by any white
// space, read as a stream would extract them.
bool readWeights(const RtStr& value, RtDArray<RaMDFlexVEffects::Weight>& weights, RtStatus* status)
{
    std::string_view text(value.isNull() ? "" : value.c_str());
    // n counts the pairs stored, while weights.count is the number of slots and runs ahead of it
    // until the trim at the end.
    int n = 0;
    weights.freeAll();
    bool ok = true;
    for (;;) {
        double w = 0;
        // For "0.5 3 0.25 4" two pairs are stored, then the third extraction fails with nothing
        // left, which is the normal end. An empty or null value gives an empty list in the same
        // way.
        if (!RtExtractNumber(text, w)) {
            // What failed at the end of the text ends the list.
            if (!text.empty()) {
                RtError(status, "Unable to read weighting in WEIGHTS section.");
                ok = false;
            }
            break;
        }
        int index = 0;
        // A weight must have its index: "0.5 3 0.25" fails here even though the text is used up,
        // and the first pair stays in the list.
        if (!RtExtractNumber(text, index)) {
            RtError(status, "Unable to read vertex index in WEIGHTS section.");
            ok = false;
            break;
        }
        // Only the lower bound can be tested here, as the number of coordinates is not known;
        // checkEffectIndices tests the upper one.
        if (index < 1) {
            RtError(status, "Invalid vertex index (%d) in WEIGHTS section.", index);
            ok = false;
            break;
        }
        // Storage goes 100, 200, 400 and so on: pair 0 makes 100 slots, pair 100 doubles them.
        RaMDGrowFor(weights, n, 100);
        weights[n].weight = float(w);
        weights[n].vertexIndex = index;
        ++n;
    }
    // The error paths break out to this line as well, so the count never takes in slots that were
    // not filled.
    weights.resizeStorage(n);
    return ok;
}

// There is no result to test: callers must look at the status afterwards. A second WEIGHTS entry
// replaces the first, because readWeights empties the list before it reads.
void readFlex(RaMDFlexVEffects& effect, std::istream& in, RtStatus* status)
{
    for (;;) {
        RtStr tag, value;
        bool isValue = false;
        if (!RtReadTag(in, tag, value, &isValue, status))
            return;
        if (tag.isNull())
            return;
        if (RaMDIsKeyword(tag, "BODY")) {
            if (!RaMDTakeName(value, isValue, effect.bodyName, "Body names cannot contain spaces.",
                              "Invalid value for BODY in FLEX section.", status))
                return;
        } else if (RaMDIsKeyword(tag, "WEIGHTS")) {
            if (!readWeights(value, effect.weights, status))
                return;
        } else {
            RaMDReportUnrecognized(tag, status);
            return;
        }
    }
}

// The lines of a VECTORS block: x y z and a vertex index each, the rest of
// the line passed over.
const char* readVectors(const char* p, RtDArray<RaMDBlendVEffects::Vector>& vectors, RtStatus* status)
{
    // Starting at the present count makes a further VECTORS block add to the earlier ones, where a
    // second WEIGHTS entry replaces the list.
    int n = vectors.count;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        // The closing brace is not consumed, since RaMDCloseBlock reads the closing line itself.
        if (*p == '}' || *p == '\0')
            break;
        const RtPoint v = RaMDReadPoint(p, status);
        if (RaMDHoldsError(status))
            break;
        const int index = RaMDReadVertexIndex(p, status);
        if (RaMDHoldsError(status))
            break;
        RaMDGrowFor(vectors, n, 16);
        vectors[n] = RaMDBlendVEffects::Vector{v.x, v.y, v.z, index};
        ++n;
        // A backslash just before the line end carries the line on, so the following line is
        // passed over too and is not taken for a vector. Looking at p[-1] stays inside the text
        // because the numbers of this line lie before p.
        for (;;) {
            while (*p && *p != '\n')
                ++p;
            if (*p == '\n' && p[-1] == '\\') {
                ++p;
                continue;
            }
            // At the end of the text p stays on the terminating zero, which ends the outer loop on
            // its next round.
            if (*p)
                ++p;
            break;
        }
    }
    vectors.resizeStorage(n);
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------

void RaMDFlexVEffects::read(std::istream& in)
{
    // What was read before a failure remains in the effect.
    readFlex(*this, in, &RtGlobalStatus);
}

void RaMDFlexVEffects::write(std::ostream& out) const
{
    RaRecordWriter w(out);
    w << "    FLEX {\n      BODY: " << bodyName << "\n      WEIGHTS {\n";
    for (int i = 0; i < weights.count; ++i) {
        w << "        " << weights[i].weight << ' ' << weights[i].vertexIndex << '\n';
        if (out.fail()) {
            RtGlobalError("Unable to write file.");
            return;
        }
    }
    w << "      }\n    }\n";
    if (!w.good())
        RtGlobalError("Unable to write file.");
}

// Compares every pair of entries, so the cost grows with the square of the list. Indices 3, 5, 3
// give false when the first meets the third; an empty list or a single weight gives true.
bool RaMDFlexVEffects::hasUniqueVertexIndices() const
{
    for (int i = 0; i < weights.count; ++i)
        for (int k = i + 1; k < weights.count; ++k)
            if (weights[i].vertexIndex == weights[k].vertexIndex)
                return false;
    return true;
}

// groupName is both input and output: it comes in with the group named by an earlier BLEND block
// and leaves with the one in force now. On failure the start of the text is returned and
// sliderGroup and sliderIndex keep their values, but vectors may already have grown.
const char* RaMDBlendVEffects::read(const char* text, RtStr& groupName,
                                    const RtDArray<RaMDSliderGroup*>& sliderGroups, RtStatus* status)
{
    RtStr sliderName;
    // A true result means the entry was recognised, not that it was read well; a failed one stops
    // the loop through the status.
    const char* end = RaMDReadEntries(text, status, [&](const char*& p) {
        if (RaMDReadNameEntry("SLIDER_GROUP", groupName, p, status) ||
            RaMDReadNameEntry("SLIDER_NAME", sliderName, p, status))
            return true;
        if (!RaMDMatchBlock(p, "VECTORS"))
            return false;
        p = readVectors(p, vectors, status);
        RaMDCloseBlock(p, "VECTORS", status);
        return true;
    });
    if (RaMDHoldsError(status))
        return text;
    // The name is null only if neither this block nor the caller supplied a group.
    if (groupName.isNull()) {
        RtError(status, "No SLIDER_GROUP specified in BLEND section.");
        return text;
    }
    if (sliderName.isNull()) {
        RtError(status, "No SLIDER_NAME specified in BLEND section.");
        return text;
    }
    // The lookups wait until all entries are read, so SLIDER_NAME may stand before SLIDER_GROUP.
    const RaMDSliderGroup* group = RaMDFindSliderGroup(sliderGroups, groupName);
    if (!group) {
        RtAddError(status, RtStr("Invalid SLIDER_GROUP '") + groupName + "' specified.");
        return text;
    }
    const int index = group->findSlider(sliderName);
    if (index < 0) {
        RtAddError(status, RtStr("Invalid SLIDER_NAME '") + sliderName + "' specified.");
        return text;
    }
    // Only the slider's position in the group is kept, not its name, so reordering the group's
    // sliders changes the name that write puts out.
    sliderGroup = groupName;
    sliderIndex = index;
    return end;
}

void RaMDBlendVEffects::readStream(std::istream& in, RtStr& groupName,
                                   const RtDArray<RaMDSliderGroup*>& sliderGroups)
{
    const std::string text = RaMDReadRest(in);
    read(text.c_str(), groupName, sliderGroups, &RtGlobalStatus);
}

// An effect left out here raises no error, so writeEffects goes on with the next one.
void RaMDBlendVEffects::write(std::ostream& out, const RtDArray<RaMDSliderGroup*>& sliderGroups) const
{
    const RaMDSliderGroup* group = RaMDFindSliderGroup(sliderGroups, sliderGroup);
    // An effect whose slider the group does not hold has nothing to name.
    if (!group || sliderIndex < 0 || sliderIndex >= group->sliderNames.count)
        return;
    RaRecordWriter w(out);
    w << "    BLEND {\n      SLIDER_GROUP: " << sliderGroup << "\n      SLIDER_NAME: "
      << group->sliderNames[sliderIndex] << "\n      VECTORS {\n";
    for (int i = 0; i < vectors.count; ++i) {
        const Vector& v = vectors[i];
        w << "        " << v.x << ' ' << v.y << ' ' << v.z << ' ' << v.vertexIndex << '\n';
        if (out.fail()) {
            RtGlobalError("Unable to write file.");
            return;
        }
    }
    w << "      }\n    }\n";
    if (!w.good())
        RtGlobalError("Unable to write file.");
}

// ---------------------------------------------------------------------------

RaMDVertices::RaMDVertices(const RaMDVertices& other) : name(other.name), coordinates(other.coordinates)
{
    appendEffects(other);
}

RaMDVertices& RaMDVertices::operator=(const RaMDVertices& other)
{
    // Without this test clear() would empty the source before it is copied.
    if (this == &other)
        return *this;
    clear();
    name = other.name;
    coordinates = other.coordinates;
    appendEffects(other);
    return *this;
}

RaMDVertices::~RaMDVertices()
{
    clearEffects();
}

void RaMDVertices::clear()
{
    name = RtStr();
    coordinates.freeAll();
    clearEffects();
}

// The blend effects must be deleted before the array is freed, as it holds the only pointers to
// them. Null entries are harmless to delete.
void RaMDVertices::clearEffects()
{
    RaDeleteOwned(flexEffects);
    for (int i = 0; i < blendEffects.count; ++i)
        delete blendEffects[i];
    blendEffects.freeAll();
}

// The list gets its own copy; the caller keeps the effect passed in.
void RaMDVertices::appendFlexEffect(const RaMDFlexVEffects& effect)
{
    flexEffects.append(new RaMDFlexVEffects(effect));
}

void RaMDVertices::addBlendEffect(const RaMDBlendVEffects& effect)
{
    blendEffects.append(new RaMDBlendVEffects(effect));
}

// Indices are copied as they are. When the coordinates of two sets are joined as well, the effects
// of the second need offsetEffectIndices first.
void RaMDVertices::appendEffects(const RaMDVertices& other)
{
    // Appending to the list being walked would move its end along with every step, so a set added
    // to itself is copied first. The copy is another object, so the recursion goes one level deep.
    if (&other == this) {
        const RaMDVertices copy(other);
        appendEffects(copy);
        return;
    }
    // Null entries are carried over as null, which keeps the positions of the others.
    for (int i = 0; i < other.blendEffects.count; ++i)
        blendEffects.append(other.blendEffects[i] ? new RaMDBlendVEffects(*other.blendEffects[i]) : nullptr);
    for (RtDLListReadCursor c(other.flexEffects); c.isValid(); c.next()) {
        const RaMDFlexVEffects* f = RaListItem<RaMDFlexVEffects>(c);
        flexEffects.append(f ? new RaMDFlexVEffects(*f) : nullptr);
    }
}

// For a set placed behind 8 other vertices an offset of 8 turns index 1 into 9. The results are
// not checked against any range.
void RaMDVertices::offsetEffectIndices(int offset)
{
    for (RtDLListReadCursor c(flexEffects); c.isValid(); c.next())
        if (RaMDFlexVEffects* f = RaListItem<RaMDFlexVEffects>(c))
            for (int i = 0; i < f->weights.count; ++i)
                f->weights[i].vertexIndex += offset;
    for (int i = 0; i < blendEffects.count; ++i)
        if (RaMDBlendVEffects* b = blendEffects[i])
            for (int k = 0; k < b->vectors.count; ++k)
                b->vectors[k].vertexIndex += offset;
}

// The newest record of the status should not be an error on entry, since the loop would then stop
// after the first entry.
const char* RaMDVertices::read(const RtDArray<RaMDSliderGroup*>& sliderGroups, const char* text,
                               RtStatus* status)
{
    const char* end = RaMDReadEntries(text, status, [&](const char*& p) { return readEntry(sliderGroups, p, status); });
    // Checking only now lets EFFECTS stand before COORDINATES. After an error the coordinates may
    // be incomplete, and sound indices would be reported.
    if (!RaMDHoldsError(status))
        checkEffectIndices(status);
    return end;
}

const char* RaMDVertices::read(const char* text, const RtDArray<RaMDSliderGroup*>& sliderGroups,
                               RtStatus* status)
{
    return read(sliderGroups, text, status);
}

void RaMDVertices::readStream(std::istream& in, const RtDArray<RaMDSliderGroup*>& sliderGroups)
{
    const std::string text = RaMDReadRest(in);
    read(sliderGroups, text.c_str(), &RtGlobalStatus);
}

bool RaMDVertices::readEntry(const RtDArray<RaMDSliderGroup*>& sliderGroups, const char*& cursor,
                             RtStatus* status)
{
    // Each reader leaves the cursor alone when the keyword is not its own, so the next one starts
    // from the same place.
    return RaMDReadNameEntry("NAME", name, cursor, status) || readCoordinates(cursor, status) ||
           readEffects(sliderGroups, cursor, status);
}

bool RaMDVertices::readCoordinates(const char*& cursor, RtStatus* status)
{
    const char* p = cursor;
    if (!RaMDMatchBlock(p, "COORDINATES"))
        return false;
    // The slots made here do not count as coordinates until the trim after the loop. Since n
    // starts at 0, a second COORDINATES block replaces the first.
    coordinates.resizeStorage(100);
    int n = 0;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '}' || *p == '\0')
            break;
        const RtPoint v = RaMDReadPoint(p, status);
        if (RaMDHoldsError(status))
            break;
        RaMDGrowFor(coordinates, n, 100);
        coordinates[n++] = v;
        // Anything after the third number is ignored. A backslash does not continue the line here,
        // unlike in a VECTORS block.
        while (*p && *p != '\n')
            ++p;
        if (*p)
            ++p;
    }
    coordinates.resizeStorage(n);
    RaMDCloseBlock(p, "COORDINATES", status);
    cursor = p;
    return true;
}

// Replaces the coordinates. The points read before the data ends or a number fails are kept; only
// the status tells the two cases apart.
void RaMDVertices::readCoordinatesStream(std::istream& in)
{
    int n = 0;
    coordinates.freeAll();
    RtPoint v;
    while (RaMDReadStreamPoint(in, v)) {
        RaMDGrowFor(coordinates, n, 100);
        coordinates[n++] = v;
    }
    coordinates.resizeStorage(n);
}

bool RaMDVertices::readEffects(const RtDArray<RaMDSliderGroup*>& sliderGroups, const char*& cursor,
                               RtStatus* status)
{
    const char* p = cursor;
    if (!RaMDMatchBlock(p, "EFFECTS"))
        return false;
    // With replace set, a second EFFECTS block discards the effects of the first.
    p = readEffectEntries(p, sliderGroups, status, true);
    RaMDCloseBlock(p, "EFFECTS", status);
    cursor = p;
    return true;
}

const char* RaMDVertices::readEffectEntries(const char* text, const RtDArray<RaMDSliderGroup*>& sliderGroups,
                                            RtStatus* status, bool replace)
{
    if (replace)
        clearEffects();
    // Declared outside the entry reader so that the group name lasts from one BLEND block to the
    // next: a block without SLIDER_GROUP uses the last one named, and the first block must name
    // one.
    RtStr groupName;
    return RaMDReadEntries(text, status, [&](const char*& p) {
        if (readFlexEffect(p, status))
            return true;
        if (!RaMDMatchBlock(p, "BLEND"))
            return false;
        p = readBlendEffect(p, groupName, sliderGroups, status);
        // Called after a failure too, because it then adds the message that names the section.
        RaMDCloseBlock(p, "BLEND", status);
        return true;
    });
}

void RaMDVertices::readEffectEntriesStream(std::istream& in, const RtDArray<RaMDSliderGroup*>& sliderGroups)
{
    const std::string text = RaMDReadRest(in);
    readEffectEntries(text.c_str(), sliderGroups, &RtGlobalStatus);
}

bool RaMDVertices::readFlexEffect(const char*& cursor, RtStatus* status)
{
    const char* p = cursor;
    // The keyword may match with no block behind it; working on a copy leaves the cursor untouched
    // in that case.
    if (!RaMDMatchKeyword(p, "FLEX") || !RaMDOpenBlock(p))
        return false;
    RtStr text;
    // The entry was a FLEX block, so the result is true even though its end was not found; with
    // false the caller would go on to try it as another kind of entry.
    if (!RaMDBlockText(text, p, RtStr("FLEX"), status)) {
        cursor = p;
        return true;
    }
    // Set before the content is read, so the cursor stands after the closing line even if the
    // content fails.
    cursor = p;
    RaMDFlexVEffects* effect = new RaMDFlexVEffects;
    RtISStream in(text.c_str());
    readFlex(*effect, in, status);
    // The effect joins the list only after a clean read; until then this method owns it and must
    // delete it.
    if (RaMDHoldsError(status)) {
        RtError(status, "Unable to read FLEX effect.");
        delete effect;
    } else {
        flexEffects.append(effect);
    }
    return true;
}

// Creates the effect and hands it to blendEffects on success, otherwise deletes it. After a
// failure the returned position is the start of the block's text.
const char* RaMDVertices::readBlendEffect(const char* text, RtStr& groupName,
                                          const RtDArray<RaMDSliderGroup*>& sliderGroups, RtStatus* status)
{
    RaMDBlendVEffects* effect = new RaMDBlendVEffects;
    const char* end = effect->read(text, groupName, sliderGroups, status);
    if (RaMDHoldsError(status))
        delete effect;
    else
        blendEffects.append(effect);
    return end;
}

// With 8 coordinates the indices 1 to 8 pass and 0 or 9 fail; without coordinates every index
// fails. Stops at the first bad index, blend effects before flex effects.
bool RaMDVertices::checkEffectIndices(RtStatus* status) const
{
    // The conversion into a model trusts these indices.
    const int n = coordinates.count;
    for (int i = 0; i < blendEffects.count; ++i) {
        if (!blendEffects[i])
            continue;
        const RtDArray<RaMDBlendVEffects::Vector>& v = blendEffects[i]->vectors;
        for (int k = 0; k < v.count; ++k) {
            if (v[k].vertexIndex < 1 || v[k].vertexIndex > n) {
                RtError(status, "Invalid vertex index (%d) in VECTORS section.", v[k].vertexIndex);
                return false;
            }
        }
    }
    for (RtDLListReadCursor c(flexEffects); c.isValid(); c.next()) {
        const RaMDFlexVEffects* f = RaListItem<RaMDFlexVEffects>(c);
        if (!f)
            continue;
        for (int k = 0; k < f->weights.count; ++k) {
            if (f->weights[k].vertexIndex < 1 || f->weights[k].vertexIndex > n) {
                RtError(status, "Invalid vertex index (%d) in WEIGHTS section.", f->weights[k].vertexIndex);
                return false;
            }
        }
    }
    return true;
}

void RaMDVertices::write(std::ostream& out, const RtDArray<RaMDSliderGroup*>& sliderGroups) const
{
    {
        // The inner scope ends the record writer before the effects go straight to the stream, so
        // that text it might still hold cannot land behind them.
        RaRecordWriter w(out);
        w << "VERTICES {\n";
        if (!name.isNull())
            w << "  NAME: " << name << '\n';
        if (coordinates.count > 0) {
            w << "  COORDINATES {\n";
            for (int i = 0; i < coordinates.count; ++i) {
                const RtPoint& p = coordinates[i];
                w << "    " << p.x << ' ' << p.y << ' ' << p.z;
                // Failures show once the writer hands its text over.
                if (out.fail()) {
                    RtGlobalError("Unable to write file.");
                    return;
                }
                w << '\n';
            }
            w << "  }\n";
        }
        if (!w.good()) {
            RtGlobalError("Unable to write file.");
            return;
        }
    }
    if (blendEffects.count > 0 || flexEffects.length() > 0) {
        out << "  EFFECTS {\n";
        writeEffects(out, sliderGroups);
        out << "  }\n";
        // The effect writers return nothing, so failure is read from the process-wide status,
        // which therefore must not end in an error before the call. A failed FLEX effect leaves
        // three messages: the file, the effect, then the section.
        if (RtGlobalStatus.newestIsError()) {
            RtGlobalError("Unable to write EFFECTS section.");
            return;
        }
    }
    out << "}\n";
    if (out.fail())
        RtGlobalError("Unable to write file.");
}

// Blend effects come before flex effects whatever their order in the file read, while the order
// within each kind is kept.
void RaMDVertices::writeEffects(std::ostream& out, const RtDArray<RaMDSliderGroup*>& sliderGroups) const
{
    for (int i = 0; i < blendEffects.count; ++i) {
        if (!blendEffects[i])
            continue;
        blendEffects[i]->write(out, sliderGroups);
        if (RtGlobalStatus.newestIsError()) {
            RtGlobalError("Unable to write BLEND effect.");
            return;
        }
    }
    for (RtDLListReadCursor c(flexEffects); c.isValid(); c.next()) {
        const RaMDFlexVEffects* f = RaListItem<RaMDFlexVEffects>(c);
        if (!f)
            continue;
        f->write(out);
        if (RtGlobalStatus.newestIsError()) {
            RtGlobalError("Unable to write FLEX effect.");
            return;
        }
    }
}
