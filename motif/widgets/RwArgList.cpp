/*
 * Builds arrays of Xt name and value pairs that grow by realloc and go to Xt in one call. Both
 * list types change size through one helper that fits the block exactly, so a pointer taken from a
 * list may go stale at the next addition. The form attachment methods come down to two private
 * routines, which look up the resource names of a side and add its pairs in order. Names and
 * values are stored as given, so what they point to must outlive the use of the list.
 */
#include "motif/widgets/RwArgList.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "motif/widgets/RwXmStr.h"

namespace {

// The initializers follow the field order of RwSideResources: attachment, widget, offset,
// position. All four fields have the same type, so a swapped pair would compile and set the wrong
// resource.
const RwSideResources kBottom = {XmNbottomAttachment, XmNbottomWidget, XmNbottomOffset,
                                 XmNbottomPosition};
const RwSideResources kLeft = {XmNleftAttachment, XmNleftWidget, XmNleftOffset,
                               XmNleftPosition};
const RwSideResources kRight = {XmNrightAttachment, XmNrightWidget, XmNrightOffset,
                                XmNrightPosition};
const RwSideResources kTop = {XmNtopAttachment, XmNtopWidget, XmNtopOffset, XmNtopPosition};

Arg* resized(Arg* args, int count)
{
    // A count of 0 is handled apart because realloc with size 0 differs between C libraries; here
    // it reliably gives a null array. A null args with a positive count is fine, as realloc then
    // acts like malloc. New elements are uninitialized until the caller fills them.
    if (count == 0) {
        std::free(args);
        return nullptr;
    }
    Arg* grown = static_cast<Arg*>(std::realloc(args, sizeof(Arg) * count));
    if (grown == nullptr) {
        RtArrayAllocFailed(count, sizeof(Arg) * count);
    }
    return grown;
}

}  // namespace

const RwSideResources& RwSideResourcesOf(char side)
{
    switch (side) {
    case 'B': case 'b': return kBottom;
    case 'L': case 'l': return kLeft;
    case 'R': case 'r': return kRight;
    case 'T': case 't': return kTop;
    default:
        std::fputs("invalid direction\n", stderr);
        std::abort();
    }
}

RwArgList::RwArgList() : args_(nullptr), count_(0) {}

RwArgList::RwArgList(const char* name, ...) : RwArgList()
{
    va_list pairs;
    va_start(pairs, name);
    // The first name is the named parameter and not part of the variable arguments, so the loop
    // starts with it and then reads value, name, value, name until a null name. A null first name
    // gives an empty list.
    for (const char* n = name; n != nullptr; n = va_arg(pairs, const char*))
        add(n, va_arg(pairs, XtArgVal));
    va_end(pairs);
}

RwArgList::RwArgList(const RwXmStr& label) : RwArgList()
{
    add(XmNlabelString, reinterpret_cast<XtArgVal>(label.xmString()));
}

// The delegated constructor must run first: appendArgs reallocates args_, which has to be null or
// a heap block by then.
RwArgList::RwArgList(const RwArgList& other) : RwArgList()
{
    appendArgs(other.args_, other.count_);
}

RwArgList& RwArgList::operator=(const RwArgList& other)
{
    // Without this test, clear would free the very arguments that are to be copied.
    if (this == &other)
        return *this;
    clear();
    appendArgs(other.args_, other.count_);
    return *this;
}

RwArgList::~RwArgList()
{
    clear();
    ownedStrings_.resize(0);
}

void RwArgList::grow(int more)
{
    args_ = resized(args_, count_ + more);
    count_ += more;
}

void RwArgList::add(const char* name, XtArgVal value)
{
    grow(1);
    args_[count_ - 1].name = const_cast<char*>(name);
    args_[count_ - 1].value = value;
}

void RwArgList::append(const RwArgList& other)
{
    appendArgs(other.args_, other.count_);
}

void RwArgList::appendArgs(const Arg* args, int count)
{
    // Keeps memcpy away from the null array of an empty source.
    if (count <= 0)
        return;
    int start = count_;
    grow(count);
    std::memcpy(args_ + start, args, sizeof(Arg) * count);
}

void RwArgList::attachWidget(const char* side, int attachment, Widget widget, bool hasOffset,
                             int offset)
{
    // Only the first letter counts, so "Left" and "l" mean the same side; an empty string ends in
    // the abort of the lookup.
    const RwSideResources& r = RwSideResourcesOf(side[0]);
    add(r.attachment, attachment);
    add(r.widget, reinterpret_cast<XtArgVal>(widget));
    if (hasOffset)
        add(r.offset, offset);
}

// Adds up to three pairs per letter. For "LR" with position 50 and offset 4 the list grows by six:
// leftAttachment, leftPosition 50, leftOffset 4, then the same three for the right side.
void RwArgList::attachSides(const char* sides, int attachment, bool hasPosition, int position,
                            bool hasOffset, int offset)
{
    for (const char* s = sides; *s != '\0'; ++s) {
        const RwSideResources& r = RwSideResourcesOf(*s);
        add(r.attachment, attachment);
        if (hasPosition)
            add(r.position, position);
        if (hasOffset)
            add(r.offset, offset);
    }
}

void RwArgList::attachTo(const char* side, Widget widget)
{
    attachWidget(side, XmATTACH_WIDGET, widget, false, 0);
}

void RwArgList::attachTo(const char* side, Widget widget, int offset)
{
    attachWidget(side, XmATTACH_WIDGET, widget, true, offset);
}

