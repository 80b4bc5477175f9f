/*
 * Builds red-black trees of int pointers, then checks them both through the lookup and iteration
 * calls and by walking the raw nodes. The recursive walk returns the black height and passes the
 * plain height back through a pointer, so one pass covers the balance rules and gives a number to
 * bound. A second helper drains an iterator into a vector for comparison with sorted input. The
 * trees hold addresses, not ints, so the arrays and vectors must stay in place while a tree uses
 * them; the tests that allocate items hand them to a logging destroy callback.
 */
#include "base/RtRedBlackTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Orders by comparison rather than by subtracting, since a - b can overflow for ints that lie far
// apart.
int compareInts(const void* key, const void* item)
{
    int a = *static_cast<const int*>(key);
    int b = *static_cast<const int*>(item);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Checks order, colours, black height and parent links; returns the black
// height of the subtree and stores its height.
int checkSubtree(const RtRedBlackTreeNode* n, const RtRedBlackTreeNode* parent, int* height)
{
    // A missing child counts as a black leaf of height 0. A lone black node therefore returns 2
    // and a lone red one 1.
    if (n == nullptr) {
        *height = 0;
        return 1;
    }
    EXPECT_EQ(n->parent, parent);
    if (n->red) {
        EXPECT_FALSE(n->lesser != nullptr && n->lesser->red) << "red-red";
        EXPECT_FALSE(n->greater != nullptr && n->greater->red) << "red-red";
    }
    // Only direct children are compared here. A value misplaced deeper down shows up when the
    // collected sequence is compared with the sorted one.
    if (n->lesser != nullptr) {
        EXPECT_LT(compareInts(n->lesser->item, n->item), 0);
    }
    if (n->greater != nullptr) {
        EXPECT_GT(compareInts(n->greater->item, n->item), 0);
    }
    int hl = 0, hg = 0;
    int bl = checkSubtree(n->lesser, n, &hl);
    int bg = checkSubtree(n->greater, n, &hg);
    // The expectation is not fatal, so after a mismatch the walk goes on with the lesser side's
    // value.
    EXPECT_EQ(bl, bg) << "black height";
    *height = 1 + std::max(hl, hg);
    return bl + (n->red ? 0 : 1);
}

// Returns the height counted in nodes, so a single root gives 1. The black height can be dropped
// because the walk has already compared both sides at each node.
int checkTree(const RtRedBlackTree& tree)
{
    int height = 0;
    if (tree.root != nullptr) {
        EXPECT_FALSE(tree.root->red);
    }
    checkSubtree(tree.root, nullptr, &height);
    return height;
}

// The done() test must come first: next() returns null once the items run out, and that would be
// dereferenced here.
std::vector<int> collect(RtRedBlackTree& tree)
{
    std::vector<int> out;
    RtRedBlackTreeIterator it(tree);
    while (!it.done())
        out.push_back(*static_cast<int*>(it.next()));
    return out;
}

TEST(RtRedBlackTreeTest, MergesEqualItemsAndIteratesInOrder)
{
    int values[] = {5, 3, 8, 3};
    int running = 0;
    RtRedBlackTree tree;
    tree.activeIterations = &running;
    EXPECT_EQ(tree.findOrInsert(&values[0], compareInts), &values[0]);
    EXPECT_EQ(tree.findOrInsert(&values[1], compareInts), &values[1]);
    EXPECT_EQ(tree.findOrInsert(&values[2], compareInts), &values[2]);
    // The second 3 compares equal to values[1], so the address stored earlier comes back and the
    // count stays at 3.
    EXPECT_EQ(tree.findOrInsert(&values[3], compareInts), &values[1]);
    EXPECT_EQ(tree.count, 3);

    RtRedBlackTreeIterator it(tree);
    EXPECT_EQ(running, 1);
    EXPECT_EQ(it.next(), &values[1]);
    EXPECT_EQ(it.next(), &values[0]);
    EXPECT_EQ(it.next(), &values[2]);
    EXPECT_TRUE(it.done());
    EXPECT_EQ(it.tree, nullptr);
    EXPECT_EQ(running, 0);
    // Calling next() after the end must not lower the counter a second time, which would leave it
    // at -1.
    EXPECT_EQ(it.next(), nullptr);
    EXPECT_EQ(running, 0);
}

TEST(RtRedBlackTreeTest, EmptyTreeIteratorIsExhaustedAtOnce)
{
    // Starting at 4 makes an unbalanced change visible: a count raised but not lowered would read
    // 5.
    int running = 4;
    RtRedBlackTree tree;
    tree.activeIterations = &running;
    RtRedBlackTreeIterator it(tree);
    EXPECT_TRUE(it.done());
    EXPECT_EQ(it.tree, nullptr);
    EXPECT_EQ(running, 4);
}

TEST(RtRedBlackTreeTest, FindLocatesStoredItems)
{
    std::vector<int> values = {10, 20, 30, 40};
    RtRedBlackTree tree;
    for (int& v : values)
        tree.findOrInsert(&v, compareInts);
    // The key is a separate variable, so a match has to come from the comparison and not from
    // equal addresses.
    int key = 30;
    RtRedBlackTreeNode* node = tree.find(&key, compareInts);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->item, &values[2]);
    // 25 falls between the stored 20 and 30, so the search has to run out of nodes.
    key = 25;
    EXPECT_EQ(tree.find(&key, compareInts), nullptr);
    RtRedBlackTree empty;
    EXPECT_EQ(empty.find(&key, compareInts), nullptr);
}

