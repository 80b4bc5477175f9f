/*
 * Checks the names given to X request codes and the text printed before an X, IO or Xt error ends
 * the program. The name lookup is tested directly; each error runs in a death test's child
 * process, so neither the installed handlers nor the broken connection reach other tests.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwErrorHandlers.h"

#include <unistd.h>

#include "motif/widgets/tests/RwTestApp.h"

namespace {

// Covers both ends of the table and the gap from 120 to 126, which must give "Unknown" like codes
// out of range.
TEST(RwRequestName, CoreRequestsByMajorOpcode)
{
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {0, "Unknown"},
        {1, "Unknown"},  // CreateWindow is not in the table
        {2, "X_ChangeWindowAttributes"},
        {8, "X_MapWindow"},
        {45, "X_OpenFont"},
        {118, "X_SetModifierMapping"},
        {119, "X_GetModifierMapping"},
        {120, "Unknown"},
        {126, "Unknown"},
        {127, "X_NoOperation"},
        {128, "Unknown"},
        {-1, "Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(RwRequestName(c.code), c.name) << c.code;
}

TEST(RwErrorHandlersDeathTest, XErrorsNameTheRequestAndAbort)
{
    // Maps a window that does not exist. X reports errors asynchronously, so XSync is needed to
    // receive this one before the block ends.
    EXPECT_DEATH(
        {
            Display* d = RwTest::display();
            RwInstallErrorHandlers(RwTest::app());
            XMapWindow(d, 0x7ffffff);
            XSync(d, False);
        },
        "\nX Error of failed request:   BadWindow.*\n"
        "  Major opcode of failed request:   8 \\(X_MapWindow\\)\n"
        "  Serial number of failed request:   [0-9]+\n");
}

TEST(RwErrorHandlersDeathTest, IoAndXtErrorsAbort)
{
    EXPECT_DEATH(
        {
            Display* d = RwTest::display();
            RwInstallErrorHandlers(RwTest::app());
            close(ConnectionNumber(d));
            XSync(d, False);
        },
        "\nX IO-Error\n");
    EXPECT_DEATH(
        {
            RwInstallErrorHandlers(RwTest::app());
            XtAppError(RwTest::app(), const_cast<char*>("broken"));
        },
        "\nXtError\nbroken\n");
}

}  // namespace
