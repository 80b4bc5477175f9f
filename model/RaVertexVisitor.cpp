#include "model/RaVertexVisitor.h"

#include <algorithm>
#include <cmath>

namespace {

// The inverse of a rigid M (orthonormal rotation rows, translation row 3)
// applied to q: (q - t) times the transpose of the rotation; column 3 is not
// read.
RtPoint inverseRigid(const RtCoordSystem& M, const RtPoint& q)
{
    const float d[3] = {q.x - M.m[12], q.y - M.m[13], q.z - M.m[14]};
    float out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = d[0] * M.m[4 * i] + d[1] * M.m[4 * i + 1] + d[2] * M.m[4 * i + 2];
    return RtPoint(out[0], out[1], out[2]);
}

RtPoint projected(const RtPoint& p, const RtCoordSystem& M)
{
    RtPoint out;
    RtTransformPoint(out, p, M);
    return out;
}

}  // namespace

bool MoveVisitor::hasSlot(int id) const
{
    return id >= 0 && id < restWorlds->count && id < posedWorlds->count;
}

void MoveVisitor::visit(RaVertex& vertex)
{
    const RtPoint p = vertex;
    if (!applyEffects) {
        vertex.setPoint(projected(p, *world));
        return;
    }
    RtPoint a = p;
    for (int i = 0; i < vertex.effects.count; ++i) {
        const Ra_VertexEffect* e = vertex.effects[i];
        if (e->kind == Ra_VertexEffect::Flex) {
            const float w = static_cast<const RaVertexFlexEffect*>(e)->weight;
            RtCoordSystem inverse;
            inverse.setInverse(*drivenMatrix);
            a = a + (projected(p, inverse) - p) * w;
        } else if (e->kind == Ra_VertexEffect::Flex2) {
            const RaVertexFlex2Effect* f = static_cast<const RaVertexFlex2Effect*>(e);
            const int b = f->bodyId;
            // A v1 file checks the bodies of flex2 effects in some records
            // only, so the id may name no slot.
            if (!hasSlot(b) || !hasSlot(bodyIndex))
                continue;
            RtPoint r = projected(p, (*restWorlds)[bodyIndex]);
            r = inverseRigid((*restWorlds)[b], r);
            r = projected(r, (*posedWorlds)[b]);
            r = inverseRigid((*posedWorlds)[bodyIndex], r);
            a = a + (r - p) * f->weight;
        }
    }
    vertex.setPoint(projected(a, *world));
}

void BoundingBoxVisitor::visit(const RaVertex& v)
{
    *minX = std::min(v.x, *minX);
    *maxX = std::max(v.x, *maxX);
    *minY = std::min(v.y, *minY);
    *maxY = std::max(v.y, *maxY);
    *minZ = std::min(v.z, *minZ);
    *maxZ = std::max(v.z, *maxZ);
}

void FurthestDistanceVisitor::visit(const RaVertex& v)
{
    const float dx = v.x - centre.x, dy = v.y - centre.y, dz = v.z - centre.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > *maximum)
        *maximum = d;
}
