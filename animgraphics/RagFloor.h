// The floor of a scene: a filled rectangle with a grid of lines on it,
// normal to one of the three axes. The settings are plain public members
// because the floor dialogs of both front ends read and write them directly.
// Drawing needs a current GL context.
#ifndef RAG_FLOOR_H
#define RAG_FLOOR_H

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "animgraphics/RagDrawable.h"

class RagFloor : public RagDrawable
{
public:
    RagFloor();
    // Every setting, and the drawable's name, hidden flag, reference body
    // and attach mode; the copy starts detached.
    RagFloor(const RagFloor& other);
    RagFloor& operator=(const RagFloor&) = delete;
    ~RagFloor() override;

    void draw(bool pushMatrix) override;

    // Axis roles only; the floor's values stay as they are.
    void setYUp();
    void setZUp();

    // glVertex of the point at a along planeAxisA, up along upAxis and b
    // along planeAxisB.
    void vertex(float a, float up, float b) const;

    int32_t upAxis;  // 0 x, 1 y, 2 z
    int32_t planeAxisA;
    int32_t planeAxisB;
    float offsetA;  // the whole floor moves by these along the plane axes
    float offsetB;
    float up_offset;  // height along upAxis
    float minA, minB;
    float maxA, maxB;
    bool drawSurface;
    int32_t surfaceColor;  // 0x00BBGGRR
    bool drawGrid;
    int32_t gridColor;
    float gridSpacing;

private:
    void drawGridLines() const;
    // The grid's line ends, made anew when a setting they come from
    // changes: the two centre lines, then the thin ones.
    struct Grid {
        float settings[9] = {};
        bool made = false;
        std::vector<float> centre, thin;
    };
    mutable Grid grid_;
};

// The floor's settings as lines of text.
std::ostream& operator<<(std::ostream& out, const RagFloor& floor);

#endif
