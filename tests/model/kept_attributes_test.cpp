/*
 * The attributes a mapped element keeps from another program's file: which
 * the reader keeps, that open, save, open gives them back with a second
 * save the same bytes, that they travel through snapshots, undo and copies,
 * and that no saved document holds an id twice.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_output.h"
#include "kept_fixtures.h"
#include "model_fixtures.h"
#include "rsvg_compare.h"
#include "main.h"
#include "model/arrange.h"
#include "model/history.h"
#include "model/kept_attributes.h"
#include "model/paint_server.h"
#include "files/svg_gradient.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

namespace
{

const char SODIPODI[] = "http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd";

// The root binds the prefixes that the bodies use, since an XML parser that knows namespaces
// rejects an unbound one. Bodies can be plain fragments, and the expected lists name the same
// URIs.
std::string document(const std::string &body)
{
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='") + INKSCAPE +
           "' xmlns:sodipodi='" + SODIPODI + "' xmlns:x='urn:example' width='100' height='100'>" +
           body + "</svg>";
}

// An element that keeps nothing may have a null pointer, which this turns into an empty list, so
// callers can compare without checking for null.
KeptAttributes kept_of(const CElem &elem)
{
    return elem.kept ? *elem.kept : KeptAttributes();
}

struct ReadCase {
    // Serves as the test's name and as part of a temporary file's name, so it must hold letters,
    // digits and underscores alone and be unique among the cases.
    const char *name;
    const char *body;
    // The kind after reading, which can differ from the tag: a rect comes in as a polygon.
    int kind;
    // Compared as text line by line, so the order in the file counts as well as the names, values
    // and namespaces.
    KeptAttributes kept; /* what the element keeps, in order */
};

// clang-format off
const ReadCase read_cases[] = {
    {"inkscape_path",
     "<path id='path815' inkscape:label='Outline &amp; more' sodipodi:nodetypes='ccc' "
     "d='M10 10 L50 50 L90 10' fill='none' stroke='red' stroke-width='2'/>",
     CElem::KIND_PATH,
     {{"id", "path815", ""}, {"inkscape:label", "Outline & more", INKSCAPE},
      {"sodipodi:nodetypes", "ccc", SODIPODI}}},
    {"rect_with_class_and_data",
     "<rect class='card big' data-role='front' id='r1' x='10' y='60' width='30' height='20' "
     "fill='blue' onclick='flip()'/>",
     CElem::KIND_POLYGON,
     {{"class", "card big", ""}, {"data-role", "front", ""}, {"id", "r1", ""},
      {"onclick", "flip()", ""}}},
    {"text_with_language_and_a_namespaced_note",
     "<text id='t1' xml:space='preserve' xml:lang='de' x:note='a&#9;b&#10;c' x='20' y='40' "
     "font-size='12'>Hallo</text>",
     CElem::KIND_TEXT,
     {{"id", "t1", ""}, {"xml:lang", "de", XML_NAMESPACE}, {"x:note", "a\tb\nc", "urn:example"}}},
    {"ellipse_with_a_namespaced_attribute",
     "<ellipse x:weight='3 &lt; 4' cx='70' cy='70' rx='10' ry='5' fill='green' "
     "inkscape:transform-center-x='2'/>",
     CElem::KIND_ELLIPSE,
     {{"x:weight", "3 < 4", "urn:example"}, {"inkscape:transform-center-x", "2", INKSCAPE}}},
    {"rect_giving_an_id_twice_keeps_the_first",
     "<rect id='first' id='second' width='10' height='10'/>",
     CElem::KIND_POLYGON,
     {{"id", "first", ""}}},
    {"line_keeping_nothing_it_reads_or_that_would_rebuild_it",
     "<line x1='1' y1='2' x2='30' y2='40' stroke='black' style='stroke-width:2' "
     "transform='translate(1 1)' paint-order='stroke' systemLanguage='en' "
     "sodipodi:type='arc' sodipodi:cx='3' inkscape:original-d='M0 0' inkscape:path-effect='#e' "
     "xmlns:pentari='urn:elsewhere' pentari:z='1' x:kept='yes'/>",
     CElem::KIND_LINES,
     {{"x:kept", "yes", "urn:example"}}},
};
// clang-format on

