/*
 * Exercises the process-wide texture cache: the order of its keys, the file-name helpers behind
 * sequences, lookups that create or reuse textures, and binding to texture units. A recorder
 * registered as observer turns the cache's notifications into strings, and a test takes them after
 * a step to see what the lookup did. The plain fixture loads pixels without GL; the GL fixture
 * adds a current context, so that prepare and bind can be checked against GL's own state. Error
 * messages collect on a global chain, and since a pending error fails the next load, the chain has
 * to be emptied after an expected failure.
 */
#include "graphics/RgTextureCache.h"

#include <GL/gl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graphics/RgGlExtensions.h"
#include "graphics/RgTexture.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "graphics/tests/RgTextureTestSupport.h"

namespace {

using RgTest::Bytes;
using RtTest::recorded;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the cache told, one line per call: "created name", "reused name",
// "removed name" (the base name of the image file).
struct Recorder : RgTextureCacheObserver {
    void textureCreated(const RgTextureKey& key) override { add("created", key); }
    void textureReused(const RgTextureKey& key) override { add("reused", key); }
    void textureRemoved(const RgTextureKey& key) override { add("removed", key); }
    void add(const char* what, const RgTextureKey& key)
    {
        calls.push_back(std::string(what) + " " + RtBaseName(key.image.path).c_str());
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    std::vector<std::string> calls;
};

class TextureCache : public ::testing::Test
{
protected:
    void SetUp() override { RgAddTextureCacheObserver(&recorder); }
    // Observers are registered by bare pointer. TearDown runs before the fixture's members are
    // destroyed, so the recorder is still alive when it is taken off the list.
    void TearDown() override { RgRemoveTextureCacheObserver(&recorder); }

    // Builds a new key on each call, which reads the file's modification time at that moment. A
    // file whose time has changed thus gets another key, while a key kept by the test still holds
    // the old time.
    RgTexture* get(const std::string& file, int kind = 0)
    {
        return RgGetTexture(RgTextureKey(RtStr(file.c_str())), kind);
    }

    RgTest::TextureFiles files;
    Recorder recorder;
};

class TextureCacheGl : public RgGlAreaTest
{
protected:
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        RgAddTextureCacheObserver(&recorder);
    }
    // The cache is emptied before the base teardown, while the area is still current, because
    // destroying a loaded texture deletes its GL name. A GL error raised by that is then still
    // seen by the base's check.
    void TearDown() override
    {
        RgRemoveTextureCacheObserver(&recorder);
        RgClearTextureCache();
        RgGlAreaTest::TearDown();
    }

    RgTest::TextureFiles files;
    Recorder recorder;
};

// Sets the fields by hand instead of reading files, so that a test can pick its own pair of times.
// A null alpha means a key without alpha image.
RgTextureKey keyOf(const char* image, int64_t imageTime, const char* alpha, int64_t alphaTime)
{
    RgTextureKey key{RtStr()};
    key.image.path = image;
    key.image.modTime = imageTime;
    key.alpha.path = alpha;
    key.alpha.modTime = alphaTime;
    return key;
}

// The casts rely on textureType: 0 is flat, 1 a sphere, 2 a cube. A cube has no image of its own,
// so its first face stands for it, sky001_r.ppm for sky001.ppm. Frame slots can be null after a
// removal, hence the first test.
std::string imageOf(const RgTexture* t)
{
    if (!t)
        return "<none>";
    if (t->textureType() == 0)
        return RtBaseName(static_cast<const RgTexture2d*>(t)->imagePath.path).c_str();
    if (t->textureType() == 1)
        return RtBaseName(static_cast<const RgTextureSphere*>(t)->imagePath.path).c_str();
    const auto* cube = static_cast<const RgTextureCube*>(t);
    return cube->facePaths.count ? RtBaseName(cube->facePaths[0].path).c_str() : "<no face>";
}

std::vector<std::string> frameImages(const RgTexture* t)
{
    std::vector<std::string> out;
    for (int i = 0; i < t->frames.count; ++i)
        out.push_back(imageOf(t->frames[i]));
    return out;
}

// Counts the binds and unbinds GL sees.
struct CountingTexture : RgTexture2d {
    // Counts the call, then runs the real bind, so that a test can compare both the number of
    // binds and the GL state they leave. bindToUnit reaches this through the virtual call.
    void bind() override
    {
        ++binds;
        RgTexture2d::bind();
    }
    void unbind() override
    {
        ++unbinds;
        RgTexture2d::unbind();
    }
    int binds = 0;
    int unbinds = 0;
};

// Directory entries as scandir gives them.
class Entries
{
public:
    explicit Entries(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            // calloc zeroes the entry and strncpy copies at most one byte less than d_name holds,
            // so the name ends in a zero byte even when it is cut. Entries are allocated one by
            // one because the code under test takes an array of pointers to them.
            auto* entry = static_cast<struct dirent*>(std::calloc(1, sizeof(struct dirent)));
            std::strncpy(entry->d_name, name.c_str(), sizeof entry->d_name - 1);
            entries.push_back(entry);
        }
    }
    ~Entries()
    {
        for (struct dirent* entry : entries)
            std::free(entry);
    }
    struct dirent** data() { return entries.data(); }
    int count() const { return int(entries.size()); }

private:
    std::vector<struct dirent*> entries;
};

