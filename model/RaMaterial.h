// Materials of the v1 model: the attribute classes (emission, ambient,
// diffuse and specular colours, shininess, alpha), RaMaterial with its
// textures, and the body of record M.
#ifndef RA_MATERIAL_H
#define RA_MATERIAL_H

#include <cstdint>
#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtColor.h"
#include "base/RtList.h"
#include "base/RtStr.h"
#include "model/RaTexture.h"

class Ra_MatAttr {
public:
    enum { Emission = 0, Ambient = 1, Diffuse = 2, Specular = 3, Shininess = 4, Alpha = 5 };

    explicit Ra_MatAttr(int kind_) : kind(kind_) {}
    virtual ~Ra_MatAttr();

    // The attribute's code in record M.
    virtual int fileCode() const = 0;
    // The file code as a float, then the values; returns the position
    // behind the last float written.
    virtual float* packValues(float* buffer) const = 0;
    virtual Ra_MatAttr* clone() const = 0;
    // The values of another attribute of the same family; the kind stays.
    virtual void copyValues(const Ra_MatAttr& other) = 0;

    int kind;
};

class Ra_MatRGBAttr : public Ra_MatAttr, public RtFColor {
public:
    Ra_MatRGBAttr(int kind_, const RtFColor& colour) : Ra_MatAttr(kind_), RtFColor(colour) {}
    Ra_MatRGBAttr(int kind_, float r, float g, float b) : Ra_MatAttr(kind_), RtFColor(r, g, b) {}
    explicit Ra_MatRGBAttr(int kind_) : Ra_MatAttr(kind_) {}

    float* packValues(float* buffer) const override;
    void copyValues(const Ra_MatAttr& other) override;
};

class Ra_MatFAttr : public Ra_MatAttr {
public:
    Ra_MatFAttr(int kind_, float value_) : Ra_MatAttr(kind_), value(value_) {}

    float* packValues(float* buffer) const override;
    void copyValues(const Ra_MatAttr& other) override;

    float value;
};

#define RA_MAT_RGB_ATTR(Name, Kind, Code)                                                    \
    class Name : public Ra_MatRGBAttr {                                                      \
    public:                                                                                  \
        Name() : Ra_MatRGBAttr(Kind) {}                                                      \
        explicit Name(const RtFColor& colour) : Ra_MatRGBAttr(Kind, colour) {}               \
        Name(float r, float g, float b) : Ra_MatRGBAttr(Kind, r, g, b) {}                    \
        int fileCode() const override { return Code; }                                      \
        Ra_MatAttr* clone() const override { return new Name(*this); }                      \
    }

RA_MAT_RGB_ATTR(RaMatEmissionAttr, Ra_MatAttr::Emission, 1);
RA_MAT_RGB_ATTR(RaMatAmbientAttr, Ra_MatAttr::Ambient, 2);
RA_MAT_RGB_ATTR(RaMatDiffuseAttr, Ra_MatAttr::Diffuse, 3);
RA_MAT_RGB_ATTR(RaMatSpecularAttr, Ra_MatAttr::Specular, 4);
#undef RA_MAT_RGB_ATTR

class RaMatShininessAttr : public Ra_MatFAttr {
public:
    explicit RaMatShininessAttr(float value_ = 0.0f) : Ra_MatFAttr(Shininess, value_) {}
    int fileCode() const override { return 5; }
    Ra_MatAttr* clone() const override { return new RaMatShininessAttr(*this); }
};

// File code 6 is not used.
class RaMatAlphaAttr : public Ra_MatFAttr {
public:
    explicit RaMatAlphaAttr(float value_ = 0.0f) : Ra_MatFAttr(Alpha, value_) {}
    int fileCode() const override { return 7; }
    Ra_MatAttr* clone() const override { return new RaMatAlphaAttr(*this); }
};

struct RaMDMaterial;

class RaMaterial {
public:
    enum : int64_t { Signature = 16714098 };

    RaMaterial();
    // The v1 form of a v2 material: id 0, the attributes it sets (emission,
    // ambient, diffuse, specular, shininess, alpha), transparent below an
    // alpha of 1, its textures as image files without a unit.
    explicit RaMaterial(const RaMDMaterial& material);
    RaMaterial(const RaMaterial& other);
    RaMaterial& operator=(const RaMaterial& other);
    ~RaMaterial();

    // Id 0, null name, no attributes; version, textures and transparency stay.
    void clear();

    // A new attribute of the class the argument's kind names, with its
    // values; null for a kind outside 0 to 5. The material owns it.
    Ra_MatAttr* addAttribute(const Ra_MatAttr& attribute);
    RaMatEmissionAttr* newEmissionAttr();
    RaMatAmbientAttr* newAmbientAttr();
    RaMatDiffuseAttr* newDiffuseAttr();
    RaMatSpecularAttr* newSpecularAttr();
    RaMatShininessAttr* newShininessAttr();
    RaMatAlphaAttr* newAlphaAttr();

    // Same transparency and the same attributes in the same order with equal
    // values; ids, names, versions and textures are not compared.
    bool sameAppearance(const RaMaterial& other) const;

    // The built-in materials: their six attributes are appended (emission,
    // ambient, diffuse, specular, shininess, alpha), then the id and the
    // name are set; textures and the transparency flag stay.
    void makeDefault(int id);
    void makeBoneMaterial(int id);

    // The body of record M (after its letter), and the whole record.
    // Failures go to the process-wide status.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    int64_t signature;
    float fileVersion;  // of the file read from; 0 for a material built in memory
    int id;
    RtStr name;
    RtList<Ra_MatAttr*> attributes;  // owned
    RtDArray<RaTexture> textures;
    bool transparent;

private:
    void copyFrom(const RaMaterial& other);
};

// The names of the built-in materials.
RtStr RaDefaultMaterialName();
RtStr RaBoneMaterialName();

// The first material of the list with the same appearance and, when asked,
// equal textures; null when none.
RaMaterial* RaFindMatchingMaterial(const RtList<RaMaterial*>& materials, const RaMaterial& material,
                                   bool compareTextures);

#endif
