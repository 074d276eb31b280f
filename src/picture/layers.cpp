/*
 * The cached layers of a drag.  A full redraw paints the grid and then every
 * element in list order; during a drag only the elements in one stretch of
 * that order, elems[first, end), can change between motions (nothing, the
 * last element, or the picked elements from the lowest to the highest).  So
 * the picture splits into three parts, each a client-side image:
 *
 *   below:  the grid and elems[0, first), opaque, copied as it is;
 *   middle: elems[first, end), drawn into the back buffer at every motion,
 *           or, when every element of the stretch is picked and all of it
 *           lay on the canvas, drawn once into the moving layer, which each
 *           motion composites at the drag's offset in whole pixels;
 *   above:  elems[end, n), with transparency, composited over the rest.
 *
 * Compositing with OVER is associative, so the composite equals the full
 * redraw up to the rounding of 8-bit channels (within two levels; see the
 * drag tests).  A moved
 * picture equals the picture drawn at the moved place when the offset is a
 * whole number of pixels, as snapped offsets are at every zoom step;
 * otherwise the release draws it exactly.
 *
 * The layers live from the first motion of a drag to the next redraw(), and
 * every motion compares a fingerprint of the view and of every cached
 * element with the one they were built from.  A full redraw passes through
 * the below layer of the drag that may follow it, so it keeps a copy, the
 * snapshot, which that drag's first motion takes over when it still fits.
 * Start reading at redraw_drag_motion() at the end.
 */
#include "picture/layers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/CElemText.h"
#include "window/interface.h"
#include "main.h"
#include "picture/bands.h"
#include "picture/paint.h"

namespace
{

/* The layers of the drag in progress. */
struct Layers {
    cairo_surface_t *below = nullptr;         /* the grid and elems[0, first) */
    cairo_surface_t *moving = nullptr;        /* elems[first, end) as at the build, or null */
    cairo_surface_t *above = nullptr;         /* elems[end, n); null when there are none */
    size_t first = 0, end = 0;                /* elems[first, end) change at every motion */
    uint64_t fingerprint = 0;                 /* of the view and the cached elements at the build */
    std::vector<CElem::tPoint> moving_points; /* of elems[first, end) at the build */
    GdkRectangle changed = {};                /* picture box of what the last motion changed */
};

Layers layers;     /* valid while held */
bool held = false; /* true from a build to the next drop */

/* The back buffer as the last full redraw had it after the grid and elems[0, first). */
struct Snapshot {
    cairo_surface_t *surface = nullptr;
    size_t first = 0;
    uint64_t fingerprint = 0; /* fingerprint_of(first, elems.size(), false) when taken */
};
Snapshot snapshot;

/* Pixels around a picked point that its handle covers (the square is 10 wide). */
const int HANDLE_REACH = 6;
/* Pixels around the corners of a one-pixel outline drawn over the picture. */
const int OVERLAY_REACH = 2;
/* Boxes stop this far from the canvas: far beyond it, and their sizes stay far below INT_MAX. */
const int BOX_LIMIT = 1 << 20;
/* World units by which a moving point may stray from the common offset (rounding). */
const double OFFSET_TOLERANCE = 1e-6;

/* ---- what changes ---- */

/* The stretch of the drawing order that a motion of this kind can change. */
void changing_range(DragChange change, size_t *first, size_t *end)
{
    size_t count = elems.size();
    *first = *end = count;
    if (change == DRAG_CHANGES_LAST && count > 0) {
        *first = count - 1;
    } else if (change == DRAG_CHANGES_PICKED || change == DRAG_RESHAPES_PICKED) {
        for (size_t i = 0; i < count; i++) {
            if (!elems[i]->selected)
                continue;
            *first = std::min(*first, i);
            *end = i + 1;
        }
    }
}

/* ---- fingerprint: everything the cached pictures depend on ---- */

class Fingerprint
{
  public:
    void add(uint64_t word) { hash_ = mix(hash_ ^ word); }
    void add(double value)
    {
        uint64_t bits;
        memcpy(&bits, &value, sizeof bits);
        add(bits);
    }
    void add(const void *pointer)
    {
        add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)));
    }
    void add(tColor colour)
    {
        add(uint64_t(colour.red) << 32 | uint64_t(colour.green) << 16 | colour.blue);
    }
    void add(const std::string &bytes)
    {
        add(uint64_t(bytes.size()));
        for (unsigned char byte : bytes)
            add(uint64_t(byte));
    }
    uint64_t value() const { return hash_; }

  private:
    uint64_t hash_ = 0x9e3779b97f4a7c15u;

    /* The finaliser of splitmix64: every input bit reaches every output bit. */
    static uint64_t mix(uint64_t x)
    {
        x += 0x9e3779b97f4a7c15u;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
        return x ^ (x >> 31);
    }
};

