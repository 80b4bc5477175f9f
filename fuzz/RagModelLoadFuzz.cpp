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
    RT_FUZZ_CHECK(m.isValid());
    RT_FUZZ_CHECK(m.elementsValid());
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

    std::ostringstream out;
    model.writeModel(out);
    if (!loadOk()) {
        // Names no file can hold are refused by the writer.
        RtFuzzClearStatus();
        return 0;
    }
    const std::string text = out.str();
    std::istringstream again(text);
    RagModel back;
    back.readModel(again, RtStr("/models"));
    RT_FUZZ_CHECK(loadOk());
    checkTree(back);
    RT_FUZZ_CHECK(bodiesIn(back) == bodiesIn(model));
    RtFuzzClearStatus();
    return 0;
}