class ReadKept : public testing::TestWithParam<ReadCase>
{
};

} // namespace

// Takes each body through read, save, read and save. The second save must equal the first byte for
// byte, which shows that saving has settled and loses nothing more on later rounds. At the end the
// kept attributes are removed and the pictures compared, to show that they have no effect on the
// drawing.
TEST_P(ReadKept, comes_back_through_save_and_open_and_draws_as_without_them)
{
    const ReadCase &c = GetParam();
    Drawing first;
    read_into(document(c.body), first);
    ASSERT_EQ(first.list.size(), 1u);
    EXPECT_EQ(first.list[0]->kind, c.kind);
    // The expected list also shows what is left out: xml:space is gone from the text while
    // xml:lang stays, and the line keeps x:kept alone, without its geometry, its style or the
    // attributes from which another program would rebuild the shape.
    EXPECT_EQ(listed(kept_of(*first.list[0])), listed(c.kept));

    std::string saved = svg_write(first.list, true);
    std::string path = testing::TempDir() + "pentari-kept-" + c.name + ".svg";
    // The unnamed stream is destroyed at the end of this statement, which closes the file, so its
    // bytes are written out before xmllint opens it.
    std::ofstream(path) << saved;
    // Errors are joined to the output, and the comparison is with the whole of it, so a mere
    // warning fails the test just as a malformed document does. The xmllint command must be
    // installed.
    EXPECT_EQ(shell_output("xmllint --noout '" + path + "' 2>&1 && echo well"), "well\n") << saved;
    // The check above is an EXPECT, which lets the test go on, so the file is removed after a
    // failure too.
    remove(path.c_str());
    Drawing second;
    read_into(saved, second);
    ASSERT_EQ(second.list.size(), 1u);
    EXPECT_EQ(listed(kept_of(*second.list[0])), listed(c.kept)) << saved;
    EXPECT_EQ(svg_write(second.list, true), saved);

    /* The kept attributes change nothing in rsvg-convert's picture. */
    Picture with_them = rsvg_picture(saved);
    // Clearing the pointer on the element already read back leaves the kept attributes as the sole
    // difference between the two documents that are drawn.
    second.list[0]->kept = nullptr;
    Picture without_them = rsvg_picture(svg_write(second.list, true));
    // Two pictures that both failed to draw would be empty and compare equal, so the picture must
    // have a size first.
    ASSERT_GT(with_them.width, 0);
    EXPECT_EQ(with_them.pixels, without_them.pixels);
}

