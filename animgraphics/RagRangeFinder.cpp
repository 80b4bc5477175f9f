/*
 * Finds, counts and steps through data frames, either in one animation or in a whole tree. The
 * tree searches recurse, taking the frame into each child's numbering on the way down and shifting
 * the answer back on the way up, and keep the best candidate. Most other operations are built on
 * the search for the next frame, where asking after f - 1 makes f itself a possible answer. The
 * finder stores nothing, so each answer reflects the animations as they are at the call.
 */
#include "animgraphics/RagRangeFinder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "animgraphics/RagAnim.h"

namespace {

// A tie between two frames with a direction that is neither 0 nor 1.
[[noreturn]] void invalidDirection()
{
    fputs("Invalid search direction.\n", stderr);
    abort();
}

} // namespace

RagRangeFinder::~RagRangeFinder() {}

int RagRangeFinder::nextDataFrameInTree(RagAnim* anim, int f) const
{
    const int first = anim->firstFrameNumber;
    // With first frame number 1, an f of -1 becomes 0, so frame 1 itself can still be found. This
    // is also what makes a search from -1 start over.
    const int c = f < first ? first - 1 : f;
    int r = nextDataFrame(anim, c);
    for (RagAnim* ch : anim->children) {
        int e = nextDataFrameInTree(ch, c - ch->frameOffset);
        // Tested before the shift, because -1 plus an offset of 10 would pass for frame 9.
        if (e == -1)
            continue;
        int d = e + ch->frameOffset;
        if (d >= first && (r == -1 || d < r))
            r = d;
    }
    return r;
}

int RagRangeFinder::prevDataFrameInTree(RagAnim* anim, int f) const
{
    const int first = anim->firstFrameNumber;
    int r = prevDataFrame(anim, f);
    for (RagAnim* ch : anim->children) {
        int e = prevDataFrameInTree(ch, f - ch->frameOffset);
        if (e == -1)
            continue;
        int d = e + ch->frameOffset;
        // A child's frame may land before anim's first frame number and is then dropped: with
        // offset -5, the child's frame 3 becomes -2.
        if (d >= first && (r == -1 || d > r))
            r = d;
    }
    return r;
}

int RagRangeFinder::firstDataFrameInTree(RagAnim* anim) const
{
    return nextDataFrameInTree(anim, anim->firstFrameNumber - 1);
}

int RagRangeFinder::lastFrameInTree(RagAnim* anim) const
{
    if (firstDataFrameInTree(anim) == -1)
        return -1;
    // Without data of its own anim starts at 0, below any 1-based frame, so the children decide.
    int r = hasData(anim) ? lastFrame(anim) : 0;
    for (RagAnim* ch : anim->children) {
        // A child without data reports -1, which its offset could turn into a believable last
        // frame.
        if (firstDataFrameInTree(ch) == -1)
            continue;
        // Taken even when it lies below anim's first frame number.
        r = std::max(r, lastFrameInTree(ch) + ch->frameOffset);
    }
    return r;
}

int RagRangeFinder::stepDataFrames(RagAnim* anim, int frame, int count) const
{
    if (frame == -1)
        return -1;
    if (count != 0) {
        // With data at 3 and 7, frame 7 and count 1 give -1, while count 2 wraps round to 3. Count
        // 3 comes back to 7 and falls through to the check below, as does a negative count, which
        // takes no step.
        int r = frame;
        // From -1 the next step starts over at the first data frame.
        for (int i = 0; i < count; ++i)
            r = nextDataFrameInTree(anim, r);
        if (r != frame)
            return r;
    }
    // Asks anim alone, not the tree: a frame where only a child has data gives -1 here.
    return nextDataFrame(anim, frame - 1) == frame ? frame : -1;
}

int RagRangeFinder::countDataFramesInTree(RagAnim* anim, int from, int to) const
{
    if (from == -1 || to == -1 || firstDataFrameInTree(anim) == -1)
        return 0;
    // One before the first frame to count, so that frame is included. From 5 to 9 with data at 5,
    // 7 and 12 the search starts after 4, counts 5 and 7, and stops at 12.
    int c = std::max(from, anim->firstFrameNumber) - 1;
    if (c >= to)
        return 0;
    int n = 0;
    // Each step lands strictly later, so this ends.
    for (;;) {
        c = nextDataFrameInTree(anim, c);
        if (c == -1 || c > to)
            break;
        ++n;
    }
    return n;
}

