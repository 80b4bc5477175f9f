/*
 * Gives GL tests a real GLX window and context on a private X server, and helpers that turn what
 * was drawn into data a test can compare. The fixture creates an area for each test, makes it
 * current through beginGL, and checks for GL errors before releasing it. The helpers act on
 * whatever context is current, so they belong between those two steps. Saved-context state,
 * recorded texts and the context count are shared by all areas in the process.
 */
#include "graphics/tests/RgTestGlxArea.h"

#include <GL/glx.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <magick/MagickCore.h>

#include "base/tests/RtTestSupport.h"
#include "graphics/RgGl.h"
#include "graphics/RgImageFile.h"

namespace {

// The display of the private server (never the user's DISPLAY), open for the
// life of the process.
class TestDisplay
{
public:
    // Opened on first use. A missing or unreachable server ends the process with status 2 instead
    // of failing one test.
    static Display* get()
    {
        static TestDisplay instance;
        return instance.display;
    }

private:
    TestDisplay()
    {
        const char* name = std::getenv("RT_XVFB_DISPLAY");
        // Checked before XOpenDisplay, which would fall back to DISPLAY if given a null name.
        if (!name || !*name) {
            fprintf(stderr, "RT_XVFB_DISPLAY is not set: run GL tests through "
                            "scripts/with-xvfb.sh (rt_add_test ... GUI)\n");
            std::exit(2);
        }
        display = XOpenDisplay(name);
        if (!display) {
            fprintf(stderr, "cannot open the test display %s\n", name);
            std::exit(2);
        }
    }
    // Never closed: closing it tears down Mesa's screen, which waits for
    // rendering threads of the contexts the areas keep alive.
    ~TestDisplay() {}

    Display* display;
};

// One slot for the whole process: saving again before a restore overwrites the earlier context.
GLXDrawable savedDrawable = 0;
GLXContext savedContext = nullptr;
bool contextSaved = false;

std::vector<RgTest::DrawnText> texts;
int contextCount = 0;

// Stands in for text drawing: keeps the string, empty for null, with the raster position at the
// time of the call.
void recordText(const char* text)
{
    RgTest::DrawnText t;
    t.text = text ? text : "";
    RgGlGetRasterPos(t.x, t.y, t.z);
    texts.push_back(t);
}
// Fixed metrics make layouts predictable: "abc" is 21 wide, and ascent 10 plus descent 3 gives the
// height 13.
int textHeight() { return 13; }
int textWidth(const char* text) { return text ? 7 * int(std::char_traits<char>::length(text)) : 0; }
int textAscent() { return 10; }
int textAdjustedAscent() { return 8; }
int textDescent() { return 3; }

} // namespace

RgTestGlxArea::RgTestGlxArea(int w, int h) : window(0), context(nullptr), colormap(0)
{
    Display* display = TestDisplay::get();
    int attributes[] = {GLX_RGBA,        GLX_DOUBLEBUFFER, GLX_RED_SIZE,     8,
                        GLX_GREEN_SIZE,  8,                GLX_BLUE_SIZE,    8,
                        GLX_DEPTH_SIZE,  24,               GLX_STENCIL_SIZE, 8,
                        None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual) {
        ADD_FAILURE() << "no GLX visual with depth and stencil buffers";
        // The window and context stay zero, so isRealized reports false and the destructor has
        // nothing to release.
        return;
    }
    Window root = RootWindow(display, visual->screen);
    colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    // The chosen visual may differ from the root's, and X then refuses the window unless it has a
    // matching colormap and its own border pixel.
    XSetWindowAttributes wa;
    wa.colormap = colormap;
    wa.border_pixel = 0;
    // Needed for the MapNotify awaited below; without this mask the loop would never end.
    wa.event_mask = StructureNotifyMask;
    window = XCreateWindow(display, root, 0, 0, unsigned(w), unsigned(h), 0, visual->depth,
                           InputOutput, visual->visual, CWColormap | CWBorderPixel | CWEventMask,
                           &wa);
    XMapWindow(display, window);
    XEvent event;
    do
        XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);

    context = glXCreateContext(display, visual, nullptr, True);
    ++contextCount;
    RtTest::keepLoadedLibraries();
    int bits = 0;
    // The 24 bits requested are a minimum, so the depth actually obtained is read back. The visual
    // can be freed only after this.
    glXGetConfig(display, visual, GLX_DEPTH_SIZE, &bits);
    XFree(visual);
    if (!context)
        ADD_FAILURE() << "cannot create a GLX context";

    width = w;
    height = h;
    rgbaMode = true;
    depthBuffer = true;
    depthBits = bits;
    name = "test area";
}

