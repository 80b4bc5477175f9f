/*
 * Keeps untyped item pointers in a red-black tree and walks them in ascending order. Storing an
 * item takes two descents from the root: one looks for an equal item, the other splits and rotates
 * on its way down, so that no pass back up is needed. The tree stores no comparison, so every call
 * on one tree must order items the same way. Walks climb through the parent links, which rotations
 * therefore keep exact, with the root's null.
 */
#include "base/RtRedBlackTree.h"

namespace {

// A missing child counts as black.
bool isRed(const RtRedBlackTreeNode* n)
{
    return n != nullptr && n->red != 0;
}

RtRedBlackTreeNode* leastBelow(RtRedBlackTreeNode* n)
{
    while (n->lesser != nullptr)
        n = n->lesser;
    return n;
}

}  // namespace

RtRedBlackTree::RtRedBlackTree()
    : root(nullptr), count(0), activeIterations(nullptr), destroyItem(nullptr),
      destroyArgument(nullptr)
{
}

RtRedBlackTree::~RtRedBlackTree()
{
    clear();
}

void RtRedBlackTree::clear()
{
    destroyNodes(root, destroyItem, destroyArgument);
    root = nullptr;
    count = 0;
}

void* RtRedBlackTree::findOrInsert(void* item, RtRedBlackTreeCompare compare)
{
    RtRedBlackTreeNode* n = root;
    while (n != nullptr) {
        int c = compare(item, n->item);
        // The item stored first wins; the one offered is not linked in and stays the caller's to
        // dispose of.
        if (c == 0)
            return n->item;
        n = c < 0 ? n->lesser : n->greater;
    }
    RtRedBlackTreeNode* node = new RtRedBlackTreeNode{nullptr, nullptr, nullptr, 1, item};
    insertNode(node, compare);
    ++count;
    return item;
}

RtRedBlackTreeNode* RtRedBlackTree::find(const void* key, RtRedBlackTreeCompare compare) const
{
    RtRedBlackTreeNode* n = root;
    while (n != nullptr) {
        int c = compare(key, n->item);
        if (c == 0)
            return n;
        n = c < 0 ? n->lesser : n->greater;
    }
    return nullptr;
}

// Lifts child into its parent's place; the parent becomes child's child on
// the opposite side.
void RtRedBlackTree::rotateUp(RtRedBlackTreeNode* child)
{
    RtRedBlackTreeNode* parent = child->parent;
    RtRedBlackTreeNode* grand = parent->parent;
    if (parent->lesser == child) {
        // The subtree changing hands holds the items between child and parent, so the order
        // survives. Colours are left to the caller.
        parent->lesser = child->greater;
        if (child->greater != nullptr)
            child->greater->parent = parent;
        child->greater = parent;
    } else {
        parent->greater = child->lesser;
        if (child->lesser != nullptr)
            child->lesser->parent = parent;
        child->lesser = parent;
    }
    parent->parent = child;
    child->parent = grand;
    if (grand == nullptr)
        root = child;
    else if (grand->lesser == parent)
        grand->lesser = child;
    else
        grand->greater = child;
}

// node and its parent are both red; the grandparent is black and the uncle
// black, which the top-down splitting guarantees.
void RtRedBlackTree::repairRedPair(RtRedBlackTreeNode* node)
{
    RtRedBlackTreeNode* parent = node->parent;
    RtRedBlackTreeNode* grand = parent->parent;
    bool nodeLesser = parent->lesser == node;
    bool parentLesser = grand->lesser == parent;
    grand->red = 1;
    // Outer case: 10, 20, 30 in a line become a black 20 over red 10 and 30. Inner case: with 15
    // below 20 below 10, two lifts put a black 15 over red 10 and 20.
    if (nodeLesser == parentLesser) {
        rotateUp(parent);
        parent->red = 0;
    } else {
        rotateUp(node);
        rotateUp(node);
        node->red = 0;
    }
}

void RtRedBlackTree::insertNode(RtRedBlackTreeNode* node, RtRedBlackTreeCompare compare)
{
    node->lesser = nullptr;
    node->greater = nullptr;
    node->red = 1;
    RtRedBlackTreeNode* above = nullptr;
    RtRedBlackTreeNode* n = root;
    int c = 0;
    while (n != nullptr) {
        // Splitting here leaves the number of blacks on each path unchanged and ensures that a red
        // parent met later has a black sibling, as repairRedPair requires.
        if (isRed(n->lesser) && isRed(n->greater)) {
            n->red = 1;
            n->lesser->red = 0;
            n->greater->red = 0;
            if (n == root)
                n->red = 0;  // a red root could meet a red child further down
            else if (isRed(n->parent))
                repairRedPair(n);
        }
        above = n;
        c = compare(node->item, n->item);
        // An item equal to n's goes to the greater side.
        n = c < 0 ? n->lesser : n->greater;
    }
    node->parent = above;
    if (above == nullptr) {
        root = node;
    } else {
        if (c < 0)
            above->lesser = node;
        else
            above->greater = node;
        if (isRed(above))
            repairRedPair(node);
    }
    // Needed for the first node, which arrives red.
    root->red = 0;
    root->parent = nullptr;
}

void RtRedBlackTree::destroyNodes(RtRedBlackTreeNode* node, RtRedBlackTreeDestroy destroy,
                                  void* argument)
{
    if (node == nullptr)
        return;
    destroyNodes(node->lesser, destroy, argument);
    destroyNodes(node->greater, destroy, argument);
    if (destroy != nullptr)
        destroy(node->item, argument);
    delete node;
}

RtRedBlackTreeIterator::RtRedBlackTreeIterator(RtRedBlackTree& t) : tree(nullptr), node(nullptr)
{
    // An empty tree is not counted as a walk, since next() then returns before it could lower the
    // counter.
    if (t.root == nullptr)
        return;
    tree = &t;
    node = leastBelow(t.root);
    if (t.activeIterations != nullptr)
        ++*t.activeIterations;
}

void* RtRedBlackTreeIterator::next()
{
    if (node == nullptr)
        return nullptr;
    void* item = node->item;
    if (node->greater != nullptr) {
        node = leastBelow(node->greater);
    } else {
        // Without a greater subtree, the successor is the first ancestor reached from its lesser
        // side; climbing past the root ends the walk.
        RtRedBlackTreeNode* from = node;
        node = node->parent;
        while (node != nullptr && node->greater == from) {
            from = node;
            node = node->parent;
        }
    }
    // Runs while the last item is being returned, so done() is already true then and the counter
    // drops once.
    if (node == nullptr) {
        if (tree->activeIterations != nullptr)
            --*tree->activeIterations;
        tree = nullptr;
    }
    return item;
}
