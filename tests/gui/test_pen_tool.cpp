/*
 * The Pen tool through real X input: corners by clicks, a smooth point by a
 * drag, closing on the first point, Return and the right button ending an
 * open path, Escape dropping it, one undo step per path; and a path drawn
 * on the canvas against rsvg-convert's picture of the file written for it.
 */
#include <X11/keysym.h>
#include <cstdio>
#include <string>

#include <glib/gstdio.h>

#include "command_output.h"
#include "model/CElemPath.h"
#include "model/history.h"
#include "files/export.h"
#include "files/svg_write.h"
#include "real_editor.h"
#include "test_paint_buffer.h"

namespace
{

// The value `pointer` holds while the Pen is the current tool; the fixture checks it before each
// test draws.
const int PEN = 8;

// Writes whole coordinates without decimals, 100.0 as "100", since %g drops trailing zeros. It
// keeps six significant digits, so a smaller deviation does not show in the compared text.
std::string pair_text(Point p)
{
    char text[64];
    // Adding 0.0 turns a negative zero into a plain one, which would otherwise print as "-0" and
    // fail the comparison.
    snprintf(text, sizeof text, "%g,%g", p.x + 0.0, p.y + 0.0);
    return text;
}

/* "M0,0 L1,0 C1,1 2,2 3,3 Z": the subpaths of the last element, which must be a path. */
std::string last_path()
{
    // The kind is checked before the cast below, which does no check of its own. The text returned
    // here equals no expected path, so a test fails with a readable message.
    if (elems.empty() || elems.back()->kind != CElem::KIND_PATH)
        return "no path";
    std::string text;
    for (const Subpath &subpath : static_cast<const CElemPath *>(elems.back())->subpaths()) {
        text += (text.empty() ? "M" : " M") + pair_text(subpath.start);
        for (const PathSegment &segment : subpath.segments)
            text += segment.curve ? " C" + pair_text(segment.control1) + " " +
                                        pair_text(segment.control2) + " " + pair_text(segment.end)
                                  : " L" + pair_text(segment.end);
        if (subpath.closed)
            text += " Z";
    }
    return text;
}

// Starts each test with the Pen chosen and snapping off, so nodes land exactly on the clicked
// pixels; the grid test turns snapping on for itself.
class PenTool : public RealEditor
{
  protected:
    void SetUp() override
    {
        RealEditor::SetUp();
        snap_to_grid = 0;
        real_keys({XK_b});
        // A fatal failure in SetUp keeps the test body from running, so no clicks go to a wrong
        // tool.
        ASSERT_EQ(pointer, PEN) << "B chooses the Pen";
    }
};

} // namespace

TEST_F(PenTool, clicks_place_corners_and_return_ends_the_open_path_as_one_step)
{
    real_click(100, 100);
    real_click(200, 100);
    real_click(200, 200);
    EXPECT_EQ(clicked_points, 3);
    pointer_to(260, 240);
    EXPECT_EQ(last_path(), "M100,100 C100,100 200,100 200,100 C200,100 200,200 200,200 "
                           "C200,200 260,240 260,240")
        << "every segment shows as a cubic, the last one following the pointer";
    // Ending the path drops the segment that ran to the pointer at 260,240. Cubics whose control
    // points lie on their own ends become straight lines, hence L in place of C.
    real_keys({XK_Return});
    EXPECT_EQ(last_path(), "M100,100 L200,100 L200,200");
    EXPECT_EQ(clicked_points, 0);
    EXPECT_TRUE(elems.back()->selected);
    EXPECT_STREQ(history_undo_label(), "Draw Path");
    undo_key();
    EXPECT_TRUE(elems.empty());
    redo_key();
    EXPECT_EQ(last_path(), "M100,100 L200,100 L200,200");
}

