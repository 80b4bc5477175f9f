#ifndef RT_RED_BLACK_TREE_H
#define RT_RED_BLACK_TREE_H

// Balanced search tree of untyped items, ordered by a comparison function the
// caller passes to every operation. Used to merge equal items: offer each one
// to findOrInsert and keep whatever comes back.

#include <cstdint>

// Negative when key orders before item, 0 when equal, positive after.
typedef int (*RtRedBlackTreeCompare)(const void* key, const void* item);
typedef void (*RtRedBlackTreeDestroy)(void* item, void* argument);

struct RtRedBlackTreeNode {
    RtRedBlackTreeNode* greater;
    RtRedBlackTreeNode* lesser;
    RtRedBlackTreeNode* parent;
    int32_t red;
    void* item;
};

class RtRedBlackTree {
public:
    RtRedBlackTree();
    // Frees the nodes, handing every item to destroyItem when one is set.
    ~RtRedBlackTree();
    RtRedBlackTree(const RtRedBlackTree&) = delete;
    RtRedBlackTree& operator=(const RtRedBlackTree&) = delete;

    // Returns the stored item equal to item, or stores item and returns it.
    void* findOrInsert(void* item, RtRedBlackTreeCompare compare);
    // The node whose item equals key, or null.
    RtRedBlackTreeNode* find(const void* key, RtRedBlackTreeCompare compare) const;
    // Links a fresh node into the tree and rebalances; does not touch count.
    void insertNode(RtRedBlackTreeNode* node, RtRedBlackTreeCompare compare);
    // Frees node and everything below it, children first.
    static void destroyNodes(RtRedBlackTreeNode* node, RtRedBlackTreeDestroy destroy,
                             void* argument);
    // destroyNodes on the whole tree with destroyItem, then empty.
    void clear();

    RtRedBlackTreeNode* root;
    int32_t count;
    int32_t* activeIterations;
    RtRedBlackTreeDestroy destroyItem;
    void* destroyArgument;

private:
    void rotateUp(RtRedBlackTreeNode* child);
    void repairRedPair(RtRedBlackTreeNode* node);
};

// In-order walk. The tree must not change while an iterator runs over it.
class RtRedBlackTreeIterator {
public:
    explicit RtRedBlackTreeIterator(RtRedBlackTree& tree);
    // Returns the current item and advances; null once exhausted.
    void* next();
    bool done() const { return node == nullptr; }

    RtRedBlackTree* tree;
    RtRedBlackTreeNode* node;
};

#endif