/* Without its points, for an element of the moving layer, which may move. */
void add_element(Fingerprint &print, const CElem *elem, bool with_points)
{
    print.add(elem);
    print.add(uint64_t(uint32_t(elem->kind)) << 32 | elem->npoints);
    print.add(uint64_t(elem->visible) << 40 | uint64_t(elem->selected) << 32 |
              uint32_t(elem->group));
    print.add(elem->fg);
    print.add(elem->bg);
    print.add(elem->width);
    print.add(elem->stroke_opacity);
    print.add(elem->fill_opacity);
    print.add(uint64_t(elem->filled) | uint64_t(elem->stroked) << 8 | uint64_t(elem->dash) << 16 |
              uint64_t(elem->cap) << 24 | uint64_t(elem->join) << 32 |
              uint64_t(elem->arrow_start) << 40 | uint64_t(elem->arrow_end) << 48);
    for (const tPointNode *node = elem->points; with_points && node != nullptr; node = node->next) {
        print.add(node->x);
        print.add(node->y);
    }
    if (elem->kind == CElem::KIND_TEXT) {
        auto *text = static_cast<const CElemText *>(elem);
        print.add(text->text());
        print.add(text->fontString());
        print.add(text->angle());
    }
    if (elem->kind == CElem::KIND_ELLIPSE) /* a turn about the centre moves no point */
        print.add(static_cast<const CElemEllipse *>(elem)->angle());
}

/* The view, the buffer and every element outside elems[first, end); with
 * moving, those inside it too, without their points. */
uint64_t fingerprint_of(size_t first, size_t end, bool moving)
{
    Fingerprint print;
    print.add(bbuf);
    print.add(uint64_t(uint32_t(can_width)) << 32 | uint32_t(can_height));
    print.add(zoom);
    print.add(scroll[0]);
    print.add(scroll[1]);
    print.add(uint64_t(elems.size()));
    print.add(uint64_t(first));
    print.add(uint64_t(end));
    print.add(uint64_t(moving));
    for (size_t i = 0; i < elems.size(); i++) {
        bool changing = i >= first && i < end;
        if (!changing || moving)
            add_element(print, elems[i], !changing);
    }
    return print.value();
}

/* ---- building and dropping ---- */

cairo_surface_t *new_layer(cairo_format_t format)
{
    return cairo_image_surface_create(format, can_width, can_height);
}

/* Draws elems[from, to), with the handles of the picked ones, onto a layer. */
void draw_elements_into(cairo_surface_t *layer, size_t from, size_t to)
{
    RenderView view = canvas_view();
    draw_in_bands(layer, [&](cairo_t *cr) { render_elements(cr, elems, from, to, view, true); });
}

/* Paints the source over the target at a pixel offset. */
void composite(cairo_surface_t *target, cairo_surface_t *source, int dx, int dy,
               cairo_operator_t op)
{
    cairo_t *cr = cairo_create(target);
    cairo_set_operator(cr, op);
    cairo_set_source_surface(cr, source, dx, dy);
    cairo_paint(cr);
    cairo_destroy(cr);
}

void take_snapshot(size_t first)
{
    if (snapshot.surface == nullptr ||
        cairo_image_surface_get_width(snapshot.surface) != can_width ||
        cairo_image_surface_get_height(snapshot.surface) != can_height) {
        if (snapshot.surface != nullptr)
            cairo_surface_destroy(snapshot.surface);
        snapshot.surface = new_layer(CAIRO_FORMAT_RGB24);
    }
    cairo_surface_flush(bbuf);
    composite(snapshot.surface, bbuf, 0, 0, CAIRO_OPERATOR_SOURCE);
    snapshot.first = first;
    snapshot.fingerprint = fingerprint_of(first, elems.size(), false);
}

