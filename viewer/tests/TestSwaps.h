// Program tests: counts the pictures a program under test shows, by
// preloading the swap probe (SwapProbe.c) into its next start. Every buffer
// swap of one of its windows of at least minArea pixels (its 3-D view, not a
// colour swatch) arrives as one byte on a pipe.
#ifndef TEST_SWAPS_H
#define TEST_SWAPS_H

#include <vector>

#include <X11/Xlib.h>

class TestDisplay;
class TestProgram;

class TestSwaps
{
public:
    TestSwaps();
    ~TestSwaps();
    TestSwaps(const TestSwaps&) = delete;
    TestSwaps& operator=(const TestSwaps&) = delete;

    // Before program.start; false when the pipe cannot be made.
    bool preloadInto(TestProgram& program, long minArea = 200000);
    // The swaps so far.
    int count();
    // Waits at most timeoutMs until the count is above than.
    bool waitForMore(int than, int timeoutMs = 3000);
    // Waits until no swap came for quietMs, at most timeoutMs; the count.
    int settle(int quietMs = 300, int timeoutMs = 5000);
    // A tumble with the left button from (x, y) in the window: the pictures
    // after the press (in pressed), then those of each of steps motions,
    // each counted until no second picture of it came; empty when the
    // input fails.
    std::vector<int> tumble(TestDisplay& display, Window window, int x, int y, int steps,
                            int& pressed);

private:
    int m_read, m_write;
    int m_count;
};

#endif
