/*
 * Arranging the picked elements of a list: flips and quarter turns about
 * the centre of their common box, alignment of their boxes and equal gaps
 * between them.  Every change maps the elements' points; no transform is
 * kept, so polylines, polygons and paths stay exact, and an ellipse stays an
 * upright ellipse whose box turns with it.  A text cannot turn or mirror
 * yet: its box keeps its shape and moves so that its centre goes where the
 * map takes it.
 *
 * A group counts as one element: its members keep their places among
 * themselves.  Boxes are those of the outlines' middle lines (a path's
 * curves tightly, an ellipse's full extent, a text's box).  Each operation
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
/* Maps every picked element by m (points, and what each kind keeps besides).  With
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
