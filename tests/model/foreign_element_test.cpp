/*
 * The foreign element: its snapshot keeps everything and refuses what the
 * reader could never have made, it is picked by its box, and moving or
 * turning its corners moves or turns its picture.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "model/CElemForeign.h"
#include "model/arrange.h"

namespace
{

// The filter attribute names "f", the id of the definition that kept_rectangle() supplies, so the
// element under test has both XML and a definition to carry through a snapshot.
const char XML[] = "<rect xmlns=\"http://www.w3.org/2000/svg\" x=\"10\" y=\"20\" width=\"30\" "
                   "height=\"40\" filter=\"url(#f)\"/>";

/* A kept rectangle inside a group moved by (5, 0), its box (15, 20) to (45, 60). */
std::unique_ptr<CElemForeign> kept_rectangle()
{
    Affine parent = affine_translate(5, 0);
    // The parent's shift turns the XML's own box, (10, 20) to (40, 60), into the (15, 20) to (45,
    // 60) handed to setHome() below; the two must agree for the picture to lie in its box.
    auto elem = std::make_unique<CElemForeign>(XML, parent);
    elem->setDefinitions({{"f", "<filter id=\"f\"><feOffset dx=\"1\"/></filter>"}});
    Bounds box;
    box.add(Point{15, 20});
    box.add(Point{45, 60});
    elem->setHome(box);
    return elem;
}

std::vector<unsigned char> snapshot_of(const CElem &elem)
{
    int length = 0;
    // save() gives its length through the pointer and a buffer that the caller must release with
    // free(), so the bytes are copied out first.
    unsigned char *bytes = elem.save(&length);
    std::vector<unsigned char> copy(bytes, bytes + length);
    free(bytes);
    return copy;
}

/* Where the snapshot's extra bytes begin: after the header and the four point records. */
const size_t EXTRA = CElem::SNAPSHOT_HEADER + 4 * CElem::SNAPSHOT_POINT;
/* The XML's length word: after the ten numbers. */
const size_t XML_LENGTH = EXTRA + 10 * 8;

// Overwrites eight bytes in place without growing the vector, so at + 8 must not pass its end.
void put_double(std::vector<unsigned char> &bytes, size_t at, double value)
{
    memcpy(&bytes[at], &value, sizeof value); /* the tests run on little-endian hosts */
}

void expect_affine(const Affine &got, const Affine &want)
{
    EXPECT_NEAR(got.a, want.a, 1e-12);
    EXPECT_NEAR(got.b, want.b, 1e-12);
    EXPECT_NEAR(got.c, want.c, 1e-12);
    EXPECT_NEAR(got.d, want.d, 1e-12);
    // The translation gets a wider margin because its numbers are tens of units, where the other
    // four are about 1 and carry smaller rounding errors.
    EXPECT_NEAR(got.e, want.e, 1e-9);
    EXPECT_NEAR(got.f, want.f, 1e-9);
}

} // namespace

TEST(ForeignElement, a_snapshot_gives_back_the_same_element_and_the_same_bytes)
{
    // release() leaves the raw pointer in the list as the owner, hence the delete at the end of
    // the test.
    std::vector<CElem *> list = {kept_rectangle().release()};
    list[0]->selected = 1;
    // The move makes the transform differ from the parent's: (5, 0) plus (-3.5, 7) is the (1.5, 7)
    // expected below. A snapshot that kept only the parent would fail there.
    CElem::moveElems(list, -3.5, 7);
    std::vector<unsigned char> bytes = snapshot_of(*list[0]);
    std::unique_ptr<CElem> copy(CElem::fromSnapshot(bytes.data(), bytes.size()));
    ASSERT_NE(copy, nullptr);
    const auto &kept = static_cast<const CElemForeign &>(*copy);
    EXPECT_EQ(kept.xml(), XML);
    EXPECT_EQ(kept.definitions(), static_cast<CElemForeign *>(list[0])->definitions());
    expect_affine(kept.transform(), affine_translate(1.5, 7));
    // Saving the copy again also compares state that the getters above do not show.
    EXPECT_EQ(snapshot_of(kept), bytes);
    delete list[0];
}

