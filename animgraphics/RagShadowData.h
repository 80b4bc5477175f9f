// The shadow-volume data of one body: its faces with edge adjacency, split
// into parts connected through shared edges, and the body-space position of
// the light the facing flags were last computed for. The body owns it; the
// scene's shadow code fills it and reads it.
#ifndef RAG_SHADOW_DATA_H
#define RAG_SHADOW_DATA_H

#include <vector>

#include "model/RaLight.h"

class RagVertex;
struct RagShadowFace;

// One edge of one face, in the winding order of its face.
struct RagShadowEdge {
    RagShadowFace* face = nullptr;
    RagShadowFace* neighbour = nullptr;  // null: a border edge
    RagVertex* start = nullptr;
    RagVertex* end = nullptr;
    bool silhouette = true;
};

struct RagShadowFace {
    std::vector<RagShadowEdge> edges;  // edge i runs from vertex i to i + 1
    std::vector<RagVertex*> vertices;  // winding order, body coordinates
    // The stored face normal (not owned); null for a deformable face.
    const float* normal = nullptr;
    bool facesLight = false;
};

// Faces connected through shared edges.
struct RagShadowPart {
    std::vector<RagShadowFace*> faces;  // into the data's faces
    bool rigid = true;
    bool nearRectangleInVolume = false;
    bool closed = true;
};

struct RagShadowData {
    std::vector<RagShadowPart> parts;
    std::vector<RagShadowFace> faces;
    // w -1 makes the first update count as a move of the light.
    RaLightPosAttr lightPosition{0, 0, 0, -1};
};

#endif
