// Dynamic arrays: an element block of exactly `count` elements from the C
// allocator. No spare capacity, no bounds checks; callers index `data`.
//
// Elements are moved by realloc (a byte copy), so an element type must be
// movable that way: numbers, pointers, plain records, RtStr, nested RtDArray
// and records of those are; std::string and std::vector are not.
#ifndef RT_ARRAY_H
#define RT_ARRAY_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <type_traits>

// Writes the out-of-memory report for `count` elements of `byteSize` bytes in
// total to standard error and aborts.
[[noreturn]] void RtArrayAllocFailed(int64_t count, uint64_t byteSize);

template <class T>
class RtArray
{
public:
    typedef int (*CompareFn)(const T*, const T*);

    T* data;    // null exactly when count is 0
    int count;

    RtArray() : data(nullptr), count(0) {}
    RtArray(const RtArray& other);
    virtual ~RtArray() { freeAll(); }

    RtArray& operator=(const RtArray& other);

    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }

    // Exactly n elements of storage (n > 0); runs no constructor or destructor.
    void reallocate(int n);
    // Shrinking destroys the tail; growing leaves the new tail unconstructed.
    void resizeStorage(int n);
    // As resizeStorage; new elements are default-constructed (plain types
    // stay uninitialised).
    void resize(int n);
    // As resizeStorage; new elements are assigned `value`.
    void resizeFill(int n, const T& value);
    // Inserts k copies of `value` at pos (pos == count appends).
    void insert(int pos, int k, const T& value);
    // Removes k elements starting at pos.
    void remove(int pos, int k);
    void append(const T& value);
    void appendAll(const RtArray& other);
    // Destroys elements start..end-1 in place; storage and count unchanged.
    void destroyRange(int start, int end);
    void freeAll();
    void fill(const T& value);

    // In-place quicksort of first..last; descending 0 ascending, 1 descending.
    void quickSort(CompareFn compare, int descending, int first, int last);
    void quickSort(CompareFn compare, int descending = 0) { quickSort(compare, descending, 0, count - 1); }

    // String elements (anything with c_str()): sorts first..last by text
    // (mode 0 ascending, 1 descending), repeating every exchange on `order`.
    void sortWithOrder(RtArray<int>& order, int mode, int first, int last);
    void sortWithOrder(RtArray<int>& order, int mode = 0) { sortWithOrder(order, mode, 0, count - 1); }

private:
    static constexpr bool plainDtor = std::is_trivially_destructible<T>::value;

    void exchange(int i, int j);
};

template <class T>
class RtDArray : public RtArray<T>
{
public:
    RtDArray() {}
    RtDArray(const RtDArray& other) : RtArray<T>(other) {}
    RtDArray(const RtArray<T>& other) : RtArray<T>(other) {}
    RtDArray(std::initializer_list<T> values);
    ~RtDArray() override {}

    RtDArray& operator=(const RtDArray& other) { RtArray<T>::operator=(other); return *this; }
    RtDArray& operator=(const RtArray<T>& other) { RtArray<T>::operator=(other); return *this; }
};

// ---------------------------------------------------------------------------

template <class T>
RtArray<T>::RtArray(const RtArray& other) : data(nullptr), count(0)
{
    if (other.count > 0) {
        resizeStorage(other.count);
        for (int i = 0; i < count; ++i)
            new (static_cast<void*>(data + i)) T(other.data[i]);
    }
}

template <class T>
void RtArray<T>::reallocate(int n)
{
    uint64_t bytes = static_cast<uint64_t>(static_cast<int64_t>(n)) * sizeof(T);
    void* p = nullptr;
    if (n > 0 && bytes / sizeof(T) == static_cast<uint64_t>(n))
        p = std::realloc(static_cast<void*>(data), bytes);
    if (!p)
        RtArrayAllocFailed(n, bytes);
    data = static_cast<T*>(p);
    count = n;
}

template <class T>
void RtArray<T>::resizeStorage(int n)
{
    if (n == count)
        return;
    if (n <= 0) {
        freeAll();
        return;
    }
    if (n < count)
        destroyRange(n, count);
    reallocate(n);
}

template <class T>
void RtArray<T>::resize(int n)
{
    int old = count;
    resizeStorage(n);
    for (int i = old; i < count; ++i)
        new (static_cast<void*>(data + i)) T;
}

template <class T>
void RtArray<T>::resizeFill(int n, const T& value)
{
    if (n == count)
        return;
    T v(value);  // value may live in the block that realloc moves
    int old = count;
    resizeStorage(n);
    for (int i = old; i < count; ++i)
        new (static_cast<void*>(data + i)) T(v);
}

template <class T>
void RtArray<T>::insert(int pos, int k, const T& value)
{
    if (k <= 0)
        return;
    T v(value);
    int old = count;
    reallocate(count + k);
    for (int i = old; i < count; ++i)
        new (static_cast<void*>(data + i)) T(v);
    for (int i = old - 1; i >= pos; --i)
        data[i + k] = data[i];
    for (int i = pos; i < pos + k; ++i)
        data[i] = v;
}

