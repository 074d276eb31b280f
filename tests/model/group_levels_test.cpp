/*
 * The levels of a file: every <g>, <a> and <switch> that keeps attributes
 * around elements stays around them through save and open, nested as read,
 * drawn by librsvg as the original, the children a <switch> did not take
 * kept hidden in their places; snapshots carry the levels; Group and
 * Ungroup leave them sound; copies take levels of their own and never an id
 * the drawing holds.
 */
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_output.h"
#include "kept_fixtures.h"
#include "model_fixtures.h"
#include "model/dash_lengths.h"
#include "rsvg_compare.h"
#include "main.h"
#include "model/history.h"
#include "model/kept_attributes.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

namespace
{

// The prefix i is bound to this in document(), so a body may carry i:extraneous and still be well
// formed.
const char ILLUSTRATOR[] = "http://ns.adobe.com/AdobeIllustrator/10.0/";

std::string document(const std::string &body)
{
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='") + INKSCAPE +
           "' xmlns:i='" + ILLUSTRATOR +
           "' xmlns:xlink='http://www.w3.org/1999/xlink' width='100' height='100'>" + body +
           "</svg>";
}

/* What xmllint finds at the XPath in the text, after checking it is well formed. */
std::string lint(const std::string &text, const std::string &xpath)
{
    // The path and the XPath both go between single quotes in the shell command, so neither may
    // hold one; this is why the XPaths quote their strings with double quotes.
    std::string path = fresh_dir("pentari-levels-") + "/saved.svg";
    // The unnamed stream closes at the end of the statement, so the text is on disk before xmllint
    // opens it.
    std::ofstream(path) << text;
    // The query runs only if the check for well-formed text passes. Errors go to the same output,
    // so a broken file comes back as an error message that matches no expected value.
    std::string found = shell_output("xmllint --noout '" + path + "' 2>&1 && xmllint --xpath '" +
                                     xpath + "' '" + path + "' 2>&1");
    remove(path.c_str());
    // Drops the one line end that closes the output, so that expected values can be written
    // without it.
    if (!found.empty() && found.back() == '\n')
        found.pop_back();
    return found;
}

/* An XPath step to the SVG element of the local name. */
std::string svg(const std::string &name)
{
    // The files have a default namespace, and in XPath 1.0 a bare name matches only elements in no
    // namespace, so a plain g would find nothing. Testing the local name avoids having to register
    // a prefix with xmllint.
    return "*[local-name()=\"" + name + "\"]";
}

// One row of the table below. The name becomes part of a test name, so it must be unique and made
// of letters, digits and underscores. The XPath is written with bare element names and passes
// through in_svg() before use.
struct LevelCase {
    const char *name;
    const char *body;
    const char *xpath; /* in the saved file */
    const char *found; /* what it gives */
    int not_taken;     /* children of a <switch> not taken, kept hidden */
};

// Only the opening tag: a body that starts with it has to close it with its own </g>.
const std::string LAYER = "<g id='layer1' inkscape:label='Layer 1' inkscape:groupmode='layer'>";

// clang-format off
const LevelCase level_cases[] = {
    {"layer_holding_only_inner_groups",
     "<g id='layer1' inkscape:label='Layer 1' inkscape:groupmode='layer'>"
     "<g id='g1'><rect width='20' height='20' fill='#ff0000'/><rect x='20' width='20' height='20' fill='#00ff00'/></g>"
     "<g id='g2'><rect y='50' width='20' height='20' fill='#0000ff'/><rect x='20' y='50' width='20' height='20'/></g></g>",
     "concat(count(/*/*), \" \", /*/*[last()]/@*[local-name()=\"label\"], \" \","
     " count(/*/g[@id=\"layer1\"]/g[@id=\"g1\"]/*), count(/*/g[@id=\"layer1\"]/g[@id=\"g2\"]/*))",
     "1 Layer 1 22", 0},
    {"layer_with_one_element",
     "<g id='layer1' inkscape:label='Layer 1' inkscape:groupmode='layer'>"
     "<circle cx='50' cy='50' r='30' fill='#ff8000'/></g>",
     "concat(/*/g/@id, \" \", /*/g/@*[local-name()=\"groupmode\"], \" \", local-name(/*/g/*))",
     "layer1 layer ellipse", 0},
    {"three_nested_levels",
     "<g id='a' class='outer'><rect width='10' height='10' fill='#ff0000'/>"
     "<g id='b'><rect x='20' width='10' height='10' fill='#00ff00'/>"
     "<g id='c' inkscape:label='inner'><rect x='40' width='10' height='10' fill='#0000ff'/></g></g></g>",
     "concat(count(/*/g[@id=\"a\"][@class=\"outer\"]/g[@id=\"b\"]/g[@id=\"c\"]/polygon), \" \","
     " count(/*/g[@id=\"a\"]/polygon), count(/*/g[@id=\"a\"]/g[@id=\"b\"]/polygon), \" \", count(//g))",
     "1 11 3", 0},
    {"a_link_around_a_shape",
     "<a href='https://example.org/' target='_blank'><rect x='10' y='10' width='50' height='50' fill='#008000'/></a>"
     "<a xlink:href='#here'><rect x='60' y='60' width='20' height='20'/></a>",
     "concat(/*/a[1]/@href, \" \", /*/a[1]/@target, \" \", local-name(/*/a[1]/*), \" \","
     " /*/a[2]/@*[local-name()=\"href\"], \" \", count(/*/a[2]/*))",
     "https://example.org/ _blank polygon #here 1", 0},
    {"switch_of_a_foreign_object_and_a_g_as_illustrator_writes_it",
     "<switch><foreignObject requiredExtensions='http://ns.adobe.com/AdobeIllustrator/10.0/' x='0' y='0' width='1' height='1'/>"
     "<g i:extraneous='self'><rect width='40' height='40' fill='#ff0000'/><rect x='40' y='40' width='40' height='40' fill='#0000ff'/></g></switch>",
     "concat(count(/*/switch/*), \" \", count(/*/switch/foreignObject[1]), \" \","
     " /*/switch/g/@*[local-name()=\"extraneous\"], \" \", count(/*/switch/g/*))",
     "2 1 self 2", 1},
    {"switch_whose_first_child_speaks_another_language",
     "<switch id='sw' class='choice'><g id='other' systemLanguage='x-none'><rect width='90' height='90' fill='#ff0000'/></g>"
     "<g id='mine'><rect x='10' y='10' width='30' height='30' fill='#00ff00'/></g>"
     "<rect x='50' y='50' width='30' height='30' fill='#ff0000'/></switch>",
     "concat(/*/switch/@id, \" \", /*/switch/@class, \" \", count(/*/switch/*), \" \","
     " /*/switch/g[1]/@systemLanguage, \" \", /*/switch/g[2]/@id, \" \", count(/*/switch/g[2]/polygon), \" \","
     " local-name(/*/switch/*[3]), \" \", count(//g[@id=\"other\"]))",
     "sw choice 3 x-none mine 1 rect 1", 2},
    /* The child taken draws more than one element: the switch keeps them to one child, between
     * the children it did not take. */
    {"switch_whose_child_holds_a_shape_and_a_group",
     "<switch id='sw'><rect requiredExtensions='http://example.org/none' width='90' height='90'/><g><rect width='20' height='20' fill='#ff0000'/>"
     "<g id='pair'><rect x='30' width='20' height='20' fill='#00ff00'/><rect x='60' width='20' height='20' fill='#0000ff'/></g></g><circle r='50'/></switch>",
     "concat(count(/*/switch/*), \" \", local-name(/*/switch/*[1]), \" \", count(/*/switch/g/*), \" \","
     " count(/*/switch/g/g[@id=\"pair\"]/polygon), \" \", local-name(/*/switch/*[3]))",
     "3 rect 2 2 circle", 2},
};
// clang-format on

/* The XPath with every bare name a step to the SVG element of that name. */
std::string in_svg(std::string xpath)
{
    // Only these names are replaced. An element of another name, such as rect, has to be checked
    // through local-name() or *, or its step finds nothing.
    for (const char *name : {"g", "a", "switch", "polygon", "foreignObject"}) {
        // A name is a step only after a slash or an opening bracket, so attribute names after @
        // and quoted values such as "a" stay as they are.
        for (const std::string before : {"/", "("}) {
            std::string bare = before + name, step = before + svg(name);
            for (size_t at = 0; (at = xpath.find(bare, at)) != std::string::npos;) {
                // The character after the name tells whether the name is whole: /g in /group is
                // followed by r and is left alone. The end of the text counts as a closing
                // bracket, so a name that ends the XPath is still replaced.
                char next = at + bare.size() < xpath.size() ? xpath[at + bare.size()] : ')';
                if (next == '/' || next == '[' || next == ')' || next == ',') {
                    xpath.replace(at, bare.size(), step);
                    // Goes on behind the inserted step, so that the search does not look through
                    // its own replacement.
                    at += step.size();
                } else {
                    // Without this step forward the search would find the same place again and
                    // never end.
                    at += bare.size();
                }
            }
        }
    }
    return xpath;
}

// Runs the test below once for each row of level_cases.
class ReadLevels : public testing::TestWithParam<LevelCase>
{
};

} // namespace

