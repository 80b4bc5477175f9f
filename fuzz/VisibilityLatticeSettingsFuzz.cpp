// Visibility lattice settings file: arbitrary bytes read from a file of the
// private directory and from a stream, which must agree. Accepted settings
// keep their division counts within the window's limit, are written and
// read back, and the second writing gives the same text as the first; now
// and then through a file.
#include <sstream>
#include <string>

#include "base/RtStatus.h"
#include "fuzz/RtFuzzSupport.h"
#include "viewer/VisibilityLatticeSettings.h"

namespace {

std::string written(const VisibilityLatticeSettings& s)
{
    std::ostringstream os;
    WriteVisibilityLatticeSettings(os, s);
    return os.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = RtFuzzWriteFile("in.vls", data, size);
    RtStatus local;
    const RtNullable<VisibilityLatticeSettings> fromFile = ReadVisibilityLatticeSettingsFile(path.c_str(), &local);
    RT_FUZZ_CHECK(fromFile.isSet() == !local.newestIsError());
    RtFuzzClearStatus(&local);

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const RtNullable<VisibilityLatticeSettings> fromStream = ReadVisibilityLatticeSettings(in, &RtGlobalStatus);
    RT_FUZZ_CHECK(fromStream.isSet() == fromFile.isSet());
    RtFuzzClearStatus();
    if (!fromFile)
        return 0;
    const VisibilityLatticeSettings& s = *fromFile;
    RT_FUZZ_CHECK(s == *fromStream);
    RT_FUZZ_CHECK(s.divsX <= VisibilityLatticeMaxDivisions && s.divsY <= VisibilityLatticeMaxDivisions &&
                  s.divsZ <= VisibilityLatticeMaxDivisions);

    // Six digits are written: the values read back write the same text.
    const std::string text = written(s);
    std::istringstream again(text);
    const RtNullable<VisibilityLatticeSettings> back = ReadVisibilityLatticeSettings(again, &RtGlobalStatus);
    RT_FUZZ_CHECK(back.isSet() && !RtGlobalStatus.hasRecords());
    RT_FUZZ_CHECK(written(*back) == text);
    // The file writer syncs: only now and then, to keep the runs fast.
    if (size % 32 == 0) {
        const std::string out = RtFuzzTempDir() + "/out.vls";
        WriteVisibilityLatticeSettingsFile(s, out.c_str(), &RtGlobalStatus);
        RT_FUZZ_CHECK(!RtGlobalStatus.hasRecords());
        const RtNullable<VisibilityLatticeSettings> fromOut =
            ReadVisibilityLatticeSettingsFile(out.c_str(), &RtGlobalStatus);
        RT_FUZZ_CHECK(fromOut.isSet() && !RtGlobalStatus.hasRecords() && *fromOut == *back);
    }
    RtFuzzClearStatus();
    return 0;
}
