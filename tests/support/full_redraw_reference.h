/*
 * The back buffer compared with a full redraw of the same state: its pixels
 * are copied, the back buffer is then painted the way redraw() paints it
 * (grid, every element, the tool's handles, the selection rectangle while one is dragged),
 * read again and compared.  The cached layers of a drag are composited
 * with OVER, which is associative but here rounds to 8 bits: a layer holds
 * premultiplied colour and alpha of 8 bits each.  One antialiased edge in a
 * layer composites to exactly what drawing it directly gives, but where two
 * edges in one layer share a pixel (an element's fill and its outline, or
 * two elements), the layer rounds their combined colour and alpha once
 * each, and the rounded alpha then scales the picture below, while the
 * direct drawing rounds after each edge: the results may differ by up to
 * two levels per channel (the bound of the rounding steps is two and a
 * half), so that is what the comparison allows.  The full redraw goes
 * straight to the drawing functions, so it leaves the drag's layers alone,
 * and the back buffer is put back as it was after the comparison: the next
 * motion of a drag may redraw only part of it.
 */
#ifndef PENTARI_TEST_FULL_REDRAW_REFERENCE_H
#define PENTARI_TEST_FULL_REDRAW_REFERENCE_H

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <sstream>
#include <string>
#include <vector>

#include "model/CElem.h"
#include "window/callbacks.h"
#include "main.h"
#include "picture/layers.h"
#include "picture/paint.h"
#include "window/textedit.h"
#include "window/tools/tools.h"

/* The colours of the back buffer, three bytes a pixel, row after row. */
inline std::vector<guint8> rgb_pixels(cairo_surface_t *image)
{
    cairo_surface_flush(image);
    int width = cairo_image_surface_get_width(image),
        height = cairo_image_surface_get_height(image);
    std::vector<guint8> bytes;
    bytes.reserve(size_t(width) * height * 3);
    for (int y = 0; y < height; y++) {
        const unsigned char *row =
            cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        for (int x = 0; x < width; x++) {
            guint32 pixel;
            memcpy(&pixel, row + 4 * x, sizeof pixel); /* 0x00RRGGBB in the machine's order */
            bytes.push_back(guint8(pixel >> 16));
            bytes.push_back(guint8(pixel >> 8));
            bytes.push_back(guint8(pixel));
        }
    }
    return bytes;
}

/*
 * The colours of a window, three bytes a pixel.  A widget's window may be
 * one that only the toolkit knows, whose raw image comes from the wrong
 * place; the pixbuf reader finds it.
 */
inline std::vector<guint8> rgb_pixels(GdkDrawable *drawable)
{
    int width, height;
    gdk_drawable_get_size(drawable, &width, &height);
    GdkPixbuf *pixbuf = gdk_pixbuf_get_from_drawable(
        nullptr, drawable, gdk_screen_get_system_colormap(gdk_screen_get_default()), 0, 0, 0, 0,
        width, height);
    std::vector<guint8> bytes;
    const guint8 *pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < height; y++) {
        const guint8 *start = pixels + y * gdk_pixbuf_get_rowstride(pixbuf);
        bytes.insert(bytes.end(), start, start + width * gdk_pixbuf_get_n_channels(pixbuf));
    }
    g_object_unref(pixbuf);
    return bytes;
}

/* Where two pixel dumps of the back buffer differ in a channel by more than
 * the tolerance of their row: empty when nowhere. */
inline std::string pixel_differences(const std::vector<guint8> &shown,
                                     const std::vector<guint8> &expected,
                                     const std::vector<int> &row_tolerance)
{
    if (shown.size() != expected.size())
        return "sizes differ";
    const size_t row = shown.size() / size_t(can_height);
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < shown.size(); i++)
        if (std::abs(int(shown[i]) - int(expected[i])) > row_tolerance[i / row] && differing++ == 0)
            first = i;
    if (differing == 0)
        return "";
    std::ostringstream report;
    report << differing << " bytes differ, the first at pixel row " << first / row << ", byte "
           << first % row << " of the row";
    return report.str();
}

/* Where two pixel dumps of the back buffer differ by more than `tolerance`
 * levels in a channel: empty when nowhere. */
inline std::string pixel_differences(const std::vector<guint8> &shown,
                                     const std::vector<guint8> &expected, int tolerance = 0)
{
    return pixel_differences(shown, expected, std::vector<int>(size_t(can_height), tolerance));
}

/* The selection rectangle as the Select drag draws it, from the press point to (wx, wy). */
inline void draw_reference_band(double wx, double wy)
{
    draw_rubber_band(lx, ly, wx, wy);
}

