/*
 * Pentari's PNG export against rsvg-convert's picture of the same file: PNG
 * bytes decoded onto white, and the share of pixels that differ by more than
 * a quarter in a channel, with Pentari's picture placed at its export box.
 */
#ifndef PENTARI_RSVG_COMPARE_H
#define PENTARI_RSVG_COMPARE_H

#include <algorithm>
#include <cairo.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/export.h"
#include "scratch_files.h"

struct PngSource {
    const std::string &bytes;
    size_t at = 0;
};

inline cairo_status_t read_png(void *closure, unsigned char *data, unsigned int length)
{
    auto *source = static_cast<PngSource *>(closure);
    if (source->bytes.size() - source->at < length)
        return CAIRO_STATUS_READ_ERROR;
    memcpy(data, source->bytes.data() + source->at, length);
    source->at += length;
    return CAIRO_STATUS_SUCCESS;
}

/* A decoded picture, its pixels as 0xAARRGGBB. */
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    /* White outside the picture, as both renderers' backgrounds are. */
    uint32_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xffffffff;
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
};

inline Picture decode_png(const std::string &bytes)
{
    PngSource source{bytes};
    cairo_surface_t *surface = cairo_image_surface_create_from_png_stream(read_png, &source);
    Picture picture;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_t *image =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
                                       cairo_image_surface_get_height(surface));
        cairo_t *cr = cairo_create(image);
        cairo_set_source_rgb(cr, 1, 1, 1); /* rsvg's picture may be transparent */
        cairo_paint(cr);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(image);
        picture.width = cairo_image_surface_get_width(image);
        picture.height = cairo_image_surface_get_height(image);
        int stride = cairo_image_surface_get_stride(image);
        const unsigned char *data = cairo_image_surface_get_data(image);
        for (int y = 0; y < picture.height; y++)
            for (int x = 0; x < picture.width; x++)
                picture.pixels.push_back(
                    *reinterpret_cast<const uint32_t *>(data + y * stride + x * 4));
        cairo_surface_destroy(image);
    }
    cairo_surface_destroy(surface);
    return picture;
}

inline int channel_difference(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return most;
}

/*
 * How much of the fixture's page differs between the pictures: the share of
 * pixels whose channels differ by more than a quarter.  Antialiased edges
 * and outline widths rounded to whole units differ along the outlines only.
 */
inline const double MOST_DIFFERING_SHARE = 0.03;

inline double differing_share(const Picture &reference, const Picture &ours, ExportBox box)
{
    int differing = 0;
    for (int y = 0; y < reference.height; y++)
        for (int x = 0; x < reference.width; x++)
            if (channel_difference(reference.at(x, y), ours.at(x - int(box.x0), y - int(box.y0))) >
                64)
                differing++;
    return double(differing) / (double(reference.width) * reference.height);
}

/* rsvg-convert's picture of the file at its own size; empty when it failed. */
inline Picture rsvg_picture_of_file(const std::string &path)
{
    std::string dir = fresh_dir("pentari-rsvg-"), out = dir + "/out.png";
    std::string command = "rsvg-convert -o '" + out + "' '" + path + "' 2>/dev/null";
    Picture picture;
    if (std::system(command.c_str()) == 0)
        picture = decode_png(read_all(out));
    std::remove(out.c_str());
    rmdir(dir.c_str());
    return picture;
}

/* rsvg-convert's picture of the document; empty when it failed. */
inline Picture rsvg_picture(const std::string &document)
{
    std::string path = fresh_dir("pentari-construct-") + "/in.svg";
    std::ofstream(path) << document;
    return rsvg_picture_of_file(path);
}

#endif
