/*
 * Checks how failure messages are pushed onto a chain, edited, copied and turned into printed
 * text. Most tests push records onto a local RtStatus and then compare either the chain itself,
 * flattened by describe(), or the text that report() collects from a string stream. Reporting
 * empties the chain, so a test that still needs the records looks at them first or prints with
 * RtPrintStatus. RtGlobalStatus and the cancel callback are shared by the whole process, so the
 * fixture resets both when a test ends.
 */
#include "base/RtStatus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// n words "abcd" joined by single blanks.
std::string words(int n)
{
    std::string s;
    // For n above 0 the result has 5n - 1 characters: words(14) is 69 long, so in words(20) the
    // blank behind the 14th word stands at index 69.
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ' ';
        s += "abcd";
    }
    return s;
}

// Messages of a chain, newest first, with 'W' or 'E' in front.
std::vector<std::string> describe(const RtStatus& status)
{
    std::vector<std::string> out;
    for (const RtStatusRecord* r = status.newest(); r; r = r->older())
        out.push_back(std::string(r->isWarning() ? "W:" : "E:") + r->message().c_str());
    return out;
}

// The status is not const because reporting clears it. If result is given, it receives the return
// value of the call: true when the newest record is an error, false for a warning or an empty
// chain.
std::string report(RtStatus& status, bool* result = nullptr)
{
    std::ostringstream os;
    const bool r = RtReportStatus(&status, os);
    if (result)
        *result = r;
    return os.str();
}

class RtStatusTest : public testing::Test {
protected:
    void SetUp() override { RtGlobalStatus.clear(); }
    void TearDown() override
    {
        RtGlobalStatus.clear();
        // The callback test registers a pointer to one of its local variables, so the registration
        // must not outlive that test.
        RtSetCancelCallback(nullptr, nullptr);
    }
};

TEST_F(RtStatusTest, ReportPrintsNewestFirstAndClears)
{
    RtStatus status;
    // Starts as true, so the false expected for the empty chain has to come from the call.
    bool result = true;
    EXPECT_EQ(report(status, &result), "");
    EXPECT_FALSE(result);

    RtAddError(&status, "File does not exist.");
    RtAddError(&status, "M1");
    // Older messages are indented by the length of the prefix: 7 blanks under "ERROR: ", and 9
    // under "WARNING: " further down.
    EXPECT_EQ(report(status, &result), "\n\nERROR: M1\n       File does not exist.\n\n");
    EXPECT_TRUE(result);
    EXPECT_FALSE(status.hasRecords());

    // A newest warning sets the prefix and the indent of every line, and the
    // report counts as success even over older errors.
    RtAddError(&status, "File does not exist.");
    RtAddWarning(&status, "Using defaults.");
    EXPECT_EQ(report(status, &result),
              "\n\nWARNING: Using defaults.\n         File does not exist.\n\n");
    EXPECT_FALSE(result);
    EXPECT_FALSE(status.hasRecords());

    // An older warning under an error is printed as part of the error.
    RtAddWarning(&status, "Older warning.");
    RtAddError(&status, "Newest error.");
    EXPECT_EQ(report(status, &result), "\n\nERROR: Newest error.\n       Older warning.\n\n");
    EXPECT_TRUE(result);
}

TEST_F(RtStatusTest, SetWarningMakesTheNewestFailureNonFatal)
{
    RtStatus status;
    RtAddError(&status, "Bad value.");
    ASSERT_TRUE(status.newest()->isError());
    EXPECT_FALSE(status.newestIsWarning());
    // Changes the severity in place. The text stays, but the report now prints the other prefix
    // and returns false.
    status.newest()->setWarning();
    EXPECT_TRUE(status.newestIsWarning());
    bool result = true;
    EXPECT_EQ(report(status, &result), "\n\nWARNING: Bad value.\n\n");
    EXPECT_FALSE(result);
}

