/*
 * The drawing elements.  CElem owns a singly linked list of world points
 * (index 0 is the head, the newest point) and the style, pick and group
 * fields; CElemLines, CElemPolygon and CElemEllipse give it a shape.  The
 * static members at the end act on a whole element list (normally elems).
 *
 * Nothing here converts coordinates or draws: render.cpp draws the
 * elements from their points and style.  A failed allocation ends the program through
 * error() with a constant line number per allocation site.
 *
 * Start reading at the point list, then one concrete kind, then the list
 * operations.
 */
#include "model/CElem.h"

#include <algorithm>
#include <glib.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "model/CElemForeign.h"
#include "model/CElemPath.h"
#include "model/CElemText.h"
#include "model/algebra.h"
#include "model/dash_lengths.h"
#include "model/geometry.h"
#include "model/paint_server.h"
#include "model/snapshot_bytes.h"
#include "main.h"

int32_t CElem::elemcnt = 0;

namespace
{

const char MODULE[] = "CElem"; /* the file name error() reports */

enum { FAILED_MALLOC = 1, FAILED_NEW = 2 };

/* The line number error() reports for each allocation site. */
enum {
    LINE_ADD_POINT = 45,
    LINE_SAVE = 122,
    LINE_LOAD = 430,
    LINE_FROM_SNAPSHOT = 470,
    LINE_ALLOC_POINTS = 154,
    LINE_LINES_BOUNDARY = 437,
    LINE_ELLIPSE_BOUNDARY = 540,
    LINE_POLYGON_BOUNDARY = 661,
};

/* Start values of nearest-point and extent searches. */
double positive_infinity()
{
    return 1.0 / double_zero_zero;
}

double negative_infinity()
{
    return -1.0 / double_zero_zero;
}

/* ---- point list ---- */

/* Where an index walk ends: the node at the index (null past the end) and
 * the node before it (null at index 0 or on an empty list). */
struct tWalk {
    tPointNode *node;
    tPointNode *predecessor;
};

tWalk walk_to(tPointNode *head, unsigned index)
{
    tWalk walk = {head, nullptr};
    for (unsigned i = 0; walk.node && i < index; i++) {
        walk.predecessor = walk.node;
        walk.node = walk.node->next;
    }
    return walk;
}

tPointNode *new_node(double x, double y, tPointNode *next, int line)
{
    tPointNode *node = new (std::nothrow) tPointNode{x, y, next};
    if (!node)
        error(FAILED_NEW, MODULE, line);
    return node;
}

void free_points(tPointNode *node)
{
    while (node) {
        tPointNode *next = node->next;
        delete node;
        node = next;
    }
}

/* ---- snapshot encoding: little-endian whatever the host ---- */

/* Offsets inside the 60-byte common block (snapshot bytes 4 to 63). */
enum {
    COMMON_NPOINTS = 0,
    COMMON_RESERVED = 4,
    COMMON_SELECTED = 8,
    COMMON_VISIBLE = 9,
    COMMON_GROUP = 12,
    COMMON_FG = 16,
    COMMON_BG = 22,
    COMMON_WIDTH = 28, /* a double */
    COMMON_FILLED = 36,
    COMMON_STROKED = 37,
    COMMON_DASH = 38,
    COMMON_CAP = 39,
    COMMON_JOIN = 40,
    COMMON_ARROW_START = 41,
    COMMON_ARROW_END = 42,
    /* GRADIENT_FILL, GRADIENT_STROKE, KEPT_ATTRIBUTES, GROUP_KEPT, KEPT_CONTENT, LEVELS */
    COMMON_GRADIENTS = 43,
    COMMON_STROKE_OPACITY = 44, /* a double */
    COMMON_FILL_OPACITY = 52,   /* a double */
    COMMON_SIZE = 60,
};

/* Which gradients a snapshot's trailing block holds, fill first. */
enum { GRADIENT_FILL = 1, GRADIENT_STROKE = 2 };
/* The trailing block's last bytes: its length without them. */
const size_t GRADIENT_BLOCK_LENGTH = 4;
/* The flags of the kept attributes' block, which comes after the gradients' and ends, as
 * theirs does, with its length, of the group's kept attributes' block after it in the same
 * form, of the levels' block after that, so too, and of the kept content's block, last, its
 * bytes and their length. */
enum { KEPT_ATTRIBUTES = 4, GROUP_KEPT = 8, KEPT_CONTENT = 16, LEVELS = 32 };
const size_t KEPT_BLOCK_LENGTH = 4;
/* The flag of a miter limit other than the default, a double after every other block. */
enum { OWN_MITER_LIMIT = 64 };
const size_t MITER_BLOCK_LENGTH = 8;
/* The dash byte of an element dashed with its own lengths, whose block comes right after
 * the kind's extra bytes and ends with its length. */
const uint8_t DASH_OWN_LENGTHS = 3;
const size_t DASH_BLOCK_LENGTH = 4;

/* Offsets of one point record from its start; bytes 16 to 19 are the link
 * word, always zero, so that a snapshot never carries a memory address. */
enum { POINT_X = 0, POINT_Y = 8 };

using snapshot_bytes::get_double;
using snapshot_bytes::get_le;
using snapshot_bytes::put_double;
using snapshot_bytes::put_le;

void put_u16(unsigned char *dst, uint16_t value)
{
    put_le(dst, value, 2);
}

void put_u32(unsigned char *dst, uint32_t value)
{
    put_le(dst, value, 4);
}

uint16_t get_u16(const unsigned char *src)
{
    return static_cast<uint16_t>(get_le(src, 2));
}

uint32_t get_u32(const unsigned char *src)
{
    return static_cast<uint32_t>(get_le(src, 4));
}

void put_color(unsigned char *dst, tColor color)
{
    put_u16(dst, color.red);
    put_u16(dst + 2, color.green);
    put_u16(dst + 4, color.blue);
}

tColor get_color(const unsigned char *src)
{
    return {get_u16(src), get_u16(src + 2), get_u16(src + 4)};
}

/* ---- geometry shared by the kinds ---- */

/* Bounds included, the corners a and b in either order on each axis. */
bool in_rectangle(CElem::tPoint a, double x, double y, CElem::tPoint b)
{
    return betweend(a.x, x, b.x) && betweend(a.y, y, b.y);
}

double squared_distance(CElem::tPoint p, double x, double y)
{
    return (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
}

/* Copies at most limit points in list order; returns how many it copied. */
unsigned copy_points(const tPointNode *node, unsigned limit, CElem::tPoint *dst)
{
    unsigned copied = 0;
    for (; node && copied < limit; node = node->next)
        dst[copied++] = {node->x, node->y};
    return copied;
}

/* A handle array, released by the caller with delete[]. */
CElem::tPoint *alloc_handles(unsigned count, int line)
{
    CElem::tPoint *array = new (std::nothrow) CElem::tPoint[count]();
    if (!array)
        error(FAILED_NEW, MODULE, line);
    return array;
}

/* Squared distance to the nearest vertex; +inf without vertices. */
double nearest_vertex(const tPointNode *node, CElem::tPoint p)
{
    double nearest = positive_infinity();
    for (; node; node = node->next) {
        double d = squared_distance(p, node->x, node->y);
        if (nearest > d)
            nearest = d;
    }
    return nearest;
}

/* Squared distance to the polyline through the nodes, closed back to the first
 * when `closed`; the lone node of a one-point list; +inf without nodes. */
double nearest_on_polyline(const tPointNode *node, CElem::tPoint p, bool closed)
{
    if (!node)
        return positive_infinity();
    const Point target = {p.x, p.y}, first = {node->x, node->y};
    double nearest = squared_length(target - first);
    Point previous = first;
    for (node = node->next; node; node = node->next) {
        Point next = {node->x, node->y};
        nearest = std::min(nearest, squared_distance_to_segment(target, previous, next));
        previous = next;
    }
    if (closed)
        nearest = std::min(nearest, squared_distance_to_segment(target, previous, first));
    return nearest;
}

std::vector<Point> polygon_of(const tPointNode *node)
{
    std::vector<Point> polygon;
    for (; node; node = node->next)
        polygon.push_back({node->x, node->y});
    return polygon;
}

/* whole: every vertex in the rectangle; otherwise at least one.  Never
 * inside without vertices. */
bool vertices_inside(const tPointNode *node, CElem::tPoint a, CElem::tPoint b, bool whole)
{
    if (!node)
        return false;
    for (; node; node = node->next) {
        bool in = in_rectangle(a, node->x, node->y, b);
        if (whole && !in)
            return false;
        if (!whole && in)
            return true;
    }
    return whole;
}

/* ---- list operations ---- */

void unpick_all(std::vector<CElem *> &list)
{
    for (CElem *elem : list)
        elem->selected = 0;
}

/* Picks a hit element and, when it is grouped, every member of its group,
 * visible or not.  Returns one marking per element picked. */
int pick_with_group(std::vector<CElem *> &list, CElem *hit)
{
    hit->selected = 1;
    if (hit->group == 0)
        return 1;
    int marked = 0;
    for (CElem *elem : list) {
        if (elem->group == hit->group) {
            elem->selected = 1;
            marked++;
        }
    }
    return marked;
}

int32_t largest_group(const std::vector<CElem *> &list)
{
    int32_t largest = 0;
    for (const CElem *elem : list)
        largest = std::max(largest, elem->group);
    return largest;
}

/* Puts the picked elements before (or after) the others, each part in its order. */
int move_picked_to_end(std::vector<CElem *> &list, bool to_top)
{
    std::vector<CElem *> before = list;
    auto picked_last = [to_top](const CElem *elem) { return (elem->selected != 0) == to_top; };
    std::stable_partition(list.begin(), list.end(),
                          [&](const CElem *elem) { return !picked_last(elem); });
    int moved = 0;
    for (size_t i = 0; i < list.size(); i++)
        moved += list[i] != before[i];
    return moved;
}

/* Moved points stop at the coordinate limit, so that every element's snapshot loads again. */
double within_limit(double coordinate)
{
    return std::clamp(coordinate, -CElem::COORDINATE_LIMIT, CElem::COORDINATE_LIMIT);
}

void move_points(CElem &elem, double dx, double dy)
{
    tPointNode *node = elem.points;
    for (unsigned i = 0; node && i < elem.npoints; i++, node = node->next) {
        node->x = within_limit(node->x + dx);
        node->y = within_limit(node->y + dy);
    }
}

} // namespace

/* ======== CElem: record and point list ======== */

CElem::CElem()
    : points(nullptr), kind(0), npoints(0), reserved(0), selected(0), visible(1),
      group(0), fg{0, 0, 0}, bg{0, 0, 0}, width(1), stroked(1), filled(0), dash(DASH_SOLID),
      cap(CAP_ROUND), join(JOIN_ROUND), arrow_start(ARROWHEAD_NONE), arrow_end(ARROWHEAD_NONE),
      miter_limit(MITER_LIMIT_DEFAULT), stroke_opacity(1), fill_opacity(1)
{
    elemcnt++;
}

CElem::~CElem()
{
    elemcnt--;
}

/* An index at or past the end appends. */
void CElem::addPoint(unsigned index, double x, double y)
{
    tWalk walk = walk_to(points, index);
    tPointNode *node = new_node(x, y, walk.node, LINE_ADD_POINT);
    if (walk.predecessor)
        walk.predecessor->next = node;
    else
        points = node;
    npoints++;
}

bool CElem::delPoint(unsigned index)
{
    if (index >= npoints)
        return false;
    tWalk walk = walk_to(points, index);
    if (!walk.node)
        return false;
    if (walk.predecessor)
        walk.predecessor->next = walk.node->next;
    else
        points = walk.node->next;
    delete walk.node;
    npoints--;
    return true;
}

bool CElem::movePoint(unsigned index, double x, double y)
{
    tPointNode *node = walk_to(points, index).node;
    if (!node)
        return false;
    node->x = x;
    node->y = y;
    return true;
}

bool CElem::getPoint(unsigned index, double *x, double *y) const
{
    const tPointNode *node = walk_to(points, index).node;
    if (!node)
        return false;
    *x = node->x;
    *y = node->y;
    return true;
}

/* Rebuilds the list with npoints nodes at (0, 0); the caller places them. */
void CElem::allocPoints()
{
    unsigned count = npoints;
    deallocPoints();
    for (unsigned i = 0; i < count; i++)
        points = new_node(0.0, 0.0, points, LINE_ALLOC_POINTS);
}

/* Leaves npoints alone: allocPoints() uses it to rebuild the list. */
void CElem::deallocPoints()
{
    free_points(points);
    points = nullptr;
}

/* ======== CElem: snapshot ======== */

namespace
{

size_t gradients_size(const CElem &elem)
{
    size_t size = 0;
    for (const auto *gradient : {&elem.fill_gradient, &elem.stroke_gradient})
        if (*gradient)
            size += gradient_snapshot_size(**gradient);
    return size == 0 ? 0 : size + GRADIENT_BLOCK_LENGTH;
}

void save_gradients(const CElem &elem, unsigned char *dst)
{
    size_t at = 0;
    for (const auto *gradient : {&elem.fill_gradient, &elem.stroke_gradient}) {
        if (*gradient) {
            gradient_save(**gradient, dst + at);
            at += gradient_snapshot_size(**gradient);
        }
    }
    put_u32(dst + at, static_cast<uint32_t>(at));
}

bool holds(const std::shared_ptr<const KeptAttributes> &kept)
{
    return kept && !kept->empty();
}

size_t kept_size(const std::shared_ptr<const KeptAttributes> &kept)
{
    return holds(kept) ? kept_attributes_snapshot_size(*kept) + KEPT_BLOCK_LENGTH : 0;
}

void save_kept(const KeptAttributes &kept, unsigned char *dst)
{
    size_t block = kept_attributes_snapshot_size(kept);
    kept_attributes_save(kept, dst);
    put_u32(dst + block, static_cast<uint32_t>(block));
}

size_t levels_size(const std::shared_ptr<const KeptLevels> &levels)
{
    return levels ? kept_levels_snapshot_size(*levels) + KEPT_BLOCK_LENGTH : 0;
}

void save_levels(const KeptLevels &levels, unsigned char *dst)
{
    size_t block = kept_levels_snapshot_size(levels);
    kept_levels_save(levels, dst);
    put_u32(dst + block, static_cast<uint32_t>(block));
}

bool has_own_miter_limit(const CElem &elem)
{
    return elem.miter_limit != CElem::MITER_LIMIT_DEFAULT;
}

/* Whether the element is dashed with lengths of its own. */
bool has_own_dashes(const CElem &elem)
{
    return elem.dash == CElem::DASH_DASHED && elem.dash_lengths;
}

size_t dash_block_size(const CElem &elem)
{
    return has_own_dashes(elem) ? dash_lengths_snapshot_size(*elem.dash_lengths) + DASH_BLOCK_LENGTH
                                : 0;
}

void save_dash_block(const DashLengths &dashes, unsigned char *dst)
{
    size_t block = dash_lengths_snapshot_size(dashes);
    dash_lengths_save(dashes, dst);
    put_u32(dst + block, static_cast<uint32_t>(block));
}

size_t content_size(const std::shared_ptr<const std::string> &content)
{
    return content ? content->size() + KEPT_BLOCK_LENGTH : 0;
}

void save_content(const std::string &content, unsigned char *dst)
{
    memcpy(dst, content.data(), content.size());
    put_u32(dst + content.size(), static_cast<uint32_t>(content.size()));
}

} // namespace

unsigned char *CElem::save(int *length) const
{
    size_t points_end = SNAPSHOT_HEADER + size_t(SNAPSHOT_POINT) * npoints;
    size_t extra_end = points_end + extraSize();
    size_t dashes_end = extra_end + dash_block_size(*this);
    size_t gradients_end = dashes_end + gradients_size(*this);
    size_t kept_end = gradients_end + kept_size(kept);
    size_t group_kept_end = kept_end + kept_size(group_kept);
    size_t levels_end = group_kept_end + levels_size(levels);
    size_t content_end = levels_end + content_size(kept_content);
    size_t size = content_end + (has_own_miter_limit(*this) ? MITER_BLOCK_LENGTH : 0);
    auto *snapshot = static_cast<unsigned char *>(malloc(size));
    if (!snapshot)
        error(FAILED_MALLOC, MODULE, LINE_SAVE);
    /* Filler, link words and any point the list is short of stay zero. */
    memset(snapshot, 0, size);
    put_u32(snapshot, static_cast<uint32_t>(kind));
    saveCommon(snapshot + 4);
    unsigned char *record = snapshot + SNAPSHOT_HEADER;
    const tPointNode *node = points;
    for (unsigned i = 0; node && i < npoints; i++, node = node->next) {
        put_double(record + POINT_X, node->x);
        put_double(record + POINT_Y, node->y);
        record += SNAPSHOT_POINT;
    }
    saveExtra(snapshot + points_end);
    if (dashes_end > extra_end)
        save_dash_block(*dash_lengths, snapshot + extra_end);
    if (gradients_end > dashes_end)
        save_gradients(*this, snapshot + dashes_end);
    if (kept_end > gradients_end)
        save_kept(*kept, snapshot + gradients_end);
    if (group_kept_end > kept_end)
        save_kept(*group_kept, snapshot + kept_end);
    if (levels_end > group_kept_end)
        save_levels(*levels, snapshot + group_kept_end);
    if (content_end > levels_end)
        save_content(*kept_content, snapshot + levels_end);
    if (size > content_end)
        put_double(snapshot + content_end, miter_limit);
    *length = static_cast<int>(size);
    return snapshot;
}

void CElem::saveCommon(unsigned char *dst) const
{
    memset(dst, 0, COMMON_SIZE);
    put_u32(dst + COMMON_NPOINTS, npoints);
    put_u32(dst + COMMON_RESERVED, reserved);
    dst[COMMON_SELECTED] = selected ? 1 : 0;
    dst[COMMON_VISIBLE] = visible ? 1 : 0;
    put_u32(dst + COMMON_GROUP, static_cast<uint32_t>(group));
    put_color(dst + COMMON_FG, fg);
    put_color(dst + COMMON_BG, bg);
    put_double(dst + COMMON_WIDTH, width);
    dst[COMMON_FILLED] = filled ? 1 : 0;
    dst[COMMON_STROKED] = stroked ? 1 : 0;
    dst[COMMON_DASH] = has_own_dashes(*this) ? DASH_OWN_LENGTHS : dash;
    dst[COMMON_CAP] = cap;
    dst[COMMON_JOIN] = join;
    dst[COMMON_ARROW_START] = arrow_start;
    dst[COMMON_ARROW_END] = arrow_end;
    put_double(dst + COMMON_STROKE_OPACITY, stroke_opacity);
    put_double(dst + COMMON_FILL_OPACITY, fill_opacity);
    dst[COMMON_GRADIENTS] =
        (fill_gradient ? GRADIENT_FILL : 0) | (stroke_gradient ? GRADIENT_STROKE : 0) |
        (holds(kept) ? KEPT_ATTRIBUTES : 0) | (holds(group_kept) ? GROUP_KEPT : 0) |
        (levels ? LEVELS : 0) | (kept_content ? KEPT_CONTENT : 0) |
        (has_own_miter_limit(*this) ? OWN_MITER_LIMIT : 0);
}

/* Sets npoints but keeps the point list: the caller rebuilds it. */
void CElem::loadCommon(const unsigned char *src)
{
    npoints = get_u32(src + COMMON_NPOINTS);
    reserved = get_u32(src + COMMON_RESERVED);
    selected = src[COMMON_SELECTED] ? 1 : 0;
    visible = src[COMMON_VISIBLE] ? 1 : 0;
    group = static_cast<int32_t>(get_u32(src + COMMON_GROUP));
    fg = get_color(src + COMMON_FG);
    bg = get_color(src + COMMON_BG);
    width = get_double(src + COMMON_WIDTH);
    filled = src[COMMON_FILLED] ? 1 : 0;
    stroked = src[COMMON_STROKED] ? 1 : 0;
    dash = src[COMMON_DASH] == DASH_OWN_LENGTHS ? uint8_t(DASH_DASHED) : src[COMMON_DASH];
    cap = src[COMMON_CAP];
    join = src[COMMON_JOIN];
    arrow_start = src[COMMON_ARROW_START];
    arrow_end = src[COMMON_ARROW_END];
    stroke_opacity = get_double(src + COMMON_STROKE_OPACITY);
    fill_opacity = get_double(src + COMMON_FILL_OPACITY);
}

/* A mitred corner reaches at most half the miter limit times the width out. */
double CElem::paintReach() const
{
    if (!stroked)
        return 0;
    double outline = join == JOIN_MITER ? miter_limit / 2 : cap == CAP_SQUARE ? M_SQRT1_2 : 0.5;
    bool arrowheads = isOpen() && (arrow_start != ARROWHEAD_NONE || arrow_end != ARROWHEAD_NONE);
    return width * std::max(outline, arrowheads ? ARROWHEAD_REACH : 0.0);
}

namespace
{

/* The point count a snapshot claims, when its length holds that many point records. */
bool snapshot_point_count(const unsigned char *snapshot, size_t length, uint32_t *count)
{
    if (snapshot == nullptr || length < CElem::SNAPSHOT_HEADER)
        return false;
    *count = get_u32(snapshot + 4 + COMMON_NPOINTS);
    return length - CElem::SNAPSHOT_HEADER >= uint64_t(CElem::SNAPSHOT_POINT) * *count;
}

const double COORDINATE_LIMIT = CElem::COORDINATE_LIMIT; /* not a number is out of range */

bool points_in_range(const unsigned char *record, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++, record += CElem::SNAPSHOT_POINT)
        if (!(std::fabs(get_double(record + POINT_X)) <= COORDINATE_LIMIT &&
              std::fabs(get_double(record + POINT_Y)) <= COORDINATE_LIMIT))
            return false;
    return true;
}

bool point_count_fits(int32_t kind, uint32_t count)
{
    switch (kind) {
    case CElem::KIND_LINES:
        return count >= 2;
    case CElem::KIND_POLYGON:
        return count >= 3;
    case CElem::KIND_ELLIPSE:
        return count == 2;
    case CElem::KIND_PATH: /* its roles say whether the points make subpaths */
        return true;
    case CElem::KIND_FOREIGN: /* the corners of its box */
        return count == 4;
    default: /* a text: its anchor */
        return count == 1;
    }
}

/* Not a number is out of every range. */
bool in_range(double value, double low, double high)
{
    return value >= low && value <= high;
}

/* The width, the opacities and the byte-sized style fields hold values the editor gives them. */
bool plausible_style(const unsigned char *common)
{
    return in_range(get_double(common + COMMON_WIDTH), CElem::WIDTH_MIN, CElem::WIDTH_MAX) &&
           in_range(get_double(common + COMMON_STROKE_OPACITY), 0, 1) &&
           in_range(get_double(common + COMMON_FILL_OPACITY), 0, 1) && common[COMMON_FILLED] <= 1 &&
           common[COMMON_STROKED] <= 1 && common[COMMON_DASH] <= DASH_OWN_LENGTHS &&
           common[COMMON_CAP] <= CElem::CAP_SQUARE && common[COMMON_JOIN] <= CElem::JOIN_BEVEL &&
           common[COMMON_ARROW_START] <= CElem::ARROWHEAD_CIRCLE &&
           common[COMMON_ARROW_END] <= CElem::ARROWHEAD_CIRCLE &&
           common[COMMON_GRADIENTS] <= (GRADIENT_FILL | GRADIENT_STROKE | KEPT_ATTRIBUTES |
                                        GROUP_KEPT | LEVELS | KEPT_CONTENT | OWN_MITER_LIMIT);
}

/*
 * Whether the common block and the points describe an element the editor
 * could have made: its kind's number of points, each within range, a style
 * the controls give and flags of 0 or 1.  The history and the clipboard
 * both load through here, so a paste cannot bring in what the editor would
 * never have drawn.
 */
bool plausible_snapshot(const unsigned char *snapshot, uint32_t count)
{
    const unsigned char *common = snapshot + 4;
    return point_count_fits(static_cast<int32_t>(get_u32(snapshot)), count) &&
           points_in_range(snapshot + CElem::SNAPSHOT_HEADER, count) && plausible_style(common) &&
           common[COMMON_SELECTED] <= 1 && common[COMMON_VISIBLE] <= 1 &&
           (get_u32(common + COMMON_GROUP) != 0 || !(common[COMMON_GRADIENTS] & GROUP_KEPT));
}

/* Records are in list order: each new node goes after the last. */
tPointNode *read_points(const unsigned char *record, uint32_t count)
{
    tPointNode *head = nullptr;
    tPointNode **link = &head;
    for (uint32_t i = 0; i < count; i++, record += CElem::SNAPSHOT_POINT) {
        *link = new_node(get_double(record + POINT_X), get_double(record + POINT_Y), nullptr,
                         LINE_LOAD);
        link = &(*link)->next;
    }
    return head;
}

/* The block that ends the snapshot's first `length` bytes after the points, followed by its
 * own length in 4 bytes: *start and *block give its place and size.  False when there is
 * no room for such a block there. */
bool last_block(const unsigned char *after_points, size_t length, size_t *start, size_t *block)
{
    const size_t word = 4;
    if (length < word)
        return false;
    *block = get_u32(after_points + length - word);
    if (*block > length - word)
        return false;
    *start = length - word - *block;
    return true;
}

/* Kept attributes, when the flags hold `flag`, from the block at the end of the snapshot's
 * `length` bytes after the points; *length becomes what lies before the block.  False when
 * the block is missing, of another length, or holds no valid list. */
bool load_kept(const unsigned char *after_points, size_t *length, uint8_t flags, uint8_t flag,
               std::shared_ptr<const KeptAttributes> *kept)
{
    if (!(flags & flag))
        return true;
    size_t start, block;
    if (!last_block(after_points, *length, &start, &block))
        return false;
    auto loaded = std::make_shared<KeptAttributes>();
    if (!kept_attributes_load(after_points + start, block, loaded.get()))
        return false;
    *kept = loaded;
    *length = start;
    return true;
}

/* Levels, when the flags hold LEVELS, from the block at the end of the snapshot's `length`
 * bytes after the points, as load_kept() does; a group level needs a group. */
bool load_levels(const unsigned char *after_points, size_t *length, uint8_t flags, bool grouped,
                 std::shared_ptr<const KeptLevels> *levels)
{
    if (!(flags & LEVELS))
        return true;
    size_t start, block;
    if (!last_block(after_points, *length, &start, &block))
        return false;
    auto loaded = std::make_shared<KeptLevels>();
    if (!kept_levels_load(after_points + start, block, loaded.get()) ||
        (loaded->group_level && !grouped))
        return false;
    *levels = loaded;
    *length = start;
    return true;
}

/* The miter limit, when the flags say the element has its own, from the double at the end
 * of the snapshot's `length` bytes after the points; *length becomes what lies before it.
 * False when it is missing or out of range, the default included (it is never written). */
bool load_miter_limit(const unsigned char *after_points, size_t *length, uint8_t flags,
                      double *limit)
{
    *limit = CElem::MITER_LIMIT_DEFAULT;
    if (!(flags & OWN_MITER_LIMIT))
        return true;
    if (*length < MITER_BLOCK_LENGTH)
        return false;
    double loaded = get_double(after_points + *length - MITER_BLOCK_LENGTH);
    if (!in_range(loaded, CElem::MITER_LIMIT_MIN, CElem::MITER_LIMIT_MAX) ||
        loaded == CElem::MITER_LIMIT_DEFAULT)
        return false;
    *limit = loaded;
    *length -= MITER_BLOCK_LENGTH;
    return true;
}

/* The dash lengths, when the dash byte says the element has its own, from the block at
 * the end of the snapshot's `length` bytes after the points; *length becomes what lies
 * before the block.  False when the block is missing, of another length, or holds no
 * valid pattern. */
bool load_dashes(const unsigned char *after_points, size_t *length, uint8_t dash,
                 std::shared_ptr<const DashLengths> *dashes)
{
    if (dash != DASH_OWN_LENGTHS)
        return true;
    size_t start, block;
    if (!last_block(after_points, *length, &start, &block))
        return false;
    auto loaded = std::make_shared<DashLengths>();
    if (!dash_lengths_load(after_points + start, block, loaded.get()))
        return false;
    *dashes = loaded;
    *length = start;
    return true;
}

/* Kept content, when the flags name it, from the block at the end of the snapshot's `length`
 * bytes after the points; *length becomes what lies before the block.  False when the block
 * is missing, of another length, or holds no text or text that is not valid. */
bool load_content(const unsigned char *after_points, size_t *length, uint8_t flags,
                  std::shared_ptr<const std::string> *content)
{
    if (!(flags & KEPT_CONTENT))
        return true;
    size_t start, block;
    if (!last_block(after_points, *length, &start, &block) || block == 0)
        return false;
    auto loaded =
        std::make_shared<std::string>(reinterpret_cast<const char *>(after_points + start), block);
    if (loaded->find('\0') != std::string::npos ||
        !g_utf8_validate(loaded->data(), gssize(loaded->size()), nullptr))
        return false;
    *content = loaded;
    *length = start;
    return true;
}

/* The gradients the flags name, from the block at the end of the snapshot's `length` bytes
 * after the points; *length becomes what lies before the block.  False when the block is
 * missing, of another length, or holds a gradient that is not valid. */
bool load_gradients(const unsigned char *after_points, size_t *length, uint8_t flags,
                    std::shared_ptr<const Gradient> *fill, std::shared_ptr<const Gradient> *stroke)
{
    if (!(flags & (GRADIENT_FILL | GRADIENT_STROKE)))
        return true;
    size_t start, block;
    if (!last_block(after_points, *length, &start, &block))
        return false;
    size_t at = start;
    for (auto [flag, gradient] :
         {std::pair{GRADIENT_FILL, fill}, std::pair{GRADIENT_STROKE, stroke}}) {
        if (!(flags & flag))
            continue;
        auto loaded = std::make_shared<Gradient>();
        size_t used = 0;
        if (!gradient_load(after_points + at, start + block - at, loaded.get(), &used))
            return false;
        at += used;
        *gradient = loaded;
    }
    *length = start;
    return at == start + block;
}

} // namespace

