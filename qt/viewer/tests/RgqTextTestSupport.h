// Qt GL text tests: a GL widget drawn frame after frame, texts drawn by
// drawString or, as the camera ids are, from their patches.
#ifndef RGQ_TEXT_TEST_SUPPORT_H
#define RGQ_TEXT_TEST_SUPPORT_H

#include <GL/gl.h>

#include <functional>
#include <string>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

#include "graphics/RgGl.h"
#include "graphics/RgLRect.h"
#include "qt/viewer/RgqGLWidget.h"
#include "qt/viewer/RgqTextPatches.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace RgqTest {

// Clears the widget's frame to a background that is not black and makes
// the coordinates its pixels.
inline void clearInPixels(RgqGLWidget* owner)
{
    RgqGLWidget_Window* w = owner->glWindow();
    glClearColor(0.1f, 0.2f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w->width, 0, w->height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// One widget drawn frame after frame, so that what the patches keep in its
// GL context lasts from one frame to the next.
class View
{
public:
    explicit View(int width = 400, int height = 200)
    {
        hook = [this](RgqGLWidget* owner) {
            clearInPixels(owner);
            ++frames;
            if (!draw)
                return;
            draw();
            draw = nullptr;
            RgGlSetFontSize(0);
            owner->glWindow()->grabPixels(pixels);
            ++grabbed;
        };
        widget.resize(width, height);
        widget.setUserData(&hook);
        widget.glWindow()->setDrawHook([](RgqGLWidget* owner, void* data) {
            (*static_cast<std::function<void(RgqGLWidget*)>*>(data))(owner);
        });
        widget.create();
    }
    bool show()
    {
        // The first frame of a new window may see the drawable at an older
        // size.
        return RqShowAndWait(&widget) && RqWaitFor([&] { return frames > 0; }) && (QTest::qWait(50), true);
    }
    RgLRect frame(const std::function<void()>& what)
    {
        const int before = grabbed;
        draw = what;
        widget.glWindow()->scheduleRedraw();
        EXPECT_TRUE(RqWaitFor([&] { return grabbed > before; }));
        return pixels;
    }

private:
    std::function<void(RgqGLWidget*)> hook;
    std::function<void()> draw;
    RgLRect pixels;
    int frames = 0, grabbed = 0;
    RgqGLWidget widget;  // goes first, before what its hook uses
};

struct Text {
    int sizeClass;
    std::string text;
    float x, y;
};

// The patch's quad, textured with its atlas's texture coordinates.
inline void drawPatchQuad(const RgGlTextPatch& p)
{
    glBegin(GL_QUADS);
    glTexCoord2f(p.s0, p.t0);
    glVertex2f(p.x0, p.y0);
    glTexCoord2f(p.s1, p.t0);
    glVertex2f(p.x1, p.y0);
    glTexCoord2f(p.s1, p.t1);
    glVertex2f(p.x1, p.y1);
    glTexCoord2f(p.s0, p.t1);
    glVertex2f(p.x0, p.y1);
    glEnd();
}

inline void drawStrings(const std::vector<Text>& texts)
{
    RgGlSetColor(0xffffff);
    for (const Text& t : texts) {
        RgGlSetFontSize(t.sizeClass);
        RgGlSetRasterPos(t.x, t.y, 0);
        RgGlDrawText(t.text.c_str());
    }
}

// As the camera ids are drawn: the patches of the texts of a size class as
// textured quads blended over what is there, all texts through drawString
// when the patches cannot be told. False when any could not.
inline bool drawPatched(const std::vector<Text>& texts)
{
    bool told = true;
    for (const Text& t : texts) {
        RgGlSetFontSize(t.sizeClass);
        const RgGlText text = {t.x, t.y, 0, t.text.c_str(), 0xffffffffu};
        RgGlTextPatch p;
        if (!RgqTextPatches(&text, 1, &p)) {
            told = false;
            drawStrings({t});
            continue;
        }
        if (!p.drawn)
            continue;
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glColor4ub(255, 255, 255, 255);
        glBindTexture(GL_TEXTURE_2D, p.texture);
        drawPatchQuad(p);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
    }
    return told;
}

inline int differingPixels(const RgLRect& a, const RgLRect& b)
{
    if (a.isEmpty() || a.width() != b.width() || a.height() != b.height())
        return -1;
    int n = 0;
    for (int i = 0; i < a.height(); ++i)
        for (int j = 0; j < a.width(); ++j)
            n += a.pixel(j, i) != b.pixel(j, i);
    return n;
}

} // namespace RgqTest

#endif
