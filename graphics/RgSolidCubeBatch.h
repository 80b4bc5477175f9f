// Many solid cubes of colours of their own, drawn from vertex arrays a batch
// at a time instead of six polygons each: the faces, corners, normals and
// order of RgDrawCube, each face as two triangles that cover the pixels of
// the polygon, each cube in its colour as RgGlSetColor sets it (the colour
// override applied when the cube is added).
#ifndef RG_SOLID_CUBE_BATCH_H
#define RG_SOLID_CUBE_BATCH_H

#include <GL/gl.h>

#include <cstdint>
#include <memory>

#include "base/RtPoint.h"

class RgSolidCubeBatch
{
public:
    // Cubes a draw call takes at most.
    enum { BatchCubes = 1024 };

    RgSolidCubeBatch();
    // Cubes still waiting for a draw are dropped.
    ~RgSolidCubeBatch();

    // The cube with the corners centre +- s in the packed colour rgb; drawn
    // once a batch is full, or at finish. A GL context must be current.
    void add(const RtPoint& centre, float s, uint32_t rgb);
    // Draws what is left. After any cube, the state is what RgGlSetColor and
    // RgDrawCube leave for the last one: lighting off, its colour and the
    // normal of its last face current. The client vertex arrays stay as
    // they were.
    void finish();

private:
    struct Vertex {
        float position[3];
        float normal[3];
        GLubyte colour[4];
        GLboolean edge;  // the edge to the next vertex is one of the face's
    };

    void draw();

    std::unique_ptr<Vertex[]> vertices_;  // room for a batch
    int cubes_ = 0;                        // in it
    uint32_t lastRgb_ = 0;
    bool added_ = false;
};

#endif
