/*
 * The path element (CElemPath.h): the builders append to the head of the
 * point list and to the end of the roles, so that a path of any length is
 * built in linear time; the queries turn the two into the geometry module's
 * Path and measure that.
 */
#include "model/CElemPath.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "main.h"

namespace
{

// Keeps a path as two parallel sequences, coordinates in the point list and roles in roles_, equal
// in length but opposite in order. append() grows both together, and a subpath has to begin with
// moveTo() before the other builders accept anything. Outline and fill queries rebuild their
// geometry on each call through pathPoints() and subpaths(), so no cached shape can go stale when
// points move. Snapshot data is checked separately: loadExtra() judges the roles, acceptsPoints()
// the count and the coordinates.
const char MODULE[] = "CElemPath"; /* the file name error() reports */
enum { FAILED_NEW = 2, LINE_BOUNDARY = 92 };

enum { FILL_NONZERO = 0, FILL_EVEN_ODD = 1 };

bool is_start(uint8_t role)
{
    return role == CElemPath::OPEN_START || role == CElemPath::CLOSED_START;
}

bool is_node(uint8_t role)
{
    return is_start(role) || role == CElemPath::LINE_END || role == CElemPath::CURVE_END;
}

/* Whether a point of the role may come right after one of the role previous;
 * previous is none of the roles before the first point. */
bool may_follow(uint8_t previous, uint8_t role)
{
    switch (role) {
    case CElemPath::OPEN_START:
    case CElemPath::CLOSED_START:
        return true;
    case CElemPath::LINE_END:
    // Follows a closed start as well as an open one, because closing is recorded in the start's
    // role and not at the subpath's end.
    case CElemPath::FIRST_CONTROL:
        return is_node(previous);
    case CElemPath::SECOND_CONTROL:
        return previous == CElemPath::FIRST_CONTROL;
    case CElemPath::CURVE_END:
        return previous == CElemPath::SECOND_CONTROL;
    default:
        return false;
    }
}

/* Whether roles, in path order, make subpaths: each point may follow the one
 * before it, and the path ends at a node. */
bool roles_make_subpaths(const std::vector<uint8_t> &roles)
{
    // One past the last role, so is_node() is false for it and only a start passes as the first
    // point.
    uint8_t previous = CElemPath::CURVE_END + 1;
    for (uint8_t role : roles) {
        if (!may_follow(previous, role))
            return false;
        previous = role;
    }
    // Ending on a control point would leave a curve without its end; no roles at all is a valid,
    // empty path.
    return roles.empty() || is_node(previous);
}

Point to_point(CElem::tPoint p)
{
    return {p.x, p.y};
}

} // namespace

CElemPath::CElemPath() : last_start_(0), fill_rule_(FillRule::nonzero)
{
    kind = KIND_PATH;
}

CElemPath::~CElemPath()
{
    deallocPoints();
}

// The caller owns the returned array and frees it with delete[]. For an empty path the result is
// null and *count is left unwritten.
CElem::tPoint *CElemPath::boundary(unsigned *count) const
{
    if (npoints == 0)
        return nullptr;
    std::vector<Point> at = pathPoints();
    // Sizes the array without control points: a start and one curve are four points but two
    // handles.
    unsigned nodes = unsigned(std::count_if(roles_.begin(), roles_.end(), is_node));
    tPoint *handles = new (std::nothrow) tPoint[nodes];
    if (handles == nullptr)
        error(FAILED_NEW, MODULE, LINE_BOUNDARY);
    unsigned next = 0;
    for (size_t i = 0; i < roles_.size(); i++)
        if (is_node(roles_[i]))
            handles[next++] = {at[i].x, at[i].y};
    *count = nodes;
    return handles;
}

// The result is a squared distance, compared without taking roots.
double CElemPath::distance(tPoint p) const
{
    double nearest = 1.0 / double_zero_zero;
    /* The list runs from the last point of the path back to the first. */
    size_t i = roles_.size();
    for (const tPointNode *node = points; node; node = node->next)
        if (is_node(roles_[--i]))
            nearest = std::min(nearest, squared_length(Point{node->x - p.x, node->y - p.y}));
    return nearest;
}

bool CElemPath::inside(tPoint a, tPoint b, bool whole) const
{
    if (npoints == 0)
        return false;
    Bounds band;
    band.add(to_point(a));
    band.add(to_point(b));
    if (!whole)
        return path_outline_meets(subpaths(), band, OUTLINE_TOLERANCE);
    Bounds box = bounds();
    // Both boxes are axis-aligned, so two opposite corners inside the band prove the whole box is.
    return band.contains({box.min_x, box.min_y}) && band.contains({box.max_x, box.max_y});
}

/* ======== snapshot bytes ======== */

size_t CElemPath::extraSize() const
{
    return 1 + roles_.size();
}

void CElemPath::saveExtra(unsigned char *dst) const
{
    *dst++ = fill_rule_ == FillRule::even_odd ? FILL_EVEN_ODD : FILL_NONZERO;
    // Point records run newest first, so roles start, line end are written as line end, start.
    std::reverse_copy(roles_.begin(), roles_.end(), dst);
}