std::vector<std::string> namesOf(const RtDArray<RtStr>& names)
{
    std::vector<std::string> out;
    for (int i = 0; i < names.count; ++i)
        out.push_back(names[i].c_str());
    return out;
}

// Starts from -1 because GL leaves the value alone when a query fails; 0 would read as no texture
// bound. Reports on the active texture unit.
GLint boundName(GLenum binding)
{
    GLint name = -1;
    glGetIntegerv(binding, &name);
    return name;
}

const Bytes kRed{255, 0, 0, 255};
const Bytes kClear{0, 0, 255, 100};

} // namespace

TEST(TextureKey, OrderIsImageThenAlpha)
{
    struct Case {
        RgTextureKey a, b;
        bool less, greater;
    } cases[] = {
        // A key without alpha image comes before the same image with one.
        {keyOf("a.png", 5, nullptr, 0), keyOf("a.png", 5, "m.png", 1), true, false},
        // Two keys without alpha image are equal whatever their alpha times.
        {keyOf("a.png", 5, nullptr, 0), keyOf("a.png", 5, nullptr, 9), false, false},
        {keyOf("a.png", 5, "m.png", 1), keyOf("a.png", 5, "m.png", 1), false, false},
        {keyOf("a.png", 5, "m.png", 1), keyOf("a.png", 5, "m.png", 2), true, false},
        {keyOf("a.png", 5, "m.png", 9), keyOf("a.png", 5, "n.png", 1), true, false},
        // The image decides before the alpha image.
        {keyOf("a.png", 9, "z.png", 9), keyOf("b.png", 1, nullptr, 0), true, false},
        {keyOf("a.png", 4, "z.png", 9), keyOf("a.png", 5, nullptr, 0), true, false},
    };
    // Both directions are compared because equal keys must give false twice. For a.png at time 9
    // against b.png at time 1 the path decides, so the first is less although its time is later.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a.image.path.c_str()) + " / " + c.b.image.path.c_str());
        EXPECT_EQ(c.a < c.b, c.less);
        EXPECT_EQ(c.b < c.a, c.greater);
    }
}

TEST(TextureKey, NamesAreExpandedAndTimesRead)
{
    RgTest::TextureFiles files;
    std::string path = files.uniform("k.ppm", 1, 1, {1, 2, 3});
    // The time is set before the key is built, since the key reads it in its constructor.
    RgTest::TextureFiles::setTime(path, 1234567);
    setenv("RG_TEXTURE_TEST_DIR", files.dir.path().c_str(), 1);
    RgTextureKey key(RtStr("$RG_TEXTURE_TEST_DIR/k.ppm"));
    EXPECT_EQ(std::string(key.image.path.c_str()), path);
    EXPECT_EQ(key.image.modTime, 1234567);
    EXPECT_TRUE(key.alpha.path.isNull());
    EXPECT_EQ(key.alpha.modTime, 0);

    RgTextureKey both(RtStr(path.c_str()), RtStr("$RG_TEXTURE_TEST_DIR/k.ppm"));
    EXPECT_EQ(std::string(both.alpha.path.c_str()), path);
    EXPECT_EQ(both.alpha.modTime, 1234567);
    unsetenv("RG_TEXTURE_TEST_DIR");
}

