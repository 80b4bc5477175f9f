// Merging one v1 model into another: its bodies under shifted ids and
// suffixed names, their bones, polygons and triangle meshes, the materials
// these use and the slider groups.
#ifndef RA_MERGE_MODEL_H
#define RA_MERGE_MODEL_H

#include "base/RtArray.h"
#include "model/RaBody.h"
#include "model/RaModel.h"

// Copies the bodies below the other model's body 0 into the model, each id
// shifted by the offset (the children of body 0 stay under body 0) and the
// suffix (null: none) appended to each name. Materials of the same look and
// name are shared; the others are added under new ids and free names.
// Flexible polygons, lines, muscles, lights and units are not merged.
// Errors go to the process-wide status; what was added before one stays.
void RaMergeModel(RaModel& into, const RaModel& other, int bodyIdOffset, const char* bodyNameSuffix);

// One body of the other model and, depth first, the bodies below it; the
// map gives the receiving model's material id for each of the other's (ids
// outside the map become 0). Stops at the first error on the status.
void RaMergeBodySubtree(RaModel& into, const RaBody& body, int bodyIdOffset, const char* bodyNameSuffix,
                        const RtArray<int>& materialIdMap);

#endif
