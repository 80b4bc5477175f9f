// Merging the model data of an included file into the including one, as
// INCLUDE sections are resolved.
#ifndef RA_MERGE_MODEL_DATA_H
#define RA_MERGE_MODEL_DATA_H

#include "model/RaModelData.h"

// Adds the contents of sub to into: its body ids moved by the offset, its
// body names given the suffix (null means none), materials that into holds
// in the same form shared by name and the others added under names free in
// both models. A body id or name into already has ends the merge with an
// error before any body is added (materials stay added). The caller's sub
// is not changed; errors go to the process-wide status.
void RaMergeModelData(RaModelData& into, const RaModelData& sub, int bodyIdOffset, const char* bodyNameSuffix);

#endif
