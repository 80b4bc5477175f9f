/*
 * Checks how an animation splits its model's body tree into characters, and how queries, hiding
 * calls and freedom checks follow from that split. The fixture binds one small model, mapping and
 * motion to anim, and the tests ask their questions, some after swapping a binding, adding a body
 * or attaching child animations. A character starts at the topmost driven body of a branch, or at
 * its top-level body when nothing in the branch is driven. Results arrive in lists that ids()
 * reads and empties.
 */
#include "animgraphics/RagAnim.h"

#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/tests/RagAnimTestSupport.h"

using RagTest::modelWithBodies;
using RagTest::motionWithFrames;
using RagTest::sixDofMap;

namespace {

// A node's data points at the stored body pointer, hence the double indirection. Emptying the list
// afterwards lets a test hand it to the next query and see that query's bodies alone.
std::vector<int> ids(RtList<RagBody*>& list)
{
    std::vector<int> out;
    for (RtDLListNode* n = list.firstNode(); n; n = n->next)
        out.push_back((*static_cast<RagBody**>(n->data))->id());
    list.deleteAll();
    return out;
}

// Body 0 with A (1, driven) and B (2, mapped but undriven); C (3) under B,
// D (4, driven) under C, E (5) under D.
class Characters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Parents go in before children, because each addChildBody looks its parent up by id. The
        // 0 for body 2 gives it a map that drives nothing, while body 4 takes variables 7-12.
        model = modelWithBodies({1, 2});
        model->addChildBody(model->body(2), 3);
        model->addChildBody(model->body(3), 4);
        model->addChildBody(model->body(4), 5);
        mapping.addBodyMap(sixDofMap(1, 1));
        mapping.addBodyMap(sixDofMap(2, 0));
        mapping.addBodyMap(sixDofMap(4, 7));
        motion = motionWithFrames({1}, 12);
        anim.setModel(model.get());
        anim.setMapping(&mapping);
        anim.setMotion(motion.get());
    }

    RagBody* body(int id) { return model->body(id); }

    // anim is declared last and so destroyed first, while the objects it was given by pointer
    // still exist.
    std::unique_ptr<RagModel> model;
    RaMapping mapping;
    std::unique_ptr<RaMotion> motion;
    RagAnim anim;
};

} // namespace

TEST_F(Characters, RootsWithAndWithoutTheMapping)
{
    RtList<RagBody*> list;
    // The search stops at driven A, and goes past undriven B and unmapped C to D. E lies below a
    // root already, so the result is 1, 4.
    anim.mappedRoots(list);
    EXPECT_EQ(ids(list), (std::vector<int>{1, 4}));
    anim.characterRoots(list, false);
    EXPECT_EQ(ids(list), (std::vector<int>{1, 4}));
    EXPECT_EQ(anim.mappedRootCount(), 2);

    anim.setMapping(nullptr);
    anim.characterRoots(list, false);
    EXPECT_EQ(ids(list), (std::vector<int>{1, 2}));
    anim.mappedRoots(list);
    EXPECT_TRUE(ids(list).empty());
    EXPECT_EQ(anim.mappedRootCount(), 0);
}

TEST_F(Characters, UndrivenSubtreeIsItsOwnCharacter)
{
    // Nothing in B's branch is driven by this mapping, so B itself becomes the root. With the full
    // mapping, D further down takes that place.
    RaMapping onlyA;
    onlyA.addBodyMap(sixDofMap(1, 1));
    anim.setMapping(&onlyA);
    RtList<RagBody*> list;
    anim.characterRoots(list, false);
    EXPECT_EQ(ids(list), (std::vector<int>{1, 2}));
}

TEST_F(Characters, HiddenBodiesArePassedOverWithSkipHidden)
{
    model->addChildBody(body(1), 6);
    mapping.addBodyMap(sixDofMap(6, 13));
    // The lookup of maps by id is built when a mapping is set, so a map added later for body 6
    // needs the mapping bound again, and the new body needs an entry.
    anim.setMapping(&mapping);
    anim.rebuildBodyDataKeeping();
    anim.hideBody(1);
    RtList<RagBody*> list;
    // Hidden body 1 is passed over and the search goes on below it to driven body 6. With false,
    // hiding has no effect on the roots.
    anim.characterRoots(list, true);
    EXPECT_EQ(ids(list), (std::vector<int>{6, 4}));
    anim.characterRoots(list, false);
    EXPECT_EQ(ids(list), (std::vector<int>{1, 4}));
}

