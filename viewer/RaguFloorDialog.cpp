/*
 * Copies the values a toolkit form reports into the scene's floor, and translates between
 * automatic-sizing values and list positions. Everything is read through virtual getters at the
 * moment of the call, so nothing but the option array is kept here. That array has to be filled
 * before the sizing methods have any effect.
 */
#include "viewer/RaguFloorDialog.h"

#include "animgraphics/RagFloor.h"

RaguFloorDialog::Widgets::~Widgets() {}

RaguFloorDialog::RaguFloorDialog() {}

RaguFloorDialog::~RaguFloorDialog() {}

void RaguFloorDialog::applyTo(RagFloor& floor) const
{
    floor.drawSurface = displaySurface();
    floor.drawGrid = displayGrid();
    floor.surfaceColor = surfaceColor();
    floor.gridColor = gridColor();
    floor.offsetA = rightOffset();
    floor.up_offset = upOffset();
    floor.offsetB = forwardOffset();

    // In float: a large size in feet must not overflow as inches.
    const float halfWidth = float(surfaceWidth()) * 12.0f * 0.5f;
    // A depth of 30 feet gives 30 * 12 * 0.5 = 180, so the floor runs from -180 to 180 inches.
    const float halfDepth = float(surfaceDepth()) * 12.0f * 0.5f;
    floor.minA = -halfWidth;
    floor.maxA = halfWidth;
    floor.minB = -halfDepth;
    floor.maxB = halfDepth;
    // Already in inches, like the offsets, so no factor of 12.
    floor.gridSpacing = float(gridSpacing());
}

RtNullable<int> RaguFloorDialog::automaticSizing() const
{
    if (automaticSizingOptions.count == 0)
        return RtNullable<int>();
    const int index = widgets().automaticSizingIndex();
    // "Off" sits at index count, so this bound turns it into null as well.
    if (index < 0 || index >= automaticSizingOptions.count)
        return RtNullable<int>();
    return RtNullable<int>(automaticSizingOptions[index].value);
}

void RaguFloorDialog::selectAutomaticSizing(const RtNullable<int>& value)
{
    if (automaticSizingOptions.count == 0)
        return;
    if (!value) {
        widgets().setAutomaticSizingIndex(automaticSizingOptions.count);
        return;
    }
    for (int i = 0; i < automaticSizingOptions.count; ++i) {
        if (automaticSizingOptions[i].value == *value) {
            widgets().setAutomaticSizingIndex(i);
            return;
        }
    }
}

void RaguFloorDialog::setAutomaticSizingOff()
{
    if (automaticSizingOptions.count > 0)
        widgets().setAutomaticSizingIndex(automaticSizingOptions.count);
}