/* Checks the whole snapshot before it changes anything. */
bool CElem::load(const unsigned char *snapshot, size_t length)
{
    uint32_t count = 0;
    if (!snapshot_point_count(snapshot, length, &count))
        return false;
    if (static_cast<int32_t>(get_u32(snapshot)) != kind)
        return false;
    const unsigned char *record = snapshot + SNAPSHOT_HEADER;
    if (!plausible_snapshot(snapshot, count))
        return false;
    tPointNode *loaded = read_points(record, count);
    /* What a kind adds after the points (a text's text and font, a path's
     * roles of the points); nothing for the shapes. */
    size_t points_end = SNAPSHOT_HEADER + size_t(SNAPSHOT_POINT) * count;
    size_t extra_length = length - points_end;
    std::shared_ptr<const Gradient> fill, stroke;
    std::shared_ptr<const KeptAttributes> kept_loaded, group_kept_loaded;
    std::shared_ptr<const std::string> content_loaded;
    std::shared_ptr<const KeptLevels> levels_loaded;
    std::shared_ptr<const DashLengths> dashes;
    double limit;
    uint8_t flags = snapshot[4 + COMMON_GRADIENTS];
    bool grouped = get_u32(snapshot + 4 + COMMON_GROUP) != 0;
    if (!load_miter_limit(snapshot + points_end, &extra_length, flags, &limit) ||
        !load_content(snapshot + points_end, &extra_length, flags, &content_loaded) ||
        !load_levels(snapshot + points_end, &extra_length, flags, grouped, &levels_loaded) ||
        !load_kept(snapshot + points_end, &extra_length, flags, GROUP_KEPT, &group_kept_loaded) ||
        !load_kept(snapshot + points_end, &extra_length, flags, KEPT_ATTRIBUTES, &kept_loaded) ||
        !load_gradients(snapshot + points_end, &extra_length, flags, &fill, &stroke) ||
        !load_dashes(snapshot + points_end, &extra_length, snapshot[4 + COMMON_DASH], &dashes) ||
        !acceptsPoints(loaded, count, extra_length) ||
        !loadExtra(snapshot + points_end, extra_length)) {
        free_points(loaded);
        return false;
    }
    deallocPoints();
    loadCommon(snapshot + 4);
    fill_gradient = fill;
    stroke_gradient = stroke;
    dash_lengths = dashes;
    miter_limit = limit;
    kept = kept_loaded;
    group_kept = group_kept_loaded;
    kept_content = content_loaded;
    levels = levels_loaded;
    points = loaded;
    return true;
}

