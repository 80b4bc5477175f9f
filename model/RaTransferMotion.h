// A motion of one model carried over to a model whose bodies have the same
// ids but other rest matrices.
#ifndef RA_TRANSFER_MOTION_H
#define RA_TRANSFER_MOTION_H

class RaMapping;
class RaModel;
class RaMotion;

// Every target body whose rest rotation differs from the source body's, or
// that the source mapping drives, gets a new body map in newMapping (TX, TY,
// TZ, then RZ, RY, RX, on new variables in body order; the translations
// bound to nothing unless the source drives one) and newMotion, a copy of
// the source motion's frames, gets the values that re-express the source
// body's motion in the target body's frame. Other bodies get nothing. A
// target body that the source model lacks is skipped.
void RaTransferMotion(RaMapping& newMapping, RaMotion& newMotion, const RaModel& target, const RaModel& source,
                      const RaMapping& sourceMapping, const RaMotion& sourceMotion);

#endif
