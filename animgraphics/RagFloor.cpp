/*
 * Draws a rectangular floor and a grid of lines in its plane, for a Y-up or Z-up scene. Points are
 * worked out as plane coordinates a and b plus a height, and the three axis indices place these
 * into x, y and z. draw shifts the matrix by the offsets, fills the surface, then lays the grid
 * over it. The grid's points are cached in grid_ and made again only when a setting they depend on
 * changes.
 */
#include "animgraphics/RagFloor.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <ostream>

#include "animgraphics/RagMaterial.h"
#include "graphics/RgGl.h"

namespace {

enum { DepthLess = 1, DepthAlways = 7 };

// Grid lines are counted rather than stepped, so that a spacing far below
// the extents' precision still moves on. A spacing that is not positive, or
// extents that are not finite, would never end: no thin lines then.
bool gridDrawable(float spacing, float minA, float maxA, float minB, float maxB)
{
    return spacing > 0.0f && std::isfinite(spacing) && std::isfinite(minA) && std::isfinite(maxA) &&
           std::isfinite(minB) && std::isfinite(maxB);
}

} // namespace

RagFloor::RagFloor()
    : upAxis(1),
      planeAxisA(0),
      planeAxisB(2),
      offsetA(0.0f),
      offsetB(0.0f),
      up_offset(0.0f),
      minA(-450.0f),
      minB(-450.0f),
      maxA(450.0f),
      maxB(450.0f),
      drawSurface(true),
      surfaceColor(0x5F5F5F),
      drawGrid(true),
      gridColor(0),
      gridSpacing(12.0f)
{
    name = "Floor";
}

// grid_ is not copied, as drawGridLines derives it from the settings.
RagFloor::RagFloor(const RagFloor& other)
    : RagDrawable(other),
      upAxis(other.upAxis),
      planeAxisA(other.planeAxisA),
      planeAxisB(other.planeAxisB),
      offsetA(other.offsetA),
      offsetB(other.offsetB),
      up_offset(other.up_offset),
      minA(other.minA),
      minB(other.minB),
      maxA(other.maxA),
      maxB(other.maxB),
      drawSurface(other.drawSurface),
      surfaceColor(other.surfaceColor),
      drawGrid(other.drawGrid),
      gridColor(other.gridColor),
      gridSpacing(other.gridSpacing)
{
}

RagFloor::~RagFloor() {}

void RagFloor::setYUp()
{
    upAxis = 1;
    planeAxisA = 0;
    planeAxisB = 2;
}

void RagFloor::setZUp()
{
    // The corner order in draw faces along B cross A, so the axes must be chosen to make that the
    // up axis: z cross x is y for Y up, x cross y is z here. With A and B swapped the floor would
    // be culled from above. Offsets and extents belong to A and B, so they change axes with them.
    upAxis = 2;
    planeAxisA = 1;
    planeAxisB = 0;
}

void RagFloor::vertex(float a, float up, float b) const
{
    // With Z up, vertex(1, 2, 3) gives the point (3, 1, 2).
    float p[3] = {0.0f, 0.0f, 0.0f};
    p[planeAxisA] = a;
    p[upAxis] = up;
    p[planeAxisB] = b;
    RgGlVertex3fv(p);
}

void RagFloor::draw(bool pushMatrix)
{
    // Seen only from the side the floor faces; the corner order below winds
    // towards +upAxis for both axis settings.
    RgGlSetBackFaceCulling(true);
    uint16_t depth = 0;
    if (pushMatrix)
        depth = RgGlPushMatrix();
    float shift[3] = {0.0f, 0.0f, 0.0f};
    shift[planeAxisA] = offsetA;
    shift[planeAxisB] = offsetB;
    // Without pushMatrix this shift stays on the caller's matrix.
    RgGlTranslate(shift[0], shift[1], shift[2]);

    if (drawSurface) {
        RagMaterial::applyColor(uint32_t(surfaceColor), 255);
        RgGlBeginPolygon();
        vertex(minA, up_offset, minB);
        vertex(minA, up_offset, maxB);
        vertex(maxA, up_offset, maxB);
        vertex(maxA, up_offset, minB);
        RgGlEndPolygon();
    }

    if (drawGrid) {
        RagMaterial::applyColor(uint32_t(gridColor), 255);
        // The lines lie in the surface's plane: they would fight it in the
        // depth test.
        if (drawSurface) {
            RgGlSetDepthFunc(DepthAlways);
            RgGlSetDepthWriteMask(false);
        }
        drawGridLines();
        if (drawSurface) {
            RgGlSetDepthFunc(DepthLess);
            RgGlSetDepthWriteMask(true);
        }
    }

    RagMaterial::releaseCurrent();
    if (pushMatrix)
        RgGlPopMatrix(depth);
}

