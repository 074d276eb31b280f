/*
 * What texts, uses and descriptions keep from another program's file: the
 * attributes of a text's <tspan> lines, of a <use> on what it becomes, and
 * the <metadata>, <title> and <desc> of the document and of its shapes.
 * Each file of the table is opened, saved, checked by xmllint, opened again
 * (saving the same bytes) and drawn by rsvg-convert as the original is; then
 * the lines' attributes through snapshots, editing, undo and copies.
 */
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_output.h"
#include "kept_fixtures.h"
#include "model_fixtures.h"
#include "rsvg_compare.h"
#include "main.h"
#include "model/CElemText.h"
#include "model/history.h"
#include "model/kept_attributes.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

namespace
{

// Kept attributes are triples of name, value and namespace URI, so this constant stands both in
// the root's xmlns declaration and in the attribute lists built by hand below.
const char SODIPODI[] = "http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd";

// Puts the body inside a root that declares each prefix the bodies use without declaring it
// themselves; an undeclared prefix would be a namespace error before the reader's own behaviour is
// tested. The fixed width and height give the pictures a size to compare.
std::string document(const std::string &body)
{
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' "
                       "xmlns:xlink='http://www.w3.org/1999/xlink' xmlns:inkscape='") +
           INKSCAPE + "' xmlns:sodipodi='" + SODIPODI +
           "' xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
           "xmlns:cc='http://creativecommons.org/ns#' xmlns:dc='http://purl.org/dc/elements/1.1/' "
           "width='120' height='100'>" +
           body + "</svg>";
}

/* A read that must skip nothing, with what it gave besides the elements. */
SvgReadResult read_whole(const std::string &text, Drawing &drawing)
{
    // The elements go into the caller's drawing, while the page and the kept head come back in the
    // result; a later save() needs both parts.
    SvgReadResult result = svg_read(text.data(), text.size(), drawing.list);
    // These checks are EXPECT and not ASSERT because gtest's ASSERT macros can only return from a
    // void function. After a failure the caller therefore goes on with whatever was read.
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.skipped_count(), 0) << result.skipped_summary();
    return result;
}

// Writes the drawing together with what the read kept outside the elements. A file that gave no
// page passes a null pointer, so the optional is not dereferenced when it is empty.
std::string save(const Drawing &drawing, const SvgReadResult &read)
{
    return svg_write(drawing.list, true, read.page ? &*read.page : nullptr, read.kept_head);
}

/* What xmllint finds at the XPath in the text, after checking it is well formed. */
std::string lint(const std::string &text, const std::string &name, const std::string &xpath)
{
    // The name becomes part of the file's path, so tests that may run at the same time need
    // different names. The path and the XPath both go to the shell in single quotes, so neither
    // may hold one; that is why the XPaths quote their strings with double quotes.
    std::string path = testing::TempDir() + "pentari-textkeep-" + name + ".svg";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(path) << text;
    // The query runs only if the first xmllint accepts the file. Error output is joined to the
    // result, so a malformed file makes the comparison fail and shows xmllint's own message.
    std::string found = shell_output("xmllint --noout '" + path + "' 2>&1 && xmllint --xpath '" +
                                     xpath + "' '" + path + "' 2>&1");
    remove(path.c_str());
    // One trailing newline is dropped so that an answer such as "2" and a newline compares equal
    // to the plain "2" of a probe.
    if (!found.empty() && found.back() == '\n')
        found.pop_back();
    return found;
}

// One question to the saved file: an XPath and the exact text xmllint must print for it. Counts
// are compared as text too, so "2" stands for two nodes.
struct Probe {
    const char *xpath;
    const char *expected;
};

// One row of the table. The name serves as the gtest parameter name and as part of the temporary
// file's name, so it holds only letters, digits and underscores. The element count is that of the
// flat list after reading: a group of three shapes and a use of it give 3 + 3 = 6, while a text
// with two tspan lines gives 1.
struct FileCase {
    const char *name;
    const char *body;
    size_t elements;
    std::vector<Probe> probes; /* of the saved file */
};

