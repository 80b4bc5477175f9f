// Short-cut file: arbitrary bytes loaded into a table of a few functions;
// what a load gives is saved, read back and saved again unchanged.
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <X11/keysym.h>

#include "fuzz/RtFuzzSupport.h"
#include "motif/widgets/RwShortCutManager.h"

namespace {

void resetTable()
{
    while (!RwShortCutManager::functions().empty()) {
        const RwWidgetShortCut& f = RwShortCutManager::functions().front();
        RwShortCutManager::removeFunction(f.name, f.keep);
    }
    RwShortCutManager::addFunction("Translate", XK_T, 0);
    RwShortCutManager::addFunction("Redo", XK_Z, ShiftMask | ControlMask);
    RwShortCutManager::addAlias("Move", "Translate");
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file names a letter by its capital, so "t" reads back as "T".
std::vector<std::string> keys()
{
    std::vector<std::string> out;
    for (const RwWidgetShortCut& f : RwShortCutManager::functions()) {
        const KeySym key = (f.key >= 'a' && f.key <= 'z') ? f.key - 'a' + 'A' : f.key;
        out.push_back(std::string(f.name.c_str()) + "|" + (f.none ? "-" : std::to_string(key)) +
                      "|" + std::to_string(f.modifiers));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    resetTable();
    const std::vector<std::string> before = keys();
    const std::string path = RtFuzzWriteFile("keys.sc", data, size);
    RwShortCutManager::isValidFile(path.c_str());
    RtFuzzClearStatus();
    RwShortCutManager::load(path.c_str());
    const bool failed = RtGlobalStatus.newestIsError();
    RtFuzzClearStatus();
    if (failed) {
        RT_FUZZ_CHECK(keys() == before);
        return 0;
    }
    // Every key a load accepts can be shown and written, and every name is
    // found where it first stands.
    std::set<std::string> seen;
    const std::vector<RwWidgetShortCut>& functions = RwShortCutManager::functions();
    for (size_t i = 0; i < functions.size(); ++i) {
        const RwWidgetShortCut& f = functions[i];
        if (!f.none)
            RT_FUZZ_CHECK(!RwShortCutManager::displayText(f).isNull());
        if (seen.insert(f.name.c_str()).second)
            RT_FUZZ_CHECK(RwShortCutManager::positionOf(f.name) == long(i));
    }
    const std::vector<std::string> loaded = keys();
    const std::string saved = RtFuzzTempDir() + "/saved.sc";
    RwShortCutManager::save(saved.c_str());
    RT_FUZZ_CHECK(!RtGlobalStatus.newestIsError());
    const std::string text = readFile(saved);
    RwShortCutManager::load(saved.c_str());
    RT_FUZZ_CHECK(!RtGlobalStatus.newestIsError());
    RT_FUZZ_CHECK(keys() == loaded);
    RwShortCutManager::save(saved.c_str());
    RT_FUZZ_CHECK(readFile(saved) == text);
    RtFuzzClearStatus();
    return 0;
}
