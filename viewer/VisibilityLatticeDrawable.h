// The visibility lattice in the scene: every redraw counts, for each point
// of the lattice box, the current cameras that see it within the depth
// range, and draws the points seen by enough cameras as solid cubes from
// blue (few cameras) to red (many). Nothing is cached between redraws.
#ifndef VIEWER_VISIBILITY_LATTICE_DRAWABLE_H
#define VIEWER_VISIBILITY_LATTICE_DRAWABLE_H

#include "animgraphics/RagDrawable.h"
#include "viewer/VisibilityLatticeSettings.h"

class Cameras;

class VisibilityLatticeDrawable : public RagDrawable
{
public:
    // The cameras are not owned and must outlive the drawable.
    explicit VisibilityLatticeDrawable(const Cameras* cameras);
    ~VisibilityLatticeDrawable() override;

    // Leaves lighting off and the colour of the last point current; not
    // drawn while picking.
    void draw(bool last) override;

    const Cameras* const cameras;
    VisibilityLatticeSettings settings;
};

#endif