/* Names in XPath without their namespaces. */
#define L(name) "*[local-name()=\"" name "\"]"

// clang-format off
const FileCase file_cases[] = {
    {"inkscape_text_with_role_line_tspans",
     "<text xml:space='preserve' style='font-size:12px;font-family:sans-serif;fill:#000000' "
     "x='10' y='20' id='text1' inkscape:label='Greeting'>"
     "<tspan sodipodi:role='line' id='tspan1' x='10' y='20'>Hello</tspan>"
     "<tspan sodipodi:role='line' x='10' y='34.5' id='tspan2' class='second'>World</tspan></text>",
     1,
     {{"count(//" L("text") ")", "1"},
      {"string(//" L("text") "/@id)", "text1"},
      {"count(//" L("text") "/" L("tspan") "[@*[local-name()=\"role\"]=\"line\"])", "2"},
      {"string(//" L("tspan") "[1]/@id)", "tspan1"},
      {"string(//" L("tspan") "[2]/@id)", "tspan2"},
      {"string(//" L("tspan") "[2]/@class)", "second"},
      {"string(//" L("tspan") "[@id=\"tspan2\"])", "World"}}},
    {"use_of_one_shape_with_an_id_and_a_class",
     "<rect id='box' class='plain' width='20' height='10' fill='blue'/>"
     "<use xlink:href='#box' id='again' class='copy' inkscape:label='Second' x='40' y='30'/>",
     2,
     {{"count(//" L("rect") "|//" L("polygon") ")", "2"},
      {"local-name(//*[@id=\"again\"])", "polygon"},
      {"string(//*[@id=\"again\"]/@class)", "copy"},
      {"string(//*[@id=\"again\"]/@*[local-name()=\"label\"])", "Second"},
      {"count(//*[@id=\"box\"])", "1"}}},
    {"use_of_a_group_of_three",
     "<g id='trio' class='set' data-n='3'><rect width='10' height='10' fill='red'/>"
     "<circle cx='30' cy='5' r='5' fill='green'/><path d='M50 0 L60 10 L50 10 Z' fill='navy'/></g>"
     "<use href='#trio' id='trio-again' class='copies' y='50'/>",
     6,
     {{"count(//" L("g") "[@id=\"trio-again\"]/*)", "3"},
      {"string(//" L("g") "[@id=\"trio-again\"]/@class)", "copies"},
      {"string(//" L("g") "[@id=\"trio-again\"]/@data-n)", "3"},
      {"count(//" L("g") "[@id=\"trio\"]/*)", "3"}}},
    {"root_with_metadata_title_and_desc",
     "<metadata id='metadata5'><rdf:RDF><cc:Work rdf:about=''>"
     "<dc:format>image/svg+xml</dc:format><dc:title>Drawing &amp; more</dc:title>"
     "</cc:Work></rdf:RDF></metadata><title id='title1'>A drawing</title>"
     "<desc>Two shapes <!-- and a comment --> in a row</desc>"
     "<rect width='20' height='20' fill='orange'/><ellipse cx='60' cy='20' rx='10' ry='5'/>",
     2,
     {{"local-name(/*/*[1])", "metadata"},
      {"local-name(/*/*[2])", "title"},
      {"local-name(/*/*[3])", "desc"},
      {"string(/*/" L("metadata") "/@id)", "metadata5"},
      {"string(//" L("format") ")", "image/svg+xml"},
      {"string(//" L("Work") "/" L("title") ")", "Drawing & more"},
      {"string(/*/" L("title") ")", "A drawing"},
      {"string(/*/" L("desc") ")", "Two shapes  in a row"}}},
    {"path_with_a_title",
     "<path id='p1' d='M10 10 L50 50 L90 10' fill='none' stroke='black' stroke-width='3'>"
     "<title>An outline</title><desc lang='en'>Three points</desc></path>"
     "<text x='10' y='80' font-size='12'><title>A label</title>Label</text>",
     2,
     {{"string(//" L("path") "/" L("title") ")", "An outline"},
      {"string(//" L("path") "/" L("desc") "/@lang)", "en"},
      {"string(//" L("text") "/" L("title") ")", "A label"},
      {"count(/*/" L("title") ")", "0"},
      {"string(//" L("text") "/" L("tspan") ")", "Label"}}},
};
// clang-format on

