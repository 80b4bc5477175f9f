// The lights of a model or scene and the scene's lighting model, extended
// with what OpenGL needs to set them up.
#ifndef RAG_LIGHT_H
#define RAG_LIGHT_H

#include <cstdint>

#include "model/RaLight.h"

class RagLight : public RaLight {
public:
    // Id 0, every flag false, no attributes, never applied, intensity 1.
    RagLight();

    // Sets up GL_LIGHT0 + slot from the attributes and enables it; a light
    // that is off changes nothing. A slot outside 0..7, or an attribute of a
    // kind GL lights do not have, ends the process.
    void apply(int32_t slot);

    // The scene's names for the two flags the model keeps for it.
    bool castsShadows() const { return sceneFlag1; }
    void setCastsShadows(bool on) { sceneFlag1 = on; }
    bool showsShadowVolumes() const { return sceneFlag2; }
    void setShowsShadowVolumes(bool on) { sceneFlag2 = on; }

    int32_t glLight;  // the GL light enum last applied to; -1 before
    float intensity;  // scales the diffuse, ambient and specular colours
};

class RagLightingModel : public RaLightingModel {
public:
    RagLightingModel();
    ~RagLightingModel() override;

    // The global ambient colour (0, 0, 0 without an ambient attribute);
    // the on flag, local viewer and attenuation are not sent to GL.
    void apply();
};

#endif