TEST(ForeignElement, a_broken_snapshot_is_refused)
{
    const std::vector<unsigned char> good = snapshot_of(*kept_rectangle());
    // The unbroken bytes must load, or the refusals below would prove nothing about the breakages.
    ASSERT_NE(std::unique_ptr<CElem>(CElem::fromSnapshot(good.data(), good.size())), nullptr);
    // The text follows its four-byte length word.
    size_t xml_start = XML_LENGTH + 4;
    struct Breakage {
        const char *name;
        std::function<void(std::vector<unsigned char> &)> apply;
    };
    // Each entry spoils one thing. The parent's six numbers open the extra bytes, so offset 6 * 8
    // is the box's first number: 1000 there lies beyond its right side at 45.
    const Breakage breakages[] = {
        {"a byte that is no UTF-8", [&](auto &b) { b[xml_start + 3] = 0xff; }},
        {"a NUL in the XML", [&](auto &b) { b[xml_start + 3] = 0; }},
        {"the XML longer than the bytes", [&](auto &b) { b[XML_LENGTH] = 0xff; }},
        {"the XML over the limit",
         [&](auto &b) {
             // The bytes are lengthened along with the length word, so the XML does not run past
             // the end and the limit is what has to refuse it.
             uint32_t huge = uint32_t(CElemForeign::MAX_XML_BYTES + 1);
             memcpy(&b[XML_LENGTH], &huge, 4);
             b.resize(b.size() + CElemForeign::MAX_XML_BYTES + 1, 'x');
         }},
        {"a byte cut off", [&](auto &b) { b.pop_back(); }},
        {"a byte more", [&](auto &b) { b.push_back('x'); }},
        {"a parent transform that is not a number", [&](auto &b) { put_double(b, EXTRA, NAN); }},
        {"a box inside out", [&](auto &b) { put_double(b, EXTRA + 6 * 8, 1000); }},
        {"corners that make no parallelogram",
         [&](auto &b) { put_double(b, CElem::SNAPSHOT_HEADER + 2 * CElem::SNAPSHOT_POINT, 99); }},
        {"three corners", [&](auto &b) { b[4] = 3; }},
    };
    for (const Breakage &breakage : breakages) {
        SCOPED_TRACE(breakage.name);
        std::vector<unsigned char> bytes = good;
        breakage.apply(bytes);
        EXPECT_EQ(std::unique_ptr<CElem>(CElem::fromSnapshot(bytes.data(), bytes.size())), nullptr);
        auto target = kept_rectangle();
        // An empty home puts all four corners at (5, 0), unlike the corners in the snapshot, so a
        // load that fails halfway but has already written points is noticed.
        target->setHome(Bounds());
        EXPECT_FALSE(target->load(bytes.data(), bytes.size()));
        EXPECT_EQ(list_points(*target), (Points{{5, 0}, {5, 0}, {5, 0}, {5, 0}}))
            << "a refused load changes nothing";
    }
}

TEST(ForeignElement, is_picked_by_its_box)
{
    std::vector<CElem *> list = {kept_rectangle().release()};
    const CElem::tPickReach reach = {2, 16};
    // The box ends at x = 45 and y = 60 and the reach starts with 2: x = 46 is 1 outside and still
    // picks, while x = 50 and y = 63 are 5 and 3 outside and do not.
    struct Click {
        double x, y;
        bool picks;
    } clicks[] = {{30, 40, true}, {16, 21, true}, {46, 40, true}, {50, 40, false}, {30, 63, false}};
    for (const Click &click : clicks)
        EXPECT_EQ(CElem::elemAt(list, click.x, click.y, reach) != nullptr, click.picks)
            << click.x << ", " << click.y;
    // With true the rectangle must hold the whole box, so a right side at 40 fails against 45.
    // With false an overlap is enough, even one that holds no corner of the box.
    EXPECT_TRUE(list[0]->inside({0, 0}, {100, 100}, true));
    EXPECT_FALSE(list[0]->inside({0, 0}, {40, 100}, true));
    EXPECT_TRUE(list[0]->inside({0, 0}, {20, 25}, false)) << "a corner of the box";
    EXPECT_TRUE(list[0]->inside({20, 25}, {25, 30}, false)) << "a rectangle inside the box";
    EXPECT_FALSE(list[0]->inside({50, 0}, {60, 100}, false));
    delete list[0];
}

TEST(ForeignElement, moving_and_turning_the_corners_place_the_picture)
{
    std::vector<CElem *> list = {kept_rectangle().release()};
    auto &kept = static_cast<CElemForeign &>(*list[0]);
    // The corners still lie where setHome() put them, so the placement is the identity.
    expect_affine(kept.placement(), Affine());
    kept.selected = 1;
    CElem::moveElems(list, 10, -20);
    expect_affine(kept.placement(), affine_translate(10, -20));
    // The transform is the placement after the parent: (10, -20) on top of (5, 0) gives (15, -20).
    expect_affine(kept.transform(), affine_translate(15, -20));
    ASSERT_GT(turn_picked(list, Turn::clockwise), 0);
    /* A quarter turn about the box's centre (40, 20) after the move. */
    Affine turned = affine_rotate_about(90, {40, 20}) * affine_translate(10, -20);
    // The right-hand factor acts first, so the expected map moves and then turns; the other order
    // would send the picture elsewhere.
    expect_affine(kept.placement(), turned);
    std::vector<unsigned char> bytes = snapshot_of(kept);
    // Loading refuses corners that form no parallelogram, so this shows that the turned corners
    // still pass that check.
    EXPECT_NE(std::unique_ptr<CElem>(CElem::fromSnapshot(bytes.data(), bytes.size())), nullptr)
        << "a turned element loads again";
    delete list[0];
}
