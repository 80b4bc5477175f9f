/*
 * Checks how a background manipulator takes the presses that no real handle claims. Events go
 * through RgManipHandler on a stub area: a press picks the active manipulator, and motions and the
 * release then reach that one. One test follows a whole gesture through the callbacks into a log,
 * the other sets the background against handles of fixed depth and against modifier states.
 */
#include "graphics/RgBkgManip.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/RgDrawingArea.h"
#include "graphics/RgManipHandler.h"
#include "graphics/tests/RgTestStubArea.h"

namespace {

// A real handle under the pointer at a fixed depth.
class Handle : public RgManipulator
{
public:
    explicit Handle(float d) : depth(d) {}
    // Ignores the pointer, so the depth alone decides the contest: in these tests 0.99 wins over
    // the background and 2.0 counts as a miss.
    float hitDepth(RgDrawingArea*, int, int, int) override { return depth; }
    void buttonPress(RgDrawingArea*) override { ++presses; }
    void drag(RgDrawingArea*, int, int) override {}
    void buttonRelease(RgDrawingArea*) override {}
    float depth;
    int presses = 0;
};

struct Log {
    std::vector<std::string> calls;
    RgDrawingArea* area = nullptr;
};

// The data pointer must be a Log. An entry reads like "press 10,20", and the area kept is that of
// the latest call.
void note(const char* what, RgBkgManip*, RgDrawingArea* area, int x, int y, void* data)
{
    Log* log = static_cast<Log*>(data);
    log->calls.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
    log->area = area;
}

} // namespace

TEST(RgBkgManip, APressAnywhereGoesToTheCallbacksWithItsPoints)
{
    RgTestStubArea area;
    RgManipHandler handler;
    RgBkgManip bkg;
    EXPECT_EQ(bkg.pressX, -1);
    EXPECT_EQ(bkg.currentY, -1);
    Log log;
    bkg.pressCallback = [](RgBkgManip* m, RgDrawingArea* a, int x, int y, void* d) { note("press", m, a, x, y, d); };
    bkg.dragCallback = [](RgBkgManip* m, RgDrawingArea* a, int x, int y, void* d) { note("drag", m, a, x, y, d); };
    bkg.releaseCallback = [](RgBkgManip* m, RgDrawingArea* a, int x, int y, void* d) {
        note("release", m, a, x, y, d);
    };
    // One log for all three callbacks, so that the comparison below also checks their order.
    bkg.pressData = bkg.dragData = bkg.releaseData = &log;
    handler.addManipulator(&bkg);

    handler.buttonPressEvent(&area, 10, 20, 16);
    handler.motionEvent(&area, 15, 22);
    handler.motionEvent(&area, 30, 40);
    handler.buttonReleaseEvent(&area);
    // The release event carries no position, so its callback gets the last motion's point, 30,40.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"press 10,20", "drag 15,22", "drag 30,40", "release 30,40"}));
    EXPECT_EQ(log.area, &area);
    EXPECT_EQ(bkg.pickButtonState, 16);
    // The press point stays put while the current point follows the motions, and both outlast the
    // release.
    EXPECT_EQ(bkg.pressX, 10);
    EXPECT_EQ(bkg.currentX, 30);

    // Without callbacks it only keeps the points.
    bkg.pressCallback = bkg.dragCallback = bkg.releaseCallback = nullptr;
    handler.buttonPressEvent(&area, 1, 2, 0);
    handler.motionEvent(&area, 3, 4);
    handler.buttonReleaseEvent(&area);
    EXPECT_EQ(log.calls.size(), 4u);
    EXPECT_EQ(bkg.currentY, 4);
    handler.removeManipulator(&bkg);
}

TEST(RgBkgManip, AnyRealHandleUnderThePointerWins)
{
    RgTestStubArea area;
    RgManipHandler handler;
    RgBkgManip bkg;
    Handle farHandle(0.99f), missing(2.0f);
    // Added first, so that its losing to farHandle and its later win over the missed handle can be
    // told apart from a choice of the last one added.
    handler.addManipulator(&bkg);
    handler.addManipulator(&missing);
    handler.addManipulator(&farHandle);
    handler.buttonPressEvent(&area, 5, 5, 0);
    EXPECT_EQ(handler.activeManipulator(), &farHandle);
    handler.buttonReleaseEvent(&area);

    // A disabled handle drops out despite its depth, which leaves the background as the winner.
    farHandle.enabled = false;
    handler.buttonPressEvent(&area, 5, 5, 0);
    EXPECT_EQ(handler.activeManipulator(), &bkg);
    handler.buttonReleaseEvent(&area);

    // Modifier states only while acceptAnyState is set.
    bkg.acceptAnyState = false;
    EXPECT_TRUE(bkg.acceptsButtonState(0));
    EXPECT_FALSE(bkg.acceptsButtonState(32));
    handler.buttonPressEvent(&area, 5, 5, 32);
    // The background refuses state 32, farHandle is still disabled and the other handle is missed,
    // so nothing becomes active and no release follows.
    EXPECT_EQ(handler.activeManipulator(), nullptr);
    bkg.acceptAnyState = true;
    EXPECT_TRUE(bkg.acceptsButtonState(32));
    // The manipulators are destroyed before the handler, being declared after it, so they are
    // taken out first. The casts give the braced list a single element type.
    for (RgManipulator* m : {static_cast<RgManipulator*>(&bkg), static_cast<RgManipulator*>(&missing),
                             static_cast<RgManipulator*>(&farHandle)})
        handler.removeManipulator(m);
}