CElem *CElem::fromSnapshot(const unsigned char *snapshot, size_t length)
{
    uint32_t count = 0;
    if (!snapshot_point_count(snapshot, length, &count))
        return nullptr;
    CElem *elem = nullptr;
    switch (static_cast<int32_t>(get_u32(snapshot))) {
    case KIND_LINES:
        elem = new (std::nothrow) CElemLines(0);
        break;
    case KIND_ELLIPSE:
        elem = new (std::nothrow) CElemEllipse();
        break;
    case KIND_POLYGON:
        elem = new (std::nothrow) CElemPolygon(0);
        break;
    case KIND_TEXT:
        elem = new (std::nothrow) CElemText(0, 0);
        break;
    case KIND_PATH:
        elem = new (std::nothrow) CElemPath();
        break;
    case KIND_FOREIGN:
        elem = new (std::nothrow) CElemForeign("", Affine());
        break;
    default:
        return nullptr;
    }
    if (elem == nullptr)
        error(FAILED_NEW, MODULE, LINE_FROM_SNAPSHOT);
    if (!elem->load(snapshot, length)) {
        delete elem;
        return nullptr;
    }
    return elem;
}

bool CElem::loadInto(CElem *&slot, const unsigned char *snapshot, size_t length)
{
    if (slot->load(snapshot, length))
        return true;
    CElem *rebuilt = fromSnapshot(snapshot, length);
    if (rebuilt == nullptr)
        return false;
    delete slot;
    slot = rebuilt;
    return true;
}

