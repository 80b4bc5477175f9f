// v2.00 graphic model files. The input is read as a whole file without
// resolving its includes (their names could reach any file). What reads is
// written and must read back and write the same text; it is converted into
// a v1 model, which is checked, and back into model data, whose written
// text the reader must take, as saving a model in this form promises. When
// the input holds a line "=====", the text after it is read as a second
// file and merged into the first with the body id offset that the byte
// before the line gives and the suffix "_s", so merging is fuzzed too.
#include <cmath>
#include <sstream>
#include <string>

#include "fuzz/RaModelFuzzSupport.h"
#include "fuzz/RtFuzzSupport.h"
#include "model/RaModelData.h"
#include "model/RaMergeModelData.h"
#include "model/RaOwnedList.h"

namespace {

bool readOk()
{
    return !RtGlobalStatus.newestIsError();
}

bool finite(float v)
{
    return std::isfinite(v);
}

bool finite(const RtPoint& p)
{
    return finite(p.x) && finite(p.y) && finite(p.z);
}

// Data whose written text reads back as the same data: names without the
// characters of the syntax and numbers that print as numbers.
bool plain(const RaModelData& d)
{
    if (!finite(d.lengthScale) || !finite(d.angleScale))
        return false;
    for (int i = 0; i < d.bodies.count; ++i) {
        const RaMDBody& b = *d.bodies[i];
        if (!RaFuzzPlainName(b.name) || !RaFuzzPlainName(b.parentName))
            return false;
        for (int k = 0; k < 3; ++k)
            if (!finite(b.translation[k]) || !finite(b.rotation[k]))
                return false;
    }
    for (int i = 0; i < d.materials.count; ++i) {
        const RaMDMaterial& m = *d.materials[i];
        if (!RaFuzzPlainName(m.name))
            return false;
        for (const RaMDColor* c : {&m.emission, &m.ambient, &m.diffuse, &m.specular})
            if (!finite(c->r) || !finite(c->g) || !finite(c->b))
                return false;
        if (!finite(m.shininess.value) || !finite(m.alpha.value))
            return false;
        for (int k = 0; k < m.textures.count; ++k)
            if (!RaFuzzPlainName(m.textures[k].name) || !RaFuzzPlainName(m.textures[k].alphaOverrideImage))
                return false;
    }
    for (int i = 0; i < d.sliderGroups.count; ++i) {
        const RaMDSliderGroup& g = *d.sliderGroups[i];
        if (!RaFuzzPlainName(g.name))
            return false;
        for (int k = 0; k < g.sliderNames.count; ++k)
            if (!RaFuzzPlainName(g.sliderNames[k]))
                return false;
    }
    for (int i = 0; i < d.vertices.count; ++i) {
        const RaMDVertices& v = *d.vertices[i];
        if (!RaFuzzPlainName(v.name))
            return false;
        for (int k = 0; k < v.coordinates.count; ++k)
            if (!finite(v.coordinates[k]))
                return false;
        for (RtDLListReadCursor c(v.flexEffects); c.isValid(); c.next()) {
            const RaMDFlexVEffects* f = RaListItem<RaMDFlexVEffects>(c);
            if (!RaFuzzPlainName(f->bodyName))
                return false;
            for (int k = 0; k < f->weights.count; ++k)
                if (!finite(f->weights[k].weight))
                    return false;
        }
        for (int b = 0; b < v.blendEffects.count; ++b)
            for (int k = 0; k < v.blendEffects[b]->vectors.count; ++k) {
                const RaMDBlendVEffects::Vector& x = v.blendEffects[b]->vectors[k];
                if (!finite(x.x) || !finite(x.y) || !finite(x.z))
                    return false;
            }
    }
    for (int i = 0; i < d.geometries.count; ++i) {
        const RaMDGeometry& g = *d.geometries[i];
        if (!RaFuzzPlainName(g.bodyName) || !RaFuzzPlainName(g.verticesName))
            return false;
        for (int k = 0; k < g.textureCoords.count; ++k)
            if (!finite(g.textureCoords[k].s) || !finite(g.textureCoords[k].t))
                return false;
        for (RtDLListReadCursor c(g.materialGroups); c.isValid(); c.next()) {
            const RaMDMaterialGroup* m = RaListItem<RaMDMaterialGroup>(c);
            // A group may leave its material out, and is then written with
            // an empty name that no material has.
            if (!RaFuzzPlainName(m->material) || (m->material.isNull() && !d.materialsExternal))
                return false;
            for (int k = 0; k < m->bones.count; ++k)
                if (!finite(m->bones[k].start) || !finite(m->bones[k].end))
                    return false;
        }
    }
    for (int i = 0; i < d.includes.count; ++i)
        if (!RaFuzzPlainName(d.includes[i]->fileName) || !RaFuzzPlainName(d.includes[i]->bodyNameSuffix))
            return false;
    return true;
}

std::string written(const RaModelData& d)
{
    std::ostringstream os;
    d.write(os);
    RT_FUZZ_CHECK(readOk());
    return os.str();
}

bool readData(RaModelData& d, const std::string& text)
{
    RtFuzzClearStatus();
    std::istringstream in(text);
    d.read(in, RtStr("/models"), false);
    return readOk();
}

// Written, read back and written again: the same text.
void roundTrip(const RaModelData& d)
{
    if (!plain(d))
        return;
    const std::string first = written(d);
    RaModelData back;
    RT_FUZZ_CHECK(readData(back, first));
    RT_FUZZ_CHECK(written(back) == first);
}

// Into a model and back: the data of the model must be a file the reader
// takes.
void convert(const RaModelData& d)
{
    RtFuzzClearStatus();
    RaModel model;
    d.convertToModel(model);
    if (!readOk())
        return;
    RaFuzzCheckModel(model);
    RtFuzzClearStatus();
    RaModelData again;
    again.convertFromModel(model, true);
    if (!readOk() || !plain(again))
        return;
    const std::string text = written(again);
    RaModelData back;
    RT_FUZZ_CHECK(readData(back, text));
    RtFuzzClearStatus();
    RaModel model2;
    back.convertToModel(model2);
    RT_FUZZ_CHECK(readOk());
    RaFuzzCheckModel(model2);
    RT_FUZZ_CHECK(model2.bodyCount() == model.bodyCount());
    RT_FUZZ_CHECK(model2.polygons.size() == model.polygons.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n=====\n");

    RaModelData d;
    if (!readData(d, input.substr(0, split))) {
        RtFuzzClearStatus();
        return 0;
    }
    roundTrip(d);
    convert(d);

    if (split != std::string::npos && split >= 1) {
        RaModelData sub;
        if (readData(sub, input.substr(split + 7))) {
            const int offset = static_cast<signed char>(input[split - 1]);
            RtFuzzClearStatus();
            RaMergeModelData(d, sub, offset, "_s");
            if (readOk()) {
                roundTrip(d);
                convert(d);
            }
        }
    }
    RtFuzzClearStatus();
    return 0;
}
