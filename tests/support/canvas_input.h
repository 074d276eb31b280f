/*
 * Synthesized input for the real main window: button events delivered to
 * the canvas through the toolkit (so they reach the connected handlers),
 * clicks on tool buttons, and a pixel reader for the back buffer.
 */
#ifndef PENTARI_TEST_CANVAS_INPUT_H
#define PENTARI_TEST_CANVAS_INPUT_H

#include <cstring>
#include <cmath>
#include <gtk/gtk.h>

#include "model/CElem.h"
#include "window/interface.h"
#include "main.h"
#include "picture/paint.h"

/* Delivers a button press or release at canvas pixel (x, y); returns the handler's result. */
inline gboolean send_button(GdkEventType type, guint button, double x, double y, guint state = 0)
{
    GdkEventButton event = {};
    event.type = type;
    event.window = canvas->window;
    event.send_event = TRUE;
    event.time = GDK_CURRENT_TIME;
    event.x = x;
    event.y = y;
    event.state = state;
    event.button = button;
    event.device = gdk_device_get_core_pointer();
    return gtk_widget_event(canvas, reinterpret_cast<GdkEvent *>(&event));
}

inline gboolean press(double x, double y, guint button = 1)
{
    return send_button(GDK_BUTTON_PRESS, button, x, y);
}

inline gboolean release(double x, double y, guint button = 1)
{
    return send_button(GDK_BUTTON_RELEASE, button, x, y);
}

/* A left click: press and release at the same pixel. */
inline void click(double x, double y)
{
    press(x, y);
    release(x, y);
}

inline void right_click(double x, double y)
{
    press(x, y, 3);
    release(x, y, 3);
}

/* Clicks a tool item's own button, as the user's click would. */
inline void click_tool_item(GtkWidget *item)
{
    gtk_button_clicked(GTK_BUTTON(gtk_bin_get_child(GTK_BIN(item))));
}

inline void choose_tool(int tool)
{
    click_tool_item(togbut[tool]);
}

/* World point i of an element, as a pair. */
struct WorldPoint {
    double x, y;
    bool operator==(const WorldPoint &other) const { return x == other.x && y == other.y; }
};

inline WorldPoint point_of(const CElem *elem, unsigned index)
{
    WorldPoint point = {NAN, NAN};
    elem->getPoint(index, &point.x, &point.y);
    return point;
}

/* RGB of one back-buffer pixel, as 0xRRGGBB. */
inline unsigned back_buffer_pixel(int x, int y)
{
    cairo_surface_flush(bbuf);
    const unsigned char *row =
        cairo_image_surface_get_data(bbuf) + y * cairo_image_surface_get_stride(bbuf);
    guint32 pixel;
    memcpy(&pixel, row + 4 * x, sizeof pixel); /* 0x00RRGGBB in the machine's byte order */
    return pixel & 0xFFFFFFu;
}

#endif