INSTANTIATE_TEST_SUITE_P(KeptAttributes, ReadKept, testing::ValuesIn(read_cases),
                         [](const testing::TestParamInfo<ReadCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

// The exported picture must be free of the editor's own names but still carry the attributes of
// other programs. A prefix without its declaration would make the file ill-formed, and the
// ampersand, unescaped on reading, has to be escaped again on writing.
TEST(KeptAttributes, the_export_keeps_them_and_declares_their_namespaces)
{
    Drawing drawing;
    read_into(document(read_cases[0].body), drawing);
    std::string picture = svg_write_picture(drawing.list);
    EXPECT_EQ(picture.find("pentari"), std::string::npos) << picture;
    EXPECT_NE(picture.find(std::string(" xmlns:inkscape=\"") + INKSCAPE + "\""), std::string::npos);
    EXPECT_NE(picture.find(" id=\"path815\" inkscape:label=\"Outline &amp; more\""),
              std::string::npos)
        << picture;
}

// An id may stand once in a document. The rect keeps it, and the element made from the use takes
// the remaining attributes without it.
TEST(KeptAttributes, a_copy_that_use_makes_does_not_take_the_id)
{
    Drawing drawing;
    read_into(document("<rect id='a' data-n='1' width='5' height='5'/>"
                       "<use href='#a' x='10'/>"),
              drawing);
    ASSERT_EQ(drawing.list.size(), 2u);
    EXPECT_EQ(listed(kept_of(*drawing.list[0])), "id=a\ndata-n=1\n");
    EXPECT_EQ(listed(kept_of(*drawing.list[1])), "data-n=1\n");
}

// One text element becomes two in the drawing. The class applies to both lines, but the id can go
// to one of them, and the first gets it.
TEST(KeptAttributes, a_text_split_into_lines_gives_the_id_to_its_first_line_only)
{
    Drawing drawing;
    read_into(document("<text id='t' class='c' x='5' y='10'>one"
                       "<tspan x='50' y='80'>two</tspan></text>"),
              drawing);
    ASSERT_EQ(drawing.list.size(), 2u);
    EXPECT_EQ(listed(kept_of(*drawing.list[0])), "id=t\nclass=c\n");
    EXPECT_EQ(listed(kept_of(*drawing.list[1])), "class=c\n");
}

/* ---- ids in a saved document ---- */

namespace
{

/* How often `id="value"` stands in the text. */
int count_of(const std::string &text, const std::string &needle)
{
    int count = 0;
    // The search starts again one character after each match. Callers begin the needle with a
    // space, so that an attribute whose name merely ends in the same letters, such as data-id, is
    // not counted as id.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        count++;
    return count;
}

// Puts a new list in place of the old one rather than editing it: the list is const and held by a
// shared pointer, so other holders of the old list keep what they had.
void give_kept(CElem &elem, KeptAttributes kept)
{
    elem.kept = std::make_shared<const KeptAttributes>(std::move(kept));
}

} // namespace

// Sets up each way in which two ids can meet: an element against a kept definition, against an
// element read from the file, against another added element, against the arrow's marker and
// against a gradient. Each id must stand in the saved text exactly once, whichever side gives way.
TEST(KeptAttributes, the_writer_never_writes_an_id_twice)
{
    Drawing drawing;
    read_into(document("<filter id='blur'><feGaussianBlur stdDeviation='1'/></filter>"
                       "<rect width='5' height='5' filter='url(#blur)' id='kept'/>"),
              drawing);
    CElem &a = drawing.add(Kind::polygon, {{0, 0}, {10, 0}, {10, 10}});
    CElem &b = drawing.add(Kind::polygon, {{0, 0}, {20, 0}, {20, 10}});
    CElem &c = drawing.add(Kind::lines, {{0, 0}, {20, 20}});
    CElem &d = drawing.add(Kind::polygon, {{0, 0}, {30, 0}, {30, 10}});
    give_kept(a, {{"id", "blur", ""}}); /* a kept definition's */
    give_kept(b, {{"id", "kept", ""}}); /* a kept element's own */
    give_kept(c, {{"id", "twice", ""}});
    give_kept(d, {{"id", "twice", ""}, {"class", "still", ""}});
    c.arrow_end = CElem::ARROWHEAD_ARROW;
    auto gradient = std::make_shared<Gradient>();
    gradient->stops = {{0, {0, 0, 0}, 1}, {1, {65535, 0, 0}, 1}};
    // Filling the polygon with the gradient makes the writer define it under the id from
    // svg_gradient_id, which the last polygon then claims as its own.
    a.fill_gradient = gradient;
    a.filled = 1;
    std::string marker = "pentari-arrow-start-000000";
    std::string gradient_id = svg_gradient_id(*gradient);
    CElem &e = drawing.add(Kind::polygon, {{0, 0}, {40, 0}, {40, 10}});
    CElem &f = drawing.add(Kind::polygon, {{0, 0}, {50, 0}, {50, 10}});
    give_kept(e, {{"id", marker, ""}});
    give_kept(f, {{"id", gradient_id, ""}});

    std::string saved = svg_write(drawing.list, true);
    ASSERT_NE(saved.find(marker), std::string::npos) << "the marker is the one the line uses";
    for (const std::string &id :
         {std::string("blur"), std::string("kept"), std::string("twice"), marker, gradient_id})
        EXPECT_EQ(count_of(saved, " id=\"" + id + "\""), 1) << id << "\n" << saved;
    // Losing a repeated id must not cost the element its other attributes.
    EXPECT_NE(saved.find(" class=\"still\""), std::string::npos);
}

// Ids are checked against the drawing and also among the copies themselves. The copies of a and b
// lose theirs to the originals, the first free one stays, and the second loses to the first. The
// class survives on the copy that had one.
TEST(KeptAttributes, copies_into_a_drawing_lose_only_the_ids_it_already_holds)
{
    Drawing drawing;
    give_kept(drawing.add(Kind::polygon, {{0, 0}, {10, 0}, {10, 10}}, 0, true),
              {{"id", "a", ""}, {"class", "c", ""}});
    give_kept(drawing.add(Kind::lines, {{0, 0}, {5, 5}}, 0, true), {{"id", "b", ""}});
    std::vector<CElem *> copies;
    CElem::copyElems(drawing.list, copies);
    /* A third element, pasted from another drawing, whose id is free here, and a fourth whose
     * id the third takes. */
    for (const char *id : {"free", "free"}) {
        copies.push_back(make_elem(Kind::lines, {{1, 1}, {2, 2}}).release());
        give_kept(*copies.back(), {{"id", id, ""}});
    }
    drop_taken_ids(drawing.list, copies);
    std::vector<std::string> kept;
    for (CElem *copy : copies) {
        kept.push_back(listed(kept_of(*copy)));
        // The copies are not put into the drawing, so the test deletes them itself.
        delete copy;
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"class=c\n", "", "id=free\n", ""}));
    // The copy was made from this element, so dropping the copy's id must leave the original's
    // list as it was.
    EXPECT_EQ(listed(kept_of(*drawing.list[0])), "id=a\nclass=c\n") << "the original keeps it";
}

