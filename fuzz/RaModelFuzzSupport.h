// Shared by the model fuzz targets: which names a v2 writer can write so
// that they read back, and the checks of a model that a reader or a
// conversion made.
#ifndef RA_MODEL_FUZZ_SUPPORT_H
#define RA_MODEL_FUZZ_SUPPORT_H

#include <vector>

#include "base/RtStr.h"
#include "fuzz/RtFuzzSupport.h"
#include "model/RaBone.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaLine.h"
#include "model/RaModel.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

// Names whose written line reads back as the same name.
inline bool RaFuzzPlainName(const RtStr& s)
{
    for (const char* p = s.isNull() ? "" : s.c_str(); *p; ++p)
        if (*p == '{' || *p == '}' || *p == '#' || *p == '\\' || *p == '$' || *p == '\n')
            return false;
    return true;
}

// Each element of the vector sits in the list of its body and names a
// material, and the body lists hold nothing else.
template <class T>
void RaFuzzCheckElements(const RaModel& m, const std::vector<T*>& all, RaBodyElementList<T> RaBody::*list)
{
    size_t named = 0;
    for (int i = 0; i < m.bodies.count; ++i) {
        if (!m.bodies[i])
            continue;
        const RaBodyElementList<T>& l = m.bodies[i]->*list;
        RT_FUZZ_CHECK(l.reserved() == l.count);
        for (const T* e : l)
            RT_FUZZ_CHECK(e && e->bodyId == i && m.findMaterialById(e->materialId));
        named += size_t(l.count);
    }
    RT_FUZZ_CHECK(named == all.size());
    for (const T* e : all)
        RT_FUZZ_CHECK(e && e->bodyId >= 0 && e->bodyId < m.bodies.count && m.bodies[e->bodyId]);
}

// A tree below body 0 without gaps at its end, and consistent element lists.
inline void RaFuzzCheckModel(const RaModel& m)
{
    RT_FUZZ_CHECK(m.bodies.count >= 1 && m.bodies[0] && m.bodies[0]->id() == 0);
    RT_FUZZ_CHECK(m.bodies[m.bodies.count - 1]);
    for (int i = 1; i < m.bodies.count; ++i) {
        const RaBody* b = m.bodies[i];
        if (!b)
            continue;
        RT_FUZZ_CHECK(b->id() == i);
        RT_FUZZ_CHECK(b->parent() && b->parent()->id() == b->parentId());
        RT_FUZZ_CHECK(b->isDescendantOf(m.bodies[0]));
        RT_FUZZ_CHECK(!b->isDescendantOf(b));
    }
    RaFuzzCheckElements(m, m.polygons, &RaBody::polygons);
    RaFuzzCheckElements(m, m.texturedPolygons, &RaBody::texturedPolygons);
    RaFuzzCheckElements(m, m.flexiblePolygons, &RaBody::flexiblePolygons);
    RaFuzzCheckElements(m, m.tMeshes, &RaBody::tMeshes);
    RaFuzzCheckElements(m, m.texturedTMeshes, &RaBody::texturedTMeshes);
    RaFuzzCheckElements(m, m.lines, &RaBody::lines);
    RaFuzzCheckElements(m, m.bones, &RaBody::bones);
}

#endif
