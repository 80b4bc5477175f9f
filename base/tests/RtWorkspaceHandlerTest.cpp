/*
 * Checks that a workspace switch changes the data directory, exports it to the environment and
 * tells registered clients in the order they were added. Recorders append to one log per test,
 * compared as a whole, so a wrong order, a repeated call or a missing one all fail. The data
 * directory outlives each handler, so tests that check the previous one set it first.
 */
#include "base/RtWorkspaceHandler.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtAppDirs.h"
#include "base/tests/RtTestSupport.h"

namespace {

std::string env(const char* name)
{
    const char* v = getenv(name);
    // An unset variable gets a visible marker, since building a std::string from null is
    // undefined.
    return v ? v : "<unset>";
}

struct Recorder : RtWorkspaceHandler::Client {
    Recorder(const char* n, std::vector<std::string>& l) : name(n), log(l) {}
    void workspaceChanged(const RtStr& previous) override
    {
        // Reading the directory inside the call shows that the new one is already in place when
        // clients hear of the switch. Logging comes before onChange, so a client that removes
        // itself still leaves its entry.
        log.push_back(name + ":" + RtTest::show(previous) + ">" + RtTest::show(RtAppDataDir()));
        if (onChange)
            onChange();
    }
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> onChange;
};

TEST(RtWorkspaceHandlerTest, ClientsAreToldThePreviousDirectoryInOrder)
{
    RtAppSetDataDir("/ws/first");
    std::vector<std::string> log;
    Recorder a("a", log), b("b", log), c("c", log), d("d", log);
    RtWorkspaceHandler h;
    h.addClient(&b);
    h.addClient(&a);
    h.addClient(&b);  // already there
    h.addClient(&c);
    h.removeClient(&d);  // never added
    EXPECT_EQ(3, h.clientCount());

    h.setWorkspace("/ws/second");
    EXPECT_EQ((std::vector<std::string>{"b:/ws/first/>/ws/second/", "a:/ws/first/>/ws/second/",
                                        "c:/ws/first/>/ws/second/"}),
              log);

    log.clear();
    h.removeClient(&a);
    EXPECT_FALSE(h.hasClient(&a));
    h.setWorkspace("/ws/third/");
    EXPECT_EQ((std::vector<std::string>{"b:/ws/second/>/ws/third/", "c:/ws/second/>/ws/third/"}), log);
    EXPECT_EQ("/ws/third/", RtTest::show(RtAppDataDir()));
}

TEST(RtWorkspaceHandlerTest, SwitchWithoutClientsStillStoresAndExports)
{
    RtWorkspaceHandler h;
    h.setWorkspace("/ws/alone");
    EXPECT_EQ("/ws/alone/", RtTest::show(RtAppDataDir()));
    // The exported value keeps the path as given, while RtAppDataDir() ends it with a slash.
    EXPECT_EQ("/ws/alone", env("RYN_DATA_DIR"));
    EXPECT_EQ("/ws/alone", env("VX_DATA_DIR"));
    EXPECT_EQ("/ws/alone", env("KORVO_DATA_DIR"));
}

// A client may unregister itself or others from its call; those that left
// are not called any more, and one added meanwhile waits for the next switch.
TEST(RtWorkspaceHandlerTest, ClientsLeavingDuringTheSwitch)
{
    RtAppSetDataDir("/ws/one");
    std::vector<std::string> log;
    RtWorkspaceHandler h;
    Recorder a("a", log), c("c", log), late("late", log);
    Recorder* b = new Recorder("b", log);
    a.onChange = [&] {
        h.removeClient(&a);
        // b must leave the handler before it is deleted, or the handler would keep a dangling
        // pointer.
        h.removeClient(b);
        delete b;  // gone for good
        h.addClient(&late);
    };
    h.addClient(&a);
    h.addClient(b);
    h.addClient(&c);
    h.setWorkspace("/ws/two");
    EXPECT_EQ((std::vector<std::string>{"a:/ws/one/>/ws/two/", "c:/ws/one/>/ws/two/"}), log);

    log.clear();
    h.setWorkspace("/ws/three");
    EXPECT_EQ((std::vector<std::string>{"c:/ws/two/>/ws/three/", "late:/ws/two/>/ws/three/"}), log);
}

}  // namespace
