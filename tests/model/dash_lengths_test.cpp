/* Other programs' dash patterns: read exactly, kept in snapshots, written back. */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "model/dash_lengths.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

namespace
{

// Runs dash patterns along two paths. The table's attributes go onto a polyline that svg_read
// parses and expect_dashes compares, then svg_write and svg_read take the result round again, with
// and without the namespace. The snapshot tests leave SVG out: they build a dashed line in memory,
// restore it from its bytes, and then replace the tail of those bytes by hand to see which blocks
// are refused.
const char SVG_START[] = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>";

// An SVG attribute list and what the polyline must hold after reading. Equivalent forms are
// normalised: '5 3 1' has an odd count and becomes 5 3 1 5 3 1, and scale(3) turns lengths 1 2
// with offset 1 into 3 6 with offset 3. '8 8' at width 2 is the plain dashed kind and keeps no
// lengths, while '4 4' at the default width keeps its own because of its offset.
struct DashCase {
    const char *name;
    const char *attributes; /* of a polyline */
    uint8_t dash;
    std::vector<double> lengths; /* the element's own; empty for a kind's or none */
    // Compared only when lengths is not empty.
    double offset = 0;
};

// clang-format off
const DashCase dash_cases[] = {
    {"even_list", "stroke-dasharray='5,5'", CElem::DASH_DASHED, {5, 5}},
    {"odd_list_repeated", "stroke-dasharray='5 3 1'", CElem::DASH_DASHED, {5, 3, 1, 5, 3, 1}},
    {"with_an_offset", "stroke-dasharray='6 2' stroke-dashoffset='-1.5'", CElem::DASH_DASHED, {6, 2}, -1.5},
    {"lengths_with_units", "stroke-dasharray='1pt 2px'", CElem::DASH_DASHED, {4.0 / 3, 2}},
    {"under_a_scale", "transform='scale(3)' stroke-dasharray='1 2' stroke-dashoffset='1'", CElem::DASH_DASHED, {3, 6}, 3},
    {"a_kinds_lengths_at_the_width", "stroke-width='2' stroke-dasharray='8 8'", CElem::DASH_DASHED, {}},
    {"dotted_at_the_width", "stroke-width='0.5' stroke-dasharray='0.5,1'", CElem::DASH_DOTTED, {}},
    {"a_kinds_lengths_with_an_offset", "stroke-dasharray='4 4' stroke-dashoffset='2'", CElem::DASH_DASHED, {4, 4}, 2},
    {"none", "stroke-dasharray='none'", CElem::DASH_SOLID, {}},
    {"a_negative_length", "stroke-dasharray='5 -1'", CElem::DASH_SOLID, {}},
    {"all_zero", "stroke-dasharray='0 0'", CElem::DASH_SOLID, {}},
    {"not_a_list", "stroke-dasharray='five'", CElem::DASH_SOLID, {}},
    {"an_offset_alone", "stroke-dashoffset='3'", CElem::DASH_SOLID, {}},
};
// clang-format on

class DashRead : public testing::TestWithParam<DashCase>
{
  protected:
    /* The fixture's one polyline, read from the document. */
    static const CElem &read_one(const std::string &document, Drawing &drawing)
    {
        SvgReadResult read = svg_read(document.data(), document.size(), drawing.list);
        EXPECT_TRUE(read.ok) << read.error;
        EXPECT_EQ(drawing.list.size(), 1u);
        // The reference points into the caller's drawing, so use it only while that drawing lives.
        // The size check above also means the drawing must come in empty.
        return *drawing.list.at(0);
    }

    static std::string document()
    {
        return std::string(SVG_START) + "<polyline points='10,10 90,40' stroke='blue' " +
               GetParam().attributes + "/></svg>";
    }