RgTestGlxArea::~RgTestGlxArea()
{
    RtTest::keepLoadedLibraries(); // also those that drawing loaded
    Display* display = TestDisplay::get();
    if (context) {
        if (glXGetCurrentContext() == context)
            glXMakeCurrent(display, None, nullptr);
        // Not destroyed: Mesa's llvmpipe loses half a megabyte when a context
        // that drew lines in feedback mode is destroyed, and LeakSanitizer
        // would blame the test. Kept contexts stay reachable.
        static std::vector<GLXContext> kept;
        kept.push_back(context);
    }
    if (window)
        XDestroyWindow(display, window);
    if (colormap)
        XFreeColormap(display, colormap);
    // Waits until the server has handled the requests above.
    XSync(display, False);
}

bool RgTestGlxArea::isRealized() { return window != 0; }

bool RgTestGlxArea::hasSavedContext() { return contextSaved; }

void RgTestGlxArea::saveCurrentContext()
{
    savedDrawable = glXGetCurrentDrawable();
    savedContext = glXGetCurrentContext();
    // Stays false when nothing was current, so there is then no context to go back to.
    contextSaved = savedDrawable != 0;
}

void RgTestGlxArea::makeCurrent()
{
    ++makeCurrentCalls;
    glXMakeCurrent(TestDisplay::get(), window, context);
}

void RgTestGlxArea::releaseHook() { ++releaseHookCalls; }

void RgTestGlxArea::restoreSavedContext()
{
    glXMakeCurrent(TestDisplay::get(), savedDrawable, savedContext);
    contextSaved = false;
}

GLXDrawable RgTestGlxArea::glxDrawable() { return window; }

GLXContext* RgTestGlxArea::glxContextPtr() { return &context; }

