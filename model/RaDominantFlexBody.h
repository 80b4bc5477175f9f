// The body that the vertices of a polygon follow most, taking their flex
// effects (toward the parent) and flex2 effects (toward another body)
// together; RaModel::moveFlexedPolygons moves polygons to it.
#ifndef RA_DOMINANT_FLEX_BODY_H
#define RA_DOMINANT_FLEX_BODY_H

#include "base/RtArray.h"
#include "model/RaBody.h"
#include "model/RaVertex.h"

// Each vertex gives its flex and flex2 weights to their bodies and what is
// left of 1 to the body itself; the largest sum wins, ties going to the
// smaller id and sums of 0 or below never. -1, with weight 0, when nothing
// wins; otherwise weight is the winner's sum.
int RaDominantFlexBody(const RtArray<RaVertex>& vertices, const RaBody& body, float& weight);

#endif
