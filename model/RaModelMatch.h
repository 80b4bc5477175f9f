// Whether two models with their mappings share one articulated structure
// (RaModel::matchesModel), level by level.
#ifndef RA_MODEL_MATCH_H
#define RA_MODEL_MATCH_H

#include <map>

#include "base/RtStr.h"
#include "model/RaBody.h"

class RaMapping;

// True when every child of a pairs with its own child of b: equal body maps
// under equal filters, the same rest rotation and (unless ignored for a
// driven translation of a's child) translation, and children that match
// in turn. Where several fit, the one of the same name is taken. Nothing
// below needs to match when neither side has a driven descendant. Every
// pairing tried is written into nameMap.
bool RaMatchBodyChildren(const RaBodyObj& a, const RaBodyObj& b, const RaMapping& mappingA,
                         const RaMapping& mappingB, std::map<RtStr, RtStr>& nameMap,
                         bool ignoreDrivenTranslations);

#endif
