// Program tests: counts the pictures a program under test shows, by
// preloading the swap probe (SwapProbe.c) into its next start. Every buffer
// swap of one of its windows of at least minArea pixels (its 3-D view, not a
// colour swatch) arrives as one byte on a pipe.
#ifndef TEST_SWAPS_H
#define TEST_SWAPS_H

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

private:
    int m_read, m_write;
    int m_count;
};

#endif
