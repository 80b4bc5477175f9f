/*
 * Runs RhScanner over short texts held in memory and checks the values, the current path and the
 * exact messages. A test builds a scanner with scan(), steps into names with enter or enterAt,
 * takes or parses the value, and steps out with leave. Lookups and paths are relative to the value
 * entered last, so each successful enter needs its own leave. Messages come out in two places:
 * calls given a status report there, while syntax errors, enterAt, requireSection and unknown
 * names show up in RtGlobalStatus. Many tests check both, so a message in the wrong place fails.
 */
#include "calib/RhScanner.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtReadTag.h"
#include "base/tests/RtTestSupport.h"

namespace {

// A comparable copy of one status record. Equality lets whole vectors be compared, so a missing,
// extra or reordered message fails, and the stream operator lets gtest print them readably.
struct Msg {
    bool warning;
    std::string text;
    bool operator==(const Msg& o) const { return warning == o.warning && text == o.text; }
};

std::ostream& operator<<(std::ostream& os, const Msg& m)
{
    return os << (m.warning ? "W:" : "E:") << m.text;
}

Msg E(const std::string& t) { return Msg{false, t}; }
Msg W(const std::string& t) { return Msg{true, t}; }

// Oldest first and with their kind, so expectations read in the order
// things happened and tell warnings from errors.
std::vector<Msg> messages(const RtStatus& status)
{
    std::vector<Msg> out;
    // The records are linked from newest to oldest, so inserting each at the front turns the order
    // round.
    for (const RtStatusRecord* r = status.newest(); r; r = r->older())
        out.insert(out.begin(), Msg{r->isWarning(), r->message().c_str()});
    return out;
}

using RtTest::show;

// `in_` is declared before `scanner_` so that the scanner, which is built on the stream, is
// destroyed first. `status_` gathers messages over a whole test unless the test clears it.
class RhScannerTest : public ::testing::Test {
protected:
    void SetUp() override { RtGlobalStatus.clear(); }
    void TearDown() override { RtGlobalStatus.clear(); }

    // The returned reference lasts until the next call, which destroys the scanner behind it.
    RhScanner& scan(const std::string& text)
    {
        // str() replaces the text but leaves the stream's state flags alone; without clear() an
        // end of file from the previous text would make the new one unreadable.
        in_.clear();
        in_.str(text);
        scanner_.reset(new RhScanner(in_));
        return *scanner_;
    }

