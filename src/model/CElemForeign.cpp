/*
 * The foreign element.  Its points are the corners of its box; everything
 * else it knows is text that it hands to librsvg as a small document of its
 * own.  Start reading at the constructor and placement(), then the drawing
 * document, then the snapshot bytes at the end.
 */
#include "model/CElemForeign.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glib.h>

#include "model/librsvg.h"
#include "model/snapshot_bytes.h"

namespace
{

/* The corners in list order: top-left, top-right, bottom-right, bottom-left. */
enum { TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT, CORNERS };

/* How far two corner sums may differ in a parallelogram, relative to its size: rounding of
 * moves and turns, never a shape that is no parallelogram. */
const double PARALLELOGRAM_TOLERANCE = 1e-9;

std::vector<Point> box_corners(const Bounds &box)
{
    return {{box.min_x, box.min_y},
            {box.max_x, box.min_y},
            {box.max_x, box.max_y},
            {box.min_x, box.max_y}};
}

/* A number as the drawing document writes it, exact enough to read back as the same double. */
void append_number(std::string &out, double value)
{
    char buffer[G_ASCII_DTOSTR_BUF_SIZE];
    out += g_ascii_dtostr(buffer, sizeof buffer, value);
}

void append_numbers(std::string &out, std::initializer_list<double> values)
{
    const char *separator = "";
    for (double value : values) {
        out += separator;
        append_number(out, value);
        separator = " ";
    }
}

} // namespace

std::mutex &CElemForeign::handleLock()
{
    static std::mutex lock;
    return lock;
}

CElemForeign::CElemForeign(const std::string &xml, const Affine &parent)
    : xml_(xml), parent_(parent)
{
    kind = KIND_FOREIGN;
    stroked = 0;
    filled = 0;
    npoints = CORNERS;
    allocPoints();
    setHome(Bounds());
}

CElemForeign::~CElemForeign()
{
    dropHandle();
    deallocPoints();
}

void CElemForeign::dropHandle()
{
    std::lock_guard<std::mutex> one_at_a_time(handleLock());
    if (handle_ != nullptr)
        g_object_unref(handle_);
    handle_ = nullptr;
    handle_tried_ = false;
}

void CElemForeign::setDefinitions(std::vector<Definition> definitions)
{
    definitions_ = std::move(definitions);
    dropHandle();
}

void CElemForeign::setHome(const Bounds &box)
{
    if (box.empty()) {
        Point origin = affine_apply(parent_, {0, 0});
        home_ = Bounds();
        home_.add(origin);
    } else {
        home_ = box;
    }
    std::vector<Point> corners = box_corners(home_);
    for (unsigned i = 0; i < CORNERS; i++)
        movePoint(i, corners[i].x, corners[i].y);
    dropHandle();
}

std::vector<Point> CElemForeign::corners() const
{
    std::vector<Point> out;
    for (const tPointNode *node = points; node != nullptr; node = node->next)
        out.push_back({node->x, node->y});
    return out;
}

/* Each axis of the home box goes where its corners went; an axis of no length has no
 * direction to follow and keeps its own. */
Affine CElemForeign::placement() const
{
    std::vector<Point> now = corners();
    if (now.size() != CORNERS)
        return Affine();
    double wide = home_.max_x - home_.min_x, high = home_.max_y - home_.min_y;
    Point across = wide > 0 ? (1 / wide) * (now[TOP_RIGHT] - now[TOP_LEFT]) : Point{1, 0};
    Point down = high > 0 ? (1 / high) * (now[BOTTOM_LEFT] - now[TOP_LEFT]) : Point{0, 1};
    Affine m;
    /* Moves round the corners' differences by an ulp or so: a move stays a translation. */
    if (squared_length(across - Point{1, 0}) + squared_length(down - Point{0, 1}) > 1e-24) {
        m.a = across.x;
        m.b = across.y;
        m.c = down.x;
        m.d = down.y;
    }
    Point from = affine_apply(m, {home_.min_x, home_.min_y});
    m.e = now[TOP_LEFT].x - from.x;
    m.f = now[TOP_LEFT].y - from.y;
    return m;
}

/* ---- picking ---- */

CElem::tPoint *CElemForeign::boundary(unsigned *count) const
{
    std::vector<Point> now = corners();
    auto *handles = new tPoint[now.size()];
    for (size_t i = 0; i < now.size(); i++)
        handles[i] = {now[i].x, now[i].y};
    *count = unsigned(now.size());
    return handles;
}

