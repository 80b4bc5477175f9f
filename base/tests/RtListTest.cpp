/*
 * Tests a doubly linked list of untyped pointers, its cursors, and the typed list on top that owns
 * copies of its elements. A cursor holds a count on the node it stands on, and a node removed
 * while counted is only marked as deleted: it stays linked but drops out of the count, indexing
 * and printing. It is normally unlinked and freed when the last cursor leaves it. Most tests
 * therefore compare the live elements with the nodes still linked, to see when that happens.
 */
#include "base/RtList.h"

#include <unistd.h>

#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtStr.h"

namespace {

// Elements are addresses of these ints; the list never looks at them.
int v[6] = {0, 1, 2, 3, 4, 5};

// Appends v[0] to v[n - 1], so n may be at most 6. Element i then has the value i, which lets the
// tests write expected contents as plain numbers.
void fill(RtDoubleLinkedList& list, int n)
{
    for (int i = 0; i < n; ++i)
        list.append(&v[i]);
}

// Values of the live elements, walked with a read cursor.
std::vector<int> liveValues(const RtDoubleLinkedList& list)
{
    std::vector<int> out;
    for (RtDLListReadCursor c(list); c.isValid(); c.next())
        out.push_back(*static_cast<int*>(c.data()));
    return out;
}

// Number of nodes linked from the head, deleted ones included; also checks
// that the back links agree.
int linkedNodes(const RtDoubleLinkedList& list)
{
    int n = 0;
    RtDLListNode* prev = nullptr;
    for (RtDLListNode* p = list.head; p; p = p->next) {
        EXPECT_EQ(p->prev, prev);
        prev = p;
        ++n;
    }
    EXPECT_EQ(list.tail, prev);
    return n;
}

} // namespace

TEST(RtDoubleLinkedList, AppendPrependIndexAndLastNode)
{
    RtDoubleLinkedList list;
    EXPECT_EQ(list.nodeAt(0), nullptr);
    // Access by node reports a missing element with a plain null; operator[] also prints a notice.
    EXPECT_EQ(list.lastNode(), nullptr);
    list.append(&v[1]);
    list.append(&v[2]);
    list.prepend(&v[0]);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(liveValues(list), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list[2], &v[2]);
    EXPECT_EQ(list.nodeAt(1)->data, &v[1]);
    EXPECT_EQ(list.nodeAt(3), nullptr);
    EXPECT_EQ(list.lastNode()->data, &v[2]);
    EXPECT_EQ(linkedNodes(list), 3);
}

TEST(RtDoubleLinkedList, MissingIndexPrintsNoticeAndYieldsNull)
{
    RtDoubleLinkedList list;
    testing::internal::CaptureStdout();
    EXPECT_EQ(list[0], nullptr);
    fill(list, 2);
    EXPECT_EQ(list[5], nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "RtDoubleLinkedList::operator [] (int) : element 0 not found!\n"
              "RtDoubleLinkedList::operator [] (int) : element 5 not found!\n");
}

TEST(RtDoubleLinkedList, RemoveWithoutCursorFreesAtOnce)
{
    RtDoubleLinkedList list;
    fill(list, 3);
    // No cursor stands on the head, so the node goes at once and the list becomes v[1], v[2].
    // Index 1 in the next call therefore means v[2].
    EXPECT_EQ(list.removeNode(list.head), &v[0]);
    EXPECT_EQ(list.removeAt(1), &v[2]);  // freed when the temporary cursor goes
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(linkedNodes(list), 1);
    EXPECT_EQ(list.head->data, &v[1]);
}

TEST(RtDoubleLinkedList, PrintOn)
{
    RtDoubleLinkedList list;
    std::ostringstream empty;
    list.printOn(empty);
    EXPECT_EQ(empty.str(), "[\nEmpty\n]");

    fill(list, 3);
    {
        RtDLListCursor c(list);
        c.next();
        c.remove();  // deleted, still linked under the cursor
        std::ostringstream os, expect;
        os << list;
        expect << "[\n   " << static_cast<void*>(&v[0]) << "\n   "
               << static_cast<void*>(&v[2]) << "\n]";
        EXPECT_EQ(os.str(), expect.str());
    }
}