class KeptFile : public testing::TestWithParam<FileCase>
{
};

} // namespace

// Runs one row through read, save, read and save. The probes show that the kept parts stand where
// they belong, the second round shows that the saved form is stable, and the pictures show that
// the drawing looks the same.
TEST_P(KeptFile, comes_back_where_it_stood_and_draws_as_the_original)
{
    const FileCase &c = GetParam();
    std::string original = document(c.body);
    Drawing first;
    SvgReadResult read = read_whole(original, first);
    // A wrong count is reported but does not end the test, so the probes below still show what the
    // saved file holds.
    EXPECT_EQ(first.list.size(), c.elements);
    std::string saved = save(first, read);
    // Every probe writes the saved text to a file anew and removes it again. The whole text is
    // added to a failure's message because the file is gone by then.
    for (const Probe &probe : c.probes)
        EXPECT_EQ(lint(saved, c.name, probe.xpath), probe.expected) << probe.xpath << "\n" << saved;

    // A separate drawing is used, so the second save depends only on what the saved text holds and
    // not on anything left in the first one.
    Drawing second;
    SvgReadResult reread = read_whole(saved, second);
    EXPECT_EQ(reread.kept_head, read.kept_head);
    // Byte equality means that opening and saving again neither loses nor reorders anything, nor
    // adds a second copy of a kept part.
    EXPECT_EQ(save(second, reread), saved);

    Picture before = rsvg_picture(original), after = rsvg_picture(saved);
    // Without a width there is nothing to compare, and two empty pictures could pass as equal.
    // This and the next check end the test before the pixels are compared.
    ASSERT_GT(before.width, 0);
    ASSERT_EQ(after.width, before.width);
    // A small share of differing pixels is allowed, since the saved file may draw a shape through
    // another element: the rect behind a use comes back as a polygon.
    EXPECT_LT(differing_share(before, after, {0, 0, 0, 0}), MOST_DIFFERING_SHARE);
}

// The suite is instantiated once per row, so a failing file is reported under its own name and can
// be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(TextsUsesDescriptions, KeptFile, testing::ValuesIn(file_cases),
                         [](const testing::TestParamInfo<FileCase> &case_info) {
                             // Gtest accepts only letters, digits and underscores here, and the
                             // names must differ from each other.
                             return std::string(case_info.param.name);
                         });

/* ---- what is still left out is counted ---- */

TEST(TextsUsesDescriptions, what_they_cannot_keep_is_counted)
{
    // The whole map of skipped things is compared, so a category that should not appear fails a
    // case just as a missing one does.
    struct Counted {
        const char *body;
        std::map<std::string, int> skipped;
        const char *summary; /* a part of the status bar's line */
    };
    // Each body loses something of its own kind. The use of a later element shows two counts at
    // once: its target is not known yet when the use is read, so the reference is counted, and so
    // is the description inside it. In the text with &#13; the character reference keeps the
    // carriage return through XML's newline handling, which would turn a literal one into a
    // newline.
    const Counted cases[] = {
        {"<g><title>A group</title><rect width='5' height='5'/><rect width='6' height='6'/></g>",
         {{"descriptions", 1}},
         "1 description"},
        {"<use href='#later'><desc>A copy</desc></use><rect id='later' width='5' height='5'/>",
         {{"descriptions", 1}, {"references to later elements", 1}},
         "1 description"},
        {"<text x='5' y='10'>one <tspan id='bold' font-weight='bold'>two</tspan></text>",
         {{"text spans with attributes", 1}},
         "1 text span with attributes"},
        {"<image id='i' width='5' height='5' href='data:,'/><use href='#i' id='u'/>",
         {{"uses with attributes", 1}},
         "1 use with attributes"},
        {"<text xml:space='preserve'><tspan id='l' x='5' y='10'>a&#13;b</tspan></text>",
         {{"texts with line attributes", 1}},
         "1 text with line attributes"},
        {"<rect width='5' height='5'><animate attributeName='x' to='9' dur='1s'/></rect>",
         {{"elements inside shapes", 1}},
         "1 element inside a shape"},
        {"<text x='5' y='10' xmlns:x='urn:x'>a<x:note>b</x:note></text>",
         {{"other programs' data in texts", 1}},
         "1 other program's data in a text"},
    };
    // The reader is called directly here because read_whole() fails as soon as anything is
    // skipped.
    for (const Counted &c : cases) {
        SCOPED_TRACE(c.body);
        Drawing drawing;
        std::string text = document(c.body);
        SvgReadResult result = svg_read(text.data(), text.size(), drawing.list);
        // A read that fails ends the whole test, so the cases after it are not run; SCOPED_TRACE
        // names the body that caused it.
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.skipped, c.skipped);
        // Only a part of the line is looked for, which leaves its other words free. The summaries
        // with a count of 1 also check the singular forms, such as "1 use with attributes".
        EXPECT_NE(result.skipped_summary().find(c.summary), std::string::npos)
            << result.skipped_summary();
    }
}

