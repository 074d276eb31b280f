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

/* A group of picked elements, or one picked element of no group, moved as one. */
struct Unit {
    std::vector<CElem *> members;
    Bounds box;
    Point centre() const { return {(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2}; }
};

/* The units in the order of their first member in the list. */
std::vector<Unit> picked_units(const std::vector<CElem *> &list)
{
    std::vector<Unit> units;
    std::map<int32_t, size_t> unit_of_group;
    for (CElem *elem : list) {
        if (!elem->selected)
            continue;
        size_t index = units.size();
        if (elem->group != 0) {
            auto found = unit_of_group.emplace(elem->group, index).first;
            index = found->second;
        }
        if (index == units.size())
            units.emplace_back();
        units[index].members.push_back(elem);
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

bool map_point(const Affine &m, double *x, double *y)
{
    Point moved = affine_apply(m, {*x, *y});
    double new_x = within_limit(moved.x), new_y = within_limit(moved.y);
    bool changed = new_x != *x || new_y != *y;
    *x = new_x;
    *y = new_y;
    return changed;
}

/* A text keeps its box and moves so that the box's centre goes where m takes it. */
bool map_text(CElemText &text, const Affine &m)
{
    Bounds box = element_box(text);
    Point centre = {(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2};
    Point moved = affine_apply(m, centre);
    return map_point(affine_translate(moved.x - centre.x, moved.y - centre.y), &text.points->x,
                     &text.points->y);
}

/* True when a point changed. */
bool map_element(CElem &elem, const Affine &m)
{
    if (elem.kind == CElem::KIND_TEXT && elem.points != nullptr)
        return map_text(static_cast<CElemText &>(elem), m);
    bool changed = false;
    for (tPointNode *node = elem.points; node != nullptr; node = node->next)
        changed |= map_point(m, &node->x, &node->y);
    map_gradients(elem, m);
    return changed;
}

int map_unit(const Unit &unit, const Affine &m)
{
    int changed = 0;
    for (CElem *elem : unit.members)
        changed += map_element(*elem, m);
    return changed;
}

/* Each unit by the map that the function gives for it. */
template <typename MapOfUnit> int map_units(const std::vector<Unit> &units, MapOfUnit map_of)
{
    int changed = 0;
    for (const Unit &unit : units)
        changed += map_unit(unit, map_of(unit));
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
    case CElem::KIND_TEXT: {
        const auto &text = static_cast<const CElemText &>(elem);
        CElem::tPoint anchor = text.anchor();
        box.add(Point{anchor.x, anchor.y});
        box.add(Point{anchor.x + text.boxWidth(), anchor.y + text.boxHeight()});
        return box;
    }
    case CElem::KIND_PATH:
        return static_cast<const CElemPath &>(elem).bounds();
    case CElem::KIND_ELLIPSE:
        if (elem.points->next != nullptr) { /* the corner's mirror image is the far corner */
            const tPointNode *centre = elem.points, *corner = centre->next;
            box.add(Point{2 * centre->x - corner->x, 2 * centre->y - corner->y});
        }
        break;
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
    for (CElem *elem : list) {
        if (!elem->selected)
            continue;
        bool mapped = map_element(*elem, m);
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
    return map_units(units, [&](const Unit &) { return mirror; });
}

int turn_picked(std::vector<CElem *> &list, Turn turn)
{
    std::vector<Unit> units = picked_units(list);
    Bounds box = common_box(units);
    if (box.empty())
        return 0;
    Affine quarter = quarter_turn(turn, {(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2});
    return map_units(units, [&](const Unit &) { return quarter; });
}

int align_picked(std::vector<CElem *> &list, Align align, bool to_first)
{
    std::vector<Unit> units = picked_units(list);
    if (units.empty())
        return 0;
    Bounds reference = to_first ? units.front().box : common_box(units);
    return map_units(units, [&](const Unit &unit) {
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
        changed +=
            map_unit(units[i], shift_along(spread, next_start - start_of(units[i].box, spread)));
        next_start += length_of(units[i].box, spread) + gap;
    }
    return changed;
}
