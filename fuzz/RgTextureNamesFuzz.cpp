// Directory listings as texture sequences see them: the input's lines are
// the entry names, without slashes (no entry holds one) and backslashes (the path
// functions split there too, giving a name a directory part). They are
// sorted in natural order, whose answers must be antisymmetric, and grouped
// into cube faces, whose every name must come from six listed entries.
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz/RtFuzzSupport.h"
#include "graphics/RgTexture.h"
#include "graphics/RgTextureCache.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> names;
    std::string name;
    for (size_t i = 0; i <= size && names.size() < 256; ++i) {
        if (i == size || data[i] == '\n') {
            if (!name.empty())
                names.push_back(name.substr(0, 255));
            name.clear();
        } else if (data[i] != 0 && data[i] != '/' && data[i] != '\\') {
            name += char(data[i]);
        }
    }
    std::vector<struct dirent*> entries;
    for (const std::string& n : names) {
        auto* entry = static_cast<struct dirent*>(std::calloc(1, sizeof(struct dirent)));
        std::memcpy(entry->d_name, n.c_str(), n.size() + 1);
        entries.push_back(entry);
    }
    for (size_t i = 0; i + 1 < names.size(); ++i)
        RT_FUZZ_CHECK(sign(RgNaturalNameCompare(names[i].c_str(), names[i + 1].c_str())) ==
                      -sign(RgNaturalNameCompare(names[i + 1].c_str(), names[i].c_str())));
    if (!entries.empty())
        std::qsort(entries.data(), entries.size(), sizeof(struct dirent*),
                   [](const void* a, const void* b) {
                       auto* x = static_cast<const struct dirent**>(const_cast<void*>(a));
                       auto* y = static_cast<const struct dirent**>(const_cast<void*>(b));
                       return RgNaturalNameCompare(x, y);
                   });

    RgTextureCube cube;
    RtDArray<RtStr> groups = cube.imageFileNames(entries.data(), int(entries.size()));
    RT_FUZZ_CHECK(size_t(groups.count) * 6 <= entries.size());
    std::set<std::string> listed(names.begin(), names.end());
    for (int i = 0; i < groups.count; ++i)
        for (int face = 0; face < 6; ++face) {
            RtStr faceName = RgCubeFaceFileName(groups[i], face);
            RT_FUZZ_CHECK(!faceName.isNull() && listed.count(faceName.c_str()) == 1);
        }
    for (struct dirent* entry : entries)
        std::free(entry);
    RtFuzzClearStatus();
    return 0;
}