/* The snapshot, handed over, when it holds exactly the grid and elems[0, first); else null. */
cairo_surface_t *below_from_snapshot(size_t first)
{
    if (snapshot.surface == nullptr || snapshot.first != first ||
        snapshot.fingerprint != fingerprint_of(first, elems.size(), false))
        return nullptr;
    cairo_surface_t *below = snapshot.surface;
    snapshot.surface = nullptr;
    return below;
}

/* Widens box to take in the picture position of every world point, `reach` pixels around. */
void add_points(GdkRectangle *box, bool *empty, const CElem::tPoint *points, unsigned count,
                int reach)
{
    for (unsigned i = 0; i < count; i++) {
        int px, py;
        world_to_picture(points[i].x, points[i].y, &px, &py);
        px = std::clamp(px, -BOX_LIMIT, BOX_LIMIT);
        py = std::clamp(py, -BOX_LIMIT, BOX_LIMIT);
        GdkRectangle around = {px - reach, py - reach, 2 * reach + 1, 2 * reach + 1};
        if (*empty)
            *box = around;
        else
            gdk_rectangle_union(box, &around, box);
        *empty = false;
    }
}

/* Every shape lies within the box of its handles; its paint (twice its reach, as a
 * whole width stands for the half that a pen reaches) and handles reach beyond it. */
void add_element_box(GdkRectangle *box, bool *empty, const CElem *elem)
{
    unsigned count = 0;
    CElem::tPoint *handles = elem->boundary(&count);
    if (handles == nullptr)
        return;
    add_points(box, empty, handles, count, zoom_thickness(2 * elem->paintReach()) + HANDLE_REACH);
    delete[] handles;
}

/* The points of elems[first, end) in order. */
std::vector<CElem::tPoint> points_of(size_t first, size_t end)
{
    std::vector<CElem::tPoint> points;
    for (size_t i = first; i < end; i++)
        for (const tPointNode *node = elems[i]->points; node != nullptr; node = node->next)
            points.push_back({node->x, node->y});
    return points;
}

/*
 * Whether elems[first, end) can be drawn once and moved as a picture: all of
 * it picked (what moves), with texts left out (their letters are placed by
 * the font, not on pixels), and all of it on the canvas, so that the layer
 * holds every pixel of it.
 */
bool stretch_moves_as_one(DragChange change, size_t first, size_t end)
{
    if (change != DRAG_CHANGES_PICKED || first >= end)
        return false;
    GdkRectangle box = {0, 0, 0, 0};
    bool empty = true;
    for (size_t i = first; i < end; i++) {
        if (!elems[i]->selected || elems[i]->kind == CElem::KIND_TEXT)
            return false;
        if (elems[i]->visible)
            add_element_box(&box, &empty, elems[i]);
    }
    return empty || (box.x >= 0 && box.y >= 0 && box.x + box.width <= can_width &&
                     box.y + box.height <= can_height);
}

/*
 * The offset of the moving layer in pixels: how far its elements have moved
 * since the build.  False when they did not all move by one offset.  *whole
 * tells whether the offset is a whole number of pixels, where the moved
 * picture is exact.
 */
bool moving_offset(int *dx, int *dy, bool *whole)
{
    std::vector<CElem::tPoint> now = points_of(layers.first, layers.end);
    const std::vector<CElem::tPoint> &then = layers.moving_points;
    if (now.size() != then.size())
        return false;
    double wx = now.empty() ? 0 : now[0].x - then[0].x, wy = now.empty() ? 0 : now[0].y - then[0].y;
    for (size_t i = 0; i < now.size(); i++)
        if (std::abs(now[i].x - then[i].x - wx) > OFFSET_TOLERANCE ||
            std::abs(now[i].y - then[i].y - wy) > OFFSET_TOLERANCE)
            return false;
    double px = std::clamp(wx * zoom, -1e6, 1e6), py = std::clamp(wy * zoom, -1e6, 1e6);
    *dx = int(std::lround(px));
    *dy = int(std::lround(py));
    *whole = std::abs(px - *dx) < 1e-6 && std::abs(py - *dy) < 1e-6;
    return true;
}

void build_layers(size_t first, size_t end, bool moving)
{
    layers.first = first;
    layers.end = end;
    layers.below = below_from_snapshot(first);
    if (layers.below == nullptr) {
        layers.below = new_layer(CAIRO_FORMAT_RGB24);
        draw_in_bands(layers.below, draw_grid_into);
        draw_elements_into(layers.below, 0, first);
    }
    if (moving) {
        layers.moving = new_layer(CAIRO_FORMAT_ARGB32);
        draw_elements_into(layers.moving, first, end);
        layers.moving_points = points_of(first, end);
    }
    if (end < elems.size()) {
        layers.above = new_layer(CAIRO_FORMAT_ARGB32);
        draw_elements_into(layers.above, end, elems.size());
    }
    held = true;
}

