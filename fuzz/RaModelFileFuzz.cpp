// v1 graphic model file: an arbitrary stream checked as a header and read
// as records. A model that reads without error is checked for a consistent
// body tree and element lists, copied, written and read back: the first
// pass may round numbers to six decimals and drop what the readers drop,
// after that the text stays the same.
#include <string>

#include "base/RtSStream.h"
#include "fuzz/RtFuzzSupport.h"
#include "model/RaBone.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaLine.h"
#include "model/RaModel.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

namespace {

bool readOk() { return !RtGlobalStatus.newestIsError(); }

// Each element of the vector sits in the list of its body, and the body
// lists hold nothing else.
template <class T>
void checkElements(const RaModel& m, const std::vector<T*>& all, RaBodyElementList<T> RaBody::*list)
{
    size_t named = 0;
    for (int i = 0; i < m.bodies.count; ++i) {
        if (!m.bodies[i])
            continue;
        const RaBodyElementList<T>& l = m.bodies[i]->*list;
        RT_FUZZ_CHECK(l.reserved() == l.count);
        for (const T* e : l)
            RT_FUZZ_CHECK(e && e->bodyId == i);
        named += size_t(l.count);
    }
    RT_FUZZ_CHECK(named == all.size());
    for (const T* e : all)
        RT_FUZZ_CHECK(e && e->bodyId >= 0 && e->bodyId < m.bodies.count && m.bodies[e->bodyId]);
}

void checkModel(const RaModel& m)
{
    RT_FUZZ_CHECK(m.bodies.count >= 1 && m.bodies[0] && m.bodies[0]->id() == 0);
    RT_FUZZ_CHECK(m.bodies[m.bodies.count - 1]);
    for (int i = 1; i < m.bodies.count; ++i) {
        const RaBody* b = m.bodies[i];
        if (!b)
            continue;
        RT_FUZZ_CHECK(b->id() == i);
        RT_FUZZ_CHECK(b->parent() && b->parent()->id() == b->parentId());
        RT_FUZZ_CHECK(b->isDescendantOf(m.bodies[0]));
        RT_FUZZ_CHECK(!b->isDescendantOf(b));
    }
    checkElements(m, m.polygons, &RaBody::polygons);
    checkElements(m, m.texturedPolygons, &RaBody::texturedPolygons);
    checkElements(m, m.flexiblePolygons, &RaBody::flexiblePolygons);
    checkElements(m, m.tMeshes, &RaBody::tMeshes);
    checkElements(m, m.texturedTMeshes, &RaBody::texturedTMeshes);
    checkElements(m, m.bones, &RaBody::bones);
}

std::string textOf(const RaModel& m)
{
    RtOSStream os;
    m.write(os);
    RT_FUZZ_CHECK(readOk());
    return std::string(os.c_str(), size_t(os.length()));
}

// Reads a written text again; it must read without error.
void readBack(RaModel& m, const std::string& text)
{
    RtISStream in(text.c_str());
    float version = 0;
    RT_FUZZ_CHECK(RaModel::checkHeader(in, &version));
    m.fileVersion = version;
    m.readRecords(in);
    RT_FUZZ_CHECK(readOk());
    checkModel(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtFuzzInput input(data, size);
    std::istream& in = input.stream();
    float version = 0;
    RaModel model;
    if (RaModel::checkHeader(in, &version)) {
        model.fileVersion = version;
        model.readRecords(in);
    }
    if (!readOk() || model.isEmpty()) {
        RtFuzzClearStatus();
        return 0;
    }
    RtFuzzClearStatus();
    checkModel(model);

    const RaModel copy(model);
    checkModel(copy);
    const std::string first = textOf(model);
    RT_FUZZ_CHECK(textOf(copy) == first);
    // Numbers beyond float range come back as words no reader takes.
    if (first.find("inf") == std::string::npos && first.find("nan") == std::string::npos) {
        RaModel second;
        readBack(second, first);
        const std::string text = textOf(second);
        RaModel third;
        readBack(third, text);
        RT_FUZZ_CHECK(textOf(third) == text);
    }
    RtFuzzClearStatus();
    return 0;
}
