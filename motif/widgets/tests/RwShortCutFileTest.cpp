/*
 * Puts short cut files through RwShortCutManager and compares the function table and the recorded
 * status messages with what each file should cause. The table and RtGlobalStatus are shared by the
 * whole process, so the fixture empties both around a test and first enters four known functions.
 * A typical test takes a snapshot with keys(), writes a file with write() or save(), loads it and
 * takes another snapshot. Messages pile up in RtGlobalStatus, so a test that checks several loads
 * in turn clears it between them.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwShortCutManager.h"

#include <X11/keysym.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"

namespace {

using RtTest::recorded;

// These equal X's ShiftMask, ControlMask and Mod1Mask, so they can be compared directly with the
// modifiers of a table entry.
const int kShift = 1, kCtrl = 4, kAlt = 8;

// A copy of the parts of a table entry that a file can change. Being a copy, it stays valid while
// the table is cleared or reloaded, which a reference into functions() would not.
struct Key {
    std::string name;
    bool none;
    KeySym key;
    int modifiers;
    bool operator==(const Key& o) const
    {
        // The keysym counts only for a bound function, so whatever an unbound entry still holds in
        // it is ignored. The modifiers are compared in both cases: a function that lost its key
        // must also be back at 0.
        return name == o.name && none == o.none && (none || key == o.key) &&
               modifiers == o.modifiers;
    }
};

// Lets a failed comparison print readable entries, such as "Undo key 5a m4" for Ctrl+Z. The stream
// keeps its number base, so it is set back to decimal before the modifiers.
std::ostream& operator<<(std::ostream& out, const Key& k)
{
    return out << k.name << (k.none ? " none " : " key ") << std::hex << k.key << std::dec << " m"
               << k.modifiers;
}

// Takes the snapshot in table order, so comparing two of them also proves that no function moved,
// appeared or vanished.
std::vector<Key> keys()
{
    std::vector<Key> out;
    for (const RwWidgetShortCut& f : RwShortCutManager::functions())
        out.push_back(Key{f.name.c_str(), f.none, f.key, f.modifiers});
    return out;
}

// Gives a test a fresh directory and a table of Translate, Rotate, Redo and Undo, in that order.
// Expected tables below start with these four, and added functions follow them.
class RwShortCutFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so no test goes on to write into a directory
        // that was not made.
        ASSERT_TRUE(dir.ok());
        clearTable();
        // TearDown leaves the alternate identification alone, so one set by an earlier test has to
        // be dropped here before a file is written or checked.
        RwShortCutManager::setAlternateFileId(RtStr());
        RwShortCutManager::addFunction("Translate", XK_T, 0);
        RwShortCutManager::addFunction("Rotate", XK_R, 0);
        RwShortCutManager::addFunction("Redo", XK_Z, kShift | kCtrl);
        RwShortCutManager::addFunction("Undo", XK_Z, kCtrl);
        RtGlobalStatus.clear();
    }
    void TearDown() override
    {
        clearTable();
        RtGlobalStatus.clear();
    }
    static void clearTable()
    {
        // Removal matches the name and the keep flag together. Passing the front entry's own flag
        // makes each round remove something; with a fixed flag the loop would stall at the first
        // entry of the other kind.
        while (!RwShortCutManager::functions().empty()) {
            const RwWidgetShortCut& f = RwShortCutManager::functions().front();
            RwShortCutManager::removeFunction(f.name, f.keep);
        }
    }
    // Writes to the same name on each call, so a second call in a test replaces the first file.
    // The default header is a valid one, which leaves callers to supply just the blocks;
    // HeaderChecks passes its own.
    std::string write(const std::string& body, const char* header = "Ryn Short Cut File\nv1.00\n")
    {
        std::string path = dir.file("keys.sc");
        RtTest::writeFile(path, header + body);
        return path;
    }

    RtTest::TempDir dir{"shortcuts"};
};

TEST_F(RwShortCutFileTest, SavedKeysReadBackWithTheirModifiers)
{
    // The quotes and the backslash in this name have to be escaped in the file and restored on
    // reading, or the last comparison fails. It also carries the three modifiers at once.
    RwShortCutManager::addFunction("Spin \"fast\" \\ now", XK_F1, kShift | kCtrl | kAlt);
    RwShortCutManager::addFunction("Keypad", XK_KP_Add, kAlt);
    RwShortCutManager::addNamedFunction("Unbound", true);
    const std::vector<Key> before = keys();
    // The test does not create "sub", so save() has to make the missing directory itself.
    const std::string path = dir.file("sub/keys.sc");
    RwShortCutManager::save(path.c_str());
    ASSERT_EQ(recorded(RtGlobalStatus), std::vector<std::string>{});

    const std::string text = RtTest::readFile(path);
    EXPECT_EQ(text.substr(0, 25), "Ryn Short Cut File\nv1.00\n");
    // Two or more modifiers are written as a MODIFIERS block, in the order Shift, Control. The
    // checks after this one show the other forms: one modifier is a single MODIFIER line, and none
    // leaves the line out.
    EXPECT_NE(text.find("SHORT_CUT {\n  FUNCTION: \"Redo\"\n  KEY: \"Z\"\n  MODIFIERS {\n"
                        "    KEY: \"Shift\"\n    KEY: \"Control\"\n  }\n}\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  FUNCTION: \"Undo\"\n  KEY: \"Z\"\n  MODIFIER: \"Control\"\n}\n"),
              std::string::npos);
    EXPECT_NE(text.find("  FUNCTION: \"Translate\"\n  KEY: \"T\"\n}\n"), std::string::npos);
    EXPECT_NE(text.find("  KEY: \"Keypad +\"\n  MODIFIER: \"Alt\"\n"), std::string::npos);
    // A function without a key is still written, by name alone. Loading such a block unbinds the
    // function, so the unbound state survives the round trip too.
    EXPECT_NE(text.find("SHORT_CUT {\n  FUNCTION: \"Unbound\"\n}\n"), std::string::npos);

    // Every function loses its key, then the file gives them back.
    for (const RwWidgetShortCut& f : std::vector<RwWidgetShortCut>(RwShortCutManager::functions()))
        RwShortCutManager::clearKey(f.name);
    RwShortCutManager::load(path.c_str());
    EXPECT_EQ(recorded(RtGlobalStatus), std::vector<std::string>{});
    EXPECT_EQ(keys(), before);
}

// The first line needs only to begin with the identification, and a higher minor version such as
// 1.99 is accepted, while major version 2 is refused. An empty line ahead of the identification
// already makes the file unreadable.
TEST_F(RwShortCutFileTest, HeaderChecks)
{
    struct Case {
        const char* header;
        std::vector<std::string> messages;  // empty: valid
    };
    const Case cases[] = {
        {"Ryn Short Cut File written by hand\nv1.00\n", {}},
        {"Ryn Short Cut File\nv1.99\n", {}},
        {"Ryn Short Cut File\nv2.00\n",
         {"Unsupported datafile version 2.00.  Application uses version 1.00."}},
        {"Ryn Short Cut Fil\nv1.00\n", {"Invalid datafile header id."}},
        {"Ryn Short Cut File\nvx\n", {"Unable to read datafile version number."}},
        {"\nRyn Short Cut File\nv1.00\n", {"Error reading file."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string path =
            write("SHORT_CUT {\n  FUNCTION: \"Rotate\"\n  KEY: \"F2\"\n}\n", c.header);
        EXPECT_EQ(RwShortCutManager::isValidFile(path.c_str()), c.messages.empty());
        std::vector<std::string> expected = c.messages;
        // The specific reason is recorded first and the general message after it, so a bad header
        // gives exactly two messages from isValidFile().
        if (!expected.empty())
            expected.push_back("Unable to validate datafile header.");
        EXPECT_EQ(recorded(RtGlobalStatus), expected);
        // load() checks the header again and records the same messages anew; without this they
        // would be counted twice.
        RtGlobalStatus.clear();

        RwShortCutManager::load(path.c_str());
        if (c.messages.empty()) {
            EXPECT_EQ(recorded(RtGlobalStatus), std::vector<std::string>{});
            EXPECT_EQ(RwShortCutManager::function("Rotate")->key, KeySym(XK_F2));
            // Puts R back so that the next case starts from the same table. The failing cases rely
            // on it: they expect Rotate still on R, not on the F2 of an earlier valid file.
            RwShortCutManager::setKey("Rotate", XK_R, 0);
        } else {
            // A refused load adds two messages to the header's two. For version 2.00 the list
            // runs: unsupported version, unable to validate, not a valid file, unable to read the
            // path.
            expected.push_back("Not a valid Ryn Short Cut File.");
            expected.push_back("Unable to read \"" + path + "\".");
            EXPECT_EQ(recorded(RtGlobalStatus), expected);
            EXPECT_EQ(RwShortCutManager::function("Rotate")->key, KeySym(XK_R));
        }
        RtGlobalStatus.clear();
    }
}

TEST_F(RwShortCutFileTest, AlternateIdentificationIsWrittenAndAccepted)
{
    RwShortCutManager::setAlternateFileId("Other Keys");
    const std::string path = dir.file("alt.sc");
    RwShortCutManager::save(path.c_str());
    EXPECT_EQ(RtTest::readFile(path).substr(0, 17), "Other Keys\nv1.00\n");
    EXPECT_TRUE(RwShortCutManager::isValidFile(path.c_str()));
    EXPECT_TRUE(RwShortCutManager::isValidFile(write("").c_str()));  // the standard id too
    RtGlobalStatus.clear();
    RwShortCutManager::load(write("", "Neither\nv1.00\n").c_str());
    // Entries 0 and 1 are the header messages seen in HeaderChecks. Entry 2 names the kind of file
    // wanted, and uses the alternate identification once one is set.
    EXPECT_EQ(recorded(RtGlobalStatus)[2], "Not a valid Other Keys.");
}

TEST_F(RwShortCutFileTest, BadEntriesFailTheLoadAndChangeNothing)
{
    // Every file first rebinds Rotate: a failed load must not keep that.
    const std::string rebind = "SHORT_CUT {\n  FUNCTION: \"Rotate\"\n  KEY: \"F3\"\n}\n";
    struct Case {
        const char* body;
        std::vector<std::string> messages;
    };
    // Messages run from the inside out: first the exact fault, then the line or block around it,
    // then the SHORT_CUT section. A wrong keyword at the top level has no section around it and so
    // gives a single message of its own.
    const Case cases[] = {
        {"SHORT_CUT {\n  FUNCTION: \"Spin\"\n  KEY: \"0x1008ff13\"\n}\n",
         {"Invalid value for KEY in SHORT_CUT section.", "Unable to read SHORT_CUT section."}},
        {"SHORT_CUT {\n  FUNCTION: \"Spin\"\n  KEY: \"S\"\n  MODIFIER: \"Hyper\"\n}\n",
         {"Unknown modifier \"Hyper\".", "Unable to read MODIFIER.",
          "Unable to read SHORT_CUT section."}},
        // The block's own text for an unknown name ends in a line break.
        {"SHORT_CUT {\n  FUNCTION: \"Spin\"\n  KEY: \"S\"\n  MODIFIERS {\n    KEY: \"Shift\"\n"
         "    KEY: \"Super\"\n  }\n}\n",
         {"Unknown modifier \"Super\".", "Unable to read MODIFIER.\n",
          "Unable to read MODIFIERS section.", "Unable to read SHORT_CUT section."}},
        {"SHORT_CUT {\n  FUNCTION: \"Spin\"\n  KEY: \"S\"\n  MODIFIER: Shift\n}\n",
         {"'\"' expected.", "Unable to read value for MODIFIER.",
          "Unable to read SHORT_CUT section."}},
        {"SHORT_CUT {\n  FUNCTION: \"Spin\"\n  KEY: \"S\"\n  MODIFIERS {\n    KEY: Shift\n  }\n}\n",
         {"'\"' expected.", "Unable to read value for KEY.", "Unable to read MODIFIERS section.",
          "Unable to read SHORT_CUT section."}},
        {"SHORT_CUT {\n  FUNCTION: \"Spin\"\n  MODIFIERS {\n    NAME: \"Shift\"\n  }\n}\n",
         {"Invalid keyword \"NAME\".", "Unable to read MODIFIERS section.",
          "Unable to read SHORT_CUT section."}},
        {"SHORT_CUT {\n  KEY: \"S\"\n}\n",
         {"No FUNCTION specified in SHORT_CUT section.", "Unable to read SHORT_CUT section."}},
        {"SHORT_CUT {\n  FUNCTION: \"Spin\"\n  COLOUR: \"red\"\n}\n",
         {"Invalid keyword \"COLOUR\".", "Unable to read SHORT_CUT section."}},
        // The name would end its line when written.
        {"SHORT_CUT {\n  FUNCTION: \"Two \\\n lines\"\n}\n",
         {"Unable to read value for FUNCTION.", "No FUNCTION specified in SHORT_CUT section.",
          "Unable to read SHORT_CUT section."}},
        {"SHORTCUT {\n  FUNCTION: \"Spin\"\n}\n", {"Invalid keyword \"SHORTCUT\"."}},
    };
    // One snapshot serves the whole loop, since no case may change the table. A change that
    // slipped through would show in the case that made it and in those after it.
    const std::vector<Key> before = keys();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The good block comes first, so the reader has already accepted a new key for Rotate when
        // it meets the bad one. The table stays as it was only if entries are applied after the
        // whole file has been read.
        const std::string path = write(rebind + c.body);
        RwShortCutManager::load(path.c_str());
        std::vector<std::string> expected = c.messages;
        expected.push_back("Unable to read \"" + path + "\".");
        EXPECT_EQ(recorded(RtGlobalStatus), expected);
        EXPECT_EQ(keys(), before);
        RtGlobalStatus.clear();
    }
}

TEST_F(RwShortCutFileTest, ApplyingTakesKeysFromOtherFunctionsAndAddsNewOnes)
{
    RwShortCutManager::addFunction("Scale", XK_S, 0);
    // The file's entry for Turn has to reach Rotate through this alias, instead of adding a
    // function called Turn.
    RwShortCutManager::addAlias("Turn", "Rotate");
    // Lower-case tags; "t" names the letter T; a name the table lacks.
    RwShortCutManager::load(write("short_cut {\n  function: \"Grab\"\n  key: \"t\"\n}\n"
                                  "SHORT_CUT {\n  FUNCTION: \"Turn\"\n  KEY: \"F5\"\n"
                                  "  MODIFIER: \"shift\"\n}\n"
                                  "SHORT_CUT {\n  FUNCTION: \"Scale\"\n}\n")
                                .c_str());
    EXPECT_EQ(recorded(RtGlobalStatus), std::vector<std::string>{});
    // Translate loses T because Grab takes "t" without modifiers, the same letter. Rotate gets
    // Shift+F5 through its alias, and Scale is unbound because its block has no KEY. Grab is new
    // and goes to the end, holding the lower-case keysym as the file spelled it.
    const std::vector<Key> expected = {
        {"Translate", true, 0, 0},         {"Rotate", false, XK_F5, kShift},
        {"Redo", false, XK_Z, kShift | kCtrl}, {"Undo", false, XK_Z, kCtrl},
        {"Scale", true, 0, 0},             {"Grab", false, XK_t, 0},
    };
    EXPECT_EQ(keys(), expected);
    const RwWidgetShortCut* grab = RwShortCutManager::function("Grab");
    // A function that only a file brought in is not marked to be kept and has no widgets, which
    // lets removeUnusedFunctions() drop it later.
    EXPECT_FALSE(grab->keep);
    EXPECT_TRUE(grab->widgets.empty());
    EXPECT_FALSE(RwShortCutManager::hasFunction("Turn"));
}

// Here a modifier key is the bound key itself, alone or with modifiers held. Right Alt is bound
// with Alt in its mask as well, so the key and the mask must be kept apart.
TEST_F(RwShortCutFileTest, ModifierKeysAreReadShownAndWrittenBack)
{
    struct Case {
        const char* name;
        KeySym key;
        const char* modifiers;  // the file's lines after KEY
        int mask;
        // The text for the user, which differs from the file's words: the file says "Control"
        // where this says "Ctrl".
        const char* shown;
    };
    const Case cases[] = {
        {"Left Shift", XK_Shift_L, "  MODIFIER: \"Control\"\n", kCtrl, "Ctrl+Left Shift"},
        {"Left Super", XK_Super_L, "", 0, "Left Super"},
        {"Right Alt", XK_Alt_R, "  MODIFIERS {\n    KEY: \"Shift\"\n    KEY: \"Alt\"\n  }\n",
         kShift | kAlt, "Shift+Alt+Right Alt"},
        {"Caps Lock", XK_Caps_Lock, "  MODIFIER: \"Alt\"\n", kAlt, "Alt+Caps Lock"},
        {"Num Lock", XK_Num_Lock, "  MODIFIER: \"Shift\"\n", kShift, "Shift+Num Lock"},
    };
    // The blocks are laid out exactly as save() writes them, so the same string serves as input
    // here and as the expected output further down.
    std::string body;
    for (const Case& c : cases)
        body += std::string("SHORT_CUT {\n  FUNCTION: \"") + c.name + "\"\n  KEY: \"" + c.name +
                "\"\n" + c.modifiers + "}\n";
    RwShortCutManager::load(write(body).c_str());
    ASSERT_EQ(recorded(RtGlobalStatus), std::vector<std::string>{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RwWidgetShortCut* f = RwShortCutManager::function(c.name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ((Key{f->name.c_str(), f->none, f->key, f->modifiers}),
                  (Key{c.name, false, c.key, c.mask}));
        EXPECT_STREQ(RwShortCutManager::displayText(*f).c_str(), c.shown);
    }

    const std::vector<Key> loaded = keys();
    const std::string path = dir.file("saved.sc");
    RwShortCutManager::save(path.c_str());
    ASSERT_EQ(recorded(RtGlobalStatus), std::vector<std::string>{});
    // Compares the whole file, not fragments: the four functions of the fixture come first in
    // table order, then the five loaded ones, with the text they were read from.
    EXPECT_EQ(RtTest::readFile(path), "Ryn Short Cut File\nv1.00\n"
                                      "SHORT_CUT {\n  FUNCTION: \"Translate\"\n  KEY: \"T\"\n}\n"
                                      "SHORT_CUT {\n  FUNCTION: \"Rotate\"\n  KEY: \"R\"\n}\n"
                                      "SHORT_CUT {\n  FUNCTION: \"Redo\"\n  KEY: \"Z\"\n"
                                      "  MODIFIERS {\n    KEY: \"Shift\"\n    KEY: \"Control\"\n  }\n}\n"
                                      "SHORT_CUT {\n  FUNCTION: \"Undo\"\n  KEY: \"Z\"\n"
                                      "  MODIFIER: \"Control\"\n}\n" +
                                          body);
    // Only the five functions under test are unbound. The load must give them their keys back and
    // leave the fixture's four as they are.
    for (const Case& c : cases)
        RwShortCutManager::clearKey(c.name);
    RwShortCutManager::load(path.c_str());
    EXPECT_EQ(recorded(RtGlobalStatus), std::vector<std::string>{});
    EXPECT_EQ(keys(), loaded);
}

TEST_F(RwShortCutFileTest, AKeyIsTakenFromEveryFunctionThatHoldsIt)
{
    // Names may repeat in the table: each holder loses the key, not the
    // first function of its name. A letter is one key in either case, as
    // the file writes it by its capital: were "t" and "T" two keys, both
    // would stay bound here and one would lose its key when the saved file
    // is read again.
    RwShortCutManager::addFunction("Spin", XK_F1, 0);
    RwShortCutManager::addFunction("Spin", XK_T, 0);
    RwShortCutManager::addFunction("Pan", XK_T, 0);
    // The same letter with Alt held is a different short cut, so this function must keep its key
    // while the plain T changes hands.
    RwShortCutManager::addFunction("Zoom", XK_T, kAlt);
    RwShortCutManager::addFunction("Low", XK_t, 0);
    RwShortCutManager::load(write("SHORT_CUT {\n  FUNCTION: \"Grab\"\n  KEY: \"t\"\n}\n"
                                  "SHORT_CUT {\n  FUNCTION: \"Pan\"\n  KEY: \"F2\"\n}\n"
                                  "SHORT_CUT {\n  FUNCTION: \"Roll\"\n  KEY: \"T\"\n}\n")
                                .c_str());
    EXPECT_EQ(recorded(RtGlobalStatus), std::vector<std::string>{});
    // Blocks are applied in file order. Grab takes plain T from Translate, the second Spin, Pan
    // and Low; then Pan gets F2; then Roll takes T from Grab. So Grab, bound by this very file,
    // ends without a key, and the first Spin keeps F1.
    const std::vector<Key> expected = {
        {"Translate", true, 0, 0}, {"Rotate", false, XK_R, 0},
        {"Redo", false, XK_Z, kShift | kCtrl}, {"Undo", false, XK_Z, kCtrl},
        {"Spin", false, XK_F1, 0}, {"Spin", true, 0, 0},
        {"Pan", false, XK_F2, 0},  {"Zoom", false, XK_T, kAlt},
        {"Low", true, 0, 0},       {"Grab", true, 0, 0},
        {"Roll", false, XK_T, 0},
    };
    EXPECT_EQ(keys(), expected);

    // A file names each function once: without the repeated name the table
    // reads back as it was saved.
    RwShortCutManager::removeFunction("Spin", true);
    // Each call removes one entry, the first that matches, so two calls are needed for the two
    // functions called Spin.
    RwShortCutManager::removeFunction("Spin", true);
    const std::vector<Key> saved = keys();
    const std::string path = dir.file("saved.sc");
    RwShortCutManager::save(path.c_str());
    RwShortCutManager::load(path.c_str());
    EXPECT_EQ(recorded(RtGlobalStatus), std::vector<std::string>{});
    EXPECT_EQ(keys(), saved);
}

TEST_F(RwShortCutFileTest, ZeroBytesEndTheirLineAsTheStreamReaderSeesIt)
{
    using namespace std::string_literals;
    struct Case {
        // A std::string, built from literals with the s suffix, because a plain C string would end
        // at the first zero byte and the rest would not reach the file.
        std::string body;
        std::vector<std::string> messages;  // empty: the load succeeds
        std::vector<Key> added;             // the functions it adds
    };
    // A zero byte hides the rest of its line. A line that starts with one counts as empty, and
    // text after a complete value is ignored. Cut inside a name, the closing quote is missing; cut
    // after a tag, the brace is. In the last case Spin was read correctly, yet the failed load
    // adds nothing.
    const Case cases[] = {
        {"SHORT_CUT {\n  FUNCTION: \"Spin\"\n}\n\0\nSHORT_CUT {\n  FUNCTION: \"Two\"\n}\n"s,
         {},
         {{"Spin", true, 0, 0}, {"Two", true, 0, 0}}},
        {"SHORT_CUT {\n  FUNCTION: \"Spin\"\n  KEY: \"F1\"\0 x\n}\n"s, {}, {{"Spin", false, XK_F1, 0}}},
        {"SHORT_CUT {\n  FUNCTION: \"Sp\0in\"\n}\n"s,
         {"No closing '\"' found.", "Unable to read value for FUNCTION.",
          "No FUNCTION specified in SHORT_CUT section.", "Unable to read SHORT_CUT section."},
         {}},
        {"SHORT_CUT {\n  FUNCTION: \"Spin\"\n}\nSHORT_CUT\0 {\n}\n"s,
         {"No ':' or '{' following tag 'SHORT_CUT'."},
         {}},
    };
    const std::vector<Key> before = keys();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string path = write(c.body);
        RwShortCutManager::load(path.c_str());
        std::vector<std::string> expected = c.messages;
        if (!expected.empty())
            expected.push_back("Unable to read \"" + path + "\".");
        EXPECT_EQ(recorded(RtGlobalStatus), expected);
        const std::vector<Key> now = keys();
        // New functions are appended, so what follows the first before.size() entries is what this
        // file added. With the four of the fixture and two new ones, that is entries 4 and 5.
        EXPECT_EQ(std::vector<Key>(now.begin() + long(before.size()), now.end()), c.added);
        RtGlobalStatus.clear();
        // Drops the functions the file added, which are neither kept nor attached to a widget, so
        // the next case again starts with the fixture's four.
        RwShortCutManager::removeUnusedFunctions();
    }
}

TEST_F(RwShortCutFileTest, ReadersRefuseWhatIsNoRegularFile)
{
    const std::string fifo = dir.file("fifo");
    // The owner may read and write it, so a refusal comes from the kind of file and not from its
    // permissions.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<Key> before = keys();
    RwShortCutManager::load(fifo.c_str());  // returns instead of waiting for a writer
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_EQ(keys(), before);
    RtGlobalStatus.clear();
    EXPECT_FALSE(RwShortCutManager::isValidFile(fifo.c_str()));
    // A directory can be opened for reading on Unix, so it needs to be refused as well as the
    // FIFO.
    EXPECT_FALSE(RwShortCutManager::isValidFile(dir.path().c_str()));
}

TEST_F(RwShortCutFileTest, AFailedSaveKeepsTheOldFile)
{
    const std::string path = write("SHORT_CUT {\n  FUNCTION: \"Old\"\n}\n");
    const std::string old = RtTest::readFile(path);
    // One block takes at least 69 bytes, so 200 of them come to about 13,800 and cannot fit under
    // the limit of 512 below. They may share Alt+F1 because addFunction() does not take a key from
    // other functions; loading a file does.
    for (int i = 0; i < 200; ++i)
        RwShortCutManager::addFunction(RtStr().format("Function %d", i), XK_F1, kAlt);
    {
        // The block keeps the limit object's life to the save alone.
        RtTest::FileSizeLimit limit(512);
        RwShortCutManager::save(path.c_str());
    }
    const std::vector<std::string> messages = recorded(RtGlobalStatus);
    // Has to stop the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Unable to save \"" + path + "\".");
    EXPECT_EQ(RtTest::readFile(path), old);
    // The directory must hold the old file and nothing else, so a failed save may not leave a
    // partial or temporary file beside it.
    EXPECT_EQ(RtTest::entries(dir.path()), std::vector<std::string>{"keys.sc"});
}

}  // namespace
