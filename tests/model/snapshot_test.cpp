/* The byte snapshot of one element: little-endian, no memory addresses. */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "model_fixtures.h"

namespace
{

// Builds the number by shifting, so the result does not depend on the byte order of the machine
// that runs the test: the bytes 04 03 give 0x0304. At most 8 bytes fit in the result.
uint64_t read_le(const unsigned char *bytes, int size)
{
    uint64_t value = 0;
    for (int i = 0; i < size; i++)
        value |= uint64_t(bytes[i]) << (8 * i);
    return value;
}

uint32_t read_u32(const unsigned char *bytes)
{
    return uint32_t(read_le(bytes, 4));
}

uint16_t read_u16(const unsigned char *bytes)
{
    return uint16_t(read_le(bytes, 2));
}

double read_double(const unsigned char *bytes)
{
    uint64_t bits = read_le(bytes, 8);
    double value;
    // The bits are copied rather than read through a cast pointer, which would break the aliasing
    // rules and could be misaligned.
    memcpy(&value, &bits, sizeof value);
    return value;
}

/* A polygon with every field set to a value of its own. */
class Snapshot : public testing::Test
{
  protected:
    // The two bytes of each colour channel differ, so a swapped byte order shows, and flags that
    // lie side by side get opposite values, so an exchanged offset shows too. The width and the
    // opacities are exact in binary, which lets the tests compare them with EXPECT_EQ.
    void SetUp() override
    {
        elem.reserved = 0xA1B2C3D4;
        elem.selected = 1;
        elem.visible = 0;
        elem.group = -2;
        elem.fg = {0x0102, 0x0304, 0x0506};
        elem.bg = {0xF1F2, 0xE3E4, 0xD5D6};
        elem.width = 20.25;
        elem.filled = 1;
        elem.stroked = 0;
        elem.dash = CElem::DASH_DOTTED;
        elem.cap = CElem::CAP_SQUARE;
        elem.join = CElem::JOIN_BEVEL;
        elem.arrow_start = CElem::ARROWHEAD_OPEN;
        elem.arrow_end = CElem::ARROWHEAD_CIRCLE;
        elem.stroke_opacity = 0.25;
        elem.fill_opacity = 0.75;
    }

    /* The snapshot, released after the test. */
    const unsigned char *save(int *length)
    {
        // The reset frees the snapshot of an earlier call, so a returned pointer is good only
        // until the next call or the end of the test.
        bytes.reset(elem.save(length));
        return bytes.get();
    }

