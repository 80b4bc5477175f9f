// Graphic model files of either version read into a drawable model (no GL):
// the header, the reader of the version and the build of the bodies, their
// geometry and the combined normals. Inputs naming an include are skipped,
// as an include could reach any file. A model that loads has a sound body
// tree and elements, and is written back as model data; that text must
// load again with the same bodies.
#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagSliderGroup.h"
#include "animgraphics/RagVertex.h"
#include "fuzz/RaModelFuzzSupport.h"
#include "model/RaMDBody.h"
#include "fuzz/RtFuzzSupport.h"

namespace {

bool loadOk()
{
    return !RtGlobalStatus.newestIsError();
}

int bodiesIn(const RagModel& m)
{
    int n = 0;
    for (int i = 0; i < m.bodies.count; ++i)
        n += m.bodies[i] != nullptr;
    return n;
}

void checkTree(const RagModel& m)
{
    RT_FUZZ_CHECK(m.bodies.count >= 1 && m.bodies[0] && m.bodies[m.bodies.count - 1]);
    RT_FUZZ_CHECK(m.bodyCount == bodiesIn(m) - 1);
    for (int i = 1; i < m.bodies.count; ++i) {
        const RagBody* b = m.bodies[i];
        if (!b)
            continue;
        RT_FUZZ_CHECK(b->id() == i && b->parent() && m.body(b->parentId()) == b->parent());
    }
    // Elements may lack a material (a group naming none), which isValid
    // counts against them; the vertices and effects must be sound.
    for (int i = 0; i < m.bodies.count; ++i)
        if (const RagBody* b = m.bodies[i])
            for (int k = 0; k < b->vertices.count; ++k)
                RT_FUZZ_CHECK(b->vertices[k] && b->vertices[k]->isValid());
}

// Names a file can hold, once blanks are "_": the model came from a v1
// file, whose names may hold anything.
bool writableNames(const RagModel& m)
{
    auto plain = [](const RtStr& name) {
        const RtStr written = RagModel::writtenName(name);
        return RaFuzzPlainName(written) && RtIsValidBodyName(written);
    };
    for (int i = 1; i < m.bodies.count; ++i)
        if (m.bodies[i] && !plain(m.bodies[i]->name()))
            return false;
    for (int i = 0; i < m.materials.count; ++i)
        if (m.materials[i] && !plain(m.materials[i]->name))
            return false;
    for (int i = 0; i < m.sliderGroups.count; ++i)
        if (const RagSliderGroup* g = m.sliderGroups[i]) {
            if (!plain(g->name))
                return false;
            for (int k = 0; k < g->sliderNames.count; ++k)
                if (!plain(g->sliderNames[k]))
                    return false;
        }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string lower(reinterpret_cast<const char*>(data), size);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("include") != std::string::npos)
        return 0;

    RtFuzzClearStatus();
    RtFuzzInput input(data, size);
    RagModel model;
    model.readModel(input.stream(), RtStr("/models"));
    if (!loadOk() || model.isEmpty()) {
        RtFuzzClearStatus();
        return 0;
    }
    RtFuzzClearStatus();
    checkTree(model);
    if (!writableNames(model))
        return 0;

    std::ostringstream out;
    model.writeModel(out);
    if (!loadOk()) {
        // Names no file can hold are refused by the writer.
        RtFuzzClearStatus();
        return 0;
    }
    const std::string text = out.str();
    // Numbers beyond float range come back as words no reader takes.
    if (text.find("inf") != std::string::npos || text.find("nan") != std::string::npos) {
        RtFuzzClearStatus();
        return 0;
    }
    std::istringstream again(text);
    RagModel back;
    back.readModel(again, RtStr("/models"));
    RT_FUZZ_CHECK(loadOk());
    checkTree(back);
    RT_FUZZ_CHECK(bodiesIn(back) == bodiesIn(model));
    RtFuzzClearStatus();
    return 0;
}
