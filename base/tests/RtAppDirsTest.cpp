/*
 * Checks how the application directories are chosen, exported and reset, how $NAME references are
 * expanded and collapsed, and where Tcl scripts are searched. Most tests pass a map as the
 * environment and hand the start-up values to the RtAppDirs constructor, so the variables of the
 * real process do not matter. Values captured when a process starts need a new process: runChild
 * executes this same binary with a chosen environment, ChildReport prints the answers there as
 * name=value lines, and the last test searches that output for the lines it expects.
 */
#include "base/RtAppDirs.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"

namespace {

using RtTest::show;

// An environment in a map, counting the changes made through it.
class MapEnv : public RtAbstractEnv {
public:
    MapEnv() = default;
    MapEnv(std::initializer_list<std::pair<const std::string, std::string>> values) : vars(values) {}

    // Gives null for an unset name and a fresh strdup copy otherwise, so an empty value stays
    // distinct from an unset one and the map cannot be altered through the result.
    char* get(const char* name) override
    {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : strdup(it->second.c_str());
    }
    int set(const char* name, const char* value) override
    {
        // Each call counts, even one that stores the value already present, so a repeated export
        // shows up in changes.
        vars[name] = value;
        ++changes;
        return 0;
    }
    int unset(const char* name) override
    {
        vars.erase(name);
        ++changes;
        return 0;
    }
    std::string value(const char* name) const
    {
        auto it = vars.find(name);
        return it == vars.end() ? "<unset>" : it->second;
    }