void release(cairo_surface_t *&surface)
{
    if (surface != nullptr)
        cairo_surface_destroy(surface);
    surface = nullptr;
}

/* ---- one motion ---- */

/* The back buffer from the layers: below, then the middle, then above.  The
 * moving layer stands for the middle when it moved by whole pixels. */
void compose(int dx, int dy, bool whole)
{
    composite(bbuf, layers.below, 0, 0, CAIRO_OPERATOR_SOURCE);
    if (layers.moving != nullptr && whole)
        composite(bbuf, layers.moving, dx, dy, CAIRO_OPERATOR_OVER);
    else
        draw_elements(elems, layers.first, layers.end);
    if (layers.above != nullptr)
        composite(bbuf, layers.above, 0, 0, CAIRO_OPERATOR_OVER);
}

/* The picture box of what this motion draws differently from the last one. */
GdkRectangle changed_box(DragChange change, const CElem::tPoint *overlay, int overlay_count,
                         bool *empty)
{
    GdkRectangle box = {0, 0, 0, 0};
    *empty = true;
    for (size_t i = layers.first; i < layers.end; i++)
        if (change == DRAG_CHANGES_LAST || elems[i]->selected)
            add_element_box(&box, empty, elems[i]);
    add_points(&box, empty, overlay, unsigned(overlay_count), OVERLAY_REACH);
    return box;
}

/* Queues the canvas where the back buffer changed: the old and the new box of what moves. */
void queue_changed_part(bool rebuilt, DragChange change, const CElem::tPoint *overlay,
                        int overlay_count)
{
    bool empty;
    GdkRectangle now = changed_box(change, overlay, overlay_count, &empty);
    GdkRectangle both = layers.changed;
    if (!empty)
        gdk_rectangle_union(&both, &now, &both);
    layers.changed = empty ? GdkRectangle{0, 0, 0, 0} : now;
    GdkRectangle canvas_area = {0, 0, can_width, can_height};
    if (rebuilt)
        gtk_widget_queue_draw(canvas);
    else if (gdk_rectangle_intersect(&both, &canvas_area, &both))
        gtk_widget_queue_draw_area(canvas, both.x, both.y, both.width, both.height);
}

size_t surface_bytes(cairo_surface_t *surface)
{
    if (surface == nullptr)
        return 0;
    return size_t(cairo_image_surface_get_stride(surface)) *
           size_t(cairo_image_surface_get_height(surface));
}

} // namespace

void draw_picture(DragChange anticipated)
{
    drop_layers();
    if (bbuf == nullptr)
        return;
    size_t first, end;
    changing_range(anticipated, &first, &end);
    draw_grid();
    draw_elements(elems, 0, first);
    take_snapshot(first);
    draw_elements(elems, first, elems.size());
}

void drop_layers()
{
    release(layers.below);
    release(layers.moving);
    release(layers.above);
    layers = Layers();
    held = false;
}

bool layers_cached()
{
    return held;
}

size_t layers_memory()
{
    return surface_bytes(layers.below) + surface_bytes(layers.moving) + surface_bytes(layers.above);
}

void redraw_drag_motion(DragChange change, const CElem::tPoint *overlay, int overlay_count)
{
    if (bbuf == nullptr)
        return;
    size_t first, end;
    changing_range(change, &first, &end);
    bool moving = held ? layers.moving != nullptr : stretch_moves_as_one(change, first, end);
    uint64_t fingerprint = fingerprint_of(first, end, moving);
    int dx = 0, dy = 0;
    bool whole = true;
    bool rebuilt =
        !held || fingerprint != layers.fingerprint || (moving && !moving_offset(&dx, &dy, &whole));
    if (rebuilt) {
        drop_layers();
        moving = stretch_moves_as_one(change, first, end);
        build_layers(first, end, moving);
        layers.fingerprint = fingerprint_of(first, end, moving);
    }
    compose(dx, dy, whole);
    queue_changed_part(rebuilt, change, overlay, overlay_count);
}
