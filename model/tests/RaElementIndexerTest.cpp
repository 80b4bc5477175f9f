#include "model/RaElementIndexer.h"

#include <gtest/gtest.h>

#include "model/RaModel.h"
#include "model/RaPolygon.h"
#include "model/tests/RaTestSupport.h"

namespace {

// A map indexer that also records the calls made to it.
class RecordingIndexer : public RaElementMapIndexer<RaPolygon> {
public:
    void elementRemoved(const RaPolygon* e) override
    {
        calls.push_back("removed");
        RaElementMapIndexer<RaPolygon>::elementRemoved(e);
    }
    void elementMoved(RaPolygon* e, int index) override
    {
        calls.push_back("moved " + std::to_string(index));
        RaElementMapIndexer<RaPolygon>::elementMoved(e, index);
    }
    std::vector<std::string> calls;
};

// Body 1 with n polygons; the map indexer knows them all.
struct Fixture {
    explicit Fixture(int n)
    {
        model.addReferenceBody();
        model.addBody(1, 0, "b", RtCoordSystem());
        for (int i = 0; i < n; ++i) {
            RaPolygon p;
            p.bodyId = 1;
            p.materialId = i;
            model.addPolygon(1, p);
        }
        for (int i = 0; i < n; ++i)
            indexer.elementMoved(model.polygons[size_t(i)], i);
        indexer.calls.clear();
    }
    RaModel model;
    RecordingIndexer indexer;
};

TEST(RaElementIndexerTest, Lookups)
{
    std::vector<RaPolygon*> none;
    RaElementSearchIndexer<RaPolygon> empty(none);
    RaPolygon p, q;
    EXPECT_EQ(empty.indexOf(&p), -1);
    std::vector<RaPolygon*> two{&p, &q};
    RaElementSearchIndexer<RaPolygon> search(two);
    EXPECT_EQ(search.indexOf(&q), 1);

    RaElementMapIndexer<RaPolygon> map;
    EXPECT_EQ(map.indexOf(&p), -1);
    map.elementMoved(&p, 4);
    EXPECT_EQ(map.indexOf(&p), 4);
    map.elementRemoved(&p);
    EXPECT_EQ(map.indexOf(&p), -1);
    map.elementRemoved(&p);  // absent: nothing
}

TEST(RaElementIndexerTest, RemovalsKeepTheMapRight)
{
    Fixture f(5);
    RaPolygon* last = f.model.polygons[4];
    RaPolygon* removed = f.model.polygons[2];
    f.model.removePolygon(1, 2, f.indexer);
    EXPECT_EQ(f.indexer.calls, (std::vector<std::string>{"removed", "moved 2"}));
    EXPECT_EQ(f.indexer.indexOf(last), 2);
    EXPECT_EQ(f.indexer.indexOf(removed), -1);
    EXPECT_EQ(f.model.polygons[2], last);
    EXPECT_EQ(f.model.polygons.size(), 4u);

    // The vector's last element: removed, nothing moves.
    f.indexer.calls.clear();
    const int at = 3;  // the body's list position of the vector's last polygon
    ASSERT_EQ(f.model.bodies[1]->polygons[at], f.model.polygons[3]);
    f.model.removePolygon(1, at, f.indexer);
    EXPECT_EQ(f.indexer.calls, std::vector<std::string>{"removed"});

    // Many removals in a row stay consistent with the vector.
    while (f.model.bodies[1]->polygons.count > 0)
        f.model.removePolygon(1, 0, f.indexer);
    EXPECT_TRUE(f.model.polygons.empty());
}

TEST(RaElementIndexerTest, AnElementTheIndexerCannotPlaceIsLeftAlone)
{
    Fixture f(3);
    RaElementMapIndexer<RaPolygon> stranger;  // knows nothing
    f.model.removePolygon(1, 1, stranger);
    EXPECT_EQ(f.model.polygons.size(), 3u);
    EXPECT_EQ(f.model.bodies[1]->polygons.count, 3);
    // Positions and bodies outside the model do nothing either.
    f.model.removePolygon(1, 3);
    f.model.removePolygon(1, -1);
    f.model.removePolygon(7, 0);
    f.model.removeTexturedPolygon(1, 0);
    EXPECT_EQ(f.model.polygons.size(), 3u);
}

}  // namespace
