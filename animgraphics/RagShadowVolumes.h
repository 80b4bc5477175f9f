// Stencil shadow volumes of a scene tree: per light, the facing flags,
// silhouettes and depth-fail choice of every body's shadow parts, and the
// drawing of their caps and sides as the scene's draw pass selects.
// Placeholder of the interface the scene draws through; the volumes
// themselves are built on their own branch and replace this file.
#ifndef RAG_SHADOW_VOLUMES_H
#define RAG_SHADOW_VOLUMES_H

#include "base/RtCoordSystem.h"

class RagLight;
class RagScene;
class RaLightPosAttr;
class RaLightDiffuseAttr;

class RagShadowVolumes
{
public:
    void prepareForLight(RagLight*) {}
    void drawVolumes() {}

    RagScene* scene = nullptr;
    const float* preparedLight = nullptr;
    const RaLightPosAttr* bodyLight = nullptr;
    const RaLightDiffuseAttr* lightColour = nullptr;
    RtCoordSystem inverseModelView;
    bool drawSides = false;
    bool volumeGroup = false;
    bool drawFarCap = false;
    bool drawNearCap = false;
    bool offsetNearCap = false;
    bool showVolumes = false;
    bool skipLitFaces = false;
    float frustumLeft = 0, frustumRight = 0, frustumBottom = 0, frustumTop = 0, frustumNear = 0, frustumFar = 0;
};

#endif
