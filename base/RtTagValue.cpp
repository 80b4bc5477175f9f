/*
 * Looks up, edits, merges, copies, prints and parses tag/value lists. Setting, merging and parsing
 * go through RtTagListSet(), which keeps tags unique and stores no null value. RtTagListAssign()
 * appends entries directly and so relies on its source already keeping those rules. The variants
 * that take a list pointer by reference create a missing list and leave the rest to the plain
 * ones.
 */
#include "base/RtTagValue.h"

#include <cstring>
#include <new>

#include "base/RtReadTag.h"

namespace {

const char kTagDelimiters[] = " \t\n\r";

bool startsWith(const RtStr& s, const char* prefix)
{
    return !s.isNull() && std::strncmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

bool isTimecodeTag(const RtStr& tag)
{
    return startsWith(tag, "$$tc_");
}

// Walks the raw node chain, where nodes flagged as deleted can still be linked, so they have to be
// skipped here.
RtDLListNode* findNode(const RtTagList& list, const RtStr& tag)
{
    for (RtDLListNode* n = list.head; n; n = n->next) {
        if (!n->deleted && static_cast<const RtTagValue*>(n->data)->tag == tag)
            return n;
    }
    return nullptr;
}

template <class F>
void forEach(const RtTagList& list, F f)
{
    RtDLListReadCursor c(list);
    for (; c.isValid(); c.next())
        f(*static_cast<const RtTagValue*>(c.data()));
}

bool hasText(const RtStr& s)
{
    return !s.isNull() && s.length() > 0;
}

} // namespace

bool RtIsValidTag(const RtStr& tag)
{
    if (startsWith(tag, "$$"))
        return false;
    // Parsing consumes its input, so it works on a copy. The tag passes only when the first token
    // is the whole text: "a b" yields "a" and is refused.
    RtStr copy(tag);
    RtStr token;
    RtStatus discard;
    if (!RtParseToken(copy, kTagDelimiters, token, &discard))
        return false;
    return token == tag;
}

RtStr RtTagListValue(const RtTagList& list, const RtStr& tag)
{
    RtDLListNode* n = findNode(list, tag);
    return n ? static_cast<RtTagValue*>(n->data)->value : RtStr();
}

void RtTagListSet(RtTagList& list, const RtStr& tag, const RtStr& value)
{
    if (RtDLListNode* n = findNode(list, tag)) {
        // removeNode() hands back the entry, which must be deleted here or it would leak.
        if (value.isNull())
            delete static_cast<RtTagValue*>(list.removeNode(n));
        else
            static_cast<RtTagValue*>(n->data)->value = value;
        return;
    }
    if (!value.isNull())
        list.append(RtTagValue(tag, value));
}

void RtTagListMerge(RtTagList& list, const RtTagList& other)
{
    if (&list == &other)
        return;
    // On a shared tag other wins: {a=1} merged with {a=2, b=3} becomes {a=2, b=3}.
    forEach(other, [&](const RtTagValue& e) { RtTagListSet(list, e.tag, e.value); });
}

void RtTagListMergePtr(RtTagList*& list, const RtTagList* other)
{
    if (!other)
        return;
    if (list)
        RtTagListMerge(*list, *other);
    else
        RtTagListAssignPtr(list, other, true);
}

void RtTagListAddMissing(RtTagList& list, const RtTagList& other, bool withTimecodeTags)
{
    if (&list == &other)
        return;
    forEach(other, [&](const RtTagValue& e) {
        if (!withTimecodeTags && isTimecodeTag(e.tag))
            return;
        // Here list wins: {a=1} with {a=2, b=3} becomes {a=1, b=3}. Null can stand for a missing
        // tag because stored values are never null.
        if (RtTagListValue(list, e.tag).isNull())
            RtTagListSet(list, e.tag, e.value);
    });
}

void RtTagListAddMissingPtr(RtTagList*& list, const RtTagList* other, bool withTimecodeTags)
{
    if (!other)
        return;
    if (list)
        RtTagListAddMissing(*list, *other, withTimecodeTags);
    else
        RtTagListAssignPtr(list, other, withTimecodeTags);
}

void RtTagListAssign(RtTagList& list, const RtTagList& other, bool withTimecodeTags)
{
    // Without this test deleteAll() would destroy the entries that are about to be copied.
    if (&list == &other)
        return;
    list.deleteAll();
    forEach(other, [&](const RtTagValue& e) {
        if (withTimecodeTags || !isTimecodeTag(e.tag))
            list.append(e);
    });
}

RtTagList* RtTagListCopy(void* storage, const RtTagList& other, bool withTimecodeTags)
{
    RtTagList* list = new (storage) RtTagList();
    RtTagListAssign(*list, other, withTimecodeTags);
    return list;
}

void RtTagListAssignPtr(RtTagList*& list, const RtTagList* other, bool withTimecodeTags)
{
    if (list == other)
        return;
    if (!other) {
        RtTagListDelete(list);
        return;
    }
    // An existing list is refilled in place, so other pointers to it stay valid.
    if (list)
        RtTagListAssign(*list, *other, withTimecodeTags);
    else
        list = RtTagListCopy(::operator new(sizeof(RtTagList)), *other, withTimecodeTags);
}

bool RtTagListsEqual(const RtTagList* a, const RtTagList* b)
{
    if (a == b)
        return true;
    // A null list and an existing empty one count as different.
    if (!a || !b)
        return false;
    return *a == *b;
}

RtStr RtTagListFormat(const RtTagList& list, bool colonTags)
{
    RtStr out("");
    bool first = true;
    forEach(list, [&](const RtTagValue& e) {
        if (!first)
            out.append("  ");
        first = false;
        if (colonTags)
            out.append(":");
        out.append(e.tag.isNull() ? "" : e.tag.c_str());
        RtStr value(e.value.isNull() ? "" : e.value.c_str());
        // Backslashes come first: a"b becomes a\"b, whereas the other order would double the
        // backslash just put before the quote.
        value.replaceAll("\\", "\\\\");
        value.replaceAll("\"", "\\\"");
        out.append(" \"").append(value).append("\"");
    });
    return out;
}

RtStr RtTagListFormat(const RtTagList* list, bool colonTags)
{
    return list ? RtTagListFormat(*list, colonTags) : RtStr("");
}

bool RtTagListParse(RtStr& text, RtTagList*& list, bool colonTags, RtStatus* status)
{
    RtStatus* st = status ? status : &RtGlobalStatus;
    // Only an error of this parse earns the summary, not an older one.
    const RtStatusRecord* mark = st->newest();
    RtStatus discard;

    for (;;) {
        if (!hasText(text))
            return true;
        text.trimLeft();
        // Trailing white space (a line end after the last value) is no
        // missing tag.
        if (!hasText(text))
            return true;
        if (colonTags) {
            // Text that does not begin with a colon ends the parse without a message and stays in
            // text for the caller.
            if (text[0] != ':')
                break;
            text.remove(0, 1);
        }

        RtStr tag;
        if (!RtParseToken(text, kTagDelimiters, tag, &discard)) {
            RtError(st, "Unable to read tag.");
            break;
        }
        if (tag[0] == '"') {
            RtError(st, "Invalid tag: \"%s\"", tag.c_str());
            break;
        }

        if (hasText(text))
            text.trimLeft();
        if (!hasText(text)) {
            // A last tag without a value is an error for plain tags but a quiet stop with colon
            // tags. The tag itself is already gone from text.
            if (!colonTags)
                RtError(st, "No value exists for tag: \"%s\"", tag.c_str());
            break;
        }
        // Another colon right after the tag means it has no value; the parse stops quietly in
        // front of that colon.
        if (colonTags && text[0] == ':')
            break;

        RtStr value;
        bool ok = text[0] == '"' ? RtParseQuotedString(text, value, st)
                                 : RtParseToken(text, kTagDelimiters, value, &discard);
        if (!ok) {
            RtError(st, "Unable to read value for tag \"%s\".", tag.c_str());
            break;
        }
        if (!list)
            list = new RtTagList;
        // A repeated tag replaces its earlier value. A null value would remove the entry, so the
        // list may be empty afterwards.
        RtTagListSet(*list, tag, value);
        if (list->isEmpty())
            RtTagListDelete(list);
    }

    // Pairs read before the stop stay in list; quiet stops add no record and so get no summary.
    if (st->newest() != mark && st->newestIsError())
        RtAddError(st, "Unable to read tag value pair.");
    return false;
}

bool RtTagListParseColonTags(RtStr& text, RtTagList*& list, RtStatus* status)
{
    return RtTagListParse(text, list, true, status);
}

bool RtTagListParsePlainTags(RtStr& text, RtTagList*& list, RtStatus* status)
{
    return RtTagListParse(text, list, false, status);
}

void RtTagListDelete(RtTagList*& list)
{
    if (!list)
        return;
    list->deleteAll();
    delete list;
    list = nullptr;
}
