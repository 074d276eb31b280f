/*
 * View navigation: the mouse wheel over the canvas, zooming about a canvas
 * pixel, zoom to fit, and the upkeep of the scroll bars' range.
 *
 * The view itself stays in `zoom` and `scroll` (main.h); these operations
 * change it and keep the scroll bars' adjustments in agreement with it.
 */
#ifndef PENTARI_NAVIGATION_H
#define PENTARI_NAVIGATION_H

#include <gtk/gtk.h>

/*
 * Sets both scroll bars from the view and the drawing: value at `scroll`,
 * page size the visible world extent, and a range that covers the view and
 * the drawing with a margin of one view, never less than -1500 .. 1500.
 * Until its first call the bars keep the range they were built with.
 */
void navigation_update_range();
/* After the canvas changed its size: the page sizes follow, once the range does. */
void navigation_canvas_resized();

/* One notch of the wheel at canvas pixel (px, py): scrolls, or with Ctrl zooms about it. */
void navigation_wheel(GdkScrollDirection direction, guint modifiers, int px, int py);
/* Scrolls the view by (dx, dy) canvas pixels, no further than the scroll bars go. */
void navigation_scroll_pixels(int dx, int dy);
/* Sets the zoom to `new_zoom` within its limits, keeping the world point at canvas pixel
 * (px, py) where it is. */
void navigation_zoom_about(double px, double py, double new_zoom);
/* The same about the middle of the canvas: the centre of the view stays. */
void navigation_zoom_centred(double new_zoom);
/* The largest zoom step that shows the whole drawing, centred; zoom 1 at (0, 0) when empty. */
void navigation_zoom_to_fit();

#endif