TEST_F(RtStatusTest, MessagesWrapAtSeventyColumnsUnderTheirPrefix)
{
    const std::string longWord(80, 'x');
    struct Case {
        const char* name;
        bool warning;
        std::string message;
        // 0 wraps the text; 1 leaves long lines whole but still indents what follows a newline.
        int wrapMode;
        std::string body; // what follows the prefix, before the final "\n\n"
    } cases[] = {
        // 20 words of 4 letters: the blank at column 69 is the last break
        // at or before column 70.
        {"error wraps", false, words(20), 0, words(14) + "\n       " + words(6)},
        {"warning wraps", true, words(20), 0, words(14) + "\n         " + words(6)},
        {"no wrap mode", false, words(20), 1, words(20)},
        {"newlines indent", false, "line one\nline two", 0, "line one\n       line two"},
        {"newlines indent, no wrap", true, "line one\nline two", 1,
         "line one\n         line two"},
        {"long word stays whole", false, longWord + " tail", 0, longWord + "\n       tail"},
        {"exactly seventy", false, std::string(70, 'y'), 0, std::string(70, 'y')},
    };
    for (const Case& c : cases) {
        // The prefix does not count toward the 70 columns: words(14) takes 69 of them and still
        // fits behind the 7 characters of "ERROR: ".
        SCOPED_TRACE(c.name);
        RtStatus status;
        if (c.warning)
            RtAddWarning(&status, c.message.c_str());
        else
            RtAddError(&status, c.message.c_str());
        std::ostringstream os;
        RtPrintStatus(os, *status.newest(), c.wrapMode);
        EXPECT_EQ(os.str(), std::string("\n\n") + (c.warning ? "WARNING: " : "ERROR: ") + c.body +
                                "\n\n");
    }
}

TEST_F(RtStatusTest, OlderMessagesWrapAndIndentToo)
{
    RtStatus status;
    RtAddError(&status, words(20).c_str());
    RtAddError(&status, "Top.");
    // Every message is wrapped on its own, so the older one breaks at the same blank as it would
    // alone, and its second line gets the same indent.
    EXPECT_EQ(report(status),
              "\n\nERROR: Top.\n       " + words(14) + "\n       " + words(6) + "\n\n");
}

TEST_F(RtStatusTest, PrintRecordsUsesTheGivenPrefix)
{
    RtStatus status;
    RtAddError(&status, "b");
    RtAddError(&status, "a");
    std::ostringstream os;
    // The indent follows the given prefix, here 6 blanks for "NOTE: ", and the severity of the
    // records is not shown. Unlike a report, printing leaves the chain as it is.
    RtPrintStatusRecords(os, *status.newest(), "NOTE: ", 0);
    EXPECT_EQ(os.str(), "\n\nNOTE: a\n      b\n\n");
    EXPECT_TRUE(status.hasRecords());
}

TEST_F(RtStatusTest, StatusToStrMatchesThePrintedForm)
{
    RtStatus status;
    // 149 characters, which wrap twice (14, 14 and 2 words), so the two forms have to agree on
    // breaks and indents as well as on the words.
    RtAddError(&status, words(30).c_str());
    RtAddWarning(&status, "w");
    std::ostringstream os;
    RtPrintStatus(os, *status.newest(), 0);
    const RtStr text = RtStatusToStr(*status.newest());
    EXPECT_EQ(std::string(text.c_str()), os.str());
}

TEST_F(RtStatusTest, FormattedMessagesAreCutAt1023Characters)
{
    const std::string big(2000, 'q');
    RtStatus status;
    RtError(&status, "%s", big.c_str());
    // The exclamation mark would be character 2001. It falls behind the cut, so this record is
    // 1023 long as well.
    status.error("%s!", big.c_str());
    RtWarning(&status, "%s", big.c_str());
    status.warning("%s", big.c_str());
    RtGlobalError("%s", big.c_str());
    RtGlobalWarning("%s", big.c_str());
    RtAppendToNewestStatus(&status, "%s", big.c_str());
    // The append limits its own text, not the sum: the newest record holds 1023 characters, a
    // newline and 1023 more, 2047 in all.
    for (const RtStatusRecord* r = status.newest(); r; r = r->older())
        EXPECT_EQ(r->message().length(), r == status.newest() ? 1023 * 2 + 1 : 1023);
    for (const RtStatusRecord* r = RtGlobalStatus.newest(); r; r = r->older())
        EXPECT_EQ(std::string(r->message().c_str()), big.substr(0, 1023));

    // The limit itself still fits: 1023 characters go in and none is lost.
    RtStatus exact;
    RtError(&exact, "%s", big.substr(0, 1023).c_str());
    EXPECT_EQ(exact.newest()->message().length(), 1023);
}

