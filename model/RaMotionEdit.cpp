// Work on a motion's frames by id: searches, deletion, renumbering, copies
// and merges, names over all frames, analysed frames, timecode restriping
// and picking frames for another frame rate.
#include "model/RaMotion.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "base/RtStatus.h"

namespace {

// Ids are worked out in 64 bits and brought back modulo 2^32, so one past INT32_MAX becomes
// INT32_MIN instead of overflowing a signed int.
int32_t wrapped(int64_t id)
{
    return int32_t(uint32_t(uint64_t(id)));
}

// Only the upper end is clamped, since the counts passed in are never negative.
int saturated(int64_t n)
{
    return n > INT_MAX ? INT_MAX : int(n);
}

// The ids a deletion walks, ascending: a list given by the caller.
class ListedIds {
public:
    // The ids must ascend without repeats: skipBelow stops at the first id not below d, and each
    // position passed counts once towards the renumbering shift. The array is referenced, not
    // copied, and must outlive the walk.
    explicit ListedIds(const RtArray<int>& ids) : ids_(ids) {}

    int64_t size() const { return ids_.count; }
    int64_t at(int64_t k) const { return ids_.data[k]; }
    // The first position from k whose id is not below d.
    int64_t skipBelow(int64_t k, int64_t d) const
    {
        while (k < size() && at(k) < d)
            ++k;
        return k;
    }

private:
    const RtArray<int>& ids_;
};

// Up to two runs of evenly spaced ids, the second after the first, walked
// without being listed: a range may reach far past the frames.
class RunIds {
public:
    RunIds() : n_(0) {}

