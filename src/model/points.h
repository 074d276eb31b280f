/*
 * The points of an element that point editing shows and changes, as one
 * list per element: a polyline's or polygon's vertices in list order, an
 * ellipse's two opposite box corners (its point 1, then the corner across
 * the centre), a text's anchor, and a path's points in path order, nodes
 * and control points alike (a control point is a handle of the node it
 * leaves or enters).
 *
 * Moving keeps what kind of element it is and how many points it has, so
 * that the list's indices stay valid through a drag.  Moving a path's node
 * takes its handles along; a closed subpath whose last node lies on its
 * start moves the two as one node.  Moving one corner of an ellipse keeps
 * the opposite corner where it is.
 */
#ifndef PENTARI_POINTS_H
#define PENTARI_POINTS_H

#include <cstddef>
#include <optional>
#include <vector>

#include "model/CElem.h"
#include "model/geometry.h"

struct EditPoint {
    Point at;
    bool handle = false; /* a path's control point */
    Point node;          /* a handle's node, where its handle line starts */
};

std::vector<EditPoint> edit_points(const CElem &elem);

/* Moves the listed points together by `by`, each once; indices past the list are ignored. */
void shift_edit_points(CElem &elem, const std::vector<size_t> &indices, Point by);

enum class PointsDeleted {
    changed,
    too_few, /* the element would keep too few points for its kind: it is unchanged */
};

/*
 * Removes the listed points.  A polyline keeps at least 2 vertices and a
 * polygon 3; an ellipse or a text without one of its points is too few.  A
 * path loses the nodes, the segments on either side of a node joining into
 * one; a removed handle goes back onto its node; a subpath left with one
 * node goes, and a path without a subpath of two nodes is too few.
 */
PointsDeleted delete_edit_points(CElem &elem, const std::vector<size_t> &indices);

/*
 * Inserts a point on the segment nearest to `near`, when one passes within
 * `reach` world units of it: a vertex on a polyline's or polygon's side, a
 * node that splits a path's segment at the nearest parameter (a cubic
 * exactly, into two halves of the same curve).  Returns the new point's
 * index in edit_points(), or nothing when no segment is near enough or the
 * kind has no segments.
 */
std::optional<size_t> insert_edit_point(CElem &elem, Point near, double reach);

#endif
