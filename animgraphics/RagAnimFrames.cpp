// Frames of an animation: the frame index of its motion, data-frame steps,
// the current frame passed down the tree, and the slider groups driven by
// the current frame's values.
#include "animgraphics/RagAnim.h"

#include "animgraphics/RagModel.h"
#include "base/RtStatus.h"
#include "model/RaFrame.h"
#include "model/RaMapping.h"
#include "model/RaMotion.h"

// Only the pointer is stored, so the index is rebuilt with it: frameAt and the data-frame steps
// look frames up through frameIndex.
void RagAnim::setMotion(RaMotion* motion)
{
    motion_ = motion;
    rebuildFrameIndex();
}

void RagAnim::rebuildFrameIndex()
{
    if (!motion_ || motion_->frames.count == 0) {
        frameIndex.freeAll();
        return;
    }
    // Frames numbered below 1 have no slot: they are left out.
    int last = motion_->frames[motion_->frames.count - 1]->id;
    if (last < 1) {
        frameIndex.freeAll();
        return;
    }
    if (frameIndex.count != last)
        frameIndex.resize(last);
    // Slot id - 1 gets the position of the frame with that id, and the last pass fills each gap
    // with the position before it. Frames 2 and 5 give -1, 0, 0, 0, 1, where -1 means no data
    // frame yet. Sizing by the last frame's id relies on ascending ids.
    frameIndex.fill(-1);
    for (int i = 0; i < motion_->frames.count; ++i) {
        int id = motion_->frames[i]->id;
        if (id >= 1 && id <= last)
            frameIndex[id - 1] = i;
    }
    for (int k = 1; k < frameIndex.count; ++k)
        if (frameIndex[k] == -1)
            frameIndex[k] = frameIndex[k - 1];
}

RaFrame* RagAnim::frameAt(int f) const
{
    if (!motion_ || f < 1 || f > frameIndex.count)
        return nullptr;
    int i = frameIndex[f - 1];
    if (i < 0 || i >= motion_->frames.count)
        return nullptr;
    RaFrame* frame = motion_->frames[i];
    // A gap's slot leads to the data frame before it, so the id is compared: with frames 2 and 5,
    // asking for 4 finds frame 2 and returns null.
    return frame->id == f ? frame : nullptr;
}

bool RagAnim::hasDataAt(int f) const
{
    return frameAt(f) != nullptr;
}

RaFrame* RagAnim::frameData() const
{
    return frameAt(*currentFrame);
}

int RagAnim::nextDataFrame(int f) const
{
    if (!motion_ || motion_->frames.count < firstFrameNumber)
        return -1;
    if (f < firstFrameNumber)
        f = firstFrameNumber - 1;
    if (f >= frameIndex.count)
        return -1;
    // The slot holds the data frame at or before f, so the next position is the next data frame,
    // also from inside a gap. A slot of -1 gives position 0.
    int position = f < 1 ? 0 : frameIndex[f - 1] + 1;
    if (position < 0 || position >= motion_->frames.count)
        return -1;
    return motion_->frames[position]->id;
}

int RagAnim::prevDataFrame(int f) const
{
    if (!motion_ || motion_->frames.count < firstFrameNumber)
        return -1;
    if (nextDataFrame(firstFrameNumber - 1) >= f)
        return -1;
    int r = lastDataFrame();
    // Past the last data frame the answer is that frame itself; otherwise the slot of f - 1 gives
    // the nearest data frame below f.
    if (r >= f) {
        // f - 1 lies within the index here: the first data frame is below f.
        int i = f - 2 >= 0 && f - 2 < frameIndex.count ? frameIndex[f - 2] : -1;
        if (i < 0 || i >= motion_->frames.count)
            return -1;
        r = motion_->frames[i]->id;
    }
    return r >= firstFrameNumber ? r : -1;
}

int RagAnim::firstFrame() const
{
    return nextDataFrame(firstFrameNumber - 1);
}

int RagAnim::lastDataFrame() const
{
    int last = frameIndex.count;
    return last < firstFrameNumber ? -1 : last;
}

void RagAnim::setFrame(int f)
{
    *currentFrame = f;
    for (RagAnim* c : children) {
        int g = *currentFrame;
        // Parent frame 10 is frame 6 of a child with offset 4, while an offset of 12 gives -1. A
        // -1 is passed on unchanged through the whole subtree.
        int childFrame = g < 1 ? -1 : g - c->frameOffset;
        c->setFrame(childFrame < 1 ? -1 : childFrame);
    }
}

void RagAnim::setFrameOffset(int offset)
{
    frameOffset = offset;
    if (!parent)
        return;
    int g = *parent->currentFrame;
    setFrame(g < 1 || g - offset < 1 ? -1 : g - offset);
}

// ---- slider groups ----

void RagAnim::setUpSliders()
{
    if (!mapping_ || !model_) {
        sliderGroupMaps.freeAll();
        return;
    }
    int n = static_cast<int>(mapping_->blendEffectMaps.size());
    sliderGroupMaps.resize(n);
    int i = 0;
    for (; i < n; ++i) {
        sliderGroupMaps[i].setup(mapping_->blendEffectMaps[i], model_->sliderGroups);
        // One group that fails makes the whole set be dropped below, so no half-built set is left.
        if (RtGlobalStatus.newestIsError())
            break;
    }
    if (i < n) {
        RtGlobalError("Unable to set up sliders.");
        sliderGroupMaps.freeAll();
    }
}

int RagAnim::applySliderGroups(const RaFrame* frame)
{
    for (int i = 0; i < sliderGroupMaps.count; ++i)
        sliderGroupMaps[i].apply(frame);
    return sliderGroupMaps.count;
}

int RagAnim::applySliderGroupsNow()
{
    return applySliderGroups(hasActiveMotion() ? frameData() : nullptr);
}
