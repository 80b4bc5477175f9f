/*
 * Checks the drawable base class and the overlay pass, RgDrawOverlayDrawables, which draws a list
 * of drawables in pixel coordinates. Probes put in the list log each draw call with its flag and
 * emit one point, so that the tests can compare the order, the flags and, through GL feedback, the
 * window positions. A hook in the probe lets a test look at GL state or change the list in the
 * middle of the pass.
 */
#include "graphics/RgDrawable.h"

#include <functional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

// Records each draw and the flag it was given; draws one point at (x, y).
class Probe : public RgDrawable
{
public:
    Probe(std::vector<std::pair<Probe*, bool>>* log, float x = 0, float y = 0)
        : log(log), x(x), y(y)
    {
    }
    // The call is logged before the hook runs, so the entry is there even when the hook alters the
    // list.
    void draw(bool moreFollow) override
    {
        log->emplace_back(this, moreFollow);
        RgGlBeginPoints();
        RgGlVertex2f(x, y);
        RgGlEndPoints();
        if (whileDrawing)
            whileDrawing();
    }

    // Not owned; copies of a probe share the same log.
    std::vector<std::pair<Probe*, bool>>* log;
    float x, y;
    std::function<void()> whileDrawing;
};

// Frees what the list allocated when a test ends, also when a failed ASSERT returns early. The
// drawables themselves belong to the test.
class Overlays
{
public:
    ~Overlays() { list.deleteAll(); }
    void add(RgDrawable* d) { list.append(d); }
    RtList<RgDrawable*> list;
};

class RgOverlayPass : public RgGlAreaTest
{
protected:
    std::vector<std::pair<Probe*, bool>> log;
};

} // namespace

TEST(RgDrawable, TagNameAndPrint)
{
    std::vector<std::pair<Probe*, bool>> log;
    Probe p(&log);
    EXPECT_EQ(p.typeTag, 622883);
    EXPECT_FALSE(p.hidden);
    EXPECT_TRUE(p.name.isNull());
    std::ostringstream os;
    p.print(os);
    // A null name prints as [NULL] rather than as empty brackets.
    EXPECT_EQ(os.str(), "drawable name = [NULL]");
    p.name = "Rotate Handle";
    std::ostringstream named;
    p.print(named);
    EXPECT_EQ(named.str(), "drawable name = [Rotate Handle]");
    Probe copy(p);
    EXPECT_EQ(copy.typeTag, 622883);
}

TEST_F(RgOverlayPass, OnlyVisibleDrawablesAreDrawnAndTheLastIsTold)
{
    // The flag looks at visible drawables only: in the last case index 1 is told that nothing
    // follows, although a hidden one comes after it.
    struct Case {
        std::vector<bool> hidden;
        std::vector<std::pair<int, bool>> drawn; // index, moreFollow
    } cases[] = {
        {{false, false, false}, {{0, true}, {1, true}, {2, false}}},
        {{false}, {{0, false}}},
        {{false, true, false}, {{0, true}, {2, false}}},
        {{false, false, true}, {{0, true}, {1, false}}},
    };
    for (const Case& c : cases) {
        // Sized once and not grown afterwards, so the addresses put in the list and compared below
        // stay valid.
        std::vector<Probe> probes(c.hidden.size(), Probe(&log));
        Overlays overlays;
        for (size_t i = 0; i < probes.size(); ++i) {
            probes[i].hidden = c.hidden[i];
            overlays.add(&probes[i]);
        }
        // The log belongs to the fixture and would otherwise still hold the previous case's draws.
        log.clear();
        RgDrawOverlayDrawables(*area, overlays.list);
        ASSERT_EQ(log.size(), c.drawn.size());
        for (size_t k = 0; k < log.size(); ++k) {
            EXPECT_EQ(log[k].first, &probes[size_t(c.drawn[k].first)]);
            EXPECT_EQ(log[k].second, c.drawn[k].second);
        }
    }
}