void RagFloor::drawGridLines() const
{
    const float h = up_offset;
    // The settings the points depend on. Offsets and colors are absent because the matrix and the
    // current color carry them; a new setting that moves a point has to be added here. Comparing
    // bytes lets an unchanged NaN match itself, so it does not force a rebuild on each draw.
    const float settings[9] = {h, minA, maxA, minB, maxB, gridSpacing, float(upAxis), float(planeAxisA),
                               float(planeAxisB)};
    if (!grid_.made || std::memcmp(settings, grid_.settings, sizeof settings) != 0) {
        std::memcpy(grid_.settings, settings, sizeof settings);
        grid_.made = true;
        auto line = [&](std::vector<float>& out, float a0, float b0, float a1, float b1) {
            // The address tells which end is being written, so lines with equal a0 and a1 still
            // get b0 and then b1.
            for (const float* ab : {&a0, &a1}) {
                float p[3] = {0.0f, 0.0f, 0.0f};
                p[planeAxisA] = *ab;
                p[upAxis] = h;
                p[planeAxisB] = ab == &a0 ? b0 : b1;
                out.insert(out.end(), p, p + 3);
            }
        };
        grid_.centre.clear();
        grid_.thin.clear();
        line(grid_.centre, 0.0f, minB, 0.0f, maxB);
        line(grid_.centre, minA, 0.0f, maxA, 0.0f);
        const float s = gridSpacing;
        if (gridDrawable(s, minA, maxA, minB, maxB)) {
            // Every spacing out from the centre line, each way, up to lo and hi.
            auto steps = [s](float lo, float hi, auto at) {
                // k starts at 1 because the centre line is already made, and each position is k *
                // s, so rounding does not add up. With the default spacing of 12 and extents of
                // 450, k = 37 gives 444 and k = 38 gives 456, past the limit: 37 lines each way. A
                // line exactly on the limit is kept.
                for (int sign = -1; sign <= 1; sign += 2)
                    for (double k = 1;; ++k) {
                        const float v = float(sign * k * s);
                        if (sign < 0 ? v < lo : v > hi)
                            break;
                        at(v);
                    }
            };
            steps(minA, maxA, [&](float a) { line(grid_.thin, a, minB, a, maxB); });
            steps(minB, maxB, [&](float b) { line(grid_.thin, minA, b, maxA, b); });
        }
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    RgGlSetLineWidth(2);
    glVertexPointer(3, GL_FLOAT, 0, grid_.centre.data());
    glDrawArrays(GL_LINES, 0, GLsizei(grid_.centre.size() / 3));
    RgGlSetLineWidth(1);
    if (!grid_.thin.empty()) {
        glVertexPointer(3, GL_FLOAT, 0, grid_.thin.data());
        glDrawArrays(GL_LINES, 0, GLsizei(grid_.thin.size() / 3));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

std::ostream& operator<<(std::ostream& out, const RagFloor& floor)
{
    out << "floor parameters:\n";
    out << "  up_offset:\t" << floor.up_offset << "\n";
    // The extent along A only: 450 - (-450) = 900 by default.
    out << "  surfaceSize:\t" << (floor.maxA - floor.minA) << "\n";
    out << "  gridSpacing:\t" << floor.gridSpacing << "\n";
    out << "  drawSurface:\t" << int(floor.drawSurface) << "\n";
    out << "  surfaceColor:\t" << floor.surfaceColor << "\n";
    out << "  draw grid:\t" << int(floor.drawGrid) << "\n";
    out << "  grid color:\t" << floor.gridColor << "\n";
    return out;
}
