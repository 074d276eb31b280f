/*
 * Arranging the picked elements.  The picks are gathered into units (a
 * group, or an element of no group) with their common box; each command
 * works out one affine map per unit, and map_element() applies it to the
 * points.  Start reading at flip_picked().
 */
#include "model/arrange.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "model/CElem.h"
#include "model/CElemPath.h"
#include "model/CElemText.h"
#include "model/paint_server.h"

namespace
{

/* A group of picked elements, or one picked element of no group, moved as one.  Members
 * are positions in the list, since a map may put a new element in an element's place. */
struct Unit {
    std::vector<size_t> members;
    Bounds box;
    Point centre() const { return {(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2}; }
};

/* The units in the order of their first member in the list. */
std::vector<Unit> picked_units(const std::vector<CElem *> &list)
{
    std::vector<Unit> units;
    std::map<int32_t, size_t> unit_of_group;
    for (size_t position = 0; position < list.size(); position++) {
        const CElem *elem = list[position];
        if (!elem->selected)
            continue;
        size_t index = units.size();
        if (elem->group != 0) {
            auto found = unit_of_group.emplace(elem->group, index).first;
            index = found->second;
        }
        if (index == units.size())
            units.emplace_back();
        units[index].members.push_back(position);
        units[index].box.add(element_box(*elem));
    }
    units.erase(std::remove_if(units.begin(), units.end(),
                               [](const Unit &unit) { return unit.box.empty(); }),
                units.end());
    return units;
}

Bounds common_box(const std::vector<Unit> &units)
{
    Bounds box;
    for (const Unit &unit : units)
        box.add(unit.box);
    return box;
}

/* Mapped points stop at the coordinate limit, so that every snapshot loads again. */
double within_limit(double coordinate)
{
    return std::clamp(coordinate, -CElem::COORDINATE_LIMIT, CElem::COORDINATE_LIMIT);
}

Point limited(Point p)
{
    return {within_limit(p.x), within_limit(p.y)};
}

bool move_point(tPointNode &node, Point to)
{
    Point at = limited(to);
    bool changed = at.x != node.x || at.y != node.y;
    node.x = at.x;
    node.y = at.y;
    return changed;
}

bool map_points(CElem &elem, const Affine &m)
{
    bool changed = false;
    for (tPointNode *node = elem.points; node != nullptr; node = node->next)
        changed |= move_point(*node, affine_apply(m, {node->x, node->y}));
    return changed;
}

/* The angle that the direction at `degrees` takes under m; the old one where m flattens it. */
double mapped_angle(const Affine &m, double degrees)
{
    Point image = affine_apply_to_vector(m, unit_direction(degrees));
    return image.x == 0 && image.y == 0 ? degrees : direction_degrees(image);
}

double determinant(const Affine &m)
{
    return m.a * m.d - m.b * m.c;
}

/*
 * A text turns with the direction of its baseline and its font grows by the map's mean
 * scale; it cannot slant or mirror.  Its anchor goes where m takes it.  A mirror is taken
 * as the turn that keeps the letters' up and down where the mirror puts them, the reading
 * direction reversed back: a text flipped left to right stays as it reads, one flipped
 * top to bottom turns by 180 degrees.  The box would then hang to the wrong side of the
 * mirrored anchor, so there the box's centre goes where m takes the centre instead.
 */
bool map_text(CElemText &text, const Affine &m)
{
    double old_angle = text.angle(), old_size = text.size();
    CElem::tPoint anchor = text.anchor();
    Point half_box = {text.boxWidth() / 2, text.boxHeight() / 2};
    Point centre = Point{anchor.x, anchor.y} + turned(half_box, old_angle);
    double size = std::clamp(old_size * std::sqrt(std::fabs(determinant(m))), CElemText::MIN_SIZE,
                             CElemText::MAX_SIZE);
    text.setFont(text.family(), size, text.weight(), text.style());
    bool mirror = determinant(m) < 0;
    text.setAngle(mapped_angle(m, old_angle) + (mirror ? 180 : 0));
    Point to = affine_apply(m, {anchor.x, anchor.y});
    if (mirror) {
        Point new_half_box = {text.boxWidth() / 2, text.boxHeight() / 2};
        to = affine_apply(m, centre) - turned(new_half_box, text.angle());
    }
    bool moved = move_point(*text.points, to);
    return moved || text.angle() != old_angle || text.size() != old_size;
}

void copy_style(const CElem &from, CElem &to)
{
    to.reserved = from.reserved;
    to.selected = from.selected;
    to.visible = from.visible;
    to.group = from.group;
    to.fg = from.fg;
    to.bg = from.bg;
    to.width = from.width;
    to.stroked = from.stroked;
    to.filled = from.filled;
    to.dash = from.dash;
    to.cap = from.cap;
    to.join = from.join;
    to.arrow_start = from.arrow_start;
    to.arrow_end = from.arrow_end;
    to.stroke_opacity = from.stroke_opacity;
    to.fill_opacity = from.fill_opacity;
    to.fill_gradient = from.fill_gradient;
    to.stroke_gradient = from.stroke_gradient;
    to.dash_lengths = from.dash_lengths;
    to.miter_limit = from.miter_limit;
    to.kept = from.kept;
    to.group_kept = from.group_kept;
    to.kept_content = from.kept_content;
    to.levels = from.levels;
}

/* The ellipse's outline as a closed path of four cubics mapped by m, styled as the ellipse. */
CElemPath *mapped_outline(const CElemEllipse &ellipse, const Affine &m)
{
    auto *path = new CElemPath();
    std::vector<Cubic> quarters = turned_ellipse_cubics(ellipse.shape());
    auto placed = [&m](Point p) { return limited(affine_apply(m, p)); };
    path->moveTo(placed(quarters.front().p0));
    for (const Cubic &quarter : quarters)
        path->cubicTo(placed(quarter.p1), placed(quarter.p2), placed(quarter.p3));
    path->close();
    copy_style(ellipse, *path);
    return path;
}

/* Whether two directions are at right angles, to within rounding. */
bool perpendicular(Point u, Point v)
{
    return std::fabs(dot(u, v)) <= 1e-12 * std::sqrt(squared_length(u) * squared_length(v));
}

/*
 * An upright ellipse under a map that keeps the axes upright maps its points, exactly.
 * Otherwise, where m keeps its axes at right angles (any similarity; an axis scale of an
 * ellipse turned by right angles), it stays an ellipse along the mapped axes.  Under any
 * other map (a skew, an unequal scale across its axes) it becomes the path that its
 * outline maps to, in its place in the list.
 */
bool map_ellipse(CElem *&slot, const Affine &m)
{
    auto &ellipse = static_cast<CElemEllipse &>(*slot);
    if (ellipse.npoints < 2 || (ellipse.angle() == 0 && affine_keeps_upright(m)))
        return map_points(ellipse, m);
    TurnedEllipse e = ellipse.shape();
    Point x_axis = affine_apply_to_vector(m, unit_direction(e.degrees));
    Point y_axis = affine_apply_to_vector(m, unit_direction(e.degrees + 90));
    if (!perpendicular(x_axis, y_axis)) {
        CElemPath *path = mapped_outline(ellipse, m);
        delete slot;
        slot = path;
        return true;
    }
    double old_angle = ellipse.angle();
    Point centre = limited(affine_apply(m, e.centre));
    Point radii = {e.rx * std::sqrt(squared_length(x_axis)),
                   e.ry * std::sqrt(squared_length(y_axis))};
    ellipse.setAngle(mapped_angle(m, e.degrees));
    bool changed = move_point(*ellipse.points, centre);
    changed |= move_point(*ellipse.points->next, centre + radii);
    return changed || ellipse.angle() != old_angle;
}

/* True when the element changed; the slot may then hold a new element of another kind. */
bool map_element(CElem *&slot, const Affine &m)
{
    if (slot->points == nullptr)
        return false;
    bool changed = false;
    switch (slot->kind) {
    case CElem::KIND_TEXT: /* texts are painted flat */
        return map_text(static_cast<CElemText &>(*slot), m);
    case CElem::KIND_ELLIPSE:
        changed = map_ellipse(slot, m);
        break;
    default:
        changed = map_points(*slot, m);
        break;
    }
    map_gradients(*slot, m);
    return changed;
}

int map_unit(std::vector<CElem *> &list, const Unit &unit, const Affine &m)
{
    int changed = 0;
    for (size_t position : unit.members)
        changed += map_element(list[position], m);
    return changed;
}

/* Each unit by the map that the function gives for it. */
template <typename MapOfUnit>
int map_units(std::vector<CElem *> &list, const std::vector<Unit> &units, MapOfUnit map_of)
{
    int changed = 0;
    for (const Unit &unit : units)
        changed += map_unit(list, unit, map_of(unit));
    return changed;
}

/* The quarter turns exactly, without the rounding of a cosine. */
Affine quarter_turn(Turn turn, Point c)
{
    if (turn == Turn::clockwise) /* (x, y) - c becomes (-(y - cy), x - cx) */
        return {0, 1, -1, 0, c.x + c.y, c.y - c.x};
    return {0, -1, 1, 0, c.x - c.y, c.y + c.x};
}

/* How far a unit's box moves along one axis to line up with the reference box. */
double alignment_offset(const Bounds &box, const Bounds &reference, Align align)
{
    switch (align) {
    case Align::left:
        return reference.min_x - box.min_x;
    case Align::centre:
        return (reference.min_x + reference.max_x) / 2 - (box.min_x + box.max_x) / 2;
    case Align::right:
        return reference.max_x - box.max_x;
    case Align::top:
        return reference.min_y - box.min_y;
    case Align::middle:
        return (reference.min_y + reference.max_y) / 2 - (box.min_y + box.max_y) / 2;
    default:
        return reference.max_y - box.max_y;
    }
}

bool horizontal(Align align)
{
    return align == Align::left || align == Align::centre || align == Align::right;
}

/* A box's start and length along the axis of the spread. */
double start_of(const Bounds &box, Spread spread)
{
    return spread == Spread::horizontal ? box.min_x : box.min_y;
}

double length_of(const Bounds &box, Spread spread)
{
    return spread == Spread::horizontal ? box.max_x - box.min_x : box.max_y - box.min_y;
}

Affine shift_along(Spread spread, double distance)
{
    return spread == Spread::horizontal ? affine_translate(distance, 0)
                                        : affine_translate(0, distance);
}

} // namespace

Bounds element_box(const CElem &elem)
{
    Bounds box;
    if (elem.points == nullptr)
        return box;
    switch (elem.kind) {
    case CElem::KIND_TEXT:
        return static_cast<const CElemText &>(elem).bounds();
    case CElem::KIND_PATH:
        return static_cast<const CElemPath &>(elem).bounds();
    case CElem::KIND_ELLIPSE:
        return static_cast<const CElemEllipse &>(elem).bounds();
    default:
        break;
    }
    for (const tPointNode *node = elem.points; node != nullptr; node = node->next)
        box.add(Point{node->x, node->y});
    return box;
}

Bounds picked_box(const std::vector<CElem *> &list)
{
    return common_box(picked_units(list));
}

int transform_picked(std::vector<CElem *> &list, const Affine &m, bool scale_widths)
{
    double width_scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    int changed = 0;
    for (CElem *&elem : list) {
        if (!elem->selected)
            continue;
        bool mapped = map_element(elem, m);
        if (scale_widths && elem->points != nullptr) {
            double width =
                std::clamp(elem->width * width_scale, CElem::WIDTH_MIN, CElem::WIDTH_MAX);
            mapped |= width != elem->width;
            elem->width = width;
        }
        changed += mapped;
    }
    return changed;
}

int flip_picked(std::vector<CElem *> &list, Flip flip)
{
    std::vector<Unit> units = picked_units(list);
    Bounds box = common_box(units);
    if (box.empty())
        return 0;
    Affine mirror = flip == Flip::horizontal ? Affine{-1, 0, 0, 1, box.min_x + box.max_x, 0}
                                             : Affine{1, 0, 0, -1, 0, box.min_y + box.max_y};
    return map_units(list, units, [&](const Unit &) { return mirror; });
}

int turn_picked(std::vector<CElem *> &list, Turn turn)
{
    std::vector<Unit> units = picked_units(list);
    Bounds box = common_box(units);
    if (box.empty())
        return 0;
    Affine quarter = quarter_turn(turn, {(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2});
    return map_units(list, units, [&](const Unit &) { return quarter; });
}

int align_picked(std::vector<CElem *> &list, Align align, bool to_first)
{
    std::vector<Unit> units = picked_units(list);
    if (units.empty())
        return 0;
    Bounds reference = to_first ? units.front().box : common_box(units);
    return map_units(list, units, [&](const Unit &unit) {
        double offset = alignment_offset(unit.box, reference, align);
        return horizontal(align) ? affine_translate(offset, 0) : affine_translate(0, offset);
    });
}

int distribute_picked(std::vector<CElem *> &list, Spread spread)
{
    std::vector<Unit> units = picked_units(list);
    if (units.size() < 3)
        return 0;
    auto middle = [spread](const Unit &unit) {
        return start_of(unit.box, spread) + length_of(unit.box, spread) / 2;
    };
    std::stable_sort(units.begin(), units.end(),
                     [&](const Unit &a, const Unit &b) { return middle(a) < middle(b); });
    const Bounds &first = units.front().box, &last = units.back().box;
    double inner = 0;
    for (size_t i = 1; i + 1 < units.size(); i++)
        inner += length_of(units[i].box, spread);
    double end_of_first = start_of(first, spread) + length_of(first, spread);
    double gap = (start_of(last, spread) - end_of_first - inner) / double(units.size() - 1);
    int changed = 0;
    double next_start = end_of_first + gap;
    for (size_t i = 1; i + 1 < units.size(); i++) {
        changed += map_unit(list, units[i],
                            shift_along(spread, next_start - start_of(units[i].box, spread)));
        next_start += length_of(units[i].box, spread) + gap;
    }
    return changed;
}