namespace RgTest {

std::vector<DrawnText>& drawnTexts() { return texts; }

int contextsCreated() { return contextCount; }

GLXContext currentContext() { return glXGetCurrentContext(); }

void installTextFunctions()
{
    // Filled by position, so the order must match the fields of RgGlTextFunctions.
    RgGlTextFunctions f = {recordText, textHeight, textWidth, textAscent, textAdjustedAscent,
                           textDescent};
    RgGlSetTextFunctions(f);
}

// Red ends up in the low byte and y counts from the bottom; opaque red reads as 0xFF0000FF.
uint32_t readPixel(int x, int y)
{
    GLubyte rgba[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return uint32_t(rgba[0]) | uint32_t(rgba[1]) << 8 | uint32_t(rgba[2]) << 16 |
           uint32_t(rgba[3]) << 24;
}

// The size is that of the fixture's area; the pixels come from the selected read buffer, bottom
// row first.
std::vector<uint32_t> readBackBuffer()
{
    std::vector<uint32_t> pixels(640 * 480);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

bool saveBackBufferPng(const std::string& path, int width, int height)
{
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint32_t> rgba(count), pixels(count);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Bytes alpha, blue, green, red per pixel; GL's bottom row comes first.
    for (size_t i = 0; i < count; ++i)
        pixels[i] = __builtin_bswap32(rgba[i] | 0xFF000000u);
    Image* image = RgMakeImage(width, height, pixels.data(), true);
    if (!image)
        return false;
    ImageInfo* info = AcquireImageInfo();
    // The prefix selects the PNG format whatever the path's extension is.
    const std::string target = "PNG:" + path;
    CopyMagickString(info->filename, target.c_str(), MaxTextExtent);
    CopyMagickString(image->filename, target.c_str(), MaxTextExtent);
    const bool written = WriteImage(info, image) == MagickTrue && image->exception.severity == UndefinedException;
    DestroyImageInfo(info);
    DestroyImage(image);
    return written;
}

// Returns the matrix that load builds, in GL's column-major order, and puts back the caller's
// projection and matrix mode. load must leave projection mode selected, since the pop acts on the
// current stack.
std::array<float, 16> projectionFrom(const std::function<void()>& load)
{
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    load();
    std::array<float, 16> m;
    glGetFloatv(GL_PROJECTION_MATRIX, m.data());
    glPopMatrix();
    glMatrixMode(GLenum(mode));
    return m;
}

void expectMatrixNear(const float* actual, const float* expected, float tolerance)
{
    // The tolerance grows with the expected value: it is used as given for 0 and ten times as
    // large for 9.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance * (1 + std::fabs(expected[i])))
            << "element " << i;
}

std::vector<FeedbackItem> feedback(const std::function<void()>& draw)
{
    std::vector<GLfloat> buffer(1 << 16);
    // GL requires the buffer to be set before feedback mode is entered. This format writes twelve
    // floats a vertex: position, colour and texture coordinates, four each.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_4D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative number on
    // overflow, in which case the loop below is skipped and the result is empty.
    GLint used = glRenderMode(GL_RENDER);
    EXPECT_GE(used, 0) << "feedback buffer overflow";

    std::vector<FeedbackItem> items;
    auto vertexAt = [&](GLint& at) {
        FeedbackVertex v;
        float* out[12] = {&v.x, &v.y, &v.z, &v.w};
        for (int i = 0; i < 4; ++i) {
            out[4 + i] = &v.colour[i];
            out[8 + i] = &v.tex[i];
        }
        for (int i = 0; i < 12; ++i)
            *out[i] = buffer[size_t(at++)];
        return v;
    };
    for (GLint at = 0; at < used;) {
        FeedbackItem item;
        item.token = GLenum(buffer[size_t(at++)]);
        int n = 0;
        switch (item.token) {
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            n = 1;
            break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            n = 2;
            break;
        // Polygons alone carry their vertex count, so a triangle takes 2 + 3 x 12 = 38 floats.
        case GL_POLYGON_TOKEN:
            n = int(buffer[size_t(at++)]);
            break;
        case GL_PASS_THROUGH_TOKEN:
            ++at;
            break;
        default:
            ADD_FAILURE() << "unknown feedback token " << item.token;
            // The length of an unknown record cannot be told, so parsing stops with the items read
            // so far.
            return items;
        }
        for (int i = 0; i < n; ++i)
            item.vertices.push_back(vertexAt(at));
        items.push_back(item);
    }
    return items;
}

std::vector<FeedbackItem> itemsOf(const std::vector<FeedbackItem>& items, GLenum token)
{
    std::vector<FeedbackItem> out;
    for (const FeedbackItem& item : items) {
        // GL marks a line that restarts the stipple pattern with the reset token; a request for
        // lines must include those or lose segments.
        bool line = token == GL_LINE_TOKEN && item.token == GL_LINE_RESET_TOKEN;
        if (item.token == token || line)
            out.push_back(item);
    }
    return out;
}

} // namespace RgTest

void RgGlAreaTest::SetUp()
{
    area = new RgTestGlxArea(640, 480);
    ASSERT_TRUE(area->isRealized());
    area->beginGL();
    glViewport(0, 0, area->width, area->height);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
}

void RgGlAreaTest::TearDown()
{
    if (!area)
        return;
    // Must come before endGL, while the context that holds the errors is still current.
    EXPECT_FALSE(RgGlReportErrors("after the test"));
    area->endGL();
    delete area;
    area = nullptr;
}
