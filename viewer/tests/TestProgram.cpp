/*
 * Runs a program under test as a child process with its own temporary home and data directories,
 * and its output in files there. The constructor makes the directories; an empty m_root marks that
 * this failed, and start() then refuses. start() forks and execs, and reap() is the one place that
 * collects the child and records how it ended; the waiting, stopping and running checks go through
 * it. m_pid is above zero just while a child is uncollected. The destructor stops the program
 * before it removes the directories.
 */
#include "viewer/tests/TestProgram.h"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// The monotonic clock does not jump when the system time is set, so deadlines made from it hold.
long long TestNowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void TestSleepMs(int ms)
{
    timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep() writes the time left back into t, so a signal does not shorten the sleep.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

namespace {

std::string readWhole(const std::string& path)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    // Zero keeps nftw() walking even when an entry could not be removed.
    return 0;
}

} // namespace

TestProgram::TestProgram() : m_pid(-1), m_status(-1), m_signal(0)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rt-program.XXXXXX";
    // mkdtemp() writes the final name over the X's, so it needs a writable, terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        m_error = "cannot make a directory from " + pattern + ": " + strerror(errno);
        return;
    }
    m_root = name.data();
    if (mkdir(home().c_str(), 0700) != 0 || mkdir(dataDir().c_str(), 0700) != 0) {
        m_error = "cannot make the home and data directories in " + m_root;
        m_root.clear();
    }
}

