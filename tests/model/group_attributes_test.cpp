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
#include "model_fixtures.h"
#include "main.h"
#include "model/history.h"
#include "model/kept_attributes.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

namespace
{

const char INKSCAPE[] = "http://www.inkscape.org/namespaces/inkscape";

std::string document(const std::string &body)
{
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='") + INKSCAPE +
           "' xmlns:pentari='urn:x-pentari:drawing' width='100' height='100'>" + body + "</svg>";
}

std::string listed(const std::shared_ptr<const KeptAttributes> &kept)
{
    std::string out;
    if (kept)
        for (const KeptAttribute &a : *kept)
            out += a.name + "=" + a.value + (a.uri.empty() ? "" : " {" + a.uri + "}") + "\n";
    return out;
}

/* Each element's group attributes, in drawing order. */
std::vector<std::string> group_lists(const std::vector<CElem *> &list)
{
    std::vector<std::string> lists;
    for (const CElem *elem : list)
        lists.push_back(listed(elem->group_kept));
    return lists;
}

void read_into(const std::string &text, Drawing &drawing)
{
    SvgReadResult result = svg_read(text.data(), text.size(), drawing.list);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.skipped_count(), 0) << result.skipped_summary();
}

/* What xmllint finds at the XPath in the saved text, after checking it is well formed. */
std::string lint(const std::string &saved, const std::string &name, const std::string &xpath)
{
    std::string path = testing::TempDir() + "pentari-group-" + name + ".svg";
    std::ofstream(path) << saved;
    std::string found = shell_output("xmllint --noout '" + path + "' 2>&1 && xmllint --xpath '" +
                                     xpath + "' '" + path + "' 2>&1");
    remove(path.c_str());
    if (!found.empty() && found.back() == '\n')
        found.pop_back();
    return found;
}

const std::string LAYER = "id=layer1\ninkscape:label=Layer 1 {" + std::string(INKSCAPE) +
                          "}\ninkscape:groupmode=layer {" + INKSCAPE + "}\n";

struct ReadCase {
    const char *name;
    const char *body;
    std::vector<std::string> group_kept; /* of each element read, in order */
    int written_ids;                     /* <g> with an id in the saved file */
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
    {"group_of_one_is_no_group", "<g id='lonely'><rect width='5' height='5'/></g>", {""}, 0},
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
    EXPECT_EQ(group_lists(first.list), c.group_kept);

    std::string saved = svg_write(first.list, true);
    Drawing second;
    read_into(saved, second);
    EXPECT_EQ(group_lists(second.list), c.group_kept) << saved;
    EXPECT_EQ(second.groups(), first.groups()) << saved;
    EXPECT_EQ(svg_write(second.list, true), saved);
    EXPECT_EQ(lint(saved, c.name, "count(//*[local-name()=\"g\"][@id])"),
              std::to_string(c.written_ids))
        << saved;
}

INSTANTIATE_TEST_SUITE_P(GroupAttributes, ReadGroup, testing::ValuesIn(read_cases),
                         [](const testing::TestParamInfo<ReadCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(GroupAttributes, an_inkscape_layer_is_written_back_on_its_g)
{
    Drawing drawing;
    read_into(document(read_cases[0].body), drawing);
    std::string saved = svg_write(drawing.list, true);
    EXPECT_EQ(lint(saved, "layer",
                   "concat(count(//*[local-name()=\"g\"]), \" \", "
                   "//*[local-name()=\"g\"]/@id, \"|\", "
                   "//*[local-name()=\"g\"]/@*[local-name()=\"label\"], \"|\", "
                   "//*[local-name()=\"g\"]/@*[local-name()=\"groupmode\"], \"|\", "
                   "count(//*[local-name()=\"g\"]/*))"),
              "1 layer1|Layer 1|layer|2")
        << saved;
    EXPECT_NE(saved.find(std::string(" xmlns:inkscape=\"") + INKSCAPE + "\""), std::string::npos);
    std::string picture = svg_write_picture(drawing.list);
    EXPECT_NE(picture.find(" id=\"layer1\" inkscape:label=\"Layer 1\""), std::string::npos)
        << picture;
}
