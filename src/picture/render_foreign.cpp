/*
 * A foreign element is drawn by librsvg from the handle the element keeps:
 * the world goes to the device as the view says, the placement maps the
 * element from where it was read, and the handle's document, rendered into
 * the viewport of its shown box, puts each user unit at its world place.
 */
#include "picture/render_foreign.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "model/CElemForeign.h"
#include "model/librsvg.h"
#include "picture/render.h"

namespace
{

/* The world box that the element's picture may cover, where it is now. */
Bounds placed_box(const CElemForeign &elem)
{
    Bounds shown = elem.shownBox(), placed;
    Affine m = elem.placement();
    for (Point corner : {Point{shown.min_x, shown.min_y}, Point{shown.max_x, shown.min_y},
                         Point{shown.max_x, shown.max_y}, Point{shown.min_x, shown.max_y}})
        placed.add(affine_apply(m, corner));
    return placed;
}

/* Whether the placed box, in device units, meets the context's clip. */
bool meets_clip(cairo_t *cr, const Bounds &world, const RenderView &view)
{
    double left, top, right, bottom;
    cairo_clip_extents(cr, &left, &top, &right, &bottom);
    return (world.min_x - view.origin_x) * view.scale <= right &&
           (world.max_x - view.origin_x) * view.scale >= left &&
           (world.min_y - view.origin_y) * view.scale <= bottom &&
           (world.max_y - view.origin_y) * view.scale >= top;
}

} // namespace

void render_foreign(cairo_t *cr, const CElemForeign &elem, const RenderView &view)
{
    if (!meets_clip(cr, placed_box(elem), view))
        return;
    std::lock_guard<std::mutex> one_at_a_time(CElemForeign::handleLock());
    RsvgHandle *handle = elem.handle();
    if (handle == nullptr)
        return;
    cairo_t *own = render_context_of_its_own(cr);
    cairo_scale(own, view.scale, view.scale);
    cairo_translate(own, -view.origin_x, -view.origin_y);
    Affine m = elem.placement();
    cairo_matrix_t placement = {m.a, m.b, m.c, m.d, m.e, m.f};
    if (std::fabs(m.a * m.d - m.b * m.c) > 1e-12) {
        cairo_transform(own, &placement);
        Bounds shown = elem.shownBox();
        RsvgRectangle viewport = {shown.min_x, shown.min_y, shown.max_x - shown.min_x,
                                  shown.max_y - shown.min_y};
        librsvg()->render_document(handle, own, &viewport, nullptr);
    }
    cairo_destroy(own);
}