TEST_F(RtStatusTest, PushesFormatOrKeepTheReadyText)
{
    RtStatus status;
    RtError(&status, "Camera %d of %s.", 3, "setup");
    // The RtAdd functions take finished text. If they read it as a format, "%s" would fetch an
    // argument that nobody passed.
    RtAddWarning(&status, "100% sure %s");
    RtAddGlobalError("Global %d");
    RtAddGlobalWarning("gw");
    EXPECT_EQ(describe(status), (std::vector<std::string>{"W:100% sure %s", "E:Camera 3 of setup."}));
    EXPECT_EQ(describe(RtGlobalStatus), (std::vector<std::string>{"W:gw", "E:Global %d"}));

    // A null chain pointer goes to the process-wide chain.
    RtError(nullptr, "to global");
    EXPECT_EQ(describe(RtGlobalStatus).front(), "E:to global");
}

TEST_F(RtStatusTest, AppendAndPrependLines)
{
    RtStatus status;
    RtAddError(&status, "older");
    RtAddError(&status, "middle");
    // Both calls format their text, join it with a newline and touch the newest record alone;
    // "older" keeps its text.
    RtAppendToNewestStatus(&status, "after %d", 1);
    RtPrependToNewestStatus(&status, "before %s", "it");
    EXPECT_EQ(describe(status), (std::vector<std::string>{"E:before it\nmiddle\nafter 1", "E:older"}));
    // The report also empties the chain, which the next append depends on.
    EXPECT_EQ(report(status), "\n\nERROR: before it\n       middle\n       after 1\n       older\n\n");

    // With nothing to add to, the text becomes an error of its own.
    RtAppendToNewestStatus(&status, "appended");
    EXPECT_EQ(describe(status), (std::vector<std::string>{"E:appended"}));
    RtStatus other;
    RtPrependToNewestStatus(&other, "prepended");
    EXPECT_EQ(describe(other), (std::vector<std::string>{"E:prepended"}));
}

TEST_F(RtStatusTest, CopiesAreDeep)
{
    RtStatus source;
    RtAddError(&source, "one");
    RtAddWarning(&source, "two");
    RtAddError(&source, "three");
    const std::vector<std::string> expected{"E:three", "W:two", "E:one"};

    RtStatus copy(source);
    EXPECT_EQ(describe(copy), expected);
    // Equal texts are not enough: the copy needs records of its own, or the clear() below would
    // free those of the source.
    EXPECT_NE(copy.newest(), source.newest());
    copy.clear();
    EXPECT_FALSE(copy.hasRecords());
    EXPECT_EQ(describe(source), expected);

    RtStatus assigned;
    // This record has to disappear in the assignment instead of staying under the copied ones.
    RtAddError(&assigned, "replaced");
    assigned = source;
    EXPECT_EQ(describe(assigned), expected);
    // Editing a record below the newest shows whether the older part of the chain was copied too,
    // and not just its top.
    assigned.newest()->older()->setError();
    EXPECT_EQ(describe(source), expected);
    // Self-assignment through a second name. An assignment that frees its own records before
    // copying would have nothing left to copy.
    const RtStatus& sameAssigned = assigned;
    assigned = sameAssigned;
    EXPECT_EQ(describe(assigned).size(), 3u);
    assigned = RtStatus();
    EXPECT_FALSE(assigned.hasRecords());

    // A record assigned from its own older record keeps a valid chain.
    RtStatusRecord* top = source.newest();
    *top = *top->older();
    // The assignment takes over text, severity and the older part of the chain, so three records
    // become two: "three" is overwritten by "two", which leads on to "one".
    EXPECT_EQ(describe(source), (std::vector<std::string>{"W:two", "E:one"}));

    // Copying a single record copies everything older as well, which is why deleteOlder() on the
    // copy leaves the source's chain alone.
    RtStatusRecord recordCopy(*source.newest());
    EXPECT_EQ(std::string(recordCopy.message().c_str()), "two");
    ASSERT_TRUE(recordCopy.hasOlder());
    EXPECT_NE(recordCopy.older(), source.newest()->older());
    recordCopy.deleteOlder();
    EXPECT_FALSE(recordCopy.hasOlder());
    EXPECT_TRUE(source.newest()->hasOlder());
}

