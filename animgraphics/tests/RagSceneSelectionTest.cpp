/*
 * Checks that the scene's ordered selection list, the selected and current marks of the
 * animations, and the scene's current body stay in step. Two animations with equal body trees hang
 * under one scene, so a result is right only when animation and body id both fit. The tests drive
 * selectBody with mode 0 to replace, 1 to toggle, 2 to add the path from the current body and 3 to
 * make a body current again, then compare the list in order.
 */
#include "animgraphics/RagScene.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/tests/RagAnimTestSupport.h"

namespace {

class Scene : public RagScene
{
public:
    void toolkitDraw(RgGLConfig*, RagSceneOverlayCallback, void*) override {}
};

// Body tree of both models: 1 under the root with the children 2, 4 and 5;
// 3 under 2; 6 under the root.
std::unique_ptr<RagModel> treeModel()
{
    std::unique_ptr<RagModel> m = RagTest::modelWithBodies({1, 6});
    m->addChildBody(m->body(1), 2);
    m->addChildBody(m->body(2), 3);
    m->addChildBody(m->body(1), 4);
    m->addChildBody(m->body(1), 5);
    return m;
}

// False keeps a body out. The animation is ignored, so 4 is refused in both.
bool refuseFour(RagScene*, RagAnim*, int32_t bodyId, void*)
{
    return bodyId != 4;
}

class RagSceneSelection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two models mean that equal ids in a and b are different body objects; calls taking a
        // body pointer need the one from that animation's own model.
        modelA = treeModel();
        modelB = treeModel();
        a.setModel(modelA.get());
        b.setModel(modelB.get());
        scene.addChild(&a);
        scene.addChild(&b);
    }
    void TearDown() override
    {
        scene.removeChild(&b);
        scene.removeChild(&a);
    }

    // The selection as (animation, body id) pairs, in order.
    std::vector<std::pair<RagAnim*, int>> selected() const
    {
        std::vector<std::pair<RagAnim*, int>> out;
        for (int i = 0; i < scene.selection.count; ++i)
            out.push_back({scene.selection.data[i].anim, scene.selection.data[i].body->id()});
        return out;
    }
    // A failed ASSERT leaves just this helper, not the calling test. The null check must come
    // before id() is called.
    void expectCurrent(RagAnim* anim, int id)
    {
        ASSERT_EQ(scene.currentAnim(), anim);
        ASSERT_NE(scene.currentBody(), nullptr);
        EXPECT_EQ(scene.currentBody()->id(), id);
        EXPECT_TRUE(anim->isCurrentBody(id));
    }
    void expectNoCurrent()
    {
        EXPECT_FALSE(scene.hasCurrentBody());
        EXPECT_EQ(scene.currentBody(), nullptr);
        EXPECT_EQ(a.currentBody(), nullptr);
        EXPECT_EQ(b.currentBody(), nullptr);
    }

    // Members are destroyed in reverse order: the scene, then b and a, and the models last, so the
    // animations do not outlive the models they point to.
    std::unique_ptr<RagModel> modelA, modelB;
    RagAnim a, b;
    Scene scene;
};

typedef std::vector<std::pair<RagAnim*, int>> Pairs;

} // namespace

TEST_F(RagSceneSelection, ToggleOnTheOnlySelectedBodyLeavesNothing)
{
    scene.selectBody(&a, 3, 0);
    expectCurrent(&a, 3);
    EXPECT_TRUE(a.isBodySelected(3));
    scene.selectBody(&a, 3, 1);
    EXPECT_FALSE(scene.hasSelection());
    EXPECT_FALSE(a.isBodySelected(3));
    expectNoCurrent();

    // Toggling another body adds it and makes it current.
    scene.selectBody(&a, 2, 0);
    scene.selectBody(&b, 4, 1);
    EXPECT_EQ(selected(), (Pairs{{&a, 2}, {&b, 4}}));
    expectCurrent(&b, 4);
    EXPECT_FALSE(a.isCurrentBody(2));
    // Mode 0 starts over.
    scene.selectBody(&a, 5, 0);
    EXPECT_EQ(selected(), (Pairs{{&a, 5}}));
    EXPECT_FALSE(b.isBodySelected(4));
    expectCurrent(&a, 5);
}

