// One file that carries a v2.00 model, its graphic mapping, a motion and,
// when it holds anything, a graphic scaling set, each in its own format and
// separated by lines "END:". Written only.
#ifndef RA_MODEL_BUNDLE_H
#define RA_MODEL_BUNDLE_H

#include "base/RtStr.h"

class RaBodyScalingSet;
class RaMapping;
class RaModelData;
class RaMotion;

// Problems go to the process-wide status. The file replaces an old one
// only once it is complete; after any failure the old file (or no file)
// is left.
void RaWriteModelBundle(const RtStr& path, const RaModelData& model, const RaMapping& mapping,
                        const RaMotion& motion, const RaBodyScalingSet& scaling);

#endif
