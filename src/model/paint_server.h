/*
 * Gradients, the paints besides a flat colour that a fill or an outline may
 * take: linear along a line or radial from a focus out to a circle, colours
 * given at stops along the way.  Described only: picture/render draws them,
 * files/svg_gradient reads and writes them.
 *
 * A gradient's coordinates are in its own space; gradient_to_world() maps
 * that space into world coordinates, through the element's box for
 * GRADIENT_BOX units and through the transform alone for GRADIENT_USER ones.
 */
#ifndef PENTARI_PAINT_SERVER_H
#define PENTARI_PAINT_SERVER_H

#include <cstddef>
#include <vector>

#include "model/CElem.h"
#include "model/geometry.h"

struct GradientStop {
    double offset; /* 0 to 1, never less than the stop's before */
    tColor color;
    double opacity; /* 0 to 1 */
};

enum GradientKind : uint8_t { GRADIENT_LINEAR = 0, GRADIENT_RADIAL = 1 };
/* GRADIENT_BOX: 0 to 1 spans the element's box; GRADIENT_USER: world units. */
enum GradientUnits : uint8_t { GRADIENT_USER = 0, GRADIENT_BOX = 1 };
/* How the colours go on past the ends: the end colours, mirrored, or again. */
enum GradientSpread : uint8_t { SPREAD_PAD = 0, SPREAD_REFLECT = 1, SPREAD_REPEAT = 2 };

struct Gradient {
    GradientKind kind = GRADIENT_LINEAR;
    GradientUnits units = GRADIENT_BOX;
    GradientSpread spread = SPREAD_PAD;
    double x1 = 0, y1 = 0, x2 = 1, y2 = 0;                  /* linear: from, to */
    double cx = 0.5, cy = 0.5, r = 0.5, fx = 0.5, fy = 0.5; /* radial: circle and focus */
    Affine transform;                                       /* applied before the units */
    std::vector<GradientStop> stops;                        /* at least two */
};

bool operator==(const Gradient &a, const Gradient &b);
inline bool operator!=(const Gradient &a, const Gradient &b)
{
    return !(a == b);
}

/* Most stops a gradient holds; a file with more keeps the first ones. */
enum { GRADIENT_MAX_STOPS = 256 };

/*
 * Whether the editor could hold the gradient: two to GRADIENT_MAX_STOPS stops
 * with offsets rising from 0 to 1 (equal ones allowed) and opacities in 0..1,
 * a radius of 0 or more, and every number finite and within the coordinate
 * limit (the transform's too).
 */
bool gradient_valid(const Gradient &g);

/* The map from the gradient's space to world coordinates, for an element whose box is
 * `box` (only GRADIENT_BOX units use it). */
Affine gradient_to_world(const Gradient &g, const Bounds &box);

/* The box a GRADIENT_BOX gradient spans: the element's geometry (curves tightly, no
 * outline width) with each point first mapped by `map`; empty without points. */
Bounds paint_box(const CElem &elem, const Affine &map = Affine());

/* Gives the element's GRADIENT_USER gradients the map that its points took (GRADIENT_BOX
 * ones follow the box by themselves). */
void map_gradients(CElem &elem, const Affine &map);

/* ---- snapshots: little-endian, GRADIENT_HEADER bytes, then GRADIENT_STOP per stop ---- */
enum { GRADIENT_HEADER = 128, GRADIENT_STOP = 22 };

size_t gradient_snapshot_size(const Gradient &g);
void gradient_save(const Gradient &g, unsigned char *dst);
/* The gradient at the start of src, and how many bytes it took; false, *g unchanged, when
 * the bytes are short or describe no valid gradient. */
bool gradient_load(const unsigned char *src, size_t length, Gradient *g, size_t *used);

#endif