// Ascending, descending and shuffled insertion orders all stress different
// rotations of the top-down insertion.
TEST(RtRedBlackTreeTest, StaysBalancedForEveryInsertionOrder)
{
    const int n = 1000;
    std::vector<int> ascending(n);
    for (int i = 0; i < n; ++i)
        ascending[i] = i;
    std::vector<int> descending(ascending.rbegin(), ascending.rend());
    std::vector<int> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1234));
    // Takes values from both ends in turn: 0, 999, 1, 998 and so on. With n even, each value
    // appears exactly once.
    std::vector<int> zigzag;
    for (int i = 0; i < n / 2; ++i) {
        zigzag.push_back(i);
        zigzag.push_back(n - 1 - i);
    }
    for (std::vector<int>* order : {&ascending, &descending, &shuffled, &zigzag}) {
        RtRedBlackTree tree;
        int inserted = 0;
        for (int& v : *order) {
            ASSERT_EQ(tree.findOrInsert(&v, compareInts), &v);
            ++inserted;
            // Walking the whole tree after each insertion would cost quadratic time; this checks
            // at 97, 194 and on to 970, ten times per order.
            if (inserted % 97 == 0)
                checkTree(tree);
        }
        EXPECT_EQ(tree.count, n);
        int height = checkTree(tree);
        // For 1000 items the bound is about 19.93, so a height of 19 passes and 20 fails.
        EXPECT_LE(height, 2.0 * std::log2(static_cast<double>(n)));
        EXPECT_EQ(collect(tree), ascending);
    }
}

TEST(RtRedBlackTreeTest, DuplicatesInShuffledInputAreMerged)
{
    std::mt19937 gen(99);
    std::vector<int> values(3000);
    for (int& v : values)
        v = static_cast<int>(gen() % 500);
    RtRedBlackTree tree;
    std::vector<int> distinct;
    // Getting its own address back means the item was newly stored; a duplicate gets the address
    // of the earlier equal element. With at most 500 different values, at least 2500 of the 3000
    // calls take the second path.
    for (int& v : values) {
        if (tree.findOrInsert(&v, compareInts) == &v)
            distinct.push_back(v);
    }
    std::sort(distinct.begin(), distinct.end());
    // Sorting puts equal values side by side, so finding no adjacent pair proves that no value was
    // accepted twice.
    EXPECT_EQ(std::adjacent_find(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(tree.count, static_cast<int32_t>(distinct.size()));
    checkTree(tree);
    EXPECT_EQ(collect(tree), distinct);
}

// Keeps values rather than pointers, because the items are already deleted when the log is read.
struct DestroyLog {
    std::vector<int> items;
};

void logDestroy(void* item, void* argument)
{
    DestroyLog* log = static_cast<DestroyLog*>(argument);
    log->items.push_back(*static_cast<int*>(item));
    delete static_cast<int*>(item);
}

TEST(RtRedBlackTreeTest, DestroyNodesCallsDestroyOncePerItem)
{
    DestroyLog log;
    RtRedBlackTree tree;
    for (int i = 0; i < 50; ++i)
        tree.findOrInsert(new int(i), compareInts);
    RtRedBlackTree::destroyNodes(tree.root, logDestroy, &log);
    // The nodes are gone now, and a root still pointing at them would lead the tree's destructor
    // into freed memory.
    tree.root = nullptr;
    tree.count = 0;
    // Sorting leaves the order of destruction open. A skipped or repeated item still shows, in the
    // size or in a value that differs from its index.
    std::sort(log.items.begin(), log.items.end());
    ASSERT_EQ(log.items.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(log.items[i], i);
}

TEST(RtRedBlackTreeTest, DestroyNodesWithoutFunctionFreesOnlyNodes)
{
    std::vector<int> values = {1, 2, 3, 4, 5};
    {
        RtRedBlackTree tree;
        for (int& v : values)
            tree.findOrInsert(&v, compareInts);
        // These ints belong to the vector, so a callback that deleted them would be invalid; null
        // leaves them alone.
        RtRedBlackTree::destroyNodes(tree.root, nullptr, nullptr);
        tree.root = nullptr;
        tree.count = 0;
    }
    EXPECT_EQ(values[4], 5);
}

TEST(RtRedBlackTreeTest, DestructorHandsItemsToDestroyFunction)
{
    // Declared outside the inner block so that it outlives the tree, whose destructor writes to it
    // when the block ends.
    DestroyLog log;
    {
        RtRedBlackTree tree;
        tree.destroyItem = logDestroy;
        tree.destroyArgument = &log;
        for (int i = 0; i < 10; ++i)
            tree.findOrInsert(new int(i), compareInts);
    }
    EXPECT_EQ(log.items.size(), 10u);
}

}  // namespace