/* ---- a text's lines ---- */

namespace
{

// Lists are held through pointers to const, so the holders of one list can share it without one of
// them changing it for the others. A null pointer stands for a line without a list.
std::shared_ptr<const KeptAttributes> shared(KeptAttributes kept)
{
    return std::make_shared<const KeptAttributes>(std::move(kept));
}

/* Each line's list, "-" for none. */
std::vector<std::string> line_lists(const CElemText &text)
{
    std::vector<std::string> lists;
    const CElemText::LineKept &lines = text.lineKept();
    // Lines are separated, not ended, by newlines: an empty text has one line, and
    // "alpha\nbeta\ngamma\n" has four, the last one empty.
    size_t count = size_t(std::count(text.text().begin(), text.text().end(), '\n')) + 1;
    // The kept vector may be shorter than the number of lines, and is empty when no line has a
    // list, so the index is checked before it is used.
    for (size_t i = 0; i < count; i++)
        lists.push_back(i < lines.size() && lines[i] ? listed(*lines[i]) : "-");
    return lists;
}

// Gives the line tests a common start: three lines with the ids a, b and c. The text must be set
// before the lists, since setLineKept() refuses lists whose number does not fit the lines.
CElemText &three_lines(Drawing &drawing)
{
    auto &text = static_cast<CElemText &>(drawing.add(Kind::text, {{10, 10}}));
    text.setText("alpha\nbeta\ngamma");
    EXPECT_TRUE(text.setLineKept(
        {shared({{"id", "a", ""}}), shared({{"id", "b", ""}}), shared({{"id", "c", ""}})}));
    return text;
}

} // namespace

// Checks how setText() matches new lines to old ones. A line that is changed keeps its list, a
// line that is added has none, and a line that is removed takes its list with it, while the lines
// around it keep theirs.
TEST(TextLines, editing_keeps_the_lists_of_the_lines_that_stay)
{
    struct Edit {
        const char *name, *text;
        std::vector<std::string> lists;
    };
    // Breaking "beta" into "be" and "ta" leaves b with the first half and nothing with the second.
    // Joining "alpha" and "beta" keeps a and drops b. An empty line put in before "beta" gets no
    // list, and b moves down with its text.
    const Edit edits[] = {
        {"typing_in_a_line", "alpha\nbetta\ngamma", {"id=a\n", "id=b\n", "id=c\n"}},
        {"breaking_a_line", "alpha\nbe\nta\ngamma", {"id=a\n", "id=b\n", "-", "id=c\n"}},
        {"a_new_line_at_the_end", "alpha\nbeta\ngamma\n", {"id=a\n", "id=b\n", "id=c\n", "-"}},
        {"a_new_line_at_a_start", "alpha\n\nbeta\ngamma", {"id=a\n", "-", "id=b\n", "id=c\n"}},
        {"joining_two_lines", "alphabeta\ngamma", {"id=a\n", "id=c\n"}},
        {"removing_a_whole_line", "alpha\ngamma", {"id=a\n", "id=c\n"}},
        {"removing_the_first_line", "beta\ngamma", {"id=b\n", "id=c\n"}},
        {"replacing_all", "other", {"-"}},
    };
    // Each edit gets a new drawing, so it starts from the lists a, b and c and not from what the
    // edit before it left.
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        Drawing drawing;
        CElemText &text = three_lines(drawing);
        text.setText(edit.text);
        EXPECT_EQ(line_lists(text), edit.lists);
    }
}