TEST(TextureNames, NaturalOrder)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"img9.png", "img10.png", -1}, {"img10.png", "img9.png", 1},
        {"img007.png", "img7.png", 0}, {"shot.png", "shot1.png", -1},
        {"a", "b", -1},                {"abc", "ab", 1},
        {"", "", 0},                   {"x2y3", "x2y03", 0},
        // Characters are signed: a byte above 127 comes before ASCII.
        {"\xe9", "a", -1},             {"4294967295", "0", 1},
    };
    for (const Case& c : cases) {
        // Runs of digits compare by value, so img9 comes before img10 and img007 equals img7: a
        // result of 0 does not mean the same name. 4294967295 against 0 checks that the result
        // keeps its sign where a 32-bit int would turn the number into -1.
        int r = RgNaturalNameCompare(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
    // The result is a difference and not just a sign: the end of a string counts as 0, giving 0 -
    // 'b', and the numbers 9 and 12 give -3.
    EXPECT_EQ(RgNaturalNameCompare("", "b"), -'b');
    EXPECT_EQ(RgNaturalNameCompare("b", ""), 'b');
    EXPECT_EQ(RgNaturalNameCompare("img9", "img12"), -3);
}

// A cube group is six neighbouring entries with the same stem and extension whose suffixes run _b,
// _d, _f, _l, _r, _u, the order of a sorted directory. The suffix is dropped, so sky001_b.png to
// sky001_u.png become sky001.png. A repeated c_b.png breaks its group and does not open a new one,
// while d_b.png after x.png does.
TEST(TextureNames, CubeFaceGroups)
{
    struct Case {
        std::vector<std::string> entries;
        std::vector<std::string> names;
    } cases[] = {
        {{"sky001_b.png", "sky001_d.png", "sky001_f.png", "sky001_l.png", "sky001_r.png",
          "sky001_u.png"},
         {"sky001.png"}},
        {{".", "..", "a_b", "a_d", "a_f", "a_l", "a_r", "a_u", "b_b.png", "b_d.png", "b_f.png",
          "b_l.png", "b_r.png", "b_u.png", "notes.txt"},
         {"a", "b.png"}},
        // Five faces, a face of another extension, a repeated face.
        {{"c_b.png", "c_d.png", "c_f.png", "c_l.png", "c_r.png"}, {}},
        {{"c_b.png", "c_d.png", "c_f.png", "c_l.png", "c_r.png", "c_u.tif"}, {}},
        {{"c_b.png", "c_b.png", "c_d.png", "c_f.png", "c_l.png", "c_r.png", "c_u.png"}, {}},
        // A group broken by another name starts again after it.
        {{"d_b.png", "x.png", "d_b.png", "d_d.png", "d_f.png", "d_l.png", "d_r.png", "d_u.png"},
         {"d.png"}},
    };
    RgTextureCube cube;
    RgTexture2d flat;
    for (const Case& c : cases) {
        // Both textures read the same entries, so the cube's call must leave them unfreed and in
        // place. The flat texture passes the names on as they are.
        Entries entries(c.entries);
        EXPECT_EQ(namesOf(cube.imageFileNames(entries.data(), entries.count())), c.names);
        EXPECT_EQ(namesOf(flat.imageFileNames(entries.data(), entries.count())), c.entries);
    }
}

TEST_F(TextureCache, SameFileSameTextureChangedFileNewOne)
{
    std::string path = files.pngOf("wall.png", 2, 2, kRed);
    // Fixed times keep the test independent of how fast it runs: two writes within one second
    // could otherwise have the same modification time.
    RgTest::TextureFiles::setTime(path, 1000000);
    // This key keeps the time 1000000 after the file is rewritten and so goes on finding the first
    // texture.
    RgTextureKey first{RtStr(path.c_str())};
    RgTexture* t = RgGetTexture(first, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(get(path), t);
    EXPECT_EQ(get(path, 1), t); // the kind is not part of the key
    EXPECT_EQ(t->textureType(), 0);
    EXPECT_THAT(recorder.take(), ElementsAre("created wall.png", "reused wall.png", "reused wall.png"));

    files.pngOf("wall.png", 2, 2, kClear);
    RgTest::TextureFiles::setTime(path, 2000000);
    RgTexture* changed = get(path);
    ASSERT_NE(changed, nullptr);
    EXPECT_NE(changed, t);
    EXPECT_TRUE(changed->hasAlpha());
    EXPECT_EQ(RgGetTexture(first, 0), t); // the old one stays
    EXPECT_THAT(recorder.take(), ElementsAre("created wall.png", "reused wall.png"));

    // With an alpha override image the key is another one.
    std::string mask = files.uniform("mask.pgm", 2, 2, {10});
    RgTexture* masked = RgGetTexture(RgTextureKey(RtStr(path.c_str()), RtStr(mask.c_str())), 0);
    ASSERT_NE(masked, nullptr);
    EXPECT_NE(masked, changed);
    EXPECT_EQ(std::string(static_cast<RgTexture2d*>(masked)->alphaPath.path.c_str()), mask);

    // The second removal finds no entry and must tell nobody. In the list below, the creation is
    // that of the masked texture, whose image has the same base name wall.png.
    RgRemoveTexture(first);
    RgRemoveTexture(first);
    EXPECT_THAT(recorder.take(), ElementsAre("created wall.png", "removed wall.png"));
    EXPECT_THAT(recorded(RtGlobalStatus), IsEmpty());
}

TEST_F(TextureCache, FailuresAreNotCached)
{
    std::string path = files.pngOf("wall.png", 2, 2, kRed);
    // Kinds run from 0 to 2, so 3 and -1 lie just outside on either side.
    EXPECT_EQ(get(path, 3), nullptr);
    EXPECT_THAT(recorded(RtGlobalStatus), ElementsAre("Not a valid texture type: 3"));
    RtGlobalStatus.clear();
    EXPECT_EQ(get(path, -1), nullptr);
    EXPECT_THAT(recorded(RtGlobalStatus), ElementsAre("Not a valid texture type: -1"));
    RtGlobalStatus.clear();

    std::string missing = files.path("missing.png");
    EXPECT_EQ(get(missing), nullptr);
    EXPECT_THAT(recorded(RtGlobalStatus),
                ElementsAre("File does not exist.", "Unable to open \"" + missing + "\"."));
    RtGlobalStatus.clear();
    EXPECT_THAT(recorder.take(), IsEmpty());

    // An error already on the chain fails the load as well.
    RtGlobalError("earlier");
    EXPECT_EQ(get(path), nullptr);
    RtGlobalStatus.clear();
    ASSERT_NE(get(path), nullptr);
    EXPECT_THAT(recorder.take(), ElementsAre("created wall.png"));
}

TEST_F(TextureCache, ObserversAreToldInOrderUntilRemoved)
{
    std::string path = files.pngOf("wall.png", 2, 2, kRed);
    Recorder second;
    RgAddTextureCacheObserver(&second);
    // SetUp has registered recorder already, so this is its second entry and one creation is told
    // to it twice. The single removal further down takes both entries away.
    RgAddTextureCacheObserver(&recorder);
    ASSERT_NE(get(path), nullptr);
    EXPECT_THAT(recorder.take(), ElementsAre("created wall.png", "created wall.png"));
    EXPECT_THAT(second.take(), ElementsAre("created wall.png"));
    RgRemoveTextureCacheObserver(&recorder);
    get(path);
    EXPECT_THAT(recorder.take(), IsEmpty());
    EXPECT_THAT(second.take(), ElementsAre("reused wall.png"));
    RgClearTextureCache(); // tells nobody
    EXPECT_THAT(second.take(), IsEmpty());
    // second is a local, so the cache must let go of it before the function returns.
    RgRemoveTextureCacheObserver(&second);
}

// %N stands for a run of digits that may be empty, and the rest of the name is matched literally,
// at whatever place in the entry it occurs. The hits are sorted with digits as numbers, which puts
// shot2.png before shot10.png.
TEST_F(TextureCache, SequencesTakeTheMatchingFilesInNaturalOrder)
{
    struct Case {
        std::string name;
        std::vector<std::string> files;
        std::vector<std::string> frames;
    } cases[] = {
        {"shot%N.png", {"shot10.png", "shot2.png", "shot1.png", "notes.txt"},
         {"shot1.png", "shot2.png", "shot10.png"}},
        // Not anchored, and the digits may be missing.
        {"shot%N.png", {"shot1.png", "shot.png", "myshot3.png", "shotx.png"},
         {"myshot3.png", "shot.png", "shot1.png"}},
        // Characters of the name match only themselves.
        {"t[1]%N.png", {"t[1]2.png", "t12.png", "t1.png"}, {"t[1]2.png"}},
        {"a|b%N.png", {"a|b1.png", "a.png", "b1.png"}, {"a|b1.png"}},
        {"x.y%N.png", {"x.y1.png", "xzy2.png"}, {"x.y1.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgTest::TextureFiles dir;
        for (const std::string& f : c.files)
            dir.pngOf(f, 1, 1, kRed);
        RgTexture* t = RgGetTexture(RgTextureKey(RtStr(dir.path(c.name).c_str())), 0);
        EXPECT_THAT(recorded(RtGlobalStatus), IsEmpty());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(frameImages(t), c.frames);
        EXPECT_EQ(static_cast<RgTexture2d*>(t)->pixels, nullptr);
        EXPECT_FALSE(t->hasAlpha());
        RgClearTextureCache();
    }
    recorder.take();

    // oldshot3.png.bak is a frame too, the first one; but no reader takes
    // a .bak file, so the sequence fails on it.
    files.pngOf("shot1.png", 1, 1, kRed);
    std::string bak = files.pngOf("oldshot3.png.bak", 1, 1, kRed);
    EXPECT_EQ(get(files.path("shot%N.png")), nullptr);
    EXPECT_THAT(recorded(RtGlobalStatus),
                ElementsAre("Unable to open \"" + bak + "\".", "Unable to read texture '" + bak + "'."));
    RtGlobalStatus.clear();
    // 'o' sorts before 's', so the load stops at oldshot3.png.bak before it reaches shot1.png, and
    // no creation is told.
    EXPECT_THAT(recorder.take(), IsEmpty());

    // A frame with alpha gives the sequence alpha.
    files.pngOf("f1.png", 1, 1, kRed);
    files.pngOf("f2.png", 1, 1, kClear);
    RgTexture* t = get(files.path("f%N.png"));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->hasAlpha());
    // Frames are entries of their own and are told before the sequence, which is complete only
    // once they have loaded.
    EXPECT_THAT(recorder.take(),
                ElementsAre("created f1.png", "created f2.png", "created f%N.png"));
}

TEST_F(TextureCache, NamesThatAreNoSequence)
{
    // Another letter after '%': the file of that very name.
    std::string literal = files.pngOf("shot%d.png", 1, 1, kRed);
    // Present as a trap: were %d taken as a number, this file would match and give a frame.
    files.pngOf("shot1.png", 1, 1, kRed);
    RgTexture* t = get(literal);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->frames.count, 0);
    EXPECT_NE(static_cast<RgTexture2d*>(t)->pixels, nullptr);

    // No file matches: the name is read as it is.
    std::string none = files.path("none%N.png");
    EXPECT_EQ(get(none), nullptr);
    EXPECT_THAT(recorded(RtGlobalStatus),
                ElementsAre("File does not exist.", "Unable to open \"" + none + "\"."));
    RtGlobalStatus.clear();

    // Only %N: every entry, "." and ".." too, and those cannot be read.
    EXPECT_EQ(get(files.path("%N")), nullptr);
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
    // "." sorts before "..", so it is the first frame tried and the load ends there.
    EXPECT_EQ(recorded(RtGlobalStatus).back(), files.path(".") + " is a directory.");
    RtGlobalStatus.clear();
}

TEST_F(TextureCache, SequenceNameWithoutDirectoryReadsTheWorkingDirectory)
{
    files.pngOf("w1.png", 1, 1, kRed);
    files.pngOf("w2.png", 1, 1, kRed);
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(files.dir.path().c_str()), 0);
    RgTexture* t = get("w%N.png");
    // Goes back before the checks on t, because a failing ASSERT leaves the function and would
    // keep later tests in the wrong directory.
    EXPECT_EQ(chdir(cwd), 0);
    std::free(cwd);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->frames.count, 2);
    EXPECT_EQ(std::string(static_cast<RgTexture2d*>(t->frames[1])->imagePath.path.c_str()),
              "w2.png");
}

