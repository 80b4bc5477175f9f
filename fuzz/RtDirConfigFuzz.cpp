// Directory configuration file: arbitrary bytes read from a stream and, as
// the file dialog does it, loaded from the private directory; the names are
// queried, written, read back and written again.
#include <iostream>
#include <sstream>
#include <string>

#include "base/RtDirConfig.h"
#include "base/RtSStream.h"
#include "fuzz/RtFuzzSupport.h"

namespace {

// load and save print what they record; that goes nowhere here.
struct QuietErrors {
    QuietErrors() : saved(std::cerr.rdbuf(sink.rdbuf())) {}
    ~QuietErrors() { std::cerr.rdbuf(saved); }
    std::ostringstream sink;
    std::streambuf* saved;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtFuzzInput input(data, size);
    QuietErrors quiet;
    {
        RtDirConfig config;
        bool ok = config.read(input.stream());
        RT_FUZZ_CHECK(ok == !RtGlobalStatus.newestIsError());
        RtFuzzClearStatus();
        for (RtDLListReadCursor c(config.hiddenNames()); c.isValid(); c.next())
            RT_FUZZ_CHECK(config.isHidden(*static_cast<const RtStr*>(c.data())));

        // The writer leaves out what the file cannot hold, so what it puts
        // out reads back and is written again unchanged.
        RtOSStream os;
        RT_FUZZ_CHECK(config.write(os));
        std::string text(os.c_str());
        RtISStream in(text.c_str());
        RtDirConfig back;
        RT_FUZZ_CHECK(back.read(in));
        RtOSStream again;
        RT_FUZZ_CHECK(back.write(again));
        RT_FUZZ_CHECK(text == again.c_str());
        RtFuzzClearStatus();

        const RtStr dir(RtFuzzTempDir().c_str());
        RtFuzzWriteFile(".korvo_dir_config", data, size);
        RtDirConfig loaded;
        loaded.load(dir);
        loaded.setHidden("/x/a.txt", true);
        loaded.setHidden("a.txt", false);
        quiet.sink.str("");
    }
    RtFuzzClearStatus();
    return 0;
}
