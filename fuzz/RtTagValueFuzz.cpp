// Tag/value lists: arbitrary text parsed with and without colon tags; a
// list of valid tags formatted with colon tags reads back equal, and the
// lists are merged, completed and assigned into each other.
#include "base/RtTagValue.h"
#include "fuzz/RtFuzzSupport.h"

namespace {

// A null list counts as valid, so a parse that gives no list still goes through the round trip.
bool allTagsValid(const RtTagList* list)
{
    if (!list)
        return true;
    for (RtDLListReadCursor c(*list); c.isValid(); c.next())
        if (!RtIsValidTag(static_cast<const RtTagValue*>(c.data())->tag))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtFuzzInput input(data, size);
    RtStatus status;
    RtTagList* colon = nullptr;
    RtTagList* plain = nullptr;

    // Each parse gets a text of its own, so whatever the first one does to it, the second starts
    // from the whole input.
    RtStr text(input.text());
    RtTagListParse(text, colon, true, &status);
    RtStr text2(input.text());
    RtTagListParsePlainTags(text2, plain, &status);
    // Arbitrary text may well report errors. They are cleared so that the check after reading back
    // sees only what that reading reports.
    RtFuzzClearStatus(&status);

    for (RtTagList* list : {colon, plain}) {
        if (!allTagsValid(list))
            continue;
        RtStr formatted = RtTagListFormat(list, true);
        // Starts at null for each list and is deleted in the same round, so nothing carries over
        // to the next.
        RtTagList* back = nullptr;
        RtTagListParseColonTags(formatted, back, &status);
        RT_FUZZ_CHECK(!status.newestIsError());
        RT_FUZZ_CHECK(RtTagListsEqual(list, back));
        RtTagListDelete(back);
        RtFuzzClearStatus(&status);
    }
    RtTagListFormat(plain, false);

    RtTagList* merged = nullptr;
    RtTagListMergePtr(merged, colon);
    RtTagListMergePtr(merged, plain);
    RtTagListAddMissingPtr(merged, plain, false);
    RtTagList* copy = nullptr;
    RtTagListAssignPtr(copy, merged, false);
    RtTagListAssignPtr(copy, plain, true);
    // Both pointers are dereferenced for this call, so neither may be null.
    if (merged && colon)
        RtTagListAddMissing(*merged, *colon, true);
    RtTagListsEqual(copy, merged);

    // The four lists are deleted separately, so the merges and assignments above must not leave
    // them sharing tags.
    RtTagListDelete(copy);
    RtTagListDelete(merged);
    RtTagListDelete(colon);
    RtTagListDelete(plain);
    RtFuzzClearStatus(&status);
    return 0;
}
