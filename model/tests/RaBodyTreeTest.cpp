/*
 * Checks how a body tree is built from flat slots whose nodes know only their parent's id. Nodes
 * supplies hand-made input, the tree copies and links it, and childIds reads the links back for
 * comparison. The later tests fill the tree from a model and from model text instead, then compare
 * printed output and the state left by failed reads. Errors arrive through the global status,
 * which chain() returns as messages, so a test clears that status before it expects a new set.
 */
#include "model/RaBodyTree.h"

#include <gtest/gtest.h>

#include <sstream>

#include "model/RaModel.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;

class RaBodyTreeTest : public RaTest::StatusTest {};

// Nodes by slot, owned by the fixture array; parent -2 leaves the slot empty.
class Nodes {
public:
    // The slot index doubles as the body id and as the number in the name: {-1, 0, -2, 1} makes
    // bodies 0, 1 and 3, with 3 under 1.
    explicit Nodes(const std::vector<int>& parents)
    {
        // Filling with null first leaves skipped slots null, which the destructor can delete
        // without effect.
        array.resizeFill(int(parents.size()), nullptr);
        for (size_t i = 0; i < parents.size(); ++i) {
            if (parents[i] == -2)
                continue;
            RaBodyObj* n = new RaBodyObj;
            n->setId(int(i));
            n->setParentId(parents[i]);
            n->setName(RtStr(("b" + std::to_string(i)).c_str()));
            array[int(i)] = n;
        }
    }
    ~Nodes()
    {
        for (int i = 0; i < array.count; ++i)
            delete array[i];
    }
    RtDArray<RaBodyObj*> array;
};

// Ids come out in child list order, so comparisons check the order of linking as well as the set
// of children.
std::vector<int> childIds(const RaBodyObj* n)
{
    std::vector<int> ids;
    for (int i = 0; i < n->numChildren(); ++i)
        ids.push_back(n->child(i)->id());
    return ids;
}

TEST_F(RaBodyTreeTest, LinksCopiesByParentIdInAscendingOrder)
{
    // Six slots but five bodies, as slot 4 is empty. Bodies 1 and 2 go under 0, and 3 and 5 under
    // 1.
    Nodes given({-1, 0, 0, 1, -2, 1});
    RaBodyTree tree(given.array);
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(tree.nodes.count, 6);
    EXPECT_EQ(tree.numBodies, 5);
    EXPECT_EQ(tree.nodes[4], nullptr);
    EXPECT_EQ(childIds(tree.nodes[0]), (std::vector<int>{1, 2}));
    EXPECT_EQ(childIds(tree.nodes[1]), (std::vector<int>{3, 5}));
    EXPECT_EQ(tree.nodes[3]->parent(), tree.nodes[1]);
    EXPECT_EQ(tree.nodes[0]->parent(), nullptr);
    // Copies: the caller's nodes stay unlinked.
    EXPECT_NE(tree.nodes[1], given.array[1]);
    EXPECT_EQ(given.array[1]->numChildren(), 0);
    EXPECT_EQ(given.array[3]->parent(), nullptr);

    // Setting again replaces everything.
    Nodes other({-1, 0});
    tree.set(other.array);
    EXPECT_EQ(tree.nodes.count, 2);
    EXPECT_EQ(tree.numBodies, 2);
    EXPECT_EQ(childIds(tree.nodes[0]), (std::vector<int>{1}));
}

TEST_F(RaBodyTreeTest, TheSpecSlotsZeroOneAndThree)
{
    Nodes given({-1, 0, -2, 1});
    RaBodyTree tree(given.array);
    EXPECT_EQ(tree.numBodies, 3);
    EXPECT_EQ(childIds(tree.nodes[0]), (std::vector<int>{1}));
    EXPECT_EQ(childIds(tree.nodes[1]), (std::vector<int>{3}));
}