TEST_F(TextureCache, FailedFrameFailsTheSequenceButKeepsTheFramesBefore)
{
    files.pngOf("shot1.png", 1, 1, kRed);
    files.pngOf("shot2.png", 1, 1, kRed);
    // Begins like a PNG file and goes on with text, so the name and the first bytes fit but
    // decoding fails.
    std::string corrupt = files.file("shot3.png", "\x89PNG broken");
    files.pngOf("shot4.png", 1, 1, kRed);
    std::string name = files.path("shot%N.png");
    EXPECT_EQ(get(name), nullptr);
    EXPECT_EQ(recorded(RtGlobalStatus).back(), "Unable to read texture '" + corrupt + "'.");
    RtGlobalStatus.clear();
    EXPECT_THAT(recorder.take(), ElementsAre("created shot1.png", "created shot2.png"));

    // The frames before stay cached; the sequence itself does not.
    EXPECT_NE(get(files.path("shot2.png")), nullptr);
    EXPECT_EQ(get(name), nullptr);
    RtGlobalStatus.clear();
    // The first reuse is the direct lookup. The second try at the sequence then reuses shot1.png
    // and shot2.png and fails at shot3.png again.
    EXPECT_THAT(recorder.take(),
                ElementsAre("reused shot2.png", "reused shot1.png", "reused shot2.png"));
}