TEST_F(Characters, RootOfABody)
{
    EXPECT_EQ(anim.characterRootOf(body(4)), body(4));
    EXPECT_EQ(anim.characterRootOf(body(5)), body(4));
    EXPECT_EQ(anim.characterRootOf(body(1)), body(1));
    EXPECT_EQ(anim.characterRootOf(body(0)), nullptr);
    // C lies above D: no root of either kind covers it.
    EXPECT_EQ(anim.characterRootOf(body(3)), nullptr);
    EXPECT_EQ(anim.mappedRootOf(body(5)), body(4));
    RagBody* first = nullptr;
    anim.firstCharacterRoot(first);
    EXPECT_EQ(first, body(1));
}

TEST_F(Characters, BodyLists)
{
    RtList<RagBody*> list;
    RagAnim::bodyAndAncestors(list, &anim, body(5));
    EXPECT_EQ(ids(list), (std::vector<int>{5, 4, 3, 2}));
    RagAnim::bodyAndAncestors(list, &anim, body(0));
    EXPECT_TRUE(ids(list).empty());
    RagAnim::descendantsOf(list, &anim, body(2));
    EXPECT_EQ(ids(list), (std::vector<int>{3, 4, 5}));
    anim.bodyAndDescendants(list, body(2));
    EXPECT_EQ(ids(list), (std::vector<int>{2, 3, 4, 5}));
    // The argument may be any body of the character: 5 leads to root 4, then the root's
    // descendants are listed before the root itself. mappedRootSubtree below puts the root first.
    anim.characterBodies(list, 5);
    EXPECT_EQ(ids(list), (std::vector<int>{5, 4}));
    // C has no character root: its own descendants, then C.
    anim.characterBodies(list, 3);
    EXPECT_EQ(ids(list), (std::vector<int>{4, 5, 3}));
    anim.characterBodies(list, 99);
    EXPECT_TRUE(ids(list).empty());
    anim.mappedRootSubtree(list, body(5));
    EXPECT_EQ(ids(list), (std::vector<int>{4, 5}));
    anim.mappedRootSubtree(list, body(3));
    EXPECT_TRUE(ids(list).empty());
}

TEST_F(Characters, HideAndShowGroupsRestoreEveryBody)
{
    anim.hideCharacter(5);
    EXPECT_TRUE(anim.isBodyHidden(4));
    EXPECT_TRUE(anim.isBodyHidden(5));
    EXPECT_FALSE(anim.isBodyHidden(3));
    EXPECT_FALSE(anim.allBodiesHidden);
    anim.showCharacter(5);
    EXPECT_EQ(anim.hiddenBodyCount(), 0);

    anim.hideBodySubtree(2);
    EXPECT_EQ(anim.hiddenBodyCount(), 4);
    anim.hideBodySubtree(0);
    EXPECT_TRUE(anim.allBodiesHidden);
    anim.showBodySubtree(0);
    EXPECT_EQ(anim.hiddenBodyCount(), 0);
    EXPECT_FALSE(anim.allBodiesHidden);

    anim.hideBodyChain(4);
    for (int id : {2, 3, 4})
        EXPECT_TRUE(anim.isBodyHidden(id)) << id;
    EXPECT_EQ(anim.hiddenBodyCount(), 3);
}

