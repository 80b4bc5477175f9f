/*
 * These tests drive the single shared picker through real GL selection. A test begins a pick at a
 * point, asks the picker for a name per body, loads that name and draws squares. Ending the pick
 * turns the select records into a hit flag and a nearest depth per name, which the tests read back
 * as a list of hits. Names, flags and sizes outlive a pick, so the fixture resets them around each
 * of its tests. The sort that orders hits by depth is also tested on its own, without GL.
 */
#include "animgraphics/RagGLPicker.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Stand-ins for bodies: the picker only stores and hands back the pointers.
char bodyTokens[20000];
// Gives a distinct address for each i, to be compared and never dereferenced. i has to stay below
// 20000, the size of the array.
RagBody* body(int i) { return reinterpret_cast<RagBody*>(&bodyTokens[i]); }

// Window pixels map one to one onto x and y; eye depth d in [0, 400] gives
// window depth d / 400.
class RagGLPickerGl : public RgGlAreaTest
{
protected:
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        // The picker is one instance for the whole process, so its pick size and names are set
        // here rather than taken over from whichever test ran before.
        picker.setPickSize(4, 4);
        picker.resetNames(250);
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        RgGlOrtho(0, 640, 0, 480, 0, 400);
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
    }
    void TearDown() override
    {
        picker.resetNames(250);
        RgGlAreaTest::TearDown();
    }

    // A square of the given half size around (x, y), depth d in front of the eye.
    static void square(float x, float y, float half, float d)
    {
        // The eye looks along -z, so a depth d in front of it is z = -d.
        glBegin(GL_QUADS);
        glVertex3f(x - half, y - half, -d);
        glVertex3f(x + half, y - half, -d);
        glVertex3f(x + half, y + half, -d);
        glVertex3f(x - half, y + half, -d);
        glEnd();
    }

    // Lets a test compare the projection before a pick with the one after it, since picking
    // narrows the projection to the region around the point.
    static std::array<float, 16> projection()
    {
        std::array<float, 16> m;
        RgGlGetProjectionMatrix(m.data());
        return m;
    }

    RagGLPicker& picker = RagGLPicker::instance();
};

// Takes a whole pick from begin to sorted result, with more bodies than the 250 names the picker
// starts with, so that the name table has to grow while the pick is running.
TEST_F(RagGLPickerGl, ThreeHundredBodiesGetNamesOfTheirOwnAndComeBackNearestFirst)
{
    std::array<float, 16> before = projection();
    picker.beginPick(100, 100);
    EXPECT_TRUE(picker.isPicking());
    GLint mode = 0;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    EXPECT_EQ(mode, GL_SELECT);

    // Even bodies cover the pick point, each at a depth of its own; odd ones
    // lie elsewhere. Something drawn without a body name covers it too.
    std::vector<std::pair<float, RagBody*>> expected;
    for (int i = 0; i < 300; ++i) {
        int name = picker.addName(body(i));
        ASSERT_EQ(name, i);
        // The table grows by 25 when it is full: names 0 to 249 fit in the first 250, name 250
        // makes it 275, and name 275 makes it 300.
        int size = i < 250 ? 250 : (i < 275 ? 275 : 300);
        ASSERT_EQ(picker.names.count, size) << i;
        glLoadName(GLuint(name));
        // 37 and 300 have no common factor, so the 300 depths are all different and run from 1 to
        // 300 in a mixed order. Body 2, for example, gets 1 + 74 = 75. Without ties the order
        // after sorting is fully determined.
        float d = 1.0f + float((i * 37) % 300);
        if (i % 2 == 0) {
            square(100, 100, 10, d);
            expected.push_back({d / 400, body(i)});
        } else {
            square(400, 300, 10, d);
        }
    }
    // This square is nearer than every body, at 0.5, so it would come first if records without a
    // body name were counted. The hit count of 150 below shows that they are not.
    glLoadName(RagGLPicker::NoName);
    square(100, 100, 50, 0.5f);
    picker.endPick();

    EXPECT_FALSE(picker.isPicking());
    EXPECT_EQ(picker.selectBuffer, nullptr);
    glGetIntegerv(GL_RENDER_MODE, &mode);
    EXPECT_EQ(mode, GL_RENDER);
    // The tolerance is 0: ending the pick has to bring back exactly the projection that was there
    // before it began.
    RgTest::expectMatrixNear(projection().data(), before.data(), 0);

    EXPECT_EQ(picker.names.count, 300);
    EXPECT_EQ(picker.hitFlags.count, 300);
    EXPECT_EQ(picker.hitCount, 150);
    RtDArray<RagPickAnimBody> hits = picker.hitNames();
    ASSERT_EQ(hits.count, 150);
    RtDArray<float> keys;
    for (int k = 0; k < hits.count; ++k) {
        EXPECT_EQ(hits[k].body, body(2 * k));  // in name order
        EXPECT_EQ(hits[k].anim, nullptr);
        // Both lists are still in name order here, so entry k of each belongs to body 2k. The keys
        // are gathered in the same order for the sort below.
        EXPECT_NEAR(hits[k].depth, expected[k].first, 1e-4);
        keys.append(hits[k].depth);
    }
    EXPECT_EQ(picker.names[1].depth, 3.4028235e38f);  // never hit

    // Order 0 sorts upwards, nearest first, and the last index is inclusive, hence count - 1.
    RagSortHitsByKey(keys, hits, 0, 0, hits.count - 1);
    // The pairs compare by depth first, which gives the same nearest-first order independently of
    // the function under test.
    std::sort(expected.begin(), expected.end());
    for (int k = 0; k < hits.count; ++k) {
        EXPECT_EQ(hits[k].body, expected[k].second) << k;
        EXPECT_EQ(keys[k], hits[k].depth) << k;
    }
}