TEST_F(TextureCache, FramesBelongToTheCache)
{
    files.pngOf("shot1.png", 1, 1, kRed);
    files.pngOf("shot2.png", 1, 1, kRed);
    files.pngOf("shot3.png", 1, 1, kRed);
    RgTexture* t = get(files.path("shot%N.png"));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->frames.count, 3);
    RgTexture* third = t->frames[2];

    // Removing a frame's key takes it out of the sequence; the others stay.
    RgRemoveTexture(RgTextureKey(RtStr(files.path("shot2.png").c_str())));
    // The slot is set to null rather than closed up, so frame numbers keep their meaning: index 2
    // is still shot3.png.
    ASSERT_EQ(t->frames.count, 3);
    EXPECT_EQ(t->frames[1], nullptr);
    EXPECT_EQ(t->frames[2], third);
    EXPECT_EQ(imageOf(t->frames[0]), "shot1.png");
    t->setCurrentFrame(1);
    t->bindToUnit(); // the frame is gone: nothing is bound (no GL call)
    t->computeHasAlpha();
    EXPECT_FALSE(t->hasAlpha());

    // Removing the sequence leaves its frames cached.
    recorder.take();
    RgRemoveTexture(RgTextureKey(RtStr(files.path("shot%N.png").c_str())));
    EXPECT_EQ(get(files.path("shot3.png")), third);
    EXPECT_THAT(recorder.take(), ElementsAre("removed shot%N.png", "reused shot3.png"));

    // A texture of the caller's own holding cached frames: clearing the
    // cache leaves it no frame to reach.
    RgTexture2d own;
    // Loaded directly, own has no entry in the cache, yet its frames come from there, with
    // shot2.png read again after its removal.
    own.load(RtStr(files.path("shot%N.png").c_str()), RtStr());
    ASSERT_EQ(own.frames.count, 3);
    RgClearTextureCache();
    ASSERT_EQ(own.frames.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(own.frames[i], nullptr) << i;
}

