/*
 * Exercises ordered lists of tag and value strings: setting, copying, merging, comparing,
 * formatting as text and parsing that text back. A typical case builds its input from literal
 * pairs through Lists, runs one operation and flattens the result with pairs(), so content and
 * order are compared in one step. Lists deletes what it made when the test ends. Lists that the
 * pointer-taking calls or the parsers create are outside it, so a test has to delete those itself.
 */
#include "base/RtTagValue.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"

namespace {

// A vector rather than a map, so comparisons are sensitive to entry order.
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// Null and empty lists both give an empty result, so a test that must tell them apart also checks
// the pointer. A null value shows as "<null>", distinct from "".
Pairs pairs(const RtTagList* list)
{
    Pairs out;
    if (!list)
        return out;
    RtDLListReadCursor c(*list);
    for (; c.isValid(); c.next()) {
        // The cursor hands out untyped data; the cast holds because the entries of an RtTagList
        // are RtTagValue objects.
        const RtTagValue& e = *static_cast<const RtTagValue*>(c.data());
        out.emplace_back(RtTest::show(e.tag), RtTest::show(e.value));
    }
    return out;
}

// Goes through RtTagListSet, so a tag repeated in p replaces its earlier value instead of adding a
// second entry. The caller owns the list.
RtTagList* make(const Pairs& p)
{
    RtTagList* list = new RtTagList;
    for (const auto& e : p)
        RtTagListSet(*list, e.first.c_str(), e.second.c_str());
    return list;
}

// Owns the lists a test makes.
struct Lists {
    // Each pointer here is deleted by the destructor, so a test must not delete it as well.
    std::vector<RtTagList*> all;
    RtTagList* operator()(const Pairs& p)
    {
        all.push_back(make(p));
        return all.back();
    }
    ~Lists()
    {
        for (RtTagList* l : all)
            RtTagListDelete(l);
    }
};

TEST(RtTagValueTest, ValidTags)
{
    // The "$$" prefix is refused at the start of a tag, while "a$$" passes. Lists can still hold
    // such tags: other tests store "$$tc_master" through RtTagListSet.
    struct Case {
        const char* tag;
        bool valid;
    } cases[] = {
        {"note", true}, {"$$tc_master", false}, {"$$x", false}, {"two words", false},
        {"tab\there", false}, {"", false}, {"a$$", true}, {"line\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtIsValidTag(c.tag), c.valid) << c.tag;
    EXPECT_FALSE(RtIsValidTag(RtStr()));
}

// Null and "" mean different things as values: "" is stored like other text, null removes the tag.
TEST(RtTagValueTest, SetReplacesAppendsAndRemoves)
{
    Lists lists;
    RtTagList* l = lists({{"a", "1"}, {"b", "2"}});
    // A replaced value keeps its place, so "a" is still first in the comparison below.
    RtTagListSet(*l, "a", "9");
    RtTagListSet(*l, "c", "");
    EXPECT_EQ(pairs(l), (Pairs{{"a", "9"}, {"b", "2"}, {"c", ""}}));
    EXPECT_STREQ(RtTagListValue(*l, "c").c_str(), "");
    // An absent tag reads as null, which sets it apart from "c", present with an empty value.
    EXPECT_TRUE(RtTagListValue(*l, "zz").isNull());

    RtTagListSet(*l, "a", RtStr());
    // Removing a tag that is not there changes nothing.
    RtTagListSet(*l, "zz", RtStr());
    EXPECT_EQ(pairs(l), (Pairs{{"b", "2"}, {"c", ""}}));
    RtTagListSet(*l, "b", RtStr());
    RtTagListSet(*l, "c", RtStr());
    EXPECT_TRUE(l->isEmpty());  // an emptied list stays
}

TEST(RtTagValueTest, AssignAndCopyLeaveOutTimecodeTagsOnRequest)
{
    Lists lists;
    RtTagList* src = lists({{"a", "1"}, {"$$tc_master", "x"}, {"b", "2"}});
    RtTagList* dst = lists({{"old", "0"}});
    // Assigning replaces the whole content, so "old" disappears; false leaves out "$$tc_master".
    RtTagListAssign(*dst, *src, false);
    EXPECT_EQ(pairs(dst), (Pairs{{"a", "1"}, {"b", "2"}}));
    RtTagListAssign(*dst, *src, true);
    EXPECT_EQ(pairs(dst), pairs(src));
    // Source and target are the same list, so emptying the target before reading the source would
    // lose every entry.
    RtTagListAssign(*dst, *dst, true);
    EXPECT_EQ(pairs(dst), pairs(src));

    RtTagList* ptr = nullptr;
    // A null pointer receives a new list, which belongs to the test; a null source, as in the next
    // call, leaves the pointer null.
    RtTagListAssignPtr(ptr, src, false);
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ(pairs(ptr), (Pairs{{"a", "1"}, {"b", "2"}}));
    RtTagListAssignPtr(ptr, nullptr, true);
    EXPECT_EQ(ptr, nullptr);

    // A copy that leaves out every entry is still a list.
    RtTagList* onlyTc = lists({{"$$tc_x", "1"}});
    RtTagListAssignPtr(ptr, onlyTc, false);
    ASSERT_NE(ptr, nullptr);
    EXPECT_TRUE(ptr->isEmpty());
    RtTagListDelete(ptr);
}

TEST(RtTagValueTest, MergeAndAddMissing)
{
    Lists lists;
    RtTagList* base = lists({{"a", "1"}, {"b", "2"}});
    RtTagList* other = lists({{"a", "9"}, {"c", "3"}, {"$$tc_t", "t"}});

    RtTagList* added = lists({{"a", "1"}, {"b", "2"}});
    // Adding missing tags keeps "a" at 1 and appends just "c"; the timecode tag is held back by
    // false.
    RtTagListAddMissing(*added, *other, false);
    EXPECT_EQ(pairs(added), (Pairs{{"a", "1"}, {"b", "2"}, {"c", "3"}}));

    // Merging lets the other list win: "a" becomes 9 in its old place, and new tags follow in
    // their own order, timecode tags included.
    RtTagListMerge(*base, *other);
    EXPECT_EQ(pairs(base), (Pairs{{"a", "9"}, {"b", "2"}, {"c", "3"}, {"$$tc_t", "t"}}));

    RtTagList* ptr = nullptr;
    // With nothing to merge, no empty list is created.
    RtTagListMergePtr(ptr, nullptr);
    EXPECT_EQ(ptr, nullptr);
    RtTagListMergePtr(ptr, other);
    EXPECT_EQ(pairs(ptr), pairs(other));
    RtTagListDelete(ptr);

    // Starts from a null pointer again, so the delete above has to leave ptr null.
    RtTagListAddMissingPtr(ptr, other, false);
    EXPECT_EQ(pairs(ptr), (Pairs{{"a", "9"}, {"c", "3"}}));
    RtTagListDelete(ptr);
}

TEST(RtTagValueTest, EqualityIsOrdered)
{
    Lists lists;
    RtTagList* ab = lists({{"a", "1"}, {"b", "2"}});
    RtTagList* ba = lists({{"b", "2"}, {"a", "1"}});
    RtTagList* ab2 = lists({{"a", "1"}, {"b", "2"}});
    // The same pairs in another order count as different.
    EXPECT_FALSE(RtTagListsEqual(ab, ba));
    EXPECT_TRUE(RtTagListsEqual(ab, ab2));
    EXPECT_TRUE(RtTagListsEqual(ab, ab));
    EXPECT_TRUE(RtTagListsEqual(nullptr, nullptr));
    EXPECT_FALSE(RtTagListsEqual(ab, nullptr));
}

TEST(RtTagValueTest, FormatQuotesAndEscapes)
{
    Lists lists;
    RtTagList* l = lists({{"note", "a\"b"}, {"n", "5"}});
    // Pairs are joined by two blanks and each value is quoted, even a number. The quote inside a"b
    // gets a backslash; the flag puts a colon before each tag.
    EXPECT_STREQ(RtTagListFormat(*l, true).c_str(), ":note \"a\\\"b\"  :n \"5\"");
    EXPECT_STREQ(RtTagListFormat(*l, false).c_str(), "note \"a\\\"b\"  n \"5\"");
    RtTagList* none = nullptr;
    EXPECT_STREQ(RtTagListFormat(none, true).c_str(), "");
}

TEST(RtTagValueTest, FormatReadsBack)
{
    Lists lists;
    // Values that would break a careless writer. The second ends in a backslash, which would
    // escape the closing quote if it were not doubled.
    RtTagList* l = lists({{"a", "back\\slash"}, {"b", "\\\"mixed\\"}, {"c", ""}, {"d", "two words"},
                          {"e", ":colon"}});
    for (bool colon : {true, false}) {
        RtStr text = RtTagListFormat(*l, colon);
        RtTagList* back = nullptr;
        RtStatus status;
        EXPECT_TRUE(RtTagListParse(text, back, colon, &status)) << text.c_str();
        EXPECT_EQ(pairs(back), pairs(l));
        EXPECT_FALSE(status.hasRecords());
        RtTagListDelete(back);
    }
}

TEST(RtTagValueTest, ParsePlainTags)
{
    RtStr text("x 1 y \"two words\" z");
    RtTagList* list = nullptr;
    RtStatus status;
    // Reading fails at "z", which has no value, but the two pairs before it stay in the list.
    EXPECT_FALSE(RtTagListParsePlainTags(text, list, &status));
    EXPECT_EQ(pairs(list), (Pairs{{"x", "1"}, {"y", "two words"}}));
    // Messages come newest first, so the summary stands before its cause.
    EXPECT_EQ(RtTest::messages(status),
              (std::vector<std::string>{"Unable to read tag value pair.", "No value exists for tag: \"z\""}));
    RtTagListDelete(list);
}

TEST(RtTagValueTest, ParseColonTags)
{
    {
        RtStr text(":x 1 :y \"q\"");
        RtTagList* list = nullptr;
        RtStatus status;
        EXPECT_TRUE(RtTagListParseColonTags(text, list, &status));
        EXPECT_EQ(pairs(list), (Pairs{{"x", "1"}, {"y", "q"}}));
        EXPECT_FALSE(status.hasRecords());
        RtTagListDelete(list);
    }
    {
        // A tag without a value stops quietly and leaves the rest.
        RtStr text(":x :y 2");
        RtTagList* list = nullptr;
        RtStatus status;
        EXPECT_FALSE(RtTagListParseColonTags(text, list, &status));
        EXPECT_EQ(list, nullptr);
        // The parser advances the caller's text: ":x " is used up and the next tag is left.
        EXPECT_STREQ(text.c_str(), ":y 2");
        EXPECT_FALSE(status.hasRecords());
    }
}

TEST(RtTagValueTest, ParseErrors)
{
    struct Case {
        const char* text;
        bool colon;
        std::vector<std::string> messages;
        Pairs stored;
    } cases[] = {
        {"\"bad 1", false, {"Unable to read tag value pair.", "Invalid tag: \"\"bad\""}, {}},
        {"a 1 b \"open", false,
         {"Unable to read tag value pair.", "Unable to read value for tag \"b\".", "No closing '\"' found."},
         {{"a", "1"}}},
        {":", true, {"Unable to read tag value pair.", "Unable to read tag."}, {}},
        {"a 1 junk", true, {}, {}},
        {"", false, {}, {}},
        {"a 1   ", false, {}, {{"a", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RtStr text(c.text);
        RtTagList* list = nullptr;
        RtStatus status;
        RtTagListParse(text, list, c.colon, &status);
        EXPECT_EQ(RtTest::messages(status), c.messages);
        EXPECT_EQ(pairs(list), c.stored);
        RtTagListDelete(list);
    }
}

TEST(RtTagValueTest, OlderErrorDoesNotEarnTheSummary)
{
    RtStatus status;
    // The chain already holds an error when parsing begins. The summary may be added just for
    // errors of the parse itself, and this text fails without recording one.
    status.error("older");
    RtStr text(":x :y 2");
    RtTagList* list = nullptr;
    RtTagListParseColonTags(text, list, &status);
    EXPECT_EQ(RtTest::messages(status), (std::vector<std::string>{"older"}));
}

TEST(RtTagValueTest, CopyConstructsInPlace)
{
    Lists lists;
    RtTagList* src = lists({{"a", "1"}, {"$$tc_b", "2"}});
    // The list is built in this array, so it needs the size and alignment of an RtTagList.
    alignas(RtTagList) unsigned char storage[sizeof(RtTagList)];
    RtTagList* copy = RtTagListCopy(storage, *src, false);
    EXPECT_EQ(pairs(copy), (Pairs{{"a", "1"}}));
    // The memory did not come from new, so the list cannot be deleted: its entries go first, then
    // the destructor is called by hand.
    copy->deleteAll();
    copy->~RtTagList();
}

} // namespace
