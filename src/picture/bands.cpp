/*
 * The bands of draw_in_bands().  A band is a second image surface on the
 * rows of the first (cairo_image_surface_create_for_data), so that no cairo
 * object is shared between threads: each worker has its own surface and
 * context, and the bands' rows do not overlap.  The calling thread draws
 * the first band itself and then waits for the others, which a pool of
 * worker threads draws; the pool lives as long as the program.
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

struct Band {
    cairo_surface_t *image;
    int top, height;
    const cairo_rectangle_int_t *clip; /* image pixels the drawing may reach; null: all */
    const std::function<void(cairo_t *)> *draw;
    Completion *completion;
};

void clip_to(cairo_t *cr, const cairo_rectangle_int_t *clip)
{
    if (clip == nullptr)
        return;
    cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
    cairo_clip(cr);
}

void draw_band(const Band &band)
{
    int stride = cairo_image_surface_get_stride(band.image);
    unsigned char *rows = cairo_image_surface_get_data(band.image) + size_t(band.top) * stride;
    cairo_surface_t *surface = cairo_image_surface_create_for_data(
        rows, cairo_image_surface_get_format(band.image), cairo_image_surface_get_width(band.image),
        band.height, stride);
    cairo_t *cr = cairo_create(surface);
    cairo_translate(cr, 0, -band.top);
    clip_to(cr, band.clip);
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

/* Draws into rows [top, top + height) of the image, in bands when they are high enough. */
void draw_rows_in_bands(cairo_surface_t *image, int top, int height,
                        const cairo_rectangle_int_t *clip,
                        const std::function<void(cairo_t *)> &draw)
{
    int count = std::clamp(height / SMALLEST_BAND, 1, int(bands_threads()));
    GThreadPool *helpers = workers(unsigned(count));
    if (helpers == nullptr) {
        cairo_t *cr = cairo_create(image);
        clip_to(cr, clip);
        draw(cr);
        cairo_destroy(cr);
        return;
    }
    cairo_surface_flush(image);
    Completion completion;
    g_mutex_init(&completion.mutex);
    g_cond_init(&completion.all_done);
    completion.remaining = count - 1;
    std::vector<Band> bands;
    for (int i = 0; i < count; i++) {
        int band_top = top + height * i / count, bottom = top + height * (i + 1) / count;
        bands.push_back({image, band_top, bottom - band_top, clip, &draw, &completion});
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
    draw_rows_in_bands(image, 0, cairo_image_surface_get_height(image), nullptr, draw);
}

void draw_in_bands_within(cairo_surface_t *image, const cairo_rectangle_int_t &area,
                          const std::function<void(cairo_t *)> &draw)
{
    if (area.width <= 0 || area.height <= 0)
        return;
    draw_rows_in_bands(image, area.y, area.height, &area, draw);
}
