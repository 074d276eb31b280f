/*
 * The PNG encoder of exports: every pixel of the picture comes back from
 * cairo's reader as it was, in its colour order, at sizes whose rows are
 * no multiple of anything, and pngcheck finds the file valid.
 */
#include <cairo.h>
#include <cstdint>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "command_output.h"
#include "files/png_encode.h"
#include "rsvg_compare.h"
#include "scratch_files.h"

namespace
{

/* The 0xXXRRGGBB word of a pixel: red across, green down, blue along the diagonals. */
uint32_t colour_at(int x, int y)
{
    return uint32_t((x * 7) & 255) << 16 | uint32_t((y * 13) & 255) << 8 |
           uint32_t(((x + y) * 5 + 1) & 255);
}

cairo_surface_t *colourful_image(int width, int height)
{
    cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(image);
    unsigned char *data = cairo_image_surface_get_data(image);
    int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; y++) {
        auto *row = reinterpret_cast<uint32_t *>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < width; x++)
            row[x] = colour_at(x, y);
    }
    cairo_surface_mark_dirty(image);
    return image;
}

std::string png_of(int width, int height)
{
    cairo_surface_t *image = colourful_image(width, height);
    std::string bytes, why;
    EXPECT_TRUE(png_encode_rgb24(image, &bytes, &why)) << why;
    cairo_surface_destroy(image);
    return bytes;
}

struct Size {
    int width, height;
};

} // namespace

TEST(PngEncode, every_pixel_decodes_as_it_was_at_every_size)
{
    for (Size size : {Size{1, 1}, Size{37, 5}, Size{300, 2}, Size{3, 200}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        Picture decoded = decode_png(png_of(size.width, size.height));
        ASSERT_EQ(decoded.width, size.width);
        ASSERT_EQ(decoded.height, size.height);
        int wrong = 0;
        for (int y = 0; y < size.height; y++)
            for (int x = 0; x < size.width; x++)
                wrong += decoded.at(x, y) != (0xff000000u | colour_at(x, y));
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PngEncode, pngcheck_finds_an_opaque_eight_bit_rgb_file)
{
    std::string path = fresh_dir() + "/picture.png";
    std::ofstream(path, std::ios::binary) << png_of(37, 5);
    std::string report = shell_output("pngcheck '" + path + "' 2>&1; echo status $?");
    EXPECT_NE(report.find("OK: "), std::string::npos) << report;
    EXPECT_NE(report.find("(37x5, 24-bit RGB, non-interlaced"), std::string::npos) << report;
    EXPECT_NE(report.find("status 0"), std::string::npos) << report;
}