// One XML element can bind a prefix to a single namespace, so a declaration on the root cannot
// serve both polygons. The prefix has to be bound again closer to where it means something else,
// and each URI has to survive reading back.
TEST(KeptAttributes, a_prefix_bound_to_two_namespaces_is_declared_where_it_differs)
{
    Drawing drawing;
    give_kept(drawing.add(Kind::polygon, {{0, 0}, {10, 0}, {10, 10}}), {{"p:a", "1", "urn:one"}});
    give_kept(drawing.add(Kind::polygon, {{0, 0}, {20, 0}, {20, 10}}), {{"p:a", "2", "urn:two"}});
    std::string saved = svg_write(drawing.list, true);
    Drawing again;
    read_into(saved, again);
    ASSERT_EQ(again.list.size(), 2u);
    EXPECT_EQ(listed(kept_of(*again.list[0])), "p:a=1 {urn:one}\n") << saved;
    EXPECT_EQ(listed(kept_of(*again.list[1])), "p:a=2 {urn:two}\n") << saved;
    EXPECT_EQ(svg_write(again.list, true), saved);
}

// An XML element may not carry the same attribute twice. The writer produces fill and points from
// the element's own state, so kept ones of those names must give way, while data-x, which it does
// not produce, is written as kept.
TEST(KeptAttributes, an_attribute_the_writer_writes_itself_is_not_written_again)
{
    Drawing drawing;
    give_kept(drawing.add(Kind::polygon, {{0, 0}, {10, 0}, {10, 10}}),
              {{"fill", "red", ""}, {"points", "0,0", ""}, {"data-x", "1", ""}});
    std::string saved = svg_write(drawing.list, true);
    EXPECT_EQ(count_of(saved, " fill=\""), 1) << saved;
    EXPECT_EQ(count_of(saved, " points=\""), 1) << saved;
    EXPECT_EQ(count_of(saved, " data-x=\"1\""), 1) << saved;
}

/* ---- snapshots ---- */

namespace
{

// One plain attribute and one with a namespace, so that both an empty and a filled URI pass
// through the snapshot.
const KeptAttributes SAMPLE = {{"id", "a", ""}, {"x:n", "v", "urn:x"}};

/* The snapshot's flag byte and the bytes of a trailing block of kept attributes. */
const size_t FLAGS = 4 + 43;

// A four-byte length in the machine's own byte order, then the bytes with no terminator; an empty
// text is just four zero bytes.
std::string field(const std::string &bytes)
{
    uint32_t n = uint32_t(bytes.size());
    return std::string(reinterpret_cast<const char *>(&n), 4) + bytes;
}

// Lays out the count, then name, value and URI for each attribute, then the length of all that
// precedes it, not counting itself. For id, a and an empty URI that is 4 + 6 + 5 + 4 = 19, so the
// block has 23 bytes. Being last, the length lets the block be located from the snapshot's end.
// The count is passed apart from the texts so that a case can make them disagree.
std::string block(uint32_t count, const std::vector<std::string> &texts)
{
    std::string out(reinterpret_cast<const char *>(&count), 4);
    for (const std::string &text : texts)
        out += field(text);
    uint32_t length = uint32_t(out.size());
    return out + std::string(reinterpret_cast<const char *>(&length), 4);
}

} // namespace

