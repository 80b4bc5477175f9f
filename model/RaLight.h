// Lighting of the v1 model: the light attribute classes, lighting models
// (record G) and lights (record I).
#ifndef RA_LIGHT_H
#define RA_LIGHT_H

#include <istream>
#include <ostream>

#include "base/RtColor.h"
#include "base/RtHomogenCoord.h"
#include "base/RtList.h"
#include "base/RtPoint.h"

class Ra_LightAttr {
public:
    enum {
        Diffuse = 0,
        Ambient = 1,
        Specular = 2,
        Position = 3,
        LocalViewer = 4,
        Attenuation = 5,
        SpotDirection = 6,
        SpotLight = 7
    };

    explicit Ra_LightAttr(int kind_) : kind(kind_) {}
    virtual ~Ra_LightAttr();

    // The attribute's code in records G and I.
    virtual int fileCode() const = 0;
    // The file code as a float, then the values; returns the position
    // behind the last float written.
    virtual float* packValues(float* buffer) const = 0;

    int kind;
};

class Ra_LightRGBAttr : public Ra_LightAttr, public RtFColor {
public:
    Ra_LightRGBAttr(int kind_, float r, float g, float b) : Ra_LightAttr(kind_), RtFColor(r, g, b) {}
    float* packValues(float* buffer) const override;
};

class Ra_LightVectorAttr : public Ra_LightAttr, public RtPoint {
public:
    Ra_LightVectorAttr(int kind_, float x_, float y_, float z_) : Ra_LightAttr(kind_), RtPoint(x_, y_, z_) {}
    float* packValues(float* buffer) const override;
};

class RaLightDiffuseAttr : public Ra_LightRGBAttr {
public:
    RaLightDiffuseAttr(float r, float g, float b) : Ra_LightRGBAttr(Diffuse, r, g, b) {}
    int fileCode() const override { return 101; }
};

class RaLightAmbientAttr : public Ra_LightRGBAttr {
public:
    RaLightAmbientAttr(float r, float g, float b) : Ra_LightRGBAttr(Ambient, r, g, b) {}
    int fileCode() const override { return 2; }
};

// Shares the diffuse code; records G and I never carry it.
class RaLightSpecularAttr : public Ra_LightRGBAttr {
public:
    RaLightSpecularAttr(float r, float g, float b) : Ra_LightRGBAttr(Specular, r, g, b) {}
    int fileCode() const override { return 101; }
};

class RaLightPosAttr : public Ra_LightAttr, public RtHomogenCoord {
public:
    RaLightPosAttr(float x_, float y_, float z_, float w_) : Ra_LightAttr(Position), RtHomogenCoord(x_, y_, z_, w_) {}
    int fileCode() const override { return 102; }
    float* packValues(float* buffer) const override;
};

class RaLightLocalViewerAttr : public Ra_LightAttr {
public:
    explicit RaLightLocalViewerAttr(float value_) : Ra_LightAttr(LocalViewer), value(value_) {}
    int fileCode() const override { return 201; }
    float* packValues(float* buffer) const override;

    float value;
};

// The quadratic term is held but neither packed nor written.
class RaLightAttenuationAttr : public Ra_LightAttr {
public:
    RaLightAttenuationAttr(float constant_, float linear_, float quadratic_)
        : Ra_LightAttr(Attenuation), constant(constant_), linear(linear_), quadratic(quadratic_)
    {
    }
    int fileCode() const override { return 202; }
    float* packValues(float* buffer) const override;

    float constant;
    float linear;
    float quadratic;
};

class RaLightSpotDirectionAttr : public Ra_LightVectorAttr {
public:
    RaLightSpotDirectionAttr(float x_, float y_, float z_) : Ra_LightVectorAttr(SpotDirection, x_, y_, z_) {}
    int fileCode() const override { return 103; }
};

class RaLightSpotLightAttr : public Ra_LightAttr {
public:
    RaLightSpotLightAttr(float exponent_, float cutoff_)
        : Ra_LightAttr(SpotLight), exponent(exponent_), cutoff(cutoff_)
    {
    }
    int fileCode() const override { return 104; }
    float* packValues(float* buffer) const override;

    float exponent;  // 0 to 128
    float cutoff;
};

// Scene-wide settings: global ambient colour, local viewer, attenuation.
class RaLightingModel {
public:
    RaLightingModel();
    // Copies the ambient, local-viewer and attenuation attributes only.
    RaLightingModel(const RaLightingModel& other);
    RaLightingModel& operator=(const RaLightingModel&) = delete;
    virtual ~RaLightingModel();

    void clear();
    // A copy of an attribute of kind 0 to 7; other kinds add nothing.
    void addAttribute(const Ra_LightAttr& attribute);
    RaLightAmbientAttr* ambientAttr() const;

    // The body of record G (after its letter), and the whole record.
    // Failures go to the process-wide status.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    int id;
    bool on;
    RtList<Ra_LightAttr*> attributes;  // owned
};

class RaLight {
public:
    RaLight();
    // Copies id, on, fixedToView and every attribute but attenuation and
    // local viewer; the scene flags start false.
    RaLight(const RaLight& other);
    RaLight& operator=(const RaLight&) = delete;
    virtual ~RaLight();

    // Id 0, off, not fixed to the view, no attributes; the scene flags stay.
    void clear();
    // A copy of an attribute of kind 0 to 3 or 5 to 7; local viewer and
    // other kinds add nothing.
    void addAttribute(const Ra_LightAttr& attribute);

    Ra_LightAttr* findAttr(int kind) const;
    RaLightDiffuseAttr* diffuseAttr() const;
    RaLightSpecularAttr* specularAttr() const;
    RaLightPosAttr* positionAttr() const;
    RaLightAttenuationAttr* attenuationAttr() const;
    RaLightSpotDirectionAttr* spotDirectionAttr() const;
    RaLightSpotLightAttr* spotLightAttr() const;

    // Standard sets of attributes, appended to what the light holds.
    void addAmbientLightDefaults();
    void addSpotLightDefaults();
    void addDirectionalLightDefaults();
    void addPointLightDefaults();

    // The body of record I (after its letter), and the whole record.
    // Failures go to the process-wide status.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    int id;
    bool on;
    // Set and read by the scene only; not in the record.
    bool sceneFlag1;
    bool sceneFlag2;
    bool fixedToView;
    RtList<Ra_LightAttr*> attributes;  // owned
};

#endif
