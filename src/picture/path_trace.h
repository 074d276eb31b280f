/*
 * The path element traced for cairo in device units: its points read once
 * from the element's list into path order, with the box around them, and
 * its outline handed to cairo with the straight runs of pieces smaller
 * than a pixel merged into single lines (see path_trace.cpp).
 */
#ifndef PENTARI_PATH_TRACE_H
#define PENTARI_PATH_TRACE_H

#include <cairo.h>
#include <vector>

#include "model/CElemPath.h"
#include "model/geometry.h"
#include "picture/render.h"

/* The points of a path in device units, nodes and control points in path order. */
struct DevicePath {
    std::vector<Point> at;
    /* The box around every point: the curves lie inside it. */
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

/* The element's points at the view, not put on pixels: curves have no vertices for pixels. */
DevicePath path_at_view(const CElemPath &elem, const RenderView &view);

/* The outline as cairo path: subpath by subpath, closed ones closed.  With merge, runs of
 * nearly straight pieces become single lines. */
void trace_device_path(cairo_t *cr, const std::vector<CElemPath::Role> &roles,
                       const DevicePath &device, bool merge_straight_runs);

#endif
