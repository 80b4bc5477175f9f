// Textures of materials: an image read from a file into a packed pixel buffer
// (graphics/RgImageFile.h), uploaded once into a GL texture object and bound
// whenever the material is applied. Three kinds: a plain 2-D texture
// (one-dimensional when the image is one pixel high), a sphere-mapped
// environment texture and a cube-mapped reflection texture of six face
// images. A texture whose file name holds "%N" stands for a numbered image
// sequence: its frames are textures of their own, owned by the texture
// cache (graphics/RgTextureCache.h), through which every texture is obtained.
//
// Loads report on RtGlobalStatus; an error as the newest record means the
// load failed. GL operations need a current context.
#ifndef RG_TEXTURE_H
#define RG_TEXTURE_H

#include <dirent.h>

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtFile.h"
#include "base/RtStr.h"

class RgAlphaCountTable;

class RtTexture
{
public:
    virtual ~RtTexture() {}
};

class RgTexture : public RtTexture
{
public:
    enum Kind { Kind2d = 0, KindSphere = 1, KindCube = 2 };

    ~RgTexture() override;

    // Alpha of the image(s): some pixel is not opaque.
    virtual bool hasAlpha() const = 0;
    virtual void computeHasAlpha() = 0;
    virtual int textureType() const = 0;
    virtual bool isLoaded() const { return glName > 0; }
    virtual void setCurrentFrame(int frame) { currentFrame = frame; }
    virtual void setOptionA(int value) { optionA = value; }
    virtual void setOptionB(int value) { optionB = value; }
    virtual bool isFileChanged() const = 0;
    virtual void rememberFileTime() = 0;
    // The names of a directory listing that may be frames of a sequence.
    virtual RtDArray<RtStr> imageFileNames(struct dirent** entries, int count) const = 0;
    // Gives the image(s) to the GL texture object glName.
    virtual void upload() = 0;
    virtual void bind() = 0;
    virtual void unbind() = 0;
    // alphaFile: the image whose grey levels replace the alpha, or null.
    virtual void load(const RtStr& file, const RtStr& alphaFile) = 0;

    // Takes a name holding "%N" as a numbered sequence and obtains its frames
    // from the cache; false when the name is no sequence (or frames are
    // being obtained already: a frame is never a sequence of its own).
    bool loadSequence(const RtStr& file);
    // Makes the GL name, and uploads; a sequence prepares its frames instead.
    void prepare();
    // Binds the current frame's texture on its unit, unless it is bound
    // there already.
    void bindToUnit();

    // Whether the face of count (s, t) pairs (st: 2 x count floats) shows a
    // texel whose alpha is below 255, the texture repeating in both
    // directions; table counts this 2-D texture's pixel buffer. Other kinds
    // answer false. Faces too large to examine are taken as showing one.
    bool hasTransparentTexelsIn(const float* st, int count, const RgAlphaCountTable& table) const;

    RtStr fileName;      // as the material gave it; not read here
    RtStr alphaFileName; // likewise
    int32_t kind;
    int32_t optionA; // stored, never interpreted
    int32_t optionB;
    int32_t glName; // 0: none
    int32_t unit;   // texture unit 0 to 4
    int32_t currentFrame;
    int32_t components;
    // Frames of a sequence, cache entries; an entry is null once the cache
    // has destroyed that frame.
    RtDArray<RgTexture*> frames;

protected:
    explicit RgTexture(int32_t kind);
    RgTexture(const RgTexture&) = delete;
    RgTexture& operator=(const RgTexture&) = delete;

    // Unbinds every unit when this texture is bound or loaded, and deletes
    // the GL name. Called by each kind's destructor, while its own unbind
    // is still there to be called.
    void releaseGL();
};

class RgTexture2d : public RgTexture
{
public:
    RgTexture2d();
    ~RgTexture2d() override;

    bool hasAlpha() const override { return hasAlphaFlag; }
    void computeHasAlpha() override;
    int textureType() const override { return Kind2d; }
    bool isFileChanged() const override { return imagePath.isModified(); }
    void rememberFileTime() override { imagePath.updateModTime(); }
    RtDArray<RtStr> imageFileNames(struct dirent** entries, int count) const override;
    void upload() override;
    void bind() override;
    void unbind() override;
    void load(const RtStr& file, const RtStr& alphaFile) override;

    // An uninitialised buffer of the packed size; the old one is released.
    void allocatePixels(int32_t width, int32_t height, int32_t components);
    void clearPixels();

    int32_t width;
    int32_t height;
    uint32_t* pixels;
    RtPath imagePath;
    RtPath alphaPath; // null path: no alpha override image
    bool hasAlphaFlag;
    // 4-component pixels stored alpha, blue, green, red.
    bool reversedOrder;
};

class RgTextureSphere : public RgTexture
{
public:
    RgTextureSphere();
    ~RgTextureSphere() override;

    bool hasAlpha() const override { return hasAlphaFlag; }
    void computeHasAlpha() override;
    int textureType() const override { return KindSphere; }
    bool isFileChanged() const override { return imagePath.isModified(); }
    void rememberFileTime() override {}
    RtDArray<RtStr> imageFileNames(struct dirent** entries, int count) const override;
    void upload() override;
    void bind() override;
    void unbind() override;
    void load(const RtStr& file, const RtStr& alphaFile) override;

    void allocatePixels(int32_t width, int32_t height, int32_t components);

    int32_t width;
    int32_t height;
    uint32_t* pixels;
    RtPath imagePath;
    bool hasAlphaFlag;
};

class RgTextureCube : public RgTexture
{
public:
    enum { FaceCount = 6 };

    RgTextureCube();
    ~RgTextureCube() override;

    bool hasAlpha() const override { return hasAlphaFlag; }
    void computeHasAlpha() override;
    int textureType() const override { return KindCube; }
    bool isFileChanged() const override;
    void rememberFileTime() override {}
    // One name per complete group of six face files.
    RtDArray<RtStr> imageFileNames(struct dirent** entries, int count) const override;
    void upload() override;
    void bind() override;
    void unbind() override;
    void load(const RtStr& file, const RtStr& alphaFile) override;

    // Every face has this size and component count.
    int32_t width;
    int32_t height;
    // Face order: "_r", "_l", "_u", "_d", "_f", "_b"; top row first.
    uint32_t* faces[FaceCount];
    bool hasAlphaFlag;
    RtDArray<RtPath> facePaths; // one per face read, in face order
};

// The file of one cube face: env/sky.png gives env/sky_r.png for face 0.
RtStr RgCubeFaceFileName(const RtStr& file, int face);

int RgGenTextureName();
void RgDeleteTextureName(int name);

// Process-wide limit of 2-D texture files, in bytes; negative (the
// initial value): none.
void RgSetTextureFileSizeLimit(int64_t bytes);
int64_t RgTextureFileSizeLimit();

// Told of every 2-D texture file refused for its size.
class RgTextureSizeLimitListener
{
public:
    virtual void sizeLimitExceeded(const RtStr& file, int64_t size) = 0;

protected:
    ~RgTextureSizeLimitListener() {}
};
void RgAddTextureSizeLimitListener(RgTextureSizeLimitListener* listener);
void RgRemoveTextureSizeLimitListener(RgTextureSizeLimitListener* listener);

#endif