// Reads the body, saves it, reads the saved text and saves that again. The XPath checks the
// structure of the first save, the second save must equal it byte for byte, and the pictures of
// the original and the saved text must agree.
TEST_P(ReadLevels, stay_where_they_were_through_save_and_open)
{
    const LevelCase &c = GetParam();
    std::string original = document(c.body);
    Drawing first;
    SvgReadResult read = svg_read(original.data(), original.size(), first.list);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.skipped_count(), 0) << read.skipped_summary();
    // A child that a switch did not take is read as an invisible foreign element in group 0. In
    // the case with another language, the g marked x-none and the last rect are such children,
    // which gives 2.
    EXPECT_EQ(std::count_if(first.list.begin(), first.list.end(),
                            [](const CElem *e) {
                                return e->kind == CElem::KIND_FOREIGN && !e->visible &&
                                       e->group == 0;
                            }),
              c.not_taken)
        << "kept hidden, in no group";

    // The page is dereferenced in the next statement, so the test has to stop here without one.
    ASSERT_TRUE(read.page);
    // The page that was read goes back into the save, because the comparison below needs a saved
    // picture 100 pixels wide, like the original.
    std::string saved = svg_write(first.list, true, &*read.page);
    EXPECT_EQ(lint(saved, in_svg(c.xpath)), c.found) << saved;
    Drawing second;
    SvgReadResult again = svg_read(saved.data(), saved.size(), second.list);
    ASSERT_TRUE(again.ok && again.page) << again.error;
    EXPECT_EQ(again.skipped_count(), 0) << again.skipped_summary();
    // Comparing whole texts also catches changes that the XPath of the case does not look at, such
    // as a level written twice or attributes in another order.
    EXPECT_EQ(svg_write(second.list, true, &*again.page), saved) << "a second save changes nothing";

    // Structure alone does not show that the right child of a switch is drawn, so both texts are
    // rendered too. The widths are checked first, since a comparison means little if one picture
    // failed or has another size.
    Picture before = rsvg_picture(original), after = rsvg_picture(saved);
    ASSERT_EQ(before.width, 100);
    ASSERT_EQ(after.width, 100) << saved;
    // The box covers the whole page and the allowed share is 0, so a single differing pixel fails
    // the case.
    EXPECT_EQ(differing_share(before, after, ExportBox{0, 0, 100, 100}), 0) << saved;
}

