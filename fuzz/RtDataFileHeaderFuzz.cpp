// Data-file header check on arbitrary input, for two program versions, and
// the body after an accepted header read to its end.
#include <string>

#include "base/RtDataFileHeader.h"
#include "fuzz/RtFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const RtStr id("Ryn Test Data File");
    RtFuzzInput input(data, size);
    RtStatus status;

    for (float version : {1.0f, 2.5f}) {
        std::istream& in = input.stream();
        RtReadDataFileHeader(in, id, &status, version);
        if (!status.newestIsError()) {
            RT_FUZZ_CHECK(!status.hasRecords());
            std::string rest;
            std::getline(in, rest, '\0');
        }
        RtFuzzClearStatus(&status);
    }

    // A null chain means the process-wide one.
    RtReadDataFileHeader(input.stream(), id, nullptr, 1.0f);
    RtFuzzClearStatus(&status);
    return 0;
}
