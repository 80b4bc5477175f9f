// Shared by the tests of the cameras and their files.
#ifndef VIEWER_CAMERAS_TEST_SUPPORT_H
#define VIEWER_CAMERAS_TEST_SUPPORT_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtArray.h"
#include "base/tests/RtTestSupport.h"
#include "calib/RhDlt.h"
#include "viewer/Cameras.h"

namespace ViewerTest {

// Looks down the z axis from (0, 0, 500) with a 90 degree field of view
// over the full 512 x 512 image.
inline RtDArray<float> topCamera()
{
    return RtDArray<float>({0.512f, 0, 0, 0, 0, 0.512f, 0, 0, 0, 0, -0.002f});
}

// A collection that deletes its cameras when it goes.
class OwnedCameras : public Cameras {
public:
    ~OwnedCameras() override { setFromDlt(RhDlt_t()); }
};

// A clear status chain around each test and a private directory for files.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RtGlobalStatus.clear();
        ASSERT_TRUE(dir.ok());
    }
    void TearDown() override { RtGlobalStatus.clear(); }

    std::vector<std::string> messages() const { return RtTest::messages(RtGlobalStatus); }
    std::string file(const char* name) const { return dir.file(name); }

    RtTest::TempDir dir{"cameras"};
};

}  // namespace ViewerTest

#endif