double CElemForeign::distance(tPoint p) const
{
    double nearest = std::numeric_limits<double>::infinity();
    for (const Point &corner : corners())
        nearest = std::min(nearest, squared_length(corner - Point{p.x, p.y}));
    return nearest;
}

double CElemForeign::outlineDistance(tPoint p) const
{
    std::vector<Point> now = corners();
    double nearest = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < now.size(); i++)
        nearest = std::min(
            nearest, squared_distance_to_segment({p.x, p.y}, now[i], now[(i + 1) % now.size()]));
    return nearest;
}

bool CElemForeign::fillContains(tPoint p) const
{
    return point_in_polygon({p.x, p.y}, corners(), FillRule::nonzero);
}

bool CElemForeign::inside(tPoint a, tPoint b, bool whole) const
{
    Bounds rectangle;
    rectangle.add(Point{a.x, a.y});
    rectangle.add(Point{b.x, b.y});
    std::vector<Point> now = corners();
    bool all_in = true;
    for (size_t i = 0; i < now.size(); i++) {
        bool in = rectangle.contains(now[i]);
        all_in &= in;
        if (!whole && (in || segment_meets_bounds(now[i], now[(i + 1) % now.size()], rectangle)))
            return true;
    }
    if (whole)
        return all_in;
    /* The rectangle lies wholly inside the box. */
    return fillContains(a);
}

/* ---- the drawing document ---- */

Bounds CElemForeign::shownBox() const
{
    double wide = home_.max_x - home_.min_x, high = home_.max_y - home_.min_y;
    double room = std::max(wide, high) + 16;
    Bounds shown;
    shown.add(Point{home_.min_x - room, home_.min_y - room});
    shown.add(Point{home_.max_x + room, home_.max_y + room});
    return shown;
}

std::string CElemForeign::document(const Bounds &view) const
{
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"";
    append_number(out, view.max_x - view.min_x);
    out += "\" height=\"";
    append_number(out, view.max_y - view.min_y);
    out += "\" viewBox=\"";
    append_numbers(out, {view.min_x, view.min_y, view.max_x - view.min_x, view.max_y - view.min_y});
    out += "\"><defs>";
    for (const Definition &definition : definitions_)
        out += definition.xml;
    out += "</defs><g transform=\"matrix(";
    append_numbers(out, {parent_.a, parent_.b, parent_.c, parent_.d, parent_.e, parent_.f});
    out += ")\">";
    out += xml_;
    out += "</g></svg>";
    return out;
}