bool RagRangeFinder::hasDataAtInTree(RagAnim* anim, int frame) const
{
    return nextDataFrameInTree(anim, frame - 1) == frame;
}

int RagRangeFinder::nearestDataFrameInTree(RagAnim* anim, int f, int direction) const
{
    if (nextDataFrameInTree(anim, f - 1) == f)
        return f;
    // An exact hit has already returned, so p and n lie on either side of f. With p 4 and n 8, f 5
    // gives 4, and f 6 is a tie that direction settles.
    const int p = prevDataFrameInTree(anim, f);
    const int n = nextDataFrameInTree(anim, f);
    if (p == -1 || n == -1)
        return p == -1 ? n : p;
    if (f - p != n - f)
        return f - p < n - f ? p : n;
    if (direction == 0)
        return n;
    if (direction == 1)
        return p;
    invalidDirection();
}

int RagRangeFinder::nearestDataFrame(RagAnim* anim, int f, int direction) const
{
    if (nextDataFrame(anim, f - 1) == f)
        return f;
    const int p = prevDataFrame(anim, f);
    const int n = nextDataFrame(anim, f);
    if (p == -1 || n == -1)
        return p == -1 ? n : p;
    // The same tie test as in the tree version, written as a sum: f is halfway exactly when 2 * f
    // equals n + p.
    if (2 * f != n + p)
        return f - p < n - f ? p : n;
    if (direction == 0)
        return n;
    if (direction == 1)
        return p;
    invalidDirection();
}

bool RagRangeFinder::hasDataAt(RagAnim* anim, int frame) const
{
    return nextDataFrame(anim, frame - 1) == frame;
}

int RagRangeFinder::stepOwnDataFrames(RagAnim* anim, int frame, int count) const
{
    if (frame == -1)
        return -1;
    // A count of 0 gives frame back without checking that it has data, unlike stepDataFrames.
    int r = frame;
    for (int i = 0; i < count; ++i)
        r = nextDataFrame(anim, r);
    return r;
}

void RagRangeFinder::frameRangesInTree(RagAnim* anim, FrameRanges& out) const
{
    std::pair<int, int> range(nextDataFrame(anim, anim->firstFrameNumber - 1), lastDataFrame(anim));
    for (RagAnim* ch : anim->children) {
        frameRangesInTree(ch, out);
        // The recursive call has just made sure of this entry, so the lookup finds it and does not
        // create an empty one.
        const std::pair<int, int>& c = out[ch];
        if (c.first == -1)
            continue;
        const int first = c.first + ch->frameOffset;
        const int last = c.second + ch->frameOffset;
        if (range.first == -1) {
            range.first = first;
            range.second = last;
        } else {
            // Own frames 1 to 10 and a child's 5 to 20 at offset 3 give 1 to 23. Unlike the tree
            // searches, nothing is cut off at anim's first frame number.
            range.first = std::min(range.first, first);
            range.second = std::max(range.second, last);
        }
    }
    out.insert(FrameRanges::value_type(anim, range));
}

// ---- the animation's own motion ----

int RagDefaultRangeFinder::firstDataFrame(RagAnim* anim) const
{
    return nextDataFrame(anim, anim->firstFrameNumber - 1);
}

int RagDefaultRangeFinder::lastDataFrame(RagAnim* anim) const
{
    return lastFrame(anim);
}

bool RagDefaultRangeFinder::hasData(RagAnim* anim) const
{
    // True as soon as there is a motion, even one without data frames, which is why
    // lastFrameInTree asks for a first data frame before it relies on this.
    return anim->motion() != nullptr;
}

int RagDefaultRangeFinder::prevDataFrame(RagAnim* anim, int frame) const
{
    return anim->prevDataFrame(frame);
}

int RagDefaultRangeFinder::nextDataFrame(RagAnim* anim, int frame) const
{
    return anim->nextDataFrame(frame);
}

int RagDefaultRangeFinder::lastFrame(RagAnim* anim) const
{
    return anim->lastDataFrame();
}
