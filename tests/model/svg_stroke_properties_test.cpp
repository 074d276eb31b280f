/*
 * Stroke and text properties of other programs' files: miter limits read,
 * kept in snapshots and written back; the properties Pentari does not draw
 * counted as left out unless they draw as Pentari does.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

namespace
{

// Leaves the svg element open: each test appends its content and the closing tag.
const char SVG_START[] = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>";

// The limit is set on a group, on the polyline or on both, which tells a value of its own from an
// inherited one.
struct MiterCase {
    const char *name;
    const char *group_attributes, *attributes; /* of a group and a polyline in it */
    // The limit in effect after reading. An invalid value is ignored rather than reset: 0.5 under
    // a group's 6 gives 6, while 'ten' with nothing to inherit gives the initial 4. A huge value
    // is cut to the maximum.
    double limit;
};

// clang-format off
const MiterCase miter_cases[] = {
    {"as_an_attribute", "", "stroke-miterlimit='10'", 10},
    {"in_a_style", "", "style='stroke-miterlimit: 1.5'", 1.5},
    {"inherited", "stroke-miterlimit='7'", "", 7},
    {"the_initial_value", "", "stroke-miterlimit='4'", 4},
    {"one", "", "stroke-miterlimit='1'", 1},
    {"below_one_is_an_error", "stroke-miterlimit='6'", "stroke-miterlimit='0.5'", 6},
    {"not_a_number", "", "stroke-miterlimit='ten'", 4},
    {"far_beyond_any_corner", "", "stroke-miterlimit='1e300'", CElem::MITER_LIMIT_MAX},
};
// clang-format on

class MiterRead : public testing::TestWithParam<MiterCase>
{
  protected:
    static std::string document()
    {
        const MiterCase &c = GetParam();
        return std::string(SVG_START) + "<g " + c.group_attributes +
               "><polyline points='10,10 90,20 10,30' stroke='blue' stroke-linejoin='miter' " +
               c.attributes + "/></g></svg>";
    }

    // Also requires that nothing was counted as left out, so even an invalid or clamped limit
    // passes without a report. The result refers into the drawing, which the caller must keep
    // alive while using it.
    static const CElem &read_one(const std::string &text, Drawing &drawing)
    {
        SvgReadResult read = svg_read(text.data(), text.size(), drawing.list);
        EXPECT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.skipped_count(), 0) << read.skipped_summary();
        EXPECT_EQ(drawing.list.size(), 1u);
        return *drawing.list.at(0);
    }
};

TEST_P(MiterRead, reads_saves_and_reopens_the_limit)
{
    Drawing drawing;
    EXPECT_EQ(read_one(document(), drawing).miter_limit, GetParam().limit);
    // Both ways of saving have to carry the limit, with the namespace and without it. Both start
    // from the same first drawing.
    for (bool with_namespace : {true, false}) {
        std::string saved = svg_write(drawing.list, with_namespace);
        // The attribute is expected to be missing exactly when the limit is 4, the initial value,
        // however it came about: given as 4 or left after 'ten'.
        EXPECT_EQ(saved.find("stroke-miterlimit") == std::string::npos, GetParam().limit == 4)
            << saved;
        Drawing again;
        EXPECT_EQ(read_one(saved, again).miter_limit, GetParam().limit);
        // Saving what was reopened must repeat the text, so the limit neither gains nor loses
        // digits on the way.
        EXPECT_EQ(svg_write(again.list, with_namespace), saved);
    }
}

// Gives each test its row's name, which therefore has to be unique and free of spaces and
// punctuation.
std::string miter_case_name(const testing::TestParamInfo<MiterCase> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Files, MiterRead, testing::ValuesIn(miter_cases), miter_case_name);

