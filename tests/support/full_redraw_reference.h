/*
 * The back buffer compared byte for byte with a full redraw of the same
 * state: the raw pixels are read from the X server, the back buffer is then
 * painted the way redraw() paints it (grid, every element, the selection
 * rectangle while one is dragged), read again and compared.  The full
 * redraw goes straight to the primitives, so it leaves the drag's cached
 * layers alone, and the next motion overwrites the whole back buffer anyway.
 */
#ifndef PENTARI_TEST_FULL_REDRAW_REFERENCE_H
#define PENTARI_TEST_FULL_REDRAW_REFERENCE_H

#include <cstring>
#include <gtk/gtk.h>
#include <sstream>
#include <string>
#include <vector>

#include "model/CElem.h"
#include "window/callbacks.h"
#include "main.h"
#include "picture/paint.h"
#include "window/textedit.h"

/* The pixel values of a drawable as the server holds them, row after row without padding. */
inline std::vector<guint8> raw_pixels(GdkDrawable *drawable)
{
    int width, height;
    gdk_drawable_get_size(drawable, &width, &height);
    GdkImage *image = gdk_drawable_get_image(drawable, 0, 0, width, height);
    std::vector<guint8> bytes;
    const size_t row = size_t(width) * image->bpp;
    bytes.reserve(row * height);
    for (int y = 0; y < height; y++) {
        const guint8 *start = static_cast<const guint8 *>(image->mem) + y * image->bpl;
        bytes.insert(bytes.end(), start, start + row);
    }
    g_object_unref(image);
    return bytes;
}

/*
 * The colours of a drawable, three bytes a pixel.  A widget's window may be
 * one that only the toolkit knows, whose raw image comes from the wrong
 * place; the pixbuf reader finds it.
 */
inline std::vector<guint8> rgb_pixels(GdkDrawable *drawable)
{
    int width, height;
    gdk_drawable_get_size(drawable, &width, &height);
    GdkPixbuf *pixbuf = gdk_pixbuf_get_from_drawable(
        nullptr, drawable, gdk_drawable_get_colormap(bbuf), 0, 0, 0, 0, width, height);
    std::vector<guint8> bytes;
    const guint8 *pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < height; y++) {
        const guint8 *start = pixels + y * gdk_pixbuf_get_rowstride(pixbuf);
        bytes.insert(bytes.end(), start, start + width * gdk_pixbuf_get_n_channels(pixbuf));
    }
    g_object_unref(pixbuf);
    return bytes;
}

/* Where two pixel dumps of the back buffer differ: empty when they are equal. */
inline std::string pixel_differences(const std::vector<guint8> &shown,
                                     const std::vector<guint8> &expected)
{
    if (shown.size() != expected.size())
        return "sizes differ";
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < shown.size(); i++)
        if (shown[i] != expected[i] && differing++ == 0)
            first = i;
    if (differing == 0)
        return "";
    const size_t row = shown.size() / size_t(can_height);
    std::ostringstream report;
    report << differing << " bytes differ, the first at pixel row " << first / row << ", byte "
           << first % row << " of the row";
    return report.str();
}

/* The selection rectangle as the Select drag draws it, from the press point to (wx, wy). */
inline void draw_reference_band(double wx, double wy)
{
    const CElem::tPoint corners[4] = {{lx, ly}, {wx, ly}, {wx, wy}, {lx, wy}};
    draw_polygon(corners, 4, 0, 0, 0, 15000, 15000, 15000, 1, 0, 0);
}

/*
 * Compares the back buffer with a full redraw of the present state; with
 * band set, the selection rectangle to (wx, wy) is part of the picture.
 */
inline std::string differences_from_full_redraw(bool band = false, double wx = 0, double wy = 0)
{
    std::vector<guint8> shown = raw_pixels(bbuf);
    draw_grid();
    redraw_elements();
    text_edit_draw_caret();
    if (band)
        draw_reference_band(wx, wy);
    return pixel_differences(shown, raw_pixels(bbuf));
}

#endif