TEST_F(TextureCacheGl, CubeSequencesTakeOneFramePerCompleteCube)
{
    const char* suffixes[6] = {"_r", "_l", "_u", "_d", "_f", "_b"};
    for (const char* cube : {"sky001", "sky002"})
        for (const char* suffix : suffixes)
            files.uniform(std::string(cube) + suffix + ".ppm", 2, 2, {1, 2, 3});
    // A cube with one face of six is left out, so sky003 gives no frame.
    files.uniform("sky003_r.ppm", 2, 2, {1, 2, 3});
    RgTextureCube sequence;
    sequence.load(RtStr(files.path("sky%N.ppm").c_str()), RtStr());
    EXPECT_THAT(recorded(RtGlobalStatus), IsEmpty());
    ASSERT_EQ(frameImages(&sequence), (std::vector<std::string>{"sky001_r.ppm", "sky002_r.ppm"}));
    EXPECT_EQ(sequence.frames[1]->textureType(), 2);
    EXPECT_THAT(recorder.take(), ElementsAre("created sky001.ppm", "created sky002.ppm"));
}

TEST_F(TextureCacheGl, CubeTexturesComeFromTheCache)
{
    ASSERT_TRUE(RgGlSupports(0));
    const char* suffixes[6] = {"_r", "_l", "_u", "_d", "_f", "_b"};
    for (const char* suffix : suffixes)
        files.uniform(std::string("box") + suffix + ".ppm", 2, 2, {1, 2, 3});
    // No box.ppm is written: kind 2 makes the name stand for the six face files.
    RgTexture* cube = RgGetTexture(RgTextureKey(RtStr(files.path("box.ppm").c_str())), 2);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->textureType(), 2);
    EXPECT_THAT(recorder.take(), ElementsAre("created box.ppm"));
}

