/* The back buffer follows the canvas; the window is painted only from it. */
#include <vector>

#include "canvas_input.h"
#include "editor_window.h"
#include "full_redraw_reference.h"

#include <gdk/gdkx.h> /* after the test framework, whose names X's macros would hit */

namespace
{

using RedrawCycle = EditorWindow;

/* RGB of one pixel of the canvas's window, as 0xRRGGBB. */
unsigned window_pixel(int x, int y)
{
    GdkPixbuf *pixbuf =
        gdk_pixbuf_get_from_drawable(nullptr, canvas->window, nullptr, x, y, 0, 0, 1, 1);
    const guchar *p = gdk_pixbuf_get_pixels(pixbuf);
    unsigned rgb = (unsigned)p[0] << 16 | (unsigned)p[1] << 8 | p[2];
    g_object_unref(pixbuf);
    return rgb;
}

void fill_back_buffer(int x, int y, int width, int height, guint16 red)
{
    cairo_t *cr = cairo_create(bbuf);
    cairo_set_source_rgb(cr, red / 65535.0, 0, 0);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void send_expose(int x, int y, int width, int height)
{
    GdkEventExpose event = {};
    event.type = GDK_EXPOSE;
    event.window = canvas->window;
    event.send_event = TRUE;
    event.area = {x, y, width, height};
    event.region = gdk_region_rectangle(&event.area);
    gtk_widget_send_expose(canvas, reinterpret_cast<GdkEvent *>(&event));
    gdk_region_destroy(event.region);
    gdk_flush();
}

TEST_F(RedrawCycle, the_back_buffer_has_the_canvas_size)
{
    int width = cairo_image_surface_get_width(bbuf), height = cairo_image_surface_get_height(bbuf);
    EXPECT_EQ(width, canvas->allocation.width);
    EXPECT_EQ(height, canvas->allocation.height);
    EXPECT_EQ(can_width, width);
    EXPECT_EQ(can_height, height);
}

TEST_F(RedrawCycle, a_resize_replaces_the_back_buffer_and_paints_it_whole)
{
    /* The old buffer's data tells when cairo releases it. */
    static const cairo_user_data_key_t key = {};
    bool released = false;
    cairo_surface_set_user_data(bbuf, &key, &released,
                                [](void *flag) { *static_cast<bool *>(flag) = true; });
    choose_tool(1);
    click(10, 10);
    click(700, 500); /* a line into the part that the resize uncovers */
    gtk_window_resize(GTK_WINDOW(window), 900, 700);
    for (int i = 0; i < 100 && can_width < 800; i++) {
        run_pending_events();
        g_usleep(10000);
    }

    EXPECT_TRUE(released) << "the old back buffer is released";
    int width = cairo_image_surface_get_width(bbuf), height = cairo_image_surface_get_height(bbuf);
    EXPECT_EQ(width, canvas->allocation.width);
    EXPECT_EQ(height, canvas->allocation.height);
    EXPECT_GT(width, 800);
    EXPECT_EQ(back_buffer_pixel(width - 3, height - 3), 0xFFFFFFu) << "background painted";
    EXPECT_EQ(back_buffer_pixel(704, 496), 0x27D627u) << "the line's handle, far out";
}

TEST_F(RedrawCycle, an_expose_copies_only_its_rectangle_and_draws_nothing)
{
    fill_back_buffer(0, 0, 200, 200, 65535);
    send_expose(50, 50, 20, 10);

    EXPECT_EQ(window_pixel(50, 50), 0xFF0000u);
    EXPECT_EQ(window_pixel(69, 59), 0xFF0000u);
    EXPECT_NE(window_pixel(70, 55), 0xFF0000u) << "right of the exposed area";
    EXPECT_NE(window_pixel(55, 60), 0xFF0000u) << "below the exposed area";
    EXPECT_EQ(back_buffer_pixel(100, 100), 0xFF0000u) << "the expose did not redraw";
}

TEST_F(RedrawCycle, redraw_shows_the_picture_after_the_next_expose)
{
    fill_back_buffer(0, 0, 50, 50, 65535);
    redraw();
    run_pending_events();
    EXPECT_EQ(window_pixel(5, 5), 0xFFFFFFu) << "background and grid painted over the old picture";
    EXPECT_EQ(window_pixel(0, 0), back_buffer_pixel(0, 0));
}

/* A closed outline of world points, dashed, 14 units wide, round-capped and round-joined. */
CElem *dashed_wide_outline(const std::vector<CElem::tPoint> &corners)
{
    auto *outline = new CElemPolygon(0);
    for (const CElem::tPoint &p : corners)
        outline->addPoint(outline->npoints, p.x, p.y);
    outline->width = 14;
    outline->dash = CElem::DASH_DASHED;
    return outline;
}

/*
 * The X server's own wide-dash code writes past its buffers for outlines
 * like these (and may bring the server down with every program on it); the
 * canvas sends the server finished pixels only, so the server stays up and
 * the window shows exactly the back buffer.
 */
TEST_F(RedrawCycle, dashed_wide_closed_outlines_reach_the_window_as_pixels)
{
    elems.push_back(dashed_wide_outline({{276, 116}, {340, 308}, {372, -12}}));
    elems.push_back(dashed_wide_outline({{40, 40}, {200, 60}, {220, 250}, {90, 300}, {20, 180}}));
    redraw();
    run_pending_events();
    Display *display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XSync(display, False);

    EXPECT_EQ(pixel_differences(rgb_pixels(canvas->window), rgb_pixels(bbuf)), "");
    EXPECT_NE(XNoOp(display), 0);
    EXPECT_NE(XSync(display, False), 0) << "the server still answers";
    EXPECT_EQ(back_buffer_pixel(276, 116), 0x000000u) << "the outline starts with a dash";
}

} // namespace
