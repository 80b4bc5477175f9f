// Animation tests: small models assembled body by body, mappings of plain
// translation and rotation maps, and motions of given frame ids.
#ifndef RAG_ANIM_TEST_SUPPORT_H
#define RAG_ANIM_TEST_SUPPORT_H

#include <initializer_list>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagAnim.h"
#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "model/RaFrame.h"
#include "model/RaMapping.h"
#include "model/RaMotion.h"
#include "model/RaPolygon.h"

namespace RagTest {

// A model of the root body and children of the root with the given ids.
inline std::unique_ptr<RagModel> modelWithBodies(std::initializer_list<int> ids)
{
    std::unique_ptr<RagModel> m(new RagModel);
    m->createRootBody();
    for (int id : ids)
        m->addChildBody(m->body(0), id);
    return m;
}

// A body map that drives TX, TY, TZ, RX, RY, RZ from the six variables
// starting at firstVar (0: undriven).
inline RaUnlockedBodyMap sixDofMap(int bodyId, int firstVar)
{
    RtList<int> codes, vars;
    for (int k = 1; k <= 6; ++k) {
        codes.append(k);
        vars.append(firstVar ? firstVar + k - 1 : 0);
    }
    RaUnlockedBodyMap map(bodyId, codes, vars);
    codes.deleteAll();
    vars.deleteAll();
    return map;
}

// Frames with the given ids, each of numVars values from values (repeated
// as long as needed, 0 without).
inline std::unique_ptr<RaMotion> motionWithFrames(std::initializer_list<int> ids, int numVars,
                                                  std::vector<float> values = {})
{
    std::unique_ptr<RaMotion> m(new RaMotion);
    for (int id : ids) {
        RaFrame f(id, numVars);
        for (int k = 0; k < numVars && !values.empty(); ++k)
            f.setSysVar(k + 1, values[k % values.size()]);
        m->appendFrame(f);
    }
    m->setNumVars(numVars);
    return m;
}

// A model polygon through the points in order.
inline RaPolygon polygon(std::initializer_list<RtPoint> points)
{
    RtDArray<RaVertex> vs;
    for (const RtPoint& p : points)
        vs.append(RaVertex(p));
    RaPolygon poly;
    poly.setVertices(vs);
    return poly;
}

// Six outward-facing quads whose corners the body welds, so the box is one
// closed part; the body is rebuilt for drawing.
inline void addBox(RagBody* body, const RtPoint& lo, const RtPoint& hi, RagMaterial* material)
{
    RtDArray<RagSliderGroup*> groups;
    auto c = [&](int x, int y, int z) { return RtPoint(x ? hi.x : lo.x, y ? hi.y : lo.y, z ? hi.z : lo.z); };
    body->addPolygon(polygon({c(0, 0, 0), c(0, 0, 1), c(0, 1, 1), c(0, 1, 0)}), material, groups);
    body->addPolygon(polygon({c(1, 0, 0), c(1, 1, 0), c(1, 1, 1), c(1, 0, 1)}), material, groups);
    body->addPolygon(polygon({c(0, 0, 0), c(1, 0, 0), c(1, 0, 1), c(0, 0, 1)}), material, groups);
    body->addPolygon(polygon({c(0, 1, 0), c(0, 1, 1), c(1, 1, 1), c(1, 1, 0)}), material, groups);
    body->addPolygon(polygon({c(0, 0, 0), c(0, 1, 0), c(1, 1, 0), c(1, 0, 0)}), material, groups);
    body->addPolygon(polygon({c(0, 0, 1), c(1, 0, 1), c(1, 1, 1), c(0, 1, 1)}), material, groups);
    body->flushVertexTree();
    body->computeNormals();
    body->rebuild();
    body->computeBoundingBox();
}

inline void expectNear(const RtPoint& p, float x, float y, float z)
{
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
    EXPECT_NEAR(p.z, z, 1e-4f);
}

} // namespace RagTest

#endif
