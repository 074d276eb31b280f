/*
 * A back buffer of the test's own, without the main window, and the pixels
 * read back from it as a user would see them after the next expose.
 */
#ifndef PENTARI_TEST_PAINT_BUFFER_H
#define PENTARI_TEST_PAINT_BUFFER_H

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sstream>
#include <string>

#include "model/CElem.h"
#include "main.h"
#include "picture/paint.h"

/* 0xRRGGBB as a 24-bit display shows a colour given in 16-bit channels. */
constexpr guint32 rgb8(guint16 red, guint16 green, guint16 blue)
{
    return guint32(red >> 8) << 16 | guint32(green >> 8) << 8 | guint32(blue >> 8);
}

/* Colours as the tests pass them, and as the display shows them. */
struct Colour16 {
    guint16 red, green, blue;
    guint32 shown() const { return rgb8(red, green, blue); }
};
const Colour16 outline = {0xc0c0, 0x1010, 0x1010};
const Colour16 fill = {0x2020, 0x3030, 0xe0e0};
const Colour16 handle = {10000, 55000, 10000};
const guint32 black = rgb8(0, 0, 0);
const guint32 below = rgb8(0xffff, 0xffff, 0x8080); /* what the buffer held before */

/* A copy of the back buffer's pixels. */
class Picture
{
  public:
    explicit Picture(GdkPixbuf *pixbuf) : pixbuf_(pixbuf) {}
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;
    ~Picture() { g_object_unref(pixbuf_); }

    int width() const { return gdk_pixbuf_get_width(pixbuf_); }
    int height() const { return gdk_pixbuf_get_height(pixbuf_); }

    /* The colour at a picture position, 0xRRGGBB. */
    guint32 at(int x, int y) const
    {
        const guchar *pixel = gdk_pixbuf_get_pixels(pixbuf_) +
                              y * gdk_pixbuf_get_rowstride(pixbuf_) +
                              x * gdk_pixbuf_get_n_channels(pixbuf_);
        return guint32(pixel[0]) << 16 | guint32(pixel[1]) << 8 | pixel[2];
    }

    /* Where the picture differs from the expected colours: empty when nowhere. */
    std::string differences(const std::function<guint32(int, int)> &expected) const
    {
        std::ostringstream report;
        int count = 0;
        for (int y = 0; y < height(); y++)
            for (int x = 0; x < width(); x++)
                if (at(x, y) != expected(x, y) && count++ < 5)
                    report << " (" << x << "," << y << ") is " << hex(at(x, y)) << " not "
                           << hex(expected(x, y)) << ";";
        if (count > 0)
            report << " " << count << " pixels differ";
        return report.str();
    }

  private:
    GdkPixbuf *pixbuf_;

    static std::string hex(guint32 rgb)
    {
        char text[8];
        g_snprintf(text, sizeof text, "%06x", rgb);
        return text;
    }
};

/* Replaces bbuf by a new back buffer of the given size, painted in one colour. */
inline void make_back_buffer(int width, int height, guint32 rgb)
{
    paint_resize_buffer(width, height);
    can_width = width;
    can_height = height;
    cairo_t *cr = cairo_create(bbuf);
    cairo_set_source_rgb(cr, (rgb >> 16 & 0xff) / 255.0, (rgb >> 8 & 0xff) / 255.0,
                         (rgb & 0xff) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

/* The pixels of an RGB image surface. */
inline Picture read_image(cairo_surface_t *image)
{
    cairo_surface_flush(image);
    int width = cairo_image_surface_get_width(image),
        height = cairo_image_surface_get_height(image);
    GdkPixbuf *pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    for (int y = 0; y < height; y++) {
        const unsigned char *row =
            cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        guchar *out = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf);
        for (int x = 0; x < width; x++) {
            guint32 pixel;
            memcpy(&pixel, row + 4 * x, sizeof pixel); /* 0x00RRGGBB in the machine's order */
            out[3 * x] = guchar(pixel >> 16);
            out[3 * x + 1] = guchar(pixel >> 8);
            out[3 * x + 2] = guchar(pixel);
        }
    }
    return Picture(pixbuf);
}

inline Picture read_back_buffer()
{
    return read_image(bbuf);
}

/* Draws one element into the back buffer at the view, as a redraw does. */
inline void draw_one(const CElem &elem)
{
    draw_elements({const_cast<CElem *>(&elem)});
}

/* Names parameterized cases after their table entry's `name`. */
template <typename Case> std::string case_name(const testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

/* Every test starts at zoom 1 with the world origin in the top-left corner. */
class BackBufferTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(gdk_display_get_default(), nullptr) << "no X display";
        set_view(1.0, 0.0, 0.0);
    }
    void TearDown() override
    {
        if (bbuf != nullptr)
            cairo_surface_destroy(bbuf);
        bbuf = nullptr;
    }

    static void set_view(double new_zoom, double scroll_x, double scroll_y)
    {
        zoom = new_zoom;
        scroll[0] = scroll_x;
        scroll[1] = scroll_y;
    }
};

#endif
