/*
 * Reports a failed array allocation on standard error and aborts, so RtArray's reallocate never
 * goes on with a null block.
 */
#include "base/RtArray.h"

#include <cinttypes>
#include <cstdio>

void RtArrayAllocFailed(int64_t count, uint64_t byteSize)
{
    std::fputs("\n", stderr);
    std::fputs("Unable to allocate memory!\n", stderr);
    std::fprintf(stderr, "Attempted to allocate %" PRId64, count);
    std::fprintf(stderr, " elements, total size: %" PRIu64 ".\n", byteSize);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    std::abort();
}