bool CElemPath::loadExtra(const unsigned char *src, size_t length)
{
    // The length is tested first, since src[0] exists only when there is at least one byte.
    if (length < 1 || (src[0] != FILL_NONZERO && src[0] != FILL_EVEN_ODD))
        return false;
    std::vector<uint8_t> roles(src + 1, src + length);
    std::reverse(roles.begin(), roles.end());
    // The last check before any member changes, so a refused load leaves the element's roles and
    // fill rule as they were.
    if (!roles_make_subpaths(roles))
        return false;
    fill_rule_ = src[0] == FILL_EVEN_ODD ? FillRule::even_odd : FillRule::nonzero;
    roles_.clear();
    for (uint8_t role : roles)
        roles_.push_back(Role(role));
    // Not stored in the snapshot, so found again from the roles: start, line end, start, line end
    // gives 2.
    last_start_ = 0;
    for (size_t i = 0; i < roles_.size(); i++)
        if (is_start(roles_[i]))
            last_start_ = i;
    return true;
}

bool CElemPath::acceptsPoints(const tPointNode *list, uint32_t count, size_t extra_length) const
{
    // One fill rule byte plus one role per point: three points need exactly 4 bytes.
    if (extra_length != 1 + size_t(count))
        return false;
    // Written as a negated <= so that NaN, which fails every comparison, is refused too.
    for (const tPointNode *node = list; node; node = node->next)
        if (!(std::fabs(node->x) <= MAX_COORDINATE && std::fabs(node->y) <= MAX_COORDINATE))
            return false;
    return true;
}

/* ======== building ======== */

void CElemPath::append(Point p, Role role)
{
    addPoint(0, p.x, p.y);
    roles_.push_back(role);
}

bool CElemPath::lastSubpathOpen() const
{
    // The emptiness test must come first: last_start_ is 0 for an empty path too, where roles_[0]
    // does not exist.
    return !roles_.empty() && roles_[last_start_] == OPEN_START;
}

bool CElemPath::isOpen() const
{
    return lastSubpathOpen() && last_start_ == 0;
}

void CElemPath::moveTo(Point start)
{
    // Taken before append(), while the size still equals the position the new start will get.
    last_start_ = roles_.size();
    append(start, OPEN_START);
}

bool CElemPath::lineTo(Point end)
{
    if (!lastSubpathOpen())
        return false;
    append(end, LINE_END);
    return true;
}

bool CElemPath::cubicTo(Point control1, Point control2, Point end)
{
    // Tested before the first append(), so a refused call never leaves part of a curve behind.
    if (!lastSubpathOpen())
        return false;
    append(control1, FIRST_CONTROL);
    append(control2, SECOND_CONTROL);
    append(end, CURVE_END);
    return true;
}

bool CElemPath::close()
{
    if (!lastSubpathOpen())
        return false;
    // Adds no point or segment; until the next moveTo(), lineTo() and cubicTo() now refuse.
    roles_[last_start_] = CLOSED_START;
    return true;
}

/* ======== geometry ======== */

std::vector<Point> CElemPath::pathPoints() const
{
    std::vector<Point> at(npoints);
    // Filled from the back because the list's head is the path's last point.
    size_t i = at.size();
    for (const tPointNode *node = points; node && i > 0; node = node->next)
        at[--i] = {node->x, node->y};
    return at;
}

Path CElemPath::subpaths() const
{
    std::vector<Point> at = pathPoints();
    Path path;
    for (size_t i = 0; i < roles_.size(); i++) {
        switch (roles_[i]) {
        case OPEN_START:
        case CLOSED_START:
            path.push_back({at[i], {}, roles_[i] == CLOSED_START});
            break;
        case LINE_END:
            path.back().segments.push_back({false, {}, {}, at[i]});
            break;
        case CURVE_END:
            // The controls sit directly before the end: with a start at 0 and the end at 3, they
            // are at 1 and 2.
            path.back().segments.push_back({true, at[i - 2], at[i - 1], at[i]});
            break;
        default: /* a control point, taken with its curve's end */
            break;
        }
    }
    return path;
}

Bounds CElemPath::bounds() const
{
    return path_bounds(subpaths());
}

double CElemPath::outlineDistance(tPoint p) const
{
    return squared_distance_to_path(to_point(p), subpaths(), OUTLINE_TOLERANCE);
}

bool CElemPath::fillContains(tPoint p) const
{
    return point_in_path(to_point(p), subpaths(), fill_rule_, OUTLINE_TOLERANCE);
}

void CElemPath::transform(const Affine &m)
{
    // An affine map of a Bezier curve is the curve of its mapped points, so moving nodes and
    // controls alike suffices and the roles stay valid.
    for (tPointNode *node = points; node; node = node->next) {
        Point moved = affine_apply(m, {node->x, node->y});
        node->x = moved.x;
        node->y = moved.y;
    }
}