/* ======== CElemLines: open polyline ======== */

CElemLines::CElemLines(unsigned n)
{
    kind = KIND_LINES;
    npoints = n;
    if (n > 0)
        allocPoints();
}

CElemLines::~CElemLines()
{
    deallocPoints();
}

/* The handles are the vertices. */
CElem::tPoint *CElemLines::boundary(unsigned *count) const
{
    if (npoints == 0)
        return nullptr;
    *count = npoints;
    tPoint *handles = alloc_handles(npoints, LINE_LINES_BOUNDARY);
    copy_points(points, npoints, handles);
    return handles;
}

/* Measured to the vertices only, not to the segments between them. */
double CElemLines::distance(tPoint p) const
{
    return nearest_vertex(points, p);
}

double CElemLines::outlineDistance(tPoint p) const
{
    return nearest_on_polyline(points, p, false);
}

bool CElemLines::fillContains(tPoint) const
{
    return false; /* a polyline is never filled */
}

bool CElemLines::inside(tPoint a, tPoint b, bool whole) const
{
    return vertices_inside(points, a, b, whole);
}

/* ======== CElemPolygon: closed polygon ======== */

CElemPolygon::CElemPolygon(unsigned n)
{
    kind = KIND_POLYGON;
    npoints = n;
    if (n > 0)
        allocPoints();
}