TEST_F(RagSceneSelection, PathModeSelectsTheChainBetweenTwoBodies)
{
    scene.selectBody(&a, 1, 0);
    scene.selectBody(&a, 3, 2);
    EXPECT_EQ(selected(), (Pairs{{&a, 1}, {&a, 2}, {&a, 3}}));
    expectCurrent(&a, 3);
    EXPECT_FALSE(a.isCurrentBody(1));

    // Up to the common ancestor and down again; selected ones stay once.
    scene.selectBody(&a, 4, 2);
    // From the current 3 the path is 3, 2, 1, 4. The first three are already listed and keep their
    // places, so 4 alone is appended.
    EXPECT_EQ(selected(), (Pairs{{&a, 1}, {&a, 2}, {&a, 3}, {&a, 4}}));
    expectCurrent(&a, 4);

    // Between two animations both whole chains.
    scene.selectBody(&a, 3, 0);
    // The chain of a is walked up from 3 to 1, then that of b down from 1 to 2.
    scene.selectBody(&b, 2, 2);
    EXPECT_EQ(selected(), (Pairs{{&a, 3}, {&a, 2}, {&a, 1}, {&b, 1}, {&b, 2}}));
    expectCurrent(&b, 2);
    EXPECT_FALSE(a.isCurrentBody(3));
}

TEST_F(RagSceneSelection, HierarchyPaths)
{
    // A path holds both ends and runs up to the nearest common ancestor, listed once, then down: 3
    // to 5 climbs 3, 2, 1 and descends to 5.
    const struct {
        int from, to;
        std::vector<int> path;
    } cases[] = {
        {3, 3, {3}},    {3, 1, {3, 2, 1}}, {1, 3, {1, 2, 3}}, {3, 5, {3, 2, 1, 5}},
        {6, 3, {6, 1, 2, 3}},  // no common ancestor below the root
        {0, 2, {1, 2}},        // the root's own chain is empty
    };
    for (const auto& c : cases) {
        RtDArray<RagAnimBody_t> path;
        scene.hierarchyPath(path, &a, modelA->body(c.from), &a, modelA->body(c.to));
        std::vector<int> ids;
        for (int i = 0; i < path.count; ++i) {
            EXPECT_EQ(path[i].anim, &a);
            ids.push_back(path[i].body->id());
        }
        EXPECT_EQ(ids, c.path) << c.from << " to " << c.to;
    }
}

TEST_F(RagSceneSelection, DeselectingTheCurrentBodyMakesTheLatestRemainingOneCurrent)
{
    // The order of selecting decides who follows: of a's 2, b's 5 and a's 6, removing 6 leaves b's
    // 5 last, and removing that leaves a's 2.
    scene.selectBody(&a, 2, 0);
    scene.selectBody(&b, 5, 1);
    scene.selectBody(&a, 6, 1);
    expectCurrent(&a, 6);
    scene.deselectBody(&a, modelA->body(6));
    expectCurrent(&b, 5);
    scene.deselectBody(&a, modelA->body(1));  // not selected: nothing
    EXPECT_EQ(selected(), (Pairs{{&a, 2}, {&b, 5}}));
    scene.deselectBody(&b, modelB->body(5));
    expectCurrent(&a, 2);
    scene.deselectBody(&a, modelA->body(2));
    EXPECT_FALSE(scene.hasSelection());
    expectNoCurrent();
}

