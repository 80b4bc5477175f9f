// Axis glyphs of a scene: the coordinate axes as three lit arrows, the
// marker of the rotation centre, and the pair of unlit arrows that show a
// camera's image axes. Drawing needs a current GL context.
#ifndef RAG_AXES_H
#define RAG_AXES_H

#include <cstdint>

#include "animgraphics/RagDrawable.h"
#include "base/RtPoint.h"

class RagMaterial;

// Arrows of length 12 along +x, +y and +z from the origin, labelled "X",
// "Y" and "Z". The pushMatrix argument is not needed: no matrix changes.
class RagAxes : public RagDrawable
{
public:
    RagAxes();
    RagAxes(const RagAxes&) = delete;
    RagAxes& operator=(const RagAxes&) = delete;
    ~RagAxes() override;

    // The materials' GL objects are made on the first draw.
    void draw(bool pushMatrix) override;

    RagMaterial* xMaterial;  // owned
    RagMaterial* yMaterial;
    RagMaterial* zMaterial;
    int32_t showLabels;
};

// Three lines of length 12 crossing at the centre.
class RagRotationAxes : public RagDrawable
{
public:
    RagRotationAxes();
    void draw(bool pushMatrix) override;

    float center[3];
    int32_t color;  // 0x00BBGGRR
};

// A red arrow from the origin along the first vector and a green one along
// the second, unlabelled.
struct RagDrawVectorArrows
{
    RagDrawVectorArrows() {}
    RagDrawVectorArrows(const RtPoint& origin_, const RtPoint& first_, const RtPoint& second_)
        : origin(origin_), first(first_), second(second_)
    {
    }
    void draw() const;

    RtPoint origin;
    RtPoint first;
    RtPoint second;
};

#endif
