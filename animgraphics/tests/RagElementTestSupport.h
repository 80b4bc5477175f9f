// Element tests: vertices owned by a body-like pool, and a GL area with an
// orthographic view of x in [-10, 10], y in [-7.5, 7.5], z in [-100, 100]
// on the 640 x 480 window (32 pixels a unit), so that feedback and pixels
// map back to model points.
#ifndef RAG_ELEMENT_TEST_SUPPORT_H
#define RAG_ELEMENT_TEST_SUPPORT_H

#include <GL/gl.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagVertex.h"
#include "base/RtArray.h"
#include "base/RtPoint.h"
#include "base/RtRedBlackTree.h"
#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace RagTest {

// The vertex pool of a body: it deletes its vertices at the end.
class VertexPool {
public:
    VertexPool()
    {
        tree.destroyItem = [](void* item, void*) { delete static_cast<RagVertex*>(item); };
    }
    ~VertexPool()
    {
        for (RagVertex* v : loose)
            delete v;
    }

    // A vertex of its own, not welded.
    RagVertex* vertex(float x, float y, float z, const RtPoint& normal = RtPoint())
    {
        RagVertex* v = new RagVertex;
        v->x = x, v->y = y, v->z = z;
        v->normal = normal;
        loose.push_back(v);
        return v;
    }

    RtDArray<RagVertex*> list(std::initializer_list<RtPoint> points)
    {
        RtDArray<RagVertex*> out;
        for (const RtPoint& p : points)
            out.append(vertex(p.x, p.y, p.z));
        return out;
    }

    RtRedBlackTree tree;
    RtDArray<RagSliderGroup*> groups;

private:
    std::vector<RagVertex*> loose;
};

inline void expectPoint(const RtPoint& a, const RtPoint& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class OrthoArea : public RgGlAreaTest {
protected:
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        RgGlOrtho(-10, 10, -7.5f, 7.5f, -100, 100);
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        RagMaterial::releaseCurrent();
        RgGlAreaTest::TearDown();
    }

    static RtPoint world(const RgTest::FeedbackVertex& v)
    {
        return RtPoint(v.x / 32 - 10, v.y / 32 - 7.5f, -(2 * v.z - 1) * 100);
    }
    // The window pixel of a model point (with the identity model-view).
    static int pixelX(float x) { return int(std::floor((x + 10) * 32)); }
    static int pixelY(float y) { return int(std::floor((y + 7.5f) * 32)); }
    static uint32_t colourAt(float x, float y) { return RgTest::readPixel(pixelX(x), pixelY(y)) & 0xFFFFFF; }
};

// An unlit material of one colour (0xBBGGRR).
inline RagMaterial* flatMaterial(uint32_t colour)
{
    RagMaterial* m = new RagMaterial;
    m->lit = false;
    m->unlitColour = colour;
    return m;
}

}  // namespace RagTest

#endif