TEST_F(RagSceneSelection, DeselectingAnAnimationTreeDropsItsBodiesAndDescendants)
{
    std::unique_ptr<RagModel> modelC = treeModel();
    // Declared after its model, c is destroyed before it; removeBodyChild below detaches it from a
    // while both still exist.
    RagAnim c;
    c.setModel(modelC.get());
    a.addBodyChild(2, &c);
    scene.selectBody(&b, 1, 0);
    scene.selectBody(&a, 3, 1);
    scene.selectBody(&c, 4, 1);
    expectCurrent(&c, 4);

    // With false, a's own bodies go, while those of c, attached at a's body 2, stay.
    scene.deselectAnimTree(&a, false);
    EXPECT_EQ(selected(), (Pairs{{&b, 1}, {&c, 4}}));
    expectCurrent(&c, 4);
    scene.selectBody(&a, 3, 1);
    // The list is now b's 1, c's 4, a's 3. This call takes descendants too, so the last two both
    // go.
    scene.deselectAnim(&a);
    EXPECT_EQ(selected(), (Pairs{{&b, 1}}));
    EXPECT_FALSE(c.isBodySelected(4));
    expectCurrent(&b, 1);

    // Removing a child animation takes its bodies out first.
    scene.selectBody(&c, 5, 1);
    a.removeBodyChild(2, &c);
    EXPECT_EQ(selected(), (Pairs{{&b, 1}}));
    expectCurrent(&b, 1);

    scene.selectBody(&a, 1, 1);
    scene.deselectAllOfAnim(&a);
    EXPECT_EQ(selected(), (Pairs{{&b, 1}}));
    expectCurrent(&b, 1);
}

TEST_F(RagSceneSelection, ClearUnmarksAndDropForgets)
{
    scene.selectBody(&a, 2, 0);
    scene.selectBody(&b, 3, 1);
    scene.clearSelection();
    EXPECT_FALSE(scene.hasSelection());
    EXPECT_FALSE(a.isBodySelected(2));
    EXPECT_FALSE(b.isBodySelected(3));
    expectNoCurrent();

    scene.selectBody(&a, 2, 0);
    // Dropping empties the scene's list and current body but leaves the mark in a, so the marks
    // have to be taken off by hand below.
    scene.dropSelection();
    EXPECT_FALSE(scene.hasSelection());
    EXPECT_FALSE(scene.hasCurrentBody());
    EXPECT_TRUE(a.isBodySelected(2));
    a.unmarkBodySelected(2);
    a.clearCurrentBody();
}

TEST_F(RagSceneSelection, RelativeMoves)
{
    // Direction 0 goes to the parent, 1 to the first child, 2 and 3 to the previous and next
    // sibling with wrap-around (5 on to 2, 2 back to 5), 4 to the topmost ancestor below the root,
    // and 5 down the first children to the end. The unknown 9 does nothing. Body 1 has no sibling
    // moves although 6 also hangs under the root.
    const struct {
        int from, direction;
        bool moves;
        int to;
    } cases[] = {
        {2, 0, true, 1},  {1, 0, false, 1}, {1, 1, true, 2},  {3, 1, false, 3}, {2, 3, true, 4},
        {5, 3, true, 2},  {2, 2, true, 5},  {4, 2, true, 2},  {1, 2, false, 1}, {1, 3, false, 1},
        {3, 4, true, 1},  {1, 5, true, 3},  {3, 5, false, 3}, {2, 9, false, 2},
    };
    for (const auto& c : cases) {
        scene.selectBody(&a, c.from, 0);
        // The extra body of b shows that a successful move replaces the whole selection.
        scene.selectBody(&b, 6, 1);
        scene.selectBody(&a, c.from, 3);  // current again, selection kept
        EXPECT_EQ(scene.selectRelative(c.direction), c.moves) << c.from << " dir " << c.direction;
        expectCurrent(&a, c.to);
        if (c.moves) {
            EXPECT_EQ(selected(), (Pairs{{&a, c.to}})) << c.from << " dir " << c.direction;
        }
    }
    scene.clearSelection();
    EXPECT_FALSE(scene.selectRelative(1));
}

