// An optional value: a T plus a flag telling whether it is set. Unset means
// absent (a keyword missing from a file, a default left in place, ...).
// The value is kept even while unset, so a reader can fill it in parts and
// set the flag once it is complete.
#ifndef RT_NULLABLE_H
#define RT_NULLABLE_H

template <class T>
class RtNullable
{
public:
    RtNullable() : value(), isNull(true) {}
    RtNullable(const T& v) : value(v), isNull(false) {}

    bool isSet() const { return !isNull; }
    explicit operator bool() const { return !isNull; }

    void set(const T& v) { value = v; isNull = false; }
    void set() { isNull = false; }
    void clear() { isNull = true; }
    RtNullable& operator=(const T& v) { set(v); return *this; }

    // The stored value, meaningful only when set.
    T& get() { return value; }
    const T& get() const { return value; }
    T& operator*() { return value; }
    const T& operator*() const { return value; }
    T* operator->() { return &value; }
    const T* operator->() const { return &value; }

    // Two unset values are equal whatever they hold.
    bool operator==(const RtNullable& o) const
    {
        if (isNull || o.isNull)
            return isNull == o.isNull;
        return value == o.value;
    }
    bool operator!=(const RtNullable& o) const { return !(*this == o); }

    T value;
    bool isNull;
};

#endif