TEST_F(PenTool, a_drag_makes_a_smooth_point_with_symmetric_handles_and_the_right_button_ends)
{
    real_click(100, 100);
    real_drag(200, 100, 250, 120); /* the node at 200,100, its front handle at 250,120 */
    real_click(300, 200);
    real_click(350, 250, 3);
    // The back handle mirrors the front one through the node: 2*200-250 = 150 and 2*100-120 = 80.
    // The corners at either end have their control points on themselves, yet both segments stay
    // curves because the middle node's handles stand off it.
    EXPECT_EQ(last_path(), "M100,100 C100,100 150,80 200,100 C250,120 300,200 300,200")
        << "the right click places no point";
    EXPECT_EQ(pointer, PEN);
    EXPECT_EQ(elems.size(), 1u);
}

TEST_F(PenTool, a_click_on_the_first_point_closes_the_path)
{
    real_click(100, 100);
    real_click(200, 100);
    real_click(150, 200);
    // Two pixels right of the first point and one below: closing needs no exact hit. The straight
    // closing side adds no segment, so only Z stands for it.
    real_click(102, 101);
    ASSERT_EQ(elems.size(), 1u);
    EXPECT_EQ(last_path(), "M100,100 L200,100 L150,200 Z");
    EXPECT_EQ(clicked_points, 0);
    real_click(300, 300);
    EXPECT_EQ(elems.size(), 2u) << "the next click starts a new path";
}

TEST_F(PenTool, a_smooth_first_point_closes_with_a_curve)
{
    real_drag(100, 100, 100, 50);
    real_click(200, 100);
    real_click(100, 100);
    // The drag on the first point set its front handle at 100,50, so its back handle is the mirror
    // image, 100,150. The closing side needs that handle and is therefore a segment of its own
    // before Z, which alone would draw a straight line.
    EXPECT_EQ(last_path(), "M100,100 C100,50 200,100 200,100 C200,100 100,150 100,100 Z");
}

TEST_F(PenTool, clicks_snap_to_the_grid_and_the_handles_too)
{
    snap_to_grid = 1;
    real_click(103, 98);
    real_drag(190, 105, 230, 140);
    real_keys({XK_Return});
    // With steps of 16, the press at 190,105 goes to 192,112 and the release at 230,140 to
    // 224,144. The back handle is then 2*192-224 = 160 and 2*112-144 = 80.
    EXPECT_EQ(last_path(), "M96,96 C96,96 160,80 192,112")
        << "the node at the snapped press, its handles at the snapped pointer and opposite";
}

TEST_F(PenTool, escape_drops_the_path_and_records_nothing)
{
    real_click(100, 100);
    real_click(200, 100);
    real_keys({XK_Escape});
    EXPECT_TRUE(elems.empty());
    // A null label means the undo history is empty: the points placed before Escape left no step
    // behind.
    EXPECT_EQ(history_undo_label(), nullptr);
    EXPECT_EQ(clicked_points, 0);
}

TEST_F(PenTool, another_tool_ends_the_path_and_a_single_point_is_dropped)
{
    real_click(100, 100);
    real_click(200, 150);
    // Changing to tool 0 finishes the path just as Return does, without the segment to the
    // pointer.
    real_tool(0);
    EXPECT_EQ(last_path(), "M100,100 L200,150");
    real_keys({XK_b});
    real_click(300, 300);
    real_keys({XK_Return});
    EXPECT_EQ(elems.size(), 1u) << "a path of one point is no path";
}

TEST_F(PenTool, each_path_is_one_undo_step)
{
    real_click(100, 100);
    real_click(200, 100);
    real_keys({XK_Return});
    real_click(100, 200);
    real_drag(200, 200, 250, 250);
    real_keys({XK_Return});
    ASSERT_EQ(elems.size(), 2u);
    // The first undo takes away the whole second path, its dragged node included, and leaves the
    // first path untouched.
    undo_key();
    EXPECT_EQ(elems.size(), 1u);
    EXPECT_EQ(last_path(), "M100,100 L200,100");
    undo_key();
    EXPECT_TRUE(elems.empty());
    EXPECT_EQ(history_undo_label(), nullptr);
}