TEST_F(RagSceneSelection, TheFilterKeepsBodiesOut)
{
    int data = 0;
    scene.selectionFilter = refuseFour;
    scene.selectionFilterData = &data;
    EXPECT_FALSE(scene.acceptsBody(&a, 4));
    EXPECT_TRUE(scene.acceptsBody(&a, 5));
    scene.selectBody(&a, 5, 0);
    // Mode 0 would start over, but a refused body leaves the old selection and current body as
    // they were.
    scene.selectBody(&a, 4, 0);
    EXPECT_EQ(selected(), (Pairs{{&a, 5}}));
    expectCurrent(&a, 5);
    scene.selectionFilter = nullptr;
}

TEST_F(RagSceneSelection, SetSelectionEndsWithTheGivenBodyCurrent)
{
    RagAnimBodyMap none;
    scene.selectBody(&b, 1, 0);
    // Even with an empty map the given body ends up selected, and b's earlier selection is gone.
    scene.setSelection(none, &a, modelA->body(3));
    EXPECT_EQ(selected(), (Pairs{{&a, 3}}));
    expectCurrent(&a, 3);

    RagAnimBodyMap some;
    some[&a].insert(modelA->body(2));
    some[&a].insert(modelA->body(3));
    some[&b].insert(modelB->body(6));
    scene.setSelection(some, &a, modelA->body(3));
    // Body 3 of a is in the map and also the given body, yet it is listed once and last. The order
    // of the other two is not checked.
    ASSERT_EQ(scene.selection.count, 3);
    EXPECT_EQ(scene.selection[2].anim, &a);
    EXPECT_EQ(scene.selection[2].body, modelA->body(3));
    expectCurrent(&a, 3);
    EXPECT_TRUE(b.isBodySelected(6));
    EXPECT_FALSE(b.isCurrentBody(6));

    RagAnimBodyMap grouped;
    scene.selectionByAnim(grouped);
    EXPECT_EQ(grouped, some);
    RtDArray<RagAnimBody_t> copy;
    scene.copySelection(copy);
    EXPECT_EQ(copy.count, 3);
}

TEST_F(RagSceneSelection, HidingAndShowingTheSelectedBodies)
{
    scene.selectBody(&a, 2, 0);
    scene.selectBody(&b, 6, 1);
    scene.hideSelected();
    EXPECT_TRUE(a.isBodyHidden(2));
    EXPECT_TRUE(b.isBodyHidden(6));
    // Hiding marks single bodies: 3 hangs under the hidden 2 but is not marked itself.
    EXPECT_FALSE(a.isBodyHidden(3));
    scene.showSelected();
    EXPECT_FALSE(a.isBodyHidden(2));

    scene.hideSelectedWithDescendants();
    EXPECT_TRUE(a.isBodyHidden(3));
    scene.showSelectedWithDescendants();
    EXPECT_FALSE(a.isBodyHidden(3));

    // The ancestors of 3 are 2 and 1; body 4, a sibling of 2, is not on that chain.
    scene.selectBody(&a, 3, 0);
    scene.hideSelectedWithAncestors();
    EXPECT_TRUE(a.isBodyHidden(2));
    EXPECT_TRUE(a.isBodyHidden(1));
    EXPECT_FALSE(a.isBodyHidden(4));
    a.showAllBodies(false);

    scene.hideAllButCurrent();
    EXPECT_FALSE(a.isBodyHidden(3));
    EXPECT_TRUE(a.isBodyHidden(6));
    a.showAllBodies(false);

    // Body 5 is not selected: these two calls go by the animation and id they are given.
    scene.hideChildBody(&a, 5);
    EXPECT_TRUE(a.isBodyHidden(5));
    scene.showChildBody(&a, 5);
    EXPECT_FALSE(a.isBodyHidden(5));
}
