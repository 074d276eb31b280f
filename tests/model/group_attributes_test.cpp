/*
 * The attributes of another program's <g> (an Inkscape layer's id, label and
 * mode; any group's id and class): the members of the group the <g> makes
 * keep them, the writer puts them back on the group's <g> once, snapshots and
 * undo carry them, Ungroup and Group drop them, and copies give up the ids
 * the drawing already holds.
 */
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_output.h"
#include "kept_fixtures.h"
#include "model_fixtures.h"
#include "main.h"
#include "model/arrange.h"
#include "model/history.h"
#include "model/kept_attributes.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

namespace
{

// Reads small SVG documents into drawings, writes them out again and follows the attributes of
// each <g> as lists shared by the group's members. Text comparisons go through listed() and
// group_lists(), while lint() lets xmllint judge the saved file independently of the program's own
// reader. Later tests build elements directly, first to check and spoil snapshot bytes, then to
// run Group, Ungroup, skews and copying on a drawing of three ellipses. Those last tests share the
// program's element list and history, which the fixture resets around each one.
std::string document(const std::string &body)
{
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='") + INKSCAPE +
           "' xmlns:pentari='urn:x-pentari:drawing' width='100' height='100'>" + body + "</svg>";
}

// A null list gives an empty string, so elements without group attributes can be compared like the
// others. The leading :: is needed because this function hides the fixture's one of the same name,
// which takes the list itself.
std::string listed(const std::shared_ptr<const KeptAttributes> &kept)
{
    return kept ? ::listed(*kept) : "";
}

/* Each element's group attributes, in drawing order. */
std::vector<std::string> group_lists(const std::vector<CElem *> &list)
{
    std::vector<std::string> lists;
    for (const CElem *elem : list)
        lists.push_back(listed(elem->group_kept));
    return lists;
}

/* What xmllint finds at the XPath in the saved text, after checking it is well formed. */
std::string lint(const std::string &saved, const std::string &name, const std::string &xpath)
{
    // The name goes into the file name, so different cases write different files in the shared
    // temporary directory.
    std::string path = testing::TempDir() + "pentari-group-" + name + ".svg";
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before xmllint opens it.
    std::ofstream(path) << saved;
    // The XPath runs only if the first xmllint finds the file well formed; otherwise its error
    // text is returned and shows up in the failed comparison. The expression stands between single
    // quotes in the shell, so it may use only double quotes itself.
    std::string found = shell_output("xmllint --noout '" + path + "' 2>&1 && xmllint --xpath '" +
                                     xpath + "' '" + path + "' 2>&1");
    remove(path.c_str());
    // xmllint ends its result with a newline, which the expected strings leave out.
    if (!found.empty() && found.back() == '\n')
        found.pop_back();
    return found;
}

// One line for each attribute, with the namespace in braces where there is one; id has none. It
// must stay above read_cases, which copies it while the file's constants are initialised in order.
const std::string LAYER = "id=layer1\ninkscape:label=Layer 1 {" + std::string(INKSCAPE) +
                          "}\ninkscape:groupmode=layer {" + INKSCAPE + "}\n";

struct ReadCase {
    const char *name;
    const char *body;
    std::vector<std::string> group_kept; /* of each element read, in order */
    // Can differ from the number of distinct lists in group_kept. The layer around g7 is written
    // in two runs with its attributes on the first only, which with g7 itself makes 2; the group
    // of one has an empty list but still writes 1.
    int written_lists; /* <g> with attributes other than Pentari's in the saved file */
};

// clang-format off
const ReadCase read_cases[] = {
    {"inkscape_layer_of_two_shapes",
     "<g id='layer1' inkscape:label='Layer 1' inkscape:groupmode='layer' transform='translate(5 0)'"
     " style='fill:red'><rect x='1' y='1' width='10' height='10'/>"
     "<path d='M20 20 L40 40 L20 40 Z'/></g>",
     {LAYER, LAYER}, 1},
    /* Only the innermost <g> makes a group: the layer's go to the shapes directly in it. */
    {"layer_holding_a_group_and_two_shapes",
     "<g id='layer1' inkscape:label='Layer 1' inkscape:groupmode='layer'>"
     "<rect width='5' height='5'/><g id='g7' class='pair'><rect width='6' height='6'/>"
     "<rect width='7' height='7'/></g><rect width='8' height='8'/></g>",
     {LAYER, "id=g7\nclass=pair\n", "id=g7\nclass=pair\n", LAYER}, 2},
    /* Pentari writes a group split by restacking as several <g>, its attributes on the first. */
    {"pentari_group_in_two_runs",
     "<g pentari:group='3' id='both' class='c'><rect width='5' height='5'/></g>"
     "<rect width='6' height='6'/><g pentari:group='3'><rect width='7' height='7'/></g>",
     {"id=both\nclass=c\n", "", "id=both\nclass=c\n"}, 1},
    /* Its attributes stay on a <g> of its own around the element (a level). */
    {"group_of_one_is_no_group", "<g id='lonely'><rect width='5' height='5'/></g>", {""}, 1},
    {"group_without_attributes_of_its_own",
     "<g transform='scale(2)'><rect width='5' height='5'/><rect width='6' height='6'/></g>",
     {"", ""}, 0},
};
// clang-format on

class ReadGroup : public testing::TestWithParam<ReadCase>
{
};

} // namespace

