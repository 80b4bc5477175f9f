/*
 * Keeps one loaded texture per key in a process-wide map that owns it, so repeated requests for
 * the same files share one object. A key holds the expanded image path and its modification time,
 * and the same for an optional alpha image. A request that misses makes a texture of the asked
 * kind and enters it only once its load has succeeded; observers hear of hits, creations and
 * single removals. Returned pointers last until their entry is removed or the cache is cleared.
 * Separately, a comparison orders numbered file names by value.
 */
#include "graphics/RgTextureCache.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <vector>

#include "base/RtAppDirs.h"
#include "base/RtStatus.h"
#include "graphics/RgGlExtensions.h"
#include "graphics/RgTexture.h"

namespace {

const char* textOf(const RtStr& s) { return s.isNull() ? "" : s.c_str(); }

// Never destroyed: at exit no GL context may be left to delete textures in.
std::map<RgTextureKey, RgTexture*>& cache()
{
    static auto* entries = new std::map<RgTextureKey, RgTexture*>;
    return *entries;
}

std::vector<RgTextureCacheObserver*>& observers()
{
    static auto* list = new std::vector<RgTextureCacheObserver*>;
    return *list;
}

// On a copy of the list: an observer may remove itself while told.
template <class Call>
void tellObservers(Call call)
{
    // An observer removed by another during this round is still called, so it must still exist.
    std::vector<RgTextureCacheObserver*> list = observers();
    for (RgTextureCacheObserver* observer : list)
        call(observer);
}

RtPath pathOf(const RtStr& file)
{
    // The time is read when the key is built: after the file changes, a new key no longer matches
    // the old entry.
    RtPath path(RtExpandEnvVars(file));
    if (!path.path.isNull())
        path.updateModTime();
    return path;
}

bool isDigit(signed char c) { return c >= '0' && c <= '9'; }

// A run of digits as an unsigned 32-bit number; p ends after the run.
uint32_t readNumber(const signed char*& p)
{
    // Wraps modulo 2^32: "4294967297" reads as 1.
    uint32_t value = 0;
    for (; isDigit(*p); ++p)
        value = value * 10u + uint32_t(*p - '0');
    return value;
}

} // namespace

// ---- Keys ----

RgTextureKey::RgTextureKey(const RtStr& file) : image(pathOf(file)) {}

RgTextureKey::RgTextureKey(const RtStr& file, const RtStr& alphaFile) : image(pathOf(file))
{
    if (!alphaFile.isNull())
        alpha = pathOf(alphaFile);
}

bool RgTextureKey::operator<(const RgTextureKey& other) const
{
    int byName = std::strcmp(textOf(image.path), textOf(other.image.path));
    if (byName != 0)
        return byName < 0;
    if (image.modTime != other.image.modTime)
        return image.modTime < other.image.modTime;
    // Keys without an alpha image sort first; two such keys are equal here, whatever their alpha
    // times.
    if (alpha.path.isNull() || other.alpha.path.isNull())
        return alpha.path.isNull() && !other.alpha.path.isNull();
    int byAlpha = std::strcmp(alpha.path.c_str(), other.alpha.path.c_str());
    if (byAlpha != 0)
        return byAlpha < 0;
    return alpha.modTime < other.alpha.modTime;
}

// ---- Cache ----

RgTexture* RgGetTexture(const RgTextureKey& key, int kind)
{
    std::map<RgTextureKey, RgTexture*>& entries = cache();
    auto found = entries.find(key);
    if (found != entries.end()) {
        tellObservers([&](RgTextureCacheObserver* o) { o->textureReused(key); });
        return found->second;
    }

    RgTexture* texture = nullptr;
    switch (kind) {
    case RgTexture::Kind2d:
        texture = new RgTexture2d;
        break;
    case RgTexture::KindSphere:
        texture = new RgTextureSphere;
        break;
    case RgTexture::KindCube:
        if (!RgGlSupports(0)) {
            RtGlobalError("System does not support cube mapping");
            return nullptr;
        }
        texture = new RgTextureCube;
        break;
    default:
        RtGlobalError("Not a valid texture type: %d", kind);
        return nullptr;
    }

    // Loading a sequence obtains its frames from this cache, so entries may be added during this
    // call.
    texture->load(key.image.path, kind == RgTexture::Kind2d ? key.alpha.path : RtStr());
    if (RtGlobalStatus.newestIsError()) {
        delete texture;
        return nullptr;
    }
    // A frame loaded on the way may have taken this very key (a sequence
    // name that is also a file of its own directory).
    auto inserted = entries.emplace(key, texture);
    if (!inserted.second) {
        delete texture;
        tellObservers([&](RgTextureCacheObserver* o) { o->textureReused(key); });
        return inserted.first->second;
    }
    tellObservers([&](RgTextureCacheObserver* o) { o->textureCreated(key); });
    return texture;
}

void RgRemoveTexture(const RgTextureKey& key)
{
    std::map<RgTextureKey, RgTexture*>& entries = cache();
    auto found = entries.find(key);
    if (found == entries.end())
        return;
    // Copied because erasing destroys the stored key, which the observers are still to be given.
    RgTextureKey removed = found->first;
    RgTexture* texture = found->second;
    entries.erase(found);
    delete texture;
    tellObservers([&](RgTextureCacheObserver* o) { o->textureRemoved(removed); });
}

void RgClearTextureCache()
{
    std::map<RgTextureKey, RgTexture*> entries;
    // Emptying the cache first means a destructor that looks into it finds no half-deleted
    // entries. Observers are not told.
    entries.swap(cache());
    for (auto& entry : entries)
        delete entry.second;
}

void RgAddTextureCacheObserver(RgTextureCacheObserver* observer)
{
    observers().push_back(observer);
}

void RgRemoveTextureCacheObserver(RgTextureCacheObserver* observer)
{
    std::vector<RgTextureCacheObserver*>& list = observers();
    // Drops every occurrence, since adding does not check for duplicates.
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

// ---- Natural order ----

int RgNaturalNameCompare(const char* a, const char* b)
{
    const signed char* p = reinterpret_cast<const signed char*>(a ? a : "");
    const signed char* q = reinterpret_cast<const signed char*>(b ? b : "");
    for (;;) {
        if (*p == 0)
            return -int(*q);
        if (isDigit(*p) && isDigit(*q)) {
            // Compares "img2" with "img10" as 2 against 10, giving -8; "img02" and "img2" tie.
            uint32_t x = readNumber(p), y = readNumber(q);
            if (x != y) {
                // The difference of two 32-bit numbers can exceed an int, so it is taken in 64
                // bits and clamped; stopping at -INT_MAX keeps the result negatable.
                int64_t difference = int64_t(x) - int64_t(y);
                return difference > INT_MAX ? INT_MAX
                                            : difference < -INT_MAX ? -INT_MAX : int(difference);
            }
            // Both pointers already stand after their digits; advancing again would skip a
            // character or the terminator.
            continue;
        }
        if (*p != *q)
            return int(*p) - int(*q);
        ++p;
        ++q;
    }
}

int RgNaturalNameCompare(const struct dirent** a, const struct dirent** b)
{
    return RgNaturalNameCompare((*a)->d_name, (*b)->d_name);
}