    std::istringstream in_;
    std::unique_ptr<RhScanner> scanner_;
    RtStatus status_;
};

// Top-level values stand on both sides of a section nested two deep, so MAX_X is found only if the
// closing braces are matched correctly.
const char* kLattice =
    "MIN_X: 1.5\n"
    "# a comment\n"
    "LATTICE {\n"
    "  DIVS: 10\n"
    "  INNER {\n"
    "    DEPTH: 3\n"
    "  }\n"
    "}\n"
    "MAX_X: 2\n";

TEST_F(RhScannerTest, WalksValuesAndSectionsByName)
{
    RhScanner& s = scan(kLattice);
    EXPECT_TRUE(s.has("MIN_X"));
    EXPECT_TRUE(s.contains("LATTICE"));
    EXPECT_FALSE(s.has("min_x"));  // case matters
    EXPECT_EQ(1, s.count("MAX_X"));
    EXPECT_EQ(0, s.count("NOPE"));
    EXPECT_EQ("", show(s.path()));

    ASSERT_TRUE(s.enter("LATTICE", &status_));
    EXPECT_FALSE(s.topIsSingle());
    EXPECT_TRUE(s.requireSection());
    EXPECT_EQ("LATTICE", show(s.path()));
    EXPECT_EQ("LATTICE.DIVS", show(s.pathOf("DIVS")));
    ASSERT_TRUE(s.enter("DIVS", &status_));
    EXPECT_EQ("LATTICE.DIVS", show(s.path()));
    // takeValue puts the value into workingText. The parser then uses up what it understands, and
    // checkExtraCharacters looks at what remains.
    ASSERT_TRUE(s.takeValue(&status_));
    EXPECT_EQ("10", show(s.workingText()));
    long divs = 0;
    EXPECT_TRUE(RtParseLong(s.workingText(), &divs, &status_));
    EXPECT_EQ(10, divs);
    EXPECT_TRUE(s.checkExtraCharacters(&status_));
    s.leave();

    ASSERT_TRUE(s.enter("INNER", &status_));
    ASSERT_TRUE(s.enter("DEPTH", &status_));
    EXPECT_EQ("LATTICE.INNER.DEPTH", show(s.path()));
    // Three leaves undo DEPTH, INNER and LATTICE in turn.
    s.leave();
    s.leave();
    s.leave();
    EXPECT_EQ("", show(s.path()));

    // Values can be read in any order.
    double minX = 0;
    EXPECT_TRUE(s.getDouble("MIN_X", &minX, &status_));
    EXPECT_DOUBLE_EQ(1.5, minX);
    EXPECT_TRUE(messages(status_).empty());
    EXPECT_TRUE(messages(RtGlobalStatus).empty());
}

TEST_F(RhScannerTest, RepeatedTagNeedsAnIndex)
{
    RhScanner& s = scan("CAM: a\nOTHER: x\nCAM: b\n");
    EXPECT_EQ(2, s.count("CAM"));
    // enter refuses a name that occurs more than once instead of picking one. enterAt takes a
    // zero-based index among the entries of that name, so index 1 is "b" although OTHER lies
    // between, and index 2 is out of range.
    EXPECT_FALSE(s.enter("CAM", &status_));
    EXPECT_EQ(std::vector<Msg>{E("Multiple values specified for CAM.")}, messages(status_));
    EXPECT_EQ("", show(s.path()));  // nothing entered

    ASSERT_TRUE(s.enterAt("CAM", 1));
    ASSERT_TRUE(s.takeValue(&status_));
    EXPECT_EQ("b", show(s.workingText()));
    s.leave();

    // Out of range: reported, nothing entered.
    EXPECT_FALSE(s.enterAt("CAM", 2));
    EXPECT_FALSE(s.enterAt("NONE", 0));
    EXPECT_EQ((std::vector<Msg>{E("No value specified for CAM."), E("No value specified for NONE.")}),
              messages(RtGlobalStatus));
    EXPECT_EQ("", show(s.path()));
}

TEST_F(RhScannerTest, MisplacedValuesAreErrorsNamedByPath)
{
    RhScanner& s = scan(kLattice);
    EXPECT_FALSE(s.enter("MISSING", &status_));
    ASSERT_TRUE(s.enter("LATTICE", &status_));
    // LATTICE is a section, so it has no value to take. The failure leaves it entered, which is
    // why the next message names LATTICE.GONE.
    EXPECT_FALSE(s.takeValue(&status_));
    EXPECT_FALSE(s.enter("GONE", &status_));
    ASSERT_TRUE(s.enter("DIVS", &status_));
    EXPECT_FALSE(s.requireSection());
    EXPECT_EQ((std::vector<Msg>{E("No value specified for MISSING."),
                                E("Invalid value specified for LATTICE."),
                                E("No value specified for LATTICE.GONE.")}),
              messages(status_));
    EXPECT_EQ(std::vector<Msg>{E("LATTICE.DIVS specifies a single value, but should be a section.")},
              messages(RtGlobalStatus));

    // A single value holds no entries, and asking is no syntax error.
    EXPECT_FALSE(s.has("10"));
    EXPECT_EQ(1u, messages(RtGlobalStatus).size());
}

TEST_F(RhScannerTest, ExtraCharactersAfterTheValue)
{
    // A backslash continues the value on the next line. A continuation holding only a comment adds
    // nothing, but a comment ends with its own line: in the last case "more" is left over after
    // 1.5.
    struct Case {
        const char* file;
        bool clean;
    } cases[] = {
        {"V: 1.5\n", true},
        {"V: 1.5 # why\n", true},
        {"V: 1.5 \\\n   # note on its own line\n", true},
        {"V: 1.5 x\n", false},
        {"V: 1.5 # why \\\nmore\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RtGlobalStatus.clear();
        RtStatus st;
        // The value sits inside a section so that the warning has to carry the full path, S.V.
        RhScanner& s = scan(std::string("S {\n") + c.file + "}\n");
        ASSERT_TRUE(s.enter("S", &st));
        ASSERT_TRUE(s.enter("V", &st));
        ASSERT_TRUE(s.takeValue(&st));
        double v = 0;
        ASSERT_TRUE(RtParseDouble(s.workingText(), &v, true, &st));
        EXPECT_DOUBLE_EQ(1.5, v);
        // Leftover text makes the check return false, yet it is recorded as a warning and not an
        // error.
        EXPECT_EQ(c.clean, s.checkNothingLeft(&st));
        std::vector<Msg> expected;
        if (!c.clean)
            expected.push_back(W("Extra characters after value for S.V."));
        EXPECT_EQ(expected, messages(st));
    }
}

TEST_F(RhScannerTest, ReportsNamesNeverLookedAt)
{
    RhScanner& s = scan("ZED: 1\nMIN_X: 1\nALPHA: 2\nDUP: 1\nDUP: 2\nSEC {\n  B: 1\n  A: 2\n}\n");
    ASSERT_TRUE(s.enter("MIN_X"));
    s.leave();
    ASSERT_TRUE(s.enterAt("DUP", 1));  // only the first value counts
    s.leave();
    ASSERT_TRUE(s.enter("SEC"));
    ASSERT_TRUE(s.enter("B"));
    s.leave();
    // Only the section currently entered is reported. B was entered, so A alone is named here, and
    // the call at the root does not repeat it.
    EXPECT_TRUE(s.reportUnknownValues());
    s.leave();
    EXPECT_TRUE(s.reportUnknownValues());
    // Names come out sorted within a section, not in file order: ZED is first in the text and last
    // here. DUP is listed once, since its first value was not entered even though the second was.
    EXPECT_EQ((std::vector<Msg>{W("Unknown value: SEC.A."), W("Unknown value: ALPHA."),
                                W("Unknown value: DUP."), W("Unknown value: ZED.")}),
              messages(RtGlobalStatus));
}

TEST_F(RhScannerTest, SectionsAreParsedOnlyWhenLookedInto)
{
    RhScanner& s = scan("GOOD: 1\nBAD {\n  no separator here\n}\nLAST: 2\n");
    EXPECT_TRUE(s.has("GOOD"));
    EXPECT_TRUE(s.has("LAST"));
    EXPECT_TRUE(messages(RtGlobalStatus).empty());
    EXPECT_TRUE(s.reportUnknownValues());  // warns, parses nothing below
    RtGlobalStatus.clear();

    ASSERT_TRUE(s.enter("BAD", &status_));
    // This is the first look inside BAD, so the syntax error appears now and not when the section
    // was entered.
    EXPECT_FALSE(s.has("X"));
    EXPECT_EQ(std::vector<Msg>{E("No ':' or '{' following tag 'no separator here'.")},
              messages(RtGlobalStatus));
    // A failed section stays absent and is not parsed again.
    EXPECT_EQ(nullptr, s.currentSection());
    EXPECT_EQ(0, s.count("X"));
    EXPECT_TRUE(s.reportUnknownValues());
    EXPECT_EQ(1u, messages(RtGlobalStatus).size());
    s.leave();
    // The broken section does not spoil its parent.
    EXPECT_TRUE(s.has("GOOD"));
}

TEST_F(RhScannerTest, SyntaxErrorInTheFileItself)
{
    RhScanner& s = scan("A: 1\nB: 2\njunk\nC: 3\n");
    // The first lookup parses the top level and reports the junk line. The enter that follows
    // finds no A and adds no second syntax error.
    EXPECT_FALSE(s.has("A"));  // the entries before the error are not used
    EXPECT_FALSE(s.enter("A", &status_));
    EXPECT_EQ(std::vector<Msg>{E("No ':' or '{' following tag 'junk'.")}, messages(RtGlobalStatus));
    EXPECT_EQ(std::vector<Msg>{E("No value specified for A.")}, messages(status_));
}

TEST_F(RhScannerTest, TypedGetters)
{
    RhScanner& s = scan("D: 2.5\nL: -7\nB: yes\nT: some text \\\n  and more\n"
                        "BADD: abc\nBADL: 1.5\nSEC {\n}\nEXTRA: 3 4\n");
    double d = 0;
    long l = 0;
    bool b = false;
    RtStr t;
    EXPECT_TRUE(s.getDouble("D", &d, &status_));
    EXPECT_TRUE(s.getLong("L", &l, &status_));
    EXPECT_TRUE(s.getBool("B", &b, &status_));
    EXPECT_TRUE(s.getText("T", t, &status_));
    EXPECT_DOUBLE_EQ(2.5, d);
    EXPECT_EQ(-7, l);
    EXPECT_TRUE(b);
    // Only the backslash is dropped from a continued value; the line break and the indentation
    // after it stay.
    EXPECT_EQ("some text \n  and more", show(t));
    EXPECT_TRUE(messages(status_).empty());

    // A value that no input here yields, to show that a failed getter leaves its output alone.
    d = 9;
    EXPECT_FALSE(s.getDouble("BADD", &d, &status_));
    EXPECT_DOUBLE_EQ(9, d);
    EXPECT_FALSE(s.getDouble("SEC", &d, &status_));
    EXPECT_FALSE(s.getLong("NONE", &l, &status_));
    EXPECT_TRUE(s.getLong("EXTRA", &l, &status_));
    EXPECT_EQ(3, l);
    // BADD gives two errors, the parser's own and then the getter's, which adds the name. EXTRA
    // still succeeds with 3 and only warns.
    EXPECT_EQ((std::vector<Msg>{E("Invalid floating point value."),
                                E("Unable to read value for BADD."),
                                E("Invalid value specified for SEC."),
                                E("No value specified for NONE."),
                                W("Extra characters after value for EXTRA.")}),
              messages(status_));
    // Every getter left what it entered.
    EXPECT_EQ("", show(s.path()));
    status_.clear();
    EXPECT_TRUE(s.getLong("BADL", &l, &status_));  // 1 parsed, ".5" left over
    EXPECT_EQ(std::vector<Msg>{W("Extra characters after value for BADL.")}, messages(status_));
}

TEST_F(RhScannerTest, TagsFromTheFileAreNotFormats)
{
    // Tags end up inside messages, so they must never be used as a printf format: %s and %n would
    // then take arguments that were not passed, and %n would write through one.
    RhScanner& s = scan("S%s%n {\n  V%d: x\n}\n100%: 1\n");
    ASSERT_TRUE(s.enter("S%s%n", &status_));
    EXPECT_FALSE(s.enter("Q%s", &status_));
    ASSERT_TRUE(s.enter("V%d", &status_));
    EXPECT_FALSE(s.requireSection());
    s.leave();
    EXPECT_TRUE(s.reportUnknownValues());
    s.leave();
    EXPECT_TRUE(s.reportUnknownValues());
    EXPECT_EQ(std::vector<Msg>{E("No value specified for S%s%n.Q%s.")}, messages(status_));
    EXPECT_EQ((std::vector<Msg>{E("S%s%n.V%d specifies a single value, but should be a section."),
                                W("Unknown value: 100%.")}),
              messages(RtGlobalStatus));
}

TEST_F(RhScannerTest, NameOfAndLeavingTheRoot)
{
    RhScanner& s = scan(kLattice);
    ASSERT_TRUE(s.enter("LATTICE"));
    RhScanner::Value* lattice = s.top();
    EXPECT_TRUE(lattice->accessed);
    // Until a section is looked into it keeps its raw text, with indentation stripped. The first
    // lookup parses that text and releases it, as the checks after has() show.
    EXPECT_FALSE(lattice->parsed);  // entered, not yet looked into
    EXPECT_EQ("DIVS: 10\nINNER {\nDEPTH: 3\n}\n", show(lattice->text));
    EXPECT_TRUE(s.has("DIVS"));
    EXPECT_TRUE(lattice->parsed);
    EXPECT_TRUE(lattice->text.isNull());
    s.leave();
    s.leave();  // the root stays
    EXPECT_EQ("", show(s.path()));
    // The pointer to the section is still usable after leaving it. nameOf looks for its second
    // argument among the entries of the first, so the reversed call gives a null string.
    EXPECT_EQ("LATTICE", show(RhScanner::nameOf(s.top(), lattice)));
    EXPECT_TRUE(RhScanner::nameOf(lattice, s.top()).isNull());
}

TEST_F(RhScannerTest, EmptyInput)
{
    RhScanner& s = scan("# only a comment\n\n");
    EXPECT_FALSE(s.has("A"));
    // An empty file is a valid section with no entries, unlike one that failed to parse, whose
    // current section is null.
    EXPECT_NE(nullptr, s.currentSection());
    EXPECT_TRUE(s.reportUnknownValues());
    EXPECT_FALSE(s.takeValue(&status_));
    // The root has an empty path, so nothing stands between "for" and the full stop.
    EXPECT_EQ(std::vector<Msg>{E("Invalid value specified for .")}, messages(status_));
    EXPECT_TRUE(messages(RtGlobalStatus).empty());
}

}  // namespace
