/* The back buffer follows the canvas; the window is painted only from it. */
#include "canvas_input.h"
#include "editor_window.h"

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
    GdkGC *gc = gdk_gc_new(bbuf);
    GdkColor colour = {0, red, 0, 0};
    gdk_gc_set_rgb_fg_color(gc, &colour);
    gdk_draw_rectangle(bbuf, gc, TRUE, x, y, width, height);
    g_object_unref(gc);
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
    int width, height;
    gdk_drawable_get_size(bbuf, &width, &height);
    EXPECT_EQ(width, canvas->allocation.width);
    EXPECT_EQ(height, canvas->allocation.height);
    EXPECT_EQ(can_width, width);
    EXPECT_EQ(can_height, height);
}

TEST_F(RedrawCycle, a_resize_replaces_the_back_buffer_and_paints_it_whole)
{
    GdkPixmap *old_buffer = bbuf;
    g_object_add_weak_pointer(G_OBJECT(old_buffer), reinterpret_cast<gpointer *>(&old_buffer));
    choose_tool(1);
    click(10, 10);
    click(700, 500); /* a line into the part that the resize uncovers */
    gtk_window_resize(GTK_WINDOW(window), 900, 700);
    for (int i = 0; i < 100 && can_width < 800; i++) {
        run_pending_events();
        g_usleep(10000);
    }

    EXPECT_EQ(old_buffer, nullptr) << "the old back buffer is released";
    int width, height;
    gdk_drawable_get_size(bbuf, &width, &height);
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

} // namespace