TEST_P(ReadGroup, keeps_them_through_save_and_open_on_one_g_each)
{
    const ReadCase &c = GetParam();
    Drawing first;
    read_into(document(c.body), first);
    // Checked before writing, so a failure here lies in reading alone.
    EXPECT_EQ(group_lists(first.list), c.group_kept);

    std::string saved = svg_write(first.list, true);
    Drawing second;
    read_into(saved, second);
    EXPECT_EQ(group_lists(second.list), c.group_kept) << saved;
    // The lists alone would not show two groups merged or one split, so the grouping is compared
    // as well.
    EXPECT_EQ(second.groups(), first.groups()) << saved;
    // Saving what was just opened must give the same text, so repeated saving and opening neither
    // piles up attributes nor reorders them.
    EXPECT_EQ(svg_write(second.list, true), saved);
    // An attribute without a prefix has an empty namespace URI and therefore counts here. That
    // takes in id and class but also transform, so the case expecting 0 fails as well if the
    // writer leaves a transform on the group's <g>.
    EXPECT_EQ(
        lint(saved, c.name,
             "count(//*[local-name()=\"g\"][@*[namespace-uri()!=\"urn:x-pentari:drawing\"]])"),
        std::to_string(c.written_lists))
        << saved;
}

INSTANTIATE_TEST_SUITE_P(GroupAttributes, ReadGroup, testing::ValuesIn(read_cases),
                         [](const testing::TestParamInfo<ReadCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(GroupAttributes, an_inkscape_layer_is_written_back_on_its_g)
{
    Drawing drawing;
    // Uses the first entry of read_cases by its index, so the layer of two shapes has to stay
    // first in that table.
    read_into(document(read_cases[0].body), drawing);
    std::string saved = svg_write(drawing.list, true);
    // One expression gathers the number of <g>, the three attributes and the number of children.
    // XPath takes the first node where it turns several into text, so the leading count of 1 is
    // what shows that the attributes belong to the only <g>.
    EXPECT_EQ(lint(saved, "layer",
                   "concat(count(//*[local-name()=\"g\"]), \" \", "
                   "//*[local-name()=\"g\"]/@id, \"|\", "
                   "//*[local-name()=\"g\"]/@*[local-name()=\"label\"], \"|\", "
                   "//*[local-name()=\"g\"]/@*[local-name()=\"groupmode\"], \"|\", "
                   "count(//*[local-name()=\"g\"]/*))"),
              "1 layer1|Layer 1|layer|2")
        << saved;
    // The prefix must be declared in the saved file, or inkscape:label would not be well formed
    // with namespaces.
    EXPECT_NE(saved.find(std::string(" xmlns:inkscape=\"") + INKSCAPE + "\""), std::string::npos);
    std::string picture = svg_write_picture(drawing.list);
    EXPECT_NE(picture.find(" id=\"layer1\" inkscape:label=\"Layer 1\""), std::string::npos)
        << picture;
}

/* ---- snapshots ---- */

namespace
{

// The caller owns the element returned and must delete it; refused bytes give null.
CElem *from_snapshot(const std::string &bytes)
{
    return CElem::fromSnapshot(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

// Takes the list by value and moves it into a shared constant one, so constants such as OWN stay
// usable for other elements.
std::shared_ptr<const KeptAttributes> shared(KeptAttributes kept)
{
    return std::make_shared<const KeptAttributes>(std::move(kept));
}

// Each entry is a name, a value and a namespace, which is empty for a plain attribute. The two
// lists give different values for id, so a mix-up between an element's own and its group's would
// show.
const KeptAttributes OWN = {{"id", "e", ""}, {"x:n", "v", "urn:x"}};
const KeptAttributes OF_GROUP = {{"id", "g", ""}, {"inkscape:label", "L", INKSCAPE}};

} // namespace

TEST(GroupAttributes, a_snapshot_carries_them_beside_the_elements_own)
{
    for (Kind kind : {Kind::lines, Kind::polygon, Kind::ellipse, Kind::text}) {
        SCOPED_TRACE(kind_name(kind));
        Points points = {{1, 2}, {3, 4}, {5, 7}};
        // An ellipse is made from two points, its centre and a corner, so the third is dropped.
        if (kind == Kind::ellipse)
            points.pop_back();
        auto elem = make_elem(kind, points);
        // Set before the first snapshot, so that the bytes compared at the end differ by the
        // attributes alone. A group number is also required: group attributes outside any group
        // are refused.
        elem->group = 4;
        std::string before = snapshot_of(*elem);
        // With and without attributes of the element's own, since both lists are stored in one
        // snapshot and each must return to its own field.
        for (bool own : {false, true}) {
            elem->kept = own ? shared(OWN) : nullptr;
            elem->group_kept = shared(OF_GROUP);
            std::string with = snapshot_of(*elem);
            CElem *copy = from_snapshot(with);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(listed(copy->group_kept), listed(shared(OF_GROUP)));
            EXPECT_EQ(listed(copy->kept), own ? listed(shared(OWN)) : "");
            EXPECT_EQ(snapshot_of(*copy), with);
            delete copy;
        }
        elem->kept = elem->group_kept = nullptr;
        EXPECT_EQ(snapshot_of(*elem), before) << "without them the bytes are as they were";
    }
}

TEST(GroupAttributes, a_snapshot_that_misplaces_them_is_refused)
{
    auto elem = make_elem(Kind::polygon, {{0, 0}, {10, 0}, {10, 10}});
    elem->group = 2;
    elem->kept = shared(OWN);
    elem->group_kept = shared(OF_GROUP);
    std::string valid = snapshot_of(*elem);
    elem->group_kept = nullptr;
    std::string only_own = snapshot_of(*elem);
    // Offsets of the flags byte, 47, and of the group number's lowest byte, 16. The group is 2, so
    // clearing that one byte makes the number 0, which is no group.
    const size_t FLAGS = 4 + 43, GROUP = 4 + 12;
    std::string no_group = valid, flag_cleared = valid, own_flag_cleared = valid,
                empty_group_block = only_own;
    no_group[GROUP] = 0;
    // Bit 8 announces the group's attributes and bit 4 the element's own. Clearing either leaves
    // the bytes of both lists in place, so the flags no longer match what follows.
    flag_cleared[FLAGS] &= ~8;
    own_flag_cleared[FLAGS] &= ~4;
    empty_group_block[FLAGS] |= 8;
    // The length 8 is given because a string built from the literal alone would end at its first
    // zero byte and add nothing.
    empty_group_block += std::string("\0\0\0\0\4\0\0\0", 8); /* no attributes, its length */
    const std::pair<const char *, std::string> cases[] = {
        {"outside_any_group", no_group},
        {"a_group_block_no_flag_names", flag_cleared},
        {"one_block_for_two_flags", own_flag_cleared},
        {"a_group_block_without_attributes", empty_group_block},
        {"cut_short", valid.substr(0, valid.size() - 1)},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        expect_snapshot_refused(bytes);
    }
    CElem *plain = from_snapshot(only_own);
    ASSERT_NE(plain, nullptr) << "the bytes the cases change load as they are";
    delete plain;
}

/* ---- through the editor's operations ---- */

namespace
{

/* A layer of two ellipses, both picked, and a third ellipse outside it, in elems. */
class GroupCommands : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Allows the history 64 MiB, far more than these few ellipses need, so no step is dropped
        // before a test undoes it.
        history_set_budget(size_t(64) << 20);
        history_clear();
        for (int i = 0; i < 3; i++) {
            // release() gives the element to the plain list, and TearDown() deletes it from there.
            elems.push_back(make_elem(Kind::ellipse, {{10.0 * i, 0}, {10.0 * i + 5, 5}}).release());
            elems.back()->selected = i < 2;
        }
        for (int i = 0; i < 2; i++) {
            elems[i]->group = 1;
            // Both members point to the same list, as the members of a group that was read do.
            elems[i]->group_kept = layer;
        }
    }
    void TearDown() override
    {
        // The list outlives the fixture, so it is emptied here; the next test's SetUp() adds its
        // three ellipses at the end and expects them at 0 to 2.
        for (CElem *elem : elems)
            delete elem;
        elems.clear();
        history_clear();
    }
    // Runs an operation as one undoable step. The picked elements are noted before the operation
    // changes them, since undo has to bring that earlier state back.
    static void command(const char *label, int (*operation)(std::vector<CElem *> &))
    {
        history_begin(label);
        history_note_picked_changes();
        operation(elems);
        history_commit();
    }
    std::shared_ptr<const KeptAttributes> layer = shared(OF_GROUP);
    // Made from layer, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    std::string of_layer = listed(layer);
};

} // namespace

TEST_F(GroupCommands, ungroup_drops_them_and_undo_brings_them_back)
{
    command("Ungroup", CElem::ungroupElems);
    EXPECT_EQ(group_lists(elems), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(svg_write(elems, true).find("inkscape:label"), std::string::npos);
    ASSERT_TRUE(history_undo());
    EXPECT_EQ(group_lists(elems), (std::vector<std::string>{of_layer, of_layer, ""}));
    // The attributes alone are not enough: undo must also restore the group number to exactly the
    // two members.
    EXPECT_EQ(count_if(elems.begin(), elems.end(), [](CElem *e) { return e->group == 1; }), 2);
    ASSERT_TRUE(history_redo());
    EXPECT_EQ(group_lists(elems), (std::vector<std::string>{"", "", ""}));
}

TEST_F(GroupCommands, a_group_of_picks_is_new_and_has_none)
{
    // Now all three are picked, so the whole layer goes into the new group together with the
    // ellipse outside it.
    elems[2]->selected = 1;
    command("Group", CElem::groupElems);
    EXPECT_EQ(group_lists(elems), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(elems[0]->group, elems[2]->group);
    ASSERT_TRUE(history_undo());
    EXPECT_EQ(group_lists(elems), (std::vector<std::string>{of_layer, of_layer, ""}));
}

TEST_F(GroupCommands, a_group_that_takes_one_member_from_the_layer_leaves_the_rest_their_layer)
{
    // Leaves the second and third ellipse picked. The first keeps the layer's attributes even
    // though it is then the only member left.
    elems[0]->selected = 0;
    elems[2]->selected = 1;
    command("Group", CElem::groupElems);
    EXPECT_EQ(group_lists(elems), (std::vector<std::string>{of_layer, "", ""}));
}

TEST_F(GroupCommands, an_ellipse_that_a_skew_makes_a_path_stays_in_the_layer)
{
    // The map takes x to x + y / 2. The result 2 counts the picked ellipses; the third is left
    // alone.
    ASSERT_EQ(transform_picked(elems, {1, 0, 0.5, 1, 0, 0}, false), 2);
    ASSERT_EQ(elems[0]->kind, CElem::KIND_PATH);
    EXPECT_EQ(group_lists(elems), (std::vector<std::string>{of_layer, of_layer, ""}));
}

TEST_F(GroupCommands, copies_keep_them_without_an_id_the_drawing_holds)
{
    /* The copy of the picked layer as a paste renumbers it, then pasted groups of two: two whose id
     * is free here, and one whose id an element pasted with it keeps. */
    std::vector<CElem *> copies;
    // Copies only the two picked ellipses, so copies starts with the layer's members at 0 and 1,
    // which the expected lists rely on.
    CElem::copyElems(elems, copies);
    for (CElem *copy : copies)
        if (copy->group == 1)
            copy->group = 8;
    auto add_group = [&](int32_t number, const char *id) {
        // One list for both members, so an id shared within a group must not be taken for a
        // duplicate.
        auto kept = shared({{"id", id, ""}});
        for (int i = 0; i < 2; i++) {
            copies.push_back(make_elem(Kind::lines, {{1, 1}, {2, 2}}).release());
            copies.back()->group = number;
            copies.back()->group_kept = kept;
        }
    };
    add_group(9, "free");
    add_group(10, "free");
    add_group(11, "mine");
    copies.push_back(make_elem(Kind::lines, {{1, 1}, {2, 2}}).release());
    copies.back()->kept = shared({{"id", "mine", ""}});
    // Numbers 8 to 11 lose or keep their id in turn: 8 loses "g", held by the drawing; 9 keeps
    // "free"; 10 loses it to 9; 11 loses "mine" to the last element, although that one comes later
    // in the list.
    drop_taken_ids(elems, copies);
    std::string label = "inkscape:label=L {" + std::string(INKSCAPE) + "}\n";
    EXPECT_EQ(group_lists(copies), (std::vector<std::string>{label, label, "id=free\n", "id=free\n",
                                                             "", "", "", "", ""}));
    EXPECT_EQ(listed(copies.back()->kept), "id=mine\n") << "an element's own id comes first";
    // Compares the pointers, not the contents: two equal but separate lists would fail.
    EXPECT_EQ(copies[0]->group_kept, copies[1]->group_kept) << "the members still share one list";
    // The copies may share their lists with the originals, so an id has to be dropped by giving
    // the copies a new list, never by changing the shared one.
    EXPECT_EQ(group_lists(elems), (std::vector<std::string>{of_layer, of_layer, ""}));
    for (CElem *copy : copies)
        delete copy;
}
