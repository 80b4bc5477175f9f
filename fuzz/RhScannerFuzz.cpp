// Sectioned keyword scanner: the whole tree of an arbitrary keyword text is
// walked, every value taken through each typed getter and every section
// entered, parsed and checked for unknown values.
#include <vector>

#include "calib/RhScanner.h"
#include "fuzz/RtFuzzSupport.h"

namespace {

int records()
{
    int n = 0;
    for (const RtStatusRecord* r = RtGlobalStatus.newest(); r; r = r->older())
        ++n;
    return n;
}

// pathOf joins with "." only below a non-empty path, so after an empty tag
// the two spellings of a path part ways; compare them only without one.
void walk(RhScanner& s, RtStatus* status, bool emptyTagAbove)
{
    RhScanner::Value* section = s.currentSection();
    if (!section)
        return;
    std::vector<RtStr> names;
    for (const auto& child : section->children)
        names.push_back(child.first);

    for (const RtStr& name : names) {
        RT_FUZZ_CHECK(s.has(name));
        int n = s.count(name);
        RT_FUZZ_CHECK(n > 0);

        RtStr text;
        long l;
        double d;
        bool b;
        s.getText(name, text, status);
        s.getLong(name, &l, status);
        s.getDouble(name, &d, status);
        s.getBool(name, &b, status);
        if (s.enter(name, status))
            s.leave();

        for (int i = 0; i < n; ++i) {
            RtStr expected = s.pathOf(name);
            RT_FUZZ_CHECK(s.enterAt(name, i));
            RT_FUZZ_CHECK(RhScanner::nameOf(section, s.top()) == name);
            bool emptyTag = emptyTagAbove || name.length() == 0;
            if (!emptyTag)
                RT_FUZZ_CHECK(s.path() == expected);
            if (s.topIsSingle()) {
                RT_FUZZ_CHECK(s.takeValue(status));
                s.checkExtraCharacters(status);
                RT_FUZZ_CHECK(!s.requireSection());
            } else {
                RT_FUZZ_CHECK(!s.takeValue(status));
                if (s.requireSection())
                    walk(s, status, emptyTag);
            }
            s.leave();
        }
    }
    // Every value was entered above: none is unknown.
    int before = records();
    s.reportUnknownValues();
    RT_FUZZ_CHECK(records() == before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtFuzzInput input(data, size);
    RtStatus status;
    {
        RhScanner s(input.stream());
        walk(s, &status, false);
        RT_FUZZ_CHECK(s.top() == s.currentSection() || s.currentSection() == nullptr);
        s.leave();  // the root is never left
        RT_FUZZ_CHECK(s.path().isNull() || s.path().length() == 0);
    }
    RtFuzzClearStatus(&status);
    return 0;
}
