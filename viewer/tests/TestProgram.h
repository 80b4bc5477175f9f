// Program tests: starts a program under test with a private home and data
// directory of its own, keeps its standard output and error in files and
// collects its exit status. The directory is removed with the object; a
// program still running then is killed.
#ifndef TEST_PROGRAM_H
#define TEST_PROGRAM_H

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class TestProgram
{
public:
    TestProgram();
    ~TestProgram();
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    // The private directories, made by the constructor; empty when that
    // failed. HOME is home(); KORVO_DATA_DIR, RYN_DATA_DIR and VX_DATA_DIR
    // are dataDir() with a trailing '/'.
    const std::string& root() const { return m_root; }
    std::string home() const;
    std::string dataDir() const;

    // Extra environment of the next start, over the test's own; a name set
    // again takes the new value.
    void setEnv(const std::string& name, const std::string& value);
    // The value the next start gives name: the one set, else the test's own.
    std::string env(const std::string& name) const;

    // Starts path with the arguments (argv[0] is path); standard input is
    // /dev/null. False with a message in error() when it cannot start.
    bool start(const std::string& path, const std::vector<std::string>& args);
    bool isRunning();
    // Waits at most timeoutMs for the end; false while it still runs.
    bool waitForExit(int timeoutMs);
    // The exit code, 128 + the signal for a killed program, -1 while it runs.
    int exitStatus() const { return m_status; }
    // The signal that ended it, 0 when it exited by itself (or still runs).
    int exitSignal() const { return m_signal; }
    // SIGTERM, after a second SIGKILL; then reaps it.
    void stop();
    // The running program's process id, -1 when none runs.
    pid_t pid() const { return m_pid; }
    // The user and system CPU time it has taken so far, in milliseconds; -1
    // when it does not run.
    long long cpuMs();

    // What the program wrote so far.
    std::string output() const;
    std::string errors() const;
    // Waits at most timeoutMs until the output holds text.
    bool waitForOutput(const std::string& text, int timeoutMs);

    const std::string& error() const { return m_error; }

private:
    bool reap(bool block);

    std::string m_root;
    std::vector<std::pair<std::string, std::string>> m_env;
    pid_t m_pid;
    int m_status;
    int m_signal;
    std::string m_error;
};

// Milliseconds of a monotonic clock.
long long TestNowMs();
void TestSleepMs(int ms);

#endif
