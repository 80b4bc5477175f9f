/*
 * Counts the buffer swaps of a program under test over a pipe. preloadInto hands the write end to
 * the program through its environment, so it must run before the start. count() drains the read
 * end into a running total, and the waiting methods poll that total. tumble takes differences of
 * it around each input, letting the count settle between steps so that a late swap isn't charged
 * to the next motion.
 */
#include "viewer/tests/TestSwaps.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "viewer/tests/TestDisplay.h"
#include "viewer/tests/TestProgram.h"

TestSwaps::TestSwaps() : m_read(-1), m_write(-1), m_count(0) {}

TestSwaps::~TestSwaps()
{
    for (int fd : {m_read, m_write})
        if (fd >= 0)
            close(fd);
}

bool TestSwaps::preloadInto(TestProgram& program, long minArea)
{
    int fds[2];
    if (m_read >= 0 || pipe(fds) != 0)
        return false;
    m_read = fds[0];
    m_write = fds[1];
    // The write end gets no such flag: it must survive the exec, since the program knows it only
    // by its number in RT_SWAP_FD.
    fcntl(m_read, F_SETFD, FD_CLOEXEC);
    // Without this, count() would hang in read() once the pipe is empty.
    fcntl(m_read, F_SETFL, O_NONBLOCK);
    program.setEnv("LD_PRELOAD", SWAP_PROBE);
    program.setEnv("RT_SWAP_FD", std::to_string(m_write));
    program.setEnv("RT_SWAP_MIN_AREA", std::to_string(minArea));
    // A sanitizer runtime wants to be first in the list of libraries.
    const std::string asan = program.env("ASAN_OPTIONS");
    program.setEnv("ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0");
    return true;
}

int TestSwaps::count()
{
    char buffer[256];
    ssize_t n;
    while (m_read >= 0 && (n = read(m_read, buffer, sizeof buffer)) > 0)
        m_count += int(n);
    return m_count;
}

bool TestSwaps::waitForMore(int than, int timeoutMs)
{
    const long long end = TestNowMs() + timeoutMs;
    while (count() <= than) {
        const long long left = end - TestNowMs();
        if (left <= 0)
            return false;
        pollfd p = {m_read, POLLIN, 0};
        poll(&p, 1, int(left));
    }
    return true;
}

// Each new swap restarts the quiet period; timeoutMs bounds the wait for a program that never
// stops drawing.
int TestSwaps::settle(int quietMs, int timeoutMs)
{
    const long long end = TestNowMs() + timeoutMs;
    int seen = count();
    long long quietSince = TestNowMs();
    while (TestNowMs() < end && TestNowMs() - quietSince < quietMs) {
        TestSleepMs(10);
        if (count() != seen) {
            seen = count();
            quietSince = TestNowMs();
        }
    }
    return seen;
}

std::vector<int> TestSwaps::tumble(TestDisplay& display, Window window, int x, int y, int steps,
                                   int& pressed)
{
    pressed = 0;
    if (!display.movePointer(window, x, y))
        return {};
    const int before = settle();
    if (!display.press(1))
        return {};
    pressed = settle() - before;
    std::vector<int> pictures;
    for (int step = 1; step <= steps; ++step) {
        const int last = count();
        if (!display.movePointer(window, x + 3 * step, y + 2 * step))
            return {};
        waitForMore(last);
        // A second picture of the same motion would come meanwhile.
        pictures.push_back(settle(150) - last);
    }
    if (!display.release(1))
        return {};
    return pictures;
}
