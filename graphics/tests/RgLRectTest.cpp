/*
 * Checks a rectangle of 32-bit pixels with inclusive bounds: who supplies its storage, how it is
 * copied and merged, and how it travels to and from an OpenGL framebuffer. The plain tests work on
 * memory alone, while those on the RgLRectGl fixture draw into a real area and read the result
 * back. Storage requests go through a global pool that counts calls, so each test that looks at
 * its counters resets it first. Colours appear in two layouts, the one the rectangle stores and
 * the one RgTest::readPixel returns.
 */
#include "graphics/RgLRect.h"

#include <GL/glu.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtProcess.h"
#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

class RgLRectGl : public RgGlAreaTest
{
protected:
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        // Opaque black is the known background: a pixel that no draw touched reads back as
        // 0xff000000. GL calls need a current context, so these follow the base SetUp.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

// A pixel as RgLRect holds it: the bytes A, B, G, R in memory.
uint32_t abgr(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // The array fixes the order in memory and memcpy carries it over unchanged, so the result
    // equals a stored pixel on a host of either byte order. On a little-endian host abgr(200, 100,
    // 50, 255) is 0xc86432ff.
    const uint8_t bytes[4] = {a, b, g, r};
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

// Storage through the callbacks, with a guard word after each block.
struct Pool {
    int allocations = 0, frees = 0, lastCount = -1;
    // Starts non-null, so that a null seen later proves a request really passed null.
    void* lastUserData = reinterpret_cast<void*>(1);
    bool fail = false;
    // Blocks stay here after their release, until the pool is replaced. Growth of the outer vector
    // moves the inner ones, which keep their buffers, so pointers handed out earlier stay valid.
    std::vector<std::vector<uint32_t>> blocks;
};
Pool pool;
const uint32_t guard = 0xdeadbeef;

uint32_t* poolAllocate(int count, void* userData)
{
    // Counted before the failure check, so a refused request shows in the counters too.
    ++pool.allocations;
    pool.lastCount = count;
    pool.lastUserData = userData;
    if (pool.fail)
        return nullptr;
    pool.blocks.emplace_back(size_t(count) + 1, 0u);
    pool.blocks.back()[size_t(count)] = guard;
    return pool.blocks.back().data();
}

void poolFree(uint32_t*, void*) { ++pool.frees; }

void usePool(RgLRect& r, void* userData = nullptr)
{
    r.allocateCallback = poolAllocate;
    r.freeCallback = poolFree;
    r.userData = userData;
}

} // namespace

TEST(RgLRect, EmptyAndConstructedFromPixels)
{
    RgLRect empty;
    EXPECT_TRUE(empty.isEmpty());
    // Both bounds are inclusive, so equal ends span one pixel even when nothing is stored.
    // Emptiness has to be asked of isEmpty(), not of the size.
    EXPECT_EQ(empty.width(), 1);
    EXPECT_EQ(empty.height(), 1);

    const uint32_t source[6] = {1, 2, 3, 4, 5, 6};
    RgLRect r(source, 2, 4, 10, 11); // both x bounds, then both y bounds
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r.x1, 2);
    EXPECT_EQ(r.x2, 4);
    EXPECT_EQ(r.y1, 10);
    EXPECT_EQ(r.width(), 3);
    EXPECT_EQ(r.height(), 2);
    EXPECT_EQ(r.pixel(2, 0), 3u);
    EXPECT_EQ(r.pixel(0, 1), 4u); // column + row x width
    r.setPixel(1, 1, 9);
    EXPECT_EQ(r.pixels[4], 9u);

    r.release();
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.x2, 0);
    EXPECT_EQ(r.y2, 0);

    RgLRect inverted(source, 4, 2, 0, 0); // no pixels to hold
    EXPECT_TRUE(inverted.isEmpty());
}

TEST(RgLRect, StorageThroughTheCallbacks)
{
    pool = Pool();
    int tag = 0;
    {
        RgLRect r;
        usePool(r, &tag);
        // Columns 0 to 9 and rows 0 to 4 give 10 x 5 = 50 pixels; the callback counts pixels, not
        // bytes.
        EXPECT_TRUE(r.setBounds(0, 0, 9, 4));
        EXPECT_EQ(pool.lastCount, 50);
        EXPECT_EQ(pool.lastUserData, &tag);
        EXPECT_TRUE(r.setBounds(0, 0, 1, 1)); // the old storage is returned first
        EXPECT_EQ(pool.frees, 1);
        pool.fail = true;
        // The 4-pixel block goes back before the refused request, so a failure loses the old
        // contents and leaves the rectangle empty.
        EXPECT_FALSE(r.setBounds(0, 0, 3, 3));
        EXPECT_TRUE(r.isEmpty());
        pool.fail = false;
        EXPECT_TRUE(r.setBounds(0, 0, 3, 3));
    }
    // Requests for 50, 4, 16 (refused) and 16 pixels. The frees come from the second and third
    // calls and from the end of the scope.
    EXPECT_EQ(pool.allocations, 4);
    EXPECT_EQ(pool.frees, 3); // every block that was handed out came back
}

