// Model data made in code for the model build, file and scaling tests.
#ifndef RAG_MODEL_TEST_DATA_H
#define RAG_MODEL_TEST_DATA_H

#include <initializer_list>
#include <optional>
#include <vector>

#include "base/RtPoint.h"
#include "base/RtStr.h"
#include "model/RaModelData.h"

namespace RagTest {

inline RaMDBody mdBody(const char* name, const char* parent, std::optional<int> id = {},
                       const RtPoint& translation = RtPoint(), const RtPoint& rotation = RtPoint())
{
    RaMDBody b;
    b.name = RtStr(name);
    b.parentName = RtStr(parent);
    if (id) {
        b.id = *id;
        b.idUnset = false;
    }
    b.translation[0] = translation.x, b.translation[1] = translation.y, b.translation[2] = translation.z;
    b.rotation[0] = rotation.x, b.rotation[1] = rotation.y, b.rotation[2] = rotation.z;
    return b;
}

inline RaMDMaterial mdMaterial(const char* name)
{
    RaMDMaterial m;
    m.name = RtStr(name);
    m.diffuse.r = 0.5f;
    m.diffuse.unset = false;
    return m;
}

// A vertex set "<body>_vertices" of the points and a geometry section of
// one polygon per list of 1-based indices, all in one material group.
inline void addPolygons(RaModelData& data, const char* bodyName, const std::vector<RtPoint>& points,
                        const std::vector<std::vector<int>>& polygons, const char* material)
{
    RaMDVertices v;
    v.name = RaMDVerticesName(RtStr(bodyName));
    for (const RtPoint& p : points)
        v.coordinates.append(p);
    data.addVertices(v);
    RaMDGeometry g;
    g.bodyName = RtStr(bodyName);
    g.verticesName = v.name;
    RaMDMaterialGroup group;
    group.material = RtStr(material);
    for (const std::vector<int>& polygon : polygons) {
        for (int k : polygon)
            group.polygons.indices.append(k);
        group.polygons.starts.append(static_cast<unsigned long>(group.polygons.indices.count));
    }
    g.addMaterialGroup(group);
    data.addGeometry(g);
}

}  // namespace RagTest

#endif
