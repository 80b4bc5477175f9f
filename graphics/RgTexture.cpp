/*
 * Reads texture images into packed buffers, gives them to GL and binds them to texture units, for
 * 2-D, sphere and cube textures. load fills the pixels or, for a name with %N, a list of frame
 * textures; prepare creates the GL name and uploads; bindToUnit follows the current frame to the
 * texture to bind. File-wide tables hold raw pointers to bound textures and to sequences, and the
 * destructors take a dying texture out of them. Uploading, binding and releasing need a current GL
 * context. The last part decides whether a textured face may show transparent texels.
 */
#include "graphics/RgTexture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/RtPolygon.h"
#include "base/RtStatus.h"
#include "base/RtStrMatcher.h"
#include "graphics/RgGlExtensions.h"
#include "graphics/RgImageFile.h"
#include "graphics/RgTextureCache.h"

namespace {

// Gives C string functions an empty string in place of a null RtStr.
const char* textOf(const RtStr& s) { return s.isNull() ? "" : s.c_str(); }

// ---- Packed buffers ----

int64_t rowWords(int32_t width, int32_t components)
{
    // Rounds a row up to whole 32-bit words: 5 pixels of 3 components take 15 bytes, so (15 + 3) /
    // 4 = 4 words, or 16 bytes. This is the 4-byte row alignment that PixelStore sets for GL, and
    // the two must stay in step.
    return (int64_t(width) * components + 3) / 4;
}

// The contents start uninitialised and belong to the caller. Sizes or counts of 0 or less give
// null without a report, while a failed allocation is reported.
uint32_t* newPackedBuffer(int32_t width, int32_t height, int32_t components)
{
    int64_t words = rowWords(width, components) * height;
    if (width <= 0 || height <= 0 || components <= 0)
        return nullptr;
    uint32_t* buffer = new (std::nothrow) uint32_t[size_t(words)];
    if (!buffer)
        RtArrayAllocFailed(words, uint64_t(words) * 4);
    return buffer;
}

// Alpha 250 and above is taken as opaque: images saved with a slightly
// soft opaque alpha would otherwise be drawn as transparent.
uint8_t snappedAlpha(uint8_t alpha) { return alpha >= 250 ? 255 : alpha; }

void snapAlpha(uint32_t* buffer, int32_t width, int32_t height, int32_t components)
{
    // Only luminance-alpha and RGBA pixels carry alpha, as their last component.
    if (components != 2 && components != 4)
        return;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer);
    const size_t rowBytes = size_t(rowWords(width, components)) * 4;
    for (int32_t y = 0; y < height; ++y) {
        // Starts each row from the padded row length. With 3 pixels of 2 components a row holds 6
        // bytes but takes 8, so the first alpha of row 1 is byte 8 + 1 = 9.
        unsigned char* alpha = bytes + size_t(y) * rowBytes + components - 1;
        for (int32_t x = 0; x < width; ++x, alpha += components)
            *alpha = snappedAlpha(*alpha);
    }
}

GLenum formatOf(int32_t components)
{
    switch (components) {
    case 1:
        return GL_LUMINANCE;
    case 2:
        return GL_LUMINANCE_ALPHA;
    case 4:
        return GL_RGBA;
    // Three components land here, together with counts no other case names.
    default:
        return GL_RGB;
    }
}

// ---- Size limit ----

int64_t sizeLimit = -1;

RtDArray<RgTextureSizeLimitListener*>& sizeLimitListeners()
{
    // Created at first use and not destroyed, so that static objects may still add or remove
    // listeners while the program starts or ends.
    static auto* listeners = new RtDArray<RgTextureSizeLimitListener*>;
    return *listeners;
}

// ---- Upload ----

