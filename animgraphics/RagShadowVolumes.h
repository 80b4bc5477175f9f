// Stencil shadow volumes of a scene tree: for one light at a time, the
// body-space light position of every shadow-casting body, the faces that
// face it, the silhouette edges, and whether the near-plane rectangle of the
// view may lie inside a part's volume (the part then needs the depth-fail
// kind); then the caps and extruded silhouette sides, vertices at infinity
// having w = 0. The draw pass sets the stencil and culling state and the
// switches, and calls prepareForLight and drawVolumes with the scene's GL
// context current. The functions over RagShadowData build and update the
// per-body data that RagBody::buildShadowCache makes.
#ifndef RAG_SHADOW_VOLUMES_H
#define RAG_SHADOW_VOLUMES_H

#include <vector>

#include "animgraphics/RagShadowData.h"
#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtHomogenCoord.h"
#include "base/RtPoint.h"

class RagAnim;
class RagBody;
class RagLight;
class RagPolygon;
class RagTMesh;
class RaLightDiffuseAttr;

class RagShadowVolumes
{
public:
    RagShadowVolumes();
    RagShadowVolumes(const RagShadowVolumes&) = delete;
    RagShadowVolumes& operator=(const RagShadowVolumes&) = delete;

    // Facing flags, silhouettes and depth-fail choice of every part of the
    // scene tree for this light, under the current model-view matrix (the
    // view's). Nothing without a scene or a light; a light without a
    // position attribute is taken where GL holds it.
    void prepareForLight(RagLight* light);
    // The prepared volumes of the whole tree as the switches select.
    void drawVolumes();

    // The walk of both passes, in the model-view transform the scene draws
    // each body with.
    void visitAnim(RagAnim* anim, const RtCoordSystem* transform);
    void visitBody(RagAnim* anim, RagBody* body);

    // ---- per-body data ----
    // Faces of the body's polygons and triangle meshes (plain and textured).
    static void collectFaces(RagShadowData& data, RagBody& body);
    static void addPolygonFace(RagShadowData& data, RagPolygon& polygon);
    static void addTMeshFaces(RagShadowData& data, RagTMesh& mesh);
    // Edges from the vertices, joined to the opposite edge of another face
    // through the same two vertex objects.
    static void linkEdges(RagShadowData& data);
    static void linkEdges(std::vector<RagShadowFace>& faces);
    // Faces connected through linked edges form a part.
    static void buildParts(RagShadowData& data);

    // Light in body coordinates from the current model-view matrix; the
    // facing flags move with it when it moved by 0.001 or more.
    void updateData(RagShadowData& data);
    void updatePart(RagShadowPart& part, bool lightMoved);
    void drawData(RagShadowData& data);
    void drawPart(const RagShadowPart& part);
    // May the near rectangle lie inside the part's volume for bodyLight?
    bool nearRectangleInVolume(const RagShadowPart& part) const;

    static bool facesLight(const RagShadowFace& face, const RtHomogenCoord& light);
    static void markSilhouetteEdges(RagShadowFace& face);

    RagAnim* scene;  // the scene root; set by the draw pass
    // The eye-space light while preparing; null while drawing.
    const RtHomogenCoord* preparedLight;
    // The lightPosition of the body being visited.
    const RtHomogenCoord* bodyLight;
    const RaLightDiffuseAttr* lightColour;
    RtCoordSystem inverseModelView;
    bool drawSides;
    bool volumeGroup;  // true: the parts that may use the depth-pass kind
    bool drawFarCap;
    bool drawNearCap;
    bool offsetNearCap;
    bool showVolumes;   // the light's showsShadowVolumes
    bool skipLitFaces;  // the visited animation's backFaceCulling
    float frustumLeft;
    float frustumRight;
    float frustumBottom;
    float frustumTop;
    float frustumNear;
    float frustumFar;

private:
    RtHomogenCoord eyeLight;
};

#endif
