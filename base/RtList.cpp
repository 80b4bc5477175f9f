/*
 * Implements a list whose removals can happen in two stages: the element is marked and count drops
 * at once, while the node is unlinked and freed when no cursor holds it. Cursor moves go through
 * moveTo, which takes a reference on the new node and gives up the old one; unrefNode then calls
 * the derived class's freeNode if that was the last hold on a deleted node. Since count covers
 * live elements and the chain may also hold deleted nodes, walks along the chain have to test the
 * flag. Cursors must be destroyed before their list, because leaving a node writes to it.
 */
#include "base/RtList.h"

#include <cstdio>
#include <cstdlib>

// --- RtDoubleLinkedList -----------------------------------------------------

RtDoubleLinkedList::~RtDoubleLinkedList()
{
    RtDLListNode* n = head;
    while (n) {
        RtDLListNode* next = n->next;
        delete n;
        n = next;
    }
    head = tail = nullptr;
    count = 0;
}

// The two neighbours must be adjacent, or null at the matching end of the chain; nodes lying
// between them would be cut out. They may be deleted nodes, since those are still linked.
RtDLListNode* RtDoubleLinkedList::linkBetween(void* data, RtDLListNode* before,
                                              RtDLListNode* after)
{
    RtDLListNode* n = new RtDLListNode(data);
    n->prev = before;
    n->next = after;
    if (before)
        before->next = n;
    else
        head = n;
    if (after)
        after->prev = n;
    else
        tail = n;
    ++count;
    return n;
}

RtDLListNode* RtDoubleLinkedList::prepend(void* data)
{
    return linkBetween(data, nullptr, head);
}

RtDLListNode* RtDoubleLinkedList::append(void* data)
{
    return linkBetween(data, tail, nullptr);
}

// Leaves count alone, because an element stops being counted when it is removed, which may be well
// before its node is unlinked.
void RtDoubleLinkedList::unlink(RtDLListNode* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail = node->prev;
    node->next = node->prev = nullptr;
}

// Walks from the head and counts live nodes, so the cost grows with the index. With A, a deleted B
// and C in the chain, index 1 is C and index 2 gives null.
RtDLListNode* RtDoubleLinkedList::nodeAt(int index) const
{
    if (index < 0)
        return nullptr;
    int i = 0;
    for (RtDLListNode* n = head; n; n = n->next) {
        if (n->deleted)
            continue;
        if (i == index)
            return n;
        ++i;
    }
    return nullptr;
}

void* RtDoubleLinkedList::operator[](int index) const
{
    RtDLListNode* n = nodeAt(index);
    if (!n) {
        printf("RtDoubleLinkedList::operator [] (int) : element %d not found!\n", index);
        return nullptr;
    }
    return n->data;
}

RtDLListNode* RtDoubleLinkedList::firstNode() const
{
    RtDLListNode* n = head;
    while (n && n->deleted)
        n = n->next;
    return n;
}

RtDLListNode* RtDoubleLinkedList::lastNode() const
{
    RtDLListNode* n = tail;
    while (n && n->deleted)
        n = n->prev;
    return n;
}

void* RtDoubleLinkedList::removeNode(RtDLListNode* node)
{
    if (!node)
        return nullptr;
    // Taking a removed element out twice would count it twice.
    if (node->deleted)
        Rt_DLListCursor::fatalDeleted();
    void* data = node->data;
    --count;
    // A cursor on the node still needs its links to step away, so the node stays in the chain and
    // the last unrefNode frees it. With no cursor there, nobody would come back for it, so it goes
    // now.
    if (node->cursorRefs > 0) {
        node->deleted = 1;
    } else {
        unlink(node);
        delete node;
    }
    return data;
}

void* RtDoubleLinkedList::removeAt(int index)
{
    RtDLListCursor c(*this);
    if (index < 0 || index >= count)
        return nullptr;
    // The remove call marks the node, and the destructor of c then drops its reference and frees
    // it, unless another cursor stands there too.
    c.seek(index);
    return c.remove();
}

