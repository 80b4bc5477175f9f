/*
 * Draws three kinds of axis glyph with the current GL context. The coordinate axes and the vector
 * pair go through one arrow helper, while the rotation centre is drawn as plain line strips. The
 * helper sets no colour itself, so its callers make a material current or apply a flat colour
 * before they call it. The three axis materials are created with the axes object, get their GL
 * objects on the first draw and are deleted with it.
 */
#include "animgraphics/RagAxes.h"

#include "animgraphics/RagMaterial.h"
#include "graphics/RgGl.h"
#include "graphics/RgGlShapes.h"

namespace {

// Gives the arrow tips in RagAxes::draw, for example (0, 12, 0) for y.
const float kAxisLength = 12.0f;
// Half of a marker line: a centre coordinate of 2 gives a line from -4 to 8.
const float kHalfCross = 6.0f;

// Gives diffuse, specular and ambient the same colour, so an axis keeps its hue in shade and
// highlight. The caller owns the result.
RagMaterial* axisMaterial(float r, float g, float b)
{
    RagMaterial* m = new RagMaterial;
    RaMatDiffuseAttr* diffuse = m->addDiffuseAttr();
    RaMatSpecularAttr* specular = m->addSpecularAttr();
    RaMatAmbientAttr* ambient = m->addAmbientAttr();
    Ra_MatRGBAttr* colours[3] = {diffuse, specular, ambient};
    for (Ra_MatRGBAttr* c : colours) {
        c->red = r;
        c->green = g;
        c->blue = b;
    }
    return m;
}

// A solid arrow with a head from start along vector.
void drawArrow(const RtPoint& start, const RtPoint& vector, float radius, const char* label)
{
    // The label sits at start + vector, the far end of the arrow; a null label is passed for
    // arrows without text.
    RgArrow arrow;
    arrow.length = RtVectorLength(vector);
    arrow.start = start;
    arrow.labelPosition = start + vector;
    arrow.radius = radius;
    arrow.label = label;
    arrow.withHead = 1;
    arrow.lineWidth = 0;
    arrow.vector = vector;
    RgDrawArrow(arrow);
}

} // namespace

// ---- RagAxes ----

RagAxes::RagAxes()
    : xMaterial(axisMaterial(0.5f, 0.0f, 0.0f)),
      yMaterial(axisMaterial(0.0f, 0.5f, 0.0f)),
      zMaterial(axisMaterial(0.0f, 0.0f, 0.5f)),
      showLabels(1)
{
}

// Deleting the materials here is why copying is disabled: two owners would delete them twice.
RagAxes::~RagAxes()
{
    delete xMaterial;
    delete yMaterial;
    delete zMaterial;
}

void RagAxes::draw(bool)
{
    RagMaterial* materials[3] = {xMaterial, yMaterial, zMaterial};
    // The x material stands for all three, as they get their GL objects together in this one loop.
    if (xMaterial->displayList == 0)
        for (RagMaterial* m : materials)
            m->createGLObjects();
    static const char* const labels[3] = {"X", "Y", "Z"};
    const RtPoint tips[3] = {RtPoint(kAxisLength, 0, 0), RtPoint(0, kAxisLength, 0),
                             RtPoint(0, 0, kAxisLength)};
    for (int i = 0; i < 3; ++i) {
        // The previous axis's material is released before the next one is made current, and the
        // last one after the loop, so none stays current for later drawing.
        RagMaterial::releaseCurrent();
        RagMakeCurrent(materials[i]);
        drawArrow(RtPoint(), tips[i], 0.15f, showLabels ? labels[i] : nullptr);
    }
    RagMaterial::releaseCurrent();
}

// ---- RagRotationAxes ----

RagRotationAxes::RagRotationAxes() : center{0.0f, 0.0f, 0.0f}, color(0x0000FF)
{
    name = "Rotation Axes";
}

void RagRotationAxes::draw(bool)
{
    RagMaterial::applyColor(uint32_t(color), 255);
    RgGlSetLineWidth(2);
    for (int i = 0; i < 3; ++i) {
        // Both ends start at the centre and only coordinate i is moved, which makes line i
        // parallel to axis i.
        float from[3] = {center[0], center[1], center[2]};
        float to[3] = {center[0], center[1], center[2]};
        from[i] -= kHalfCross;
        to[i] += kHalfCross;
        RgGlBeginLineStrip();
        RgGlVertex3fv(from);
        RgGlVertex3fv(to);
        RgGlEndLineStrip();
    }
    // Line width is GL state that outlasts this call, so it is put back to 1.
    RgGlSetLineWidth(1);
}

// ---- RagDrawVectorArrows ----

void RagDrawVectorArrows::draw() const
{
    RagMaterial::applyColor(0x0000FF, 255);
    drawArrow(origin, first, 0.1f, nullptr);
    RagMaterial::applyColor(0x00FF00, 255);
    drawArrow(origin, second, 0.1f, nullptr);
}
