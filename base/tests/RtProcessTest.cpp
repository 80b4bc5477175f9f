/*
 * Exercises the crash information stack, the signal handlers and the functions that find, start
 * and wait for other programs, using real child processes. Cases that end the process run as death
 * tests, so the changes they make stay in a child. The program tests use a fixture that provides a
 * temporary directory and puts back PATH, the working directory and the global status, all of
 * which are shared by the whole process. Programs running in the background report through files:
 * a small script records its name and arguments, and the test polls until that file appears.
 */
#include "base/RtProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"

namespace {

using RtTest::exists;
using RtTest::messages;
using RtTest::readFile;
using Messages = std::vector<std::string>;

// Polls for a file that a background process writes (renamed into place
// when complete).
bool waitForFile(const std::string& path)
{
    // Gives up after 200 waits of 50 ms, about ten seconds. Because writers rename the finished
    // file into place, its existence also means that its content is complete.
    for (int i = 0; i < 200; ++i) {
        if (exists(path))
            return true;
        usleep(50000);
    }
    return false;
}

// ---- Crash information ----

struct Context {
    std::string what;
};

// The brackets mark where one entry ends and the next begins, so a single string comparison proves
// both order and completeness.
void printContext(const Context& c, std::ostream& os)
{
    os << "[" << c.what << "]";
}

TEST(RtCrashInfoStackTest, PrintsEntriesOldestFirstAndPopsOnUnwinding)
{
    RtCrashInfoStack& stack = RtCrashInfoStack::instance();
    // The scopes below push onto this shared instance, so an entry left over from an earlier test
    // would upset the expected text. Stop here if it is not empty.
    ASSERT_EQ(0, stack.size());
    std::ostringstream empty;
    stack.printOn(empty);
    EXPECT_EQ("", empty.str());

    Context outer{"glDrawPixels 4,2"};
    Context inner{"texture a.tif"};
    {
        RtCrashInfoScope<Context> a(printContext, outer);
        RtCrashInfoScope<Context> b(printContext, inner);
        std::ostringstream os;
        stack.printOn(os);
        EXPECT_EQ("[glDrawPixels 4,2][texture a.tif]", os.str());
    }
    EXPECT_EQ(0, stack.size());

    // The scope is left by an exception here, so its destructor has to take the entry off during
    // unwinding.
    try {
        RtCrashInfoScope<Context> a(printContext, outer);
        throw std::runtime_error("draw failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(0, stack.size());
}

TEST(RtCrashInfoStackDeathTest, MisuseIsFatalWithItsMessage)
{
    Context c{"x"};
    // Each death statement below runs in a child process, so its pushes never reach this one. That
    // is why the stack is still empty here when the underflow check pops it.
    RtCrashInfoStack::Entry entry = RtCrashInfoStack::makeEntry(printContext, &c);
    EXPECT_DEATH(
        {
            for (int i = 0; i < 11; ++i)
                RtCrashInfoStack::instance().push(entry);
        },
        "^RtCrashInfoStack: overflow\n");
    // Ten entries fit.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 10; ++i)
                RtCrashInfoStack::instance().push(entry);
            _exit(RtCrashInfoStack::instance().size() == 10 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_DEATH(RtCrashInfoStack::instance().pop(), "^RtCrashInfoStack: underflow\n");

    std::ostringstream os;
    // Each of the following copies has one pointer cleared to reach one particular check.
    // print_on_fn is called directly for the first two, since it is the function that tests the
    // printer and the argument.
    RtCrashInfoStack::Entry noPrinter = entry;
    noPrinter.print_info_on_fn_ptr = nullptr;
    EXPECT_DEATH(noPrinter.print_on_fn(noPrinter, os),
                 "^RtCrashInfoStack: invalid print_info_on_fn_ptr\n");
    RtCrashInfoStack::Entry noArg = entry;
    noArg.arg_ptr = nullptr;
    EXPECT_DEATH(noArg.print_on_fn(noArg, os), "^RtCrashInfoStack: _printEntryOn: invalid arg_ptr\n");
    // A missing print_on_fn is accepted by push and found when the stack is printed, so the
    // message names printOn.
    RtCrashInfoStack::Entry noEntryPrinter = entry;
    noEntryPrinter.print_on_fn = nullptr;
    EXPECT_DEATH(
        {
            RtCrashInfoStack::instance().push(noEntryPrinter);
            RtCrashInfoStack::instance().printOn(os);
        },
        "^RtCrashInfoStack: printOn: invalid print_on_fn\n");
}

// ---- Signals ----

TEST(RtSignalHandlerDeathTest, ReportsTheSignalAndAborts)
{
    struct Case {
        int sig;
        // When set, handlers go in for the fatal signals alone; the last three cases show that
        // those are still reported then.
        bool fatalOnly;
        const char* text;
    };
    const Case cases[] = {
        {SIGUSR1, false, "^signal caught: \nUser Signal 1\n$"},
        {SIGTERM, false, "^signal caught: \nTerminated\n$"},
        {SIGHUP, false, "^signal caught: \nhangup\n$"},
        {SIGSEGV, true, "^signal caught: \nSegmentation Fault\n$"},
        {SIGABRT, true, "^signal caught: \nAbort\n$"},
        {SIGBUS, true, "^signal caught: \n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sig);
        // The handler runs inside raise, writes its text and aborts, so the child dies of SIGABRT
        // whichever signal was raised. The patterns are anchored at both ends and leave no room
        // for further output.
        EXPECT_EXIT(
            {
                RtInstallSignalHandlers(c.fatalOnly);
                raise(c.sig);
            },
            ::testing::KilledBySignal(SIGABRT), c.text);
    }
    // Only the fatal signals when asked for them alone.
    EXPECT_EXIT(
        {
            RtInstallSignalHandlers(true);
            raise(SIGUSR1);
        },
        ::testing::KilledBySignal(SIGUSR1), "^$");
    // The handler is called directly because installing handlers leaves SIGTTOU at its default, so
    // raising it would not get here.
    EXPECT_EXIT(RtSignalHandler(SIGTTOU), ::testing::KilledBySignal(SIGABRT),
                "^signal caught: \nStopped\n$");
}

// A child's end (SIGCHLD) and job control (Ctrl-Z, a background read or
// write, going on again) are no faults: with every handler installed the
// first compressor that ended used to abort the program.
TEST(RtSignalHandlerDeathTest, ChildrenAndJobControlKeepTheirDefaults)
{
    // The exit code tells which step failed: 10 plus the signal number for a lost default, 2 for a
    // missing SIGHUP handler, 3 for a failed command. Running a command last makes a real child
    // end while the handlers are installed.
    EXPECT_EXIT(
        {
            RtInstallSignalHandlers(false);
            for (int sig : {SIGCHLD, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU}) {
                struct sigaction now;
                // A null new action makes sigaction just read the current one.
                sigaction(sig, nullptr, &now);
                if (now.sa_handler != SIG_DFL)
                    _exit(10 + sig);
            }
            struct sigaction hup;
            sigaction(SIGHUP, nullptr, &hup);
            if (hup.sa_handler != RtSignalHandler)
                _exit(2);
            RtStatus status;
            RtDArray<RtStr> argv{RtStr("true")};
            _exit(RtRunCommand(argv, RtStr(), RtStr(), &status) ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- Programs ----

class RtProcessTest : public ::testing::Test {
protected:
    // Saves the process-wide settings that tests change and starts from an empty global status, so
    // that messages seen later come from the test itself.
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.ok());
        dir_ = tmp_.path();
        const char* p = getenv("PATH");
        savedPath_ = p ? p : "";
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        cwd_ = cwd;
        RtGlobalStatus.clear();
    }

    // Runs even when an ASSERT has cut the test short, so a changed PATH or directory does not
    // leak into the next test. Leaving the temporary directory here matters because tmp_ is
    // destroyed afterwards.
    void TearDown() override
    {
        setenv("PATH", savedPath_.c_str(), 1);
        unsetenv("RT_MARK_FILE");
        if (chdir(cwd_.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << cwd_;
        RtGlobalStatus.clear();
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Uses EXPECT because the ASSERT macros can only be used in functions that return void.
    std::string makeDir(const std::string& name)
    {
        std::string p = path(name);
        EXPECT_EQ(0, mkdir(p.c_str(), 0700));
        return p;
    }

    // The mode is set by chmod after writing, so the umask cannot take bits away from it.
    void writeFile(const std::string& p, const std::string& text, mode_t mode = 0600)
    {
        RtTest::writeFile(p, text);
        chmod(p.c_str(), mode);
    }

    // A script that writes its name and arguments, one a line, to
    // $RT_MARK_FILE, renaming it into place when complete.
    void writeRecorder(const std::string& p)
    {
        // The program name comes first so that a test can tell which of several recorders ran. The
        // script itself needs basename and mv, which is why tests that run it keep /usr/bin and
        // /bin in PATH behind their own directory.
        writeFile(p,
                  "#!/bin/sh\n"
                  "printf '%s\\n' \"$(basename \"$0\")\" \"$@\" > \"$RT_MARK_FILE.part\"\n"
                  "mv \"$RT_MARK_FILE.part\" \"$RT_MARK_FILE\"\n",
                  0700);
    }

    RtTest::TempDir tmp_{"RtProcessTest"};
    std::string dir_;
    std::string savedPath_;
    std::string cwd_;
};

TEST_F(RtProcessTest, FindExecutableInPathTakesTheFirstExecutableFile)
{
    std::string d1 = makeDir("d1");
    std::string d2 = makeDir("d2");
    std::string d3 = makeDir("d3");
    writeFile(d1 + "/tool", "#!/bin/sh\n", 0600);  // not executable
    ASSERT_EQ(0, mkdir((d2 + "/tool").c_str(), 0700)); // a directory
    writeFile(d3 + "/tool", "#!/bin/sh\n", 0700);

    struct Case {
        std::string pathVar;
        bool found;
        std::string where;
    };
    // The first path has to pass over a file without execute permission, an empty piece and a
    // directory before it reaches the real tool in d3. The second shows that a trailing slash is
    // not doubled in the result.
    const Case cases[] = {
        {d1 + "::" + d2 + ":" + d3, true, d3 + "/tool"},
        {d3 + "/", true, d3 + "/tool"},
        {d1 + ":" + d2, false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathVar);
        setenv("PATH", c.pathVar.c_str(), 1);
        RtStr where;
        EXPECT_EQ(c.found, RtFindExecutableInPath("tool", &where));
        if (c.found) {
            EXPECT_EQ(c.where, where.c_str());
        }
    }
    // With PATH unset nothing is found, not even sh, so there is no built-in default path. The
    // output argument may be left out.
    unsetenv("PATH");
    EXPECT_FALSE(RtFindExecutableInPath("sh"));
}

TEST_F(RtProcessTest, SplitSearchPathKeepsNonEmptyPieces)
{
    // The text splits into "/bin", "", "/usr/bin" and "". The empty pieces, which a shell would
    // take for the current directory, are dropped.
    RtDArray<RtStr> parts = RtSplitSearchPath("/bin::/usr/bin:");
    ASSERT_EQ(2, parts.count);
    EXPECT_EQ("/bin", parts[0]);
    EXPECT_EQ("/usr/bin", parts[1]);
    EXPECT_EQ(0, RtSplitSearchPath(":").count);
    EXPECT_EQ(0, RtSplitSearchPath("").count);
}

TEST_F(RtProcessTest, FindApplicationAnswersTheDirectory)
{
    std::string bin = makeDir("bin");
    writeFile(bin + "/app", "x", 0600); // existence is enough
    setenv("PATH", (path("nothing") + ":" + bin).c_str(), 1);
    EXPECT_EQ(bin, RtFindApplicationDir("app").c_str());
    EXPECT_EQ(bin + "/app", RtFindApplication("app").c_str());

    ::testing::internal::CaptureStderr();
    // Failure gives a null string and a report on standard error that lists the directories tried,
    // in PATH order.
    EXPECT_TRUE(RtFindApplicationDir("no-such-app-here").isNull());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, err.find("Couldn't find application no-such-app-here\n  looked in ")) << err;
    EXPECT_NE(std::string::npos,
              err.find("  looked in " + path("nothing") + "\n  looked in " + bin + "\n"))
        << err;
}

TEST_F(RtProcessTest, LaunchApplicationRunsTheLineFromTheFoundDirectory)
{
    // The test works inside its own directory so that a stray touch, run by a shell, would create
    // PWNED exactly where the check below looks for it.
    ASSERT_EQ(0, chdir(dir_.c_str()));
    // Shell syntax in the directory must stay part of the name.
    std::string bin = makeDir("my bin;touch PWNED;$(touch PWNED)");
    writeRecorder(bin + "/mark");
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    setenv("RT_MARK_FILE", path("out").c_str(), 1);
    // The quotes group words as in a shell, so the recorder must receive "two words" as one
    // argument.
    RtLaunchApplication("mark hello 'two words'");
    ASSERT_TRUE(waitForFile(path("out")));
    EXPECT_EQ("mark\nhello\ntwo words\n", readFile(path("out")));
    EXPECT_FALSE(exists(path("PWNED")));
    int status;
    // A result of -1 means that this process has no children at all; 0 would mean that one is
    // still running.
    EXPECT_EQ(-1, waitpid(-1, &status, WNOHANG)); // nothing left to reap
}

TEST_F(RtProcessTest, LaunchInTerminalPrefersKonsoleAndKeepsTextsAsArguments)
{
    std::string bin = makeDir("bin");
    writeRecorder(bin + "/konsole");
    writeRecorder(bin + "/rxvt");
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    std::string out = path("out");
    setenv("RT_MARK_FILE", out.c_str(), 1);

    // Title and name hold quotes, a variable and a command substitution that must arrive
    // unexpanded, as they are separate arguments. Only the command is given to sh, with a closing
    // read that waits for a line of input before the shell ends.
    RtLaunchInTerminal("make all", "Build \"x\" $HOME `id`", "job;1");
    ASSERT_TRUE(waitForFile(out));
    EXPECT_EQ("konsole\n--title\nBuild \"x\" $HOME `id`\n--name\njob;1\n-e\nsh\n-c\n"
              "make all;echo \"Command COMPLETE\";read dummy_read_var\n",
              readFile(out));
    EXPECT_FALSE(RtGlobalStatus.hasRecords());

    // The old output has to go first, or the next wait would succeed at once on the konsole
    // result. With konsole gone as well, rxvt is the fallback.
    unlink(out.c_str());
    unlink((bin + "/konsole").c_str());
    RtLaunchInTerminal("ls", nullptr, "n");
    ASSERT_TRUE(waitForFile(out));
    EXPECT_EQ("rxvt\n-n\nn\n-e\nsh\n-c\nls;echo \"Command COMPLETE\";read dummy_read_var\n",
              readFile(out));

    unlink((bin + "/rxvt").c_str());
    // PATH now holds the test directory alone, so a terminal installed on the machine cannot be
    // picked up.
    setenv("PATH", bin.c_str(), 1);
    RtLaunchInTerminal("ls", nullptr, nullptr);
    EXPECT_EQ(Messages{"Unable to execute terminal program.  Supported terminals are konsole and rxvt."},
              messages(RtGlobalStatus));
}

TEST_F(RtProcessTest, SafePathArgProtectsLeadingDash)
{
    // A program would read "-rf" as options, while "./-rf" names the same file. A dash further on
    // is harmless, so such paths and null strings pass through unchanged.
    EXPECT_EQ("./-rf", RtSafePathArg("-rf"));
    EXPECT_EQ("a-b", RtSafePathArg("a-b"));
    EXPECT_EQ("/-x", RtSafePathArg("/-x"));
    EXPECT_TRUE(RtSafePathArg(RtStr()).isNull());
}

TEST_F(RtProcessTest, RunCommandRedirectsAndReportsFailures)
{
    ASSERT_EQ(0, chdir(dir_.c_str()));
    writeFile(path("in"), "hello\n");
    RtStatus st;
    // The semicolon must end up in the file name; if a shell saw this text, it would create PWNED.
    const char* outName = "a;touch PWNED";
    EXPECT_TRUE(RtRunCommand(RtDArray<RtStr>{"tr", "a-z", "A-Z"}, path("in").c_str(), outName, &st))
        << ::testing::PrintToString(messages(st));
    EXPECT_EQ("HELLO\n", readFile(path(outName)));
    EXPECT_FALSE(exists(path("PWNED")));
    EXPECT_FALSE(st.hasRecords());

    struct Case {
        RtDArray<RtStr> argv;
        std::string input;
        Messages chain; // newest first
    };
    // The cases cover a command not found, a non-zero exit, death by a signal (SIGTERM is 15) and
    // an input file that cannot be opened. The last leaves two records, with the system's reason
    // beneath the message about the file.
    const Case cases[] = {
        {{"no-such-command-here"}, "", {"Cannot find command 'no-such-command-here'.\nThis command needs to be in your path."}},
        {{"false"}, "", {"Command 'false' failed with exit status 1."}},
        {{"sh", "-c", "kill -TERM $$"}, "", {"Command 'sh' was ended by signal 15."}},
        {{"cat"}, path("missing"), {"Unable to open \"" + path("missing") + "\".", strerror(ENOENT)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chain.front());
        RtStatus s;
        // An empty input in the table means no input file and is passed as a null string, not as
        // an empty file name.
        EXPECT_FALSE(RtRunCommand(c.argv, c.input.empty() ? RtStr() : RtStr(c.input.c_str()),
                                  path("o").c_str(), &s));
        EXPECT_EQ(c.chain, messages(s));
    }
}

TEST_F(RtProcessTest, StartProcessReportsAFailedExec)
{
    writeFile(path("noexec"), "#!/bin/sh\n", 0700);
    // The literal is split because E is a hexadecimal digit and would otherwise become part of the
    // \x escape. The ELF signature with nothing valid behind it makes exec fail with ENOEXEC.
    writeFile(path("bad"), "\x7f" "ELF garbage", 0700);
    int err = 0;
    // A failed exec happens in the child, yet the caller must get -1 and the error number here
    // instead of a process that ends at once.
    EXPECT_EQ(-1, RtStartProcess(RtDArray<RtStr>{path("bad").c_str()}, -1, -1, &err));
    EXPECT_EQ(ENOEXEC, err);
    EXPECT_EQ(-1, RtStartProcess(RtDArray<RtStr>{"no-such-command-here"}, -1, -1, &err));
    EXPECT_EQ(ENOENT, err);
    // A script with nothing but its first line runs and succeeds. The process id returned has to
    // be waited for by the caller.
    pid_t pid = RtStartProcess(RtDArray<RtStr>{path("noexec").c_str()}, -1, -1, &err);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(RtWaitProcess(pid).succeeded());
}

// A child gets standard input, output and error and nothing else: an
// unrelated open file used to reach the compressor.
TEST_F(RtProcessTest, ChildrenInheritNoOtherDescriptor)
{
    int file = open(path("open-file").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    const int kept = 57;
    // The copy made by dup2 has close-on-exec off, so it would survive into a program unless the
    // code that starts the child closes it.
    ASSERT_EQ(kept, dup2(file, kept)); // not close-on-exec
    close(file);
    RtStatus status;
    // Prints a line for each listed descriptor that is open in the shell itself, as seen through
    // /proc, and then "done". Output of "done" alone therefore means that none of them was
    // inherited.
    const std::string probe = "for fd in 3 4 5 " + std::to_string(kept) +
                              "; do [ -e /proc/self/fd/$fd ] && echo open $fd; done; echo done";
    RtDArray<RtStr> argv{RtStr("sh"), RtStr("-c"), RtStr(probe.c_str())};
    EXPECT_TRUE(RtRunCommand(argv, RtStr(), path("out").c_str(), &status)) << messages(status)[0];
    EXPECT_EQ("done\n", readFile(path("out")));
    for (bool detached : {false, true}) {
        SCOPED_TRACE(detached);
        // Removes the result of the previous round, which would otherwise satisfy the wait below.
        unlink(path("out2").c_str());
        const std::string toFile = "(" + probe + ") > '" + path("out2.tmp") + "'; mv '" + path("out2.tmp") +
                                   "' '" + path("out2") + "'";
        RtDArray<RtStr> args{RtStr("sh"), RtStr("-c"), RtStr(toFile.c_str())};
        // A detached process gives no id to wait for, so the renamed file is the one sign that it
        // has finished.
        if (detached) {
            ASSERT_TRUE(RtStartDetachedProcess(args));
        } else {
            pid_t pid = RtStartProcess(args, -1, -1);
            ASSERT_GT(pid, 0);
            EXPECT_TRUE(RtWaitProcess(pid).succeeded());
        }
        ASSERT_TRUE(waitForFile(path("out2")));
        EXPECT_EQ("done\n", readFile(path("out2")));
    }
    close(kept);
}

TEST_F(RtProcessTest, UserHostAndProcessQueries)
{
    RtStr login, full;
    struct passwd* pw = getpwuid(geteuid());
    // The entry of the effective user is the reference; when the system has none, RtUserInfo must
    // answer false.
    EXPECT_EQ(pw != nullptr, RtUserInfo(&login, &full));
    if (pw) {
        EXPECT_EQ(pw->pw_name, login);
        EXPECT_EQ(pw->pw_gecos, full);
    }

    char host[256] = {0};
    // Holding back one byte keeps the final zero of the buffer, since a truncated host name need
    // not be terminated. The expected name is then cut to 80 characters, the longest that
    // RtHostName is expected to return.
    ASSERT_EQ(0, gethostname(host, sizeof host - 1));
    EXPECT_EQ(std::string(host).substr(0, 80), RtHostName().c_str());

    EXPECT_TRUE(RtProcessExists(getpid()));
    // Process id 0 must be refused: to kill it means the caller's own process group, which always
    // exists.
    EXPECT_FALSE(RtProcessExists(0));
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    int status;
    // The child has to be reaped before the check, because an ended process that nobody has waited
    // for still counts as existing.
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_FALSE(RtProcessExists(child));
}

} // namespace
