// Doubly linked list of untyped element pointers, with cursors that may
// remove the element they stand on while walking. Such a node is only
// marked deleted and stays linked, so the cursor can still step from it;
// everything else skips it, and the last cursor to leave it frees it.
#ifndef RT_LIST_H
#define RT_LIST_H

#include <cstdint>
#include <ostream>

class RtDLListNode {
public:
    explicit RtDLListNode(void* d = nullptr)
        : data(d), deleted(0), cursorRefs(0), next(nullptr), prev(nullptr) {}

    void* data;
    uint8_t deleted;
    int32_t cursorRefs;
    RtDLListNode* next;
    RtDLListNode* prev;
};

class RtDoubleLinkedList {
public:
    RtDoubleLinkedList() : head(nullptr), tail(nullptr), count(0) {}
    // Frees every node, deleted ones included; the element data are the
    // owner's business.
    ~RtDoubleLinkedList();

    // Nodes are owned; a shallow copy would free them twice.
    RtDoubleLinkedList(const RtDoubleLinkedList&) = delete;
    RtDoubleLinkedList& operator=(const RtDoubleLinkedList&) = delete;

    RtDLListNode* prepend(void* data);
    RtDLListNode* append(void* data);

    // Data of the index-th live element; prints a notice and yields null
    // when there is none.
    void* operator[](int index) const;

    RtDLListNode* nodeAt(int index) const;
    RtDLListNode* firstNode() const;
    RtDLListNode* lastNode() const;

    // Takes the element out and returns its data. A node a cursor stands on
    // is only marked deleted.
    void* removeNode(RtDLListNode* node);
    void* removeAt(int index);

    // Appends the data of every live element of other (other may be this
    // list: only the elements present at the start are appended).
    void appendList(const RtDoubleLinkedList& other);
    RtDoubleLinkedList& operator+=(const RtDoubleLinkedList& other);

    int length() const { return count; }
    bool isEmpty() const { return count == 0; }

    std::ostream& printOn(std::ostream& os) const;

    // Unlinks a node (head and tail fixed) without freeing it.
    void unlink(RtDLListNode* node);
    // Links a new node between prev and next (either may be null).
    RtDLListNode* linkBetween(void* data, RtDLListNode* prev, RtDLListNode* next);

    RtDLListNode* head;
    RtDLListNode* tail;
    int32_t count;
};

inline std::ostream& operator<<(std::ostream& os, const RtDoubleLinkedList& list)
{
    return list.printOn(os);
}

// Abstract cursor. It holds one cursorRefs count on the node it stands on.
// A cursor is on a node, at the end (no node, atEnd set), or before the
// start (no node, atEnd clear).
class Rt_DLListCursor {
public:
    virtual ~Rt_DLListCursor();
    virtual const RtDoubleLinkedList* list() const = 0;
    virtual void freeNode(RtDLListNode* node) = 0;

    void next();
    void prev();
    void first();
    void last();
    void seek(int index);

    // Data of the current node; fatal on a deleted node, null with no node.
    void* data() const;
    // Live elements before the current node; the count at the end, -1
    // before the start.
    int index() const;

    RtDLListNode* node() const { return node_; }
    bool atEnd() const { return atEnd_; }
    bool isValid() const { return node_ != nullptr; }

    // Neighbouring live nodes without moving; null when there is none.
    RtDLListNode* prevLiveNode() const;
    RtDLListNode* nextLiveNode() const;

    void refNode(RtDLListNode* node);
    void unrefNode(RtDLListNode* node);

    // The fatal error of reading or removing a deleted node.
    [[noreturn]] static void fatalDeleted();

protected:
    Rt_DLListCursor() : node_(nullptr), atEnd_(false) {}
    Rt_DLListCursor(const Rt_DLListCursor& other);
    Rt_DLListCursor& operator=(const Rt_DLListCursor&) = delete;

    // Arrive at a node (or at the end/before the start) and leave the old one.
    void moveTo(RtDLListNode* node, bool atEnd);
    // Leave the current node; derived destructors call it, since freeNode is
    // no longer reachable from the base destructor.
    void leave();

    RtDLListNode* node_;
    bool atEnd_;
};

// Read-write cursor.
class RtDLListCursor : public Rt_DLListCursor {
public:
    explicit RtDLListCursor(RtDoubleLinkedList& list);
    RtDLListCursor(const RtDLListCursor& other);
    RtDLListCursor& operator=(const RtDLListCursor& other);
    ~RtDLListCursor() override;

    RtDoubleLinkedList* list() const override { return list_; }
    // Unlinks and frees a deleted node no cursor holds any more.
    void freeNode(RtDLListNode* node) override;

    RtDLListNode* insertBefore(void* data);
    RtDLListNode* insertAfter(void* data);
    // Marks the current node deleted and returns its data; the node goes
    // when the cursor leaves it. Null with no node.
    void* remove();
    void setData(void* data);
    void swap(RtDLListCursor& other);

private:
    RtDoubleLinkedList* list_;
};

// Read-only cursor. It cannot move the list's head or tail, so a deleted
// head or tail node it leaves stays linked until the list goes.
class RtDLListReadCursor : public Rt_DLListCursor {
public:
    explicit RtDLListReadCursor(const RtDoubleLinkedList& list);
    RtDLListReadCursor(const RtDLListReadCursor& other);
    RtDLListReadCursor& operator=(const RtDLListReadCursor& other);
    ~RtDLListReadCursor() override;

    const RtDoubleLinkedList* list() const override { return list_; }
    void freeNode(RtDLListNode* node) override;

private:
    const RtDoubleLinkedList* list_;
};

// List owning heap copies of T values. The destructor frees the nodes only;
// owners call deleteAll first.
template <class T>
class RtList : public RtDoubleLinkedList {
public:
    RtList() {}
    RtList(const RtList& other) : RtDoubleLinkedList() { appendAll(other); }
    RtList& operator=(const RtList& other)
    {
        if (this != &other) {
            while (count > 0)
                deleteLast();
            appendAll(other);
        }
        return *this;
    }

    RtDLListNode* append(const T& value) { return RtDoubleLinkedList::append(new T(value)); }
    RtDLListNode* prepend(const T& value) { return RtDoubleLinkedList::prepend(new T(value)); }

    void appendAll(const RtList& other)
    {
        RtDLListNode* stop = other.tail;
        for (RtDLListNode* n = other.head; n; n = n->next) {
            if (!n->deleted) {
                ++n->cursorRefs;
                append(*static_cast<const T*>(n->data));
                --n->cursorRefs;
            }
            if (n == stop)
                break;
        }
    }

    void deleteAll()
    {
        while (count > 0)
            deleteLast();
    }

    RtList& deleteLast()
    {
        RtDLListNode* n = lastNode();
        if (n)
            delete static_cast<T*>(removeNode(n));
        return *this;
    }

    // The index-th element, or null.
    T* at(int index) const
    {
        RtDLListNode* n = nodeAt(index);
        return n ? static_cast<T*>(n->data) : nullptr;
    }

    bool operator==(const RtList& other) const
    {
        if (count != other.count)
            return false;
        RtDLListReadCursor a(*this), b(other);
        for (; a.isValid() && b.isValid(); a.next(), b.next()) {
            if (!(*static_cast<const T*>(a.data()) == *static_cast<const T*>(b.data())))
                return false;
        }
        return true;
    }
    bool operator!=(const RtList& other) const { return !(*this == other); }
};

#endif