template <class T>
void RtArray<T>::remove(int pos, int k)
{
    if (k <= 0)
        return;
    for (int i = pos + k; i < count; ++i)
        data[i - k] = data[i];
    resize(count - k);
}

template <class T>
void RtArray<T>::append(const T& value)
{
    // An element of this array moves with the block: find it again by index.
    std::less<const T*> lt;
    int from = (data && !lt(&value, data) && lt(&value, data + count)) ? int(&value - data) : -1;
    reallocate(count + 1);
    const T& source = from >= 0 ? data[from] : value;
    new (static_cast<void*>(data + count - 1)) T(source);
}

template <class T>
void RtArray<T>::appendAll(const RtArray& other)
{
    if (other.count <= 0)
        return;
    if (&other == this) {
        RtArray copy(other);
        appendAll(copy);
        return;
    }
    int old = count;
    reallocate(count + other.count);
    for (int i = 0; i < other.count; ++i)
        new (static_cast<void*>(data + old + i)) T(other.data[i]);
}

template <class T>
void RtArray<T>::destroyRange(int start, int end)
{
    if (!plainDtor)
        for (int i = start; i < end; ++i)
            data[i].~T();
}

template <class T>
void RtArray<T>::freeAll()
{
    if (!data)
        return;
    destroyRange(0, count);
    std::free(static_cast<void*>(data));
    data = nullptr;
    count = 0;
}

template <class T>
void RtArray<T>::fill(const T& value)
{
    T v(value);
    for (int i = 0; i < count; ++i)
        data[i] = v;
}

template <class T>
RtArray<T>& RtArray<T>::operator=(const RtArray& other)
{
    if (&other == this)
        return *this;
    if (other.count <= count) {
        resizeStorage(other.count);
        for (int i = 0; i < count; ++i)
            data[i] = other.data[i];
    } else {
        if (count > 0)
            freeAll();
        resizeStorage(other.count);
        for (int i = 0; i < count; ++i)
            new (static_cast<void*>(data + i)) T(other.data[i]);
    }
    return *this;
}

template <class T>
void RtArray<T>::exchange(int i, int j)
{
    if (i == j)
        return;
    // Byte exchange: elements are byte-movable, and this avoids copying
    // whatever an element owns.
    alignas(T) unsigned char tmp[sizeof(T)];
    std::memcpy(tmp, static_cast<void*>(data + i), sizeof(T));
    std::memcpy(static_cast<void*>(data + i), static_cast<void*>(data + j), sizeof(T));
    std::memcpy(static_cast<void*>(data + j), tmp, sizeof(T));
}

template <class T>
void RtArray<T>::quickSort(CompareFn compare, int descending, int first, int last)
{
    if (last < 0)
        return;
    while (first < count && first < last) {
        exchange(first, (first + last) / 2);
        int b = first;
        for (int j = first + 1; j <= last; ++j) {
            int c = compare(&data[j], &data[first]);
            if ((c < 0 && descending == 0) || (c > 0 && descending == 1))
                exchange(++b, j);
        }
        exchange(first, b);
        quickSort(compare, descending, first, b - 1);
        first = b + 1;
    }
}

template <class T>
void RtArray<T>::sortWithOrder(RtArray<int>& order, int mode, int first, int last)
{
    if (last < 0 || first >= count)
        return;
    auto swapBoth = [&](int i, int j) {
        exchange(i, j);
        int t = order.data[i];
        order.data[i] = order.data[j];
        order.data[j] = t;
    };
    while (first < count && first < last) {
        swapBoth(first, (first + last) / 2);
        int b = first;
        for (int j = first + 1; j <= last; ++j) {
            const char* a = data[j].c_str();
            const char* p = data[first].c_str();
            int c = std::strcmp(a ? a : "", p ? p : "");
            if ((c < 0 && mode == 0) || (c > 0 && mode == 1))
                swapBoth(++b, j);
        }
        swapBoth(first, b);
        sortWithOrder(order, mode, first, b - 1);
        first = b + 1;
    }
}

template <class T>
RtDArray<T>::RtDArray(std::initializer_list<T> values)
{
    if (values.size() == 0)
        return;
    this->resizeStorage(static_cast<int>(values.size()));
    int i = 0;
    for (const T& v : values)
        new (static_cast<void*>(this->data + i++)) T(v);
}

// A plain handle on an object it does not own: it has no destructor of its
// own, so an array of them frees only its storage, never the objects.
template <class T>
struct RtWrapperPtr
{
    T* ptr;

    RtWrapperPtr(T* p = nullptr) : ptr(p) {}
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    operator T*() const { return ptr; }
    bool operator==(const RtWrapperPtr& o) const { return ptr == o.ptr; }
    bool operator!=(const RtWrapperPtr& o) const { return ptr != o.ptr; }
};

#endif
