/*
 * Runs one GL selection pass and turns its hit records into (animation, body) pairs. beginPick
 * narrows the projection to a small region and enters selection mode; while the scene is drawn,
 * addName hands out consecutive names and notes what each stands for; endPick restores the
 * projection and flags the names that were hit, for hitNames to collect. beginPick does not
 * restart the numbering, so resetNames has to run before drawing when names should begin at 0.
 * RagSortHitsByKey then orders such entries by a parallel array of keys.
 */
#include "animgraphics/RagGLPicker.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdlib>

#include "graphics/RgGl.h"

RagGLPicker& RagGLPicker::instance()
{
    static RagGLPicker picker;
    return picker;
}

RagGLPicker::RagGLPicker()
    : pickWidth(4.0f), pickHeight(4.0f), nameCount(0), hitCount(0), selectBuffer(nullptr)
{
    names.resize(DefaultNameCount);
    for (int i = 0; i < 16; ++i)
        savedProjection[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

RagGLPicker::~RagGLPicker()
{
    animStack.deleteAll();
    std::free(selectBuffer);
}

void RagGLPicker::setPickSize(float width, float height)
{
    pickWidth = width;
    pickHeight = height;
}

void RagGLPicker::resetNames(int32_t size)
{
    nameCount = 0;
    names.resize(size);
}

void RagGLPicker::beginPick(float x, float y)
{
    // GL keeps writing into the buffer of a pick that runs: a second one
    // would read records from a buffer GL never saw.
    if (selectBuffer)
        return;
    RgGlSetMatrixMode(1);
    RgGlGetCurrentMatrix(savedProjection);

    selectBuffer = static_cast<int32_t*>(std::calloc(SelectBufferWords, sizeof(int32_t)));
    if (!selectBuffer)
        RtArrayAllocFailed(SelectBufferWords, SelectBufferWords * sizeof(int32_t));
    // GL refuses to enter selection mode until it has been given a buffer.
    glSelectBuffer(SelectBufferWords, reinterpret_cast<GLuint*>(selectBuffer));
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(NoName);

    RgGlLoadIdentity();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The region matrix has to stand to the left of the scene's projection, so it goes onto the
    // identity first and the saved projection is multiplied in after it.
    gluPickMatrix(x, y, pickWidth, pickHeight, viewport);
    RgGlMultMatrix(savedProjection);
    RgGlSetMatrixMode(0);
}

void RagGLPicker::pushAnim(RagAnim* anim)
{
    animStack.prepend(anim);
}

void RagGLPicker::popAnim()
{
    // Deletes only the list's own pointer cell, not the animation; an empty stack is left alone.
    if (RtDLListNode* front = animStack.firstNode())
        delete static_cast<RagAnim**>(animStack.removeNode(front));
}

int32_t RagGLPicker::addName(RagBody* body)
{
    // With 250 entries in use, the next body makes the table 275 long and gets name 250.
    if (nameCount >= names.count)
        names.resize(names.count + NameGrowth);
    RagAnim* anim = nullptr;
    if (RtDLListNode* front = animStack.firstNode())
        anim = *static_cast<RagAnim**>(front->data);
    names[nameCount] = RagPickAnimBody(anim, body, 3.4028235e38f);
    return nameCount++;
}

void RagGLPicker::endPick()
{
    if (!selectBuffer)
        return;
    // The count is -1 when the buffer overflowed; the loop below then does not run and nothing is
    // marked.
    GLint records = glRenderMode(GL_RENDER);
    RgGlSetMatrixMode(1);
    RgGlLoadMatrix(savedProjection);
    RgGlSetMatrixMode(0);

    names.resize(nameCount);
    hitFlags.resize(nameCount);
    hitFlags.fill(0);
    hitCount = 0;

    const uint32_t* words = reinterpret_cast<const uint32_t*>(selectBuffer);
    int64_t at = 0;
    for (GLint r = 0; r < records; ++r) {
        if (at + 3 > SelectBufferWords)
            break;
        // A record is a name count, the nearest and farthest depth, then the names, so one with a
        // single name takes four words.
        uint32_t count = words[at];
        uint32_t minDepth = words[at + 1];
        at += 3;
        for (uint32_t k = 0; k < count && at < SelectBufferWords; ++k, ++at) {
            uint32_t name = words[at];
            // Names that no body was given (drawn by someone else) are not ours.
            if (name == NoName || name >= uint32_t(nameCount))
                continue;
            ++hitCount;
            hitFlags[int(name)] = 1;
            // GL scales depth to the full 32-bit range: 0x80000000 becomes 0.5.
            names[int(name)].depth = float(std::ldexp(double(minDepth), -32));
        }
    }

    std::free(selectBuffer);
    selectBuffer = nullptr;
}

RtDArray<RagPickAnimBody> RagGLPicker::hitNames() const
{
    RtDArray<RagPickAnimBody> out;
    // addName or resetNames may have changed the length of names since endPick.
    int n = hitFlags.count < names.count ? hitFlags.count : names.count;
    for (int i = 0; i < n; ++i)
        if (hitFlags[i])
            out.append(names[i]);
    return out;
}

void RagSortHitsByKey(RtDArray<float>& keys, RtDArray<RagPickAnimBody>& entries, int32_t order,
                      int32_t first, int32_t last)
{
    if (last < 0)
        return;
    if (first < 0)
        first = 0;
    // Only where a key and its entry both exist.
    if (last >= keys.count)
        last = keys.count - 1;
    if (last >= entries.count)
        last = entries.count - 1;
    auto swap = [&](int i, int j) {
        float k = keys[i];
        keys[i] = keys[j];
        keys[j] = k;
        RagPickAnimBody e = entries[i];
        entries[i] = entries[j];
        entries[j] = e;
    };
    while (first < last && first < keys.count) {
        // The middle key serves as pivot, so input already in order still splits evenly.
        swap((first + last) / 2, first);
        const int pivot = first;
        int p = first;
        for (int j = first + 1; j <= last; ++j) {
            bool before = order == 0 ? keys[j] < keys[pivot] : keys[j] > keys[pivot];
            if (before)
                swap(++p, j);
        }
        swap(pivot, p);
        // Recursion takes the left part and the loop the right; p - 1 is -1 when the pivot lands
        // at index 0, which the first test catches.
        RagSortHitsByKey(keys, entries, order, first, p - 1);
        first = p + 1;
    }
}
