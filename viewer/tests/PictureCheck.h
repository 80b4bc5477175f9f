// Program tests: shots of a program's 3-D view held against PNG fixtures
// taken of the same steps. With RT_PICTURE_CAPTURE set to a directory the
// shot is written there under the fixture's name instead of compared, which
// is how the fixtures were made.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/tests/TestImage.h"

inline bool NearColours(uint32_t p, uint32_t q, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

struct PictureDifference {
    int pixels = 0;   // differing by more than the tolerance
    int largest = 0;  // pixels of the largest group of them that touch (corners count)
};

// Pixels whose red, green or blue differ by more than tolerance, and how
// they group: where an edge or a tie of depths falls the other way they
// stay single or in pairs, where something is missing or moved they join.
inline PictureDifference ComparePictures(const TestImage& a, const TestImage& b, int tolerance,
                                         TestImage* marked = nullptr)
{
    const int w = a.width(), h = a.height();
    std::vector<char> differs(size_t(w) * size_t(h), 0);
    PictureDifference d;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!NearColours(a.pixel(x, y), b.pixel(x, y), tolerance)) {
                differs[size_t(y) * size_t(w) + size_t(x)] = 1;
                ++d.pixels;
            }
    if (marked)
        *marked = a;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (differs[size_t(start)] != 1)
            continue;
        int size = 0;
        differs[size_t(start)] = 2;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            ++size;
            if (marked)
                marked->setPixel(at % w, at / w, 0xFF00FF);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = at % w + dx, y = at / w + dy;
                    if (x >= 0 && y >= 0 && x < w && y < h && differs[size_t(y) * size_t(w) + size_t(x)] == 1) {
                        differs[size_t(y) * size_t(w) + size_t(x)] = 2;
                        stack.push_back(y * w + x);
                    }
                }
        }
        d.largest = std::max(d.largest, size);
    }
    return d;
}

// The shot matches the fixture data/pictures/NAME.png when both have one
// size, at most maxPixels pixels differ by more than tolerance in a channel
// and no more than maxGroup of those touch (ComparePictures). A failed shot
// is kept in the test's temporary directory as NAME-shot.png with
// NAME-diff.png marking the differences in magenta.
inline ::testing::AssertionResult MatchesPicture(const TestImage& shot, const std::string& name,
                                                 int tolerance, int maxPixels, int maxGroup)
{
    const std::string fixture = std::string(RT_TEST_DATA_DIR) + "/pictures/" + name + ".png";
    if (const char* dir = std::getenv("RT_PICTURE_CAPTURE")) {
        std::string error;
        if (!shot.savePng(std::string(dir) + "/" + name + ".png", &error))
            return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess();
    }
    TestImage expected;
    std::string error;
    if (!TestImage::load(fixture, expected, &error))
        return ::testing::AssertionFailure() << fixture << ": " << error;
    const std::string kept = ::testing::TempDir() + name;
    if (expected.width() != shot.width() || expected.height() != shot.height()) {
        shot.savePng(kept + "-shot.png");
        return ::testing::AssertionFailure()
               << name << ": " << shot.width() << "x" << shot.height() << " shot, "
               << expected.width() << "x" << expected.height() << " fixture";
    }
    TestImage marked;
    const PictureDifference d = ComparePictures(shot, expected, tolerance, &marked);
    if (d.pixels > maxPixels || d.largest > maxGroup) {
        shot.savePng(kept + "-shot.png");
        marked.savePng(kept + "-diff.png");
        return ::testing::AssertionFailure()
               << name << ": " << d.pixels << " pixels differ by more than " << tolerance << " (at most "
               << maxPixels << "), " << d.largest << " of them together (at most " << maxGroup << "); see "
               << kept << "-diff.png";
    }
    return ::testing::AssertionSuccess();
}