TEST_F(RtStatusTest, LongChainsCopyAndFreeWithoutDeepRecursion)
{
    RtStatus status;
    for (int i = 0; i < 200000; ++i)
        RtAddWarning(&status, "x");
    RtStatus copy = status;
    int n = 0;
    for (const RtStatusRecord* r = copy.newest(); r; r = r->older())
        ++n;
    EXPECT_EQ(n, 200000);
    // Frees one chain by clear(); the other goes through the destructor at the end of the test, so
    // both ways meet the full length.
    status.clear();
}

TEST_F(RtStatusTest, DefaultRecordIsAnErrorWithoutMessage)
{
    RtStatusRecord record;
    EXPECT_TRUE(record.isError());
    EXPECT_TRUE(record.message().isNull());
    EXPECT_FALSE(record.hasOlder());
    std::ostringstream os;
    RtPrintStatus(os, record);
    EXPECT_EQ(os.str(), "\n\nERROR: \n\n");
    // The newline is put in front even when there is no message yet, so the text starts with an
    // empty line.
    record.appendLine("added");
    EXPECT_STREQ(record.message().c_str(), "\nadded");
}

// The context is pushed only when the newest global record is an error. An empty chain prints
// nothing, and over a warning the context is dropped and the warning printed alone. Whatever was
// printed is cleared, so each part below starts with an empty chain.
TEST_F(RtStatusTest, GlobalErrorContextOnlyOverAnError)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RtReportGlobalErrorContext("Context %d", 1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    RtGlobalWarning("Just a warning.");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RtReportGlobalErrorContext("Context %d", 2));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n\nWARNING: Just a warning.\n\n");
    EXPECT_FALSE(RtGlobalStatus.hasRecords());

    RtGlobalError("File does not exist.");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RtReportGlobalErrorContext("Cannot read '%s'.", "a.cal"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\n\nERROR: Cannot read 'a.cal'.\n       File does not exist.\n\n");
    EXPECT_FALSE(RtGlobalStatus.hasRecords());

    RtGlobalError("again");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RtReportGlobalStatus());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n\nERROR: again\n\n");
}

// Reads the flag through userData at every poll, so the test can change the answer without
// registering the callback again.
bool answer(void* userData)
{
    return *static_cast<bool*>(userData);
}

TEST_F(RtStatusTest, CheckCancelPollsTheCallback)
{
    EXPECT_FALSE(RtCheckCancel());
    EXPECT_FALSE(RtGlobalStatus.hasRecords());

    bool cancel = false;
    RtSetCancelCallback(answer, &cancel);
    EXPECT_FALSE(RtCheckCancel());
    EXPECT_FALSE(RtGlobalStatus.hasRecords());

    cancel = true;
    EXPECT_TRUE(RtCheckCancel());
    // A cancel also leaves an error on the global chain, so callers that just pass the failure on
    // still have a message to report.
    EXPECT_EQ(describe(RtGlobalStatus), (std::vector<std::string>{"E:Canceled."}));
}

TEST(RtStatusDeathTest, AbortOnErrorEndsTheProcessAfterAnErrorPush)
{
    EXPECT_FALSE(RtAbortOnError());
    // The block runs in a child process, which must die and have written the given text to stderr.
    // That text comes after the warning push, so finding it proves that the warning did not end
    // the process.
    EXPECT_DEATH(
        {
            RtSetAbortOnError(true);
            RtStatus status;
            status.addWarning("warnings pass");
            fputs("after warning\n", stderr);
            RtError(&status, "stop");
        },
        "after warning");
    // The switch was set in the child process, so it is still off here.
    EXPECT_FALSE(RtAbortOnError());
}

} // namespace
