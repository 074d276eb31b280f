/*
 * The manual page data/pentari.1: it renders without a warning, has the
 * usual sections, and names every key and every tool of the README's
 * tables.  When a row is added to one of those tables, the test below names
 * what the manual page still lacks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>

#include "installed_copy.h"

namespace
{

const std::string MANUAL_PAGE = PENTARI_SOURCE_DIR "/data/pentari.1";

std::vector<std::string> lines_of_file(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string lower(std::string text)
{
    // tolower is undefined for negative values other than EOF, so the lambda takes an unsigned
    // char and bytes outside ASCII stay in range.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trimmed(const std::string &text)
{
    // Text of blanks only, or none, has no first position and gives an empty string.
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

/* The words of a manual page source line as the reader sees them, without macros and fonts. */
std::string plain_text(std::string line)
{
    // Lines starting with .\" are comments in the page source, which the reader never sees.
    if (line.rfind(".\\\"", 0) == 0)
        return "";
    // For a macro line only the arguments remain, without their quotes: .SH "EXIT STATUS" gives
    // EXIT STATUS. A macro without arguments, such as .PP, gives an empty string.
    if (!line.empty() && line[0] == '.') {
        size_t space = line.find(' ');
        line = space == std::string::npos ? "" : line.substr(space + 1);
        line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
    }
    // Fonts go first, then escaped hyphens: \fB\-\-export\fR becomes \-\-export and then --export,
    // the form the tests search for.
    line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    return line;
}

/* Section name ("KEYS") to its text, in one line of single spaces. */
std::map<std::string, std::string> manual_sections(std::vector<std::string> *order = nullptr)
{
    std::map<std::string, std::string> sections;
    std::string current;
    for (const std::string &line : lines_of_file(MANUAL_PAGE)) {
        if (line.rfind(".SH ", 0) == 0) {
            current = plain_text(line);
            // The map sorts its sections by name, so the order in the page can only be kept in
            // this separate list.
            if (order != nullptr)
                order->push_back(current);
            continue;
        }
        std::string words = plain_text(line);
        // Anything before the first .SH is dropped. Lines are joined with a space, so a phrase
        // broken across two source lines, "Page" and "Up", is still found as "Page Up".
        if (!current.empty() && !words.empty())
            sections[current] += " " + words;
    }
    for (auto &section : sections)
        section.second = std::regex_replace(section.second, std::regex(R"(\s+)"), " ") + " ";
    return sections;
}

/* Whether `phrase` stands in `text` as a whole (not as part of "Ctrl+Shift+S" for "Ctrl+S"). */
bool names(const std::string &text, const std::string &phrase)
{
    std::string haystack = lower(text), needle = lower(phrase);
    // Letters, digits and "+" carry a key name on, so a match that touches one of them may be a
    // piece of something longer. A hyphen doesn't count as joining.
    auto joins = [](char c) { return std::isalnum((unsigned char)c) || c == '+'; };
    // Each occurrence is tried, since a later one may stand alone where the first doesn't. In
    // "ctrl+shift+s , ctrl+s" the search for "ctrl+s" first hits the start of "ctrl+shift", where
    // the following "h" rejects it, and then the separate key at the end. The phrase must not be
    // empty, as its first and last characters are read.
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1)) {
        // The neighbour matters only when the phrase's own edge is a joining character. "N" is
        // refused in "Ctrl+N" because of the "+" before it, while "--export" begins with a hyphen
        // and may follow anything.
        bool starts = at == 0 || !joins(haystack[at - 1]) || !joins(needle.front());
        size_t end = at + needle.size();
        bool ends = end == haystack.size() || !joins(haystack[end]) || !joins(needle.back());
        if (starts && ends)
            return true;
    }
    return false;
}

/* The cells of a Markdown table row, trimmed. */
std::vector<std::string> cells(const std::string &row)
{
    std::vector<std::string> found;
    std::string inner = trimmed(row);
    // Drops the leading bar, which the caller has made sure of, and the closing one if the row has
    // it. "| Ctrl+N | New |" thus splits into "Ctrl+N" and "New", with no empty cell in front.
    inner = inner.substr(1, inner.size() - (inner.back() == '|' ? 2 : 1));
    std::stringstream in(inner);
    for (std::string cell; std::getline(in, cell, '|');)
        found.push_back(trimmed(cell));
    return found;
}

/* Every Markdown table of the README as its rows of cells, the header row first. */
std::vector<std::vector<std::vector<std::string>>> readme_tables()
{
    std::vector<std::vector<std::vector<std::string>>> tables;
    bool in_table = false;
    for (const std::string &line : lines_of_file(PENTARI_SOURCE_DIR "/README.md")) {
        bool table_line = trimmed(line).rfind('|', 0) == 0;
        // A table begins where a line with a leading bar follows one without, so the rows below it
        // join the same table until another kind of line comes.
        if (table_line && !in_table)
            tables.emplace_back();
        // The line of dashes under the header holds no data. Any row containing "---" is skipped
        // with it, so a cell can't use that text.
        if (table_line && line.find("---") == std::string::npos)
            tables.back().push_back(cells(line));
        in_table = table_line;
    }
    return tables;
}

/* The cells of the column headed `header` in every README table that has one. */
std::vector<std::string> readme_column(const std::string &header)
{
    std::vector<std::string> column;
    for (const auto &table : readme_tables()) {
        // The header cell must equal the name exactly, case included. Tables without such a column
        // add nothing.
        auto at = std::find(table[0].begin(), table[0].end(), header);
        if (at == table[0].end())
            continue;
        size_t index = at - table[0].begin();
        // Row 0 is the header. A row too short to reach the column is passed over.
        for (size_t row = 1; row < table.size(); row++)
            if (index < table[row].size())
                column.push_back(table[row][index]);
    }
    return column;
}

