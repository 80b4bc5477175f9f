// Graphic scaling files. The input is read as a scaling set without
// resolving its includes (their names could reach any file); a set that
// reads is written, and the written file must read back to the same bodies
// and write the same text again. When the input holds a line "=====", the
// text after it is read as a second set and combined with the first under
// the offset that the byte before the line gives.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/RtFuzzSupport.h"
#include "model/RaBodyScaling.h"
#include "model/RaModel.h"
#include "model/RaOwnedList.h"

namespace {

bool plainName(const RtStr& s)
{
    if (s.isNull() || s.length() == 0 || s[0] == ' ' || s[0] == '\t' || s[s.length() - 1] == ' ' ||
        s[s.length() - 1] == '\t')
        return false;
    for (const char* p = s.c_str(); *p; ++p)
        if (*p == '{' || *p == '}' || *p == '#' || *p == '\\' || *p == '\n' || *p == '\r' || *p == '$')
            return false;
    return true;
}

bool finite(const RtPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Writing can give every number and name back as it was, to six decimals.
bool roundTrips(const RaBodyScalingSet& set)
{
    for (int i = 0; i < set.scalings.count; ++i)
        if (const RaBodyScaling* s = set.scalings[i]) {
            if (!finite(s->scalingVector) || !finite(s->otoCorrection))
                return false;
            for (int r = 0; r < 3; ++r)
                if (!finite(RtPoint(s->rotation(r, 0), s->rotation(r, 1), s->rotation(r, 2))))
                    return false;
        }
    for (RtDLListReadCursor c(set.includes); c.isValid(); c.next())
        if (!plainName(RaListItem<RaScalingInclude>(c)->fileName))
            return false;
    return true;
}

void checkConsistent(const RaBodyScalingSet& set)
{
    RT_FUZZ_CHECK(set.scalings.count <= RaModel::MaxBodyId + 51);
    for (int i = 0; i < set.scalings.count; ++i)
        if (const RaBodyScaling* s = set.scalings[i]) {
            RT_FUZZ_CHECK(s->bodyId == i);
            RT_FUZZ_CHECK(s->childBodyIds.count == 0);
        }
}

std::string written(const RaBodyScalingSet& set)
{
    std::ostringstream os;
    set.write(os);
    RT_FUZZ_CHECK(!os.fail());
    return os.str();
}

bool readSet(RaBodyScalingSet& set, const std::string& text)
{
    RtFuzzClearStatus();
    std::istringstream in(text);
    set.read(in, false);
    return !RtGlobalStatus.newestIsError();
}

std::vector<int> idsOf(const RaBodyScalingSet& set)
{
    std::vector<int> ids;
    for (int i = 0; i < set.scalings.count; ++i)
        if (set.scalings[i])
            ids.push_back(i);
    return ids;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n=====\n");

    RaBodyScalingSet set;
    const bool ok = readSet(set, input.substr(0, split));
    checkConsistent(set);
    if (!ok) {
        RtFuzzClearStatus();
        return 0;
    }

    if (roundTrips(set)) {
        const std::string first = written(set);
        RaBodyScalingSet back;
        RT_FUZZ_CHECK(readSet(back, first));
        RT_FUZZ_CHECK(idsOf(back) == idsOf(set));
        RT_FUZZ_CHECK(back.includes.length() == set.includes.length());
        // Rows that were just short of unit length may be normalised once
        // more; after that the text stays as it is.
        const std::string second = written(back);
        RaBodyScalingSet again;
        RT_FUZZ_CHECK(readSet(again, second));
        RT_FUZZ_CHECK(written(again) == second);
    }

    if (split != std::string::npos && split >= 1) {
        RaBodyScalingSet other;
        if (readSet(other, input.substr(split + 7))) {
            const int offset = static_cast<signed char>(input[split - 1]);
            RtFuzzClearStatus();
            RaBodyScalingSet combined;
            combined.combine(set, other, offset);
            checkConsistent(combined);
            set.combine(set, set, -1);
            checkConsistent(set);
        }
    }
    RtFuzzClearStatus();
    return 0;
}
