// GL test support: a GLX drawing area with an X window and a direct-rendering
// context of its own on the private X server that scripts/with-xvfb.sh starts
// for every GUI test (rt_add_test ... GUI), text functions that record what
// they are asked to draw, pixel read-back and GL feedback capture. Areas keep
// the GL libraries loaded and their contexts alive to the end of the process,
// so that LeakSanitizer sees Mesa's own memory as reachable.
#ifndef RG_TEST_GLX_AREA_H
#define RG_TEST_GLX_AREA_H

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/RgxDrawingArea.h"

// Double-buffered RGB window with 24-bit depth and 8-bit stencil; the tests
// draw into the back buffer and read it back. Width, height and the buffer
// fields are set from the window.
class RgTestGlxArea : public RgxDrawingArea
{
public:
    explicit RgTestGlxArea(int width = 640, int height = 480);
    ~RgTestGlxArea() override;

    bool isRealized() override;
    bool hasSavedContext() override;
    void saveCurrentContext() override;
    void makeCurrent() override;
    void releaseHook() override;
    void restoreSavedContext() override;
    GLXDrawable glxDrawable() override;
    GLXContext* glxContextPtr() override;

    int makeCurrentCalls = 0;
    int releaseHookCalls = 0;

private:
    GLXDrawable window;
    GLXContext context;
    unsigned long colormap;
};

namespace RgTest {

// What the test text functions were asked to draw, with the layer's
// remembered raster position at the time.
struct DrawnText {
    std::string text;
    float x, y, z;
};
std::vector<DrawnText>& drawnTexts();
// Installs the recording text functions: height 13, ascent 10, adjusted
// ascent 8, descent 3 and 7 pixels a character.
void installTextFunctions();

// How many GL contexts this process has created so far.
int contextsCreated();

// The context GLX has current (Xlib's macros stay out of the tests).
GLXContext currentContext();

// The packed colour 0xAABBGGRR of a back-buffer pixel.
uint32_t readPixel(int x, int y);
// The 640 x 480 back buffer of RgGlAreaTest, bottom row first, packed as
// readPixel's.
std::vector<uint32_t> readBackBuffer();

// Writes the back buffer's width x height pixels from the lower left corner
// as a PNG file; false when the image cannot be made or written.
bool saveBackBufferPng(const std::string& path, int width, int height);

// The projection matrix that load builds from the identity; GL's own
// projection and matrix mode are left as they were.
std::array<float, 16> projectionFrom(const std::function<void()>& load);
void expectMatrixNear(const float* actual, const float* expected, float tolerance);

// One item of GL feedback (GL_4D_COLOR_TEXTURE): a vertex is window x, y, z,
// w, then colour r, g, b, a, then texture s, t, r, q.
struct FeedbackVertex {
    float x, y, z, w;
    float colour[4];
    float tex[4];
};
struct FeedbackItem {
    GLenum token; // GL_POLYGON_TOKEN, GL_LINE_TOKEN, GL_DRAW_PIXEL_TOKEN, ...
    std::vector<FeedbackVertex> vertices;
};
// Runs draw in feedback mode and parses what GL reported.
std::vector<FeedbackItem> feedback(const std::function<void()>& draw);
// The items of one kind (line and line-reset tokens count as lines).
std::vector<FeedbackItem> itemsOf(const std::vector<FeedbackItem>& items, GLenum token);

} // namespace RgTest

// A 640 x 480 area made current (beginGL) for each test, its viewport the
// whole window; after the test no GL error may be pending.
class RgGlAreaTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    RgTestGlxArea* area = nullptr;
};

#endif