// Names each test after its row instead of its index, so a failure shows which body broke.
INSTANTIATE_TEST_SUITE_P(GroupLevels, ReadLevels, testing::ValuesIn(level_cases),
                         [](const testing::TestParamInfo<LevelCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

// Uses the first row of the table: g1 and g2 hold two rectangles each, so the list has elements 0
// and 1 from g1, then 2 and 3 from g2. The layer has no shape directly in it and must still appear
// once around both groups.
TEST(GroupLevels, a_layer_of_inner_groups_holds_them_in_order)
{
    Drawing drawing;
    read_into(document(level_cases[0].body), drawing);
    std::string saved = svg_write(drawing.list, true);
    EXPECT_EQ(lint(saved, in_svg("concat(count(/*/g), \" \", /*/g/@id, \" \", "
                                 "/*/g/@*[local-name()=\"label\"], \" \", /*/g/g[1]/@id, \" \", "
                                 "/*/g/g[2]/@id, \" \", count(/*/g/g/polygon))")),
              "1 layer1 Layer 1 g1 g2 4")
        << saved;
    // Stops the test before positions 0 and 2 are used on a shorter list.
    ASSERT_EQ(drawing.list.size(), 4u);
    EXPECT_NE(drawing.list[0]->group, drawing.list[2]->group) << "each inner <g> is a group";
}

/* The layer makes the group of the shapes directly in it and holds a group of its own: one
 * <g> for both, as read. */
TEST(GroupLevels, a_layer_that_is_also_a_group_is_written_once_around_its_inner_group)
{
    // The two direct shapes lie on either side of g7, so the layer has to stay open while the
    // inner group is written. Closing it for g7 would give two top-level groups instead of the
    // expected 1, followed by 2 shapes in the layer and 2 in g7.
    Drawing drawing;
    read_into(document(LAYER + "<rect width='5' height='5'/><g id='g7'><rect width='6' height='6'/>"
                               "<rect width='7' height='7'/></g><rect width='8' height='8'/></g>"),
              drawing);
    std::string saved = svg_write(drawing.list, true);
    EXPECT_EQ(lint(saved, in_svg("concat(count(/*/g), \" \", count(/*/g[@id=\"layer1\"]/polygon), "
                                 "\" \", count(/*/g[@id=\"layer1\"]/g[@id=\"g7\"]/polygon))")),
              "1 2 2")
        << saved;
}

// The empty layer and the empty link are both counted under the one name "empty groups", which
// gives 2. The g that keeps a rectangle adds nothing, and since the whole map is compared, any
// other skipped entry would fail the test.
TEST(GroupLevels, a_container_that_holds_nothing_read_is_counted)
{
    std::string text =
        document(LAYER + "</g><g id='keeps'><rect width='5' height='5'/></g><a href='#x'/>");
    Drawing drawing;
    SvgReadResult read = svg_read(text.data(), text.size(), drawing.list);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.skipped, (std::map<std::string, int>{{"empty groups", 2}}));
}

/* What a switch drew, restacked to after a child it did not take, is drawn by a switch of its
 * own. */
TEST(GroupLevels, what_a_switch_drew_moved_past_a_child_not_taken_is_still_drawn)
{
    // The first child is taken and draws two shapes; the last asks for an extension and is not
    // taken. The list therefore holds the two shapes at 0 and 1 and the hidden child at 2.
    std::string original = document(
        "<switch id='sw'><g><rect width='40' height='40' fill='#00ff00'/>"
        "<rect x='50' y='50' width='40' height='40' fill='#0000ff'/></g>"
        "<rect requiredExtensions='http://example.org/none' width='90' height='90'/></switch>");
    Drawing drawing;
    SvgReadResult read = svg_read(original.data(), original.size(), drawing.list);
    ASSERT_TRUE(read.ok && read.page);
    ASSERT_EQ(drawing.list.size(), 3u);
    // Turns shape A, shape B, hidden into B, hidden, A, so that the hidden child now stands
    // between two shapes that came from one switch.
    std::rotate(drawing.list.begin(), drawing.list.begin() + 1, drawing.list.end());
    std::string saved = svg_write(drawing.list, true, &*read.page);
    // A switch draws one child at most, so A cannot follow B as another child of the same switch.
    // Expected are two switches, the first with B and the hidden child, the second with A alone,
    // and the id sw on just one of them, since an id must be unique in a file.
    EXPECT_EQ(lint(saved, in_svg("concat(count(/*/switch), \" \", count(/*/switch[1]/*), \" \", "
                                 "count(/*/switch[2]/*), \" \", count(//@id[.=\"sw\"]))")),
              "2 2 1 1")
        << saved;
    // The two shapes do not overlap, so the new order by itself changes no pixel, and any
    // difference means that a shape was lost.
    Picture before = rsvg_picture(original), after = rsvg_picture(saved);
    ASSERT_EQ(after.width, 100) << saved;
    EXPECT_EQ(differing_share(before, after, ExportBox{0, 0, 100, 100}), 0) << saved;
}

/* ---- snapshots ---- */

namespace
{

// Elements and levels hold their attributes through a shared pointer to const, so a block can
// serve several holders and is replaced as a whole, never edited in place.
std::shared_ptr<const KeptAttributes> shared(KeptAttributes kept)
{
    return std::make_shared<const KeptAttributes>(std::move(kept));
}

// Levels are listed from the outermost inwards. With group_level set, the innermost one is the <g>
// of the element's own group, so it has to be a g and the element has to be in a group; the
// refusals below test both.
std::shared_ptr<const KeptLevels> chain(std::vector<KeptLevel> levels, bool group_level = false)
{
    return std::make_shared<const KeptLevels>(KeptLevels{std::move(levels), group_level});
}

// The identities 7 and 9 differ on purpose: within one chain each may stand only once.
const KeptLevel OUTER{7, "g", shared({{"id", "layer1", ""}, {"inkscape:label", "L", INKSCAPE}})};
const KeptLevel LINK{9, "a", shared({{"href", "#x", ""}})};

// Gives back null when the bytes are refused; otherwise the caller owns the new element and has to
// delete it.
CElem *from_snapshot(const std::string &bytes)
{
    return CElem::fromSnapshot(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

} // namespace

// Checks each kind with a chain that ends in the group's own level and with one that does not,
// then clears the blocks and expects the first bytes again, so an element without levels pays
// nothing for them.
TEST(GroupLevels, a_snapshot_carries_them_and_without_them_is_as_before)
{
    for (Kind kind : {Kind::lines, Kind::ellipse, Kind::text}) {
        SCOPED_TRACE(kind_name(kind));
        // A text is placed by one point, the other two kinds here by two.
        auto elem = make_elem(kind, kind == Kind::text ? Points{{1, 2}} : Points{{1, 2}, {3, 4}});
        // Needed for the chain with group_level set, which is refused for an element in no group.
        elem->group = 3;
        std::string before = snapshot_of(*elem);
        elem->group_kept = shared({{"class", "c", ""}});
        for (auto levels : {chain({OUTER}, true), chain({OUTER, LINK})}) {
            elem->levels = levels;
            std::string with = snapshot_of(*elem);
            CElem *copy = from_snapshot(with);
            ASSERT_NE(copy, nullptr);
            ASSERT_TRUE(copy->levels);
            EXPECT_EQ(*copy->levels, *levels);
            EXPECT_EQ(listed(*copy->group_kept), "class=c\n");
            // Saving the copy again compares the whole element, including fields that have no
            // check of their own here.
            EXPECT_EQ(snapshot_of(*copy), with);
            delete copy;
        }
        elem->group_kept = nullptr;
        elem->levels = nullptr;
        EXPECT_EQ(snapshot_of(*elem), before);
    }
}

TEST(GroupLevels, a_malformed_block_of_levels_is_refused)
{
    auto elem = make_elem(Kind::polygon, {{0, 0}, {10, 0}, {10, 10}});
    elem->group = 2;
    // Puts the given levels on the element and saves it. Saving does not check them, so even a
    // chain that breaks the rules becomes bytes that the reader has to refuse. Each call replaces
    // the levels of the one before.
    auto broken = [&](std::shared_ptr<const KeptLevels> levels) {
        elem->levels = levels;
        return snapshot_of(*elem);
    };
    std::string valid = broken(chain({OUTER, LINK}, false));
    // Byte positions in a snapshot: the flags at 47 and the group number at 16. They follow the
    // layout of the format and have to move with it.
    const size_t FLAGS = 4 + 43, GROUP = 4 + 12;
    const char LEVELS_FLAG = 32;
    std::string no_flag = valid, group_level_outside_group = broken(chain({OUTER}, true));
    // Guards the position above: if the flag is not found there, the test stops instead of
    // changing some unrelated byte.
    ASSERT_TRUE(no_flag[FLAGS] & LEVELS_FLAG);
    // The block itself stays in the bytes, now without a flag that announces it.
    no_flag[FLAGS] &= ~LEVELS_FLAG;
    // The element was saved in group 2; clearing this byte makes it 0 while the levels still claim
    // a group of their own.
    group_level_outside_group[GROUP] = 0;
    // Each entry breaks one rule: identities are not zero and not repeated within a chain, tags
    // name a container, each level has attributes, a block has at least one level, and its length
    // fits exactly. The identity case reuses the 7 of OUTER for a second level.
    const std::pair<const char *, std::string> cases[] = {
        {"a_block_no_flag_names", no_flag},
        {"a_group_level_outside_a_group", group_level_outside_group},
        {"a_group_level_that_is_a_link", broken(chain({OUTER, LINK}, true))},
        {"one_identity_twice", broken(chain({OUTER, KeptLevel{7, "a", LINK.attributes}}))},
        {"identity_zero", broken(chain({KeptLevel{0, "g", OUTER.attributes}}))},
        {"a_tag_of_no_container", broken(chain({KeptLevel{4, "rect", OUTER.attributes}}))},
        {"a_level_without_attributes", broken(chain({KeptLevel{4, "g", shared({})}}))},
        {"no_level", broken(chain({}))},
        {"cut_short", valid.substr(0, valid.size() - 1)},
        {"one_byte_more", valid.substr(0, valid.size() - 4) + '\1' +
                              std::string(1, char(valid[valid.size() - 4] + 1)) +
                              valid.substr(valid.size() - 3)},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        expect_snapshot_refused(bytes);
    }
    // The counter-check: if the unchanged bytes were refused as well, the cases above would pass
    // without testing anything.
    CElem *loaded = from_snapshot(valid);
    ASSERT_NE(loaded, nullptr) << "the bytes the cases change load as they are";
    delete loaded;
}

/* ---- through the editor's operations ---- */

namespace
{

/* An Inkscape layer that makes the group of its two shapes and holds a linked third. */
class LevelCommands : public testing::Test
{
  protected:
    // The commands and the history work on the global list of elements, so the drawing is read
    // into a local list first and then handed over.
    void SetUp() override
    {
        history_set_budget(size_t(64) << 20);
        history_clear();
        std::string text =
            document(LAYER + "<rect width='5' height='5'/><rect x='10' width='5' height='5'/>"
                             "<a href='#x'><rect x='20' width='5' height='5'/></a></g>");
        read_into(text, drawing);
        ASSERT_EQ(drawing.list.size(), 3u);
        // The pointers move to the global list and the local one is emptied, so that the elements
        // have a single owner; TearDown deletes them.
        elems = drawing.list;
        drawing.list.clear();
        saved = svg_write(elems, true);
    }
    void TearDown() override
    {
        for (CElem *elem : elems)
            delete elem;
        elems.clear();
        history_clear();
    }
    // Runs an operation as one history step. The picked elements are noted before the operation,
    // while they still have their old state, and the commit comes after it. The elements have to
    // be selected before the call, or there is nothing to note.
    static void command(const char *label, int (*operation)(std::vector<CElem *> &))
    {
        history_begin(label);
        history_note_picked_changes();
        operation(elems);
        history_commit();
    }
    /* The saved file, opened again, saves the same. */
    static void expect_stable(const std::string &text)
    {
        Drawing again;
        read_into(text, again);
        EXPECT_EQ(svg_write(again.list, true), text);
    }
    // Gives three numbers: groups at the top, shapes anywhere in the layer, and shapes in the link
    // within it. The sound state is "1 3 1".
    static std::string layer_xpath()
    {
        return in_svg("concat(count(/*/g), \" \", count(/*/g[@id=\"layer1\"]//polygon), \" \", "
                      "count(/*/g[@id=\"layer1\"]/a//polygon))");
    }
    Drawing drawing;
    // The text before any command, which an undo has to bring back exactly.
    std::string saved;
};

} // namespace

// The layer is both a kept level and the group of the first two shapes. Ungroup may take away only
// the group: the level stays on the elements with its mark cleared, so the layer and the link are
// still written.
TEST_F(LevelCommands, ungroup_leaves_the_layer_and_undo_brings_the_group_back)
{
    ASSERT_TRUE(elems[0]->levels && elems[0]->levels->group_level);
    for (CElem *elem : elems)
        elem->selected = 1;
    command("Ungroup", CElem::ungroupElems);
    EXPECT_EQ(elems[0]->group, 0);
    EXPECT_FALSE(elems[0]->levels->group_level);
    std::string ungrouped = svg_write(elems, true);
    EXPECT_EQ(lint(ungrouped, layer_xpath()), "1 3 1") << ungrouped;
    // A left-over marker would make the shapes a group again when the file is opened.
    EXPECT_EQ(ungrouped.find("pentari:group"), std::string::npos) << ungrouped;
    expect_stable(ungrouped);
    ASSERT_TRUE(history_undo());
    EXPECT_EQ(svg_write(elems, true), saved);
    ASSERT_TRUE(history_redo());
    EXPECT_EQ(svg_write(elems, true), ungrouped);
}

// The new group takes in the two direct shapes and the linked one. It has to be written inside the
// layer, as a single <g> with the group marker, and must not push the layer or the link out of the
// file.
TEST_F(LevelCommands, a_new_group_across_the_link_stays_in_the_layer)
{
    for (CElem *elem : elems)
        elem->selected = 1;
    command("Group", CElem::groupElems);
    std::string grouped = svg_write(elems, true);
    EXPECT_EQ(lint(grouped, layer_xpath()), "1 3 1") << grouped;
    EXPECT_EQ(lint(grouped, in_svg("count(/*/g/g[@*[local-name()=\"group\"]])")), "1") << grouped;
    expect_stable(grouped);
    ASSERT_TRUE(history_undo());
    EXPECT_EQ(svg_write(elems, true), saved);
}

TEST_F(LevelCommands, a_restacked_member_writes_the_layer_again_without_its_id)
{
    // The new element belongs to no level. The list takes it over and TearDown deletes it.
    elems.push_back(make_elem(Kind::lines, {{1, 1}, {2, 2}}).release());
    // The first shape of the layer moves to the end, behind the new line. The line is not in the
    // layer, so the layer has to close before it and open again after it.
    std::rotate(elems.begin(), elems.begin() + 1, elems.end());
    std::string split = svg_write(elems, true);
    // The label stands on both parts of the layer, but the id on only one, as an id may occur once
    // in a file.
    EXPECT_EQ(lint(split, "count(//@id[.=\"layer1\"])"), "1") << split;
    EXPECT_EQ(lint(split, in_svg("count(/*/g[@*[local-name()=\"label\"]])")), "2") << split;
    expect_stable(split);
}

TEST_F(LevelCommands, copies_take_levels_of_their_own_and_never_an_id_the_drawing_holds)
{
    for (CElem *elem : elems)
        elem->selected = 1;
    std::vector<CElem *> copies;
    CElem::copyElems(elems, copies);
    for (CElem *copy : copies)
        copy->group += 10; /* as a paste renumbers them */
    // Has to run while the copies are still apart from the drawing, since it compares their ids
    // with those the drawing holds.
    drop_taken_ids(elems, copies);
    for (size_t i = 0; i < copies.size(); i++) {
        ASSERT_TRUE(copies[i]->levels);
        // With the identity of the original, a copy would count as part of the original's layer.
        // The copies need a new one, and the same one for all, to be written as one layer of their
        // own.
        EXPECT_NE(copies[i]->levels->levels[0].identity, elems[i]->levels->levels[0].identity);
        EXPECT_EQ(copies[i]->levels->levels[0].identity, copies[0]->levels->levels[0].identity)
            << "the copies still share their layer";
    }
    // The label and the layer mode are kept; only the id is gone, because the original still has
    // it.
    EXPECT_EQ(listed(*copies[0]->levels->levels[0].attributes),
              "inkscape:label=Layer 1 {" + std::string(INKSCAPE) + "}\ninkscape:groupmode=layer {" +
                  INKSCAPE + "}\n");
    // From here the global list owns the copies too, and TearDown deletes them.
    elems.insert(elems.end(), copies.begin(), copies.end());
    std::string both = svg_write(elems, true);
    // The layer's id is the only one in the whole file, so both counts are 1.
    EXPECT_EQ(lint(both, "concat(count(//@id), \" \", count(//@id[.=\"layer1\"]))"), "1 1") << both;
    EXPECT_EQ(lint(both, in_svg("count(/*/g[@*[local-name()=\"label\"]])")), "2") << both;
    expect_stable(both);
}

/* Every trailing block of a snapshot at once comes back, each where it belongs. */
TEST(GroupLevels, a_snapshot_with_every_block_comes_back_whole)
{
    auto elem = make_elem(Kind::lines, {{1, 2}, {3, 4}, {9, 1}});
    elem->group = 3;
    elem->dash = CElem::DASH_DASHED;
    // These lengths and the offset are exact binary fractions, so they can be compared for
    // equality after the round trip.
    elem->dash_lengths = std::make_shared<const DashLengths>(DashLengths{{2, 1, 0.5, 1}, 0.25});
    elem->kept = shared({{"id", "line", ""}});
    elem->group_kept = shared({{"class", "c", ""}});
    elem->levels = chain({OUTER, LINK});
    elem->kept_content = std::make_shared<const std::string>("<title>A line</title>");
    elem->miter_limit = 10;
    std::string with = snapshot_of(*elem);
    std::unique_ptr<CElem> copy(from_snapshot(with));
    ASSERT_NE(copy, nullptr);
    // Checks each pointer before the lines below dereference it. A block read at the wrong place
    // would show as a missing pointer here or as a wrong value there.
    ASSERT_TRUE(copy->dash_lengths && copy->kept && copy->group_kept && copy->levels &&
                copy->kept_content);
    EXPECT_EQ(*copy->dash_lengths, *elem->dash_lengths);
    EXPECT_EQ(listed(*copy->kept), "id=line\n");
    EXPECT_EQ(listed(*copy->group_kept), "class=c\n");
    EXPECT_EQ(*copy->levels, *elem->levels);
    EXPECT_EQ(*copy->kept_content, "<title>A line</title>");
    EXPECT_EQ(copy->miter_limit, 10);
    EXPECT_EQ(snapshot_of(*copy), with);
}