// One real list for three lines is refused and the old lists stay. A vector with nothing but null
// pointers is accepted although its length does not fit either: it carries no list, so it clears
// them all.
TEST(TextLines, setting_lists_for_another_count_of_lines_is_refused)
{
    Drawing drawing;
    CElemText &text = three_lines(drawing);
    EXPECT_FALSE(text.setLineKept({shared({{"id", "x", ""}})}));
    EXPECT_EQ(line_lists(text), (std::vector<std::string>{"id=a\n", "id=b\n", "id=c\n"}));
    EXPECT_TRUE(text.setLineKept({nullptr}));
    EXPECT_TRUE(text.lineKept().empty());
}

TEST(TextLines, a_snapshot_carries_them_and_without_them_is_as_before)
{
    // The snapshot is checked for an upright and for a turned text, so the lists must come through
    // together with an angle as well as without one.
    for (double angle : {0.0, 30.0}) {
        SCOPED_TRACE(angle);
        Drawing drawing;
        auto &text = static_cast<CElemText &>(drawing.add(Kind::text, {{10, 10}}));
        text.setText("alpha\nbeta\ngamma");
        text.setAngle(angle);
        // Taken before any list is set; the last check of the loop compares with these bytes.
        std::string before = snapshot_of(text);
        ASSERT_TRUE(text.setLineKept(
            {nullptr, shared({{"id", "b", ""}}), shared({{"sodipodi:role", "line", SODIPODI}})}));
        std::string with = snapshot_of(text);
        // The caller owns the element that comes back, hence the delete below. The null check must
        // come first because the next line dereferences it.
        CElem *copy =
            CElem::fromSnapshot(reinterpret_cast<const unsigned char *>(with.data()), with.size());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(line_lists(static_cast<CElemText &>(*copy)), line_lists(text));
        EXPECT_EQ(snapshot_of(*copy), with);
        delete copy;
        // Clearing the lists must give the earlier bytes exactly, so a text without lists has no
        // trace of them in its snapshot.
        text.setLineKept({});
        EXPECT_EQ(snapshot_of(text), before);
    }
}

namespace
{

// Gives the four bytes of the number in the machine's own order, the form in which the expected
// blocks hold their counts and lengths.
std::string u32(uint32_t n)
{
    return std::string(reinterpret_cast<const char *>(&n), 4);
}

/* A line's entry: its length, then a list of the attributes, each name, value, URI. */
std::string line_entry(const std::vector<std::string> &texts)
{
    // Three strings make one attribute. For id, a and an empty URI the list is 4 bytes of count,
    // then 4+2, 4+1 and 4+0 bytes, 19 in all; with its own length in front the entry has 23 bytes.
    std::string list = u32(uint32_t(texts.size() / 3));
    for (const std::string &text : texts)
        list += u32(uint32_t(text.size())) + text;
    return u32(uint32_t(list.size())) + list;
}

} // namespace

