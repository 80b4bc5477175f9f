/*
 * Checks the text record of RaMuscle in both directions, with what a broken record keeps and which
 * messages it leaves, and then the handling of its body id list. The reader starts behind the
 * letter m and stops where the record ends, so that another record can follow in the same stream.
 */
#include "model/RaMuscle.h"

#include <gtest/gtest.h>

#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RaTest::readText;
using RaTest::written;
using RtTest::show;

class RaMuscleTest : public RaTest::StatusTest {};

std::vector<int> ids(const RaMuscle& m)
{
    std::vector<int> out;
    for (RtDLListReadCursor c(m.bodyIds); c.isValid(); c.next())
        out.push_back(*static_cast<const int*>(c.data()));
    return out;
}

TEST_F(RaMuscleTest, RecordWritesAndReadsBack)
{
    RaMuscle m;
    m.materialId = 3;
    m.name = "biceps";
    for (int id : {4, 5, 9})
        m.bodyIds.append(id);
    const std::string text = written(m);
    EXPECT_EQ(text, "m 3 biceps\n  4  5  9\n");
    RaMuscle back;
    // The F stands for the start of a following record, which must be left unread.
    EXPECT_EQ(readText(back, text.substr(1) + "F"), "F");
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(show(back.name), "biceps");
    EXPECT_EQ(back.materialId, 3);
    EXPECT_EQ(ids(back), (std::vector<int>{4, 5, 9}));

    RaMuscle none;
    none.materialId = 1;
    none.name = "empty";
    EXPECT_EQ(written(none), "m 1 empty\n\n");
    RaMuscle noneBack;
    readText(noneBack, " 1 empty\n\n");
    EXPECT_TRUE(chain().empty());
    EXPECT_TRUE(ids(noneBack).empty());

    // A null name writes nothing and the stream goes on.
    RaMuscle unnamed;
    RtOSStream os;
    unnamed.write(os);
    EXPECT_TRUE(os.good());
    EXPECT_STREQ(os.c_str(), "m -1 \n\n");
}

TEST_F(RaMuscleTest, NamesAndReaderMessages)
{
    const std::string longName(100, 'n');
    // A record keeps what was read before the error, as the id 1 in the last case. An overlong
    // name is cut and the rest of its line skipped, or the 7 on the next line would not be found.
    // The id list has to end with a line break; without one the ids are kept, but a message is
    // left.
    struct Case {
        std::string text;
        std::string name;
        std::vector<int> ids;
        std::vector<std::string> messages;
    } cases[] = {
        {"2   left  arm  \n 1 2\n", "left  arm", {1, 2}, {}},
        // 79 characters after the id, the blank before the name included.
        {"2 " + longName + "\n7\n", longName.substr(0, 78), {7}, {}},
        {"2" + longName + "\n7\n", longName.substr(0, 79), {7}, {}},
        {"x", "<null>", {}, {"Unable to read material id for muscle data."}},
        {"2\n1 2\n", "", {}, {"Unable to read name for muscle data."}},
        {"2", "", {}, {"Unable to read name for muscle data."}},
        {"2 arm\n 1 2", "arm", {1, 2}, {"Error reading muscle data."}},
        {"2 arm\n 1 x\n", "arm", {1}, {"Error reading body id for muscle."}},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaMuscle m;
        readText(m, c.text);
        EXPECT_EQ(show(m.name), c.name) << c.text;
        EXPECT_EQ(ids(m), c.ids) << c.text;
        EXPECT_EQ(chain(), c.messages) << c.text;
    }
}

TEST_F(RaMuscleTest, BodyIds)
{
    RaMuscle m;
    for (int id : {4, 7, 4})
        m.bodyIds.append(id);
    EXPECT_TRUE(m.usesBody(7));
    EXPECT_FALSE(m.usesBody(5));
    // Each occurrence is replaced, since a body may be listed more than once.
    m.replaceBodyId(4, 8);
    EXPECT_EQ(ids(m), (std::vector<int>{8, 7, 8}));
    m.name = "arm";
    m.materialId = 2;
    RaMuscle copy(m);
    EXPECT_EQ(ids(copy), ids(m));
    EXPECT_EQ(copy.name.rep(), m.name.rep());  // shares the text
    EXPECT_EQ(copy.materialId, 2);
}

}  // namespace