    // Starts without points; a test adds the ones it needs before it saves.
    CElemPolygon elem{0};
    std::unique_ptr<unsigned char, decltype(&free)> bytes{nullptr, &free};
};

TEST_F(Snapshot, ElementWithoutPointsIsTheSixtyFourByteHeader)
{
    // Starts at a length no snapshot can have, so a save that does not set it fails the next
    // assertion.
    int length = -1;
    const unsigned char *s = save(&length);
    ASSERT_EQ(length, 64);

    EXPECT_EQ(read_u32(s + 0), 3u) << "kind";
    EXPECT_EQ(read_u32(s + 4), 0u) << "npoints";
    EXPECT_EQ(read_u32(s + 8), 0xA1B2C3D4u) << "reserved";
    // Reads one byte without the helpers, so the byte order is checked even if read_le were wrong:
    // 0xD4 is the low byte of 0xA1B2C3D4.
    EXPECT_EQ(s[8], 0xD4) << "least significant byte first";
    EXPECT_EQ(s[12], 1) << "selected";
    EXPECT_EQ(s[13], 0) << "visible";
    // These two bytes bring the group to offset 16, a multiple of four. They have to be zero
    // because other tests compare whole snapshots, where stray filler would make equal elements
    // look different.
    EXPECT_EQ(read_u16(s + 14), 0) << "filler";
    // The group is signed: -2 is stored as 0xFFFFFFFE and becomes negative again through the cast.
    EXPECT_EQ(int32_t(read_u32(s + 16)), -2) << "group";
    EXPECT_EQ(read_u16(s + 20), 0x0102) << "fg red";
    EXPECT_EQ(read_u16(s + 22), 0x0304) << "fg green";
    EXPECT_EQ(read_u16(s + 24), 0x0506) << "fg blue";
    EXPECT_EQ(read_u16(s + 26), 0xF1F2) << "bg red";
    EXPECT_EQ(read_u16(s + 28), 0xE3E4) << "bg green";
    EXPECT_EQ(read_u16(s + 30), 0xD5D6) << "bg blue";
    EXPECT_EQ(read_double(s + 32), 20.25) << "width";
    EXPECT_EQ(s[40], 1) << "filled";
    EXPECT_EQ(s[41], 0) << "stroked";
    EXPECT_EQ(s[42], CElem::DASH_DOTTED) << "dash";
    EXPECT_EQ(s[43], CElem::CAP_SQUARE) << "cap";
    EXPECT_EQ(s[44], CElem::JOIN_BEVEL) << "join";
    EXPECT_EQ(s[45], CElem::ARROWHEAD_OPEN) << "start arrowhead";
    EXPECT_EQ(s[46], CElem::ARROWHEAD_CIRCLE) << "end arrowhead";
    EXPECT_EQ(s[47], 0) << "filler";
    EXPECT_EQ(read_double(s + 48), 0.25) << "outline opacity";
    EXPECT_EQ(read_double(s + 56), 0.75) << "fill opacity";
}

TEST_F(Snapshot, PointsFollowInListOrderWithZeroLinkWords)
{
    // save writes 1e10 although load refuses coordinates beyond 1e9: the bounds are checked on
    // reading, not on writing.
    const Points points = {{1.5, -2.25}, {1e10, 0}, {-0.0, 3}};
    add_in_list_order(elem, points);
    elem.addPoint(0, 7, 8); /* the new head comes first */

    int length = -1;
    const unsigned char *s = save(&length);
    // Three points from the list and one added give 64 + 80 = 144 bytes.
    ASSERT_EQ(length, 64 + 20 * 4);
    EXPECT_EQ(read_u32(s + 4), 4u) << "npoints";

    const Points expected = {{7, 8}, {1.5, -2.25}, {1e10, 0}, {-0.0, 3}};
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        // A point takes 20 bytes: x and y as doubles and a link word of four bytes. Point 2 starts
        // at 64 + 40 = 104.
        const unsigned char *record = s + 64 + 20 * i;
        EXPECT_EQ(read_double(record), expected[i].x);
        EXPECT_EQ(read_double(record + 8), expected[i].y);
        EXPECT_EQ(read_u32(record + 16), 0u) << "link word";
    }
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign needs a check of its own. Offset 60 is
    // the x of point 3, after three records of 20 bytes.
    EXPECT_TRUE(std::signbit(read_double(s + 64 + 60))) << "-0.0 keeps its sign";
}

TEST_F(Snapshot, ThreePointsMakeOneHundredAndTwentyFourBytesHeadFirst)
{
    add_in_list_order(elem, {{10, 20}, {30, 40}, {50, 60}});
    int length = -1;
    const unsigned char *s = save(&length);
    ASSERT_EQ(length, 124);
    EXPECT_EQ(read_double(s + 64), 10);
    EXPECT_EQ(read_double(s + 72), 20);
    // The third record starts at 64 + 2 * 20 = 104, and its y follows 8 bytes later.
    EXPECT_EQ(read_double(s + 104), 50);
    EXPECT_EQ(read_double(s + 112), 60);
}