void RtDoubleLinkedList::appendList(const RtDoubleLinkedList& other)
{
    // Stop at the tail present now, so appending a list to itself ends.
    RtDLListNode* stop = other.tail;
    for (RtDLListNode* n = other.head; n; n = n->next) {
        if (!n->deleted) {
            ++n->cursorRefs;
            append(n->data);
            --n->cursorRefs;
        }
        // The test sits outside the deleted check because the tail may itself be a deleted node.
        // Appending A, B to itself gives A, B, A, B.
        if (n == stop)
            break;
    }
}

RtDoubleLinkedList& RtDoubleLinkedList::operator+=(const RtDoubleLinkedList& other)
{
    appendList(other);
    return *this;
}

std::ostream& RtDoubleLinkedList::printOn(std::ostream& os) const
{
    os << "[" << "\n";
    // Tests count rather than head, since a list with no live elements can still have deleted
    // nodes linked.
    if (count == 0) {
        os << "Empty" << "\n";
    } else {
        for (RtDLListNode* n = head; n; n = n->next) {
            if (!n->deleted)
                os << "   " << n->data << "\n";
        }
    }
    os << "]";
    return os;
}

// --- Rt_DLListCursor --------------------------------------------------------

Rt_DLListCursor::Rt_DLListCursor(const Rt_DLListCursor& other)
    : node_(other.node_), atEnd_(other.atEnd_)
{
    // Each copy holds its own reference, so the original can leave a deleted node without freeing
    // it under the copy.
    if (node_)
        refNode(node_);
}

Rt_DLListCursor::~Rt_DLListCursor()
{
    // Derived destructors have left the node already.
}

void Rt_DLListCursor::fatalDeleted()
{
    puts("Rt_DLListCursor::data(): retrieving data from deleted node.");
    // abort() does not flush stdio; without this the line is lost whenever
    // standard output is a pipe or a file.
    fflush(stdout);
    abort();
}

void Rt_DLListCursor::refNode(RtDLListNode* node)
{
    ++node->cursorRefs;
}

void Rt_DLListCursor::unrefNode(RtDLListNode* node)
{
    // freeNode is virtual and may delete the node, so callers must not touch the node after this
    // returns.
    if (--node->cursorRefs <= 0) {
        node->cursorRefs = 0;
        if (node->deleted)
            freeNode(node);
    }
}

void Rt_DLListCursor::moveTo(RtDLListNode* node, bool atEnd)
{
    RtDLListNode* old = node_;
    // The new node is referenced before the old one is released. When both are the same node, its
    // count thus never falls to zero in between, which would free a deleted node the cursor still
    // stands on.
    if (node)
        refNode(node);
    node_ = node;
    atEnd_ = node ? false : atEnd;
    if (old)
        unrefNode(old);
}

void Rt_DLListCursor::leave()
{
    RtDLListNode* old = node_;
    node_ = nullptr;
    if (old)
        unrefNode(old);
}

// Works from a deleted node as well, because its links are kept while a cursor holds it. Before
// the start, the search begins at the head.
RtDLListNode* Rt_DLListCursor::nextLiveNode() const
{
    RtDLListNode* n;
    if (node_)
        n = node_->next;
    else if (atEnd_)
        return nullptr;
    else
        n = list()->head;
    while (n && n->deleted)
        n = n->next;
    return n;
}

// Mirror of nextLiveNode: from the end the search begins at the tail, so prev() after running off
// the end lands on the last live element.
RtDLListNode* Rt_DLListCursor::prevLiveNode() const
{
    RtDLListNode* n;
    if (node_)
        n = node_->prev;
    else if (atEnd_)
        n = list()->tail;
    else
        return nullptr;
    while (n && n->deleted)
        n = n->prev;
    return n;
}

void Rt_DLListCursor::next()
{
    // At the end it stays there.
    if (!node_ && atEnd_)
        return;
    // The target is looked up before moveTo releases the current node, whose next link may be gone
    // afterwards.
    moveTo(nextLiveNode(), true);
}

void Rt_DLListCursor::prev()
{
    // With nothing before, the cursor ends before the start.
    moveTo(prevLiveNode(), false);
}

