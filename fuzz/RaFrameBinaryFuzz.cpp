// Binary frame records: the first byte gives the number of system variables
// and the timecode flag, the second whether the record size claims more
// bytes than there are; the rest is the record. A decoded frame that
// encodes again must give the same record once more.
#include <sstream>
#include <string>

#include "fuzz/RtFuzzSupport.h"
#include "model/RaFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int numVars = data[0] & 0x3f;
    const bool withTimecode = (data[0] & 0x40) != 0;
    const int extra = data[1] & 0x80 ? int(data[1] & 0x7f) * 1000003 : 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    const int recordSize = int(bytes.size()) + extra;

    RtFuzzClearStatus();
    std::istringstream in(bytes);
    RaFrame frame;
    const bool ok = frame.decode(in, numVars, withTimecode, recordSize);
    RT_FUZZ_CHECK(ok == !RtGlobalStatus.newestIsError());
    RT_FUZZ_CHECK(!ok || extra == 0);
    RtFuzzClearStatus();
    if (!ok)
        return 0;
    RT_FUZZ_CHECK(frame.count == numVars);
    RT_FUZZ_CHECK(frame.id >= RaFrame::MinId && frame.id <= RaFrame::MaxId);

    std::ostringstream first;
    if (!frame.encode(first, recordSize, withTimecode)) {
        RT_FUZZ_CHECK(first.fail() && first.str().empty());
        return 0;
    }
    const std::string record = first.str();
    RT_FUZZ_CHECK(record.size() == size_t(recordSize));

    std::istringstream again(record);
    RaFrame back;
    RT_FUZZ_CHECK(back.decode(again, numVars, withTimecode, recordSize));
    std::ostringstream second;
    RT_FUZZ_CHECK(back.encode(second, recordSize, withTimecode));
    // Timecode bytes are packed without range checks, so only a timecode
    // whose parts lie in range comes back as it went.
    RtTimecodeParts parts;
    RtUnpackTimecode(frame.masterTimecode, parts);
    if (frame.noMaster || (parts.isValid() && parts.rate >= 0 && parts.rate <= 157))
        RT_FUZZ_CHECK(second.str() == record);
    RtFuzzClearStatus();
    return 0;
}