TEST_F(Snapshot, CommonBlockCarriesTheFieldsToAnotherElementButNotThePoints)
{
    add_in_list_order(elem, {{1, 2}, {3, 4}});
    unsigned char block[60];
    // Filled with a nonzero pattern first, so that a filler byte saveCommon left unwritten would
    // show as 0xEE.
    memset(block, 0xEE, sizeof block);
    elem.saveCommon(block);
    // The common block is the header without the four bytes of the kind, hence its 60 bytes, and
    // its offsets are 4 less: the filler at 14 and 47 of the header lies at 10 and 43 here.
    EXPECT_EQ(block[10], 0) << "filler";
    EXPECT_EQ(block[43], 0) << "filler";

    // An element of another kind with a point of its own shows what the block leaves alone.
    CElemLines copy(0);
    add_in_list_order(copy, {{9, 9}});
    copy.loadCommon(block);

    EXPECT_EQ(copy.kind, 0) << "kind is not in the common block";
    // The count comes from the block while the list keeps its single point. After loadCommon the
    // two disagree until the caller has built the list to match.
    EXPECT_EQ(copy.npoints, 2u);
    EXPECT_EQ(list_points(copy), (Points{{9, 9}})) << "the list is not touched";
    EXPECT_EQ(copy.reserved, elem.reserved);
    EXPECT_EQ(copy.selected, 1);
    EXPECT_EQ(copy.visible, 0);
    EXPECT_EQ(copy.group, -2);
    EXPECT_EQ(copy.fg, elem.fg);
    EXPECT_EQ(copy.bg, elem.bg);
    EXPECT_EQ(copy.width, 20.25);
    EXPECT_EQ(copy.filled, 1);
    EXPECT_EQ(copy.stroked, 0);
    EXPECT_EQ(copy.dash, CElem::DASH_DOTTED);
    EXPECT_EQ(copy.cap, CElem::CAP_SQUARE);
    EXPECT_EQ(copy.join, CElem::JOIN_BEVEL);
    EXPECT_EQ(copy.arrow_start, CElem::ARROWHEAD_OPEN);
    EXPECT_EQ(copy.arrow_end, CElem::ARROWHEAD_CIRCLE);
    EXPECT_EQ(copy.stroke_opacity, 0.25);
    EXPECT_EQ(copy.fill_opacity, 0.75);
}

TEST_F(Snapshot, LoadRebuildsEveryFieldAndPointOfItsKind)
{
    // The last two points lie exactly on the bounds, 1e9 and -1e9, which load still accepts.
    add_in_list_order(elem, {{1.5, -2}, {3, 1e9}, {-0.25, -1e9}});
    int length = 0;
    const unsigned char *s = save(&length);
    CElemPolygon copy(0);
    // The old point must be gone afterwards: load replaces the list and does not append to it.
    add_in_list_order(copy, {{9, 9}});
    ASSERT_TRUE(copy.load(s, size_t(length)));
    int copy_length = 0;
    // The second snapshot gets a pointer of its own, because s still points into the one the
    // fixture owns and both are needed for the comparison.
    std::unique_ptr<unsigned char, decltype(&free)> again(copy.save(&copy_length), &free);
    ASSERT_EQ(copy_length, length);
    // Comparing raw bytes works only because filler and link words are written as zero.
    EXPECT_EQ(memcmp(again.get(), s, size_t(length)), 0) << "equal field by field";
    EXPECT_EQ(list_points(copy), (Points{{1.5, -2}, {3, 1e9}, {-0.25, -1e9}}));
}

// The reverse of read_double: writes the eight bytes from at on, lowest first. The vector must
// already reach to at + 8.
void put_double(std::vector<unsigned char> &bytes, size_t at, double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; i++)
        bytes[at + size_t(i)] = static_cast<unsigned char>(bits >> (8 * i));
}