    // Runs must be added in ascending order with a step of at least 1, because skipBelow divides
    // by it. There is room for two non-empty runs; empty ones are dropped and take no slot.
    void add(int64_t start, int64_t step, int64_t count)
    {
        if (count > 0)
            runs_[n_++] = Run{start, step, count};
    }
    int64_t size() const
    {
        int64_t total = 0;
        for (int r = 0; r < n_; ++r)
            total += runs_[r].count;
        return total;
    }
    // Positions run on from the first run into the second: with runs 1..4 and 11..13, position 5
    // leaves 1 after the first run's four ids and gives 12. Past the end the result is above every
    // frame id.
    int64_t at(int64_t k) const
    {
        for (int r = 0; r < n_; ++r) {
            if (k < runs_[r].count)
                return runs_[r].start + k * runs_[r].step;
            k -= runs_[r].count;
        }
        return INT64_MAX;
    }
    // Jumps by division, so a long run costs no more than a short one. For ids 1, 4, 7, 10, 13 and
    // d = 8, j is (8 - 1 + 2) / 3 = 3, the position of 10. The numerator is positive because at(k)
    // is already below d.
    int64_t skipBelow(int64_t k, int64_t d) const
    {
        int64_t base = 0;
        for (int r = 0; r < n_; ++r) {
            const Run& run = runs_[r];
            if (k < base + run.count) {
                if (at(k) >= d)
                    return k;
                // The first position of the run whose id is not below d.
                const int64_t j = (d - run.start + run.step - 1) / run.step;
                if (j < run.count)
                    return base + j;
                // The whole run lies below d, so the search goes on from the first position of the
                // next run.
                k = base + run.count;
            }
            base += run.count;
        }
        return k;
    }

private:
    struct Run {
        int64_t start;
        int64_t step;
        int64_t count;
    };
    Run runs_[2];
    int n_;
};

// Index of the first frame whose id is above id.
int upperBoundIndex(const RaMotion& motion, int id)
{
    int lo = 0, hi = motion.frames.count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (motion.frames[mid]->id <= id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The walk of every deletion: listed ids that meet a frame delete it, the
// others only count; with renumber each kept frame moves down by the ids
// counted before it. Returns the count.
template <class Ids>
int64_t deleteWalk(RaMotion& motion, const Ids& ids, bool renumber)
{
    const int64_t n = ids.size();
    RtDArray<RaFrame*>& frames = motion.frames;
    if (n == 0 || frames.count == 0)
        return 0;
    // Starts at the frame nearest the first id, the later one on a tie. Frames before it are below
    // every id to delete and keep their ids. If the nearest frame is itself below the first id, it
    // passes with k = 0 and is unchanged.
    int i = motion.lowerBoundIndex(motion.nearestFrameId(int(ids.at(0)), 0));
    int64_t k = 0;
    while (i < frames.count && k < n) {
        const int64_t d = frames[i]->id;
        k = ids.skipBelow(k, d);
        if (k >= n)
            break;
        // Here k ids lie below this frame. Deleting 2, 3 and 5 from frames 1 to 6 with renumbering
        // moves 4 down by 2 to 2 and 6 down by 3 to 3, leaving 1, 2, 3.
        if (ids.at(k) > d) {
            if (renumber)
                frames[i]->id = wrapped(d - k);
        } else {
            ++k;
            RaDeleteFrame(frames[i]);
            // Deleted frames leave a null so that indices stay valid during the walk; one pass
            // afterwards closes all the gaps and keeps the order.
            frames[i] = nullptr;
        }
        ++i;
    }
    // Frames left after the last id all shift by the full count. If the frames ran out first,
    // nothing is left to do here.
    if (renumber)
        for (; i < frames.count; ++i)
            frames[i]->id = wrapped(frames[i]->id - k);
    int kept = 0;
    for (int j = 0; j < frames.count; ++j)
        if (frames[j])
            frames[kept++] = frames[j];
    frames.resizeStorage(kept);
    // Ids in gaps or before the first frame are counted, but ids beyond the last frame are never
    // reached and so are not.
    return k;
}

// The ids of one parity (0 even, 1 odd) from first to last.
int deleteParity(RaMotion& motion, int first, int last, int parity, bool renumber)
{
    // Both ends move inward to the wanted parity: even ids from 3 to 8 give lo = 4, hi = 8 and a
    // count of 3. A range given backwards ends with lo above hi and deletes nothing.
    const int64_t lo = int64_t(first) + ((int64_t(first) & 1) != parity ? 1 : 0);
    const int64_t hi = int64_t(last) - ((int64_t(last) & 1) != parity ? 1 : 0);
    if (lo > hi)
        return 0;
    RunIds ids;
    ids.add(lo, 2, (hi - lo) / 2 + 1);
    return saturated(deleteWalk(motion, ids, renumber));
}

} // namespace

// ---- searches by id ---------------------------------------------------------------------

int RaMotion::lowerBoundIndex(int id) const
{
    // This binary search needs ids in ascending order. The other searches and edits here build on
    // it, so code that changes ids must keep that order.
    int lo = 0, hi = frames.count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (frames[mid]->id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The n-th frame after id, or -1 if there is none. When id is not a frame, lowerBoundIndex already
// gives the first one after it, hence the 1 taken off: with frames 1, 4, 9, both 4 and 5 lead to 9
// for n = 1. With n = 0, id comes back even if no such frame exists.
int RaMotion::frameIdAfter(int id, int n) const
{
    if (n == 0)
        return id;
    const int L = lowerBoundIndex(id);
    if (L == frames.count)
        return -1;
    const int64_t index = int64_t(L) + n - (frames[L]->id == id ? 0 : 1);
    return index >= 0 && index < frames.count ? frames[index]->id : -1;
}

// No correction is needed for an id without a frame, since the lower bound is in both cases the
// position just after the earlier frames: with frames 1, 4, 9, one before 5 is index 2 - 1, frame
// 4.
int RaMotion::frameIdBefore(int id, int n) const
{
    if (n == 0)
        return id;
    const int64_t index = int64_t(lowerBoundIndex(id)) - n;
    return index >= 0 && index < frames.count ? frames[index]->id : -1;
}

int RaMotion::frameCountInRange(int first, int last) const
{
    // A range given backwards can make the difference negative; it counts as 0.
    return std::max(0, upperBoundIndex(*this, last) - lowerBoundIndex(first));
}

// The direction matters only on a tie: between frames 2 and 6, id 4 goes to 6 with direction 0 and
// to 2 with 1. Another value aborts, but only once there is a neighbour on both sides. Without
// frames the result is -1.
int RaMotion::nearestFrameId(int id, int direction) const
{
    if (findFrame(id))
        return id;
    const int before = frameIdBefore(id, 1);
    const int after = frameIdAfter(id, 1);
    if (before == -1)
        return after;
    if (after == -1)
        return before;
    if (direction != 0 && direction != 1) {
        std::cerr << "Invalid search direction." << std::endl;
        std::abort();
    }
    const int64_t below = int64_t(id) - before;
    const int64_t above = int64_t(after) - id;
    if (below != above)
        return below < above ? before : after;
    return direction == 0 ? after : before;
}

// Follows consecutive ids from an existing frame; a repeated id does not end the run. Returns -1
// when id has no frame.
int RaMotion::lastIdOfRun(int id) const
{
    int i = lowerBoundIndex(id);
    if (i == frames.count || frames[i]->id != id)
        return -1;
    while (i + 1 < frames.count && int64_t(frames[i + 1]->id) - frames[i]->id <= 1)
        ++i;
    return frames[i]->id;
}

// The first id above the given one that no frame uses; the given id need not be a frame. With
// frames 1, 2, 3, 7, both 1 and 3 give 4.
int RaMotion::nextFreeFrameId(int id) const
{
    const int next = upperBoundIndex(*this, id);
    if (next == frames.count || int64_t(frames[next]->id) > int64_t(id) + 1)
        return wrapped(int64_t(id) + 1);
    return wrapped(int64_t(lastIdOfRun(frames[next]->id)) + 1);
}

// Appends the ids in gaps between frames inside the range. Ids before the first or after the last
// frame found there are not reported: frames 3 and 6 in the range 1 to 9 give 4 and 5 only.
void RaMotion::missingFrameIds(RtArray<int>& out, int first, int last) const
{
    if (first >= last)
        return;
    const int i = lowerBoundIndex(first);
    const int j = upperBoundIndex(*this, last) - 1;
    int64_t missing = 0;
    for (int k = i; k < j; ++k)
        missing += std::max<int64_t>(0, int64_t(frames[k + 1]->id) - frames[k]->id - 1);
    if (missing == 0)
        return;
    // The gaps are counted first so that storage grows once. If the total is capped at INT_MAX,
    // the checks on out.count stop the fill at the end of the array.
    int at = out.count;
    out.resizeStorage(saturated(int64_t(out.count) + missing));
    for (int k = i; k < j && at < out.count; ++k)
        for (int64_t id = int64_t(frames[k]->id) + 1; id < frames[k + 1]->id && at < out.count; ++id)
            out.data[at++] = int(id);
}

// Takes the first frame, in id order, at or after start and the last one at or before end,
// skipping frames without a master timecode. The two are found independently, so the range can
// come out reversed: if start and end both fall between the timecodes of frames 1 and 2, it is (2,
// 1).
RtNullable<std::pair<int, int>> RaMotion::frameRangeOfTimecodes(const RtTimecode& start,
                                                                const RtTimecode& end) const
{
    bool haveFirst = false, haveLast = false;
    std::pair<int, int> range(0, 0);
    for (int i = 0; i < frames.count; ++i) {
        const RaFrame& f = *frames[i];
        if (f.noMaster)
            continue;
        if (!haveFirst && RtCompareTimecodes(f.masterTimecode, start) >= 0) {
            range.first = f.id;
            haveFirst = true;
        }
        if (RtCompareTimecodes(f.masterTimecode, end) <= 0) {
            range.second = f.id;
            haveLast = true;
        }
    }
    if (haveFirst && haveLast)
        return RtNullable<std::pair<int, int>>(range);
    return RtNullable<std::pair<int, int>>();
}

// ---- names over all frames --------------------------------------------------------------------

void RaMotion::timecodeNames(std::set<RtStr>& names) const
{
    for (int i = 0; i < frames.count; ++i)
        frames[i]->timecodeNames(names);
}

// The set makes the names unique and sorted. Tags beginning with "$$" count as system tags; a null
// tag is not one and is kept.
std::vector<RtStr> RaMotion::tagNames(bool skipSystemTags) const
{
    std::set<RtStr> names;
    for (int i = 0; i < frames.count; ++i) {
        const RtTagList* tags = frames[i]->tags;
        if (!tags)
            continue;
        for (RtDLListReadCursor c(*tags); c.isValid(); c.next()) {
            const RtStr& tag = static_cast<const RtTagValue*>(c.data())->tag;
            if (!(skipSystemTags && !tag.isNull() && tag.comparePrefix("$$") == 0))
                names.insert(tag);
        }
    }
    return std::vector<RtStr>(names.begin(), names.end());
}

void RaMotion::removeTag(const RtStr& tag)
{
    for (int i = 0; i < frames.count; ++i)
        frames[i]->setTag(tag, RtStr());
}

void RaMotion::remapValues(const RtArray<int>& ids)
{
    for (int i = 0; i < frames.count; ++i)
        frames[i]->remapValues(ids);
    // The motion's variable count must follow the new size of its frames, also when there are no
    // frames.
    setNumVars(ids.count);
}

// ---- deleting frames -------------------------------------------------------------------------

int RaMotion::deleteFrames(const RtArray<int>& ids, bool renumber)
{
    return saturated(deleteWalk(*this, ListedIds(ids), renumber));
}

int RaMotion::deleteFrame(int id, bool renumber)
{
    RunIds ids;
    ids.add(id, 1, 1);
    return saturated(deleteWalk(*this, ids, renumber));
}

// The ends may come in either order, but steps are always counted from the lower one: 10 to 1 by 4
// deletes 1, 5 and 9.
int RaMotion::deleteFrameSteps(int from, int to, int step, bool renumber)
{
    if (step < 1)
        return 0;
    const int64_t lo = std::min(from, to), hi = std::max(from, to);
    RunIds ids;
    ids.add(lo, step, (hi - lo) / step + 1);
    return saturated(deleteWalk(*this, ids, renumber));
}

// Deletes the ids from 1 up to the range and those after it up to the last frame, so frames with
// ids below 1 stay unless they lie after the range. Keeping 4 to 6 of frames 1 to 10 with
// renumbering leaves 1, 2, 3 and returns 7.
int RaMotion::keepFrameRange(int first, int last, bool renumber)
{
    if (frames.count == 0)
        return 0;
    if (first > last)
        std::swap(first, last);
    const int64_t lastId = frames[frames.count - 1]->id;
    RunIds ids;
    if (first > 1)
        ids.add(1, 1, int64_t(first) - 1);
    if (last < lastId)
        ids.add(int64_t(last) + 1, 1, lastId - last);
    return saturated(deleteWalk(*this, ids, renumber));
}

int RaMotion::deleteEvenFrames(int first, int last, bool renumber)
{
    return deleteParity(*this, first, last, 0, renumber);
}

int RaMotion::deleteOddFrames(int first, int last, bool renumber)
{
    return deleteParity(*this, first, last, 1, renumber);
}

// ---- changing ids -------------------------------------------------------------------------------

void RaMotion::reverseFrames(int first, int last)
{
    int i = lowerBoundIndex(first);
    int j = upperBoundIndex(*this, last) - 1;
    if (i > j)
        return;
    // Each id is mirrored as first + last - id, which stays inside the range and keeps gaps:
    // frames 1, 2, 5 in the range 1 to 5 become 1, 4, 5. Swapping the pointers along with the ids
    // keeps the list ascending.
    const int64_t sum = int64_t(first) + last;
    for (; i < j; ++i, --j) {
        std::swap(frames[i], frames[j]);
        frames[i]->id = wrapped(sum - frames[i]->id);
        frames[j]->id = wrapped(sum - frames[j]->id);
    }
    if (i == j)
        frames[i]->id = wrapped(sum - frames[i]->id);
}

// By position, the k-th frame of the range takes the k-th new id; otherwise the new id is looked
// up at the old id minus first. For frames 10 and 12 with new ids 1, 2, 3, the first way gives 1,
// 2 and the second 1, 3. Frames without an entry keep their ids. Nothing is sorted again, so the
// new ids must fit the order of the list.
void RaMotion::renumberFrames(int first, int last, const RtArray<int>& newIds, bool byPosition)
{
    if (byPosition) {
        if (!findFrame(first) || !findFrame(last))
            return;
        const int i = lowerBoundIndex(first);
        const int j = upperBoundIndex(*this, last) - 1;
        for (int k = i; k <= j && k - i < newIds.count; ++k)
            frames[k]->id = newIds.data[k - i];
        return;
    }
    const int i = lowerBoundIndex(first);
    const int j = upperBoundIndex(*this, last) - 1;
    for (int k = i; k <= j; ++k) {
        const int64_t offset = int64_t(frames[k]->id) - first;
        if (offset >= 0 && offset < newIds.count)
            frames[k]->id = newIds.data[offset];
    }
}

// Does nothing unless both ends are existing frames. Frames outside the range stay put and the
// list is not reordered, so the shifted ids must not reach or pass their neighbours.
void RaMotion::shiftFrameIds(int first, int last, int delta)
{
    if (delta == 0 || !findFrame(last) || !findFrame(first))
        return;
    const int i = lowerBoundIndex(first);
    const int j = upperBoundIndex(*this, last) - 1;
    for (int k = i; k <= j; ++k)
        frames[k]->id = wrapped(int64_t(frames[k]->id) + delta);
}

void RaMotion::changeFrameId(int id, int newId)
{
    const RaFrame* frame = findFrame(id);
    if (!frame)
        return;
    // The copy is taken first because deletion frees the frame. Changing the id in place could
    // leave the frame out of order in the list.
    RaFrame copy(*frame);
    deleteFrame(id, false);
    copy.id = newId;
    insertFrame(copy);
}

// ---- copying and combining ------------------------------------------------------------------------

RaFrame* RaMotion::replaceFrame(const RaFrame& frame)
{
    RaFrame* target = findFrame(frame.id);
    if (target)
        *target = frame;
    // Null means that no frame had this id and nothing was changed or added.
    return target;
}

// Frames of dest with the same ids are overwritten; the others are inserted.
void RaMotion::copyFramesInto(int first, int last, RaMotion& dest) const
{
    const int i = lowerBoundIndex(first);
    const int j = upperBoundIndex(*this, last);
    for (int k = i; k < j; ++k) {
        const RaFrame& frame = *frames[k];
        if (RaFrame* target = dest.findFrame(frame.id))
            *target = frame;
        else
            dest.insertFrame(frame);
    }
}

// Unlike copyFramesInto, this puts copies at the end of dest without looking at its ids, so
// keeping them ascending is up to the caller. An empty range leaves dest untouched, its variable
// count included.
void RaMotion::copyFrameRange(RaMotion& dest, int first, int last) const
{
    const int i = lowerBoundIndex(first);
    const int j = upperBoundIndex(*this, last);
    if (i >= j)
        return;
    dest.numVars = numVars;
    const int start = dest.frames.count;
    dest.frames.resizeFill(start + (j - i), nullptr);
    for (int k = i; k < j; ++k)
        dest.frames[start + (k - i)] = RaNewFrame(*frames[k]);
}

void RaMotion::appendMotion(const RaMotion& other, int firstNewId)
{
    const int n = other.frames.count;
    if (n == 0)
        return;
    if (frames.count == 0)
        numVars = other.numVars;
    // other may be this motion: only its frames from before are appended.
    const int64_t offset = int64_t(firstNewId) - other.frames[0]->id;
    const int start = frames.count;
    frames.resizeFill(start + n, nullptr);
    for (int k = 0; k < n; ++k) {
        RaFrame* copy = RaNewFrame(*other.frames[k]);
        copy->id = wrapped(copy->id + offset);
        frames[start + k] = copy;
    }
}

int RaMotion::appendMotionAtEnd(const RaMotion& other)
{
    const int firstNewId = frames.count ? wrapped(int64_t(frames[frames.count - 1]->id) + 1) : 1;
    appendMotion(other, firstNewId);
    return firstNewId;
}

// Moves the frames over instead of copying them and leaves other empty. Where both have the same
// id, both frames stay, the one from other first.
void RaMotion::mergeMotion(RaMotion& other)
{
    if (&other == this || other.frames.count == 0)
        return;
    RtDArray<RaFrame*> merged;
    merged.resizeFill(frames.count + other.frames.count, nullptr);
    int i = 0, j = 0, k = 0;
    while (i < frames.count || j < other.frames.count) {
        if (j < other.frames.count && (i == frames.count || other.frames[j]->id <= frames[i]->id))
            merged[k++] = other.frames[j++];
        else
            merged[k++] = frames[i++];
    }
    frames = merged;
    // The frames now belong to this motion, so other must give up its pointers to them.
    other.frames.freeAll();
    numVars = frames[0]->count;
}

// ---- analysed frames --------------------------------------------------------------------------------

void RaFrame::setValuesFrom(const RaAnalyzedFrame& analyzed)
{
    // The frame takes the size of the results; a missing result becomes a default value.
    resize(analyzed.results.count);
    for (int i = 0; i < count; ++i) {
        const RaAnalysisResult* result = analyzed.results.data[i];
        data[i] = result ? RaVar(*result) : RaVar();
    }
}

RaMotion::RaMotion(const RaAnalyzedFrame& analyzed)
    : typeTag(TypeTag), format(TextFormat), numVars(analyzed.results.count)
{
    RaFrame frame(0, 0);
    frame.setValuesFrom(analyzed);
    appendFrame(frame);
}

void RaMotion::shipAnalyzedFrame(const RaAnalyzedFrame& analyzed)
{
    const int results = analyzed.results.count;
    if (frames.count == 0) {
        RaFrame frame(analyzed.frameId, 0);
        frame.setValuesFrom(analyzed);
        appendFrame(frame);
        numVars = results;
        return;
    }
    // All frames of a motion share one variable count, so a mismatch is recorded and the motion
    // stays as it was. The first frame shipped into an empty motion sets the count instead.
    if (results != numVars) {
        RtGlobalError("The shipped analyzed frame's number of system variables (%d) does not match "
                      "the current motion's number of system variables (%d).",
                      results, int(numVars));
        return;
    }
    if (RaFrame* frame = findFrame(analyzed.frameId)) {
        frame->setValuesFrom(analyzed);
        return;
    }
    RaFrame frame(analyzed.frameId, 0);
    frame.setValuesFrom(analyzed);
    insertFrame(frame);
}

// ---- timecode restriping -------------------------------------------------------------------------------

bool RaMotion::restripeTimecode(int tolerance, RtStatus* status, float timecodeRate, float frameRate)
{
    if (!status)
        status = &RtGlobalStatus;
    // A rate of 0 asks for the motion's own rate, which is written into the parameter before the
    // remaining tests, so they check that rate too.
    if ((frameRate == 0.0f && !this->frameRate(frameRate)) || !std::isfinite(frameRate) ||
        frameRate <= 0.0f) {
        RtError(status, "Unable to determine the frame rate of the motion.");
        return false;
    }
    // Packed timecodes hold rates of 1 to 157 only.
    const float roundedRate = std::floor(timecodeRate + 0.5f);
    // Written as a negation so that a rate that is not a number also fails. A rate of 29.97 rounds
    // to 30.
    if (!(roundedRate >= 1.0f && roundedRate <= 157.0f)) {
        RtError(status, "Unsupported timecode rate.");
        return false;
    }
    const int rate = int(roundedRate);

    int present = 0;
    for (int i = 0; i < frames.count; ++i)
        present += frames[i]->noMaster ? 0 : 1;
    if (present == 0) {
        RtError(status, "At least one frame of the motion must have timecode.");
        return false;
    }
    RtDArray<RtTimecodeFrame> pairs;
    pairs.resizeStorage(present);
    for (int i = 0, at = 0; i < frames.count; ++i)
        if (!frames[i]->noMaster)
            pairs[at++] = RtTimecodeFrame(frames[i]->masterTimecode, frames[i]->id);

    // The stripe is fitted to all the timecodes already present, so no single frame dictates it.
    RtFractionalTimecode base = RtBestTimecodeStripe(pairs, timecodeRate, frameRate);
    RtSetTimecodeRate(base.timecode, rate);
    const RtTimecodeStripe stripe(base, 1, timecodeRate, frameRate);

    // A negative tolerance skips this check. It runs over all frames before any timecode is
    // written, so a failure leaves the motion unchanged.
    if (tolerance >= 0) {
        for (int i = 0; i < frames.count; ++i) {
            const RaFrame& f = *frames[i];
            if (f.noMaster) {
                RtError(status, "Frame %d must already have timecode.", int(f.id));
                RtError(status, "Restripe timecode failed closeness requirement of %d timecode frame(s).",
                        tolerance);
                return false;
            }
            RtTimecodeParts striped, existing;
            RtUnpackTimecode(stripe.timecodeOfFrame(f.id).timecode, striped);
            RtUnpackTimecode(f.masterTimecode, existing);
            // Both timecodes are compared as frame counts at the rounded rate: with a tolerance of
            // 2, counts 100 and 103 fail.
            const int64_t difference =
                int64_t(striped.toFrameCount(rate, false)) - existing.toFrameCount(rate, false);
            if (std::llabs(difference) > tolerance) {
                RtError(status, "Restripe timecode failed closeness requirement of %d timecode frame(s).",
                        tolerance);
                return false;
            }
        }
    }
    // Frames that had no master timecode receive one as well.
    for (int i = 0; i < frames.count; ++i) {
        RaFrame& f = *frames[i];
        f.masterTimecode = stripe.timecodeOfFrame(f.id).timecode;
        f.noMaster = false;
    }
    restripeFraction(RtStr("master"));
    return true;
}

// ---- size estimates --------------------------------------------------------------------------------------

int64_t RaMotion::frameSizeEstimate() const
{
    // The same as one frame's share in RaMotionMemoryEstimate: 100 variables give 428 bytes in
    // both.
    return 4 * int64_t(numVars) + 28;
}

int64_t RaMotion::memoryEstimate() const
{
    return RaMotionMemoryEstimate(numVars, frames.count);
}

int64_t RaMotionMemoryEstimate(int numVars, int numFrames)
{
    return (int64_t(numVars) + 7) * numFrames * 4;
}

// ---- picking frames for another rate -----------------------------------------------------------------------

void RaMotionPickFrames(RaMotion& out, const RaMotion& in, float outRate, float inRate)
{
    // Input frames per output frame, used to round to the nearest input id: from 30 to 60 the
    // ratio is 0.5, and outputs 1 to 4 show inputs 1, 1, 2, 2.
    const float ratio = inRate / outRate;
    // A ratio of 0 or below, or none, would pick frame 0 or below for ever.
    if (!(ratio > 0.0f) || !std::isfinite(ratio) || in.frames.count == 0)
        return;
    // Reading from a copy keeps newly added frames from being picked as input.
    if (&out == &in) {
        const RaMotion source(in);
        RaMotionPickFrames(out, source, outRate, inRate);
        return;
    }
    const double last = in.frames[in.frames.count - 1]->id;
    // Output frames that would show ids before the first frame show
    // nothing: start just before the first that reaches it.
    const double reach = std::ceil((double(in.frames[0]->id) - 0.5) / double(ratio)) - 1.0;
    // With a first id of 101 and a ratio of 0.5, reach is 201 - 1 = 200, and output 201 is the
    // first to show a frame. The limit is applied before the cast because a huge double does not
    // fit an integer.
    const int64_t start = reach > 1.0 ? int64_t(std::min(reach, double(INT32_MAX))) : 1;
    for (int64_t k = start; k <= INT32_MAX; ++k) {
        const double v = double(k) * double(ratio) + 0.5;
        // v only grows with k, so no later output can show a frame. This also keeps id within int
        // below.
        if (v >= last + 1.0)
            break;
        const int64_t id = int64_t(v);
        const RaFrame* frame = id > 0 ? in.findFrame(int(id)) : nullptr;
        if (!frame)
            continue;
        // Output beyond the last frame is simply appended; only ids at or before it need an
        // insertion.
        if (out.frames.count == 0 || out.frames[out.frames.count - 1]->id < k) {
            out.appendFrame(*frame)->id = int(k);
        } else {
            RaFrame copy(*frame);
            copy.id = int(k);
            out.insertFrame(copy);
        }
    }
}