CElemPolygon::~CElemPolygon()
{
    deallocPoints();
}

/* The vertices, then the corners of their bounding box: top-left, top-right,
 * bottom-right, bottom-left (y grows downwards). */
CElem::tPoint *CElemPolygon::boundary(unsigned *count) const
{
    if (npoints == 0)
        return nullptr;
    *count = npoints + 4;
    tPoint *handles = alloc_handles(npoints + 4, LINE_POLYGON_BOUNDARY);
    unsigned copied = copy_points(points, npoints, handles);
    double min_x = positive_infinity(), min_y = positive_infinity();
    double max_x = negative_infinity(), max_y = negative_infinity();
    for (unsigned i = 0; i < copied; i++) {
        min_x = std::min(min_x, handles[i].x);
        min_y = std::min(min_y, handles[i].y);
        max_x = std::max(max_x, handles[i].x);
        max_y = std::max(max_y, handles[i].y);
    }
    tPoint *corners = handles + npoints;
    corners[0] = {min_x, min_y};
    corners[1] = {max_x, min_y};
    corners[2] = {max_x, max_y};
    corners[3] = {min_x, max_y};
    return handles;
}

/* Neither the outline nor the interior counts, only the vertices. */
double CElemPolygon::distance(tPoint p) const
{
    return nearest_vertex(points, p);
}