TEST(RtDoubleLinkedList, AppendListSkipsDeletedAndEndsOnItself)
{
    RtDoubleLinkedList a, b;
    fill(a, 3);
    RtDLListCursor c(a);
    // Marks v[0] as deleted while c keeps it linked, so the copy must skip it.
    c.remove();
    b.append(&v[5]);
    b.appendList(a);
    EXPECT_EQ(liveValues(b), (std::vector<int>{5, 1, 2}));
    // Appending a list to itself must stop at what was its last node; following the links to their
    // end would go on forever, since each step adds another node.
    b += b;
    EXPECT_EQ(liveValues(b), (std::vector<int>{5, 1, 2, 5, 1, 2}));
}

TEST(RtDLListCursor, RemoveUnderCursorDefersFreeUntilNext)
{
    RtDoubleLinkedList list;
    fill(list, 3);
    RtDLListCursor c(list);
    c.next();
    RtDLListNode* removed = c.node();
    EXPECT_EQ(c.remove(), &v[1]);
    // Only marked: still linked, skipped by everything else.
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(linkedNodes(list), 3);
    // The raw pointer is valid only while the cursor stands on the node; after the c.next() below
    // it must not be used.
    EXPECT_EQ(removed->deleted, 1);
    EXPECT_EQ(list[1], &v[2]);
    EXPECT_EQ(liveValues(list), (std::vector<int>{0, 2}));

    c.next();
    EXPECT_EQ(c.data(), &v[2]);
    // The index stays 1: v[2] moved into the place of the removed element.
    EXPECT_EQ(c.index(), 1);
    EXPECT_EQ(linkedNodes(list), 2);  // freed during the move
    EXPECT_EQ(list.head->next, c.node());
}

// Removing during a walk works because the marked node keeps its links until next() has used them.
// The removed elements include the head.
TEST(RtDLListCursor, WalkAndRemoveEveryOtherElement)
{
    RtDoubleLinkedList list;
    fill(list, 6);
    for (RtDLListCursor c(list); c.isValid(); c.next()) {
        if (*static_cast<int*>(c.data()) % 2 == 0)
            c.remove();
    }
    EXPECT_EQ(liveValues(list), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(linkedNodes(list), 3);
}

TEST(RtDLListCursor, RemovingTheTailMovesTheTailWhenFreed)
{
    RtDoubleLinkedList list;
    fill(list, 2);
    {
        RtDLListCursor c(list);
        c.last();
        c.remove();
        // The marked node is still the last one linked, but lastNode() looks past it to the live
        // one.
        EXPECT_EQ(list.lastNode()->data, &v[0]);
        c.next();
        EXPECT_TRUE(c.atEnd());
        EXPECT_FALSE(c.isValid());
    }
    EXPECT_EQ(linkedNodes(list), 1);
    EXPECT_EQ(list.tail->data, &v[0]);
}

TEST(RtDLListCursor, TwoCursorsKeepNodeUntilBothLeave)
{
    RtDoubleLinkedList list;
    fill(list, 3);
    RtDLListCursor a(list);
    a.seek(1);
    RtDLListCursor b(a);  // copying takes a count too
    EXPECT_EQ(b.node()->cursorRefs, 2);
    a.remove();
    a.next();
    EXPECT_EQ(linkedNodes(list), 3);  // b still stands on it
    // Moving backwards releases the node just as moving forwards does, and b was the last cursor
    // on it.
    b.prev();
    EXPECT_EQ(b.data(), &v[0]);
    EXPECT_EQ(linkedNodes(list), 2);
}

TEST(RtDLListCursor, AssignmentMovesTheCountAndFreesTheNodeLeft)
{
    RtDoubleLinkedList list;
    fill(list, 3);
    RtDLListCursor a(list);
    a.seek(1);
    RtDLListCursor b(list);
    b = a;  // b leaves the head and takes a count on the same node
    EXPECT_EQ(a.node()->cursorRefs, 2);
    EXPECT_EQ(list.head->cursorRefs, 0);
    const RtDLListCursor& sameB = b;
    // Self-assignment must leave the count at 2; a count released and not taken again would let
    // the node go too early.
    b = sameB;
    EXPECT_EQ(b.node()->cursorRefs, 2);
    a.remove();
    RtDLListCursor c(list);
    b = c;  // the last cursor leaves the deleted node: it is freed now
    EXPECT_EQ(linkedNodes(list), 3);  // a still stands on it
    // No cursor stands on the marked node after this, so assignment frees it just as a move would.
    a = c;
    EXPECT_EQ(linkedNodes(list), 2);
    EXPECT_EQ(b.data(), &v[0]);
}

// A marked head outlives a read cursor: the node stays linked after r has left it. Counting,
// indexing and new cursors skip it, so the list still behaves as if it had two elements.
TEST(RtDLListCursor, ReadCursorLeavesDeletedHeadLinked)
{
    RtDoubleLinkedList list;
    fill(list, 3);
    RtDLListNode* first = list.head;
    {
        RtDLListReadCursor r(list);
        list.removeNode(r.node());
        EXPECT_EQ(first->deleted, 1);
        r.next();
        EXPECT_EQ(r.data(), &v[1]);
    }
    EXPECT_EQ(list.head, first);  // a read cursor cannot move the head
    EXPECT_EQ(linkedNodes(list), 3);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list[0], &v[1]);
    RtDLListCursor c(list);
    EXPECT_EQ(c.data(), &v[1]);
    EXPECT_EQ(c.index(), 0);
}

