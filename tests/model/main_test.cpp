/* The fatal-error routine and the editor state that start-up leaves. */
#include <string>

#include <gtest/gtest.h>

#include "main.h"

namespace
{

TEST(FatalError, WritesOneLineAndExitsWithTheStatusOfItsCode)
{
    // The message is a regular expression matched against what the child process writes to stderr,
    // so the parentheses of malloc() are escaped. Codes 0, 3 and -1 are neither of the two named
    // failures and share one text and status.
    struct Case {
        int code;
        const char *message;
        int status;
    } cases[] = {
        {1, "malloc\\(\\) couln't be satisfied", 3},
        {2, "operator new couln't be satisfied", 3},
        {0, "unspecified failure", 255},
        {3, "unspecified failure", 255},
        {-1, "unspecified failure", 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        // Between ^ and $ there is room for this one line, so further output on stderr fails the
        // case.
        std::string expected =
            std::string("^error: ") + c.message + " in file: paint, line: 195\n$";
        EXPECT_EXIT(error(c.code, "paint", 195), testing::ExitedWithCode(c.status), expected);
    }
}

TEST(FatalError, ReportsTheCallersModuleAndLine)
{
    EXPECT_EXIT(error(2, "callbacks", 7), testing::ExitedWithCode(3),
                "^error: operator new couln't be satisfied in file: callbacks, line: 7\n$");
}

TEST(StartUp, ToolTableHoldsTheClicksWorthKeeping)
{
    fill_min_points();
    const int expected[TOOL_COUNT] = {0, 2, 2, 3, 2, 2, 1, 3, 4, 1, 0, 0};
    for (int tool = 0; tool < TOOL_COUNT; tool++)
        EXPECT_EQ(min_points[tool], expected[tool]) << "tool " << tool;
}

TEST(StartUp, EditorStartsWithSelectSnappingAndZoomOne)
{
    // These globals are read as they are, so a test that changed them earlier in the same process
    // would break this one.
    EXPECT_EQ(pointer, 0);
    EXPECT_EQ(snap_to_grid, 1);
    EXPECT_EQ(zoom, 1.0);
    EXPECT_TRUE(elems.empty());
    EXPECT_EQ(double_zero_zero, 0.0);
}

} // namespace
