// The process-wide texture cache through which every texture is obtained,
// keyed by its image file and alpha override file with their modification
// times, so that materials naming the same file share one texture and a
// changed file gives a new one; and the table of the texture bound on each
// texture unit 0 to 4.
//
// The cache owns every texture it hands out, the frames of sequences
// included; it is used from the main thread only.
#ifndef RG_TEXTURE_CACHE_H
#define RG_TEXTURE_CACHE_H

#include <dirent.h>

#include "base/RtFile.h"
#include "base/RtStr.h"

class RgTexture;

class RgTextureKey
{
public:
    // Names have their $NAME references expanded; the files' current
    // modification times are read.
    explicit RgTextureKey(const RtStr& file);
    RgTextureKey(const RtStr& file, const RtStr& alphaFile);

    // Image name, image time; then the alpha name (none first) and time.
    bool operator<(const RgTextureKey& other) const;

    RtPath image;
    RtPath alpha; // null name and time 0: no alpha override image
};

class RgTextureCacheObserver
{
public:
    virtual ~RgTextureCacheObserver() {}
    virtual void textureCreated(const RgTextureKey& key) = 0;
    virtual void textureReused(const RgTextureKey& key) = 0;
    virtual void textureRemoved(const RgTextureKey& key) = 0;
};

// The cached texture of the key (whatever kind it was made as), else a new
// one of the kind (RgTexture::Kind) loaded from the key's files; null, with
// the reason on RtGlobalStatus and nothing cached, when that fails.
RgTexture* RgGetTexture(const RgTextureKey& key, int kind);
// Destroys the key's texture, then tells the observers.
void RgRemoveTexture(const RgTextureKey& key);
// Destroys every texture, observers untold.
void RgClearTextureCache();
// Not owned; one observer may be added more than once.
void RgAddTextureCacheObserver(RgTextureCacheObserver* observer);
// Removes every occurrence.
void RgRemoveTextureCacheObserver(RgTextureCacheObserver* observer);

// Natural order of names: runs of digits compare as numbers, so img9 comes
// before img10 and img007 equals img7.
int RgNaturalNameCompare(const char* a, const char* b);
// The same on directory entries, as scandir takes it.
int RgNaturalNameCompare(const struct dirent** a, const struct dirent** b);

// Unbinds the textures bound on units 0 to 4 and makes unit 0 active.
void RgUnbindAllTextures();

#endif
