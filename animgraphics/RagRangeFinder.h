// Data frames across a tree of animations. Each child animation shows its
// parent's frame minus its frame offset, so the tree's data frames are the
// root's own together with every descendant's, shifted by the offsets on the
// way up. Six virtual operations ask one animation about its own frames; the
// tree operations combine their answers, so an override of the six changes
// every tree answer. Frame numbers are 1-based; -1 means none.
#ifndef RAG_RANGE_FINDER_H
#define RAG_RANGE_FINDER_H

#include <map>
#include <utility>

class RagAnim;

class RagRangeFinder
{
public:
    virtual ~RagRangeFinder();

    // ---- one animation ----
    virtual int firstDataFrame(RagAnim* anim) const = 0;
    virtual int lastDataFrame(RagAnim* anim) const = 0;
    virtual bool hasData(RagAnim* anim) const = 0;
    virtual int prevDataFrame(RagAnim* anim, int frame) const = 0;
    virtual int nextDataFrame(RagAnim* anim, int frame) const = 0;
    virtual int lastFrame(RagAnim* anim) const = 0;

    // ---- the tree below and including anim ----
    // Smallest data frame after frame; frames before anim's first frame
    // number are searched from there.
    int nextDataFrameInTree(RagAnim* anim, int frame) const;
    int prevDataFrameInTree(RagAnim* anim, int frame) const;
    int firstDataFrameInTree(RagAnim* anim) const;
    // -1 when the tree has no data frame.
    int lastFrameInTree(RagAnim* anim) const;
    // The frame count data frames after frame; with count 0, or when the
    // steps come back to frame, frame itself when anim has data there.
    int stepDataFrames(RagAnim* anim, int frame, int count) const;
    // Data frames in [max(from, first frame number), to].
    int countDataFramesInTree(RagAnim* anim, int from, int to) const;
    bool hasDataAtInTree(RagAnim* anim, int frame) const;
    // A tie goes to the later frame for direction 0 and to the earlier one
    // for 1; any other direction deciding a tie is a caller's bug and aborts.
    int nearestDataFrameInTree(RagAnim* anim, int frame, int direction) const;

    // ---- anim's own frames ----
    int nearestDataFrame(RagAnim* anim, int frame, int direction) const;
    bool hasDataAt(RagAnim* anim, int frame) const;
    int stepOwnDataFrames(RagAnim* anim, int frame, int count) const;

    // (first, last) frame of every animation of the tree, the children's
    // shifted into their parent's frames; children are entered first and an
    // entry already there is kept.
    typedef std::map<RagAnim*, std::pair<int, int>> FrameRanges;
    void frameRangesInTree(RagAnim* anim, FrameRanges& out) const;
};

// The frames of the animation's own motion.
class RagDefaultRangeFinder : public RagRangeFinder
{
public:
    ~RagDefaultRangeFinder() override {}

    int firstDataFrame(RagAnim* anim) const override;
    int lastDataFrame(RagAnim* anim) const override;
    bool hasData(RagAnim* anim) const override;
    int prevDataFrame(RagAnim* anim, int frame) const override;
    int nextDataFrame(RagAnim* anim, int frame) const override;
    int lastFrame(RagAnim* anim) const override;
};

#endif