// An element without kept attributes must save the same bytes before they are given and after they
// are taken away, with the flag bit 4 clear. With them, a copy made from the snapshot has the same
// list and saves to identical bytes.
TEST(KeptAttributes, a_snapshot_carries_them_and_without_them_is_as_before)
{
    for (Kind kind : {Kind::lines, Kind::polygon, Kind::ellipse, Kind::text}) {
        SCOPED_TRACE(kind_name(kind));
        Points points = {{1, 2}, {3, 4}, {5, 7}};
        // An ellipse is given by two points, its centre and its radii, so the third is dropped.
        if (kind == Kind::ellipse)
            points.pop_back();
        auto plain = make_elem(kind, points);
        std::string before = snapshot_of(*plain);
        EXPECT_EQ(before[FLAGS] & 4, 0);
        plain->kept = std::make_shared<const KeptAttributes>(SAMPLE);
        std::string with = snapshot_of(*plain);
        CElem *copy =
            CElem::fromSnapshot(reinterpret_cast<const unsigned char *>(with.data()), with.size());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(listed(kept_of(*copy)), listed(SAMPLE));
        EXPECT_EQ(snapshot_of(*copy), with);
        delete copy;
        plain->kept = nullptr;
        EXPECT_EQ(snapshot_of(*plain), before);
    }
}

// Both extras have to be read from the same snapshot without one being taken for part of the
// other. This goes through load into an existing bare polygon, where the test above uses
// fromSnapshot.
TEST(KeptAttributes, a_snapshot_with_gradients_and_attributes_loads_both)
{
    auto elem = make_elem(Kind::polygon, {{0, 0}, {10, 0}, {10, 10}});
    auto gradient = std::make_shared<Gradient>();
    gradient->stops = {{0, {0, 0, 0}, 1}, {1, {65535, 0, 0}, 1}};
    elem->fill_gradient = gradient;
    elem->kept = std::make_shared<const KeptAttributes>(SAMPLE);
    std::string with = snapshot_of(*elem);
    auto loaded = make_elem(Kind::polygon);
    ASSERT_TRUE(loaded->load(reinterpret_cast<const unsigned char *>(with.data()), with.size()));
    ASSERT_TRUE(loaded->fill_gradient);
    EXPECT_EQ(*loaded->fill_gradient, *gradient);
    EXPECT_EQ(listed(kept_of(*loaded)), listed(SAMPLE));
}

struct Malformed {
    const char *name;
    // A std::string with its own length, since the blocks contain zero bytes that would cut a C
    // string short.
    std::string trailer; /* in place of the valid block */
};

