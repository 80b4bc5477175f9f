// Texture coordinates of textured elements, and the texture of a v1
// material with its entry (code 100) in the material record.
#ifndef RA_TEXTURE_H
#define RA_TEXTURE_H

#include <cstdint>
#include <istream>
#include <ostream>

#include "base/RtStr.h"

struct RaTextureCoords {
    enum : int64_t { Signature = 620569 };

    RaTextureCoords() : signature(Signature), s(0.0f), t(0.0f) {}
    RaTextureCoords(float s_, float t_) : signature(Signature), s(s_), t(t_) {}

    int64_t signature;  // checked by the body geometry when it copies coordinates
    float s;
    float t;
};

class RaTexture {
public:
    enum : int64_t { Signature = 623226 };
    // Where the image comes from; any other value means no image.
    enum { ImageFile = 0, ExplicitImage = 1 };

    RaTexture();
    RaTexture(const RaTexture& other);
    RaTexture& operator=(const RaTexture& other);
    ~RaTexture();

    // Every field but the signature; names compare as strings, so a null
    // name differs from an empty one.
    bool operator==(const RaTexture& other) const;
    bool operator!=(const RaTexture& other) const { return !(*this == other); }

    // Explicit images are not supported, so there is never one to release.
    void releaseImage() {}

    // The entry after its code 100; the whole entry, code included.
    // Failures go to the process-wide status.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    int64_t signature;
    int source;
    int type;  // v2 texture type; not in the v1 entry
    int unit;  // -1: none; not in the v1 entry
    RtStr fileName;
    RtStr alphaOverrideImage;  // not in the v1 entry
};

#endif
