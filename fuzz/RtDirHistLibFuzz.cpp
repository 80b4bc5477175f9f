// Directory history file: an arbitrary stream read into a history of its
// own; the contexts are listed, written, read back and written again.
#include <string>

#include "base/RtDirHistLib.h"
#include "base/RtSStream.h"
#include "fuzz/RtFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtFuzzInput input(data, size);
    {
        RtDirHistLib history;
        bool ok = history.read(input.stream());
        RT_FUZZ_CHECK(ok == !RtGlobalStatus.newestIsError());
        RtFuzzClearStatus();

        RtList<RtStr> entries;
        history.getEntries("Default", entries);

        // What the writer puts out reads back and is written again unchanged
        // (names and entries the file cannot hold are left out), unless an
        // entry holds a $NAME reference: reading expands it again, as it
        // should.
        RtOSStream os;
        RT_FUZZ_CHECK(history.write(os));
        std::string text(os.c_str());
        RtISStream in(text.c_str());
        RtDirHistLib back;
        RT_FUZZ_CHECK(back.read(in));
        RtOSStream again;
        RT_FUZZ_CHECK(back.write(again));
        if (text.find('$') == std::string::npos)
            RT_FUZZ_CHECK(text == again.c_str());
        entries.deleteAll();

        history.addEntry("Default", "/a/");
        history.addEntry("Default", "$HOME/x");
        RT_FUZZ_CHECK(history.hasEntry("Default", "$HOME/x"));
    }
    RtFuzzClearStatus();
    return 0;
}