TEST_F(Characters, HideSelectedGroups)
{
    anim.markBodySelected(3);
    // The selected body itself stays visible; what gets hidden is everything below it.
    anim.hideSelectedSubtrees();
    EXPECT_FALSE(anim.isBodyHidden(3));
    EXPECT_TRUE(anim.isBodyHidden(4));
    EXPECT_TRUE(anim.isBodyHidden(5));
    anim.showAllBodies(false);

    RagAnim child;
    auto childModel = modelWithBodies({1});
    child.setModel(childModel.get());
    child.setMapping(&mapping);
    anim.addChild(&child);
    child.markBodySelected(1);
    anim.unmarkBodySelected(3);
    anim.markBodySelected(5);
    // Selected body 5 is widened to its mapped root 4, which hides 4 and 5, and the same is done
    // in child animations. The count of 2 leaves out the child's hidden body.
    anim.hideSelectedMappedSubtrees();
    EXPECT_EQ(anim.hiddenBodyCount(), 2);
    EXPECT_TRUE(child.isBodyHidden(1));

    RtDArray<RagBody*> selected;
    anim.selectedBodies(selected);
    ASSERT_EQ(selected.count, 1);
    EXPECT_EQ(selected[0], body(5));
    anim.removeChild(&child);
}

TEST_F(Characters, TreePairsListChildrenAfterParents)
{
    RagAnim child, bare;
    auto childModel = modelWithBodies({1, 2});
    child.setModel(childModel.get());
    child.setMapping(&mapping);
    bare.setModel(childModel.get());
    anim.addChild(&child);
    anim.addChild(&bare);

    RtList<RagBody*> bodies;
    RtList<RagAnim*> anims;
    // The two lists run in parallel, parents first: 1 and 4 from anim, 1 and 2 from child.
    // Undriven body 2 counts in child because nothing below it is driven; bare has no mapping and
    // adds no pair.
    anim.treeRootPairs(bodies, anims);
    EXPECT_EQ(anims.length(), 4);
    EXPECT_EQ(*anims.at(2), &child);
    EXPECT_EQ(ids(bodies), (std::vector<int>{1, 4, 1, 2}));
    anims.deleteAll();
    EXPECT_EQ(anim.treeRootPairCount(), 4);
    // The unmapped animation counts its top-level bodies too.
    EXPECT_EQ(anim.treeTopBodyPairCount(), 6);

    RagAnim* found = nullptr;
    RagBody* root = nullptr;
    anim.findCharacterRoot(found, root);
    EXPECT_EQ(found, &anim);
    EXPECT_EQ(root, body(1));
    EXPECT_TRUE(anim.hasCharacters());
    anim.removeChild(&child);
    anim.removeChild(&bare);

    RagAnim empty;
    // found and root still hold the earlier hits here, so this shows that a search without a
    // result overwrites both with null.
    empty.findCharacterRoot(found, root);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(root, nullptr);
    EXPECT_FALSE(empty.hasCharacters());
}

TEST_F(Characters, RootFreedom)
{
    // D's map drives all six; A's too.
    EXPECT_TRUE(anim.rootIsFree(body(5)));
    EXPECT_TRUE(anim.rootHasFreeTranslation(body(5)));
    EXPECT_FALSE(anim.rootHasFreeTranslation(body(3)));
    EXPECT_TRUE(anim.anyRootIsFree());
    EXPECT_TRUE(anim.treeAnyRootIsFree());

    RaMapping translateOnly;
    RtList<int> codes, vars;
    for (int k = 1; k <= 3; ++k) {
        codes.append(k);
        vars.append(k);
    }
    translateOnly.addBodyMap(RaUnlockedBodyMap(1, codes, vars));
    codes.deleteAll();
    vars.deleteAll();
    anim.setMapping(&translateOnly);
    EXPECT_TRUE(anim.rootHasFreeTranslation(body(1)));
    EXPECT_FALSE(anim.rootIsFree(body(1)));
    EXPECT_TRUE(anim.anyRootHasFreeTranslation());
    EXPECT_FALSE(anim.anyRootIsFree());
    EXPECT_TRUE(anim.treeAnyRootHasFreeTranslation());

    // Without a motion the plain query still answers from the mapping alone, while the IfAnimated
    // form and the queries over several roots also require a motion.
    anim.setMotion(nullptr);
    EXPECT_FALSE(anim.rootHasFreeTranslationIfAnimated(body(1)));
    EXPECT_TRUE(anim.rootHasFreeTranslation(body(1)));
    EXPECT_FALSE(anim.anyRootHasFreeTranslation());
    EXPECT_FALSE(anim.treeAnyRootHasFreeTranslation());
}