TEST_F(RagGLPickerGl, PickSizeSetsTheRegionAroundThePoint)
{
    const struct {
        float size;
        bool hit;
    } cases[] = {{4, false}, {20, true}};
    for (const auto& c : cases) {
        // With size 4 the region spans x from 198 to 202 and misses the square, which spans 206 to
        // 210. With size 20 it spans 190 to 210 and meets it.
        picker.setPickSize(c.size, c.size);
        picker.resetNames(250);
        picker.beginPick(200, 200);
        glLoadName(GLuint(picker.addName(body(0))));
        square(208, 200, 2, 10);  // 6 to 10 pixels right of the point
        picker.endPick();
        EXPECT_EQ(picker.hitNames().count, c.hit ? 1 : 0) << c.size;
    }
}

// GL closes a record when the name stack changes after a hit, so loading a, b and a again gives
// three records for two names. The last record of a replaces its first, so a ends at 300 / 400 =
// 0.75 although it was seen at 50 / 400 before.
TEST_F(RagGLPickerGl, ARecordGivesItsNearestDepthAndTheLastRecordOfANameCounts)
{
    picker.beginPick(100, 100);
    GLuint a = GLuint(picker.addName(body(0)));
    GLuint b = GLuint(picker.addName(body(1)));
    glLoadName(a);
    square(100, 100, 5, 100);
    square(100, 100, 5, 50);
    glLoadName(b);
    square(100, 100, 5, 40);
    glLoadName(a);
    square(100, 100, 5, 300);
    picker.endPick();

    EXPECT_EQ(picker.hitCount, 3);
    RtDArray<RagPickAnimBody> hits = picker.hitNames();
    ASSERT_EQ(hits.count, 2);
    EXPECT_EQ(hits[0].body, body(0));
    EXPECT_NEAR(hits[0].depth, 300.0f / 400, 1e-4);
    EXPECT_NEAR(hits[1].depth, 40.0f / 400, 1e-4);

    // Within one record the nearer of two squares counts.
    picker.resetNames(250);
    picker.beginPick(100, 100);
    glLoadName(GLuint(picker.addName(body(0))));
    square(100, 100, 5, 100);
    square(100, 100, 5, 50);
    picker.endPick();
    hits = picker.hitNames();
    ASSERT_EQ(hits.count, 1);
    EXPECT_NEAR(hits[0].depth, 50.0f / 400, 1e-4);
}

TEST_F(RagGLPickerGl, SelectBufferOverflowGivesNoHits)
{
    // Names stacked under each body name make every record 63 words long,
    // so 800 records need more than the buffer's 50000.
    picker.beginPick(50, 50);
    // A record holds a count, two depths and the names on the stack. With these 59 names the stack
    // is 60 deep, which gives the 63 words, and 800 * 63 = 50400.
    for (int i = 0; i < 59; ++i)
        glPushName(RagGLPicker::NoName);
    for (int i = 0; i < 800; ++i) {
        glLoadName(GLuint(picker.addName(body(i))));
        square(50, 50, 5, 10);
    }
    picker.endPick();
    // GL reports an overflow instead of a number of records, so the hits that did fit are dropped
    // too and no flag is set.
    EXPECT_EQ(picker.hitCount, 0);
    EXPECT_EQ(picker.hitFlags.count, 800);
    EXPECT_THAT(std::vector<int>(picker.hitFlags.data, picker.hitFlags.data + picker.hitFlags.count),
                ::testing::Each(0));
    EXPECT_EQ(picker.hitNames().count, 0);
    EXPECT_FALSE(picker.isPicking());

    // Fewer records fit, and every one of them counts.
    picker.resetNames(250);
    picker.beginPick(50, 50);
    for (int i = 0; i < 59; ++i)
        glPushName(RagGLPicker::NoName);
    // 790 * 63 = 49770 words, just within the 50000.
    for (int i = 0; i < 790; ++i) {
        glLoadName(GLuint(picker.addName(body(i))));
        square(50, 50, 5, 10);
    }
    picker.endPick();
    EXPECT_EQ(picker.hitCount, 790);
    EXPECT_EQ(picker.hitNames().count, 790);
}

