// Geometric hit testing of the scene tree on the CPU.
#include "animgraphics/RagScene.h"

void RagScene::hitTestRect(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool,
                           FaceHitCallback, VertexHitCallback, void*, RagSceneViewInterface*)
{
}

void RagScene::hitTestQuery(RagAnim*, int32_t, bool, RtCoordSystem*, FaceHitCallback, VertexHitCallback, float,
                            float, float, float, void*, RagAnim*)
{
}
