/*
 * The Select tool's handles around the picks' common box.  They scale the
 * picks (eight squares: a corner both ways, a side one way) or, after a
 * second click on what is picked, turn them (rings at the corners, about a
 * centre cross that can itself be dragged).  Here: which of the two the
 * handles do, where they lie on the canvas, what a press hits, and the drag
 * of one, which maps the picks as one step of the history.
 */
#ifndef PENTARI_HANDLES_H
#define PENTARI_HANDLES_H

#include <gtk/gtk.h>
#include <vector>

#include "model/CElem.h"

/* Draws the handles over the picture while something is picked. */
void handles_draw();
/* World points around everything handles_draw() shows now, for the drag layers to
 * queue as changed; empty when nothing is shown. */
std::vector<CElem::tPoint> handles_overlay();

/* A press at canvas pixel (px, py), world point (wx, wy), on a handle or on the
 * centre cross takes hold of it for a drag; false when it hit none. */
bool handles_press(int px, int py, double wx, double wy);
/* From such a press to the release or the cancelling. */
bool handles_held();
/* The pointer of the drag is at world (wx, wy), unsnapped, with these modifiers held. */
void handles_drag_to(double wx, double wy, GdkModifierType state);
/* The drag ends where it is (its step is committed by the caller). */
void handles_release();
/* The drag ends with the picks back where it found them, and no step. */
void handles_cancel();

/* A click that left the picks as they were switches between scaling and turning. */
void handles_switch_mode();

#endif