TEST(RgLRect, CopiesReallocateAndCopyExactly)
{
    pool = Pool();
    std::vector<uint32_t> source(12);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint32_t(i + 100);
    RgLRect big(source.data(), 0, 3, 0, 2); // 4 x 3

    int tag = 0;
    RgLRect small;
    usePool(small, &tag);
    ASSERT_TRUE(small.setBounds(5, 5, 6, 6)); // 4 pixels
    small.copyFrom(big);
    EXPECT_EQ(pool.frees, 1); // a different pixel count: new storage
    EXPECT_EQ(pool.lastCount, 12);
    EXPECT_EQ(small.x2, 3);
    EXPECT_EQ(small.y2, 2);
    EXPECT_EQ(std::memcmp(small.pixels, source.data(), 48), 0);
    EXPECT_EQ(pool.blocks.back()[12], guard); // not a byte more

    // The copy constructor takes the callbacks but not the user data.
    RgLRect copy(small);
    EXPECT_EQ(copy.allocateCallback, &poolAllocate);
    EXPECT_EQ(copy.userData, nullptr);
    EXPECT_EQ(pool.lastUserData, nullptr);
    // Index 3 + 2 x 4 = 11 in the source, which holds 100 + 11.
    EXPECT_EQ(copy.pixel(3, 2), 111u);

    // Assignment keeps this one's callbacks.
    RgLRect plain;
    plain = copy;
    EXPECT_EQ(plain.allocateCallback, nullptr);
    EXPECT_EQ(plain.pixel(1, 1), 105u);
    // Self-assignment through a reference: the pixels must survive it, so storage may not be
    // dropped before it is read.
    const RgLRect& same = plain;
    plain = same;
    EXPECT_EQ(plain.pixel(1, 1), 105u);

    // No storage, or nothing to copy: the copy stays empty.
    pool.fail = true;
    RgLRect failed(small);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(failed.width(), 1);
    pool.fail = false;
    RgLRect empty;
    RgLRect ofEmpty(empty);
    EXPECT_TRUE(ofEmpty.isEmpty());
    plain = empty;
    EXPECT_TRUE(plain.isEmpty());
}

TEST(RgLRect, ReplaceColourVisitsTheCommonLowerLeftArea)
{
    const uint32_t k = 7;
    std::vector<uint32_t> a(3 * 2, k), b(2 * 3);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint32_t(50 + i);
    RgLRect wide(a.data(), 0, 2, 0, 1);   // 3 x 2
    RgLRect tall(b.data(), 0, 1, 0, 2);   // 2 x 3
    wide.setPixel(0, 1, 1);               // not the key: stays
    // Only pixels of wide that equal the key take the other's pixel at the same column and row.
    // The common area is 2 x 2.
    wide.replaceColor(tall, k);
    EXPECT_EQ(wide.pixel(0, 0), 50u);
    EXPECT_EQ(wide.pixel(1, 0), 51u);
    EXPECT_EQ(wide.pixel(2, 0), k);       // outside the other's width
    EXPECT_EQ(wide.pixel(0, 1), 1u);
    // Column 1, row 1 of tall is index 1 + 1 x 2 = 3, hence 53. Indexing it with the width of wide
    // would give 54.
    EXPECT_EQ(wide.pixel(1, 1), 53u);     // the other's own row layout
}

TEST_F(RgLRectGl, ReadsAbgrAndReusesStorageOfTheSamePixelCount)
{
    RgGlSetOrtho2D(0, 640, 0, 480);
    RgGlLoadIdentity();
    glColor3ub(200, 100, 50);
    // With one unit per pixel this fills columns 10 to 19 and rows 20 to 29, which are the
    // inclusive bounds read below.
    glRecti(10, 20, 20, 30);

    pool = Pool();
    RgLRect r;
    usePool(r);
    ASSERT_TRUE(r.readFromFramebuffer(10, 20, 19, 29));
    EXPECT_EQ(r.width(), 10);
    EXPECT_EQ(r.height(), 10);
    EXPECT_EQ(r.pixel(0, 0), abgr(200, 100, 50, 255));
    EXPECT_EQ(r.pixel(9, 9), abgr(200, 100, 50, 255));
    uint32_t* storage = r.pixels;

    ASSERT_TRUE(r.readFromFramebuffer(0, 0, 99, 0)); // 100 pixels again
    EXPECT_EQ(r.pixels, storage);
    EXPECT_EQ(pool.allocations, 1);
    EXPECT_EQ(r.width(), 100);
    EXPECT_EQ(r.pixel(10, 0), abgr(0, 0, 0, 255));

    // Ten pixels would fit in the block of 100, but only an equal count reuses storage.
    ASSERT_TRUE(r.readFromFramebuffer(0, 0, 9, 0));
    EXPECT_EQ(pool.allocations, 2);
    EXPECT_EQ(pool.frees, 1);

    pool.fail = true;
    EXPECT_FALSE(r.readFromFramebuffer(0, 0, 4, 4));
    EXPECT_TRUE(r.isEmpty());
}

