#include "qt/viewer/RgqTextPatches.h"

#include <GL/gl.h>

#include <functional>
#include <vector>

#include <QTest>

#include "graphics/RgGl.h"
#include "graphics/RgLRect.h"
#include "qt/viewer/RgqGLWidget.h"
#include "qt/viewer/tests/RgqTextTestSupport.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

struct Case {
    int sizeClass;
    const char* text;
    float x, y;
};

// Ids and names at every size class, the one given in points among them,
// with pairs a font kerns or joins.
const Case Cases[] = {
    {0, "1", 10, 180},        {0, "4711", 40, 180},     {0, "Camera 12", 100, 180},
    {1, "AVWAY fifi", 10, 140}, {2, "north-east", 200, 140}, {5, "Tj%", 10, 40},
    {5, "W1", 200, 40},
};

const uint32_t White = 0xffffff;

void drawHook(RgqGLWidget* owner, void* data)
{
    (*static_cast<std::function<void(RgqGLWidget*)>*>(data))(owner);
}

class RgqTextPatchesTest : public RqWidgetTest
{
protected:
    // What the widget shows after draw ran in a frame of its own, on a
    // background that is not black, in pixel coordinates.
    RgLRect picture(const std::function<void()>& draw)
    {
        RgLRect pixels;
        int frames = 0;
        std::function<void(RgqGLWidget*)> hook = [&](RgqGLWidget* owner) {
            RgqTest::clearInPixels(owner);
            draw();
            RgGlSetFontSize(0);
            // The first frame of a new window may see the drawable at an
            // older size.
            if (++frames > 1)
                owner->glWindow()->grabPixels(pixels);
        };
        RgqGLWidget widget;
        widget.resize(400, 200);
        widget.setUserData(&hook);
        widget.glWindow()->setDrawHook(drawHook);
        widget.create();
        EXPECT_TRUE(RqShowAndWait(&widget));
        EXPECT_TRUE(RqWaitFor([&] { return frames > 0; }));
        QTest::qWait(50);
        widget.glWindow()->scheduleRedraw();
        EXPECT_TRUE(RqWaitFor([&] { return !pixels.isEmpty(); }));
        return pixels;
    }
};

} // namespace

// The patches drawn as the camera ids are, textured quads blended over what
// is there, give exactly the pixels drawString paints for the same texts.
TEST_F(RgqTextPatchesTest, PatchesShowWhatDrawStringPaints)
{
    const RgLRect painted = picture([] {
        RgGlSetColor(White);
        for (const Case& c : Cases) {
            RgGlSetFontSize(c.sizeClass);
            RgGlSetRasterPos(c.x, c.y, 0);
            RgGlDrawText(c.text);
        }
    });
    bool told = true;
    const RgLRect patched = picture([&told] {
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glColor4ub(255, 255, 255, 255);
        for (const Case& c : Cases) {
            RgGlSetFontSize(c.sizeClass);
            const RgGlText text = {c.x, c.y, 0, c.text, White | 0xff000000u};
            RgGlTextPatch p;
            told = RgqTextPatches(&text, 1, &p) && p.drawn && told;
            if (!p.drawn)
                continue;
            glBindTexture(GL_TEXTURE_2D, p.texture);
            RgqTest::drawPatchQuad(p);
        }
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
    });
    EXPECT_TRUE(told);
    ASSERT_FALSE(painted.isEmpty());
    ASSERT_EQ(painted.width(), patched.width());
    ASSERT_EQ(painted.height(), patched.height());
    const uint32_t background = painted.pixel(painted.width() - 1, painted.height() - 1);
    int lit = 0, differ = 0;
    for (int i = 0; i < painted.height(); ++i)
        for (int j = 0; j < painted.width(); ++j) {
            lit += painted.pixel(j, i) != background;
            differ += painted.pixel(j, i) != patched.pixel(j, i);
        }
    // Each text lights pixels of its own.
    EXPECT_GT(lit, 400);
    EXPECT_EQ(differ, 0);
}

// A text painted once keeps its place; a new one joins the same texture.
TEST_F(RgqTextPatchesTest, TextsShareOneTextureAndKeepTheirPlace)
{
    RgGlTextPatch first[2], again[3];
    bool ok = false;
    picture([&] {
        RgGlSetFontSize(0);
        const RgGlText two[2] = {{10, 10, 0, "17", 0xffffffffu}, {60, 10, 0, "17", 0xffffffffu}};
        const RgGlText three[3] = {{10, 10, 0, "17", 0xffffffffu}, {60, 10, 0, "", 0xffffffffu},
                                   {100, 10, 0, "18", 0xffffffffu}};
        ok = RgqTextPatches(two, 2, first) && RgqTextPatches(three, 3, again);
    });
    ASSERT_TRUE(ok);
    EXPECT_TRUE(first[0].drawn && first[1].drawn && again[0].drawn && again[2].drawn);
    EXPECT_FALSE(again[1].drawn);
    EXPECT_EQ(first[0].texture, again[2].texture);
    EXPECT_EQ(first[0].s0, first[1].s0);
    EXPECT_EQ(first[0].t0, first[1].t0);
    EXPECT_EQ(first[0].x1 - first[0].x0, first[1].x1 - first[1].x0);
    EXPECT_EQ(first[1].x0 - first[0].x0, 50);
    EXPECT_EQ(first[0].s0, again[0].s0);
    EXPECT_NE(again[0].s0, again[2].s0);
}

// The patches are kept by GL context, size class and text. After each
// change of the texts a frame draws, the patches still give what drawString
// paints, in the widget that kept them and in another one of its own
// context.
TEST_F(RgqTextPatchesTest, KeptPatchesFollowTheTextItsSizeClassAndTheContext)
{
    using namespace RgqTest;
    View view;
    ASSERT_TRUE(view.show());
    std::vector<Text> texts = {{0, "12", 20, 150}, {1, "Camera 3", 100, 100}};
    const struct {
        const char* what;
        std::function<void()> change;
    } rows[] = {
        {"another text", [&] { texts[0].text = "13"; }},
        {"another size class", [&] { texts[0].sizeClass = 5; }},
        {"another place", [&] { texts[1].x = 180, texts[1].y = 40; }},
        {"a text drawn before", [&] { texts[0] = {0, "12", 20, 150}; }},
        {"one text at two size classes", [&] { texts.push_back({0, "Camera 3", 250, 160}); }},
    };
    bool told = true;
    RgLRect before = view.frame([&] { told = drawPatched(texts); });
    EXPECT_TRUE(told);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        const RgLRect after = view.frame([&] { told = drawPatched(texts); });
        const RgLRect expected = view.frame([&] { drawStrings(texts); });
        EXPECT_TRUE(told);
        EXPECT_GT(differingPixels(after, before), 0);
        EXPECT_EQ(differingPixels(after, expected), 0);
        before = after;
    }

    View other;
    ASSERT_TRUE(other.show());
    const RgLRect after = other.frame([&] { told = drawPatched(texts); });
    const RgLRect expected = other.frame([&] { drawStrings(texts); });
    EXPECT_TRUE(told);
    EXPECT_EQ(differingPixels(after, expected), 0);
    // The first widget's patches still stand.
    EXPECT_EQ(differingPixels(view.frame([&] { told = drawPatched(texts); }), expected), 0);
    EXPECT_TRUE(told);
}
