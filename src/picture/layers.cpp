/*
 * The cached layers of a drag.  A full redraw paints the grid and then every
 * element in list order; during a drag only the elements in one stretch of
 * that order, elems[first, end), can change between motions (nothing, the
 * last element, or the picked elements from the lowest to the highest).  So
 * the picture splits into three parts:
 *
 *   below:  the grid and elems[0, first), a pixmap copied as it is;
 *   middle: elems[first, end), drawn into the back buffer at every motion;
 *   above:  elems[end, n), a pixmap copied through a 1-bit mask of the
 *           pixels it covers.
 *
 * The core drawing is not antialiased: every pixel an element touches takes
 * its colour outright, and the mask is drawn with the same primitives and
 * the same shapes, so the composite equals the full redraw pixel for pixel.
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
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/CElemText.h"
#include "window/interface.h"
#include "main.h"
#include "picture/paint.h"

namespace
{

/* The layers of the drag in progress. */
struct Layers {
    GdkPixmap *below = nullptr;      /* the grid and elems[0, first) */
    GdkPixmap *above = nullptr;      /* elems[end, n); null when there are none */
    GdkBitmap *above_mask = nullptr; /* 1 where `above` was drawn */
    GdkGC *above_gc = nullptr;       /* copies `above` into bbuf through the mask */
    size_t first = 0, end = 0;       /* elems[first, end) are drawn at every motion */
    uint64_t fingerprint = 0;        /* of the view and the cached elements at the build */
    GdkRectangle changed = {};       /* picture box of what the last motion changed */
};

Layers layers;     /* valid while held */
bool held = false; /* true from a build to the next drop */

/* The back buffer as the last full redraw had it after the grid and elems[0, first). */
struct Snapshot {
    GdkPixmap *pixmap = nullptr;
    size_t first = 0;
    uint64_t fingerprint = 0; /* fingerprint_of(first, elems.size()) when taken */
};
Snapshot snapshot;

/* Pixels around a picked point that its handle covers (the square is 10 wide). */
const int HANDLE_REACH = 6;
/* Pixels around the corners of a one-pixel outline drawn over the picture. */
const int OVERLAY_REACH = 2;
/* Boxes stop this far from the canvas: far beyond it, and their sizes stay far below INT_MAX. */
const int BOX_LIMIT = 1 << 20;

/* ---- what changes ---- */

/* The stretch of the drawing order that a motion of this kind can change. */
void changing_range(DragChange change, size_t *first, size_t *end)
{
    size_t count = elems.size();
    *first = *end = count;
    if (change == DRAG_CHANGES_LAST && count > 0) {
        *first = count - 1;
    } else if (change == DRAG_CHANGES_PICKED) {
        for (size_t i = 0; i < count; i++) {
            if (!elems[i]->selected)
                continue;
            *first = std::min(*first, i);
            *end = i + 1;
        }
    }
    /* Texts are drawn antialiased, which a 1-bit mask cannot carry: with a text above
     * the stretch, everything above it is drawn at every motion instead. */
    for (size_t i = *end; i < count; i++)
        if (elems[i]->kind == CElem::KIND_TEXT)
            *end = count;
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

void add_element(Fingerprint &print, const CElem *elem)
{
    print.add(elem);
    print.add(uint64_t(uint32_t(elem->kind)) << 32 | elem->npoints);
    print.add(uint64_t(elem->visible) << 40 | uint64_t(elem->selected) << 32 |
              uint32_t(elem->group));
    print.add(elem->fg);
    print.add(elem->bg);
    print.add(uint64_t(uint32_t(elem->width)) << 32 | uint32_t(elem->solid));
    print.add(uint64_t(elem->filled));
    for (const tPointNode *node = elem->points; node != nullptr; node = node->next) {
        print.add(node->x);
        print.add(node->y);
    }
    if (elem->kind == CElem::KIND_TEXT) {
        auto *text = static_cast<const CElemText *>(elem);
        print.add(text->text());
        print.add(text->fontString());
    }
}

/* The view, the buffer and every element outside elems[first, end). */
uint64_t fingerprint_of(size_t first, size_t end)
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
    for (size_t i = 0; i < elems.size(); i++)
        if (i < first || i >= end)
            add_element(print, elems[i]);
    return print.value();
}

/* ---- building and dropping ---- */

GdkPixmap *new_layer(int depth)
{
    return gdk_pixmap_new(bbuf, can_width, can_height, depth);
}

/* Draws elems[from, to), with the handles of the picked ones, into a drawable. */
void draw_elements_into(GdkDrawable *drawable, size_t from, size_t to)
{
    std::vector<CElem *> part(elems.begin() + from, elems.begin() + to);
    set_paint_target(drawable);
    CElem::drawElems(part);
    set_paint_target(nullptr);
}

void clear_mask(GdkBitmap *mask)
{
    GdkGC *gc = gdk_gc_new(mask);
    GdkColor uncovered = {0, 0, 0, 0};
    gdk_gc_set_foreground(gc, &uncovered);
    gdk_draw_rectangle(mask, gc, TRUE, 0, 0, can_width, can_height);
    g_object_unref(gc);
}

