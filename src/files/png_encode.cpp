/*
 * PNG encoding with libpng.  libpng reports an error by a long jump back
 * to png_encode_rgb24(), so the part between setjmp() and the end holds no
 * object with a destructor.
 */
#include "files/png_encode.h"

#include <glib.h>
#include <png.h>

namespace
{

/* zlib's fastest level that still compresses: the white of a picture shrinks as much. */
const int COMPRESSION_LEVEL = 1;

void append_png_bytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string *>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char *>(data), length);
}

void flush_nothing(png_structp) {}

void keep_error(png_structp png, png_const_charp message)
{
    *static_cast<std::string *>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

/* An RGB24 pixel is a 32-bit word 0xXXRRGGBB: in memory B, G, R, X on a little-endian
 * machine, X, R, G, B on a big-endian one.  libpng drops the X byte and orders the rest. */
void take_rgb24_pixels(png_structp png)
{
#if G_BYTE_ORDER == G_LITTLE_ENDIAN
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
#else
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
}

} // namespace

bool png_encode_rgb24(cairo_surface_t *image, std::string *bytes, std::string *why)
{
    cairo_surface_flush(image);
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, why, keep_error, ignore_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *why = "out of memory for the PNG encoder";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    int width = cairo_image_surface_get_width(image);
    int height = cairo_image_surface_get_height(image);
    png_set_write_fn(png, bytes, append_png_bytes, flush_nothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, COMPRESSION_LEVEL);
    png_write_info(png, info);
    take_rgb24_pixels(png);
    unsigned char *row = cairo_image_surface_get_data(image);
    int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; y++, row += stride)
        png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