TEST_F(RagGLPickerGl, ASecondBeginWhilePickingIsIgnored)
{
    picker.beginPick(100, 100);
    glLoadName(GLuint(picker.addName(body(1))));
    // Had this call started a new pick at (300, 300), the square at (100, 100) would lie outside
    // the region and body 1 would not be hit.
    picker.beginPick(300, 300);
    square(100, 100, 5, 10);
    picker.endPick();
    RtDArray<RagPickAnimBody> hits = picker.hitNames();
    ASSERT_EQ(hits.count, 1);
    EXPECT_EQ(hits[0].body, body(1));

    // Ending again without a pick changes nothing.
    picker.endPick();
    EXPECT_EQ(picker.hitNames().count, 1);
}

// Needs no GL context, as handing out names only touches the picker's own table.
TEST(RagGLPicker, NamesStartAgainFromZeroAfterAReset)
{
    RagGLPicker& picker = RagGLPicker::instance();
    picker.resetNames(250);
    EXPECT_EQ(picker.nameCount, 0);
    EXPECT_EQ(picker.names.count, 250);
    EXPECT_EQ(picker.addName(body(5)), 0);
    EXPECT_EQ(picker.addName(body(6)), 1);
    EXPECT_EQ(picker.names[1].body, body(6));
    EXPECT_EQ(picker.names[1].anim, nullptr);

    picker.resetNames(2);
    EXPECT_EQ(picker.names.count, 2);
    EXPECT_EQ(picker.addName(body(7)), 0);
    EXPECT_EQ(picker.names[0].body, body(7));
    EXPECT_EQ(picker.addName(body(8)), 1);
    EXPECT_EQ(picker.addName(body(9)), 2);
    // The third name does not fit in a table of 2, so it grows by 25 to 27. The entries added
    // beyond the names in use have no body.
    EXPECT_EQ(picker.names.count, 27);
    EXPECT_EQ(picker.names[26].body, nullptr);
    // Leaves the shared picker at the size the other tests start from.
    picker.resetNames(250);
}

// ---------------------------------------------------------------------------

TEST(RagSortHitsByKey, SortsTheKeysAndCarriesTheEntries)
{
    // Order 0 sorts upwards and 1 downwards. Only first to last, both inclusive, is sorted: the
    // third case orders 0.1, 0.9, 0.3 in the middle and leaves 0.5 and 0.7 at the ends. A last of
    // -1 is an empty range and changes nothing.
    const struct {
        std::vector<float> keys;
        int order, first, last;
        std::vector<float> sorted;
    } cases[] = {
        {{0.5f, 0.1f, 0.9f, 0.3f, 0.7f}, 0, 0, 4, {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}},
        {{0.5f, 0.1f, 0.9f, 0.3f, 0.7f}, 1, 0, 4, {0.9f, 0.7f, 0.5f, 0.3f, 0.1f}},
        {{0.5f, 0.1f, 0.9f, 0.3f, 0.7f}, 0, 1, 3, {0.5f, 0.1f, 0.3f, 0.9f, 0.7f}},
        {{0.5f, 0.1f, 0.9f}, 0, 0, -1, {0.5f, 0.1f, 0.9f}},
        {{3, 1, 3, 1, 2, 3, 1}, 0, 0, 6, {1, 1, 1, 2, 3, 3, 3}},
        {{2, 2, 2, 2}, 1, 0, 3, {2, 2, 2, 2}},
        {{4, 3, 2, 1, 0, -1, -2, -3, 8, 7, 6, 5}, 0, 0, 11, {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {{1}, 0, 0, 0, {1}},
        {{}, 0, 0, -1, {}},
    };
    for (const auto& c : cases) {
        RtDArray<float> keys;
        RtDArray<RagPickAnimBody> entries;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            keys.append(c.keys[i]);
            // Each entry remembers its key in the depth.
            entries.append(RagPickAnimBody(nullptr, body(int(i)), c.keys[i]));
        }
        RagSortHitsByKey(keys, entries, c.order, c.first, c.last);
        EXPECT_THAT(std::vector<float>(keys.data, keys.data + keys.count), ElementsAreArray(c.sorted));
        std::vector<RagBody*> seen;
        for (int i = 0; i < entries.count; ++i) {
            // Holds only if each entry moved together with its key. The order of entries with
            // equal keys is left open.
            EXPECT_EQ(entries[i].depth, keys[i]) << i;
            seen.push_back(entries[i].body);
        }
        // Every entry still there once.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    }
}

} // namespace
