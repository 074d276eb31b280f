/* A normal start, with every image present, says nothing on standard error. */
#include <cstdio>
#include <string>
#include <unistd.h>

#include "editor_window.h"

namespace
{

/* Runs the action with standard error going to a file; what it wrote there. */
template <typename Action> std::string standard_error_of(Action action)
{
    fflush(stderr);
    FILE *capture = tmpfile();
    int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    action();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    rewind(capture);
    for (int c; (c = fgetc(capture)) != EOF;)
        text += char(c);
    fclose(capture);
    return text;
}

class QuietStart : public EditorWindow
{
  protected:
    void SetUp() override {}
};

TEST_F(QuietStart, building_and_showing_the_window_writes_nothing_to_standard_error)
{
    std::string text = standard_error_of([this] { EditorWindow::SetUp(); });
    EXPECT_EQ(text, "");
    EXPECT_NE(bbuf, nullptr);
}

} // namespace