TEST(KeptAttributes, a_malformed_block_is_refused)
{
    auto elem = make_elem(Kind::polygon, {{0, 0}, {10, 0}, {10, 10}});
    elem->kept = std::make_shared<const KeptAttributes>(SAMPLE);
    std::string valid = snapshot_of(*elem);
    std::string good_block = block(2, {"id", "a", "", "x:n", "v", "urn:x"});
    // Everything before this offset is the snapshot without its block. The check that follows
    // guards the whole test: if the layout changed, the cases would be refused for the wrong
    // reason.
    size_t body = valid.size() - good_block.size();
    ASSERT_EQ(valid.substr(body), good_block) << "the block is what the test builds";
    std::string too_long = good_block;
    // Changes the low byte of the closing length on a little-endian machine. The good block has 40
    // bytes before its length, so 40 becomes 200.
    too_long[too_long.size() - 4] = char(200);
    // The cases made by block() have a correct closing length, so a refusal must come from the
    // fault that the case is named after.
    const Malformed cases[] = {
        {"no_block", ""},
        {"only_a_length", std::string("\0\0\0\0", 4)},
        {"a_length_past_the_start", too_long},
        {"no_attributes", block(0, {})},
        {"a_count_above_the_attributes", block(3, {"id", "a", "", "x:n", "v", "urn:x"})},
        {"a_count_below_them", block(1, {"id", "a", "", "x:n", "v", "urn:x"})},
        {"a_name_with_a_space", block(1, {"i d", "a", ""})},
        {"an_empty_name", block(1, {"", "a", ""})},
        {"a_name_twice", block(2, {"id", "a", "", "id", "b", ""})},
        {"a_prefix_without_a_namespace", block(1, {"x:n", "v", ""})},
        {"a_namespace_without_a_prefix", block(1, {"n", "v", "urn:x"})},
        {"a_prefix_for_two_namespaces", block(2, {"x:n", "v", "urn:x", "x:m", "v", "urn:y"})},
        {"a_namespace_declaration", block(1, {"xmlns:x", "urn:x", "urn:x"})},
        {"pentaris_prefix", block(1, {"pentari:fg", "#000", "urn:x"})},
        {"the_xml_prefix_elsewhere", block(1, {"xml:lang", "en", "urn:x"})},
        {"a_value_not_utf8", block(1, {"id", "\xff", ""})},
        {"a_value_with_a_nul", block(1, {"id", std::string("a\0b", 3), ""})},
    };
    for (const Malformed &c : cases) {
        SCOPED_TRACE(c.name);
        // The body still has its flag set, so the reader expects a block and must judge the
        // trailer, even when it is empty.
        std::string bytes = valid.substr(0, body) + c.trailer;
        expect_snapshot_refused(bytes);
    }
    // The reverse of the cases above: the block is sound, but the flag byte no longer announces
    // it.
    std::string flag_cleared = valid;
    flag_cleared[FLAGS] = 0;
    EXPECT_EQ(CElem::fromSnapshot(reinterpret_cast<const unsigned char *>(flag_cleared.data()),
                                  flag_cleared.size()),
              nullptr)
        << "a block that no flag names is bytes the kind does not take";
}

/* ---- through the editor's operations ---- */

TEST(KeptAttributes, an_ellipse_that_a_skew_makes_a_path_keeps_them)
{
    Drawing drawing;
    give_kept(drawing.add(Kind::ellipse, {{10, 10}, {20, 15}}, 0, true), SAMPLE);
    // The 0.5 slants the ellipse, which a centre and two radii along the axes cannot describe, so
    // it has to become a path. The new kind must take over the kept list.
    ASSERT_EQ(transform_picked(drawing.list, {1, 0, 0.5, 1, 0, 0}, false), 1);
    ASSERT_EQ(drawing.list[0]->kind, CElem::KIND_PATH);
    EXPECT_EQ(listed(kept_of(*drawing.list[0])), listed(SAMPLE));
}

TEST(KeptAttributes, undo_and_redo_of_a_move_keep_them)
{
    // This test works on the global element list and history, so it empties the history before it
    // starts and clears both at the end, to leave nothing for other tests.
    history_set_budget(size_t(64) << 20);
    history_clear();
    elems.push_back(make_elem(Kind::ellipse, {{10, 10}, {20, 15}}).release());
    elems.back()->kept = std::make_shared<const KeptAttributes>(SAMPLE);
    elems.back()->selected = 1;
    history_begin("Move");
    // The picked elements are noted between begin and the move, while they still stand at the old
    // place; noting them after the move would leave undo no earlier state to return to.
    history_note_picked_changes();
    CElem::moveElems(elems, 5, 0);
    history_commit();
    ASSERT_TRUE(history_undo());
    // The element is looked up through the list after each step rather than through a saved
    // pointer, which stays right even if undo or redo puts another object in its place.
    EXPECT_EQ(listed(kept_of(*elems[0])), listed(SAMPLE));
    ASSERT_TRUE(history_redo());
    EXPECT_EQ(listed(kept_of(*elems[0])), listed(SAMPLE));
    for (CElem *elem : elems)
        delete elem;
    elems.clear();
    history_clear();
}