    // Public so that a test can alter a variable directly, as another part of a program would,
    // without moving the count.
    std::map<std::string, std::string> vars;
    int changes = 0;
};

// A null string means that the variable was absent at start. It differs from "", which counts as
// given and yields the directory "/".
const RtStr kUnset;

// KORVO_DIR is expected to win over the other variables, and the older product mode to put VX_DIR
// ahead of RYN_DIR. With none of them the base lies below HOME: "/home/ann" gives
// "/home/ann/Documents/korvo/", and a missing HOME gives "/Documents/korvo/".
TEST(RtAppDirsTest, BaseDirectoryComesFromTheFirstVariableOrHome)
{
    struct Case {
        MapEnv env;
        bool older;
        const char* base;
    };
    Case cases[] = {
        {{{"HOME", "/home/ann/"}}, false, "/home/ann/Documents/korvo/"},
        {{{"HOME", "/home/ann"}}, false, "/home/ann/Documents/korvo/"},
        {{}, false, "/Documents/korvo/"},
        {{{"KORVO_DIR", "/k"}, {"RYN_DIR", "/r"}, {"HOME", "/h"}}, false, "/k/"},
        {{{"RYN_DIR", "/opt/r"}}, false, "/opt/r/"},
        {{{"VX_DIR", "/v"}, {"RYN_DIR", "/r"}}, false, "/r/"},
        {{{"VX_DIR", "/v"}, {"RYN_DIR", "/r"}}, true, "/v/"},
        {{{"VX_DIR", "/v"}, {"KORVO_DIR", "/k/"}}, true, "/k/"},
        {{{"KORVO_DIR", ""}}, false, "/"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.base);
        RtAppDirs dirs(&c.env, kUnset, kUnset, kUnset);
        dirs.setOlderProductMode(c.older);
        EXPECT_EQ(c.base, show(dirs.baseDir()));
        EXPECT_TRUE(dirs.hasBaseDir());
        // The base ends in exactly one slash whether or not the variable did, so callers can
        // append a relative name directly.
        EXPECT_EQ(c.base + std::string("bin/"), show(dirs.baseDir() + "bin/"));
    }

    MapEnv env{{"KORVO_DIR", "/k"}};
    RtAppDirs dirs(&env, kUnset, kUnset, kUnset);
    dirs.setBaseDir("/set");
    // Changed after setBaseDir to show that an explicit base is kept over the variable.
    env.vars["KORVO_DIR"] = "/other";
    EXPECT_EQ("/set/", show(dirs.baseDir()));
    EXPECT_STREQ("/set/", dirs.baseDirText());
}

// The KORVO start value goes before the RYN one. With neither, the default is built below the base
// directory and exported to three variables, without the trailing slash that dataDir itself
// returns.
TEST(RtAppDirsTest, DataDirectoryIsTheStartupValueOrAnExportedDefault)
{
    struct Case {
        const char* name;
        RtStr startKorvo;
        RtStr startRyn;
        const char* data;
        bool exported;
    };
    const Case cases[] = {
        {"KORVO_DATA_DIR", "/d", "/r", "/d/", false},
        {"RYN_DATA_DIR", kUnset, "/r", "/r/", false},
        {"empty", "", kUnset, "/", false},
        {"neither", kUnset, kUnset, "/opt/r/workspace/default/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapEnv env{{"RYN_DIR", "/opt/r"}};
        RtAppDirs dirs(&env, c.startKorvo, c.startRyn, kUnset);
        // Checked before the first dataDir call, because that call fills in the default and makes
        // hasDataDir true from then on.
        EXPECT_EQ(!c.startKorvo.isNull() || !c.startRyn.isNull(), dirs.hasDataDir());
        EXPECT_EQ(c.data, show(dirs.dataDir()));
        // Asked a second time to show that the answer is kept; a second export would raise the
        // count below from 3 to 6.
        EXPECT_EQ(c.data, show(dirs.dataDir()));
        EXPECT_TRUE(dirs.hasDataDir());
        if (c.exported) {
            for (const char* var : {"RYN_DATA_DIR", "KORVO_DATA_DIR", "VX_DATA_DIR"})
                EXPECT_EQ("/opt/r/workspace/default", env.value(var)) << var;
            EXPECT_EQ(3, env.changes);
        } else {
            // A value that came from the environment is used as it is and not written back to the
            // other variables.
            EXPECT_EQ(0, env.changes);
        }
    }
}

TEST(RtAppDirsTest, SetReplaceAndResetTheDataDirectory)
{
    MapEnv env{{"HOME", "/h"}};
    RtAppDirs dirs(&env, kUnset, kUnset, kUnset);
    // Replacing changes only the stored directory, while setDataDir below also exports it; the
    // count of 0 tells the two apart.
    dirs.replaceDataDir("/q");
    EXPECT_EQ("/q/", show(dirs.dataDir()));
    EXPECT_EQ(0, env.changes);

    dirs.setDataDir("/w");
    EXPECT_EQ("/w/", show(dirs.dataDir()));
    for (const char* var : {"RYN_DATA_DIR", "KORVO_DATA_DIR", "VX_DATA_DIR"})
        EXPECT_EQ("/w", env.value(var)) << var;

    // Reset forgets "/w", so the next read builds the default from HOME again and exports it over
    // the old value.
    dirs.resetDataDir();
    EXPECT_FALSE(dirs.hasDataDir());
    EXPECT_EQ("/h/Documents/korvo/workspace/default/", show(dirs.dataDir()));
    EXPECT_EQ("/h/Documents/korvo/workspace/default", env.value("KORVO_DATA_DIR"));
}

TEST(RtAppDirsTest, PluginAndVariableBackedDirectories)
{
    MapEnv env{{"KORVO_DIR", "/k"}};
    RtAppDirs fromStart(&env, "/d", kUnset, "/p");
    // The start value comes back as given, with no slash added, unlike the directories read or set
    // later in this test.
    EXPECT_EQ("/p", show(fromStart.pluginsDir()));
    fromStart.resetPluginsDir();
    EXPECT_EQ("/k/lib/plugins/", show(fromStart.pluginsDir()));
    // After a reset the variable is looked up afresh. It was absent for the reset before, which is
    // why the directory then fell back to lib/plugins/ below the base.
    env.vars["KORVO_PLUGINS"] = "/now";
    fromStart.resetPluginsDir();
    EXPECT_EQ("/now/", show(fromStart.pluginsDir()));
    fromStart.setPluginsDir("/set");
    EXPECT_EQ("/set/", show(fromStart.pluginsDir()));

    EXPECT_EQ("/d/volume/", show(RtAppVolumeDir(fromStart)));
    EXPECT_EQ("/d/default/", show(RtAppConfigDir(fromStart)));
    // The same object answered from the data directory just above, so the changed results show
    // that these two variables are consulted at each call and override it.
    env.vars["K_VOLUME_DIR"] = "/v";
    env.vars["K_CONFIG_DIR"] = "/c/";
    EXPECT_EQ("/v/", show(RtAppVolumeDir(fromStart)));
    EXPECT_EQ("/c/", show(RtAppConfigDir(fromStart)));

    struct Kind {
        RtStr (*fn)(RtAppDirs&);
        const char* dir;
    };
    const Kind kinds[] = {
        {RtAppCalibDir, "/d/calib/"},         {RtAppModelDir, "/d/model/"},
        {RtAppAnimDir, "/d/anim/"},           {RtAppCaptureDir, "/d/capture/"},
        {RtAppSliderProjectDir, "/d/sliderproject/"}, {RtAppWorkspaceStateDir, "/d/.workspace/"},
    };
    for (const Kind& k : kinds)
        EXPECT_EQ(k.dir, show(k.fn(fromStart)));
}

// Covers replaced values that hold references themselves, names that are unknown, and references
// that never end. "$NEST/y" becomes "$D/n/y" and then "/d/n/y".
TEST(RtAppDirsTest, ExpandsReferencesAndStopsOnCycles)
{
    MapEnv env{{"D", "/d/"},      {"A.b", "/dot"}, {"NEST", "$D/n"}, {"SELF", "x$SELF"},
               {"P", "$Q"},       {"Q", "$P"},     {"E", ""}};
    struct Case {
        const char* in;
        bool strip;
        const char* out;
    };
    // With strip set, a slash ending the value is dropped before the one that follows: D is "/d/",
    // so "$D/calib" gives "/d/calib", and "/d//calib" without it. In "$$D/$D$/x" the names "$D"
    // and "D$" are both unknown, so the first '$' stays and "$D" after it is expanded, while "$D$"
    // remains as text.
    const Case cases[] = {
        {"$D/calib", true, "/d/calib"},
        {"$D/calib", false, "/d//calib"},
        {"$NOPE/x $D", true, "$NOPE/x /d"},
        {"$A.b/c", true, "/dot/c"},
        {"$NEST/y", true, "/d/n/y"},
        // DEL used to be the marker of unknown names and came back as '$'.
        {"a\x7f" "b $NOPE\x7f", true, "a\x7f" "b $NOPE\x7f"},
        // A name may hold '$'; when it is unknown the next '$' starts one.
        {"$$D/$D$/x", true, "$/d/$D$/x"},
        {"$NOPE$D/x", true, "$NOPE/d/x"},
        {"a$/$D", true, "a$//d"},
        {"$E/z", true, "/z"},
        {"plain", true, "plain"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.out, show(RtExpandEnvVars(c.in, &env, c.strip)));
        RtStr inPlace(c.in);
        // The copying, in-place and member forms must agree on each case.
        RtExpandEnvVarsInPlace(inPlace, &env, c.strip);
        EXPECT_EQ(c.out, show(inPlace));
        RtStr member(c.in);
        member.expandEnvVars(&env, c.strip);
        EXPECT_EQ(c.out, show(member));
    }
    // Null stays null, while the empty string in the table above stays empty.
    EXPECT_TRUE(RtExpandEnvVars(RtStr(), &env).isNull());

    // A self-reference grows by one "x" per step until the bound.
    std::string self = show(RtExpandEnvVars("$SELF", &env));
    EXPECT_EQ(std::string(RtMaxEnvExpansions, 'x') + "$SELF", self);
    std::string cycle = show(RtExpandEnvVars("$P/end", &env));
    // P and Q turn into each other, so which name is left depends on whether the bound is even or
    // odd; both are accepted.
    EXPECT_TRUE(cycle == "$P/end" || cycle == "$Q/end") << cycle;
}

// A prefix matches only where the path ends or a slash follows, so "/data/ws/" covers "/data/ws"
// and "/data/ws/a" but not "/data/wsx/a". The value "/" matches absolute paths and leaves "rel/x"
// alone.
TEST(RtAppDirsTest, CollapsesAPrefixAtComponentBoundaries)
{
    MapEnv env{{"KORVO_DATA_DIR", "/data/ws/"}, {"ROOT", "/"}};
    struct Case {
        const char* path;
        const char* var;
        bool changed;
        const char* out;
    };
    const Case cases[] = {
        {"/data/ws/calib/a.cal", "KORVO_DATA_DIR", true, "$KORVO_DATA_DIR/calib/a.cal"},
        {"/data/ws//calib", "KORVO_DATA_DIR", true, "$KORVO_DATA_DIR/calib"},
        {"/data/ws", "KORVO_DATA_DIR", true, "$KORVO_DATA_DIR"},
        {"/data/wsx/a", "KORVO_DATA_DIR", false, "/data/wsx/a"},
        {"/data/w", "KORVO_DATA_DIR", false, "/data/w"},
        {"/other/a", "KORVO_DATA_DIR", false, "/other/a"},
        {"/data/ws/a", "UNSET", false, "/data/ws/a"},
        {"/etc/x", "ROOT", true, "$ROOT/etc/x"},
        {"rel/x", "ROOT", false, "rel/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts as the opposite of the expected answer, so the check fails if the function leaves
        // the flag unwritten.
        bool changed = !c.changed;
        RtStr out = RtCollapseEnvPrefix(c.path, c.var, &env, &changed);
        EXPECT_EQ(c.changed, changed);
        EXPECT_EQ(c.out, show(out));
        RtStr member(c.path);
        EXPECT_EQ(c.changed, member.collapseEnvPrefix(c.var, &env));
        EXPECT_EQ(c.out, show(member));
        // Expanding gives back the same file.
        std::string back = show(RtExpandEnvVars(out, &env));
        // Collapsing folds a doubled slash after the prefix, so "/data/ws//calib" comes back as
        // "/data/ws/calib". An unchanged path must come back exactly.
        std::string original = c.path;
        if (c.changed && original.find("//") != std::string::npos)
            original.replace(original.find("//"), 2, "/");
        EXPECT_EQ(original, back);
    }
}

struct FixedExecutable : RtTclScriptFinder::ExecutableFinder {
    RtStr executablePath() override { return path; }
    RtStr path;
};

// Reports a single path as existing and records each query, which makes the order and number of
// probes visible.
struct KnownFiles : RtTclScriptFinder::ExistenceChecker {
    bool exists(const RtStr& p) override
    {
        asked.push_back(show(p));
        return show(p) == file;
    }
    std::string file;
    std::vector<std::string> asked;
};

std::vector<std::string> texts(const RtDArray<RtStr>& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count; ++i)
        out.push_back(show(list[i]));
    return out;
}

// The search goes from the data directory to the base directory and then to the one beside the
// program's bin. Within each, the named subdirectory comes first, then its upper-case form when
// the last argument is true, then the directory itself.
TEST(RtAppDirsTest, ScriptFinderSearchesTheApplicationDirectories)
{
    MapEnv env{{"KORVO_DIR", "/k/"}};
    RtAppDirs dirs(&env, "/d/", kUnset, kUnset);
    FixedExecutable exe;
    exe.path = "/opt/x/bin/prog";

    RtTclScriptFinder finder("scripts", dirs, exe, true);
    EXPECT_EQ((std::vector<std::string>{"/d/tcl", "/k/lib/tcl", "/opt/x/lib/tcl"}),
              texts(finder.searchDirs()));
    EXPECT_EQ((std::vector<std::string>{"/d/tcl/scripts", "/d/tcl/SCRIPTS", "/d/tcl",
                                        "/k/lib/tcl/scripts", "/k/lib/tcl/SCRIPTS", "/k/lib/tcl",
                                        "/opt/x/lib/tcl/scripts", "/opt/x/lib/tcl/SCRIPTS",
                                        "/opt/x/lib/tcl"}),
              texts(finder.candidateDirs()));

    KnownFiles files;
    files.file = "/k/lib/tcl/run.tcl";
    EXPECT_EQ("/k/lib/tcl/run.tcl", show(finder.find("run.tcl", files)));
    // Three probes below /d/tcl miss, then two subdirectories of /k/lib/tcl; the sixth finds the
    // file and the search stops.
    EXPECT_EQ(6u, files.asked.size());
    files.file = "/elsewhere";
    EXPECT_TRUE(finder.find("run.tcl", files).isNull());

    // KORVO_TCL takes the place of the application directories. Its entries are split at colons,
    // the empty one is dropped and references are expanded, so "$KORVO_DIR/t" gives "/k/t".
    env.vars["KORVO_TCL"] = "a::$KORVO_DIR/t";
    RtTclScriptFinder plain("scripts", dirs, exe);
    EXPECT_EQ((std::vector<std::string>{"a", "/k/t"}), texts(plain.searchDirs()));
    EXPECT_EQ((std::vector<std::string>{"a/scripts", "a", "/k/t/scripts", "/k/t"}),
              texts(plain.candidateDirs()));
}

TEST(RtAppDirsTest, TclDirectoryFromTheProgramPath)
{
    // The program name and its bin directory are removed before lib/tcl is added.
    EXPECT_EQ("/opt/x/lib/tcl", show(RtAppTclDirFromExecutable("/opt/x/bin/prog")));
    ::testing::internal::CaptureStderr();
    // A null path falls back to the current directory and reports it on standard error, so the
    // capture has to begin before this call.
    EXPECT_EQ("./lib/tcl", show(RtAppTclDirFromExecutable(RtStr())));
    EXPECT_EQ("Could not get path of executable\n", ::testing::internal::GetCapturedStderr());
}

TEST(RtAppDirsTest, NimbusExport)
{
    // The trailing slash is removed and the result written to both variables, including the one it
    // was read from.
    MapEnv env{{"RYN_NIMBUS_DIR", "/n/"}};
    EXPECT_EQ("/n", show(RtAppExportNimbusDir(&env)));
    EXPECT_EQ("/n", env.value("KORVO_NIMBUS_DIR"));
    EXPECT_EQ("/n", env.value("RYN_NIMBUS_DIR"));
    MapEnv none;
    EXPECT_EQ("/var/tmp/nimbus", show(RtAppExportNimbusDir(&none)));
    EXPECT_EQ("/var/tmp/nimbus", none.value("RYN_NIMBUS_DIR"));
}

// Works on the real process environment, hence a variable name of its own that is unset before and
// after use.
TEST(RtAppDirsTest, ProcessEnvironmentFunctions)
{
    const char* name = "RT_APPDIRS_TEST_VAR";
    RtUnsetEnv(name);
    EXPECT_FALSE(RtIsEnvSet(name));
    EXPECT_TRUE(RtGetEnv(name).isNull());
    EXPECT_EQ(nullptr, RtGetEnvCopy(name));
    RtSetEnv(name, "");
    EXPECT_TRUE(RtIsEnvSet(name));
    EXPECT_EQ("", show(RtGetEnv(name)));
    RtSetEnv(name, "v");
    // The copy belongs to the caller and is released with free.
    char* copy = RtRequireEnvCopy(name);
    EXPECT_STREQ("v", copy);
    free(copy);
    RtUnsetEnv(name);
    // The call ends the process, so the macro runs it in a child and checks the exit code and the
    // message there.
    EXPECT_EXIT(RtRequireEnv(name), ::testing::ExitedWithCode(1),
                "^Environment variable 'RT_APPDIRS_TEST_VAR' not defined.\n$");
}

// ---- Start-up: a fresh process with a controlled environment ----

// The child half: prints what the directory services answer. Runs only in
// a process started by runChild.
TEST(RtAppDirsStartupTest, ChildReport)
{
    if (!getenv("RT_APPDIRS_CHILD"))
        GTEST_SKIP() << "runs as a child of the start-up tests";
    if (getenv("RT_APPDIRS_CHILD_CHANGE")) {
        // After start-up: must not reach the captured values.
        setenv("KORVO_DATA_DIR", "/changed", 1);
        setenv("KORVO_PLUGINS", "/changed", 1);
    }
    // Asked before the first RtAppDataDir call, since that call may export a default and so set
    // the very variables being named.
    printf("varBefore=%s\n", show(RtAppDataDirVarName()).c_str());
    RtStr data = RtAppDataDir();
    printf("data=%s\n", show(data).c_str());
    printf("base=%s\n", show(RtAppBaseDir()).c_str());
    printf("plugins=%s\n", show(RtAppPluginsDir()).c_str());
    printf("calib=%s\n", show(RtAppCalibDir()).c_str());
    for (const char* var : {"RYN_DATA_DIR", "KORVO_DATA_DIR", "VX_DATA_DIR"}) {
        const char* v = getenv(var);
        printf("%s=%s\n", var, v ? v : "<unset>");
    }
    printf("var=%s\n", show(RtAppDataDirVarName()).c_str());
    // Comes last because it overwrites the variables reported above; the "set" prefix keeps its
    // lines apart from theirs.
    if (getenv("RT_APPDIRS_CHILD_SETDATA")) {
        RtAppSetDataDir("/w");
        printf("setData=%s\n", show(RtAppDataDir()).c_str());
        for (const char* var : {"RYN_DATA_DIR", "KORVO_DATA_DIR", "VX_DATA_DIR"}) {
            const char* v = getenv(var);
            printf("set%s=%s\n", var, v ? v : "<unset>");
        }
    }
    fflush(stdout);
}

// Runs this binary with only the given variables plus the child marker, inheriting nothing, and
// returns its standard output. exitStatus receives the exit code, or -1 if the child did not exit
// normally; it is left untouched when the pipe cannot be made.
std::string runChild(const std::vector<std::string>& environment, int* exitStatus)
{
    std::vector<std::string> env = environment;
    env.push_back("RT_APPDIRS_CHILD=1");
    // These pointers refer into the strings of env, so env must be complete before they are taken:
    // a later push_back could move the strings. execve needs the closing null.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    // Limits the child to the report, which also keeps it from running the start-up tests and
    // spawning children of its own.
    std::string filter = "--gtest_filter=RtAppDirsStartupTest.ChildReport";
    char arg0[] = "RtAppDirsTest";
    char* argv[] = {arg0, &filter[0], nullptr};

    int out[2];
    if (pipe(out) != 0)
        return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execve("/proc/self/exe", argv, envp.data());
        // Reached only if execve fails. _exit leaves without flushing output buffers inherited
        // from the parent, and 127 makes the status check fail.
        _exit(127);
    }
    // The parent must drop its write end, or read would never see the end of the output and the
    // loop would not finish.
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    // Waits only after the output is drained, since a child blocked on a full pipe would never
    // exit.
    waitpid(pid, &status, 0);
    *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

// Each case gives the whole environment of a child and the lines it must print. With HOME alone
// the default reaches all three variables, whereas a given KORVO_DATA_DIR leaves the other two
// unset.
TEST(RtAppDirsStartupTest, EnvironmentAtStartDecidesTheDataDirectory)
{
    const std::string homeData = "/home/ann/Documents/korvo/workspace/default";
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"HOME only",
         {"HOME=/home/ann"},
         {"data=" + homeData + "/", "base=/home/ann/Documents/korvo/",
          "plugins=/home/ann/Documents/korvo/lib/plugins/", "calib=" + homeData + "/calib/",
          "RYN_DATA_DIR=" + homeData, "KORVO_DATA_DIR=" + homeData, "VX_DATA_DIR=" + homeData,
          "var=KORVO_DATA_DIR", "varBefore=KORVO_DATA_DIR"}},
        {"KORVO_DATA_DIR given",
         {"HOME=/home/ann", "KORVO_DATA_DIR=/d"},
         {"data=/d/", "calib=/d/calib/", "RYN_DATA_DIR=<unset>", "KORVO_DATA_DIR=/d",
          "VX_DATA_DIR=<unset>", "var=KORVO_DATA_DIR"}},
        {"RYN_DATA_DIR given",
         {"RYN_DATA_DIR=/r"},
         {"data=/r/", "base=/Documents/korvo/", "KORVO_DATA_DIR=<unset>", "VX_DATA_DIR=<unset>",
          "var=RYN_DATA_DIR"}},
        {"RYN_DIR base", {"RYN_DIR=/opt/r"},
         {"data=/opt/r/workspace/default/", "KORVO_DATA_DIR=/opt/r/workspace/default"}},
        {"empty data variable", {"KORVO_DATA_DIR="}, {"data=/", "calib=/calib/"}},
        {"set at run time",
         {"KORVO_DATA_DIR=/d", "RT_APPDIRS_CHILD_SETDATA=1"},
         {"setData=/w/", "setRYN_DATA_DIR=/w", "setKORVO_DATA_DIR=/w", "setVX_DATA_DIR=/w"}},
        {"plugins given", {"HOME=/h", "KORVO_PLUGINS=/p"}, {"plugins=/p"}},
        {"changed after start",
         {"KORVO_DATA_DIR=/d", "KORVO_PLUGINS=/p", "RT_APPDIRS_CHILD_CHANGE=1"},
         {"data=/d/", "plugins=/p"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        std::string out = runChild(c.env, &status);
        EXPECT_EQ(0, status) << out;
        // The newlines on both sides force a whole-line match: "KORVO_DATA_DIR=/w" must not be
        // found inside "setKORVO_DATA_DIR=/w", nor "data=/" inside "data=/d/".
        for (const std::string& line : c.lines)
            EXPECT_NE(std::string::npos, out.find("\n" + line + "\n")) << line << "\n" << out;
    }
}

} // namespace