void RwArgList::attachToOpposite(const char* side, Widget widget)
{
    attachWidget(side, XmATTACH_OPPOSITE_WIDGET, widget, false, 0);
}

void RwArgList::attachToOpposite(const char* side, Widget widget, int offset)
{
    attachWidget(side, XmATTACH_OPPOSITE_WIDGET, widget, true, offset);
}

void RwArgList::attachToForm(const char* sides)
{
    attachSides(sides, XmATTACH_FORM, false, 0, false, 0);
}

void RwArgList::attachToForm(const char* sides, int offset)
{
    attachSides(sides, XmATTACH_FORM, false, 0, true, offset);
}

void RwArgList::attachToOppositeForm(const char* sides)
{
    attachSides(sides, XmATTACH_OPPOSITE_FORM, false, 0, false, 0);
}

void RwArgList::attachToOppositeForm(const char* sides, int offset)
{
    attachSides(sides, XmATTACH_OPPOSITE_FORM, false, 0, true, offset);
}

void RwArgList::attachToPosition(const char* sides, int position)
{
    attachSides(sides, XmATTACH_POSITION, true, position, false, 0);
}

void RwArgList::attachToPosition(const char* sides, int position, int offset)
{
    attachSides(sides, XmATTACH_POSITION, true, position, true, offset);
}

XmString RwArgList::addXmString(const char* text)
{
    // The wrapper lives on the heap and the array holds just its pointer, so the returned XmString
    // stays valid while the array grows. No argument is added here; the caller passes the result
    // to add.
    RwXmStr* string = new RwXmStr(text);
    ownedStrings_.append(string);
    return string->xmString();
}

bool RwArgList::find(const char* name, XtArgVal* out) const
{
    for (int i = 0; i < count_; ++i) {
        // Names are compared by content, since equal literals need not share an address. With
        // duplicates, the earliest added wins.
        if (std::strcmp(args_[i].name, name) == 0) {
            if (out != nullptr)
                *out = args_[i].value;
            return true;
        }
    }
    return false;
}

XtArgVal RwArgList::lookup(const char* name) const
{
    XtArgVal value = 0;
    // A result of 0 can also be a stored 0; find tells the two apart.
    return find(name, &value) ? value : 0;
}

void RwArgList::setValuesOn(Widget w) const
{
    if (count_ > 0)
        XtSetValues(w, args_, static_cast<Cardinal>(count_));
}

// Leaves an empty list that can be filled again. Any XmString obtained from addXmString is invalid
// afterwards, also where another list has copied the argument.
void RwArgList::clear()
{
    args_ = resized(args_, 0);
    count_ = 0;
    for (int i = 0; i < ownedStrings_.count; ++i)
        delete ownedStrings_[i];
    ownedStrings_.resize(0);
}

// ---- RwVaArgList ----

const uint64_t RwVaArgList::kTag;

void RwVaArgList::check() const
{
    if (tag != kTag) {
        std::puts("ArgList has invalid magic number");
        // abort() leaves stdio buffers unwritten; the reason must reach the user.
        std::fflush(stdout);
        std::abort();
    }
}

void RwVaArgList::init(va_list pairs)
{
    // The tag has to be set before appendPairs, which checks it.
    tag = kTag;
    args = nullptr;
    count = 0;
    appendPairs(pairs);
}

void RwVaArgList::appendPairs(va_list pairs)
{
    check();
    for (const char* name = va_arg(pairs, const char*); name != nullptr;
         name = va_arg(pairs, const char*))
        add(name, va_arg(pairs, XtArgVal));
}

void RwVaArgList::add(const char* name, XtArgVal value)
{
    check();
    args = resized(args, count + 1);
    args[count].name = const_cast<char*>(name);
    args[count].value = value;
    // The count goes up last, so until then it is the index of the new element.
    ++count;
}

void RwVaArgList::append(const Arg* more, int moreCount)
{
    check();
    if (moreCount <= 0)
        return;
    args = resized(args, count + moreCount);
    std::memcpy(args + count, more, sizeof(Arg) * moreCount);
    count += moreCount;
}

void RwVaArgList::append(const RwVaArgList& other)
{
    check();
    other.check();
    // Growing the array may move it, which would leave the source pointer dangling when a list is
    // appended to itself. A copy is taken first: a list of 3 copies 3, appends them and ends with
    // 6.
    if (&other == this) {
        RwVaArgList copy;
        copy.tag = kTag;
        copy.args = nullptr;
        copy.count = 0;
        copy.append(args, count);
        append(copy.args, copy.count);
        copy.release();
        return;
    }
    append(other.args, other.count);
}

Arg* RwVaArgList::argArray() const
{
    check();
    return args;
}

int RwVaArgList::argCount() const
{
    check();
    return count;
}

void RwVaArgList::clear()
{
    check();
    args = resized(args, 0);
    count = 0;
}

void RwVaArgList::release()
{
    // The tag is zeroed after clear because clear checks it; from then on every checked operation
    // aborts.
    clear();
    tag = 0;
}

void RwSetValues(Widget w, const char* name, ...)
{
    RwVaArgList list;
    list.tag = RwVaArgList::kTag;
    list.args = nullptr;
    list.count = 0;
    if (name != nullptr) {
        va_list pairs;
        va_start(pairs, name);
        // The first pair is added by hand, because its name is a named parameter that appendPairs
        // could not read from the variable arguments.
        list.add(name, va_arg(pairs, XtArgVal));
        list.appendPairs(pairs);
        va_end(pairs);
    }
    XtSetValues(w, list.argArray(), static_cast<Cardinal>(list.argCount()));
    list.release();
}