TEST_F(RgOverlayPass, AllHiddenTouchesNoGlState)
{
    std::vector<Probe> probes(2, Probe(&log));
    Overlays overlays;
    for (Probe& p : probes) {
        p.hidden = true;
        overlays.add(&p);
    }
    // Depth test off, projection mode and a scale of 2 all differ from what a pass that draws
    // leaves or loads, so a pass that did any of its set-up would show in the checks.
    RgGlDisableDepthTest();
    RgGlSetMatrixMode(1);
    RgGlLoadIdentity();
    RgGlScale(2, 2, 2);
    RgDrawOverlayDrawables(*area, overlays.list);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    float p[16];
    RgGlGetProjectionMatrix(p);
    EXPECT_EQ(p[0], 2);
    RgGlSetMatrixMode(0);

    // An empty list has to behave like one with everything hidden.
    Overlays none;
    RgDrawOverlayDrawables(*area, none.list);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
}

TEST_F(RgOverlayPass, PixelProjectionPutsWholeCoordinatesOnPixelCentres)
{
    RgTestGlxArea small(200, 100);
    small.beginGL();
    glViewport(0, 0, 200, 100);
    RgGlSetMatrixMode(1);
    RgGlLoadIdentity();
    // Both matrices get values other than the identity, so that a pass which merely reset them
    // would fail the comparison at the end.
    RgGlFrustum(-1, 1, -1, 1, 1, 10);
    RgGlSetMatrixMode(0);
    RgGlLoadIdentity();
    RgGlTranslate(3, 4, 5);
    float projectionBefore[16], modelViewBefore[16];
    RgGlGetProjectionMatrix(projectionBefore);
    RgGlGetModelViewMatrix(modelViewBefore);
    RgGlDisableDepthTest();

    Probe lowerLeft(&log, 0, 0), upperRight(&log, 199, 99);
    // Starts true so that the check fails if the hook is never called.
    bool depthTestDuringPass = true;
    upperRight.whileDrawing = [&] { depthTestDuringPass = glIsEnabled(GL_DEPTH_TEST); };
    Overlays overlays;
    overlays.add(&lowerLeft);
    overlays.add(&upperRight);
    // Feedback returns the transformed vertices in window coordinates, so positions can be checked
    // without reading pixels.
    auto points = RgTest::itemsOf(
        RgTest::feedback([&] { RgDrawOverlayDrawables(small, overlays.list); }), GL_POINT_TOKEN);
    ASSERT_EQ(points.size(), 2u);
    // Whole coordinates land half a pixel in: 0 gives 0.5, and 199 in a window 200 wide gives
    // 199.5, the centre of the last column.
    EXPECT_NEAR(points[0].vertices[0].x, 0.5f, 1e-4f);
    EXPECT_NEAR(points[0].vertices[0].y, 0.5f, 1e-4f);
    EXPECT_NEAR(points[1].vertices[0].x, 199.5f, 1e-4f);
    EXPECT_NEAR(points[1].vertices[0].y, 99.5f, 1e-4f);
    EXPECT_FALSE(depthTestDuringPass);

    // Afterwards: both matrices as they were, model-view mode, depth test on.
    float projectionAfter[16], modelViewAfter[16];
    RgGlGetProjectionMatrix(projectionAfter);
    RgGlGetModelViewMatrix(modelViewAfter);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(projectionAfter[i], projectionBefore[i]);
        EXPECT_EQ(modelViewAfter[i], modelViewBefore[i]);
    }
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // A depth of 1 on both stacks shows that each push was matched by a pop.
    EXPECT_EQ(RgGlGetMatrixStackDepth(0), 1);
    EXPECT_EQ(RgGlGetMatrixStackDepth(1), 1);
    // The test was off before the pass, so this is a fixed state on leaving and not a restored
    // one.
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    EXPECT_FALSE(RgGlReportErrors("overlay pass"));
    small.endGL();
}

TEST_F(RgOverlayPass, ADrawableMayLeaveTheListWhileItDraws)
{
    Probe first(&log), second(&log);
    Overlays overlays;
    overlays.add(&first);
    overlays.add(&second);
    first.whileDrawing = [&] {
        // Index 1 goes first, because removing index 0 would shift it. removeAt hands back the
        // list's heap cell holding the pointer; deleting that cell leaves the probe itself alive,
        // so the pass can still draw it.
        delete static_cast<RgDrawable**>(overlays.list.removeAt(1));
        delete static_cast<RgDrawable**>(overlays.list.removeAt(0));
    };
    RgDrawOverlayDrawables(*area, overlays.list);
    ASSERT_EQ(log.size(), 2u); // the pass walks the drawables it found
    // The second drawable is drawn although it had left the list before its turn.
    EXPECT_EQ(log[1].first, &second);
    EXPECT_EQ(overlays.list.length(), 0);
}
