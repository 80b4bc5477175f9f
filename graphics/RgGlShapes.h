// Small shapes drawn through the GL layer: facets, cubes, crosses, circles
// and arrows. All draw in the current colour unless colours are passed.
#ifndef RG_GL_SHAPES_H
#define RG_GL_SHAPES_H

#include <cstdint>

#include "base/RtPoint.h"

// In place; a zero vector is not guarded against.
void RgNormalizeVector(float v[3]);
// out = in / |in|; in and out may be the same array.
void RgUnitNormal(const float in[3], float out[3]);

// One triangle with the right-hand unit normal of the order a, b, c.
void RgDrawFacet(const RtPoint& a, const RtPoint& b, const RtPoint& c);
// Solid cube with the corners centre +- s, faces -z, +z, -x, +x, +y, -y, each
// with its outward normal.
void RgDrawCube(const RtPoint& centre, float s);
// Those faces in that order: the outward normal and the corner signs,
// counter-clockwise seen from outside (for drawing the same cube in batches).
struct RgCubeFace {
    float normal[3];
    signed char corners[4][3];
};
extern const RgCubeFace RgCubeFaces[6];
// The same cube with one packed colour per face.
void RgDrawColoredCube(const RtPoint& centre, uint32_t colourPlusX, uint32_t colourPlusY,
                       uint32_t colourPlusZ, uint32_t colourMinusX, uint32_t colourMinusY,
                       float s, uint32_t colourMinusZ);
// The twelve edges of that cube; each vertex has its corner direction as normal.
void RgDrawWireCube(const RtPoint& centre, float s);
// Three lines through centre, of half-length s along x, y and z.
void RgDrawCross(const RtPoint& centre, float s);
// A small cube (half-size 0.08) without normals.
void RgDrawMarkerCube(const RtPoint& centre);
// A 32-sided circle in the z = 0 plane.
void RgGlDrawCircle(float x, float y, float r);

struct RgArrow {
    float length;
    RtPoint start;
    RtPoint labelPosition;
    float radius;       // half-width of a box shaft
    const char* label;  // null: no label
    int32_t withHead;   // 0 or 1
    int32_t lineWidth;  // 0: box shaft; else a line shaft of that width
    RtPoint vector;     // from the start to the tip
};

void RgDrawArrow(const RgArrow& arrow);

// A flat face of a shape: three or four corners in drawing order and the
// normal it is drawn with.
struct RgShapePolygon {
    int count;
    RtPoint normal;
    RtPoint corner[4];
};

enum { RgArrowPolygonMax = 10 };
// The faces RgDrawArrow draws for a box shaft, in its order: the four shaft
// sides and the start cap, then with a head its four sides and its base.
// Answers the count; a line shaft answers only the head's faces.
int RgArrowPolygons(const RgArrow& arrow, RgShapePolygon out[RgArrowPolygonMax]);

#endif