TEST_F(RaBodyTreeTest, BadParentsEmptyTheTree)
{
    struct Case {
        std::vector<int> parents;
        const char* message;
    };
    // Parent -1 is accepted in slot 0 but refused for body 2. A parent id may also miss by lying
    // past the last slot, as 5 does, or by naming an empty slot. In the circle of 2 and 3 the
    // message names the lower child id.
    const Case cases[] = {
        {{-1, 0, -1}, "Body 2 has an invalid parent id."},
        {{-1, 5, 0}, "Could not find parent body 5 for child body 1."},
        {{-1, 0, -2, 2}, "Could not find parent body 2 for child body 3."},
        {{-2, 0}, "Could not find parent body 0 for child body 1."},
        // Circles of parents are refused like missing parents.
        {{-1, 1}, "Could not find parent body 1 for child body 1."},
        {{-1, 0, 3, 2}, "Could not find parent body 3 for child body 2."},
        {{-1, 4, 0, 1, 3}, "Could not find parent body 4 for child body 1."},
    };
    for (const Case& c : cases) {
        // Without this the messages of the previous case would still be in the chain.
        RtGlobalStatus.clear();
        Nodes given(c.parents);
        RaBodyTree tree(given.array);
        EXPECT_EQ(chain(), std::vector<std::string>{c.message}) << c.message;
        EXPECT_EQ(tree.nodes.count, 0) << c.message;
        // The count stays from before the link step.
        EXPECT_GT(tree.numBodies, 0) << c.message;
    }
}

TEST_F(RaBodyTreeTest, AOneSlotTreeIsNotLinked)
{
    // Parent 7 does not exist, yet a single slot raises no error because no parent is looked up.
    Nodes given({7});
    RaBodyTree tree(given.array);
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(tree.numBodies, 1);
    // Clearing drops the nodes but leaves numBodies at 1, so the count alone does not tell whether
    // the tree is empty.
    tree.clear();
    EXPECT_EQ(tree.nodes.count, 0);
    EXPECT_EQ(tree.numBodies, 1);
}

TEST_F(RaBodyTreeTest, FillsFromAModelAndPrints)
{
    RaModel model;
    model.addReferenceBody();
    RtCoordSystem m(1.0f);
    // Element (3, 2) is the Z part of the translation, used as a marker that the matrix was
    // copied.
    m(3, 2) = 5.0f;
    model.addBody(1, 0, "Root", RtCoordSystem(1.0f));
    model.addBody(4, 1, "Arm", m);
    RaBodyTree tree;
    model.fillBodyTree(tree);
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(tree.nodes.count, model.bodies.count);
    EXPECT_EQ(tree.numBodies, 3);
    EXPECT_EQ(std::string(tree.nodes[4]->name().c_str()), "Arm");
    EXPECT_EQ(tree.nodes[4]->matrix()(3, 2), 5.0f);
    EXPECT_EQ(childIds(tree.nodes[1]), (std::vector<int>{4}));

    std::ostringstream printed;
    tree.print(printed);
    std::ostringstream expected;
    // Printing is the nodes' own output in slot order, with nothing for the unused ids 2 and 3.
    for (int id : {0, 1, 4})
        expected << *tree.nodes[id];
    EXPECT_EQ(printed.str(), expected.str());
}

TEST_F(RaBodyTreeTest, ReadsAndLoadsModelFiles)
{
    RaBodyTree tree;
    tree.loadModel(RT_TEST_DATA_DIR "/v1-sample.mdl");
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(tree.nodes.count, 3);
    EXPECT_EQ(std::string(tree.nodes[2]->name().c_str()), "CameraPose");
    EXPECT_EQ(tree.nodes[2]->parent(), tree.nodes[1]);

    // A failed read leaves the tree as it was.
    tree.loadModel("/nonexistent/model.mdl");
    EXPECT_EQ(chain(), (std::vector<std::string>{"File does not exist.",
                                                 "Unable to open \"/nonexistent/model.mdl\"."}));
    EXPECT_EQ(tree.nodes.count, 3);
    RtGlobalStatus.clear();
    // The header is accepted here and the unknown record Q fails, so the old nodes must outlive an
    // error raised in the middle of reading.
    std::istringstream bad("Ryn Graphic Model File\nv1.30\nQ\n");
    tree.readModel(bad);
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_EQ(tree.nodes.count, 3);

    RtGlobalStatus.clear();
    std::istringstream one("Ryn Graphic Model File\nv1.30\n   X\n Only\n 3\n ReferenceSystemZero\n 0\n"
                           " 1 0 0\n 0 1 0\n 0 0 1\n 0 0 0\n");
    tree.readModel(one);
    EXPECT_TRUE(chain().empty());
    // The one record has id 3, which needs slots 0 to 3. The reference body in slot 0 brings the
    // number of bodies to 2.
    ASSERT_EQ(tree.nodes.count, 4);
    EXPECT_EQ(tree.numBodies, 2);
    EXPECT_EQ(childIds(tree.nodes[0]), (std::vector<int>{3}));
}

}  // namespace