// Replaces the block of lines at the end of a valid snapshot with broken ones. Each must be
// refused by load(), and the element that was to be filled must stay as it was.
TEST(TextLines, a_malformed_block_of_lines_is_refused)
{
    Drawing drawing;
    auto &text = static_cast<CElemText &>(drawing.add(Kind::text, {{10, 10}}));
    text.setText("one\ntwo");
    ASSERT_TRUE(text.setLineKept({shared({{"id", "a", ""}}), nullptr}));
    std::string valid = snapshot_of(text);
    // A line without a list is written as a length of zero, so the block for these two lines has
    // 23 + 4 = 27 bytes.
    std::string good = line_entry({"id", "a", ""}) + u32(0);
    // The block is the snapshot's tail, so everything before this offset can be reused unchanged.
    // The assertion after it guards this: if the layout changed, the cases would cut the bytes at
    // a wrong place.
    size_t body = valid.size() - good.size();
    ASSERT_EQ(valid.substr(body), good) << "the block is what the test builds";
    // The cases that are less plain: two zero lengths are refused because a text without lists has
    // no block at all, "i d" is not a valid attribute name, and a length of 4 followed by a count
    // of 0 is a list without attributes, for which a length of zero is the proper form.
    const struct {
        const char *name;
        std::string block;
    } cases[] = {
        {"one_line_short", line_entry({"id", "a", ""})},
        {"a_line_too_many", good + u32(0)},
        {"no_list_at_all", u32(0) + u32(0)},
        {"a_length_past_the_end", u32(200) + u32(0)},
        {"a_list_that_is_not_valid", line_entry({"i d", "a", ""}) + u32(0)},
        {"an_empty_list", u32(4) + u32(0) + u32(0)},
        {"a_stray_byte", good + "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = valid.substr(0, body) + c.block;
        // The target stands at another point than the text of the snapshot, so a load that copied
        // the position before it found the broken block would show in the comparison.
        auto target = make_elem(Kind::text, {{5, 5}});
        std::string untouched = snapshot_of(*target);
        EXPECT_FALSE(
            target->load(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()));
        EXPECT_EQ(snapshot_of(*target), untouched);
    }
}

// Works on the program's own list, elems, and its history instead of a Drawing, so the test clears
// the history before it starts and empties both when it ends.
TEST(TextLines, undo_and_redo_of_an_edit_bring_back_each_state)
{
    history_set_budget(size_t(64) << 20);
    history_clear();
    // The list holds plain pointers, so the smart pointer gives up the text here and the loop at
    // the end deletes what the list holds then.
    auto *text = static_cast<CElemText *>(make_elem(Kind::text, {{10, 10}}).release());
    text->setText("alpha\nbeta");
    text->setLineKept({shared({{"id", "a", ""}}), shared({{"id", "b", ""}})});
    text->selected = 1;
    elems.push_back(text);
    history_begin("Edit Text");
    // Must come before setText(), while the text still has the state that undo is to bring back.
    // The text was marked as picked above so that this call covers it.
    history_note_picked_changes();
    text->setText("alpha\nnew\nbeta");
    history_commit();
    // Looks the element up in the list each time, so the checks do not rely on undo and redo
    // keeping the same object behind the old pointer.
    auto lists = [] { return line_lists(*static_cast<CElemText *>(elems[0])); };
    const std::vector<std::string> edited = {"id=a\n", "-", "id=b\n"};
    EXPECT_EQ(lists(), edited);
    ASSERT_TRUE(history_undo());
    EXPECT_EQ(lists(), (std::vector<std::string>{"id=a\n", "id=b\n"}));
    ASSERT_TRUE(history_redo());
    EXPECT_EQ(lists(), edited);
    for (CElem *elem : elems)
        delete elem;
    elems.clear();
    history_clear();
}

// Covers two kinds of newcomers: a copy made from the drawing itself, whose line ids are all
// taken, and a text from elsewhere with one taken id and one free one.
TEST(TextLines, copies_never_repeat_an_id_of_a_line)
{
    Drawing drawing;
    CElemText &text = three_lines(drawing);
    text.selected = 1;
    // This id belongs to a whole element and not to a line, yet the pasted line that uses it must
    // give it up: both kinds of id share one document. The element is not picked, so it is not
    // copied.
    drawing.add(Kind::lines, {{0, 0}, {5, 5}}).kept = shared({{"id", "free", ""}});
    std::vector<CElem *> copies;
    CElem::copyElems(drawing.list, copies);
    /* A text from elsewhere whose lines name an id the drawing holds and one it does not. */
    auto *pasted = static_cast<CElemText *>(make_elem(Kind::text, {{1, 1}}).release());
    pasted->setText("x\ny");
    pasted->setLineKept(
        {shared({{"id", "free", ""}, {"class", "k", ""}}), shared({{"id", "new", ""}})});
    copies.push_back(pasted);
    // Changes only the copies. A list that held nothing but a taken id disappears, one with a
    // class keeps the class, and the original text keeps all its ids.
    drop_taken_ids(drawing.list, copies);
    EXPECT_EQ(line_lists(static_cast<CElemText &>(*copies[0])),
              (std::vector<std::string>{"-", "-", "-"}));
    EXPECT_EQ(line_lists(*pasted), (std::vector<std::string>{"class=k\n", "id=new\n"}));
    EXPECT_EQ(line_lists(text), (std::vector<std::string>{"id=a\n", "id=b\n", "id=c\n"}));
    for (CElem *copy : copies)
        delete copy;
}

// Here both texts are in the drawing with the same ids and drop_taken_ids() is not called, so the
// writer itself has to leave out the repeats. Six tspans show that only the ids go and the lines
// stay.
TEST(TextLines, the_written_file_never_holds_a_line_id_twice)
{
    Drawing drawing;
    three_lines(drawing);
    CElemText &again = three_lines(drawing);
    again.movePoint(0, 50, 50);
    std::string saved = svg_write(drawing.list, true);
    EXPECT_EQ(lint(saved, "twice", "count(//*[@id=\"b\"])"), "1") << saved;
    EXPECT_EQ(lint(saved, "twice-tspans", "count(//*[local-name()=\"tspan\"])"), "6");
}

/* ---- the descriptions an element keeps ---- */

TEST(KeptContent, a_snapshot_carries_it_and_without_it_is_as_before)
{
    // Every kind in the list has to carry the content in its snapshot, next to its own data. An
    // ellipse is given by two points, so the third is dropped for it.
    for (Kind kind : {Kind::lines, Kind::polygon, Kind::ellipse, Kind::text}) {
        SCOPED_TRACE(kind_name(kind));
        Points points = {{1, 2}, {3, 4}, {5, 7}};
        if (kind == Kind::ellipse)
            points.pop_back();
        auto elem = make_elem(kind, points);
        std::string before = snapshot_of(*elem);
        elem->kept = shared({{"id", "e", ""}});
        std::string attributes_only = snapshot_of(*elem);
        // The umlaut takes more bytes than characters in UTF-8, so a length counted in characters
        // would cut the content short. The entity shows that the text is kept as markup and not
        // decoded.
        elem->kept_content = std::make_shared<const std::string>("<title>Tür &amp; Tor</title>");
        std::string with = snapshot_of(*elem);
        CElem *copy =
            CElem::fromSnapshot(reinterpret_cast<const unsigned char *>(with.data()), with.size());
        ASSERT_NE(copy, nullptr);
        ASSERT_TRUE(copy->kept_content);
        EXPECT_EQ(*copy->kept_content, *elem->kept_content);
        EXPECT_EQ(listed(*copy->kept), "id=e\n");
        EXPECT_EQ(snapshot_of(*copy), with);
        delete copy;
        // The additions are taken off in reverse order, and each step must give back the bytes
        // noted at that stage; neither part leaves anything behind when it is gone.
        elem->kept_content = nullptr;
        EXPECT_EQ(snapshot_of(*elem), attributes_only);
        elem->kept = nullptr;
        EXPECT_EQ(snapshot_of(*elem), before);
    }
}

TEST(KeptContent, a_malformed_block_is_refused)
{
    auto elem = make_elem(Kind::polygon, {{0, 0}, {10, 0}, {10, 10}});
    const std::string content = "<desc>d</desc>";
    std::string plain = snapshot_of(*elem);
    elem->kept_content = std::make_shared<const std::string>(content);
    std::string valid = snapshot_of(*elem);
    // The content comes first and its length last, so the block is found from the snapshot's end.
    // For this desc it has 14 bytes of content and 4 of length.
    ASSERT_EQ(valid.substr(plain.size()), content + u32(uint32_t(content.size())));
    // The case with a NUL gives its size of 14 explicitly, since a string built from the literal
    // alone would end at the NUL.
    const struct {
        const char *name;
        std::string block;
    } cases[] = {
        {"no_block", ""},
        {"empty", u32(0)},
        {"a_length_past_the_start", content + u32(4000)},
        {"not_utf8", "<desc>\xff</desc>" + u32(15)},
        {"a_nul", std::string("<desc>\0</desc>", 14) + u32(14)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The first part is cut from the valid snapshot and not taken from the plain one: it
        // belongs to an element with content, so leaving the block out must be an error and not a
        // plain element.
        std::string bytes = valid.substr(0, plain.size()) + c.block;
        EXPECT_EQ(CElem::fromSnapshot(reinterpret_cast<const unsigned char *>(bytes.data()),
                                      bytes.size()),
                  nullptr);
    }
}

// The id stands on the title inside the kept markup and not on the path's own attributes, so it
// has to be dealt with there, without losing the title itself.
TEST(KeptContent, copies_of_a_described_shape_never_repeat_its_id)
{
    Drawing drawing;
    std::string text = document("<path id='p' d='M0 0 L10 10'><title id='t'>T</title></path>");
    read_whole(text, drawing);
    ASSERT_EQ(drawing.list.size(), 1u);
    drawing.list[0]->selected = 1;
    std::vector<CElem *> copies;
    CElem::copyElems(drawing.list, copies);
    drop_taken_ids(drawing.list, copies);
    // The copies now belong to the drawing as well, so they are not deleted here.
    drawing.list.insert(drawing.list.end(), copies.begin(), copies.end());
    std::string saved = svg_write(drawing.list, true);
    EXPECT_EQ(lint(saved, "copies", "count(//*[@id=\"t\"])"), "1") << saved;
    EXPECT_EQ(
        lint(saved, "copies-titles", "count(//*[local-name()=\"path\"]/*[local-name()=\"title\"])"),
        "2");
    // The file with the copy must be read without skipping anything and be saved as the same
    // bytes.
    Drawing again;
    read_whole(saved, again);
    EXPECT_EQ(svg_write(again.list, true), saved);
}

// Many uses of one described shape would multiply its title, so the reader stops copying
// descriptions at a total size. The shapes themselves still all arrive; only the descriptions are
// left out, and counted.
TEST(KeptContent, copies_keep_descriptions_up_to_a_bound_and_count_the_rest)
{
    const size_t title = 4096, uses = 300; /* 1.2 MB of copied titles */
    std::string body =
        "<path id='p' d='M0 0 L10 10'><title>" + std::string(title, 'a') + "</title></path>";
    for (size_t i = 0; i < uses; i++)
        body += "<use href='#p'/>";
    std::string text = document(body);
    Drawing drawing;
    SvgReadResult result = svg_read(text.data(), text.size(), drawing.list);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(drawing.list.size(), uses + 1);
    size_t kept_bytes = 0, described = 0;
    // Starts at 1 because the first element is the path itself, whose title is its own and not a
    // copy.
    for (size_t i = 1; i < drawing.list.size(); i++)
        if (drawing.list[i]->kept_content) {
            kept_bytes += drawing.list[i]->kept_content->size();
            described++;
        }
    // The two limits belong together: the total goes past the bound, but by no more than one
    // title, with 64 bytes allowed for its tags. So the copy that crosses the bound is still kept
    // whole, and those after it get none.
    EXPECT_LE(kept_bytes, size_t(SVG_MAX_COPIED_DESCRIPTIONS) + title + 64);
    EXPECT_GT(kept_bytes, size_t(SVG_MAX_COPIED_DESCRIPTIONS));
    // Each use without a description counts once, so the kept and the counted ones add up to 300.
    EXPECT_EQ(result.skipped,
              (std::map<std::string, int>{{"descriptions", int(uses - described)}}));
}
