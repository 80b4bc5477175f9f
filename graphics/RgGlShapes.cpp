/*
 * Draws small solids and line figures by sending vertices and normals to the GL layer one
 * primitive at a time. The solid cubes share one table of face normals and corner signs, scaled
 * and moved to the wanted place as each face is drawn, and the wire cube takes its edges from the
 * same table. Arrows are built in two stages: the flat faces are first computed into an array
 * without touching GL, then drawn from it. Callers that batch geometry can therefore use the same
 * faces as the immediate drawing.
 */
#include "graphics/RgGlShapes.h"

#include <GL/gl.h>

#include <cmath>
#include <initializer_list>

#include "graphics/RgGl.h"

// The row order must match the enum of face indices below, which picks rows by name; corners are
// signs, -1 or 1, multiplied by the half-size when drawn.
const RgCubeFace RgCubeFaces[6] = {
    {{0, 0, -1}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}},
    {{0, 0, 1}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
    {{-1, 0, 0}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
    {{1, 0, 0}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}},
    {{0, 1, 0}, {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}},
    {{0, -1, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
};

namespace {

RtPoint cross(const RtPoint& a, const RtPoint& b)
{
    return RtPoint(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

RtPoint unit(const RtPoint& v)
{
    float in[3] = {v.x, v.y, v.z};
    RgUnitNormal(in, in);
    return RtPoint(in[0], in[1], in[2]);
}

void vertex(const RtPoint& p) { RgGlVertex3f(p.x, p.y, p.z); }

void normal(const RtPoint& n) { RgGlNormal3f(n.x, n.y, n.z); }

// Row numbers of RgCubeFaces. Note that +y comes before -y, unlike the x and z pairs.
enum { MinusZ, PlusZ, MinusX, PlusX, PlusY, MinusY };

RtPoint corner(const RtPoint& centre, const signed char sign[3], float s)
{
    return RtPoint(centre.x + sign[0] * s, centre.y + sign[1] * s, centre.z + sign[2] * s);
}

void drawFace(const RgCubeFace& face, const RtPoint& centre, float s, bool withNormal)
{
    RgGlBeginPolygon();
    if (withNormal)
        RgGlNormal3fv(face.normal);
    for (const auto& c : face.corners)
        vertex(corner(centre, c, s));
    RgGlEndPolygon();
}

void wireVertex(const RtPoint& centre, const signed char sign[3], float s)
{
    // A corner direction has three components of size 1 and so length sqrt(3); dividing by that
    // gives a unit normal.
    const float k = 1.0f / std::sqrt(3.0f);
    RgGlNormal3f(sign[0] * k, sign[1] * k, sign[2] * k);
    vertex(corner(centre, sign, s));
}

} // namespace

void RgNormalizeVector(float v[3])
{
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
}

void RgUnitNormal(const float in[3], float out[3])
{
    float len = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    // All three quotients are taken before anything is written, so that in and out can be the same
    // array, as unit() passes them.
    float x = in[0] / len, y = in[1] / len, z = in[2] / len;
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void RgDrawFacet(const RtPoint& a, const RtPoint& b, const RtPoint& c)
{
    RgGlBeginPolygon();
    // With a = (0,0,0), b = (1,0,0), c = (0,1,0) this is (-1,1,0) x (-1,0,0) = (0,0,1), towards
    // the side from which a, b, c run counter-clockwise.
    normal(unit(cross(c - b, a - b)));
    vertex(a);
    vertex(b);
    vertex(c);
    RgGlEndPolygon();
}

void RgDrawCube(const RtPoint& centre, float s)
{
    for (const RgCubeFace& face : RgCubeFaces)
        drawFace(face, centre, s, true);
}

void RgDrawColoredCube(const RtPoint& centre, uint32_t colourPlusX, uint32_t colourPlusY,
                       uint32_t colourPlusZ, uint32_t colourMinusX, uint32_t colourMinusY,
                       float s, uint32_t colourMinusZ)
{
    uint32_t colours[6];
    colours[MinusZ] = colourMinusZ;
    colours[PlusZ] = colourPlusZ;
    colours[MinusX] = colourMinusX;
    colours[PlusX] = colourPlusX;
    colours[PlusY] = colourPlusY;
    colours[MinusY] = colourMinusY;
    for (int f = 0; f < 6; ++f) {
        RgGlSetColor(colours[f]);
        drawFace(RgCubeFaces[f], centre, s, true);
    }
}

void RgDrawWireCube(const RtPoint& centre, float s)
{
    const RgCubeFace& bottom = RgCubeFaces[MinusZ];
    const RgCubeFace& top = RgCubeFaces[PlusZ];
    for (const RgCubeFace* face : {&bottom, &top}) {
        RgGlBeginLineLoop();
        for (const auto& c : face->corners)
            wireVertex(centre, c, s);
        RgGlEndLineLoop();
    }
    // The two loops above give eight edges; the four uprights join each bottom corner to the one
    // with the same x and y signs on top.
    for (const auto& c : bottom.corners) {
        const signed char up[3] = {c[0], c[1], 1};
        RgGlBeginLineStrip();
        wireVertex(centre, c, s);
        wireVertex(centre, up, s);
        RgGlEndLineStrip();
    }
}

void RgDrawCross(const RtPoint& centre, float s)
{
    const RtPoint axes[3] = {RtPoint(s, 0, 0), RtPoint(0, s, 0), RtPoint(0, 0, s)};
    for (const RtPoint& d : axes) {
        RgGlBeginLineStrip();
        vertex(centre - d);
        vertex(centre + d);
        RgGlEndLineStrip();
    }
}

void RgDrawMarkerCube(const RtPoint& centre)
{
    // Faces go out in pairs by axis here, not in the table's order.
    static const int order[6] = {MinusX, PlusX, MinusY, PlusY, MinusZ, PlusZ};
    uint16_t depth = RgGlPushMatrix();
    RgGlTranslate(centre.x, centre.y, centre.z);
    RgGlScale(0.08f, 0.08f, 0.08f);
    for (int f : order)
        drawFace(RgCubeFaces[f], RtPoint(), 1.0f, false);
    RgGlPopMatrix(depth);
}

void RgGlDrawCircle(float x, float y, float r)
{
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 32; ++i) {
        // 32 steps of pi/16 make a full turn; step 8 is the point (x, y + r). The line loop joins
        // step 31 back to step 0, so the first point is not repeated.
        double a = i * M_PI / 16;
        glVertex3f(float(x + r * std::cos(a)), float(y + r * std::sin(a)), 0.0f);
    }
    glEnd();
}

int RgArrowPolygons(const RgArrow& arrow, RgShapePolygon out[RgArrowPolygonMax])
{
    const RtPoint n = unit(arrow.vector);
    // Perpendicular to n but not of unit length; S1, S2, n are right-handed.
    const RtPoint s1(n.x * n.y + n.z * n.z, n.y * n.z - n.x * n.x, -n.x * n.z - n.y * n.y);
    // For n = (0,0,1) s1 is (1,0,0) and s2 is (0,1,0), so dir runs counter-clockwise round the
    // axis when seen from the tip.
    const RtPoint s2 = cross(n, s1);
    const RtPoint& start = arrow.start;
    // With a head the shaft stops at 0.8 of the vector and the head takes the last fifth.
    const RtPoint end = start + arrow.vector * (arrow.withHead ? 0.8f : 1.0f);
    const RtPoint dir[4] = {s1, s2, -s1, -s2};
    int count = 0;
    auto quadFace = [&](const RtPoint& normal, const RtPoint& a, const RtPoint& b, const RtPoint& c,
                        const RtPoint& d) {
        out[count++] = {4, normal, {a, b, c, d}};
    };

    if (arrow.lineWidth == 0) {
        RtPoint at[4];
        for (int i = 0; i < 4; ++i)
            at[i] = dir[i] * arrow.radius;
        for (int i = 0; i < 4; ++i) {
            int j = (i + 1) % 4;
            // The shaft's edges lie along the dir vectors, so a side's outward normal points
            // midway between two neighbouring ones.
            quadFace(unit(dir[i] + dir[j]), start + at[i], start + at[j], end + at[j], end + at[i]);
        }
        // The corners are taken in reverse because this cap faces backwards, along -n.
        quadFace(-n, start + at[3], start + at[2], start + at[1], start + at[0]);
    }

    if (arrow.withHead) {
        const RtPoint tip = start + arrow.vector;
        RtPoint base[4];
        // The head's base corners lie four times as far from the axis as the shaft's, in the same
        // directions. This uses radius even when the shaft is a line.
        for (int i = 0; i < 4; ++i)
            base[i] = end + dir[i] * (4.0f * arrow.radius);
        for (int i = 0; i < 4; ++i) {
            const RtPoint& b = base[i];
            const RtPoint& c = base[(i + 1) % 4];
            // As RgDrawFacet (tip, b, c) has it.
            out[count++] = {3, unit(cross(c - b, tip - b)), {tip, b, c, RtPoint()}};
        }
        quadFace(-n, base[3], base[2], base[1], base[0]);
    }
    return count;
}

void RgDrawArrow(const RgArrow& arrow)
{
    // A line shaft is drawn here because RgArrowPolygons leaves it out; the loop below then has
    // only the five head faces, or none.
    if (arrow.lineWidth != 0) {
        const RtPoint end = arrow.start + arrow.vector * (arrow.withHead ? 0.8f : 1.0f);
        RgGlSetLineWidth(arrow.lineWidth);
        RgGlBeginLineStrip();
        vertex(arrow.start);
        vertex(end);
        RgGlEndLineStrip();
    }

    RgShapePolygon faces[RgArrowPolygonMax];
    const int count = RgArrowPolygons(arrow, faces);
    for (int f = 0; f < count; ++f) {
        RgGlBeginPolygon();
        normal(faces[f].normal);
        for (int k = 0; k < faces[f].count; ++k)
            vertex(faces[f].corner[k]);
        RgGlEndPolygon();
    }

    if (arrow.label) {
        // OpenGL latches the current colour when the raster position is set, so the colour has to
        // be set first. It stays changed after the call.
        RgGlSetColor(0xffffff);
        RgGlSetRasterPos(arrow.labelPosition.x, arrow.labelPosition.y, arrow.labelPosition.z);
        RgGlDrawText(arrow.label);
    }
}