/*
 * The names in a table cell: "`Ctrl+Shift+Z` / Ctrl+Y (redo)" gives Ctrl+Shift+Z and Ctrl+Y.
 * Markup and remarks in parentheses go; ",", "/", " or " and " and " separate names.
 */
std::vector<std::string> names_in_cell(std::string cell)
{
    // Remarks in parentheses have to go before the split, or a comma inside one would cut it into
    // false names.
    cell = std::regex_replace(cell, std::regex(R"(</?kbd>|`|\*\*|\([^)]*\))"), "");
    // The words "or" and "and" separate only with blanks around them, so "Cursor" stays whole. A
    // newline can serve as the common separator because a cell comes from a single line and holds
    // none.
    cell = std::regex_replace(cell, std::regex(R"(\s*(,|/| or | and )\s*)"), "\n");
    std::vector<std::string> found;
    std::stringstream in(cell);
    for (std::string name; std::getline(in, name);)
        if (!trimmed(name).empty())
            found.push_back(trimmed(name));
    return found;
}

} // namespace

TEST(ManualPage, renders_at_80_columns_without_a_warning)
{
    CommandResult page = run_command("MANWIDTH=80 man --warnings -l " + shell_quoted(MANUAL_PAGE));
    EXPECT_EQ(page.status, 0);
    // man can warn and still exit with 0, so an empty error stream is the real check for warnings.
    EXPECT_EQ(page.err, "");
    EXPECT_NE(page.out.find("EXIT STATUS"), std::string::npos);
}

TEST(ManualPage, has_the_usual_sections_in_the_usual_order)
{
    std::vector<std::string> order;
    std::map<std::string, std::string> sections = manual_sections(&order);
    const std::vector<std::string> expected = {"NAME",    "SYNOPSIS",    "DESCRIPTION",
                                               "OPTIONS", "TOOLS",       "KEYS",
                                               "FILES",   "EXIT STATUS", "SEE ALSO"};
    // The whole list is compared, so an added, missing or displaced section fails.
    EXPECT_EQ(order, expected);
    for (const char *option : {"--export", "--scale", "--help", "--version", "--display"})
        EXPECT_TRUE(names(sections["OPTIONS"], option)) << option;
    // Whole-phrase matching matters here: the "2" at the start of "255" doesn't count as status 2.
    for (const char *status : {"0", "2", "3", "255"})
        EXPECT_TRUE(names(sections["EXIT STATUS"], status)) << status;
    EXPECT_TRUE(names(sections["FILES"], "./res"));
}

TEST(ManualPage, names_every_key_of_the_readme_in_its_keys_section)
{
    std::string keys = manual_sections()["KEYS"];
    std::vector<std::string> cells = readme_column("Key");
    // If the README's header were renamed, the column would be empty and the loops below would
    // pass without checking anything. This minimum prevents that; the tool test has one for the
    // same reason.
    ASSERT_GE(cells.size(), 3u) << "the README's key table";
    for (const std::string &cell : cells)
        for (const std::string &key : names_in_cell(cell))
            EXPECT_TRUE(names(keys, key))
                << "README.md has the key \"" << key << "\"; add it to KEYS in data/pentari.1";
}

TEST(ManualPage, names_every_tool_of_the_readme_in_its_tools_section)
{
    std::string tools = manual_sections()["TOOLS"];
    std::vector<std::string> cells = readme_column("Tool");
    ASSERT_GE(cells.size(), 8u) << "the README's tool table";
    for (const std::string &cell : cells)
        for (const std::string &tool : names_in_cell(cell))
            EXPECT_TRUE(names(tools, tool))
                << "README.md has the tool \"" << tool << "\"; add it to TOOLS in data/pentari.1";
}

TEST(ManualPage, the_parts_of_a_key_cell_are_read_as_the_reader_means_them)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"Ctrl+N", {"Ctrl+N"}},
        {"`Ctrl+Shift+Z` / Ctrl+Y", {"Ctrl+Shift+Z", "Ctrl+Y"}},
        {"Home, End", {"Home", "End"}},
        {"**Page Up** or <kbd>Page Down</kbd>", {"Page Up", "Page Down"}},
        {"Arrow keys (Shift: larger steps)", {"Arrow keys"}},
    };
    // These cases test the helpers themselves, as a fault in them could let the README comparisons
    // above pass wrongly.
    for (const auto &[cell, expected] : cases)
        EXPECT_EQ(names_in_cell(cell), expected) << cell;
    EXPECT_TRUE(names(" Ctrl+Shift+S , Ctrl+S ", "Ctrl+S"));
    EXPECT_FALSE(names(" Ctrl+Shift+S ", "Ctrl+S")) << "a part of a longer key does not count";
    EXPECT_FALSE(names(" Ctrl+N ", "N"));
}

TEST(Readme, tells_how_to_install_uninstall_and_package)
{
    bool in_install = false;
    std::string section;
    for (const std::string &line : lines_of_file(PENTARI_SOURCE_DIR "/README.md")) {
        // Only a second-level heading opens or ends the section. A line starting with "### "
        // doesn't match "## ", so subsections of Install are still collected.
        if (line.rfind("## ", 0) == 0)
            in_install = line == "## Install";
        else if (in_install)
            section += line + "\n";
    }
    for (const char *command : {"make install", "PREFIX=", "DESTDIR=", "make uninstall",
                                "make package", "apt-get install ./"})
        EXPECT_NE(section.find(command), std::string::npos) << command;
}