double CElemPolygon::outlineDistance(tPoint p) const
{
    return nearest_on_polyline(points, p, true);
}

/* The renderer fills by the nonzero rule. */
bool CElemPolygon::fillContains(tPoint p) const
{
    return npoints >= 3 && point_in_polygon({p.x, p.y}, polygon_of(points), FillRule::nonzero);
}

bool CElemPolygon::inside(tPoint a, tPoint b, bool whole) const
{
    return vertices_inside(points, a, b, whole);
}

/* ======== CElemEllipse: turned ellipse ======== */

CElemEllipse::CElemEllipse()
{
    kind = KIND_ELLIPSE;
}

CElemEllipse::~CElemEllipse()
{
    deallocPoints();
}

/* The radii keep their signs (negative when the corner lies left of or above the centre
 * in the ellipse's own frame), which changes only the order of the handles. */
TurnedEllipse CElemEllipse::shape() const
{
    TurnedEllipse e;
    e.degrees = angle_;
    if (points == nullptr)
        return e;
    e.centre = {points->x, points->y};
    if (points->next != nullptr)
        e = {e.centre, points->next->x - points->x, points->next->y - points->y, angle_};
    return e;
}

Bounds CElemEllipse::bounds() const
{
    if (points == nullptr)
        return Bounds();
    return turned_ellipse_bounds(shape());
}