TestProgram::~TestProgram()
{
    stop();
    // FTW_DEPTH visits a directory after its content, as it must be empty to be removed. FTW_PHYS
    // keeps the walk from following links out of the tree.
    if (!m_root.empty())
        nftw(m_root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TestProgram::home() const
{
    return m_root + "/home";
}

std::string TestProgram::dataDir() const
{
    return m_root + "/data";
}

// Takes effect at the next start(); a running program keeps the environment it got.
void TestProgram::setEnv(const std::string& name, const std::string& value)
{
    for (auto& e : m_env)
        if (e.first == name) {
            e.second = value;
            return;
        }
    m_env.emplace_back(name, value);
}

std::string TestProgram::env(const std::string& name) const
{
    for (const auto& e : m_env)
        if (e.first == name)
            return e.second;
    const char* own = getenv(name.c_str());
    return own ? own : "";
}

// True means the exec itself succeeded, not that the program is ready. The path goes to execve()
// as it is, without a search in PATH.
bool TestProgram::start(const std::string& path, const std::vector<std::string>& args)
{
    if (m_root.empty())
        return false;
    if (!reap(false)) {
        m_error = "the program is already running";
        return false;
    }
    const std::string out = m_root + "/stdout", err = m_root + "/stderr";
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Truncated at each start, so output() and errors() do not show an earlier run.
    int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A pipe that closes on exec tells a failed exec from a started program.
    int report[2] = {-1, -1};
    if (in < 0 || outFd < 0 || errFd < 0 || pipe2(report, O_CLOEXEC) != 0) {
        m_error = std::string("cannot set up the program's files: ") + strerror(errno);
        for (int fd : {in, outFd, errFd, report[0], report[1]})
            if (fd >= 0)
                close(fd);
        return false;
    }

    std::vector<std::string> env = {"HOME=" + home(), "KORVO_DATA_DIR=" + dataDir() + "/",
                                    "RYN_DATA_DIR=" + dataDir() + "/",
                                    "VX_DATA_DIR=" + dataDir() + "/"};
    for (const auto& e : m_env)
        env.push_back(e.first + "=" + e.second);
    // The test's environment without the names set above; built before the
    // fork, as the child may only call async-signal-safe functions.
    std::vector<std::string> inherited;
    for (char** e = environ; *e; ++e) {
        const char* eq = strchr(*e, '=');
        const std::string name(*e, eq ? size_t(eq - *e) : strlen(*e));
        bool replaced = false;
        // The "=" is part of the comparison, so HOME does not also drop HOMEPAGE.
        for (const std::string& mine : env)
            replaced = replaced || mine.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            inherited.push_back(*e);
    }
    // These pointers lead into the strings of inherited and env, so neither vector may change from
    // here to the exec.
    std::vector<char*> envp;
    for (std::string& e : inherited)
        envp.push_back(&e[0]);
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        // The copies made by dup2() lack the close-on-exec flag and stay open in the program,
        // while the originals close.
        dup2(in, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        execve(path.c_str(), argv.data(), envp.data());
        int code = errno;
        ssize_t ignored = write(report[1], &code, sizeof code);
        (void)ignored;
        // _exit() skips the exit handlers and stdio buffers copied from the test, which exit()
        // would run and flush a second time.
        _exit(127);
    }
    close(in);
    close(outFd);
    close(errFd);
    // While the parent held this end open, the read below would never see the end of the pipe
    // after a successful exec.
    close(report[1]);
    if (pid < 0) {
        m_error = std::string("fork: ") + strerror(errno);
        close(report[0]);
        return false;
    }
    int code = 0;
    ssize_t n;
    // Blocks until the exec closes the pipe, giving 0 bytes, or the child sends its errno.
    while ((n = read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    m_pid = pid;
    m_status = -1;
    m_signal = 0;
    if (n == ssize_t(sizeof code)) {
        // The child is about to exit, so waiting for it is short and leaves no zombie.
        reap(true);
        m_error = "cannot run " + path + ": " + strerror(code);
        return false;
    }
    return true;
}

// True when no child is left, including when none was started; false while it still runs, which
// needs block to be false.
bool TestProgram::reap(bool block)
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    pid_t r;
    while ((r = waitpid(m_pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == 0)
        return false;
    // Exit code 3 is stored as 3 and a death by SIGKILL as 128 + 9 = 137; m_signal tells that from
    // a plain exit with 137.
    m_status = r < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m_signal = r > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // Once collected, the pid may be given to another process, so it is forgotten before anything
    // can signal it.
    m_pid = -1;
    return true;
}

bool TestProgram::isRunning()
{
    return !reap(false);
}

// Checks before looking at the clock, so a timeout of 0 asks once without sleeping.
bool TestProgram::waitForExit(int timeoutMs)
{
    const long long end = TestNowMs() + timeoutMs;
    while (!reap(false)) {
        if (TestNowMs() >= end)
            return false;
        TestSleepMs(10);
    }
    return true;
}

// SIGTERM gives the program a second to end by itself. SIGKILL cannot be caught, so the blocking
// reap after it can wait without a limit.
void TestProgram::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    if (!waitForExit(1000)) {
        kill(m_pid, SIGKILL);
        reap(true);
    }
}

long long TestProgram::cpuMs()
{
    // An uncollected child keeps its pid, so the /proc entry read next belongs to this program.
    if (!isRunning())
        return -1;
    const std::string stat = readWhole("/proc/" + std::to_string(m_pid) + "/stat");
    // The command name in parentheses may hold spaces; the fields after it
    // start with the state (3); utime and stime are 14 and 15.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    long long utime = -1, stime = -1;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14)
            utime = atoll(field.c_str());
        else if (n == 15)
            stime = atoll(field.c_str());
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    if (utime < 0 || stime < 0 || ticks <= 0)
        return -1;
    // Clock ticks to milliseconds: 150 user and 50 system ticks at 100 a second make 2000.
    return (utime + stime) * 1000 / ticks;
}

std::string TestProgram::output() const
{
    return m_root.empty() ? std::string() : readWhole(m_root + "/stdout");
}

std::string TestProgram::errors() const
{
    return m_root.empty() ? std::string() : readWhole(m_root + "/stderr");
}

// Searches all of stdout since the start, so text printed before the call counts. Text the program
// still holds in its own buffer is not found until it is flushed.
bool TestProgram::waitForOutput(const std::string& text, int timeoutMs)
{
    const long long end = TestNowMs() + timeoutMs;
    while (output().find(text) == std::string::npos) {
        if (TestNowMs() >= end)
            return false;
        TestSleepMs(10);
    }
    return true;
}