// Pixel-store state for giving packed buffers to GL and for gluScaleImage:
// rows padded to 4 bytes, no skips or row lengths of the caller's. The
// caller's settings come back afterwards, except the unpack alignment,
// which stays 4.
class PixelStore
{
public:
    PixelStore()
    {
        // names and saved share their index: saved[i] is the caller's value of names[i].
        for (size_t i = 0; i < count; ++i) {
            glGetIntegerv(names[i], &saved[i]);
            glPixelStorei(names[i], 0);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    ~PixelStore()
    {
        for (size_t i = 0; i < count; ++i)
            glPixelStorei(names[i], saved[i]);
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    }
    // A copy would write the saved settings back a second time, possibly over newer ones.
    PixelStore(const PixelStore&) = delete;
    PixelStore& operator=(const PixelStore&) = delete;

private:
    static constexpr size_t count = 10;
    static constexpr GLenum names[count] = {
        GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
        GL_UNPACK_SKIP_PIXELS, GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST, GL_PACK_ROW_LENGTH,
        GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS};
    GLint saved[count];
    GLint packAlignment;
};
// Before C++17 a static constexpr array that is indexed at run time needs this definition outside
// the class.
constexpr GLenum PixelStore::names[PixelStore::count];

// Reads every pending GL error; true when there was one.
bool takeGlErrors()
{
    bool any = false;
    // Bounded, so that a GL that keeps reporting an error cannot hang the loop.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
        any = true;
    return any;
}

// Asks through a proxy target, which checks size and format without storing an image. GL answers a
// refusal with a width and height of 0, and a size past its limits may raise an error as well, so
// both are looked at.
bool proxyAccepts(GLenum proxy, GLenum format, int32_t width, int32_t height)
{
    if (proxy == GL_PROXY_TEXTURE_1D)
        glTexImage1D(proxy, 0, GL_RGBA8, width, 0, format, GL_UNSIGNED_BYTE, nullptr);
    else
        glTexImage2D(proxy, 0, GL_RGBA8, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    bool refused = takeGlErrors();
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(proxy, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(proxy, 0, GL_TEXTURE_HEIGHT, &h);
    return !refused && w != 0 && h != 0;
}

// The largest power of two not above value: 100 gives 64, 64 stays 64, and anything below 2 gives
// 1. Comparing with value / 2 keeps the doubling from overflowing.
int32_t powerOfTwoBelow(int32_t value)
{
    int32_t p = 1;
    while (p <= value / 2)
        p *= 2;
    return p;
}

// Halves the size until GL takes it; 0 x 0 when not even 1 x 1 fits.
void fitSize(GLenum proxy, GLenum format, int32_t& width, int32_t& height)
{
    while (!proxyAccepts(proxy, format, width, height)) {
        if (width <= 1 && height <= 1) {
            width = height = 0;
            return;
        }
        // A side that has reached 1 stays there while the other goes on shrinking: 4 x 1 becomes 2
        // x 1, then 1 x 1.
        if (width > 1)
            width /= 2;
        if (height > 1)
            height /= 2;
    }
}

// Gives the image to GL at the size found, scaled when that differs from
// its own; false when nothing was given.
bool giveImage(GLenum target, GLenum format, int32_t components, const uint32_t* pixels,
               int32_t imageWidth, int32_t imageHeight, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return false;
    const void* data = pixels;
    // Lives until the function returns, because glTexImage reads the buffer during the call and
    // keeps no pointer to it.
    std::unique_ptr<uint32_t[]> scaled;
    if (width != imageWidth || height != imageHeight) {
        scaled.reset(newPackedBuffer(width, height, components));
        // Reads and writes with the current pixel-store settings, so the caller must hold a
        // PixelStore.
        gluScaleImage(format, imageWidth, imageHeight, GL_UNSIGNED_BYTE, pixels, width, height,
                      GL_UNSIGNED_BYTE, scaled.get());
        data = scaled.get();
    }
    if (target == GL_TEXTURE_1D)
        glTexImage1D(target, 0, GL_RGBA8, width, 0, format, GL_UNSIGNED_BYTE, data);
    else
        glTexImage2D(target, 0, GL_RGBA8, width, height, 0, format, GL_UNSIGNED_BYTE, data);
    return true;
}

// glGenerateMipmap through the extension lookup; false when GL has none.
bool generateMipmap(GLenum target)
{
    // Looked up at the first call and kept from then on, also when nothing was found.
    static PFNGLGENERATEMIPMAPPROC generate =
        reinterpret_cast<PFNGLGENERATEMIPMAPPROC>(RgGlGetProcAddress("glGenerateMipmap"));
    if (!generate)
        return false;
    generate(target);
    return true;
}

// New textures have a size of -1 x -1 and no pixels, so this also turns away one into which
// nothing was loaded.
bool uploadable(const uint32_t* pixels, int32_t width, int32_t height, int32_t components)
{
    return pixels && width > 0 && height > 0 && components > 0;
}

// ---- Units ----

const int unitCount = 5;
// The texture bindToUnit last gave each unit, indexed by unit, or null. It lets a repeated bind be
// skipped and does not own the textures.
RgTexture* boundTextures[unitCount] = {nullptr, nullptr, nullptr, nullptr, nullptr};

bool isBound(const RgTexture* texture)
{
    for (RgTexture* bound : boundTextures)
        if (bound == texture)
            return true;
    return false;
}

// ---- Sequences ----

// Textures holding frames; a destroyed frame is taken out of them.
std::vector<RgTexture*>& sequences()
{
    static auto* list = new std::vector<RgTexture*>;
    return *list;
}

// Does nothing for a texture that is not listed, so it may be called for any texture.
void forgetSequence(RgTexture* texture)
{
    std::vector<RgTexture*>& list = sequences();
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

// Empties the slot instead of removing it, so the other frames keep their indices: of frames a, b,
// c without b, c is still frame 2. Whoever walks frames must therefore expect null entries.
void forgetFrame(RgTexture* frame)
{
    for (RgTexture* sequence : sequences())
        for (int i = 0; i < sequence->frames.count; ++i)
            if (sequence->frames[i] == frame)
                sequence->frames[i] = nullptr;
}

// Obtaining the frames of a sequence: names read from the directory are
// then loaded as single images, never as sequences of their own.
int obtainingFrames = 0;

// The characters that make a name's text a pattern of its own: the usual
// ones and, so that a name with brackets or a bar matches only itself,
// those too.
RtStr literalPattern(const RtStr& text)
{
    RtStr pattern(textOf(text));
    // Backslashes come first; doubled later, they would include those just put before brackets and
    // bars.
    pattern.replaceAll("\\", "\\\\");
    pattern.replaceAll("[", "\\[");
    pattern.replaceAll("|", "\\|");
    pattern.escapeRegex();
    return pattern;
}

// The index is the face number and follows the order of GL's cube map targets from positive x on:
// +x, -x, +y, -y, +z, -z. upload adds it to the first target, so reordering this list would put
// images on the wrong sides.
const char* const faceSuffixes[RgTextureCube::FaceCount] = {"_r", "_l", "_u", "_d", "_f", "_b"};

int faceOfSuffix(const RtStr& suffix)
{
    for (int face = 0; face < RgTextureCube::FaceCount; ++face)
        if (suffix == faceSuffixes[face])
            return face;
    return -1;
}

// dir + "/" (when there is a dir) + stem, then "." + extension when there
// is one.
RtStr joinName(const RtStr& dir, const RtStr& stem, const RtStr& extension)
{
    RtStr name = dir.isNull() ? RtStr(textOf(stem)) : RtJoinPath(dir, RtStr(textOf(stem)));
    if (!extension.isNull())
        name = name + "." + extension;
    return name;
}

// Takes every directory entry, image or not; the pattern in loadSequence does the choosing.
RtDArray<RtStr> entryNames(struct dirent** entries, int count)
{
    RtDArray<RtStr> names;
    for (int i = 0; i < count; ++i)
        names.append(RtStr(entries[i]->d_name));
    return names;
}

// One image of a texture; null, with the texture's message last, when it
// cannot be read. No pixels without an error is a conversion that failed
// on its own: an empty texture must not be taken as loaded.
uint32_t* readTextureImage(const char* path, bool withAlpha, bool keepTopDown, int32_t& width,
                           int32_t& height, int32_t& components)
{
    uint32_t* image = withAlpha ? RgReadImageWithAlpha(path, width, height, components, keepTopDown)
                                : RgReadImage(path, width, height, components, keepTopDown);
    if (RtGlobalStatus.newestIsError() || !image) {
        // The branch is also taken when a buffer came back along with an error, and that buffer
        // has no other owner.
        RgFreeImageBuffer(image);
        RtGlobalError("Unable to read texture '%s'.", path);
        return nullptr;
    }
    return image;
}

// The single-image kinds (2-D, sphere) share their pixel fields.
template <class Texture>
void allocateInto(Texture& t, int32_t width, int32_t height, int32_t components)
{
    // The size is recorded even when no buffer could be made, so the pixels pointer must be tested
    // as well as the size.
    RgFreeImageBuffer(t.pixels);
    t.pixels = newPackedBuffer(width, height, components);
    t.width = width;
    t.height = height;
    t.components = components;
}

template <class Texture>
void keepImage(Texture& t, uint32_t* image, int32_t width, int32_t height, int32_t components,
               const RtStr& file)
{
    // Takes over the image and releases the one before it. computeHasAlpha comes last because it
    // reads the new pixels, size and component count.
    RgFreeImageBuffer(t.pixels);
    t.pixels = image;
    t.width = width;
    t.height = height;
    t.components = components;
    t.imagePath = RtPath(file);
    t.imagePath.updateModTime();
    t.computeHasAlpha();
}

} // namespace

// ---- Names ----

int RgGenTextureName()
{
    // Stays 0 when GL makes no name, which prepare takes as not yet created.
    GLuint name = 0;
    glGenTextures(1, &name);
    return int(name);
}

void RgDeleteTextureName(int name)
{
    GLuint n = GLuint(name);
    glDeleteTextures(1, &n);
}

RtStr RgCubeFaceFileName(const RtStr& file, int face)
{
    // A face number out of range gives a null name. Otherwise the suffix goes between stem and
    // extension: maps/sky.png with face 2 becomes maps/sky_u.png.
    if (face < 0 || face >= RgTextureCube::FaceCount)
        return RtStr();
    RtStr dir, stem, extension;
    RtSplitPath(file, &dir, &stem, &extension);
    return joinName(dir, RtStr(textOf(stem)) + faceSuffixes[face], extension);
}

// ---- Size limit ----

void RgSetTextureFileSizeLimit(int64_t bytes) { sizeLimit = bytes; }

// A negative value, as at the start, means no limit.
int64_t RgTextureFileSizeLimit() { return sizeLimit; }

// The list does not own its listeners: one must be removed before it is destroyed, and one added
// twice is told twice.
void RgAddTextureSizeLimitListener(RgTextureSizeLimitListener* listener)
{
    sizeLimitListeners().append(listener);
}

void RgRemoveTextureSizeLimitListener(RgTextureSizeLimitListener* listener)
{
    RtDArray<RgTextureSizeLimitListener*>& list = sizeLimitListeners();
    // Runs downwards, so that removing an entry does not shift those still to be looked at; a
    // listener added more than once goes completely.
    for (int i = list.count - 1; i >= 0; --i)
        if (list[i] == listener)
            list.remove(i, 1);
}

// ---- Base ----

RgTexture::RgTexture(int32_t k)
    : kind(k), optionA(1), optionB(0), glName(0), unit(0), currentFrame(0), components(0)
{
}

// The derived part is already gone here and its unbind can no longer be called, so this destructor
// only cleans the tables.
RgTexture::~RgTexture()
{
    // A kind that did not release its GL side leaves no stale entry.
    for (RgTexture*& bound : boundTextures)
        if (bound == this)
            bound = nullptr;
    frames.freeAll();
    forgetSequence(this);
    // Other sequences may hold this texture as a frame and would be left with a dangling pointer.
    forgetFrame(this);
}

// Unbinds before deleting the name. RgUnbindAllTextures calls the virtual unbind, so this has to
// run while the derived object still exists, which is why each kind calls it from its own
// destructor.
void RgTexture::releaseGL()
{
    if (isLoaded() || isBound(this))
        RgUnbindAllTextures();
    if (glName > 0)
        RgDeleteTextureName(glName);
    // With 0 the next prepare asks GL for a new name.
    glName = 0;
}

// False means that the name is no sequence or matches no file, and the caller goes on to load it
// as one image. True means it was handled here, even when a frame failed and the sequence ended up
// empty, so the caller must not try the name again.
bool RgTexture::loadSequence(const RtStr& file)
{
    RtStr base = RtBaseName(file);
    if (base.isNull() || obtainingFrames > 0)
        return false;
    const char* name = base.c_str();
    // Only the first % counts, and it must be followed by N. For walk%N.png the prefix is walk and
    // the suffix .png, so walk1.png and walk12.png become frames.
    const char* marker = std::strchr(name, '%');
    if (!marker || marker[1] != 'N')
        return false;
    RtStr prefix(name, int(marker - name));
    RtStr suffix(marker + 2);
    RtStrMatcher matcher;
    matcher.setPattern((literalPattern(prefix) + "[0-9]*" + literalPattern(suffix)).c_str(), false,
                       false);

    // A name without a directory is a name in the working directory.
    RtStr dir = RtDirName(file);
    struct dirent** entries = nullptr;
    // The frames keep the order that RgNaturalNameCompare gives the entries. scandir allocates
    // each entry and the array itself, hence the two kinds of free below.
    int count = scandir(dir.isNull() ? "." : dir.c_str(), &entries, nullptr, RgNaturalNameCompare);
    // A directory that cannot be read counts as an empty one; entries is reset so that the free
    // below gets a null pointer.
    if (count < 0) {
        count = 0;
        entries = nullptr;
    }
    // Each kind names its images its own way: a cube turns six face files into one name. This must
    // happen before the entries are freed.
    RtDArray<RtStr> candidates = imageFileNames(entries, count);
    for (int i = 0; i < count; ++i)
        std::free(entries[i]);
    std::free(entries);

    RtDArray<RtStr> frameFiles;
    for (int i = 0; i < candidates.count; ++i)
        if (matcher.matches(candidates[i].c_str()))
            frameFiles.append(dir.isNull() ? candidates[i] : RtJoinPath(dir, candidates[i]));
    if (frameFiles.count == 0)
        return false;

    frames.freeAll();
    frames.resizeFill(frameFiles.count, nullptr);
    // Taken out first, so that a texture loaded again is listed once. It is listed before the
    // frames are loaded, so a frame destroyed meanwhile is cleared from its slot.
    forgetSequence(this);
    sequences().push_back(this);
    bool failed = false;
    // Raised around the loop so that a frame file whose own name contains %N is loaded as a plain
    // image and cannot recurse.
    ++obtainingFrames;
    for (int i = 0; i < frameFiles.count && !failed; ++i) {
        // Frames are of the same kind as the sequence. The first error ends the loop, and the
        // whole list is then dropped.
        frames[i] = RgGetTexture(RgTextureKey(frameFiles[i]), textureType());
        failed = RtGlobalStatus.newestIsError();
    }
    --obtainingFrames;
    if (failed) {
        frames.freeAll();
        forgetSequence(this);
    }
    computeHasAlpha();
    return true;
}

// A sequence uploads nothing itself but prepares its frames, leaving out empty slots and frames
// that are loaded already.
void RgTexture::prepare()
{
    if (glName == 0)
        glName = RgGenTextureName();
    if (frames.count == 0) {
        upload();
        return;
    }
    for (int i = 0; i < frames.count; ++i)
        if (frames[i] && !frames[i]->isLoaded())
            frames[i]->prepare();
}

// Follows currentFrame down to a texture without frames and binds that one. The unit is the one
// set on that texture, and a unit out of range binds nothing.
void RgTexture::bindToUnit()
{
    RgTexture* leaf = this;
    while (leaf->frames.count > 0) {
        // A frame the cache has destroyed, or a frame index the sequence
        // does not have: nothing to bind.
        int frame = leaf->currentFrame;
        if (frame < 0 || frame >= leaf->frames.count || !leaf->frames[frame])
            return;
        leaf = leaf->frames[frame];
    }
    int u = leaf->unit;
    if (u < 0 || u >= unitCount || u >= RgGlMaxTextureUnits())
        return;
    if (RgGlSupports(1)) {
        // This texture was the last one bound to the unit, so the GL calls can be skipped.
        if (boundTextures[u] == leaf)
            return;
        RgGlActiveTexture(u);
        leaf->bind();
        // Unit 0 is made active again, because uploads and other GL calls work on whichever unit
        // is active.
        RgGlActiveTexture(0);
        boundTextures[u] = leaf;
    } else {
        // Without that support there is just unit 0, and textures meant for other units are left
        // out.
        if (u > 0 || boundTextures[0] == leaf)
            return;
        leaf->bind();
        boundTextures[0] = leaf;
    }
}

void RgUnbindAllTextures()
{
    for (int u = 0; u < unitCount; ++u) {
        RgTexture* texture = boundTextures[u];
        if (!texture)
            continue;
        // unbind acts on the active unit, so the unit has to be selected first.
        RgGlActiveTexture(u);
        boundTextures[u] = nullptr;
        texture->unbind();
    }
    RgGlActiveTexture(0);
}

// ---- 2-D ----

RgTexture2d::RgTexture2d()
    : RgTexture(Kind2d), width(-1), height(-1), pixels(nullptr), hasAlphaFlag(false),
      reversedOrder(false)
{
}

RgTexture2d::~RgTexture2d()
{
    // Called here and not in ~RgTexture, where the virtual unbind of this kind is no longer
    // available; the other kinds do the same.
    releaseGL();
    RgFreeImageBuffer(pixels);
}

void RgTexture2d::allocatePixels(int32_t w, int32_t h, int32_t c) { allocateInto(*this, w, h, c); }

void RgTexture2d::clearPixels()
{
    // The length counts whole padded rows, the same size newPackedBuffer allocated.
    if (pixels)
        std::memset(pixels, 0, size_t(rowWords(width, components) * height) * 4);
}

void RgTexture2d::computeHasAlpha()
{
    // A sequence has alpha when one of its frames has; its own pixels are not looked at. Each
    // frame is worked out afresh first.
    if (frames.count > 0) {
        hasAlphaFlag = false;
        for (int i = 0; i < frames.count; ++i) {
            if (!frames[i])
                continue;
            frames[i]->computeHasAlpha();
            if (frames[i]->hasAlpha())
                hasAlphaFlag = true;
        }
        return;
    }
    hasAlphaFlag = pixels && RgImageBufferHasAlpha(pixels, width, height, components, reversedOrder);
}

RtDArray<RtStr> RgTexture2d::imageFileNames(struct dirent** entries, int count) const
{
    return entryNames(entries, count);
}

// Tries a sequence first, then checks readability and size, reads the image and lays the optional
// alpha file over it. The texture's own pixels are replaced in the last step, so a failure on the
// way leaves the earlier image in place.
void RgTexture2d::load(const RtStr& file, const RtStr& alphaFile)
{
    if (loadSequence(file))
        return;
    const char* path = textOf(file);
    if (!RgCanReadImageFile(path, nullptr))
        return;
    if (sizeLimit >= 0) {
        int64_t size = RtFileSize(path);
        // A file of exactly the limit still passes. The error is raised first, then the listeners
        // are told, and nothing is read.
        if (size > sizeLimit) {
            RtGlobalError("Texture file size exceeds size limit of %.2f megabytes: %s",
                          double(sizeLimit) / 1048576, path);
            RtDArray<RgTextureSizeLimitListener*> listeners(sizeLimitListeners());
            for (int i = 0; i < listeners.count; ++i)
                listeners[i]->sizeLimitExceeded(file, size);
            return;
        }
    }

    int32_t w = 0, h = 0, c = 0;
    // With an alpha file the image is read through RgReadImageWithAlpha, because alpha values are
    // written into it further down.
    uint32_t* image = readTextureImage(path, !alphaFile.isNull(), false, w, h, c);
    if (!image)
        return;
    snapAlpha(image, w, h, c);

    if (!alphaFile.isNull()) {
        const char* alphaName = alphaFile.c_str();
        int32_t aw = 0, ah = 0, ac = 0;
        uint32_t* alpha = RgReadImageGrey(alphaName, aw, ah, ac, false, w, h);
        if (RtGlobalStatus.newestIsError()) {
            // A bad alpha file does not stop the load: its error becomes a warning and the image
            // keeps the alpha it has.
            RtGlobalStatus.newest()->setWarning();
        } else if (alpha) {
            if (ac == 1 || ac == 2) {
                // Only the overlap is written. For a 64 x 64 image and a 32 x 64 alpha image,
                // columns 0 to 31 change and the rest keep their alpha.
                int32_t xs = aw < w ? aw : w, ys = ah < h ? ah : h;
                for (int32_t y = 0; y < ys; ++y)
                    for (int32_t x = 0; x < xs; ++x)
                        RgImageBufferSetAlpha(
                            image, w, h, c, x, y,
                            snappedAlpha(RgImageBufferGrey(alpha, aw, ah, ac, x, y)));
            } else {
                RtGlobalWarning("Invalid alpha override image %s. This image has %d components. "
                                "Expecting an image with 1 component (grayscale) or 2 components "
                                "(grayscale+alpha).",
                                alphaName, ac);
            }
            // Recorded even when the component count was turned down above.
            alphaPath = RtPath(alphaFile);
            alphaPath.updateModTime();
        }
        RgFreeImageBuffer(alpha);
    }

    keepImage(*this, image, w, h, c, file);
}

void RgTexture2d::upload()
{
    if (glName <= 0 || !uploadable(pixels, width, height, components))
        return;
    // An image one pixel high becomes a 1-D texture. bind and unbind make the same test, so height
    // must not change while the texture is in use.
    const bool oneD = height == 1;
    const GLenum target = oneD ? GL_TEXTURE_1D : GL_TEXTURE_2D;
    const GLenum proxy = oneD ? GL_PROXY_TEXTURE_1D : GL_PROXY_TEXTURE_2D;
    const GLenum format = formatOf(components);
    // Must outlive the giveImage call below, which relies on the 4-byte row alignment.
    PixelStore store;
    glBindTexture(target, GLuint(glName));
    if (oneD) {
        // A 1-D image is looked up without blending neighbours and without wrapping round, so each
        // texel keeps its exact value.
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP);
    } else {
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    if (reversedOrder) {
        // Pixels in reversed order hold alpha, blue, green, red but are uploaded as red, green,
        // blue, alpha; the swizzle sets this right on lookup. Bytes 255, 30, 20, 10 give red 10,
        // green 20, blue 30 and alpha 255.
        const GLint swizzle[4] = {GL_ALPHA, GL_BLUE, GL_GREEN, GL_RED};
        glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    int32_t w = width, h = height;
    // The image's own size is tried first, and only a refusal leads to powers of two: 300 x 200
    // becomes 256 x 128 and is halved further while GL refuses it.
    if (!proxyAccepts(proxy, format, w, h)) {
        w = powerOfTwoBelow(width);
        h = oneD ? 1 : powerOfTwoBelow(height);
        fitSize(proxy, format, w, h);
    }
    // The order of the tests matters: mipmaps are made only once an image was given, and a 1-D
    // texture needs no fallback because its filter uses none.
    if (giveImage(target, format, components, pixels, width, height, w, h) &&
        !generateMipmap(target) && !oneD)
        // Without mipmaps a mipmapped filter would leave the texture unusable.
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(target, 0);
}

// Acts on the active unit, which bindToUnit selects beforehand; enabling the target is what makes
// fixed-function drawing use it.
void RgTexture2d::bind()
{
    GLenum target = height == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D;
    glEnable(target);
    glBindTexture(target, GLuint(glName));
}

void RgTexture2d::unbind()
{
    GLenum target = height == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D;
    glBindTexture(target, 0);
    glDisable(target);
}

// ---- Sphere ----

RgTextureSphere::RgTextureSphere()
    : RgTexture(KindSphere), width(-1), height(-1), pixels(nullptr), hasAlphaFlag(false)
{
}

RgTextureSphere::~RgTextureSphere()
{
    releaseGL();
    RgFreeImageBuffer(pixels);
}

void RgTextureSphere::allocatePixels(int32_t w, int32_t h, int32_t c)
{
    allocateInto(*this, w, h, c);
}

void RgTextureSphere::computeHasAlpha()
{
    hasAlphaFlag = pixels && RgImageBufferHasAlpha(pixels, width, height, components, false);
}

RtDArray<RtStr> RgTextureSphere::imageFileNames(struct dirent** entries, int count) const
{
    return entryNames(entries, count);
}

// The alpha file is ignored, and neither the size limit nor the alpha snapping of 2-D textures
// applies here.
void RgTextureSphere::load(const RtStr& file, const RtStr&)
{
    if (loadSequence(file))
        return;
    const char* path = textOf(file);
    if (!RtCheckReadableFile(path))
        return;
    int32_t w = 0, h = 0, c = 0;
    if (uint32_t* image = readTextureImage(path, false, false, w, h, c))
        keepImage(*this, image, w, h, c, file);
}

void RgTextureSphere::upload()
{
    if (glName <= 0 || !uploadable(pixels, width, height, components))
        return;
    const GLenum format = formatOf(components);
    PixelStore store;
    // Always scales to powers of two, unlike the 2-D upload: 100 x 60 goes to GL as 64 x 32. When
    // not even 1 x 1 is accepted the size becomes 0 x 0, and giveImage then does nothing.
    int32_t w = powerOfTwoBelow(width), h = powerOfTwoBelow(height);
    fitSize(GL_PROXY_TEXTURE_2D, format, w, h);
    glBindTexture(GL_TEXTURE_2D, GLuint(glName));
    // GL_LINEAR needs no mipmaps, so none are made; GL's default minifying filter would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    giveImage(GL_TEXTURE_2D, format, components, pixels, width, height, w, h);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void RgTextureSphere::bind()
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, GLuint(glName));
    // GL works out s and t from the reflected view direction, so the texture coordinates of the
    // drawn geometry are not used.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

void RgTextureSphere::unbind()
{
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    // Coordinate generation must go off again, or the next texture on this unit would ignore the
    // coordinates given to it.
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

// ---- Cube ----

RgTextureCube::RgTextureCube() : RgTexture(KindCube), width(-1), height(-1), hasAlphaFlag(false)
{
    // load and the destructor release every slot, so each must hold null or a buffer from the
    // start.
    for (uint32_t*& face : faces)
        face = nullptr;
}

RgTextureCube::~RgTextureCube()
{
    releaseGL();
    for (uint32_t* face : faces)
        RgFreeImageBuffer(face);
}

void RgTextureCube::computeHasAlpha()
{
    hasAlphaFlag = false;
    for (uint32_t* face : faces)
        if (face && RgImageBufferHasAlpha(face, width, height, components, false)) {
            hasAlphaFlag = true;
            return;
        }
}

// One modified face is enough; facePaths holds just the faces that were read.
bool RgTextureCube::isFileChanged() const
{
    for (int i = 0; i < facePaths.count; ++i)
        if (facePaths[i].isModified())
            return true;
    return false;
}

// Turns six face files into one name without a suffix: sky_b.png, sky_d.png, sky_f.png, sky_l.png,
// sky_r.png and sky_u.png become sky.png. The six must be neighbours in entries, so this relies on
// the sorting done by scandir.
RtDArray<RtStr> RgTextureCube::imageFileNames(struct dirent** entries, int count) const
{
    RtDArray<RtStr> names;
    int i = 0;
    while (i < count) {
        RtStr dir, stem, extension;
        RtSplitPath(RtStr(entries[i]->d_name), &dir, &stem, &extension);
        // Both parts are needed: a two-character suffix and at least one character before it.
        if (stem.isNull() || stem.length() <= 2) {
            ++i;
            continue;
        }
        RtStr base = stem.dropRight(2);
        int noted = 0;
        int j = i;
        for (; j < count && j - i < FaceCount; ++j) {
            RtStr d, s, e;
            RtSplitPath(RtStr(entries[j]->d_name), &d, &s, &e);
            if (s.isNull() || s.length() <= 2 || s.dropRight(2) != base || e != extension)
                break;
            int face = faceOfSuffix(s.right(2));
            if (face < 0)
                break;
            // One bit per face, so a full set is 1 + 2 + 4 + 8 + 16 + 32 = 63, in whatever order
            // the faces come.
            noted |= 1 << face;
        }
        if (noted == (1 << FaceCount) - 1)
            names.append(joinName(dir, base, extension));
        // Goes on after the run just looked at, complete or not. When the first entry already
        // failed, j equals i, and the step of one keeps the loop from standing still.
        i = j > i ? j : i + 1;
    }
    return names;
}

void RgTextureCube::load(const RtStr& file, const RtStr&)
{
    if (loadSequence(file))
        return;
    // Unlike the 2-D load, the old faces go before anything is read, so a failed load does not
    // bring them back.
    for (uint32_t*& face : faces) {
        RgFreeImageBuffer(face);
        face = nullptr;
    }
    facePaths.freeAll();
    for (int face = 0; face < FaceCount; ++face) {
        RtStr faceFile = RgCubeFaceFileName(file, face);
        const char* path = faceFile.c_str();
        if (!RtCheckReadableFile(path))
            return;
        int32_t w = 0, h = 0, c = 0;
        // Faces are read with keepTopDown set, unlike the images of the other two kinds.
        uint32_t* image = readTextureImage(path, false, true, w, h, c);
        if (!image)
            return;
        // Every face is uploaded with the cube's one size and count: a face
        // of another size or count is refused, not read past its end.
        if (face > 0 && (w != width || h != height || c != components)) {
            RgFreeImageBuffer(image);
            RtGlobalError("Unable to read texture '%s'.", path);
            return;
        }
        faces[face] = image;
        // Face 0 sets the size and component count; the later faces have just been checked to
        // match them.
        width = w;
        height = h;
        components = c;
        RtPath facePath(faceFile);
        facePath.updateModTime();
        facePaths.append(facePath);
    }
    computeHasAlpha();
}

void RgTextureCube::upload()
{
    if (glName <= 0)
        return;
    const GLenum format = formatOf(components);
    PixelStore store;
    glBindTexture(GL_TEXTURE_CUBE_MAP, GLuint(glName));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps the filter at a face's border from mixing in texels of its opposite edge,
    // which would show as seams.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    for (int face = 0; face < FaceCount; ++face) {
        if (!uploadable(faces[face], width, height, components))
            continue;
        // All faces start from the same size and so arrive at the same one, as GL requires of a
        // complete cube map.
        int32_t w = powerOfTwoBelow(width), h = powerOfTwoBelow(height);
        fitSize(GL_PROXY_TEXTURE_CUBE_MAP, format, w, h);
        giveImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face), format, components, faces[face],
                  width, height, w, h);
    }
}

void RgTextureCube::bind()
{
    glBindTexture(GL_TEXTURE_CUBE_MAP, GLuint(glName));
    glEnable(GL_TEXTURE_CUBE_MAP);
    // The lookup takes a direction, so r is generated along with s and t from the reflection
    // vector. That vector depends on the normals, and GL_NORMALIZE keeps them at unit length under
    // a scaling matrix.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    glEnable(GL_NORMALIZE);
}

void RgTextureCube::unbind()
{
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
}

// ---- Transparent texels under a face ----

namespace {

// Bounds on the work for one face: hostile coordinates can span millions of
// repetitions.
const int64_t MaxTexturePieces = int64_t(1) << 20;
// 1048576 pieces and 16777216 texels; a face beyond either is answered as possibly transparent.
const int64_t MaxExaminedTexels = int64_t(1) << 24;

// Rounds down, where C++ division rounds towards zero: -1 by 64 gives -1 and not 0, so texels left
// of the origin fall into repetition -1. b must be positive.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The part of a face's bounding box inside one repetition of the texture, in unwrapped texels that
// may be negative.
struct TexturePiece {
    int64_t x0, y0, w, h;
};

} // namespace

// st holds count pairs of texture coordinates, and table must have been built from this texture.
// The face's bounding box is cut into one piece per repetition, the table settles the clear cases,
// and the rest is examined texel by texel. Where the work or the numbers grow too large the answer
// is true, so true means possibly and false means none was found.
bool RgTexture::hasTransparentTexelsIn(const float* st, int count, const RgAlphaCountTable& table) const
{
    if (count <= 0 || !st || textureType() != Kind2d)
        return false;
    const RgTexture2d& texture = static_cast<const RgTexture2d&>(*this);
    const int64_t W = texture.width, H = texture.height;
    if (W <= 0 || H <= 0 || !texture.pixels)
        return false;

    RtDArray<RtPoint2D> polygon;
    polygon.resizeStorage(count);
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
    for (int i = 0; i < count; ++i) {
        const double x = double(st[2 * i]) * double(W), y = double(st[2 * i + 1]) * double(H);
        // Unknown ground counts as possibly transparent.
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e15 || std::fabs(y) > 1e15)
            return true;
        polygon[i].x = float(x);
        polygon[i].y = float(y);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // The box is half open: x from 10.2 to 20.5 gives 10 and 21, which covers texels 10 to 20.
    const int64_t bx0 = int64_t(std::floor(minX)), bx1 = int64_t(std::ceil(maxX));
    const int64_t by0 = int64_t(std::floor(minY)), by1 = int64_t(std::ceil(maxY));
    if (bx1 <= bx0 || by1 <= by0)
        return false;
    // Uses the last texel inside, not the open end: with W = 64 and an end of 64, 63 / 64 stays in
    // repetition 0.
    const int64_t rx0 = floorDiv(bx0, W), rx1 = floorDiv(bx1 - 1, W);
    const int64_t ry0 = floorDiv(by0, H), ry1 = floorDiv(by1 - 1, H);
    // Divides instead of multiplying the two counts, whose product could overflow 64 bits.
    if ((rx1 - rx0 + 1) > MaxTexturePieces / (ry1 - ry0 + 1))
        return true;

    auto inside = [&polygon](double x, double y) {
        RtPoint2D p;
        p.x = float(x);
        p.y = float(y);
        return RtPointInPolygon2D(polygon, p);
    };

    bool allOpaque = true, allClear = true;
    std::vector<TexturePiece> partial;
    int64_t partialArea = 0;
    for (int64_t ry = ry0; ry <= ry1; ++ry) {
        const int64_t oy = ry * H, py0 = std::max(by0, oy), py1 = std::min(by1, oy + H);
        for (int64_t rx = rx0; rx <= rx1; ++rx) {
            const int64_t ox = rx * W, px0 = std::max(bx0, ox), px1 = std::min(bx1, ox + W);
            const int64_t w = px1 - px0, h = py1 - py0;
            // A repetition lying wholly under the face shows every texel of the image. The table
            // is not asked here, so the answer rests on the image having a transparent texel
            // somewhere.
            if (w == W && h == H && inside(ox, oy) && inside(ox, oy + H) && inside(ox + W, oy + H) &&
                inside(ox + W, oy))
                return true;
            // The table works within one image, so the repetition's origin is taken off. With W =
            // 64, a box from 60 to 70 is counted as columns 60 to 63 and then 0 to 5.
            const int64_t d = table.count(int32_t(px0 - ox), int32_t(py0 - oy), int32_t(w), int32_t(h));
            if (d != 0) {
                allOpaque = false;
                partial.push_back(TexturePiece{px0, py0, w, h});
                partialArea += w * h;
            }
            if (d != w * h)
                allClear = false;
        }
    }
    // With no transparent texel in the whole box, the exact outline of the face does not matter.
    if (allOpaque)
        return false;
    // Every texel of the box is transparent, so again the outline need not be tested.
    if (allClear)
        return true;
    if (partialArea > MaxExaminedTexels)
        return true;
    // Pieces without a transparent texel cannot answer true.
    for (const TexturePiece& piece : partial) {
        for (int64_t y = piece.y0; y < piece.y0 + piece.h; ++y) {
            // Wraps into the image for negative values as well: -1 with H = 64 gives (-1 + 64) %
            // 64 = 63.
            const int32_t ty = int32_t(((y % H) + H) % H);
            for (int64_t x = piece.x0; x < piece.x0 + piece.w; ++x) {
                const int32_t tx = int32_t(((x % W) + W) % W);
                // The alpha test comes first, so the polygon test runs just for transparent
                // texels. A texel counts as covered when its centre, half a texel in, lies inside
                // the face.
                if (RgImageBufferAlpha(texture.pixels, int32_t(W), int32_t(H), texture.components, tx, ty) <
                        255 &&
                    inside(double(x) + 0.5, double(y) + 0.5))
                    return true;
            }
        }
    }
    // The box had transparent texels, but none with its centre inside the face.
    return false;
}