TEST_F(TextureCacheGl, BindingOnUnits)
{
    std::string path = files.uniform("square.ppm", 2, 2, {1, 2, 3});
    CountingTexture t;
    t.load(RtStr(path.c_str()), RtStr());
    t.prepare();
    t.bindToUnit();
    t.bindToUnit();
    EXPECT_EQ(t.binds, 1);
    EXPECT_EQ(boundName(GL_TEXTURE_BINDING_2D), t.glName);
    RgUnbindAllTextures();
    EXPECT_EQ(t.unbinds, 1);
    RgUnbindAllTextures();
    EXPECT_EQ(t.unbinds, 1);
    t.bindToUnit();
    EXPECT_EQ(t.binds, 2);

    // Another unit: bound there, and unit 0 is active again afterwards.
    ASSERT_GE(RgGlMaxTextureUnits(), 5);
    CountingTexture other;
    other.load(RtStr(path.c_str()), RtStr());
    other.unit = 4;
    other.prepare();
    other.bindToUnit();
    EXPECT_EQ(other.binds, 1);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    // GL_TEXTURE_BINDING_2D reports on the active unit, so unit 4 is switched to for the query and
    // unit 0 is made active again.
    RgGlActiveTexture(4);
    EXPECT_EQ(boundName(GL_TEXTURE_BINDING_2D), other.glName);
    RgGlActiveTexture(0);
    RgUnbindAllTextures();
    EXPECT_EQ(t.unbinds, 2);
    EXPECT_EQ(other.unbinds, 1);

    // Units past 4 are never served.
    other.unit = 5;
    other.bindToUnit();
    other.unit = -1;
    other.bindToUnit();
    EXPECT_EQ(other.binds, 1);
}

TEST_F(TextureCacheGl, SequencesPrepareAndBindTheirCurrentFrame)
{
    files.uniform("s1.ppm", 2, 2, {1, 2, 3});
    files.uniform("s2.ppm", 4, 4, {1, 2, 3});
    RgTexture* t = RgGetTexture(RgTextureKey(RtStr(files.path("s%N.ppm").c_str())), 0);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->frames.count, 2);
    t->prepare();
    EXPECT_TRUE(t->isLoaded());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(t->frames[i]->isLoaded());
        glBindTexture(GL_TEXTURE_2D, GLuint(t->frames[i]->glName));
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 2 + 2 * i);
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    t->setCurrentFrame(1);
    t->bindToUnit();
    EXPECT_EQ(boundName(GL_TEXTURE_BINDING_2D), t->frames[1]->glName);
    // The sequence is the same but its frame has changed, so the unit must be bound anew, not
    // skipped as a repeat.
    t->setCurrentFrame(0);
    t->bindToUnit();
    EXPECT_EQ(boundName(GL_TEXTURE_BINDING_2D), t->frames[0]->glName);
    // A frame the sequence does not have binds nothing.
    RgUnbindAllTextures();
    // Valid frames are 0 and 1. Had the units not been emptied just before, frame 0 could still be
    // bound and the check below would say nothing about this call.
    t->setCurrentFrame(2);
    t->bindToUnit();
    EXPECT_EQ(boundName(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}