/* ---- the canvas against another renderer of the written file ---- */

TEST_F(BackBufferTest, a_path_looks_on_the_canvas_as_rsvg_draws_its_file)
{
    auto *path = new CElemPath();
    path->moveTo({40, 40});
    path->cubicTo({140, -20}, {260, 100}, {260, 180});
    path->lineTo({60, 200});
    path->close();
    // The second subpath lies inside the first, so under the even-odd rule it cuts a hole.
    path->moveTo({100, 100});
    path->cubicTo({160, 80}, {180, 140}, {140, 160});
    path->close();
    path->setFillRule(FillRule::even_odd);
    path->fg = {outline.red, outline.green, outline.blue};
    path->bg = {fill.red, fill.green, fill.blue};
    path->filled = 1;
    path->width = 5;
    std::vector<CElem *> list = {path};
    make_back_buffer(320, 260, 0xffffff);
    draw_one(*path);
    Picture drawn = read_back_buffer();

    ExportBox box = export_box(list);
    std::string file = testing::TempDir() + "pentari-pen-path.svg";
    std::string png = testing::TempDir() + "pentari-pen-path.png";
    ASSERT_TRUE(g_file_set_contents(file.c_str(), svg_write(list, true).c_str(), -1, nullptr));
    // The background must match the white page of the back buffer; without it the empty parts of
    // the PNG would be transparent.
    shell_output("rsvg-convert --background-color=white -o '" + png + "' '" + file + "'");
    GdkPixbuf *rsvg = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
    ASSERT_NE(rsvg, nullptr) << "rsvg-convert drew nothing";
    // Rows may be padded, so a row is reached by the stride and not by width times channels.
    int channels = gdk_pixbuf_get_n_channels(rsvg), stride = gdk_pixbuf_get_rowstride(rsvg);
    const guchar *pixels = gdk_pixbuf_get_pixels(rsvg);
    int compared = 0, differing = 0;
    for (int y = 0; y < drawn.height(); y++) {
        for (int x = 0; x < drawn.width(); x++) {
            // The file's picture starts at the corner of the export box, so canvas pixel x,y is
            // compared with picture pixel x-x0, y-y0. Pixels outside that picture are skipped and
            // not counted.
            int rx = x - int(box.x0), ry = y - int(box.y0);
            if (rx < 0 || ry < 0 || rx >= gdk_pixbuf_get_width(rsvg) ||
                ry >= gdk_pixbuf_get_height(rsvg))
                continue;
            const guchar *p = pixels + ry * stride + rx * channels;
            guint32 c = drawn.at(x, y);
            int difference = std::abs(int(c >> 16) - p[0]) + std::abs(int(c >> 8 & 0xff) - p[1]) +
                             std::abs(int(c & 0xff) - p[2]);
            compared++;
            // The limit applies to the sum over red, green and blue: 30 off in each gives 90 and
            // passes, 40 in each gives 120 and counts as differing.
            differing += difference > 96;
        }
    }
    g_object_unref(rsvg);
    g_unlink(file.c_str());
    g_unlink(png.c_str());
    // The list holds bare pointers and the path never joined a drawing, so it is freed by hand.
    delete path;
    // Guards the next check: with a tiny or misplaced picture few pixels would be compared and few
    // could differ. The canvas has 320*260 = 83200 pixels, so nearly half must overlap.
    EXPECT_GT(compared, 40000);
    /* Antialiasing differs along the edges only: far fewer pixels than the outline's length. */
    EXPECT_LT(differing, 60) << differing << " of " << compared << " pixels differ";
    /* The hole of the even-odd fill shows the page, the ring around it the fill. */
    EXPECT_EQ(drawn.at(140, 120), 0xffffffu);
    EXPECT_EQ(drawn.at(200, 150), fill.shown());
}
