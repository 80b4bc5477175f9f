#include "animgraphics/RagShadowVolumes.h"

RagShadowVolumes::RagShadowVolumes()
    : scene(nullptr),
      preparedLight(nullptr),
      bodyLight(nullptr),
      lightColour(nullptr),
      drawSides(false),
      volumeGroup(false),
      drawFarCap(false),
      drawNearCap(false),
      offsetNearCap(false),
      showVolumes(false),
      skipLitFaces(false),
      frustumLeft(0),
      frustumRight(0),
      frustumBottom(0),
      frustumTop(0),
      frustumNear(0),
      frustumFar(0)
{
}
