// Graphic mapping files. The input is read as a mapping without resolving
// its includes (their names could reach any file); what reads back is
// written, and the written file must read back and write the same text.
// When the input holds a line "=====", the text after it is read as a
// second mapping and merged into the first with the offsets that the two
// bytes before the line give, so merging is fuzzed without files.
#include <cmath>
#include <sstream>
#include <string>

#include "fuzz/RtFuzzSupport.h"
#include "model/RaMapping.h"
#include "model/RaOwnedList.h"

namespace {

bool plainName(const RtStr& s)
{
    for (const char* p = s.isNull() ? "" : s.c_str(); *p; ++p)
        if (*p == '{' || *p == '}' || *p == '#' || *p == '\\' || *p == '\n')
            return false;
    return true;
}

// Writing can round every number and name back as it was.
bool roundTrips(const RaMapping& m)
{
    for (RtDLListReadCursor c(m.bodyMaps); c.isValid(); c.next()) {
        const RaUnlockedBodyMap& map = *RaListItem<RaUnlockedBodyMap>(c);
        for (int i = 0; i < map.count; ++i)
            if (const RaSysVarComb* comb = map[i]->sysVarComb()) {
                if (!std::isfinite(comb->constant))
                    return false;
                for (int k = 0; k < comb->numTerms(); ++k)
                    if (!std::isfinite(comb->coefficients[k]))
                        return false;
            }
    }
    for (const RaBlendEffectMap& b : m.blendEffectMaps) {
        if (!plainName(b.sliderGroup))
            return false;
        for (const RaSliderSysVar& s : b.sliders)
            if (!plainName(s.slider))
                return false;
    }
    for (RtDLListReadCursor c(m.includes); c.isValid(); c.next()) {
        const RtStr& name = RaListItem<RaMappingInclude>(c)->fileName;
        if (!plainName(name) || name.find("$"))
            return false;
    }
    return true;
}

std::string written(const RaMapping& m)
{
    std::ostringstream os;
    m.write(os);
    RT_FUZZ_CHECK(!os.fail());
    return os.str();
}

void checkConsistent(const RaMapping& m)
{
    int most = 0;
    for (RtDLListReadCursor c(m.bodyMaps); c.isValid(); c.next()) {
        const RaUnlockedBodyMap* map = RaListItem<RaUnlockedBodyMap>(c);
        RT_FUZZ_CHECK(map->bodyId >= 0 && map->bodyId <= RaMapping::MaxBodyId);
        RT_FUZZ_CHECK(map->bodyId < m.bodyMapsById.count && m.bodyMapsById[map->bodyId] == map);
        RT_FUZZ_CHECK(map->count == 6);
        RtDArray<int> ids;
        map->allSysVars(ids);
        for (int i = 0; i < ids.count; ++i)
            most = ids[i] > most ? ids[i] : most;
    }
    for (const RaBlendEffectMap& b : m.blendEffectMaps)
        for (const RaSliderSysVar& s : b.sliders)
            most = s.sysVar > most ? s.sysVar : most;
    RT_FUZZ_CHECK(m.numSysVars == most);
}

bool readMapping(RaMapping& m, const std::string& text)
{
    RtFuzzClearStatus();
    std::istringstream in(text);
    const bool ok = m.read(in, false);
    RT_FUZZ_CHECK(ok == !RtGlobalStatus.newestIsError());
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n=====\n");
    const std::string text = input.substr(0, split);

    RaMapping m;
    if (!readMapping(m, text)) {
        RtFuzzClearStatus();
        return 0;
    }
    checkConsistent(m);

    if (roundTrips(m)) {
        const std::string first = written(m);
        RaMapping back;
        RT_FUZZ_CHECK(readMapping(back, first));
        RT_FUZZ_CHECK(written(back) == first);
    }

    if (split != std::string::npos && split >= 2) {
        RaMapping sub;
        if (readMapping(sub, input.substr(split + 7))) {
            const int bodyOffset = static_cast<signed char>(input[split - 2]);
            const int varOffset = static_cast<signed char>(input[split - 1]);
            RtFuzzClearStatus();
            m.merge(sub, bodyOffset, varOffset);
            if (!RtGlobalStatus.newestIsError())
                checkConsistent(m);
        }
    }
    RtFuzzClearStatus();
    return 0;
}
