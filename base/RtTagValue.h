// Tag/value lists: small ordered dictionaries of named text values attached
// to a record, reached through a pointer that stays null while the list is
// empty. Tags beginning with "$$" are reserved for the system; "$$tc_" +
// name holds a named timecode.
#ifndef RT_TAG_VALUE_H
#define RT_TAG_VALUE_H

#include "base/RtList.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"

struct RtTagValue {
    RtStr tag;
    RtStr value;

    RtTagValue() {}
    RtTagValue(const RtStr& t, const RtStr& v) : tag(t), value(v) {}
    bool operator==(const RtTagValue& o) const { return tag == o.tag && value == o.value; }
};

// Each tag occurs at most once and stored values are never null.
typedef RtList<RtTagValue> RtTagList;

// Not reserved ("$$...") and one word without blanks, tabs or line ends.
bool RtIsValidTag(const RtStr& tag);

// The value of the first entry with the tag; null when there is none.
RtStr RtTagListValue(const RtTagList& list, const RtStr& tag);

// Replaces the value of the tag's entry or appends a new entry; a null value
// removes the entry instead.
void RtTagListSet(RtTagList& list, const RtStr& tag, const RtStr& value);

void RtTagListMerge(RtTagList& list, const RtTagList& other);
// A null list becomes a full copy of other.
void RtTagListMergePtr(RtTagList*& list, const RtTagList* other);

// Sets the entries of other whose tags list does not have yet; timecode
// entries only with withTimecodeTags.
void RtTagListAddMissing(RtTagList& list, const RtTagList& other, bool withTimecodeTags);
void RtTagListAddMissingPtr(RtTagList*& list, const RtTagList* other, bool withTimecodeTags);

// Replaces list by copies of other's entries (timecode entries only with
// withTimecodeTags).
void RtTagListAssign(RtTagList& list, const RtTagList& other, bool withTimecodeTags);
// Constructs a list in storage (raw memory for an RtTagList) and assigns
// other to it.
RtTagList* RtTagListCopy(void* storage, const RtTagList& other, bool withTimecodeTags = true);
// A null other deletes list and sets it null; a null list gets a new copy.
void RtTagListAssignPtr(RtTagList*& list, const RtTagList* other, bool withTimecodeTags);

// Same entries in the same order; two null lists are equal.
bool RtTagListsEqual(const RtTagList* a, const RtTagList* b);

// One line: entries separated by two blanks, each ":" (with colonTags), the
// tag, a blank and the value quoted with backslash escapes.
RtStr RtTagListFormat(const RtTagList& list, bool colonTags);
RtStr RtTagListFormat(const RtTagList* list, bool colonTags);

// Reads pairs from the front of text, removing what it reads, into list
// (created on demand, deleted again when left empty). Errors go on status.
// True when the whole text was read; false when parsing stopped early, with
// or without a message.
bool RtTagListParse(RtStr& text, RtTagList*& list, bool colonTags, RtStatus* status);
bool RtTagListParseColonTags(RtStr& text, RtTagList*& list, RtStatus* status);
bool RtTagListParsePlainTags(RtStr& text, RtTagList*& list, RtStatus* status);

// Deletes the entries and the list, and sets the pointer null.
void RtTagListDelete(RtTagList*& list);

#endif
