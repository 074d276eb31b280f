/*
 * The shapes of the arrowheads, shared by the renderer and the SVG writer so
 * that the canvas, the exports and other programs show the same heads.
 *
 * Every shape is in units of the outline's width, with the element's end
 * point at the origin and the outline arriving along +x: the head points
 * along +x.  An arrow is a filled triangle whose tip lies two widths beyond
 * the end, far enough to cover any cap; an open arrow is a chevron outlined
 * one width wide with round caps and joins, its corner on the end; a circle
 * is filled round the end.  No shape reaches farther than ARROWHEAD_REACH.
 */
#ifndef PENTARI_ARROWHEAD_H
#define PENTARI_ARROWHEAD_H

#include "model/CElem.h"

constexpr CElem::tPoint ARROW_TRIANGLE[3] = {{2, 0}, {-3, 2.5}, {-3, -2.5}};
constexpr CElem::tPoint OPEN_ARROW_CHEVRON[3] = {{-3, -2.5}, {0, 0}, {-3, 2.5}};
constexpr double OPEN_ARROW_PEN = 1;
constexpr double ARROWHEAD_CIRCLE_RADIUS = 2;

#endif