namespace
{

/* Null also when librsvg cannot be loaded: the element then draws nothing. */
RsvgHandle *parsed(const std::string &document)
{
    const LibrsvgCalls *rsvg = librsvg();
    if (rsvg == nullptr)
        return nullptr;
    GError *error = nullptr;
    RsvgHandle *handle = rsvg->new_from_data(reinterpret_cast<const guint8 *>(document.data()),
                                             document.size(), &error);
    g_clear_error(&error);
    return handle;
}

/* librsvg's measure of the whole document (a handle means librsvg is loaded): the shapes'
 * boxes, before any effect, in a viewport of one unit at the origin without a view box,
 * where user units are world units; it gives nothing for an image. */
Bounds geometry_of(RsvgHandle *handle)
{
    RsvgRectangle viewport = {0, 0, 1, 1}, ink, logical;
    GError *error = nullptr;
    Bounds box;
    if (librsvg()->get_geometry_for_layer(handle, nullptr, &viewport, &ink, &logical, &error) &&
        ink.width > 0 && ink.height > 0 && std::isfinite(ink.x + ink.y + ink.width + ink.height)) {
        box.add(Point{ink.x, ink.y});
        box.add(Point{ink.x + ink.width, ink.y + ink.height});
    }
    g_clear_error(&error);
    return box;
}

/* The ink of the document drawn onto a recording surface, which keeps the drawing
 * operations only, at their world places. */
Bounds drawn_ink(RsvgHandle *handle, const Bounds &view)
{
    cairo_surface_t *recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t *cr = cairo_create(recording);
    RsvgRectangle viewport = {view.min_x, view.min_y, view.max_x - view.min_x,
                              view.max_y - view.min_y};
    Bounds box;
    if (librsvg()->render_document(handle, cr, &viewport, nullptr)) {
        double x, y, width, height;
        cairo_recording_surface_ink_extents(recording, &x, &y, &width, &height);
        if (width > 0 && height > 0) {
            box.add(Point{x, y});
            box.add(Point{x + width, y + height});
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(recording);
    return box;
}

} // namespace

/* The shapes' box where librsvg gives one; otherwise (an image) what drawing it inks, in
 * a view of the world that reaches as far as Pentari's coordinates. */
Bounds CElemForeign::measured() const
{
    Bounds unit;
    unit.add(Point{0, 0});
    unit.add(Point{1, 1});
    RsvgHandle *handle = parsed(document(unit));
    if (handle == nullptr)
        return Bounds();
    Bounds box = geometry_of(handle);
    g_object_unref(handle);
    if (!box.empty())
        return box;
    Bounds world;
    world.add(Point{-COORDINATE_LIMIT, -COORDINATE_LIMIT});
    world.add(Point{COORDINATE_LIMIT, COORDINATE_LIMIT});
    handle = parsed(document(world));
    if (handle == nullptr)
        return Bounds();
    box = drawn_ink(handle, world);
    g_object_unref(handle);
    return box;
}

RsvgHandle *CElemForeign::handle() const
{
    if (!handle_tried_) {
        handle_tried_ = true;
        handle_ = parsed(document(shownBox()));
    }
    return handle_;
}

/* ---- snapshot ---- */

namespace
{

using namespace snapshot_bytes;
const int NUMBERS = 10; /* the parent transform's six, the home box's four */

/* A snapshot's source that also reads the kept XML. */
struct ForeignSource : Source {
    /* Valid UTF-8 without NUL bytes, of at most `budget` bytes, which it uses up. */
    bool text(std::string *value, size_t *budget)
    {
        uint32_t length = 0;
        if (!u32(&length) || left < length || length > *budget)
            return false;
        value->assign(reinterpret_cast<const char *>(at), length);
        at += length;
        left -= length;
        *budget -= length;
        return value->find('\0') == std::string::npos &&
               g_utf8_validate(value->data(), gssize(value->size()), nullptr);
    }
};

} // namespace

size_t CElemForeign::extraSize() const
{
    size_t size = NUMBERS * F64 + U32 + xml_.size() + U32;
    for (const Definition &definition : definitions_)
        size += U32 + definition.id.size() + U32 + definition.xml.size();
    return size;
}

void CElemForeign::saveExtra(unsigned char *dst) const
{
    for (double value : {parent_.a, parent_.b, parent_.c, parent_.d, parent_.e, parent_.f,
                         home_.min_x, home_.min_y, home_.max_x, home_.max_y})
        put_f64(dst, value);
    put_bytes(dst, xml_);
    put_u32(dst, uint32_t(definitions_.size()));
    for (const Definition &definition : definitions_) {
        put_bytes(dst, definition.id);
        put_bytes(dst, definition.xml);
    }
}

bool CElemForeign::loadExtra(const unsigned char *src, size_t length)
{
    ForeignSource in = {{src, length}};
    double numbers[NUMBERS];
    for (double &number : numbers)
        if (!in.f64(&number) || !std::isfinite(number))
            return false;
    size_t budget = MAX_XML_BYTES;
    std::string xml;
    uint32_t count = 0;
    if (!in.text(&xml, &budget) || !in.u32(&count))
        return false;
    std::vector<Definition> definitions;
    for (uint32_t i = 0; i < count; i++) {
        Definition definition;
        if (!in.text(&definition.id, &budget) || !in.text(&definition.xml, &budget))
            return false;
        definitions.push_back(std::move(definition));
    }
    if (in.left != 0 || numbers[6] > numbers[8] || numbers[7] > numbers[9])
        return false;
    xml_ = std::move(xml);
    parent_ = {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
    home_ = Bounds();
    home_.add(Point{numbers[6], numbers[7]});
    home_.add(Point{numbers[8], numbers[9]});
    setDefinitions(std::move(definitions));
    return true;
}

/* Four corners whose opposite pairs share their midpoint. */
bool CElemForeign::acceptsPoints(const tPointNode *list, uint32_t count, size_t) const
{
    if (count != CORNERS)
        return false;
    std::vector<Point> p;
    for (; list != nullptr; list = list->next)
        p.push_back({list->x, list->y});
    Point mismatch = (p[TOP_LEFT] + p[BOTTOM_RIGHT]) - (p[TOP_RIGHT] + p[BOTTOM_LEFT]);
    double size = 1;
    for (const Point &corner : p)
        size = std::max({size, std::fabs(corner.x), std::fabs(corner.y)});
    return std::sqrt(squared_length(mismatch)) <= PARALLELOGRAM_TOLERANCE * size;
}