void CElemEllipse::setAngle(double degrees)
{
    angle_ = normalized_degrees(degrees);
}

namespace
{

/* The point at (x, y) times the radii in the ellipse's own frame, in world coordinates. */
CElem::tPoint on_frame(const TurnedEllipse &e, double x, double y)
{
    Point p = e.centre + turned({x * e.rx, y * e.ry}, e.degrees);
    return {p.x, p.y};
}

/* The centre and the four axis ends. */
void pick_points(const TurnedEllipse &e, CElem::tPoint (&picks)[5])
{
    picks[0] = on_frame(e, 0, 0);
    picks[1] = on_frame(e, -1, 0);
    picks[2] = on_frame(e, 1, 0);
    picks[3] = on_frame(e, 0, -1);
    picks[4] = on_frame(e, 0, 1);
}

} // namespace

CElem::tPoint *CElemEllipse::boundary(unsigned *count) const
{
    if (!points)
        return nullptr;
    bool has_corner = points->next != nullptr;
    *count = has_corner ? 9 : 1;
    tPoint *handles = alloc_handles(*count, LINE_ELLIPSE_BOUNDARY);
    handles[0] = {points->x, points->y};
    if (!has_corner)
        return handles;
    TurnedEllipse e = shape();
    const double around[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                 {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};
    for (int i = 0; i < 8; i++)
        handles[i + 1] = on_frame(e, around[i][0], around[i][1]);
    return handles;
}

/* Nearest of the five pick points: the centre and the four axis ends.  The
 * curve between the axis ends does not count. */
double CElemEllipse::distance(tPoint p) const
{
    if (!points)
        return positive_infinity();
    if (!points->next)
        return squared_distance(p, points->x, points->y);
    tPoint picks[5];
    pick_points(shape(), picks);
    double nearest = positive_infinity();
    for (const tPoint &pick : picks)
        nearest = std::min(nearest, squared_distance(p, pick.x, pick.y));
    return nearest;
}

double CElemEllipse::outlineDistance(tPoint p) const
{
    if (!points)
        return positive_infinity();
    if (!points->next)
        return squared_distance(p, points->x, points->y);
    return squared_distance_to_turned_ellipse({p.x, p.y}, shape());
}

bool CElemEllipse::fillContains(tPoint p) const
{
    if (!points || !points->next)
        return false;
    return point_in_turned_ellipse({p.x, p.y}, shape());
}

bool CElemEllipse::inside(tPoint a, tPoint b, bool whole) const
{
    if (!points)
        return false;
    if (!points->next)
        return in_rectangle(a, points->x, points->y, b);
    if (whole) {
        Bounds box = bounds();
        return in_rectangle(a, box.min_x, box.min_y, b) && in_rectangle(a, box.max_x, box.max_y, b);
    }
    tPoint picks[5];
    pick_points(shape(), picks);
    for (const tPoint &pick : picks)
        if (in_rectangle(a, pick.x, pick.y, b))
            return true;
    return false;
}

size_t CElemEllipse::extraSize() const
{
    return angle_ != 0 ? 8 : 0;
}

void CElemEllipse::saveExtra(unsigned char *dst) const
{
    if (angle_ != 0)
        put_double(dst, angle_);
}

bool CElemEllipse::loadExtra(const unsigned char *src, size_t length)
{
    if (length == 0) {
        angle_ = 0;
        return true;
    }
    if (length != 8)
        return false;
    double degrees = get_double(src);
    if (!(degrees > -180 && degrees <= 180))
        return false;
    angle_ = degrees;
    return true;
}

/* ======== operations over a whole element list ======== */

namespace
{

/* How far the outline's paint reaches to either side of the line it is drawn along. */
double half_width(const CElem &elem)
{
    return std::max(double(elem.width), 1.0) / 2;
}

/* A text's letters fill its box, as a foreign element's picture does; the other kinds
 * paint inside only when filled. */
bool paints_inside(const CElem &elem)
{
    return elem.kind == CElem::KIND_TEXT || elem.kind == CElem::KIND_FOREIGN || elem.filled;
}

/* Whether p lies within margin of the box of the element's points (an ellipse's: of its
 * outline), which holds all its paint but the outline's width, and for a text the box
 * hanging from its anchor.  A cheap test that
 * spares most elements of a large drawing the exact one. */
bool near_points(const CElem &elem, CElem::tPoint p, double margin)
{
    if (elem.kind == CElem::KIND_TEXT)
        return true; /* its box is known to the text alone */
    Bounds box;
    if (elem.kind == CElem::KIND_ELLIPSE)
        box = static_cast<const CElemEllipse &>(elem).bounds();
    else
        for (const tPointNode *node = elem.points; node; node = node->next)
            box.add(Point{node->x, node->y});
    return !box.empty() && box.min_x - margin <= p.x && p.x <= box.max_x + margin &&
           box.min_y - margin <= p.y && p.y <= box.max_y + margin;
}

/* World units from p to where the element is painted, 0 on the paint; +inf when the
 * element is painted farther than the reach. */
double drawn_distance(const CElem &elem, CElem::tPoint p, double reach)
{
    if (!near_points(elem, p, reach + half_width(elem)))
        return positive_infinity();
    if (paints_inside(elem) && elem.fillContains(p))
        return 0;
    double beyond = std::max(std::sqrt(elem.outlineDistance(p)) - half_width(elem), 0.0);
    return beyond <= reach ? beyond : positive_infinity();
}

bool vertex_hit(const CElem &elem, CElem::tPoint p, const CElem::tPickReach &reach)
{
    return elem.distance(p) < reach.vertex_squared;
}

/* The visible elements at p, topmost first: drawn there or with a pick point in reach. */
std::vector<CElem *> elems_at(const std::vector<CElem *> &list, CElem::tPoint p,
                              const CElem::tPickReach &reach)
{
    std::vector<CElem *> hits;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        CElem *elem = *it;
        if (elem->visible && (vertex_hit(*elem, p, reach) ||
                              drawn_distance(*elem, p, reach.outline) < positive_infinity()))
            hits.push_back(elem);
    }
    return hits;
}

} // namespace