void Rt_DLListCursor::first()
{
    moveTo(list()->firstNode(), true);
}

void Rt_DLListCursor::last()
{
    moveTo(list()->lastNode(), true);
}

void Rt_DLListCursor::seek(int index)
{
    // An index outside 0 .. count - 1 puts the cursor at the end.
    moveTo(list()->nodeAt(index), true);
}

void* Rt_DLListCursor::data() const
{
    if (!node_)
        return nullptr;
    if (node_->deleted)
        fatalDeleted();
    return node_->data;
}

// Counts backwards from the node, so the cost grows with its position. The node itself is not
// counted, even when it is deleted.
int Rt_DLListCursor::index() const
{
    if (!node_)
        return atEnd_ ? list()->count : -1;
    int i = 0;
    for (RtDLListNode* n = node_->prev; n; n = n->prev) {
        if (!n->deleted)
            ++i;
    }
    return i;
}

// --- RtDLListCursor ---------------------------------------------------------

RtDLListCursor::RtDLListCursor(RtDoubleLinkedList& list) : list_(&list)
{
    moveTo(list.firstNode(), true);
}

RtDLListCursor::RtDLListCursor(const RtDLListCursor& other)
    : Rt_DLListCursor(other), list_(other.list_)
{
}

RtDLListCursor& RtDLListCursor::operator=(const RtDLListCursor& other)
{
    if (this != &other) {
        // The old node is given back while list_ is still its own list.
        moveTo(other.node_, other.atEnd_);
        list_ = other.list_;
    }
    return *this;
}

RtDLListCursor::~RtDLListCursor()
{
    leave();
}

void RtDLListCursor::freeNode(RtDLListNode* node)
{
    list_->unlink(node);
    delete node;
}

// The cursor stays where it is. With no node, whether at the end or before the start, the element
// goes to the tail; insertAfter puts it at the head instead.
RtDLListNode* RtDLListCursor::insertBefore(void* data)
{
    if (!node_)
        return list_->append(data);
    return list_->linkBetween(data, node_->prev, node_);
}

RtDLListNode* RtDLListCursor::insertAfter(void* data)
{
    if (!node_)
        return list_->prepend(data);
    return list_->linkBetween(data, node_, node_->next);
}

void* RtDLListCursor::remove()
{
    if (!node_)
        return nullptr;
    void* d = data();  // fatal on a node removed before
    // No reference check is needed as in removeNode: this cursor holds one itself, so the node
    // outlives the call and next() can still step from it.
    node_->deleted = 1;
    --list_->count;
    return d;
}

void RtDLListCursor::setData(void* data)
{
    if (node_)
        node_->data = data;
}

// Exchanges the data pointers and leaves the nodes and both cursors in place, so it also works
// between two lists. Other cursors on these nodes see the new data.
void RtDLListCursor::swap(RtDLListCursor& other)
{
    if (!node_ || !other.node_)
        return;
    void* mine = data();
    void* theirs = other.data();
    if (node_ != other.node_) {
        node_->data = theirs;
        other.node_->data = mine;
    }
}

// --- RtDLListReadCursor -----------------------------------------------------

RtDLListReadCursor::RtDLListReadCursor(const RtDoubleLinkedList& list) : list_(&list)
{
    moveTo(list.firstNode(), true);
}

RtDLListReadCursor::RtDLListReadCursor(const RtDLListReadCursor& other)
    : Rt_DLListCursor(other), list_(other.list_)
{
}

RtDLListReadCursor& RtDLListReadCursor::operator=(const RtDLListReadCursor& other)
{
    if (this != &other) {
        // The old node is given back while list_ is still its own list.
        moveTo(other.node_, other.atEnd_);
        list_ = other.list_;
    }
    return *this;
}

RtDLListReadCursor::~RtDLListReadCursor()
{
    leave();
}

void RtDLListReadCursor::freeNode(RtDLListNode* node)
{
    if (node == list_->head || node == list_->tail)
        return;
    // Being neither head nor tail, the node has a neighbour on both sides, so the links need no
    // null checks.
    node->prev->next = node->next;
    node->next->prev = node->prev;
    delete node;
}
