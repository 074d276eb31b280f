/*
 * The cached layers of a drag.  A full redraw paints the grid and then every
 * element in list order; during a drag only the elements in one stretch of
 * that order, elems[first, end), can change between motions (nothing, the
 * last element, or the picked elements from the lowest to the highest).  So
 * the picture splits into three parts, each a client-side image:
 *
 *   below:  the grid and elems[0, first), opaque, copied as it is;
 *   middle: elems[first, end), drawn into the back buffer at every motion,
 *           or, when no text is picked, in two layers drawn once: the
 *           between layer, the unpicked elements of the stretch, and the
 *           moving layer, the picks, an image over the picks' box within a
 *           canvas around the canvas, which each motion composites over the
 *           between layer at the drag's offset in whole pixels;
 *   above:  elems[end, n), with transparency, composited over the rest.
 *
 * Compositing with OVER is associative, so the composite equals the full
 * redraw up to the rounding of 8-bit channels (within two levels; see the
 * drag tests), as long as no pick meets an unpicked element stacked above
 * it.  Where one does, the drag shows the picks raised over the elements
 * between them, as a preview, and the release draws the exact picture.
 * Picks reaching across the canvas's left or right side are a preview too:
 * cairo cuts a shape at the sides of the surface it draws on, and the rows
 * where the cut outline crosses a side come out up to 18 levels different
 * from the uncut shape (along the whole span the shape covers in them),
 * while the moving layer holds the picks uncut.  Drawing them cut at every
 * motion would cost a redraw of all the picks, since they must stay in their
 * stacking order; the release draws them as a full redraw does.  A
 * moved picture equals the picture drawn at the moved place when the offset
 * is a whole number of pixels, as pointer motion and snapped offsets are at
 * every zoom step, and when what comes into view lies in the moving layer
 * (see moved_layer_is_exact()); any other motion draws the middle anew, and
 * the release draws it exactly.
 *
 * The layers live from the press or the first motion of a drag to the next
 * redraw(), and
 * every motion compares a fingerprint of the view and of every cached
 * element with the one they were built from.  A full redraw passes through
 * the below layer of the drag that may follow it, so it keeps a copy, the
 * snapshot, which that drag's first motion takes over when it still fits.
 * Start reading at redraw_drag_motion() at the end.
 *
 * A reshaping drag (a scale, a turn, a point edit) composites and draws only
 * within the damaged area: where its picks, their handles and the overlay
 * lay at the last motion or lie now.  The rest of the back buffer keeps the
 * last motion's picture, which is this one's there.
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

/* An unpicked element stacked between picks, which must cover the picks below it. */
struct Cover {
    GdkRectangle paint;       /* the picture box of its paint */
    GdkRectangle picks_below; /* the picture box of the picks below it, at the build */
};

