// Program tests: shots of a program's 3-D view held against PNG fixtures
// taken of the same steps. With RT_PICTURE_CAPTURE set to a directory the
// shot is written there under the fixture's name instead of compared, which
// is how the fixtures were made.
#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "viewer/tests/TestImage.h"

// Pixels whose red, green or blue differ by more than tolerance.
inline int CountDifferentPixels(const TestImage& a, const TestImage& b, int tolerance,
                                TestImage* marked = nullptr)
{
    if (marked)
        *marked = a;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            bool differs = false;
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF);
                differs = differs || d > tolerance || d < -tolerance;
            }
            if (differs) {
                ++n;
                if (marked)
                    marked->setPixel(x, y, 0xFF00FF);
            }
        }
    return n;
}

// The shot matches the fixture data/pictures/NAME.png when both have one
// size and at most maxPixels pixels differ by more than tolerance in a
// channel. A failed shot is kept in the test's temporary directory as
// NAME-shot.png with NAME-diff.png marking the differences in magenta.
inline ::testing::AssertionResult MatchesPicture(const TestImage& shot, const std::string& name,
                                                 int tolerance, int maxPixels)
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
    const int n = CountDifferentPixels(shot, expected, tolerance, &marked);
    if (n > maxPixels) {
        shot.savePng(kept + "-shot.png");
        marked.savePng(kept + "-diff.png");
        return ::testing::AssertionFailure() << name << ": " << n << " pixels differ by more than "
                                             << tolerance << " (at most " << maxPixels
                                             << "); see " << kept << "-diff.png";
    }
    return ::testing::AssertionSuccess();
}
