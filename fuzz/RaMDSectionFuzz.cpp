// Sections of the v2 model file: the input is read as top-level entries, and
// each BODY, SLIDER_GROUP, MATERIAL, VERTICES and GEOMETRY entry by its
// section reader, in file order, as the file reader would (slider groups
// and materials read before a section are the ones it may name). What reads
// without error is checked for the invariants later code trusts, written,
// read back and written again to the same text, then the geometry is merged
// into a copy of itself.
#include <cmath>
#include <sstream>
#include <string>

#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "fuzz/RaModelFuzzSupport.h"
#include "fuzz/RtFuzzSupport.h"
#include "model/RaModelData.h"
#include "model/RaOwnedList.h"

namespace {

// Looks at the newest record of the global status and nothing else, so the status has to be
// cleared before a read whose outcome is asked for here. Otherwise an error left by an earlier
// section would count against the current one.
bool readOk()
{
    return !RtGlobalStatus.newestIsError();
}

// Checks the layout in which all runs of indices share one array. Run k covers the items from
// starts[k] up to, but not including, starts[k + 1], and one closing start equals the number of
// items. Two polygons of 3 and 4 corners have 7 items and the starts 0, 3, 7. The parameter least
// is the smallest length a run may have.
template <class List>
void checkList(const List& list, int items, int least)
{
    // A list without runs still holds the single start 0. This has to be checked first, since the
    // last check reads the element at count - 1.
    RT_FUZZ_CHECK(list.starts.count >= 1 && list.starts[0] == 0);
    for (int k = 0; k + 1 < list.starts.count; ++k)
        RT_FUZZ_CHECK(list.starts[k + 1] >= list.starts[k] + unsigned(least));
    // Without the closing start, items after the last run would belong to no run, or the last run
    // would reach past the array.
    RT_FUZZ_CHECK(list.starts[list.starts.count - 1] == static_cast<unsigned long>(items));
}

// Needs nothing but the group itself, so it serves both for a geometry just read and for the
// groups left after the final merge. A line run may have two points, while polygons and strips
// need three.
void checkGroup(const RaMDMaterialGroup& g)
{
    checkList(g.polygons, g.polygons.indices.count, 3);
    checkList(g.triangleStrips, g.triangleStrips.indices.count, 3);
    checkList(g.lines, g.lines.indices.count, 2);
    checkList(g.texturedPolygons, g.texturedPolygons.pairs.count, 3);
    checkList(g.texturedTriangleStrips, g.texturedTriangleStrips.pairs.count, 3);
    RT_FUZZ_CHECK(g.lineWidth >= 1);
}

// What a read geometry promises: whole lists, texture indices in range.
void checkGeometry(const RaMDGeometry& g)
{
    for (RtDLListReadCursor c(g.materialGroups); c.isValid(); c.next()) {
        const RaMDMaterialGroup* m = RaListItem<RaMDMaterialGroup>(c);
        RT_FUZZ_CHECK(m);
        checkGroup(*m);
        // Texture indices count from 1, so with 4 coordinates 1 and 4 pass while 0 and 5 fail.
        // With no coordinates at all, a single pair is enough to fail.
        for (const RaMDTIndexList* l : {&m->texturedPolygons, &m->texturedTriangleStrips})
            for (int i = 0; i < l->pairs.count; ++i)
                RT_FUZZ_CHECK(l->pairs[i].textureCoordIndex >= 1 &&
                              l->pairs[i].textureCoordIndex <= g.textureCoords.count);
    }
}

// Kept apart from checkGeometry because the bound comes from another section: count is the number
// of coordinates in the vertex set that the geometry names. Indices count from 1 here too, and
// both the plain and the textured lists are covered.
void checkVertexIndices(const RaMDGeometry& g, int count)
{
    for (RtDLListReadCursor c(g.materialGroups); c.isValid(); c.next()) {
        const RaMDMaterialGroup* m = RaListItem<RaMDMaterialGroup>(c);
        for (const RaMDIndexList* l : {&m->polygons, &m->triangleStrips, &m->lines})
            for (int i = 0; i < l->indices.count; ++i)
                RT_FUZZ_CHECK(l->indices[i] >= 1 && l->indices[i] <= count);
        for (const RaMDTIndexList* l : {&m->texturedPolygons, &m->texturedTriangleStrips})
            for (int i = 0; i < l->pairs.count; ++i)
                RT_FUZZ_CHECK(l->pairs[i].vertexIndex >= 1 && l->pairs[i].vertexIndex <= count);
    }
}

// Effect indices name coordinates; blend effects name a slider.
void checkVertices(const RaMDVertices& v, const RtDArray<RaMDSliderGroup*>& groups)
{
    for (RtDLListReadCursor c(v.flexEffects); c.isValid(); c.next()) {
        const RaMDFlexVEffects* f = RaListItem<RaMDFlexVEffects>(c);
        for (int i = 0; i < f->weights.count; ++i)
            RT_FUZZ_CHECK(f->weights[i].vertexIndex >= 1 && f->weights[i].vertexIndex <= v.coordinates.count);
    }
    for (int k = 0; k < v.blendEffects.count; ++k) {
        const RaMDBlendVEffects* b = v.blendEffects[k];
        // The effect keeps its group by name, so the group is looked up again. The null test has
        // to come first in the check below, as the slider count is read through g.
        const RaMDSliderGroup* g = RaMDFindSliderGroup(groups, b->sliderGroup);
        // Slider indices count from 0, unlike the vertex indices checked next: a group of 3
        // sliders allows 0 to 2.
        RT_FUZZ_CHECK(g && b->sliderIndex >= 0 && b->sliderIndex < g->sliderNames.count);
        for (int i = 0; i < b->vectors.count; ++i)
            RT_FUZZ_CHECK(b->vectors[i].vertexIndex >= 1 && b->vectors[i].vertexIndex <= v.coordinates.count);
    }
}

// Weights are read as double and kept as float, so a large one becomes an
// infinity that reads back as no number.
bool plainVertices(const RaMDVertices& v)
{
    // A false result skips the round trip alone; the vertices are still added to the model and
    // take part in what follows.
    if (!RaFuzzPlainName(v.name))
        return false;
    for (RtDLListReadCursor c(v.flexEffects); c.isValid(); c.next()) {
        const RaMDFlexVEffects* f = RaListItem<RaMDFlexVEffects>(c);
        if (!RaFuzzPlainName(f->bodyName))
            return false;
        for (int i = 0; i < f->weights.count; ++i)
            if (!std::isfinite(f->weights[i].weight))
                return false;
    }
    return true;
}

// Texture coordinates likewise.
bool plainGeometry(const RaMDGeometry& g)
{
    if (!RaFuzzPlainName(g.bodyName) || !RaFuzzPlainName(g.verticesName))
        return false;
    for (int i = 0; i < g.textureCoords.count; ++i)
        if (!std::isfinite(g.textureCoords[i].s) || !std::isfinite(g.textureCoords[i].t))
            return false;
    return true;
}

bool plainMaterial(const RaMDMaterial& m)
{
    if (!RaFuzzPlainName(m.name))
        return false;
    for (int i = 0; i < m.textures.count; ++i)
        if (!RaFuzzPlainName(m.textures[i].name) || !RaFuzzPlainName(m.textures[i].alphaOverrideImage))
            return false;
    return true;
}

bool plainSliders(const RaMDSliderGroup& g)
{
    if (!RaFuzzPlainName(g.name))
        return false;
    for (int i = 0; i < g.sliderNames.count; ++i)
        if (!RaFuzzPlainName(g.sliderNames[i]))
            return false;
    return true;
}

// The value of the one top-level entry of a written section.
std::string sectionText(const std::string& written)
{
    // The writers put out a whole entry, tag and value, but the section readers take just the
    // value. Reading the entry with RtReadTag strips the tag in the same way as the main loop
    // does.
    RtISStream in(written.c_str());
    RtStr tag, value;
    RT_FUZZ_CHECK(RtReadTag(in, tag, value, nullptr, &RtGlobalStatus) && !value.isNull());
    return value.c_str();
}

// write(out) twice: once of the record read, once of what its text reads
// back as; both texts are the same.
template <class Write, class ReadBack>
void roundTrip(Write write, ReadBack readBack)
{
    // Whole entries are compared, tag included, although readBack is handed the value alone. Since
    // the very first text must already match, any rounding done in writing has to give the same
    // digits when the rounded number is written again.
    std::ostringstream first;
    write(first);
    RT_FUZZ_CHECK(readOk());
    const std::string text = sectionText(first.str());
    // Clears what writing may have reported, so that the check inside readBack judges the second
    // read alone.
    RtFuzzClearStatus();
    const std::string second = readBack(text);
    RT_FUZZ_CHECK(second == first.str());
}

// Each branch reads, checks, tries the round trip and adds the record to data last. A section that
// fails to read returns early and leaves data as it was, so later sections cannot refer to it.
// Tags are compared without regard to case, and a tag with no branch is passed over.
void readSection(RaModelData& data, const RtStr& tag, const std::string& text)
{
    RtFuzzClearStatus();
    if (tag.compareNoCase("BODY") == 0) {
        RaMDBody b;
        RtISStream in(text.c_str());
        b.read(in);
        if (!readOk())
            return;
        RT_FUZZ_CHECK(!b.name.isNull() && b.rotationOrder.count == 3);
        if (RaFuzzPlainName(b.name) && RaFuzzPlainName(b.parentName))
            roundTrip([&](std::ostream& out) { b.write(out); },
                      [&](const std::string& t) {
                          RaMDBody back;
                          RtISStream in2(t.c_str());
                          back.read(in2);
                          RT_FUZZ_CHECK(readOk());
                          std::ostringstream out;
                          back.write(out);
                          return out.str();
                      });
        data.addBody(b);
    } else if (tag.compareNoCase("SLIDER_GROUP") == 0) {
        RaMDSliderGroup g;
        g.read(text.c_str(), &RtGlobalStatus);
        if (!readOk())
            return;
        // The strict comparison asks for names in ascending byte order and without duplicates:
        // "a", "b" passes, "a", "a" does not. Writing the bound as i + 1 keeps the loop from
        // running on an empty list.
        for (int i = 0; i + 1 < g.sliderNames.count; ++i)
            RT_FUZZ_CHECK(std::string(g.sliderNames[i].c_str()) < g.sliderNames[i + 1].c_str());
        if (plainSliders(g))
            roundTrip([&](std::ostream& out) { g.write(out); },
                      [&](const std::string& t) {
                          RaMDSliderGroup back;
                          back.read(t.c_str(), &RtGlobalStatus);
                          RT_FUZZ_CHECK(readOk());
                          std::ostringstream out;
                          back.write(out);
                          return out.str();
                      });
        data.addSliderGroup(g);
    } else if (tag.compareNoCase("MATERIAL") == 0) {
        RaMDMaterial m;
        RtISStream in(text.c_str());
        m.read(in, RtStr());
        if (!readOk())
            return;
        if (plainMaterial(m))
            roundTrip([&](std::ostream& out) { m.write(out); },
                      [&](const std::string& t) {
                          RaMDMaterial back;
                          RtISStream in2(t.c_str());
                          back.read(in2, RtStr());
                          RT_FUZZ_CHECK(readOk());
                          std::ostringstream out;
                          back.write(out);
                          return out.str();
                      });
        data.addMaterial(m);
    } else if (tag.compareNoCase("VERTICES") == 0) {
        RaMDVertices v;
        // Blend effects are tied to the slider groups gathered so far. The same list is passed to
        // every read and write in this branch, so names and slider indices mean the same thing
        // throughout the round trip.
        v.read(data.sliderGroups, text.c_str(), &RtGlobalStatus);
        if (!readOk())
            return;
        checkVertices(v, data.sliderGroups);
        if (plainVertices(v))
            roundTrip([&](std::ostream& out) { v.write(out, data.sliderGroups); },
                      [&](const std::string& t) {
                          RaMDVertices back;
                          back.read(data.sliderGroups, t.c_str(), &RtGlobalStatus);
                          RT_FUZZ_CHECK(readOk());
                          std::ostringstream out;
                          back.write(out, data.sliderGroups);
                          return out.str();
                      });
        data.addVertices(v);
    } else if (tag.compareNoCase("GEOMETRY") == 0) {
        RaMDGeometry g;
        g.read(text.c_str(), &data.materials, &RtGlobalStatus);
        if (!readOk())
            return;
        checkGeometry(g);
        // The read above knows nothing of the vertex sets, so this second step holds the geometry
        // against those gathered so far. It reports through the status, which is why readOk is
        // asked again.
        g.checkVertices(data.vertices, &RtGlobalStatus);
        if (!readOk())
            return;
        // When no set of that name is found there is no count to compare with, and the indices go
        // unchecked here.
        if (const RaMDVertices* set = data.findVertices(g.verticesName))
            checkVertexIndices(g, set->coordinates.count);
        if (plainGeometry(g))
            roundTrip([&](std::ostream& out) { g.write(out, true); },
                      [&](const std::string& t) {
                          // A group without a material reads back with an
                          // empty name: no list to check it against.
                          RaMDGeometry back;
                          back.read(t.c_str(), nullptr, &RtGlobalStatus);
                          RT_FUZZ_CHECK(readOk());
                          std::ostringstream out;
                          back.write(out, true);
                          return out.str();
                      });
        data.addGeometry(g);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtFuzzInput input(data, size);
    RtFuzzClearStatus();
    RaModelData model;
    std::istream& in = input.stream();
    // The limit bounds the work done for one input, which could otherwise hold a great many tiny
    // entries. The loop ends sooner when a tag cannot be read or comes back null.
    for (int entries = 0; entries < 1000; ++entries) {
        RtStr tag, value;
        RtFuzzClearStatus();
        if (!RtReadTag(in, tag, value, nullptr, &RtGlobalStatus) || tag.isNull())
            break;
        // A tag without a value is still handed to its reader, as empty text.
        readSection(model, tag, value.isNull() ? std::string() : std::string(value.c_str()));
    }
    RtFuzzClearStatus();

    // The copy is taken before merging, so the source of the merge stays unchanged while model is
    // being altered.
    RaModelData other(model);
    model.mergeGeometry(other);
    // Joined runs must have their starts shifted: 0, 3 followed by another 0, 3 has to become 0,
    // 3, 6. Starts appended without the shift would fail the ascending check in checkList.
    for (int i = 0; i < model.geometries.count; ++i)
        for (RtDLListReadCursor c(model.geometries[i]->materialGroups); c.isValid(); c.next())
            checkGroup(*RaListItem<RaMDMaterialGroup>(c));
    RtFuzzClearStatus();
    return 0;
}
