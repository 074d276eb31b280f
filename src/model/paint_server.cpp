/*
 * Gradients: their validity, their map into world coordinates, the box they
 * span, and their snapshot bytes.
 */
#include "model/paint_server.h"

#include <cmath>
#include <cstring>

#include "model/CElemPath.h"
#include "model/CElemText.h"
#include "model/snapshot_bytes.h"

namespace
{

bool same_color(tColor a, tColor b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool same_affine(const Affine &p, const Affine &q)
{
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.e == q.e && p.f == q.f;
}

/* The nine coordinates in snapshot order. */
std::vector<double *> coordinates(Gradient &g)
{
    // Pointers, so that gradient_load() can fill the fields in a loop. The order must match the
    // const overload below, which gradient_save() writes from, or values would load into the wrong
    // fields.
    return {&g.x1, &g.y1, &g.x2, &g.y2, &g.cx, &g.cy, &g.r, &g.fx, &g.fy};
}

std::vector<double> coordinates(const Gradient &g)
{
    return {g.x1, g.y1, g.x2, g.y2, g.cx, g.cy, g.r, g.fx, g.fy};
}

std::vector<double> transform_numbers(const Affine &m)
{
    return {m.a, m.b, m.c, m.d, m.e, m.f};
}

bool all_finite(const std::vector<double> &numbers)
{
    for (double n : numbers)
        if (!std::isfinite(n))
            return false;
    return true;
}

using namespace snapshot_bytes;

/* Offsets in the header: the three enums, a filler byte, the stop count, the
 * coordinates and the transform, doubles from HEADER_COORDINATES on. */
enum {
    HEADER_KIND = 0,
    HEADER_UNITS = 1,
    HEADER_SPREAD = 2,
    HEADER_STOPS = 4,
    HEADER_COORDINATES = 8,
    // The nine doubles from byte 8 end here (8 + 9 * 8 = 80); another coordinate would have to
    // move this offset.
    HEADER_TRANSFORM = 80,
};
/* Offsets in a stop record. */
enum { STOP_OFFSET = 0, STOP_COLOR = 8, STOP_OPACITY = 14 };

void save_stop(const GradientStop &stop, unsigned char *dst)
{
    put_double(dst + STOP_OFFSET, stop.offset);
    put_le(dst + STOP_COLOR, stop.color.red, 2);
    put_le(dst + STOP_COLOR + 2, stop.color.green, 2);
    put_le(dst + STOP_COLOR + 4, stop.color.blue, 2);
    // The colour's three 2-byte channels fill bytes 8 to 13, so this double starts at an offset
    // that is not a multiple of 8 and must go through put_double() and get_double(), not a cast
    // pointer.
    put_double(dst + STOP_OPACITY, stop.opacity);
}

GradientStop load_stop(const unsigned char *src)
{
    tColor color = {uint16_t(get_le(src + STOP_COLOR, 2)),
                    uint16_t(get_le(src + STOP_COLOR + 2, 2)),
                    uint16_t(get_le(src + STOP_COLOR + 4, 2))};
    return {get_double(src + STOP_OFFSET), color, get_double(src + STOP_OPACITY)};
}

Bounds mapped_points_box(const CElem &elem, const Affine &map)
{
    Bounds box;
    const tPointNode *node = elem.points;
    // Stops at the count or at the end of the list, whichever comes first; without points the box
    // stays as constructed.
    for (unsigned i = 0; node && i < elem.npoints; i++, node = node->next)
        box.add(affine_apply(map, {node->x, node->y}));
    return box;
}

/* The mapped ellipse's box: each half extent is the length of the mapped radii's row. */
Bounds mapped_ellipse_box(const CElem &elem, const Affine &map)
{
    Bounds box;
    if (elem.npoints < 2)
        return box;
    const tPointNode *centre = elem.points, *corner = centre->next;
    // The second point may lie on any side of the centre, hence the absolute values.
    double rx = std::fabs(corner->x - centre->x), ry = std::fabs(corner->y - centre->y);
    Point middle = affine_apply(map, {centre->x, centre->y});
    // A point of the outline lies a * rx * cos t + c * ry * sin t from the middle in x, which
    // peaks at the hypotenuse of the two factors. With rx 3, ry 4 and a = c = 1 that is 5, while
    // mapping the corners of the unmapped box would give 7.
    double half_x = std::hypot(map.a * rx, map.c * ry), half_y = std::hypot(map.b * rx, map.d * ry);
    box.add(Point{middle.x - half_x, middle.y - half_y});
    box.add(Point{middle.x + half_x, middle.y + half_y});
    return box;
}

Bounds mapped_path_box(const CElemPath &elem, const Affine &map)
{
    Path path = elem.subpaths();
    // The curve's own points are mapped, on a copy, and measured afterwards: a Bézier curve's
    // affine image is the curve of its mapped control points, whereas mapping a finished box would
    // make it too large under a rotation.
    for (Subpath &subpath : path) {
        subpath.start = affine_apply(map, subpath.start);
        for (PathSegment &segment : subpath.segments) {
            segment.control1 = affine_apply(map, segment.control1);
            segment.control2 = affine_apply(map, segment.control2);
            segment.end = affine_apply(map, segment.end);
        }
    }
    return path_bounds(path);
}

Bounds mapped_text_box(const CElemText &text, const Affine &map)
{
    Bounds box;
    if (text.points == nullptr)
        return box;
    CElem::tPoint anchor = text.anchor();
    double width = text.boxWidth(), height = text.boxHeight();
    // All four corners are needed, since after a rotation or skew any of them can be the extreme
    // one.
    for (Point corner : {Point{0, 0}, Point{width, 0}, Point{0, height}, Point{width, height}})
        box.add(affine_apply(map, Point{anchor.x + corner.x, anchor.y + corner.y}));
    return box;
}

void map_gradient(std::shared_ptr<const Gradient> &gradient, const Affine &map)
{
    // A gradient in box units is left alone, because gradient_to_world() places it by the box it
    // is given.
    if (!gradient || gradient->units != GRADIENT_USER)
        return;
    // The gradient may be shared with other holders, so a changed copy replaces this pointer and
    // the others keep the old one.
    auto mapped = std::make_shared<Gradient>(*gradient);
    // The gradient's own transform applies first, then the map; swapping the factors would give
    // another result.
    mapped->transform = map * mapped->transform;
    gradient = mapped;
}

} // namespace

bool operator==(const Gradient &a, const Gradient &b)
{
    // Compares exactly, without a tolerance. The stop counts are tested here so that the loop
    // below can index both lists.
    if (a.kind != b.kind || a.units != b.units || a.spread != b.spread ||
        coordinates(a) != coordinates(b) || !same_affine(a.transform, b.transform) ||
        a.stops.size() != b.stops.size())
        return false;
    for (size_t i = 0; i < a.stops.size(); i++)
        if (a.stops[i].offset != b.stops[i].offset || a.stops[i].opacity != b.stops[i].opacity ||
            !same_color(a.stops[i].color, b.stops[i].color))
            return false;
    return true;
}

bool gradient_valid(const Gradient &g)
{
    // The enums may come straight from snapshot bytes through gradient_load(), so their upper ends
    // are checked as well.
    if (g.kind > GRADIENT_RADIAL || g.units > GRADIENT_BOX || g.spread > SPREAD_REPEAT ||
        g.stops.size() < 2 || g.stops.size() > GRADIENT_MAX_STOPS)
        return false;
    std::vector<double> numbers = coordinates(g);
    // The negated test also rejects not a number, which compares false with everything.
    for (double n : numbers)
        if (!(std::fabs(n) <= CElem::COORDINATE_LIMIT))
            return false;
    // A radius of 0 passes, and the transform need only be finite, not invertible.
    if (g.r < 0 || !all_finite(transform_numbers(g.transform)))
        return false;
    // Starting from 0 rules out negative offsets. Offsets may repeat but not fall: 0, 0.5, 0.5, 1
    // passes, while 0, 0.6, 0.5 fails.
    double previous = 0;
    for (const GradientStop &stop : g.stops) {
        /* Written so that not a number fails each test. */
        if (!(stop.offset >= previous && stop.offset <= 1) ||
            !(stop.opacity >= 0 && stop.opacity <= 1))
            return false;
        previous = stop.offset;
    }
    return true;
}

Affine gradient_to_world(const Gradient &g, const Bounds &box)
{
    if (g.units == GRADIENT_USER)
        return g.transform;
    // Takes the unit square onto the box: for a box from (10, 20) to (110, 70), the point (0.5,
    // 0.5) lands on (60, 45). The gradient's transform works inside the unit square, before this
    // step.
    Affine to_box = {box.max_x - box.min_x, 0, 0, box.max_y - box.min_y, box.min_x, box.min_y};
    return to_box * g.transform;
}

Bounds paint_box(const CElem &elem, const Affine &map)
{
    // The casts rely on `kind` matching the element's class. Kinds not named here are measured by
    // their points alone.
    switch (elem.kind) {
    case CElem::KIND_ELLIPSE:
        return mapped_ellipse_box(elem, map);
    case CElem::KIND_PATH:
        return mapped_path_box(static_cast<const CElemPath &>(elem), map);
    case CElem::KIND_TEXT:
        return mapped_text_box(static_cast<const CElemText &>(elem), map);
    default:
        return mapped_points_box(elem, map);
    }
}

void map_gradients(CElem &elem, const Affine &map)
{
    map_gradient(elem.fill_gradient, map);
    map_gradient(elem.stroke_gradient, map);
}

size_t gradient_snapshot_size(const Gradient &g)
{
    return GRADIENT_HEADER + GRADIENT_STOP * g.stops.size();
}

void gradient_save(const Gradient &g, unsigned char *dst)
{
    // Clears the filler byte 3 too, which gradient_load() requires to be 0. The caller provides
    // gradient_snapshot_size() bytes at `dst`.
    memset(dst, 0, GRADIENT_HEADER);
    dst[HEADER_KIND] = g.kind;
    dst[HEADER_UNITS] = g.units;
    dst[HEADER_SPREAD] = g.spread;
    put_le(dst + HEADER_STOPS, g.stops.size(), 4);
    std::vector<double> numbers = coordinates(g);
    for (size_t i = 0; i < numbers.size(); i++)
        put_double(dst + HEADER_COORDINATES + 8 * i, numbers[i]);
    std::vector<double> matrix = transform_numbers(g.transform);
    for (size_t i = 0; i < matrix.size(); i++)
        put_double(dst + HEADER_TRANSFORM + 8 * i, matrix[i]);
    for (size_t i = 0; i < g.stops.size(); i++)
        save_stop(g.stops[i], dst + GRADIENT_HEADER + GRADIENT_STOP * i);
}

// The bytes may run on past the gradient; `used` tells the caller where it ends. On failure
// neither `*g` nor `*used` is written.
bool gradient_load(const unsigned char *src, size_t length, Gradient *g, size_t *used)
{
    // Must precede the subtraction below, which would wrap around for a shorter length.
    if (length < GRADIENT_HEADER)
        return false;
    uint64_t count = get_le(src + HEADER_STOPS, 4);
    // The count is limited before it is multiplied, and the room is checked before any stop is
    // read.
    if (count > GRADIENT_MAX_STOPS || length - GRADIENT_HEADER < GRADIENT_STOP * count)
        return false;
    Gradient loaded;
    loaded.kind = GradientKind(src[HEADER_KIND]);
    loaded.units = GradientUnits(src[HEADER_UNITS]);
    loaded.spread = GradientSpread(src[HEADER_SPREAD]);
    std::vector<double *> numbers = coordinates(loaded);
    for (size_t i = 0; i < numbers.size(); i++)
        *numbers[i] = get_double(src + HEADER_COORDINATES + 8 * i);
    const unsigned char *matrix = src + HEADER_TRANSFORM;
    loaded.transform = {get_double(matrix),      get_double(matrix + 8),  get_double(matrix + 16),
                        get_double(matrix + 24), get_double(matrix + 32), get_double(matrix + 40)};
    for (uint64_t i = 0; i < count; i++)
        loaded.stops.push_back(load_stop(src + GRADIENT_HEADER + GRADIENT_STOP * i));
    // The enums and numbers above were taken over unchecked, so nothing reaches the caller until
    // the whole gradient has passed here.
    if (!gradient_valid(loaded) || src[3] != 0)
        return false;
    *g = std::move(loaded);
    *used = gradient_snapshot_size(*g);
    return true;
}
