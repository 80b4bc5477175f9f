// The topmost bodies below a body whose degrees of freedom a mapping
// drives: the first driven body on every branch.
#ifndef RA_DRIVEN_BODIES_H
#define RA_DRIVEN_BODIES_H

#include "base/RtList.h"
#include "model/RaBody.h"

class RaMapping;
class RaModel;

// Appended to out in the order of the child lists; below a driven body
// nothing more is searched.
void RaCollectDrivenBodies(RtList<RaBody*>& out, const RaBody& body, const RaMapping& mapping);
// Below the body in slot 0; nothing for a model without it.
void RaCollectModelDrivenBodies(RtList<RaBody*>& out, const RaModel& model, const RaMapping& mapping);

#endif
