// Motif compound strings: an owning holder and plain helpers. Every string is
// made with Motif's default font-list tag.
#ifndef RW_XM_STR_H
#define RW_XM_STR_H

#include <Xm/Xm.h>

#include "base/RtStr.h"

class RwXmStr
{
public:
    RwXmStr() : string_(nullptr) {}
    RwXmStr(const char* text);
    RwXmStr(const RtStr& text);
    RwXmStr(XmString other);  // a copy of it
    RwXmStr(const RwXmStr& other);
    ~RwXmStr();

    RwXmStr& operator=(const RwXmStr& other);
    RwXmStr& operator=(XmString other);
    RwXmStr& operator=(const char* text);
    RwXmStr& operator=(const RtStr& text);

    XmString xmString() const { return string_; }  // still owned here
    bool isNull() const { return string_ == nullptr; }
    // Null when the string holds no text for the default tag.
    RtStr toStr() const;
    void release();

private:
    XmString string_;
};

XmString RwXmStringCreate(const char* text);  // the caller frees it
// Valid until the next call: one buffer serves every call.
const char* RwXmStringText(XmString string);
void RwXmStringFree(XmString string);
XmString* RwXmStringArray(const char** texts, int count);  // malloc'd
void RwXmStringArrayFree(XmString* strings, int count);

// Pointer arrays from malloc: grow by more entries, or resize to count
// (count <= 0 frees the array and nulls it).
void RwGrowPointerArray(void*** array, int* count, int more);
void RwResizePointerArray(void*** array, int count);

#endif