TEST_F(RgLRectGl, DrawsPartlyOffTheLeftEdge)
{
    std::vector<uint32_t> image(10 * 4);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 4; ++y)
            image[size_t(x + 10 * y)] = abgr(uint8_t(20 * x), uint8_t(10 + y), 0, 255);
    // GL draws no pixels at all from a raster position outside the view, so a start at x = -5
    // needs special handling. Window column 0 must show image column 5, and window row 8 image row
    // 1, whose green is 11.
    RgDrawPixels(image.data(), -5, 7, 10, 4, FLT_MAX, 1.0f);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(RgTest::readPixel(x, 8), 0xff000000u | uint32_t(11) << 8 | uint32_t(20 * (x + 5)))
            << "column " << x;
    // Window column 5 would be image column 10, one past the last, so the background shows.
    EXPECT_EQ(RgTest::readPixel(5, 8), 0xff000000u);
    EXPECT_EQ(RgTest::readPixel(0, 6), 0xff000000u);

    RgLRect rect(image.data(), 100, 109, 200, 203);
    rect.drawAtOrigin();
    EXPECT_EQ(RgTest::readPixel(100, 200), 0xff000000u | uint32_t(10) << 8);
    rect.drawAt(300, 50);
    EXPECT_EQ(RgTest::readPixel(309, 53), 0xff000000u | uint32_t(13) << 8 | 180u);
    RgLRect().drawAt(0, 0); // empty: nothing to draw, nothing read from address 0
}

TEST_F(RgLRectGl, RasterDepthFollowsTheProjection)
{
    const uint32_t pixel = abgr(255, 255, 255, 255);
    RgGlSetMatrixMode(1);
    RgGlLoadIdentity();
    RgGlFrustum(-1, 1, -0.75f, 0.75f, 1, 100);
    RgGlSetMatrixMode(0);
    RgGlLoadIdentity();
    float before[16];
    RgGlGetProjectionMatrix(before);

    auto depthOf = [&](float depth) {
        auto items = RgTest::itemsOf(
            RgTest::feedback([&] { RgDrawPixels(&pixel, 3, 4, 1, 1, depth, 1.0f); }),
            GL_DRAW_PIXEL_TOKEN);
        // An ASSERT cannot be used in a lambda that returns a value; at() below throws if the list
        // is empty.
        EXPECT_EQ(items.size(), 1u);
        EXPECT_FLOAT_EQ(items.at(0).vertices[0].x, 3);
        EXPECT_FLOAT_EQ(items.at(0).vertices[0].y, 4);
        return items.at(0).vertices[0].z;
    };
    // Normalised 0.9999 just in front of the far plane: window depth 0.99995.
    EXPECT_NEAR(depthOf(FLT_MAX), 0.99995f, 1e-6f);
    EXPECT_NEAR(depthOf(1000), 0.99995f, 1e-6f); // beyond the far plane
    EXPECT_NEAR(depthOf(0.5f), 0.0f, 1e-6f);     // clamped to the near plane

    GLdouble model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, projection[16];
    for (int i = 0; i < 16; ++i)
        projection[i] = before[i];
    GLint viewport[4] = {0, 0, 640, 480};
    GLdouble wx, wy, wz;
    // The depth argument is a distance in front of the eye, so 10 stands for z = -10. With near 1
    // and far 100 that is normalised 0.818 and window depth 0.909.
    gluProject(0, 0, -10, model, projection, viewport, &wx, &wy, &wz);
    EXPECT_NEAR(depthOf(10), float(wz), 1e-5f);

    float after[16];
    RgGlGetProjectionMatrix(after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], before[i]);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // A depth of 1 shows that each push onto the projection stack was popped again.
    EXPECT_EQ(RgGlGetMatrixStackDepth(1), 1);
    EXPECT_EQ(RtCrashInfoStack::instance().size(), 0);
}

TEST_F(RgLRectGl, AlphaScaleBlendsAndIsReset)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const uint32_t white = abgr(255, 255, 255, 255);
    RgDrawPixels(&white, 1, 1, 1, 1, FLT_MAX, 0.5f);
    uint32_t p = RgTest::readPixel(1, 1);
    // White at alpha 0.5 over black gives 127.5, so either rounding passes. The low byte is red.
    EXPECT_NEAR(int(p & 0xff), 128, 1);
    GLfloat scale = 0;
    glGetFloatv(GL_ALPHA_SCALE, &scale);
    // The scale is context state; left at 0.5 it would fade later pixel draws.
    EXPECT_EQ(scale, 1.0f);
    glDisable(GL_BLEND);
}