TEST_F(Snapshot, LoadRefusesWhatDoesNotFitAndChangesNothing)
{
    add_in_list_order(elem, {{1, 2}, {3, 4}, {5, 6}});
    int length = 0;
    const unsigned char *s = save(&length);
    std::vector<unsigned char> original(s, s + length);
    CElemLines other_kind(0);
    EXPECT_FALSE(other_kind.load(original.data(), original.size())) << "kind differs";
    CElemPolygon same_kind(0);
    // Shows that the unspoiled bytes load into a polygon, so the refusals below come from the one
    // thing each case changes.
    ASSERT_TRUE(same_kind.load(original.data(), original.size())) << "the original loads";

    // The length is what load is told, which may differ from the size of the buffer. A case
    // without a spoil function is wrong in its length alone.
    struct Case {
        const char *name;
        size_t length;
        void (*spoil)(std::vector<unsigned char> &);
    };
    // With three points this is 124 - 20 = 104, the right length for two points. Together with a
    // count of 2 it makes a consistent snapshot that is refused only because a polygon needs
    // three.
    const size_t last = size_t(length) - 20; /* the last point's record */
    // The offsets are those of the header test. Byte 4 is the low byte of the count and byte 7 its
    // high one: 0xff there makes the count 0xff000003, which times 20 no longer fits in 32 bits,
    // so a length worked out in 32 bits would wrap. Bytes 70 and 71 are the top of the first x and
    // turn it into 0x7FF8 followed by zeros, a NaN.
    const Case cases[] = {
        {"shorter than the header", 63, nullptr},
        {"one byte short", size_t(length) - 1, nullptr},
        {"one byte long", size_t(length) + 1, nullptr},
        {"count larger than the points", size_t(length),
         [](std::vector<unsigned char> &b) { b[4] = 4; }},
        {"count far beyond", size_t(length), [](std::vector<unsigned char> &b) { b[7] = 0xff; }},
        {"not a number", size_t(length),
         [](std::vector<unsigned char> &b) { b[64 + 7] = 0x7f, b[64 + 6] = 0xf8; }},
        /* Whole, but no element the editor makes. */
        {"a polygon of two points", last, [](std::vector<unsigned char> &b) { b[4] = 2; }},
        {"beyond 1e9", size_t(length),
         [](std::vector<unsigned char> &b) { put_double(b, 64, 1.5e9); }},
        {"beyond -1e9", size_t(length),
         [](std::vector<unsigned char> &b) { put_double(b, 72, -1e9 - 1); }},
        {"infinite", size_t(length),
         [](std::vector<unsigned char> &b) { put_double(b, 72, INFINITY); }},
        {"width 0", size_t(length), [](std::vector<unsigned char> &b) { put_double(b, 32, 0); }},
        {"width below 0.1", size_t(length),
         [](std::vector<unsigned char> &b) { put_double(b, 32, 0.0999); }},
        {"width above 1000", size_t(length),
         [](std::vector<unsigned char> &b) { put_double(b, 32, 1000.5); }},
        {"width not a number", size_t(length),
         [](std::vector<unsigned char> &b) { put_double(b, 32, NAN); }},
        {"outline opacity above 1", size_t(length),
         [](std::vector<unsigned char> &b) { put_double(b, 48, 1.01); }},
        {"fill opacity negative", size_t(length),
         [](std::vector<unsigned char> &b) { put_double(b, 56, -0.01); }},
        {"fill opacity not a number", size_t(length),
         [](std::vector<unsigned char> &b) { put_double(b, 56, NAN); }},
        {"filled 9", size_t(length), [](std::vector<unsigned char> &b) { b[40] = 9; }},
        {"stroked 2", size_t(length), [](std::vector<unsigned char> &b) { b[41] = 2; }},
        {"dash 3", size_t(length), [](std::vector<unsigned char> &b) { b[42] = 3; }},
        {"cap 3", size_t(length), [](std::vector<unsigned char> &b) { b[43] = 3; }},
        {"join 3", size_t(length), [](std::vector<unsigned char> &b) { b[44] = 3; }},
        {"start arrowhead 4", size_t(length), [](std::vector<unsigned char> &b) { b[45] = 4; }},
        {"end arrowhead 255", size_t(length), [](std::vector<unsigned char> &b) { b[46] = 255; }},
        {"visible 2", size_t(length), [](std::vector<unsigned char> &b) { b[13] = 2; }},
        {"selected 255", size_t(length), [](std::vector<unsigned char> &b) { b[12] = 255; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> spoiled = original;
        // Only ever grows the buffer, by one zero byte for the case that is one byte long. The
        // short cases keep all 124 bytes and just pass a smaller length.
        spoiled.resize(std::max(c.length, spoiled.size()));
        if (c.spoil)
            c.spoil(spoiled);
        CElemPolygon target(0);
        // This point must still be there after the refusal: load has to check the whole snapshot
        // before it changes the element.
        add_in_list_order(target, {{9, 9}});
        EXPECT_FALSE(target.load(spoiled.data(), c.length));
        EXPECT_EQ(list_points(target), (Points{{9, 9}}));
        EXPECT_EQ(target.npoints, 1u);
        // The factory must refuse the same bytes, with a null pointer in place of false.
        EXPECT_EQ(CElem::fromSnapshot(spoiled.data(), c.length), nullptr);
    }
}

TEST(SnapshotPoints, EachKindLoadsOnlyWithTheNumberOfPointsTheEditorGivesIt)
{
    struct Case {
        Kind kind;
        unsigned fewest, most; /* most 0: no upper bound */
    } cases[] = {
        {Kind::lines, 2, 0}, {Kind::polygon, 3, 0}, {Kind::ellipse, 2, 2}, {Kind::text, 1, 1}};
    for (const Case &c : cases) {
        // Counts from 0 to 5 fall on both sides of every bound in the table.
        for (unsigned count = 0; count <= 5; count++) {
            SCOPED_TRACE(testing::Message() << kind_name(c.kind) << " of " << count << " points");
            Points points;
            // The points (0,0), (1,1), (2,4), (3,9) and so on are all different, so only their
            // number can decide.
            for (unsigned i = 0; i < count; i++)
                points.push_back({double(i), double(i * i)});
            std::unique_ptr<CElem> elem = make_elem(c.kind);
            // make_elem may hand out an element that has points already; they are removed from the
            // head until the count is 0, so that the element ends up with exactly count points.
            while (elem->npoints > 0)
                elem->delPoint(0);
            add_in_list_order(*elem, points);
            int length = 0;
            std::unique_ptr<unsigned char, decltype(&free)> bytes(elem->save(&length), &free);
            std::unique_ptr<CElem> copy(CElem::fromSnapshot(bytes.get(), size_t(length)));
            // A polygon fits from 3 points on, an ellipse with exactly 2 and a text with exactly
            // 1.
            bool fits = count >= c.fewest && (c.most == 0 || count <= c.most);
            // save writes an element with too few or too many points without complaint; the number
            // is judged on the way back.
            EXPECT_EQ(copy != nullptr, fits);
        }
    }
}

TEST_F(Snapshot, FromSnapshotMakesTheKindTheSnapshotNames)
{
    for (Kind kind : {Kind::lines, Kind::polygon, Kind::ellipse}) {
        SCOPED_TRACE(kind_name(kind));
        Points points = {{1, 2}, {5, 6}};
        // A polygon of two points would be refused, so it gets a third.
        if (kind == Kind::polygon)
            points.push_back({3, 9});
        std::unique_ptr<CElem> original = make_elem(kind, points);
        int length = 0;
        std::unique_ptr<unsigned char, decltype(&free)> s(original->save(&length), &free);
        // The caller owns the element fromSnapshot returns.
        std::unique_ptr<CElem> copy(CElem::fromSnapshot(s.get(), size_t(length)));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->kind, original->kind);
        EXPECT_EQ(list_points(*copy), points);
    }
    // The size of a whole header with a count of 0; the first byte, the lowest of the kind, makes
    // the kind 2.
    unsigned char unknown[64] = {2};
    EXPECT_EQ(CElem::fromSnapshot(unknown, sizeof unknown), nullptr) << "kind 2 names no class";
}

} // namespace