// Unlike the head, a marked node in the middle is freed when a read cursor leaves it, since only
// its neighbours' links have to change.
TEST(RtDLListCursor, ReadCursorFreesDeletedMiddleNode)
{
    RtDoubleLinkedList list;
    fill(list, 3);
    {
        RtDLListReadCursor r(list);
        r.next();
        list.removeNode(r.node());
        r.next();
    }
    EXPECT_EQ(linkedNodes(list), 2);
    EXPECT_EQ(liveValues(list), (std::vector<int>{0, 2}));
}

TEST(RtDLListCursor, MovesSeekAndEnds)
{
    RtDoubleLinkedList empty;
    RtDLListCursor e(empty);
    EXPECT_TRUE(e.atEnd());
    EXPECT_EQ(e.node(), nullptr);
    e.first();
    EXPECT_TRUE(e.atEnd());

    RtDoubleLinkedList list;
    fill(list, 3);
    RtDLListCursor c(list);
    // Seeking to the count is allowed and puts the cursor past the last element, with an index
    // equal to the count.
    c.seek(3);
    EXPECT_TRUE(c.atEnd());
    EXPECT_EQ(c.index(), 3);
    c.next();  // stays at the end
    EXPECT_TRUE(c.atEnd());
    EXPECT_EQ(c.prevLiveNode()->data, &v[2]);
    // From the end, prev() returns to the last element, so a cursor that ran off the list can
    // still be used.
    c.prev();
    EXPECT_FALSE(c.atEnd());
    EXPECT_EQ(c.data(), &v[2]);
    c.seek(1);
    EXPECT_EQ(c.data(), &v[1]);
    c.first();
    EXPECT_EQ(c.prevLiveNode(), nullptr);
    c.last();
    EXPECT_EQ(c.index(), 2);
}

TEST(RtDLListCursor, InsertBeforeAndAfter)
{
    RtDoubleLinkedList list;
    RtDLListCursor c(list);
    ASSERT_TRUE(c.atEnd());
    // A cursor at the end has no node to insert next to, so the two calls change roles. It stays
    // at the end through all three insertions, which give 2, then 0 2, then 0 2 5.
    c.insertAfter(&v[2]);   // at the end: prepends
    c.insertAfter(&v[0]);
    c.insertBefore(&v[5]);  // at the end: appends
    EXPECT_EQ(liveValues(list), (std::vector<int>{0, 2, 5}));

    c.first();
    c.insertBefore(&v[4]);  // on the head: new head
    // The list is now 4 0 1 2 5 with the cursor still on 0, so two moves bring it to v[2].
    c.insertAfter(&v[1]);
    c.next();
    c.next();
    ASSERT_EQ(c.data(), &v[2]);
    c.insertBefore(&v[3]);
    EXPECT_EQ(c.data(), &v[2]);  // the cursor stays
    c.last();
    c.insertAfter(&v[3]);   // on the tail: new tail
    EXPECT_EQ(liveValues(list), (std::vector<int>{4, 0, 1, 3, 2, 5, 3}));
    EXPECT_EQ(list.count, 7);
    EXPECT_EQ(linkedNodes(list), 7);
}

