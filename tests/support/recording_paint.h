/*
 * A recording stand-in for the drawing primitives that the elements call.
 * model_tests links it instead of the real paint module: every call is kept,
 * with copies of its point arrays, so that a test can check exactly what an
 * element asked to be drawn.  Nothing is drawn and no display is needed.
 */
#ifndef PENTARI_RECORDING_PAINT_H
#define PENTARI_RECORDING_PAINT_H

#include <ostream>
#include <string>
#include <vector>

#include "model/CElem.h"

enum class Primitive { points, multiline, polygon, ellipse, text };

/* One primitive call with all its arguments.  Fields a primitive does not
 * take stay zero: draw_points has only points and outline (its colour),
 * draw_multiline has no fill and no filled flag. */
struct PaintCall {
    Primitive primitive;
    std::vector<CElem::tPoint> points; /* copies, world coordinates */
    int count = 0;                     /* the count argument */
    double cx = 0, cy = 0, rx = 0, ry = 0;
    tColor fill = {0, 0, 0};
    tColor outline = {0, 0, 0};
    int width = 0, solid = 0, filled = 0;
    std::string text;                     /* draw_text: the layout's text */
    double box_width = 0, box_height = 0; /* draw_text: the box, world units */
};

/* Every call since the last clear, in call order. */
extern std::vector<PaintCall> paint_calls;

inline bool operator==(const CElem::tPoint &a, const CElem::tPoint &b)
{
    return a.x == b.x && a.y == b.y;
}

inline bool operator==(const tColor &a, const tColor &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

/* Readable failure messages in GoogleTest. */
inline std::ostream &operator<<(std::ostream &out, const CElem::tPoint &p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

inline std::ostream &operator<<(std::ostream &out, const tColor &c)
{
    return out << "rgb(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

#endif
