// The material records of model data: MATERIAL sections with their nested
// TEXTURE blocks, their readers and writers, and the v2 form of a v1
// material. Readers take a stream over the block's text and report to the
// process-wide status.
#ifndef RA_MD_MATERIAL_H
#define RA_MD_MATERIAL_H

#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtStr.h"

class RaMaterial;

// A colour or value of a material that a file may leave out.
struct RaMDColor {
    float r = 0, g = 0, b = 0;
    bool unset = true;
};
struct RaMDValue {
    float value = 0;
    bool unset = true;
};

struct RaMDTexture {
    enum { Decal2D = 0, Env2D = 1, CubeEnv = 2 };

    // Relative image paths are taken relative to modelDir (null: as
    // written), after $NAME references are expanded.
    void read(std::istream& in, const RtStr& modelDir);
    // Indented for nesting in a MATERIAL block.
    void write(std::ostream& out) const;

    RtStr name;  // the image file
    RtStr alphaOverrideImage;
    int type = Decal2D;
    int unit = -1;
};

struct RaMDMaterial {
    void read(std::istream& in, const RtStr& modelDir);
    void write(std::ostream& out) const;
    // The name, the attributes the v1 material has and its textures; values
    // it has no attribute for stay as they are.
    void setFromMaterial(const RaMaterial& material);
    // The built-in default material: its name, four colours, shininess and
    // alpha, every one of them set; the textures stay.
    void makeDefault();

    RtStr name;
    RaMDColor emission;
    RaMDColor ambient;
    RaMDColor diffuse;
    RaMDColor specular;
    RaMDValue shininess;
    RaMDValue alpha;
    RtDArray<RaMDTexture> textures;
};

#endif
