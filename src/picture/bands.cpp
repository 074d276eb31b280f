/*
 * The bands of draw_in_bands().  A band is a second image surface on the
 * rows of the first (cairo_image_surface_create_for_data), so that no cairo
 * object is shared between threads: each worker has its own surface and
 * context, and the bands' rows do not overlap.  The calling thread draws
 * the first band itself and then waits for the others, which a pool of
 * worker threads draws; the pool lives as long as the program.  Within an
 * area, a band's surface covers the area's columns of its rows only: the
 * edge of a surface limits the drawing as a clip would, but without the
 * clip's different antialiasing, which would shift edges by several levels.
 */
#include "picture/bands.h"

#include <algorithm>
#include <glib.h>
#include <vector>

namespace
{

/* Bands are at least this many rows high: a thin band costs more to set up than it saves. */
const int SMALLEST_BAND = 32;

unsigned chosen_threads = 0; /* 0: one per core */
GThreadPool *pool = nullptr;

/* Counts the bands still being drawn; the caller waits until none are. */
struct Completion {
    GMutex mutex;
    GCond all_done;
    int remaining;
};

/* Bytes of a pixel of the images drawn in bands: RGB24 and ARGB32 both have four. */
const size_t PIXEL_BYTES = 4;

struct Band {
    cairo_surface_t *image;
    cairo_rectangle_int_t area; /* the image's pixels that the band covers */
    const std::function<void(cairo_t *)> *draw;
    Completion *completion;
};

void draw_band(const Band &band)
{
    int stride = cairo_image_surface_get_stride(band.image);
    unsigned char *first = cairo_image_surface_get_data(band.image) + size_t(band.area.y) * stride +
                           size_t(band.area.x) * PIXEL_BYTES;
    cairo_surface_t *surface =
        cairo_image_surface_create_for_data(first, cairo_image_surface_get_format(band.image),
                                            band.area.width, band.area.height, stride);
    cairo_t *cr = cairo_create(surface);
    cairo_translate(cr, -band.area.x, -band.area.y);
    (*band.draw)(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface); /* the pixels are in the image's rows before the count drops */
    cairo_surface_destroy(surface);
}

void worker(gpointer data, gpointer)
{
    auto *band = static_cast<Band *>(data);
    draw_band(*band);
    Completion *completion = band->completion;
    g_mutex_lock(&completion->mutex);
    if (--completion->remaining == 0)
        g_cond_signal(&completion->all_done);
    g_mutex_unlock(&completion->mutex);
}

/* The pool of the workers beside the calling thread; null when there are none. */
GThreadPool *workers(unsigned threads)
{
    if (threads <= 1)
        return nullptr;
    if (pool == nullptr)
        pool = g_thread_pool_new(worker, nullptr, int(threads - 1), FALSE, nullptr);
    else if (g_thread_pool_get_max_threads(pool) != int(threads - 1))
        g_thread_pool_set_max_threads(pool, int(threads - 1), nullptr);
    return pool;
}

} // namespace

unsigned bands_threads()
{
    return chosen_threads != 0 ? chosen_threads : std::max(1u, unsigned(g_get_num_processors()));
}

void bands_set_threads(unsigned count)
{
    chosen_threads = count;
}

namespace
{

int band_count(int height)
{
    return std::clamp(height / SMALLEST_BAND, 1, int(bands_threads()));
}

/* The area (within the image, not empty) cut into bands of its rows. */
void draw_area_in_bands(cairo_surface_t *image, const cairo_rectangle_int_t &area,
                        const std::function<void(cairo_t *)> &draw)
{
    g_assert(cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24 ||
             cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32);
    int count = band_count(area.height);
    GThreadPool *helpers = workers(unsigned(count));
    cairo_surface_flush(image);
    Completion completion;
    g_mutex_init(&completion.mutex);
    g_cond_init(&completion.all_done);
    completion.remaining = count - 1;
    std::vector<Band> bands;
    for (int i = 0; i < count; i++) {
        int top = area.y + area.height * i / count, bottom = area.y + area.height * (i + 1) / count;
        bands.push_back({image, {area.x, top, area.width, bottom - top}, &draw, &completion});
    }
    for (int i = 1; i < count; i++)
        g_thread_pool_push(helpers, &bands[i], nullptr);
    draw_band(bands[0]);
    g_mutex_lock(&completion.mutex);
    while (completion.remaining > 0)
        g_cond_wait(&completion.all_done, &completion.mutex);
    g_mutex_unlock(&completion.mutex);
    g_cond_clear(&completion.all_done);
    g_mutex_clear(&completion.mutex);
    cairo_surface_mark_dirty(image);
}

} // namespace

void draw_in_bands(cairo_surface_t *image, const std::function<void(cairo_t *)> &draw)
{
    int width = cairo_image_surface_get_width(image);
    int height = cairo_image_surface_get_height(image);
    if (band_count(height) == 1) {
        cairo_t *cr = cairo_create(image);
        draw(cr);
        cairo_destroy(cr);
        return;
    }
    draw_area_in_bands(image, {0, 0, width, height}, draw);
}

void draw_in_bands_within(cairo_surface_t *image, const cairo_rectangle_int_t &area,
                          const std::function<void(cairo_t *)> &draw)
{
    cairo_rectangle_int_t whole = {0, 0, cairo_image_surface_get_width(image),
                                   cairo_image_surface_get_height(image)};
    int left = std::max(area.x, whole.x), top = std::max(area.y, whole.y);
    int right = std::min(area.x + area.width, whole.width);
    int bottom = std::min(area.y + area.height, whole.height);
    if (left < right && top < bottom)
        draw_area_in_bands(image, {left, top, right - left, bottom - top}, draw);
}