/* The layers of the drag in progress. */
struct Layers {
    cairo_surface_t *below = nullptr;         /* the grid and elems[0, first) */
    cairo_surface_t *between = nullptr;       /* the unpicked of elems[first, end), or null */
    cairo_surface_t *moving = nullptr;        /* the picks as at the build, or null */
    GdkRectangle moving_box = {};             /* the picture box of the picks at the build */
    GdkRectangle moving_area = {};            /* the part of it that the moving layer covers */
    cairo_surface_t *above = nullptr;         /* elems[end, n); null when there are none */
    size_t first = 0, end = 0;                /* elems[first, end) change at every motion */
    uint64_t fingerprint = 0;                 /* of the view and the cached elements at the build */
    bool moves_as_one = false;                /* the picks move as the moving layer */
    std::vector<CElem::tPoint> moving_points; /* of the picks at the build */
    std::vector<Cover> covers;                /* the visible unpicked elements between picks */
    bool raised = false;            /* the last motion showed picks over elements above them */
    bool composited = false;        /* the last motion composited the moving layer */
    GdkRectangle drawn_across = {}; /* the rows where the last motion drew the middle directly */
    GdkRectangle changed = {};      /* picture box of what the last motion changed */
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

/* Without its points for a pick of the moving layer, which may move. */
void add_element(Fingerprint &print, const CElem *elem, bool with_points)
{
    print.add(elem);
    print.add(uint64_t(uint32_t(elem->kind)) << 32 | elem->npoints);
    print.add(uint64_t(elem->visible) << 40 | uint64_t(elem->selected) << 32 |
              uint32_t(elem->group));
    print.add(elem->fg);
    print.add(elem->bg);
    print.add(elem->width);
    print.add(elem->miter_limit);
    print.add(elem->stroke_opacity);
    print.add(elem->fill_opacity);
    print.add(uint64_t(elem->filled) | uint64_t(elem->stroked) << 8 | uint64_t(elem->dash) << 16 |
              uint64_t(elem->cap) << 24 | uint64_t(elem->join) << 32 |
              uint64_t(elem->arrow_start) << 40 | uint64_t(elem->arrow_end) << 48);
    /* Shared and never changed in place: each stands for its content. */
    for (const void *shared : {static_cast<const void *>(elem->fill_gradient.get()),
                               static_cast<const void *>(elem->stroke_gradient.get()),
                               static_cast<const void *>(elem->dash_lengths.get())})
        print.add(uint64_t(uintptr_t(shared)));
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
 * moving, those inside it too, the picks without their points. */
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
            add_element(print, elems[i], !changing || !elems[i]->selected);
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

/* Draws the picked (or the unpicked) of elems[from, to) in order onto a layer whose top-left
 * pixel shows the picture pixel (left, top). */
void draw_some_into(cairo_surface_t *layer, size_t from, size_t to, bool picked, int left = 0,
                    int top = 0)
{
    RenderView view = canvas_view();
    draw_in_bands(layer, [&](cairo_t *cr) {
        cairo_translate(cr, -left, -top);
        for (size_t i = from; i < to; i++)
            if (elems[i]->selected == picked)
                render_elements(cr, elems, i, i + 1, view, true);
    });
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

/* The points of the picks of elems[first, end) in order. */
std::vector<CElem::tPoint> picked_points_of(size_t first, size_t end)
{
    std::vector<CElem::tPoint> points;
    for (size_t i = first; i < end; i++)
        for (const tPointNode *node = elems[i]->points; elems[i]->selected && node != nullptr;
             node = node->next)
            points.push_back({node->x, node->y});
    return points;
}

/*
 * How far past the canvas the moving layer reaches: one canvas on every
 * side, as far as a drag goes before the view scrolls along (a scroll
 * rebuilds the layers).  What lies beyond is drawn directly when it comes
 * into view.
 */
GdkRectangle moving_reach()
{
    return {-can_width, -can_height, 3 * can_width, 3 * can_height};
}

/*
 * Whether the picks of elems[first, end) can be drawn once and moved as a
 * picture, over a picture of the unpicked elements between them: texts are
 * left out (their letters are placed by the font, not on pixels).  *box:
 * the picture box of the picks' paint and handles, empty when they paint
 * nothing.
 */
bool stretch_moves_as_one(DragChange change, size_t first, size_t end, GdkRectangle *box)
{
    *box = {0, 0, 0, 0};
    if (change != DRAG_CHANGES_PICKED || first >= end)
        return false;
    bool empty = true;
    for (size_t i = first; i < end; i++) {
        if (!elems[i]->selected)
            continue;
        if (elems[i]->kind == CElem::KIND_TEXT)
            return false;
        if (elems[i]->visible)
            add_element_box(box, &empty, elems[i]);
    }
    return true;
}

/* The unpicked visible elements between the picks, each with the box of the picks below it. */
std::vector<Cover> covers_of(size_t first, size_t end)
{
    std::vector<Cover> covers;
    GdkRectangle picks_below = {0, 0, 0, 0};
    bool none_below = true;
    for (size_t i = first; i < end; i++) {
        if (!elems[i]->visible)
            continue;
        if (elems[i]->selected) {
            add_element_box(&picks_below, &none_below, elems[i]);
            continue;
        }
        Cover cover = {{0, 0, 0, 0}, picks_below};
        bool empty = true;
        add_element_box(&cover.paint, &empty, elems[i]);
        if (!empty && !none_below)
            covers.push_back(cover);
    }
    return covers;
}

GdkRectangle shifted(const GdkRectangle &box, int dx, int dy)
{
    return {box.x + dx, box.y + dy, box.width, box.height};
}

/*
 * Whether the picks moved by (dx, dy) meet, on the canvas, an unpicked
 * element stacked above one of them: the moving layer, composited over the
 * unpicked ones, then shows them raised over it.  One box test per element
 * between the picks, against the box of all the picks below it.
 */
bool picks_meet_covers(int dx, int dy)
{
    GdkRectangle canvas_area = {0, 0, can_width, can_height};
    for (const Cover &cover : layers.covers) {
        GdkRectangle moved = shifted(cover.picks_below, dx, dy), common;
        if (gdk_rectangle_intersect(&moved, &cover.paint, &common) &&
            gdk_rectangle_intersect(&common, &canvas_area, &common))
            return true;
    }
    return false;
}

bool contains(const GdkRectangle &outer, const GdkRectangle &inner)
{
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

/*
 * Whether the moving layer moved by whole pixels holds all of the picks that
 * come into view.  The renderer puts every vertex on the pixel it falls in,
 * rounding down, so a whole-pixel shift moves every vertex by as much; the
 * layer holds the picks within a canvas of the canvas on every side, so
 * what comes into view must come from there.
 */
bool moved_layer_is_exact(int dx, int dy)
{
    GdkRectangle seen_from = {-dx, -dy, can_width, can_height}, seen;
    return !gdk_rectangle_intersect(&seen_from, &layers.moving_box, &seen) ||
           contains(layers.moving_area, seen);
}

/*
 * The offset of the moving layer in pixels: how far its elements have moved
 * since the build.  False when they did not all move by one offset.  *whole
 * tells whether the offset is a whole number of pixels by which every vertex
 * moves, where the moved picture is exact.
 */
bool moving_offset(int *dx, int *dy, bool *whole)
{
    std::vector<CElem::tPoint> now = picked_points_of(layers.first, layers.end);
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
    *whole =
        std::abs(px - *dx) < 1e-6 && std::abs(py - *dy) < 1e-6 && moved_layer_is_exact(*dx, *dy);
    return true;
}

/* The moving layer: the picks of elems[first, end) over the part of their box within reach,
 * or none when nothing of them lies there; the between layer: the unpicked ones, or none. */
void build_moving_layer(size_t first, size_t end, const GdkRectangle &box)
{
    layers.moving_points = picked_points_of(first, end);
    layers.covers = covers_of(first, end);
    layers.moving_box = box;
    if (std::any_of(elems.begin() + first, elems.begin() + end,
                    [](const CElem *elem) { return !elem->selected && elem->visible; })) {
        layers.between = new_layer(CAIRO_FORMAT_ARGB32);
        draw_some_into(layers.between, first, end, false);
    }
    GdkRectangle reach = moving_reach();
    if (!gdk_rectangle_intersect(&box, &reach, &layers.moving_area))
        return;
    const GdkRectangle &area = layers.moving_area;
    layers.moving = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.width, area.height);
    draw_some_into(layers.moving, first, end, true, area.x, area.y);
}

void build_layers(size_t first, size_t end, bool moving, const GdkRectangle &moving_box)
{
    layers.first = first;
    layers.end = end;
    layers.below = below_from_snapshot(first);
    if (layers.below == nullptr) {
        layers.below = new_layer(CAIRO_FORMAT_RGB24);
        draw_in_bands(layers.below, draw_grid_into);
        draw_elements_into(layers.below, 0, first);
    }
    layers.moves_as_one = moving;
    if (moving)
        build_moving_layer(first, end, moving_box);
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
 * between and the moving layer stand for the middle when the picks moved by
 * whole pixels and the moving layer covers all of them that is in view;
 * where a pick then meets an element stacked above it, the drag shows the
 * pick over it until the release draws the exact picture. */
void compose(int dx, int dy, bool whole)
{
    composite(bbuf, layers.below, 0, 0, CAIRO_OPERATOR_SOURCE);
    bool composited = layers.moves_as_one && whole;
    layers.raised = composited && picks_meet_covers(dx, dy);
    layers.composited = composited;
    /* Drawn directly, the elements between the picks round differently from their layer. */
    bool drawn_across = !composited && layers.between != nullptr;
    layers.drawn_across = {0, 0, can_width, drawn_across ? can_height : 0};
    if (!composited) {
        draw_elements(elems, layers.first, layers.end);
    } else {
        if (layers.between != nullptr)
            composite(bbuf, layers.between, 0, 0, CAIRO_OPERATOR_OVER);
        if (layers.moving != nullptr)
            composite(bbuf, layers.moving, layers.moving_area.x + dx, layers.moving_area.y + dy,
                      CAIRO_OPERATOR_OVER);
    }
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

bool is_empty(const GdkRectangle &box)
{
    return box.width <= 0 || box.height <= 0;
}

/* The least box holding both; an empty box adds nothing. */
GdkRectangle united(const GdkRectangle &a, const GdkRectangle &b)
{
    if (is_empty(a))
        return b;
    if (is_empty(b))
        return a;
    GdkRectangle both;
    gdk_rectangle_union(&a, &b, &both);
    return both;
}

/* Queues the canvas where the back buffer changed: the old and the new box of what moves. */
void queue_changed_part(bool rebuilt, DragChange change, const CElem::tPoint *overlay,
                        int overlay_count)
{
    bool empty;
    GdkRectangle now = changed_box(change, overlay, overlay_count, &empty);
    if (empty)
        now = {0, 0, 0, 0};
    now = united(now, layers.drawn_across);
    GdkRectangle both = united(layers.changed, now);
    layers.changed = now;
    GdkRectangle canvas_area = {0, 0, can_width, can_height};
    if (rebuilt)
        gtk_widget_queue_draw(canvas);
    else if (gdk_rectangle_intersect(&both, &canvas_area, &both))
        gtk_widget_queue_draw_area(canvas, both.x, both.y, both.width, both.height);
}

/* ---- a reshaping motion: the damaged area only ---- */

/*
 * The part of the canvas that this motion may draw differently from the
 * last one: where the picks, their handles and the overlay were then
 * (layers.changed) and are now (*now).  False when none of it lies on the
 * canvas.
 */
bool damaged_area(DragChange change, const CElem::tPoint *overlay, int overlay_count,
                  GdkRectangle *area, GdkRectangle *now)
{
    bool empty;
    *now = changed_box(change, overlay, overlay_count, &empty);
    if (empty)
        *now = {0, 0, 0, 0};
    GdkRectangle both = united(layers.changed, *now);
    GdkRectangle canvas_area = {0, 0, can_width, can_height};
    return !is_empty(both) && gdk_rectangle_intersect(&both, &canvas_area, area);
}

/*
 * Whether every unpicked element between the picks lies, on the canvas,
 * wholly inside the area or wholly outside it; the picks always lie inside.
 * cairo places the edges of a shape that the edge of its surface cuts a few
 * levels differently, so one that crosses the area is drawn as a full
 * redraw draws it only on the whole canvas.
 */
bool middle_fits(const GdkRectangle &area)
{
    GdkRectangle canvas_area = {0, 0, can_width, can_height};
    for (size_t i = layers.first; i < layers.end; i++) {
        if (elems[i]->selected || !elems[i]->visible)
            continue;
        GdkRectangle box, seen, inside;
        bool empty = true;
        add_element_box(&box, &empty, elems[i]);
        if (empty || !gdk_rectangle_intersect(&box, &canvas_area, &seen) ||
            !gdk_rectangle_intersect(&seen, &area, &inside))
            continue;
        if (inside.width != seen.width || inside.height != seen.height)
            return false;
    }
    return true;
}

/* Paints the source over the target within the area, at the same pixels. */
void composite_within(cairo_surface_t *target, cairo_surface_t *source, const GdkRectangle &area,
                      cairo_operator_t op)
{
    cairo_t *cr = cairo_create(target);
    cairo_set_operator(cr, op);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_fill(cr);
    cairo_destroy(cr);
}

/*
 * The back buffer as compose() gives it, but only within the damaged area
 * (below, the changing stretch clipped there, above), which alone is queued:
 * outside it the buffer keeps the last motion's picture, which this motion
 * leaves as it was.  For a few picks among many this is a small part of the
 * canvas.  False, with nothing done, when an element between the picks
 * crosses the area: then the whole canvas is composited.
 */
bool compose_damaged_part(DragChange change, const CElem::tPoint *overlay, int overlay_count)
{
    GdkRectangle area, now;
    bool damaged = damaged_area(change, overlay, overlay_count, &area, &now);
    if (damaged && !middle_fits(area))
        return false;
    layers.changed = now;
    if (!damaged)
        return true;
    composite_within(bbuf, layers.below, area, CAIRO_OPERATOR_SOURCE);
    RenderView view = canvas_view();
    cairo_rectangle_int_t clip = {area.x, area.y, area.width, area.height};
    draw_in_bands_within(bbuf, clip, [&](cairo_t *cr) {
        render_elements(cr, elems, layers.first, layers.end, view, true);
    });
    if (layers.above != nullptr)
        composite_within(bbuf, layers.above, area, CAIRO_OPERATOR_OVER);
    gtk_widget_queue_draw_area(canvas, area.x, area.y, area.width, area.height);
    return true;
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
    release(layers.between);
    release(layers.moving);
    release(layers.above);
    layers = Layers();
    held = false;
}

bool layers_cached()
{
    return held;
}

bool drag_shows_raised_picks()
{
    return held && layers.raised;
}

bool drag_shows_moving_layer()
{
    return held && layers.composited;
}

size_t layers_memory()
{
    return surface_bytes(layers.below) + surface_bytes(layers.between) +
           surface_bytes(layers.moving) + surface_bytes(layers.above);
}

namespace
{

/* The layers for a drag of this kind, built anew unless those held fit the drawing; true
 * when built.  *dx, *dy, *whole: the moving layer's offset (see moving_offset()). */
bool layers_for(DragChange change, int *dx, int *dy, bool *whole)
{
    size_t first, end;
    changing_range(change, &first, &end);
    GdkRectangle box;
    bool moving = held ? layers.moves_as_one : stretch_moves_as_one(change, first, end, &box);
    *dx = *dy = 0;
    *whole = true;
    if (held && fingerprint_of(first, end, moving) == layers.fingerprint &&
        (!moving || moving_offset(dx, dy, whole)))
        return false;
    drop_layers();
    moving = stretch_moves_as_one(change, first, end, &box);
    build_layers(first, end, moving, box);
    layers.fingerprint = fingerprint_of(first, end, moving);
    *whole = !moving || moved_layer_is_exact(0, 0);
    return true;
}

} // namespace

void prepare_drag_layers(DragChange change)
{
    if (bbuf == nullptr)
        return;
    int dx, dy;
    bool whole;
    /* The window shows the full redraw, which the composite may differ from by a rounding:
     * the first motion shows all of the composite. */
    if (layers_for(change, &dx, &dy, &whole))
        layers.changed = {0, 0, can_width, can_height};
}

void redraw_drag_motion(DragChange change, const CElem::tPoint *overlay, int overlay_count)
{
    if (bbuf == nullptr)
        return;
    int dx, dy;
    bool whole;
    bool rebuilt = layers_for(change, &dx, &dy, &whole);
    if (change == DRAG_RESHAPES_PICKED && !rebuilt &&
        compose_damaged_part(change, overlay, overlay_count))
        return;
    compose(dx, dy, whole);
    queue_changed_part(rebuilt, change, overlay, overlay_count);
}
