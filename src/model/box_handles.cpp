#include "model/box_handles.h"

#include <algorithm>
#include <cmath>

namespace
{

/* Which side of the box a handle drags on each axis: -1 the low one, 1 the high one,
 * 0 none (a side handle's other axis). */
const int x_side[BOX_HANDLE_COUNT] = {-1, 0, 1, 1, 1, 0, -1, -1};
const int y_side[BOX_HANDLE_COUNT] = {-1, -1, -1, 0, 1, 1, 1, 0};

/* The scale of one axis and the coordinate it keeps. */
struct AxisScale {
    double factor = 1;
    double fixed = 0;
    bool scales = false; /* the handle drags on this axis and the box has an extent on it */
};

AxisScale scale_axis(double low, double high, int side, double to, bool about_centre,
                     double min_size)
{
    AxisScale axis;
    axis.fixed = (low + high) / 2;
    if (side == 0)
        return axis;
    double handle = side < 0 ? low : high;
    if (!about_centre)
        axis.fixed = side < 0 ? high : low;
    if (handle == axis.fixed)
        return axis;
    axis.scales = true;
    axis.factor = (to - axis.fixed) / (handle - axis.fixed);
    /* A box already below the minimum keeps its size rather than jump to it. */
    double least = std::min(1.0, min_size / (high - low));
    if (std::fabs(axis.factor) < least)
        axis.factor = std::signbit(axis.factor) ? -least : least;
    return axis;
}

/* Both axes by the larger of the two amounts, each keeping its direction; a side
 * handle's other axis follows about the centre. */
void keep_aspect(AxisScale &x, AxisScale &y)
{
    if (x.scales && y.scales) {
        double amount = std::max(std::fabs(x.factor), std::fabs(y.factor));
        x.factor = std::copysign(amount, x.factor);
        y.factor = std::copysign(amount, y.factor);
    } else if (x.scales) {
        y.factor = std::fabs(x.factor);
    } else if (y.scales) {
        x.factor = std::fabs(y.factor);
    }
}

double degrees_of(double radians)
{
    return radians * 180.0 / M_PI;
}

} // namespace

bool box_handle_is_corner(int handle)
{
    return handle >= 0 && handle < BOX_HANDLE_COUNT && x_side[handle] != 0 && y_side[handle] != 0;
}

Point box_handle_outward(int handle)
{
    return {double(x_side[handle]), double(y_side[handle])};
}

Point box_centre(const Bounds &box)
{
    return {(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2};
}

Point box_handle_point(const Bounds &box, int handle)
{
    Point centre = box_centre(box);
    int sx = x_side[handle], sy = y_side[handle];
    return {sx < 0   ? box.min_x
            : sx > 0 ? box.max_x
                     : centre.x,
            sy < 0   ? box.min_y
            : sy > 0 ? box.max_y
                     : centre.y};
}

Affine box_handle_scale(const Bounds &box, int handle, Point to, ScaleHold hold, double min_size)
{
    AxisScale x =
        scale_axis(box.min_x, box.max_x, x_side[handle], to.x, hold.about_centre, min_size);
    AxisScale y =
        scale_axis(box.min_y, box.max_y, y_side[handle], to.y, hold.about_centre, min_size);
    if (hold.keep_aspect)
        keep_aspect(x, y);
    return {x.factor, 0, 0, y.factor, x.fixed - x.factor * x.fixed, y.fixed - y.factor * y.fixed};
}

double turn_degrees(Point centre, Point from, Point to, double step)
{
    Point a = from - centre, b = to - centre;
    if ((a.x == 0 && a.y == 0) || (b.x == 0 && b.y == 0))
        return 0;
    double turn = degrees_of(std::atan2(b.y, b.x) - std::atan2(a.y, a.x));
    if (turn > 180)
        turn -= 360;
    else if (turn <= -180)
        turn += 360;
    if (step > 0)
        turn = step * std::round(turn / step);
    return turn;
}
