/*
 * Arranging the picked elements of a list: flips and quarter turns about
 * the centre of their common box, alignment of their boxes and equal gaps
 * between them, and any affine map of the picks.  Polylines, polygons and
 * paths map their points, exactly.  An ellipse keeps its kind where the map
 * keeps its axes at right angles (any turn, uniform scale or mirror; an
 * axis scale of an upright ellipse), and becomes a path of four cubics in
 * its place in the list under any other map: the caller then finds a new
 * element there, the old one deleted.  A text turns with its baseline and
 * scales its font by the map's mean scale; it cannot slant or mirror, so
 * under a mirror it keeps its letters' up and down as the mirror turns them
 * (a left-right flip leaves it reading as before, a top-bottom flip turns it
 * by 180 degrees) and its box's centre goes where the map takes it.
 *
 * A group counts as one element: its members keep their places among
 * themselves.  Boxes are those of the outlines' middle lines (a path's
 * curves tightly, a turned ellipse's outline, the box around a turned text's box).  Each operation
 * returns the number of elements whose points it changed.
 */
#ifndef PENTARI_ARRANGE_H
#define PENTARI_ARRANGE_H

#include <vector>

#include "model/geometry.h"

class CElem;

enum class Flip { horizontal, vertical };
enum class Turn { clockwise, anticlockwise }; /* as seen on the screen */
enum class Align { left, centre, right, top, middle, bottom };
enum class Spread { horizontal, vertical };

/* The box of an element's outline, as the arranging commands see it; empty without points. */
Bounds element_box(const CElem &elem);

/* The common box of the picks; empty when nothing is picked. */
Bounds picked_box(const std::vector<CElem *> &list);
/* Maps every picked element by m (points, and what each kind keeps besides); an ellipse
 * that cannot stay one is replaced in its slot by its outline's path, picked as it was, and
 * deleted, so that a pointer kept to it goes stale.  With
 * scale_widths, outline widths are multiplied by the map's mean scale, the square root of
 * its determinant's size, and stay within CElem::WIDTH_MIN..WIDTH_MAX. */
int transform_picked(std::vector<CElem *> &list, const Affine &m, bool scale_widths);
int flip_picked(std::vector<CElem *> &list, Flip flip);
int turn_picked(std::vector<CElem *> &list, Turn turn);
/* To the common box of the picks, or, with to_first, to the box of the first
 * picked element in the list's order (with its group). */
int align_picked(std::vector<CElem *> &list, Align align, bool to_first);
/* Keeps the outermost two in place and moves the others, by the order of their
 * centres, so that the gaps between neighbouring boxes are equal; fewer than
 * three change nothing. */
int distribute_picked(std::vector<CElem *> &list, Spread spread);

#endif