/* One pass from the top: the first element drawn at the point is the topmost one, and
 * the nearest pick point is searched in the same pass. */
CElem *CElem::elemAt(const std::vector<CElem *> &list, double x, double y, const tPickReach &reach)
{
    const tPoint p = {x, y};
    CElem *drawn = nullptr, *nearest_vertex_elem = nullptr;
    double drawn_at = positive_infinity(), vertex_at = reach.vertex_squared;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        CElem *elem = *it;
        if (!elem->visible)
            continue;
        if (drawn == nullptr) {
            drawn_at = drawn_distance(*elem, p, reach.outline);
            if (drawn_at < positive_infinity())
                drawn = elem;
        }
        double vertex = elem->distance(p);
        if (vertex < vertex_at) {
            vertex_at = vertex;
            nearest_vertex_elem = elem;
        }
    }
    if (nearest_vertex_elem != nullptr && (drawn == nullptr || std::sqrt(vertex_at) < drawn_at))
        return nearest_vertex_elem;
    return drawn;
}

CElem *CElem::elemBelowPicks(const std::vector<CElem *> &list, double x, double y,
                             const tPickReach &reach)
{
    std::vector<CElem *> hits = elems_at(list, {x, y}, reach);
    size_t lowest_picked = hits.size();
    for (size_t i = 0; i < hits.size(); i++)
        if (hits[i]->selected)
            lowest_picked = i;
    if (lowest_picked == hits.size())
        return elemAt(list, x, y, reach);
    for (size_t step = 1; step < hits.size(); step++) {
        CElem *next = hits[(lowest_picked + step) % hits.size()];
        if (!next->selected)
            return next;
    }
    return hits[lowest_picked]; /* every element there is picked */
}

int CElem::selectElem(std::vector<CElem *> &list, CElem *elem, bool add)
{
    if (!add)
        unpick_all(list);
    return elem != nullptr ? pick_with_group(list, elem) : 0;
}

int CElem::unselectElem(std::vector<CElem *> &list, const CElem *elem)
{
    int unpicked = 0;
    for (CElem *member : list) {
        if (member == elem || (elem->group != 0 && member->group == elem->group)) {
            unpicked += member->selected;
            member->selected = 0;
        }
    }
    return unpicked;
}

int CElem::selectElems(std::vector<CElem *> &list, double x, double y, bool add,
                       const tPickReach &reach)
{
    return selectElem(list, elemAt(list, x, y, reach), add);
}

int CElem::selectElemsInside(std::vector<CElem *> &list, double x1, double y1, double x2, double y2,
                             bool add, bool whole)
{
    if (!add)
        unpick_all(list);
    int marked = 0;
    for (CElem *elem : list)
        if (elem->visible && elem->inside({x1, y1}, {x2, y2}, whole))
            marked += pick_with_group(list, elem);
    return marked;
}

/* The new group takes a number above every one in use, so picked members of
 * older groups leave them, and none of the attributes a file gave those.  A group of one
 * is no group. */
int CElem::groupElems(std::vector<CElem *> &list)
{
    int32_t number = largest_group(list) + 1;
    int grouped = 0;
    CElem *last = nullptr;
    for (CElem *elem : list) {
        if (elem->selected) {
            elem->group = number;
            elem->group_kept = nullptr;
            elem->levels = levels_outside_group(elem->levels);
            grouped++;
            last = elem;
        }
    }
    if (grouped == 1) {
        last->group = 0;
        return 0;
    }
    return grouped;
}

/* The elements stay picked; the attributes of their groups go with the groups, but the levels
 * around them stay. */
int CElem::ungroupElems(std::vector<CElem *> &list)
{
    int ungrouped = 0;
    for (CElem *elem : list) {
        if (elem->selected) {
            elem->group = 0;
            elem->group_kept = nullptr;
            elem->levels = levels_outside_group(elem->levels);
            ungrouped++;
        }
    }
    return ungrouped;
}

/* dx, dy in world units; invisible picked elements move too. */
int CElem::moveElems(std::vector<CElem *> &list, double dx, double dy)
{
    int moved = 0;
    for (CElem *elem : list) {
        if (elem->selected) {
            move_points(*elem, dx, dy);
            map_gradients(*elem, affine_translate(dx, dy));
            moved++;
        }
    }
    return moved;
}

/* One pass: the survivors close up in place, in their order. */
int CElem::delElems(std::vector<CElem *> &list)
{
    size_t kept = 0;
    int deleted = 0;
    for (CElem *elem : list) {
        if (elem->selected) {
            delete elem;
            deleted++;
        } else {
            list[kept++] = elem;
        }
    }
    list.resize(kept);
    return deleted;
}

int CElem::selectAllElems(std::vector<CElem *> &list)
{
    int picked = 0;
    for (CElem *elem : list) {
        if (elem->visible) {
            elem->selected = 1;
            picked++;
        }
    }
    return picked;
}

/* Through the snapshot, so a copy is equal field by field. */
int CElem::copyElems(const std::vector<CElem *> &list, std::vector<CElem *> &copies)
{
    int copied = 0;
    for (const CElem *elem : list) {
        if (!elem->selected)
            continue;
        int length = 0;
        unsigned char *snapshot = elem->save(&length);
        copies.push_back(fromSnapshot(snapshot, static_cast<size_t>(length)));
        free(snapshot);
        copied++;
    }
    return copied;
}

int32_t CElem::largestGroup(const std::vector<CElem *> &list)
{
    return largest_group(list);
}

int CElem::raiseElemsToTop(std::vector<CElem *> &list)
{
    return move_picked_to_end(list, true);
}

int CElem::lowerElemsToBottom(std::vector<CElem *> &list)
{
    return move_picked_to_end(list, false);
}

/* From the top down, so that a run of picked elements climbs past the one
 * unpicked element above it as a whole. */
int CElem::raiseElems(std::vector<CElem *> &list)
{
    int moved = 0;
    for (size_t i = list.size(); i-- > 1;) {
        if (list[i - 1]->selected && !list[i]->selected) {
            std::swap(list[i - 1], list[i]);
            moved++;
        }
    }
    return moved;
}

int CElem::lowerElems(std::vector<CElem *> &list)
{
    int moved = 0;
    for (size_t i = 1; i < list.size(); i++) {
        if (list[i]->selected && !list[i - 1]->selected) {
            std::swap(list[i - 1], list[i]);
            moved++;
        }
    }
    return moved;
}
