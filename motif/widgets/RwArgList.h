// Xt argument lists: RwArgList, the builder every widget of the library is
// created with (resources, form attachments written as side letters, compound
// strings it owns), and RwVaArgList, the guarded list behind the variadic
// setters. Resource names are not copied: pass string literals.
#ifndef RW_ARG_LIST_H
#define RW_ARG_LIST_H

#include <Xm/Xm.h>

#include <cstdarg>
#include <cstdint>

#include "base/RtArray.h"

class RwXmStr;

// The resources of one side of a form child.
struct RwSideResources {
    const char* attachment;
    const char* widget;
    const char* offset;
    const char* position;
};
// Letters B, L, R, T in either case; any other aborts after "invalid direction".
const RwSideResources& RwSideResourcesOf(char side);

class RwArgList
{
public:
    RwArgList();
    // Name, value pairs up to a null name; values are passed as XtArgVal.
    explicit RwArgList(const char* name, ...);
    // "labelString" = the string's XmString, which stays owned by it.
    explicit RwArgList(const RwXmStr& label);
    // Copies the arguments only: compound strings stay owned by the source.
    RwArgList(const RwArgList& other);
    RwArgList& operator=(const RwArgList& other);
    ~RwArgList();

    void add(const char* name, XtArgVal value);
    void append(const RwArgList& other);
    void appendArgs(const Arg* args, int count);

    // The first letter of side, attached to a widget.
    void attachTo(const char* side, Widget widget);
    void attachTo(const char* side, Widget widget, int offset);
    void attachToOpposite(const char* side, Widget widget);
    void attachToOpposite(const char* side, Widget widget, int offset);
    // Every letter of sides, in order.
    void attachToForm(const char* sides);
    void attachToForm(const char* sides, int offset);
    void attachToOppositeForm(const char* sides);
    void attachToOppositeForm(const char* sides, int offset);
    void attachToPosition(const char* sides, int position);
    void attachToPosition(const char* sides, int position, int offset);

    // A compound string owned by the list until clear or destruction.
    XmString addXmString(const char* text);

    bool find(const char* name, XtArgVal* out) const;
    XtArgVal lookup(const char* name) const;  // 0 when absent
    int count() const { return count_; }
    Arg* args() const { return args_; }
    void setValuesOn(Widget w) const;
    void clear();

private:
    void grow(int more);
    void attachWidget(const char* side, int attachment, Widget widget, bool hasOffset,
                      int offset);
    void attachSides(const char* sides, int attachment, bool hasPosition, int position,
                     bool hasOffset, int offset);

    Arg* args_;
    int count_;
    RtDArray<RwXmStr*> ownedStrings_;
};

// Valid only between init and release; every operation checks the tag and
// aborts on a list that is not.
struct RwVaArgList {
    static const uint64_t kTag = 0x996712BDu;

    void init(va_list pairs);
    void appendPairs(va_list pairs);
    void add(const char* name, XtArgVal value);
    void append(const Arg* more, int moreCount);
    void append(const RwVaArgList& other);
    Arg* argArray() const;
    int argCount() const;
    void clear();
    void release();

    uint64_t tag;
    Arg* args;
    int32_t count;

private:
    void check() const;
};

// XtSetValues of name, value pairs up to a null name.
void RwSetValues(Widget w, const char* name, ...);

#endif
