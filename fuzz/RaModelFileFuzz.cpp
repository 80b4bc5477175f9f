// v1 graphic model file: an arbitrary stream checked as a header and read
// as records. A model that reads without error is checked for a consistent
// body tree and element lists, copied, written and read back: the first
// pass may round numbers to six decimals and drop what the readers drop,
// after that the text stays the same.
#include <string>

#include "base/RtSStream.h"
#include "fuzz/RaModelFuzzSupport.h"
#include "model/RaModel.h"

namespace {

bool readOk() { return !RtGlobalStatus.newestIsError(); }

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
    RaFuzzCheckModel(m);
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
    RaFuzzCheckModel(model);

    const RaModel copy(model);
    RaFuzzCheckModel(copy);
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