TEST(MiterSnapshot, a_limit_of_its_own_comes_back_and_the_default_adds_nothing)
{
    std::unique_ptr<CElem> line = make_elem(Kind::lines, {{0, 0}, {50, 20}, {0, 40}});
    std::vector<unsigned char> plain = snapshot_bytes_of(*line);
    line->miter_limit = 11.25;
    std::vector<unsigned char> bytes = snapshot_bytes_of(*line);
    // A limit other than the default costs just its 8 bytes, one double. An element with the
    // default has the shorter form, and reading that form must yield the default.
    EXPECT_EQ(bytes.size(), plain.size() + 8);
    // fromSnapshot gives the caller a new element to own, or null when it refuses the bytes.
    std::unique_ptr<CElem> back(CElem::fromSnapshot(bytes.data(), bytes.size()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->miter_limit, 11.25);
    EXPECT_EQ(snapshot_bytes_of(*back), bytes);
    std::unique_ptr<CElem> plain_back(CElem::fromSnapshot(plain.data(), plain.size()));
    ASSERT_TRUE(plain_back);
    EXPECT_EQ(plain_back->miter_limit, CElem::MITER_LIMIT_DEFAULT);
}

TEST(MiterSnapshot, a_limit_out_of_range_or_missing_is_refused)
{
    std::unique_ptr<CElem> line = make_elem(Kind::lines, {{0, 0}, {50, 20}, {0, 40}});
    line->miter_limit = 9;
    const std::vector<unsigned char> good = snapshot_bytes_of(*line);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.5 and -2 are below the least limit of 1 and 1001 is above the greatest. 4 is refused as
    // well, because the default is stored by leaving the limit out, which keeps one form for each
    // element. NaN compares false with everything, so a check that merely looks for values too
    // small or too large would let it through.
    for (double bad : {0.5, 4.0, 1001.0, nan, -2.0}) {
        SCOPED_TRACE(bad);
        std::vector<unsigned char> bytes = good;
        // The limit is the last thing in the snapshot, so overwriting the final 8 bytes changes it
        // alone and leaves the rest valid.
        memcpy(bytes.data() + bytes.size() - 8, &bad, 8); /* little-endian, as the tests run */
        EXPECT_EQ(CElem::fromSnapshot(bytes.data(), bytes.size()), nullptr);
    }
    std::vector<unsigned char> cut = good;
    cut.resize(cut.size() - 8);
    EXPECT_EQ(CElem::fromSnapshot(cut.data(), cut.size()), nullptr) << "the flag without a limit";
    // Loading into an existing element must refuse the same bytes and leave that element as it
    // was; a load that stored fields before checking the limit would show in its snapshot.
    std::unique_ptr<CElem> other = make_elem(Kind::lines, {{1, 1}, {5, 5}});
    std::vector<unsigned char> before = snapshot_bytes_of(*other);
    EXPECT_FALSE(other->load(cut.data(), cut.size()));
    EXPECT_EQ(snapshot_bytes_of(*other), before);
}

// Each row sets one property on a text. Values that change nothing must not be reported: a spacing
// of 0px, 'Normal' in any case, or 'inherit' under a parent that sets none.
struct UnmappedCase {
    const char *name;
    const char *attributes; /* of a text */
    const char *reason;     /* counted, or null when it draws as Pentari does */
};

// clang-format off
const UnmappedCase unmapped_cases[] = {
    {"letter_spacing", "letter-spacing='2'", "letter and word spacings"},
    {"letter_spacing_zero_with_a_unit", "style='letter-spacing: 0px'", nullptr},
    {"word_spacing_normal", "word-spacing='normal'", nullptr},
    {"word_spacing", "style='word-spacing: 1em'", "letter and word spacings"},
    {"underlined", "text-decoration='underline'", "text decorations"},
    {"small_capitals", "font-variant='small-caps'", "font variants"},
    {"condensed", "style='font-stretch: condensed'", "font variants"},
    {"normal_variant_and_stretch", "font-variant='normal' font-stretch='Normal'", nullptr},
    {"raised", "baseline-shift='super'", "baseline shifts"},
    {"vertical", "writing-mode='tb-rl'", "vertical texts"},
    {"horizontal", "writing-mode='lr-tb'", nullptr},
    {"middle_markers", "marker-mid='url(#m)'", "markers at middle points"},
    {"inherited_from_the_parent", "letter-spacing='inherit'", nullptr},
    {"outline_that_does_not_scale", "vector-effect='non-scaling-stroke'", "outlines that do not scale"},
    {"blended", "style='mix-blend-mode: multiply'", "blend modes"},
    {"turned_about_its_middle", "style='transform-origin: 50% 50%'", "transform origins"},
};
// clang-format on

class UnmappedProperty : public testing::TestWithParam<UnmappedCase>
{
};

TEST_P(UnmappedProperty, counts_as_left_out_unless_it_draws_as_pentari_does)
{
    const UnmappedCase &c = GetParam();
    std::string text =
        std::string(SVG_START) + "<text x='10' y='50' " + c.attributes + ">Word</text></svg>";
    Drawing drawing;
    SvgReadResult read = svg_read(text.data(), text.size(), drawing.list);
    ASSERT_TRUE(read.ok) << read.error;
    // An unsupported property costs only its effect, never the element that carries it.
    EXPECT_EQ(drawing.list.size(), 1u) << "the text is read all the same";
    if (c.reason == nullptr) {
        EXPECT_EQ(read.skipped_count(), 0) << read.skipped_summary();
        return;
    }
    EXPECT_EQ(read.skipped_count(), 1) << read.skipped_summary();
    // Looking up a reason that is not there gives 0, so a property counted once but under another
    // reason passes the total and fails here.
    EXPECT_EQ(read.skipped[c.reason], 1) << read.skipped_summary();
}

std::string unmapped_case_name(const testing::TestParamInfo<UnmappedCase> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Texts, UnmappedProperty, testing::ValuesIn(unmapped_cases),
                         unmapped_case_name);

// A row is counted only if the outline comes before the fill in the order and both are painted.
// Without a fill or without an outline the order makes no difference; 'fill markers' leaves the
// outline after the fill, as usual.
struct PaintOrderCase {
    const char *name;
    const char *group_attributes, *attributes; /* of a group and a rectangle in it */
    bool counted;
};

// clang-format off
const PaintOrderCase paint_order_cases[] = {
    {"outline_first", "", "fill='red' stroke='blue' style='paint-order: stroke'", true},
    {"outline_first_as_an_attribute", "", "fill='red' stroke='blue' paint-order='markers stroke fill'", true},
    {"inherited", "paint-order='stroke'", "fill='red' stroke='blue'", true},
    {"the_usual_order", "", "fill='red' stroke='blue' paint-order='normal'", false},
    {"fill_named_first", "", "fill='red' stroke='blue' paint-order='fill markers'", false},
    {"nothing_under_the_outline", "", "fill='none' stroke='blue' paint-order='stroke'", false},
    {"no_outline_over_the_fill", "", "fill='red' paint-order='stroke'", false},
};
// clang-format on

class PaintOrder : public testing::TestWithParam<PaintOrderCase>
{
};

/* Only an outline painted under a fill draws otherwise than Pentari does. */
TEST_P(PaintOrder, counts_as_left_out_where_the_outline_goes_under_the_fill)
{
    const PaintOrderCase &c = GetParam();
    std::string text = std::string(SVG_START) + "<g " + c.group_attributes +
                       "><rect x='10' y='10' width='50' height='50' " + c.attributes +
                       "/></g></svg>";
    Drawing drawing;
    SvgReadResult read = svg_read(text.data(), text.size(), drawing.list);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(drawing.list.size(), 1u);
    // The total is checked besides the one reason, so nothing else about the rectangle may be
    // reported either.
    EXPECT_EQ(read.skipped_count(), c.counted ? 1 : 0) << read.skipped_summary();
    EXPECT_EQ(read.skipped["paint orders"], c.counted ? 1 : 0);
}

std::string paint_order_case_name(const testing::TestParamInfo<PaintOrderCase> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Files, PaintOrder, testing::ValuesIn(paint_order_cases),
                         paint_order_case_name);

// Both texts inherit the spacing, but the count belongs to the element that sets it: 1 for the
// group, not 2 for the texts or 3 for all of them.
TEST(UnmappedProperty, a_group_setting_one_counts_once_for_itself)
{
    std::string text = std::string(SVG_START) +
                       "<g letter-spacing='3'><text x='1' y='20'>a</text><text x='1' "
                       "y='40'>b</text></g></svg>";
    Drawing drawing;
    SvgReadResult read = svg_read(text.data(), text.size(), drawing.list);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.skipped["letter and word spacings"], 1) << read.skipped_summary();
}

} // namespace