TEST(RtDLListCursor, SwapAndSetData)
{
    RtDoubleLinkedList list;
    fill(list, 3);
    RtDLListCursor a(list), b(list);
    b.last();
    // The elements trade places while the cursors keep their positions: a still stands at index 0,
    // as the setData() call below shows.
    a.swap(b);
    EXPECT_EQ(liveValues(list), (std::vector<int>{2, 1, 0}));
    RtDLListCursor same(a);
    // Both cursors are on the same node here, and the swap must change nothing.
    a.swap(same);
    EXPECT_EQ(liveValues(list), (std::vector<int>{2, 1, 0}));
    a.setData(&v[5]);
    EXPECT_EQ(list[0], &v[5]);
}

// Using the data of a marked node ends the program with a message. Each death test runs its
// statement in a child process, so redirecting standard output there does not affect this process,
// and c is still on its marked node for the next check.
TEST(RtDLListCursorDeathTest, ReadingDeletedNodeIsFatal)
{
    RtDoubleLinkedList list;
    fill(list, 2);
    RtDLListCursor c(list);
    c.remove();
    // The message goes to standard output; send it where the death test looks.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            c.data();
        },
        "^Rt_DLListCursor::data\\(\\): retrieving data from deleted node\\.\n$");
    EXPECT_DEATH(
        {
            dup2(2, 1);
            c.remove();
        },
        "retrieving data from deleted node");
    RtDLListCursor other(list);
    EXPECT_DEATH(
        {
            dup2(2, 1);
            other.swap(c);
        },
        "retrieving data from deleted node");
}

TEST(RtList, OwnsCopiesAndComparesByValue)
{
    RtList<RtStr> a;
    a.append(RtStr("one"));
    a.append(RtStr("two"));
    a.append(RtStr("three"));
    RtList<RtStr> b(a);
    EXPECT_TRUE(a == b);
    // at() gives a typed pointer to the list's own copy, so the write below changes b and leaves a
    // alone.
    EXPECT_NE(a.nodeAt(0)->data, b.nodeAt(0)->data);  // heap copies of their own

    *b.at(1) = "TWO";
    EXPECT_TRUE(a != b);
    EXPECT_EQ(*a.at(1), "two");

    b.deleteLast();
    EXPECT_EQ(b.count, 2);
    EXPECT_TRUE(a != b);  // counts differ

    // Assignment replaces the two elements b has left with copies of all three from a.
    b = a;
    EXPECT_TRUE(a == b);
    const RtList<RtStr>& sameB = b;
    b = sameB;
    EXPECT_EQ(b.count, 3);

    RtList<RtStr> c;
    c.append(RtStr("zero"));
    c.appendAll(a);
    EXPECT_EQ(*static_cast<RtStr*>(c[3]), "three");
    EXPECT_EQ(c.count, 4);

    a.deleteAll();
    b.deleteAll();
    c.deleteAll();
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.head, nullptr);
}

TEST(RtList, DeleteAllUnderCursorKeepsItValid)
{
    RtList<int> list;
    for (int i = 0; i < 3; ++i)
        list.append(i);
    RtDLListReadCursor r(list);
    r.next();
    // If the node were freed here, the r.next() below would follow links in freed memory.
    list.deleteAll();  // the node under r is only marked
    EXPECT_EQ(list.count, 0);
    r.next();
    EXPECT_TRUE(r.atEnd());
}

// The list holds a heap copy of the pointer, so at(0) is an int** and deleteAll() frees that copy.
// It must not delete what the pointer refers to: x is a local variable.
TEST(RtList, PointerElementsOwnOnlyThePointerCopies)
{
    int x = 7;
    RtList<int*> list;
    list.append(&x);
    EXPECT_EQ(**list.at(0), 7);
    list.deleteAll();
    EXPECT_EQ(x, 7);
}