    // Returns void because the ASSERT macros leave by a plain return. A fatal failure therefore
    // ends this helper, not the test that called it.
    static void expect_dashes(const CElem &elem)
    {
        const DashCase &c = GetParam();
        EXPECT_EQ(elem.dash, c.dash);
        // A kind's own pattern or a solid line must have a null dash_lengths, not an empty list.
        if (c.lengths.empty()) {
            EXPECT_FALSE(elem.dash_lengths);
            return;
        }
        ASSERT_TRUE(elem.dash_lengths);
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(elem.dash_lengths->lengths.size(), c.lengths.size());
        // The tolerance is for computed lengths: 1pt becomes 4/3 px, which has no exact double.
        for (size_t i = 0; i < c.lengths.size(); i++)
            EXPECT_NEAR(elem.dash_lengths->lengths[i], c.lengths[i], 1e-12) << "length " << i;
        EXPECT_NEAR(elem.dash_lengths->offset, c.offset, 1e-12);
    }
};

TEST_P(DashRead, reads_as_the_file_gives_it)
{
    Drawing drawing;
    expect_dashes(read_one(document(), drawing));
}

TEST_P(DashRead, saves_and_reopens_the_same_and_saves_again_byte_identical)
{
    // Each reading gets its own drawing, since read_one expects exactly one element in the list.
    Drawing drawing, reopened, plain;
    read_one(document(), drawing);
    for (bool with_namespace : {true, false}) {
        std::string saved = svg_write(drawing.list, with_namespace);
        Drawing &again = with_namespace ? reopened : plain;
        expect_dashes(read_one(saved, again));
        // Writing what was just reopened must give the same text, so a number that lost digits on
        // the way would show here.
        EXPECT_EQ(svg_write(again.list, with_namespace), saved);
    }
}

// gtest appends this to the test's name, so the names in the table must be unique and hold no
// spaces or dashes.
std::string dash_case_name(const testing::TestParamInfo<DashCase> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Files, DashRead, testing::ValuesIn(dash_cases), dash_case_name);

// Sets the kind as well as the lengths, because the two are separate fields of the element.
std::unique_ptr<CElem> dashed_line(std::vector<double> lengths, double offset)
{
    std::unique_ptr<CElem> line = make_elem(Kind::lines, {{0, 0}, {50, 20}});
    line->dash = CElem::DASH_DASHED;
    line->dash_lengths = std::make_shared<const DashLengths>(DashLengths{lengths, offset});
    return line;
}

TEST(DashSnapshot, a_pattern_comes_back_exactly_and_a_kind_is_unchanged)
{
    // 0.1 has no exact binary form and 1e-300 is below a float's range, so storing through float
    // or short text would change them. The comparison below is by equality, without a tolerance.
    std::unique_ptr<CElem> line = dashed_line({0.1, 3, 1e-300, 7}, -2.5);
    std::vector<unsigned char> bytes = snapshot_bytes_of(*line);
    std::unique_ptr<CElem> back(CElem::fromSnapshot(bytes.data(), bytes.size()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dash, CElem::DASH_DASHED);
    ASSERT_TRUE(back->dash_lengths);
    EXPECT_EQ(*back->dash_lengths, *line->dash_lengths);
    EXPECT_EQ(snapshot_bytes_of(*back), bytes);

    std::unique_ptr<CElem> plain = make_elem(Kind::lines, {{0, 0}, {50, 20}});
    plain->dash = CElem::DASH_DOTTED;
    std::vector<unsigned char> kind_bytes = snapshot_bytes_of(*plain);
    // A plain kind adds no block: the snapshot is just the header and two points.
    EXPECT_EQ(kind_bytes.size(), CElem::SNAPSHOT_HEADER + 2u * CElem::SNAPSHOT_POINT);
    std::unique_ptr<CElem> kind_back(CElem::fromSnapshot(kind_bytes.data(), kind_bytes.size()));
    ASSERT_TRUE(kind_back);
    EXPECT_FALSE(kind_back->dash_lengths);
}

/* The snapshot of a line dashed with a pattern, its block's count and lengths as given
 * (the count need not match). */
std::vector<unsigned char> snapshot_with_block(uint32_t count, const std::vector<double> &lengths)
{
    std::unique_ptr<CElem> line = dashed_line({1, 1}, 0);
    std::vector<unsigned char> bytes = snapshot_bytes_of(*line);
    // Cuts off the line's real block. The header still says that a pattern follows, and the
    // hand-made block takes its place.
    bytes.resize(CElem::SNAPSHOT_HEADER + 2 * CElem::SNAPSHOT_POINT);
    // The block is a 4-byte count, then the doubles, the last of which is the offset. For {1, 1,
    // 0} that is 4 + 24 = 28 bytes.
    std::vector<unsigned char> block(4 + 8 * lengths.size());
    memcpy(block.data(), &count, 4); /* little-endian machines only, as the tests run */
    for (size_t i = 0; i < lengths.size(); i++)
        memcpy(block.data() + 4 + 8 * i, &lengths[i], 8);
    // The trailing size leaves out its own 4 bytes: 28 for the block above, 32 bytes appended in
    // all.
    uint32_t size = uint32_t(block.size());
    bytes.insert(bytes.end(), block.begin(), block.end());
    bytes.insert(bytes.end(), reinterpret_cast<unsigned char *>(&size),
                 reinterpret_cast<unsigned char *>(&size) + 4);
    return bytes;
}

struct BrokenBlock {
    const char *name;
    // The whole snapshot, not just its block.
    std::vector<unsigned char> bytes;
};

// Each entry breaks one rule. In "too_many" the count of 258 is even and matches its 259 doubles
// (the lengths and an offset), so nothing but the limit can refuse it.
std::vector<BrokenBlock> broken_blocks()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<unsigned char> no_block = snapshot_with_block(2, {1, 1, 0});
    no_block.resize(CElem::SNAPSHOT_HEADER + 2 * CElem::SNAPSHOT_POINT);
    std::vector<unsigned char> short_length = snapshot_with_block(2, {1, 1, 0});
    // Lowers the low byte of the trailing size, from 28 to 27.
    short_length[short_length.size() - 4]--;
    return {
        {"odd_count", snapshot_with_block(3, {1, 1, 1, 0})},
        {"count_beyond_the_lengths", snapshot_with_block(4, {1, 1, 0})},
        {"a_negative_length", snapshot_with_block(2, {1, -1, 0})},
        {"all_zero", snapshot_with_block(2, {0, 0, 0})},
        {"not_a_number", snapshot_with_block(2, {1, nan, 0})},
        {"an_offset_beyond_the_limit", snapshot_with_block(2, {1, 1, 2e9})},
        {"too_many", snapshot_with_block(258, std::vector<double>(259, 1))},
        {"no_block_after_the_dash_byte", no_block},
        {"a_block_length_that_is_not_its_own", short_length},
    };
}

TEST(DashSnapshot, a_broken_block_is_refused_and_leaves_the_element_unchanged)
{
    for (const BrokenBlock &broken : broken_blocks()) {
        SCOPED_TRACE(broken.name);
        EXPECT_EQ(CElem::fromSnapshot(broken.bytes.data(), broken.bytes.size()), nullptr);
        // The lengths and offset differ from those in the broken blocks, so a load that failed
        // halfway would show in the bytes compared below.
        std::unique_ptr<CElem> line = dashed_line({2, 3}, 1);
        std::vector<unsigned char> before = snapshot_bytes_of(*line);
        EXPECT_FALSE(line->load(broken.bytes.data(), broken.bytes.size()));
        EXPECT_EQ(snapshot_bytes_of(*line), before);
    }
    // The control: the same builder with valid values must be accepted, otherwise the refusals
    // above could come from the builder itself.
    std::vector<unsigned char> good = snapshot_with_block(2, {1, 1, 0});
    EXPECT_NE(std::unique_ptr<CElem>(CElem::fromSnapshot(good.data(), good.size())), nullptr)
        << "the hand-made block itself is sound";
}

} // namespace
