#include "qt/viewer/RgqTextPatches.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/RgGl.h"
#include "graphics/RgLRect.h"
#include "qt/viewer/tests/RgqTextTestSupport.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

using namespace RgqTest;

using RgqTextPatchesLimits = RqWidgetTest;

const int LargestSize = 8192, PageSize = 1024;

// The side of the texture a drawn patch lies in.
int textureSize(const RgGlTextPatch& p)
{
    return int(std::lround((p.x1 - p.x0) / (p.s1 - p.s0)));
}

// Columns from x on with a pixel unlike the background in any row.
int litColumnsFrom(const RgLRect& picture, int x)
{
    const uint32_t background = picture.pixel(0, 0);
    int n = 0;
    for (int j = x; j < picture.width(); ++j)
        for (int i = 0; i < picture.height(); ++i)
            if (picture.pixel(j, i) != background) {
                ++n;
                break;
            }
    return n;
}

} // namespace

// A text wider than a page of painting is left to drawString, which draws
// it whole: out to its far end, as drawString alone does.
TEST_F(RgqTextPatchesLimits, TextWiderThanAPageIsDrawnWhole)
{
    View view(1500, 200);
    ASSERT_TRUE(view.show());
    const std::vector<Text> texts = {{5, std::string(30, 'W'), 20, 80}, {0, "7", 10, 10}};
    const RgLRect expected = view.frame([&] { drawStrings(texts); });
    // The text reaches well past a page's width from where it starts.
    ASSERT_GT(litColumnsFrom(expected, 20 + PageSize + 100), 50);
    bool told = true;
    const RgLRect patched = view.frame([&] { told = drawPatched(texts); });
    EXPECT_FALSE(told);
    EXPECT_EQ(litColumnsFrom(patched, 20 + PageSize + 100), litColumnsFrom(expected, 20 + PageSize + 100));
    EXPECT_EQ(differingPixels(patched, expected), 0);
    // The texts that fit still come as patches.
    const RgLRect small = view.frame([&] { told = drawPatched({texts[1]}); });
    EXPECT_TRUE(told);
    EXPECT_EQ(differingPixels(small, view.frame([&] { drawStrings({texts[1]}); })), 0);
}

// Texts are added until the texture at its largest size is full. It grows
// no further: a new text is left to drawString, which draws it as it draws
// any text, and the texts placed before keep their patches.
TEST_F(RgqTextPatchesLimits, AFullTextureOfTheLargestSizeTakesNoMoreGrowth)
{
    View view(1000, 200);
    ASSERT_TRUE(view.show());
    auto name = [](int i) {
        char text[64];
        std::snprintf(text, sizeof text, "%05d WWWWWWWWWWWWWWWWWW", i);
        return std::string(text);
    };
    int added = 0, largest = 0;
    bool full = false;
    view.frame([&] {
        RgGlSetFontSize(5);
        const int batch = 200;
        std::vector<std::string> names(batch);
        std::vector<RgGlText> texts(batch);
        std::vector<RgGlTextPatch> patches(batch);
        while (!full && largest <= LargestSize && added < 20000) {
            for (int k = 0; k < batch; ++k) {
                names[size_t(k)] = name(added + k);
                texts[size_t(k)] = {10, 100, 0, names[size_t(k)].c_str(), 0xffffffffu};
            }
            added += batch;
            full = !RgqTextPatches(texts.data(), batch, patches.data());
            if (!full)
                largest = std::max(largest, textureSize(patches[0]));
        }
    });
    ASSERT_TRUE(full) << added << " texts, texture " << largest;
    EXPECT_EQ(largest, LargestSize);

    const Text first = {5, name(0), 10, 100}, last = {5, "WWWW another text", 10, 40};
    RgGlTextPatch patch;
    bool told = false, lastTold = true;
    view.frame([&] {
        RgGlSetFontSize(5);
        const RgGlText text = {last.x, last.y, 0, last.text.c_str(), 0xffffffffu};
        lastTold = RgqTextPatches(&text, 1, &patch);
        const RgGlText again = {first.x, first.y, 0, first.text.c_str(), 0xffffffffu};
        told = RgqTextPatches(&again, 1, &patch);
    });
    EXPECT_FALSE(lastTold);
    ASSERT_TRUE(told);
    ASSERT_TRUE(patch.drawn);
    EXPECT_EQ(textureSize(patch), LargestSize);

    // The new text through drawString, the first from its patch.
    const std::vector<Text> both = {first, last};
    const RgLRect patched = view.frame([&] { told = drawPatched(both); });
    EXPECT_FALSE(told);
    EXPECT_EQ(differingPixels(patched, view.frame([&] { drawStrings(both); })), 0);
    const RgLRect alone = view.frame([&] { told = drawPatched({first}); });
    EXPECT_TRUE(told);
    EXPECT_EQ(differingPixels(alone, view.frame([&] { drawStrings({first}); })), 0);
}