void take_snapshot(size_t first)
{
    int width = 0, height = 0;
    if (snapshot.pixmap != nullptr)
        gdk_drawable_get_size(snapshot.pixmap, &width, &height);
    if (width != can_width || height != can_height) {
        if (snapshot.pixmap != nullptr)
            g_object_unref(snapshot.pixmap);
        snapshot.pixmap = new_layer(-1);
    }
    GdkGC *gc = gdk_gc_new(snapshot.pixmap);
    gdk_draw_drawable(snapshot.pixmap, gc, bbuf, 0, 0, 0, 0, -1, -1);
    g_object_unref(gc);
    snapshot.first = first;
    snapshot.fingerprint = fingerprint_of(first, elems.size());
}

/* The snapshot, handed over, when it holds exactly the grid and elems[0, first); else null. */
GdkPixmap *below_from_snapshot(size_t first)
{
    if (snapshot.pixmap == nullptr || snapshot.first != first ||
        snapshot.fingerprint != fingerprint_of(first, elems.size()))
        return nullptr;
    GdkPixmap *below = snapshot.pixmap;
    snapshot.pixmap = nullptr;
    return below;
}

void build_layers(size_t first, size_t end)
{
    layers.first = first;
    layers.end = end;
    layers.below = below_from_snapshot(first);
    if (layers.below == nullptr) {
        layers.below = new_layer(-1);
        set_paint_target(layers.below);
        draw_grid();
        set_paint_target(nullptr);
        draw_elements_into(layers.below, 0, first);
    }
    if (end < elems.size()) {
        layers.above = new_layer(-1);
        layers.above_mask = new_layer(1);
        clear_mask(layers.above_mask);
        draw_elements_into(layers.above, end, elems.size());
        draw_elements_into(layers.above_mask, end, elems.size());
        layers.above_gc = gdk_gc_new(bbuf);
        gdk_gc_set_clip_mask(layers.above_gc, layers.above_mask);
    }
    held = true;
}

template <typename T> void release(T *&object)
{
    if (object != nullptr)
        g_object_unref(object);
    object = nullptr;
}

/* ---- one motion ---- */

/* The back buffer from the layers: below, then the middle drawn anew, then above. */
void compose()
{
    GdkGC *gc = gdk_gc_new(bbuf);
    gdk_draw_drawable(bbuf, gc, layers.below, 0, 0, 0, 0, -1, -1);
    g_object_unref(gc);
    draw_elements_into(GDK_DRAWABLE(bbuf), layers.first, layers.end);
    if (layers.above != nullptr)
        gdk_draw_drawable(bbuf, layers.above_gc, layers.above, 0, 0, 0, 0, -1, -1);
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

/* Every shape lies within the box of its handles; its pen and handles reach beyond it. */
void add_element_box(GdkRectangle *box, bool *empty, const CElem *elem)
{
    unsigned count = 0;
    CElem::tPoint *handles = elem->boundary(&count);
    if (handles == nullptr)
        return;
    add_points(box, empty, handles, count, zoom_thickness(elem->width) + HANDLE_REACH);
    delete[] handles;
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

int bits_per_pixel(int depth)
{
    if (depth == 1)
        return 1;
    return depth <= 8 ? 8 : depth <= 16 ? 16 : 32;
}

size_t pixmap_bytes(GdkDrawable *pixmap)
{
    if (pixmap == nullptr)
        return 0;
    int width, height;
    gdk_drawable_get_size(pixmap, &width, &height);
    /* Rows are padded to 32 bits, as the X server stores them. */
    size_t row = (size_t(width) * bits_per_pixel(gdk_drawable_get_depth(pixmap)) + 31) / 32 * 4;
    return row * size_t(height);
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
    draw_elements_into(GDK_DRAWABLE(bbuf), 0, first);
    take_snapshot(first);
    draw_elements_into(GDK_DRAWABLE(bbuf), first, elems.size());
}

void drop_layers()
{
    release(layers.below);
    release(layers.above);
    release(layers.above_mask);
    release(layers.above_gc);
    layers = Layers();
    held = false;
}

bool layers_cached()
{
    return held;
}

size_t layers_memory()
{
    return pixmap_bytes(layers.below) + pixmap_bytes(layers.above) +
           pixmap_bytes(layers.above_mask);
}

void redraw_drag_motion(DragChange change, const CElem::tPoint *overlay, int overlay_count)
{
    if (bbuf == nullptr)
        return;
    size_t first, end;
    changing_range(change, &first, &end);
    uint64_t fingerprint = fingerprint_of(first, end);
    bool rebuilt = !held || fingerprint != layers.fingerprint;
    if (rebuilt) {
        drop_layers();
        build_layers(first, end);
        layers.fingerprint = fingerprint;
    }
    compose();
    queue_changed_part(rebuilt, change, overlay, overlay_count);
}
