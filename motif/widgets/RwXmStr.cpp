/*
 * Makes, copies, reads and frees Motif compound strings, keeping null text as a null string. The
 * holder owns one XmString: its constructors and assignments create or copy one, and release()
 * frees it. The plain helpers hand ownership to the caller, except RwXmStringText, whose result
 * stays in gTextBuffer. XmStrings go back through XmStringFree and Motif's text through XtFree,
 * while pointer arrays use realloc and free; these pairs must not be mixed.
 */
#include "motif/widgets/RwXmStr.h"

#include <cstdio>
#include <cstdlib>

#include "base/RtArray.h"
#include "base/RtDirConfig.h"

namespace {

// A line end becomes a separator, so that labels and message boxes show
// the text's lines as lines; toStr gives them back as line ends.
XmString create(const char* text)
{
    return text == nullptr ? nullptr
                           : XmStringCreateLtoR(RtUnconst(text), RtUnconst(XmFONTLIST_DEFAULT_TAG));
}

// The text of the string's segments of the default tag, a separator given
// back as a line end; null when it has none of that tag. The caller frees it.
char* textOf(XmString string)
{
    char* first = nullptr;
    // Only a probe for text of the default tag: its copy is freed at once, since the text returned
    // comes from XmStringUnparse below.
    if (string == nullptr
        || !XmStringGetLtoR(string, RtUnconst(XmFONTLIST_DEFAULT_TAG), &first)
        || first == nullptr)
        return nullptr;
    XtFree(first);
    // Made on the first call that needs it and kept for later ones, so the separator-to-newline
    // rule is built once.
    static XmParseMapping lineEnds[1] = {nullptr};
    if (lineEnds[0] == nullptr) {
        XmString separator = XmStringSeparatorCreate();
        Arg args[3];
        XtSetArg(args[0], XmNpattern, "\n");
        XtSetArg(args[1], XmNincludeStatus, XmINSERT);
        XtSetArg(args[2], XmNsubstitute, separator);
        lineEnds[0] = XmParseMappingCreate(args, 3);
        XmStringFree(separator);
    }
    return static_cast<char*>(XmStringUnparse(string, RtUnconst(XmFONTLIST_DEFAULT_TAG),
                                              XmCHARSET_TEXT, XmCHARSET_TEXT, lineEnds, 1,
                                              XmOUTPUT_ALL));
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
    // When the holder is assigned its own handle, releasing first would free the very string about
    // to be copied.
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
    char* text = textOf(string_);
    if (text == nullptr)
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
    // The new result, even a null one, replaces the old pointer, so a freed buffer is not freed
    // again by the next call.
    if (gTextBuffer != nullptr)
        XtFree(gTextBuffer);
    gTextBuffer = textOf(string);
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

// The added slots are uninitialised: with *count 4 and more 2, the caller fills slots 4 and 5. The
// block may move, so older copies of *array no longer hold.
void RwGrowPointerArray(void*** array, int* count, int more)
{
    *array = static_cast<void**>(reallocOrDie(*array, *count + more, sizeof(void*)));
    *count += more;
}

// Shrinking drops the pointers past count without freeing what they point to.
void RwResizePointerArray(void*** array, int count)
{
    if (count <= 0) {
        std::free(*array);
        *array = nullptr;
        return;
    }
    *array = static_cast<void**>(reallocOrDie(*array, count, sizeof(void*)));
}