/*
 * The pixels of a full redraw of the present state; with band set, the
 * selection rectangle to (wx, wy) is part of the picture.  The back buffer
 * is put back as it was.
 */
inline std::vector<guint8> full_redraw_pixels(bool band = false, double wx = 0, double wy = 0)
{
    cairo_surface_t *kept = cairo_surface_create_similar_image(
        bbuf, CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(bbuf),
        cairo_image_surface_get_height(bbuf));
    auto copy = [](cairo_surface_t *from, cairo_surface_t *to) {
        cairo_t *cr = cairo_create(to);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, from, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    };
    copy(bbuf, kept);
    draw_grid();
    redraw_elements();
    draw_tool_furniture(pointer);
    text_edit_draw_caret();
    if (band)
        draw_reference_band(wx, wy);
    std::vector<guint8> pixels = rgb_pixels(bbuf);
    copy(kept, bbuf);
    cairo_surface_destroy(kept);
    return pixels;
}

/* Compares the back buffer with a full redraw of the present state (see full_redraw_pixels()). */
inline std::string differences_from_full_redraw(bool band = false, double wx = 0, double wy = 0)
{
    std::vector<guint8> shown = rgb_pixels(bbuf);
    return pixel_differences(shown, full_redraw_pixels(band, wx, wy), 2);
}

/*
 * The pixels of a full redraw of the drawing with every pick raised to just
 * below the element above the highest pick, their order kept: what a Move
 * drag shows while picks meet elements stacked between them.  The drawing
 * order is restored afterwards.
 */
inline std::vector<guint8> full_redraw_pixels_with_picks_raised()
{
    std::vector<CElem *> order = elems;
    auto past_picks = std::find_if(elems.rbegin(), elems.rend(), [](const CElem *elem) {
                          return elem->selected;
                      }).base();
    std::stable_partition(elems.begin(), past_picks,
                          [](const CElem *elem) { return !elem->selected; });
    std::vector<guint8> pixels = full_redraw_pixels();
    elems = order;
    return pixels;
}

inline std::string differences_from_full_redraw_with_picks_raised()
{
    std::vector<guint8> shown = rgb_pixels(bbuf);
    return pixel_differences(shown, full_redraw_pixels_with_picks_raised(), 2);
}

/* Levels by which one shape cut by the canvas's left or right side may differ, in the
 * rows where its outline crosses the side, from the shape drawn uncut (cairo's rasterizer). */
const int SIDE_CUT_LEVELS = 18;

/*
 * For every picture row, how many visible picks reaching across the canvas's
 * left or right side paint there: each may differ there by SIDE_CUT_LEVELS
 * in the moving layer, which holds the picks uncut.
 */
inline std::vector<int> side_picks_by_row()
{
    std::vector<int> count(size_t(can_height), 0);
    for (const CElem *elem : elems) {
        unsigned n = 0;
        CElem::tPoint *points = elem->selected && elem->visible ? elem->boundary(&n) : nullptr;
        if (points == nullptr)
            continue;
        int reach = zoom_thickness(2 * elem->paintReach()) + 2;
        int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
        for (unsigned i = 0; i < n; i++) {
            int px, py;
            world_to_picture(points[i].x, points[i].y, &px, &py);
            left = std::min(left, px - reach);
            right = std::max(right, px + reach);
            top = std::min(top, py - reach);
            bottom = std::max(bottom, py + reach);
        }
        delete[] points;
        bool in_view = right >= 0 && left < can_width;
        if (in_view && (left < 0 || right >= can_width))
            for (int y = std::max(top, 0); y <= std::min(bottom, can_height - 1); y++)
                count[size_t(y)]++;
    }
    return count;
}

/*
 * Compares the back buffer with the picture a Move drag's motion shows: a
 * full redraw, with the picks raised while they meet elements stacked
 * between them, and, while the moving layer is composited, the rows of picks
 * reaching across a side within SIDE_CUT_LEVELS for each such pick.
 */
inline std::string differences_from_drag_picture()
{
    std::vector<guint8> shown = rgb_pixels(bbuf);
    std::vector<guint8> expected =
        drag_shows_raised_picks() ? full_redraw_pixels_with_picks_raised() : full_redraw_pixels();
    std::vector<int> tolerance = side_picks_by_row();
    for (int &levels : tolerance)
        levels = drag_shows_moving_layer() ? 2 + SIDE_CUT_LEVELS * levels : 2;
    return pixel_differences(shown, expected, tolerance);
}

#endif
