/*
 * Checks that model data kept for a path comes back only while the file's modification time is the
 * one seen at storing. A cache with settable times stands in for the disk, so staleness can be
 * tried without files; the default cache then runs against a real file whose time is set with
 * utime. The last test goes through the installed cache, a process-wide pointer that has to be
 * reset before the local cache it points to is destroyed.
 */
#include "model/RaModelDataCache.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <sstream>

#include "model/tests/RaTestSupport.h"

namespace {

using RtTest::show;

// Times set by the test; an unset time is a file that is not on disk.
class FakeCache : public RaModelDataCache {
public:
    RtNullable<time_t> modificationTime(const char* path) override
    {
        auto it = times.find(path);
        return it == times.end() ? RtNullable<time_t>() : RtNullable<time_t>(it->second);
    }
    // Records the path of each successful store, so a refused one can be told apart by its
    // absence.
    void entryStored(const char* path) override { stored.push_back(path); }

    std::map<std::string, time_t> times;
    std::vector<std::string> stored;
};

RaModelData named(const char* bodyName)
{
    RaModelData data;
    RaMDBody body;
    body.name = RtStr(bodyName);
    data.addBody(body);
    return data;
}

std::string firstBody(const RaModelData* data)
{
    return data && data->bodies.count ? show(data->bodies[0]->name) : "<none>";
}

TEST(RaModelDataCacheTest, StoresFindsAndDropsStaleEntries)
{
    FakeCache cache;
    std::ostringstream log;
    EXPECT_EQ(cache.find("a.mdl"), nullptr);

    cache.times["a.mdl"] = 100;
    cache.store("a.mdl", named("first"), log);
    EXPECT_EQ(firstBody(cache.find("a.mdl")), "first");
    // The exact text of the path is the key.
    EXPECT_EQ(cache.find("./a.mdl"), nullptr);

    // Stored again: one entry, the new data and time.
    cache.times["a.mdl"] = 200;
    cache.store("a.mdl", named("second"), log);
    EXPECT_EQ(cache.entryCount(), 1);
    EXPECT_EQ(firstBody(cache.find("a.mdl")), "second");
    EXPECT_EQ(cache.stored, (std::vector<std::string>{"a.mdl", "a.mdl"}));
    EXPECT_EQ(log.str(), "");

    // A changed or vanished file drops the entry.
    cache.times["a.mdl"] = 201;
    // The entry was stored at time 200 and the file now says 201. The lookup itself removes the
    // entry, which the count of 0 confirms.
    EXPECT_EQ(cache.find("a.mdl"), nullptr);
    EXPECT_EQ(cache.entryCount(), 0);
    cache.times["a.mdl"] = 201;
    cache.store("a.mdl", named("third"), log);
    cache.times.erase("a.mdl");
    EXPECT_EQ(cache.find("a.mdl"), nullptr);
    EXPECT_EQ(cache.entryCount(), 0);

    // Not on disk: reported, nothing stored.
    cache.store("gone.mdl", named("x"), log);
    EXPECT_EQ(log.str(), "Model gone.mdl is not on disk\n");
    EXPECT_EQ(cache.entryCount(), 0);
    // Two stores of "first" and "second" plus one of "third" make three; the refused gone.mdl does
    // not reach entryStored.
    EXPECT_EQ(cache.stored.size(), 3u);
}

TEST(RaModelDataCacheTest, TheDefaultCacheUsesWholeSecondsOfTheFile)
{
    RtTest::TempDir dir("RaModelDataCacheTest");
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("m.mdl");
    RtTest::writeFile(path, "x");
    struct utimbuf times = {1000, 1000};
    ASSERT_EQ(utime(path.c_str(), &times), 0);

    RaDefaultModelDataCache cache;
    EXPECT_EQ(*cache.modificationTime(path.c_str()), 1000);
    EXPECT_FALSE(cache.modificationTime(dir.file("none").c_str()).isSet());
    std::ostringstream log;
    cache.store(path.c_str(), named("kept"), log);
    // Rewritten within the same second: still counts as unchanged.
    RtTest::writeFile(path, "y");
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    EXPECT_EQ(firstBody(cache.find(path.c_str())), "kept");
    times.modtime = 1001;
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    EXPECT_EQ(cache.find(path.c_str()), nullptr);
}

TEST(RaModelDataCacheTest, StoringGoesToTheInstalledCacheOnly)
{
    // Relies on no cache being installed at the start, so storing has nowhere to go and has to
    // stay silent.
    ASSERT_EQ(RaGetModelDataCache(), nullptr);
    ::testing::internal::CaptureStderr();
    RaCacheModelData(RtStr("a.mdl"), named("x"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    FakeCache cache;
    RaSetModelDataCache(&cache);
    EXPECT_EQ(RaGetModelDataCache(), &cache);
    cache.times["a.mdl"] = 5;
    ::testing::internal::CaptureStderr();
    RaCacheModelData(RtStr("a.mdl"), named("x"));
    RaCacheModelData(RtStr("b.mdl"), named("y"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Model b.mdl is not on disk\n");
    // Uninstalled while the local cache still exists. The lookup below asks the object directly
    // and needs no installation.
    RaSetModelDataCache(nullptr);
    EXPECT_EQ(firstBody(cache.find("a.mdl")), "x");
}

}  // namespace
