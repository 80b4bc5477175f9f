/*
 * Checks how a texture's file name and image kind pass through text, and how textures copy and
 * compare. A table feeds the reader good and broken bodies and compares the source, the name and
 * the recorded messages. Other tests pin the written layout and send awkward names through the
 * writer and back. Written records begin with "100 ", which the reader does not take, so the tests
 * remove four characters first.
 */
#include "model/RaTexture.h"

#include <gtest/gtest.h>

#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RaTest::readText;
using RaTest::written;
using RtTest::show;

class RaTextureTest : public RaTest::StatusTest {};

TEST_F(RaTextureTest, ReaderCasesTable)
{
    // The first number in the text is the source plus one: 1 gives source 0, a file name, and 2
    // gives source 1, an explicit image. Numbers after the name are passed over up to -1. A bare
    // line end inside the quotes ends the name as an error, while one behind a backslash belongs
    // to the name.
    struct Case {
        const char* text;
        int source;            // 9: left as it was
        const char* fileName;  // null: the name stays null
        std::vector<std::string> messages;
    } cases[] = {
        {"1 \"wood.tif\"\n-1\n", 0, "wood.tif", {}},
        {"1 \"\"\n-1\n", 0, "", {}},
        {"1 'wood.tif'\n-1\n", 0, "wood.tif", {}},
        {"1 \n\t\"a b\" 7 3 -1", 0, "a b", {}},
        {"1 \"say \\\"hi\\\" \\\\ end\" -1", 0, "say \"hi\" \\ end", {}},
        {"1 \"two\\\nlines\" -1", 0, "two\nlines", {}},
        {"1 \"open\nmore\" -1", 0, nullptr, {"Unterminated texture file name."}},
        {"1 \"cut", 0, nullptr, {"Unable to read character.", "Unable to read texture file name."}},
        {"1   ", 0, nullptr, {"Unable to read character.", "Unable to read texture file name."}},
        {"1 \"a\" 7 x", 0, "a", {"Unable to read texture parameter type."}},
        {"2\n[\n", 1, nullptr, {"Explicit texture images not implemented."}},
        {"3 \"a\" -1", 9, nullptr, {"Unknown texture image specification."}},
        {"x", 9, nullptr, {"Unable to read texture data type."}},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaTexture t;
        t.source = 9;  // shows whether the reader set it
        readText(t, c.text);
        // The source is set before the name is read, so a cut-off name leaves source 0 beside a
        // null name.
        EXPECT_EQ(t.source, c.source) << c.text;
        // show() gives null a text of its own, which keeps the empty name of the second row apart
        // from a name that was never set.
        EXPECT_EQ(show(t.fileName), c.fileName ? c.fileName : "<null>") << c.text;
        EXPECT_EQ(chain(), c.messages) << c.text;
    }
}

TEST_F(RaTextureTest, ExplicitImageLeavesItsBracketsUnread)
{
    RaTexture t;
    t.source = RaTexture::ExplicitImage;
    const std::string text = written(t);
    EXPECT_EQ(text, "100 2\n[\n  EXPLICIT IMAGE OUTPUT NOT IMPLEMENTED\n]\n-1\n");
    RaTexture back;
    // The reader stops right behind the 2. The brackets and the closing -1 stay in the stream for
    // whoever reads next, although the source has already been set.
    EXPECT_EQ(readText(back, text.substr(4)), "\n[\n  EXPLICIT IMAGE OUTPUT NOT IMPLEMENTED\n]\n-1\n");
    EXPECT_EQ(back.source, RaTexture::ExplicitImage);
    EXPECT_EQ(chain(), std::vector<std::string>{"Explicit texture images not implemented."});
}

TEST_F(RaTextureTest, WriterLayout)
{
    RaTexture t;
    t.fileName = "maps/wood.tif";
    EXPECT_EQ(written(t), "100 1 \"maps/wood.tif\"\n-1\n");
    // A null name is written like an empty one, so it comes back from the reader as empty, not
    // null.
    t.fileName = RtStr();
    EXPECT_EQ(written(t), "100 1 \"\"\n-1\n");
    // A source that is neither kind writes only the closing -1, and the reader then takes that -1
    // for the image kind and reports it as unknown.
    t.source = 5;
    EXPECT_EQ(written(t), "100 -1\n");
    RaTexture back;
    readText(back, written(t).substr(4));
    EXPECT_EQ(chain(), std::vector<std::string>{"Unknown texture image specification."});
}

// Quotes, backslashes and line ends in a name are escaped, so that the
// reader gives back the name the writer was given.
TEST_F(RaTextureTest, NamesWithQuotesAndBackslashesReadBack)
{
    // The hard cases are names that end in a backslash, which unescaped would swallow the closing
    // quote, and names made of nothing but a quote or a backslash.
    const char* names[] = {"plain.tif", "say \"hi\".tif", "C:\\maps\\wood.tif", "\\\"", "\"", "\\",
                           "two\nlines", "end\\"};
    for (const char* name : names) {
        RaTexture t;
        t.fileName = name;
        const std::string text = written(t);
        ASSERT_EQ(text.compare(0, 4, "100 "), 0);
        RaTexture back;
        // Only the line end after -1 may be left; more would mean that the name ended too early.
        EXPECT_EQ(readText(back, text.substr(4)), "\n") << text;
        EXPECT_EQ(show(back.fileName), name) << text;
        EXPECT_TRUE(chain().empty()) << text;
    }
    // A round trip would pass with any escaping the two sides agree on, so the written form itself
    // is fixed here.
    RaTexture t;
    t.fileName = "a\"b\\c";
    EXPECT_EQ(written(t), "100 1 \"a\\\"b\\\\c\"\n-1\n");
}

TEST_F(RaTextureTest, WriterFailures)
{
    // One texture for each branch of the writer. The third writes no name or image, so its whole
    // output, the -1 included, fails under the type message.
    RaTexture file, image, none;
    file.fileName = "a.tif";
    image.source = RaTexture::ExplicitImage;
    none.source = 4;
    EXPECT_EQ(RaTest::writeFailures(file),
              (std::vector<std::string>{"Unable to write texture type id.", "Unable to write texture file name."}));
    EXPECT_EQ(RaTest::writeFailures(image), (std::vector<std::string>{"Unable to write texture type id.",
                                                                      "Unable to write explicit texture image data."}));
    EXPECT_EQ(RaTest::writeFailures(none), std::vector<std::string>{"Unable to write texture type id."});
}

TEST_F(RaTextureTest, EqualityAndCopies)
{
    RaTexture a;
    a.fileName = "a.tif";
    a.unit = 2;
    a.type = 1;
    RaTexture b(a);
    EXPECT_EQ(b.signature, RaTexture::Signature);
    EXPECT_TRUE(a == b);
    // The file name is still equal here, so the difference must come from the unit.
    b.unit = 3;
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    b.alphaOverrideImage = "";
    EXPECT_FALSE(a == b);  // null and empty differ
    b.alphaOverrideImage = RtStr();
    b.signature = 1;
    EXPECT_TRUE(a == b);  // the signature is not compared

    // A fresh texture counts as a file texture, source 0, with a null name and unit -1.
    RaTexture fresh;
    EXPECT_EQ(fresh.source, 0);
    EXPECT_EQ(fresh.unit, -1);
    EXPECT_TRUE(fresh.fileName.isNull());
    RaTextureCoords c, d(0.5f, 0.25f);
    EXPECT_EQ(c.signature, RaTextureCoords::Signature);
    EXPECT_EQ(c.s, 0.0f);
    EXPECT_EQ(d.t, 0.25f);
}

}  // namespace
