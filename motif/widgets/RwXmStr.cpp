#include "motif/widgets/RwXmStr.h"

#include <cstdio>
#include <cstdlib>

#include "base/RtArray.h"
#include "base/RtDirConfig.h"

namespace {

XmString create(const char* text)
{
    return text == nullptr ? nullptr
                           : XmStringCreate(RtUnconst(text), RtUnconst(XmFONTLIST_DEFAULT_TAG));
}

char* gTextBuffer = nullptr;

void* reallocOrDie(void* block, int count, size_t elementSize)
{
    if (count <= 0) {
        std::free(block);
        return nullptr;
    }
    void* grown = std::realloc(block, elementSize * count);
    if (grown == nullptr)
        RtArrayAllocFailed(count, elementSize * count);
    return grown;
}

}  // namespace

RwXmStr::RwXmStr(const char* text) : string_(create(text)) {}

RwXmStr::RwXmStr(const RtStr& text) : string_(text.isNull() ? nullptr : create(text.c_str())) {}

RwXmStr::RwXmStr(XmString other) : string_(other == nullptr ? nullptr : XmStringCopy(other)) {}

RwXmStr::RwXmStr(const RwXmStr& other) : RwXmStr(other.string_) {}

RwXmStr::~RwXmStr()
{
    release();
}

RwXmStr& RwXmStr::operator=(const RwXmStr& other)
{
    return *this = other.string_;
}

RwXmStr& RwXmStr::operator=(XmString other)
{
    if (other == string_)
        return *this;
    release();
    string_ = other == nullptr ? nullptr : XmStringCopy(other);
    return *this;
}

RwXmStr& RwXmStr::operator=(const char* text)
{
    release();
    string_ = create(text);
    return *this;
}

RwXmStr& RwXmStr::operator=(const RtStr& text)
{
    release();
    string_ = text.isNull() ? nullptr : create(text.c_str());
    return *this;
}

RtStr RwXmStr::toStr() const
{
    char* text = nullptr;
    if (string_ == nullptr
        || !XmStringGetLtoR(string_, RtUnconst(XmFONTLIST_DEFAULT_TAG), &text)
        || text == nullptr)
        return RtStr();
    RtStr result(text);
    XtFree(text);
    return result;
}

void RwXmStr::release()
{
    if (string_ != nullptr)
        XmStringFree(string_);
    string_ = nullptr;
}

XmString RwXmStringCreate(const char* text)
{
    return create(text);
}

const char* RwXmStringText(XmString string)
{
    if (gTextBuffer != nullptr)
        XtFree(gTextBuffer);
    gTextBuffer = nullptr;
    if (string != nullptr)
        XmStringGetLtoR(string, RtUnconst(XmFONTLIST_DEFAULT_TAG), &gTextBuffer);
    return gTextBuffer;
}

void RwXmStringFree(XmString string)
{
    XmStringFree(string);
}

XmString* RwXmStringArray(const char** texts, int count)
{
    if (count <= 0)
        return nullptr;
    XmString* strings = static_cast<XmString*>(reallocOrDie(nullptr, count, sizeof(XmString)));
    for (int i = 0; i < count; ++i)
        strings[i] = create(texts[i]);
    return strings;
}

void RwXmStringArrayFree(XmString* strings, int count)
{
    if (strings == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        XmStringFree(strings[i]);
    std::free(strings);
}

void RwGrowPointerArray(void*** array, int* count, int more)
{
    *array = static_cast<void**>(reallocOrDie(*array, *count + more, sizeof(void*)));
    *count += more;
}

void RwResizePointerArray(void*** array, int count)
{
    if (count <= 0) {
        std::free(*array);
        *array = nullptr;
        return;
    }
    *array = static_cast<void**>(reallocOrDie(*array, count, sizeof(void*)));
}
