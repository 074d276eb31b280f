/*
 * The text element.  Its one point is the anchor, the top-left corner of its
 * box; the box is the logical extent of the text laid out by Pango at world
 * size, so it is the same at every zoom and needs no display.
 *
 * The text is laid out in blocks of lines (LINES_PER_BLOCK tells why), each
 * with two layouts that are dropped whenever the text or the font changes,
 * both at one size for every text (LAYOUT_SIZE tells why) and scaled to the
 * text's own: `measure` belongs to a context with an identity transform and
 * gives the box, the caret and hit positions; `shown` belongs to the drawing
 * context, which the render module brings up to the target's transform
 * (Pango lays the text out again only when that zoom changed).  Both
 * contexts ask for unhinted metrics and glyph positions that are not rounded,
 * so that a text keeps its proportions at every zoom.
 *
 * Start reading at setText() and laidOut(), then the geometry, then the
 * snapshot bytes at the end.
 */
#include "model/CElemText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <pango/pangocairo.h>

#include "model/algebra.h"
#include "model/snapshot_bytes.h"
#include "main.h"

const char CElemText::DEFAULT_FAMILY[] = "Sans";

namespace
{

void set_unhinted(PangoContext *context)
{
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    /* Glyphs placed at whole layout units would stray by up to a unit each, times the
     * scale from LAYOUT_SIZE to the text's size. */
    pango_context_set_round_glyph_positions(context, FALSE);
}

/* A Pango context of the default cairo font map with unhinted metrics. */
PangoContext *new_unhinted_context()
{
    PangoContext *context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    set_unhinted(context);
    return context;
}

/* Shared by every text, made on first use and kept for the life of the process. */
PangoContext *measure_context()
{
    static PangoContext *context = new_unhinted_context();
    return context;
}

PangoContext *drawing_context()
{
    static PangoContext *context = new_unhinted_context();
    return context;
}

/*
 * Both layouts are made at this size and scaled to the text's own size when
 * they are used.  Pango counts in ints of 1/1024 unit: a line at 1000 units
 * would reach their end after some 2000 letters, at this size after some
 * 200,000.  Unhinted, a layout scales exactly.
 */
const double LAYOUT_SIZE = 16.0;

/*
 * Pango lays out each paragraph of a layout in time that grows with the whole
 * text, so a text of many lines is laid out in blocks of this many lines.
 */
const int LINES_PER_BLOCK = 32;

/* Pango units of a layout to layout units and back. */
double from_pango(int units)
{
    return double(units) / PANGO_SCALE;
}

int to_pango(double layout_units)
{
    return int(std::clamp(layout_units * PANGO_SCALE, -1e9, 1e9));
}

/* Valid UTF-8 without NUL bytes (which would end the text early for Pango):
 * NULs are dropped, invalid sequences become U+FFFD. */
std::string valid_text(const char *bytes, size_t length)
{
    std::string without_nul;
    without_nul.reserve(length);
    for (size_t i = 0; i < length; i++)
        if (bytes[i] != '\0')
            without_nul.push_back(bytes[i]);
    gchar *valid = g_utf8_make_valid(without_nul.data(), gssize(without_nul.size()));
    std::string text = valid;
    g_free(valid);
    return text;
}

const char LINE_SEPARATOR[] = "\xE2\x80\xA8", PARAGRAPH_SEPARATOR[] = "\xE2\x80\xA9";

/*
 * Pango ends a line at CR, CR LF, U+2028 and U+2029 as it does at LF; the
 * blocks, the caret keys and the SVG writer know only LF, so each of them
 * becomes one.  The text is valid UTF-8.
 */
std::string with_plain_line_ends(const std::string &text)
{
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                i++;
            lines.push_back('\n');
        } else if (text.compare(i, 3, LINE_SEPARATOR) == 0 ||
                   text.compare(i, 3, PARAGRAPH_SEPARATOR) == 0) {
            lines.push_back('\n');
            i += 2;
        } else {
            lines.push_back(text[i]);
        }
    }
    return lines;
}

bool is_continuation_byte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

/* Cuts valid UTF-8 to at most `limit` bytes at a character start; false when it cut. */
bool cut_to(std::string &text, size_t limit)
{
    if (text.size() <= limit)
        return true;
    size_t end = limit;
    while (end > 0 && is_continuation_byte(text[end]))
        end--;
    text.resize(end);
    return false;
}

/* The start of the character that holds byte `index`, or the end of the text past it. */
size_t character_start(const std::string &text, size_t index)
{
    if (index >= text.size())
        return text.size();
    while (index > 0 && is_continuation_byte(text[index]))
        index--;
    return index;
}

PangoWeight clamp_weight(int weight)
{
    return PangoWeight(std::clamp(weight, int(PANGO_WEIGHT_THIN), int(PANGO_WEIGHT_ULTRAHEAVY)));
}

PangoStyle clamp_style(int style)
{
    return PangoStyle(std::clamp(style, int(PANGO_STYLE_NORMAL), int(PANGO_STYLE_ITALIC)));
}

double clamp_size(double size)
{
    if (!std::isfinite(size))
        return CElemText::DEFAULT_SIZE;
    return std::clamp(size, CElemText::MIN_SIZE, CElemText::MAX_SIZE);
}

size_t line_count(const std::string &text)
{
    return size_t(std::count(text.begin(), text.end(), '\n')) + 1;
}

bool any_kept(const CElemText::LineKept &kept)
{
    return std::any_of(kept.begin(), kept.end(), [](const auto &list) { return list != nullptr; });
}

size_t breaks_in(const std::string &text, size_t from, size_t to)
{
    return size_t(std::count(text.begin() + ptrdiff_t(from), text.begin() + ptrdiff_t(to), '\n'));
}

/*
 * The lines' lists after `before` became `after`.  The bytes both share at
 * the start and, not overlapping them, at the end stay; so does each line
 * that has bytes among them: one that starts in the shared start, one that
 * starts in the shared end, and the line the shared end begins in (where the
 * change ended) unless its bytes now join a line of the start.  Lines the
 * change made keep nothing.
 */
CElemText::LineKept carried_lines(const std::string &before, const std::string &after,
                                  const CElemText::LineKept &kept)
{
    size_t shorter = std::min(before.size(), after.size());
    size_t head = 0;
    while (head < shorter && before[head] == after[head])
        head++;
    size_t tail = 0;
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        tail++;
    CElemText::LineKept carried(line_count(after));
    size_t head_lines = head > 0 ? 1 + breaks_in(before, 0, head - 1) : 0;
    for (size_t line = 0; line < head_lines; line++)
        carried[line] = kept[line];
    size_t tail_start = before.size() - tail, tail_start_after = after.size() - tail;
    size_t ended_in = breaks_in(before, 0, tail_start);
    size_t ends_in = breaks_in(after, 0, tail_start_after);
    if (tail > 0 && ended_in >= head_lines && ends_in >= head_lines)
        carried[ends_in] = kept[ended_in];
    size_t tail_lines = breaks_in(before, tail_start, before.size());
    for (size_t line = 1; line <= tail_lines; line++)
        carried[carried.size() - line] = kept[kept.size() - line];
    return carried;
}

} // namespace

/* ======== text, font and layouts ======== */

CElemText::CElemText(double x, double y)
    : family_(DEFAULT_FAMILY), size_(DEFAULT_SIZE), weight_(PANGO_WEIGHT_NORMAL),
      style_(PANGO_STYLE_NORMAL)
{
    kind = KIND_TEXT;
    addPoint(0, x, y);
}

CElemText::~CElemText()
{
    invalidateLayouts();
    deallocPoints();
}

std::string CElemText::clean(const char *bytes, size_t length)
{
    return with_plain_line_ends(valid_text(bytes, length));
}

bool CElemText::setText(const char *bytes, size_t length)
{
    /* The old text, which the lines' kept attributes are carried from. */
    std::string before = line_kept_.empty() ? std::string() : std::move(text_);
    text_ = clean(bytes, length);
    bool whole = cut_to(text_, MAX_TEXT_BYTES);
    if (!line_kept_.empty()) {
        line_kept_ = carried_lines(before, text_, line_kept_);
        if (!any_kept(line_kept_))
            line_kept_.clear();
    }
    invalidateLayouts();
    return whole;
}

bool CElemText::setLineKept(LineKept lines)
{
    if (!any_kept(lines)) {
        line_kept_.clear();
        return true;
    }
    if (lines.size() != line_count(text_))
        return false;
    line_kept_ = std::move(lines);
    return true;
}

void CElemText::setFont(const std::string &family, double size, PangoWeight weight,
                        PangoStyle style)
{
    std::string valid_family = valid_text(family.data(), family.size());
    family_ = valid_family.empty() ? DEFAULT_FAMILY : valid_family;
    size_ = clamp_size(size);
    weight_ = clamp_weight(weight);
    style_ = clamp_style(style);
    invalidateLayouts();
}

void CElemText::setFontFromString(const char *description)
{
    PangoFontDescription *font = pango_font_description_from_string(description);
    const char *family = pango_font_description_get_family(font);
    int size = pango_font_description_get_size(font);
    PangoFontMask set = pango_font_description_get_set_fields(font);
    setFont(family != nullptr ? family : family_, size > 0 ? from_pango(size) : size_,
            set & PANGO_FONT_MASK_WEIGHT ? pango_font_description_get_weight(font) : weight_,
            set & PANGO_FONT_MASK_STYLE ? pango_font_description_get_style(font) : style_);
    pango_font_description_free(font);
}

std::string CElemText::fontString() const
{
    PangoFontDescription *font = newFontDescription();
    pango_font_description_set_absolute_size(font, size_ * PANGO_SCALE);
    char *text = pango_font_description_to_string(font);
    std::string result = text;
    g_free(text);
    pango_font_description_free(font);
    return result;
}

/* At LAYOUT_SIZE, absolute: device units of both contexts before any scaling. */
PangoFontDescription *CElemText::newFontDescription() const
{
    PangoFontDescription *font = pango_font_description_new();
    pango_font_description_set_family(font, family_.c_str());
    pango_font_description_set_weight(font, weight_);
    pango_font_description_set_style(font, style_);
    pango_font_description_set_absolute_size(font, LAYOUT_SIZE * PANGO_SCALE);
    return font;
}

void CElemText::invalidateLayouts()
{
    for (Block &block : blocks_) {
        g_object_unref(block.measure);
        if (block.shown != nullptr)
            g_object_unref(block.shown);
    }
    blocks_.clear();
}

static PangoLayout *new_layout(PangoContext *context, const char *text, size_t length,
                               const PangoFontDescription *font)
{
    PangoLayout *layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text, int(length));
    return layout;
}

/* Where the block that starts at byte `start` ends: before its last line's newline. */
static size_t block_end(const std::string &text, size_t start)
{
    size_t end = start;
    for (int line = 0; line < LINES_PER_BLOCK; line++) {
        end = text.find('\n', line == 0 ? start : end + 1);
        if (end == std::string::npos)
            return text.size();
    }
    return end;
}

const std::vector<CElemText::Block> &CElemText::laidOut() const
{
    if (!blocks_.empty())
        return blocks_;
    PangoFontDescription *font = newFontDescription();
    double top = 0;
    size_t start = 0;
    do {
        size_t end = block_end(text_, start);
        Block block = {start, end - start, nullptr, nullptr, top, 0, 0};
        block.measure = new_layout(measure_context(), text_.data() + start, end - start, font);
        PangoRectangle logical;
        pango_layout_get_extents(block.measure, nullptr, &logical);
        block.width = from_pango(logical.x + logical.width);
        block.height = from_pango(logical.y + logical.height);
        top += block.height;
        blocks_.push_back(block);
        start = end + 1;
    } while (start <= text_.size());
    pango_font_description_free(font);
    return blocks_;
}

/* ======== geometry ======== */

double CElemText::layoutScale() const
{
    return size_ / LAYOUT_SIZE;
}

CElem::tPoint CElemText::anchor() const
{
    if (points == nullptr)
        return {0, 0};
    return {points->x, points->y};
}

double CElemText::boxWidth() const
{
    double widest = 0;
    for (const Block &block : laidOut())
        widest = std::max(widest, block.width);
    return widest * layoutScale();
}

double CElemText::boxHeight() const
{
    const Block &last = laidOut().back();
    return (last.top + last.height) * layoutScale();
}

void CElemText::setAngle(double degrees)
{
    angle_ = normalized_degrees(degrees);
}

CElem::tPoint CElemText::unturned(tPoint world) const
{
    if (angle_ == 0) /* exactly */
        return world;
    tPoint a = anchor();
    Point own = turned({world.x - a.x, world.y - a.y}, -angle_);
    return {a.x + own.x, a.y + own.y};
}

CElem::tPoint CElemText::turnedToWorld(tPoint own) const
{
    if (angle_ == 0) /* exactly */
        return own;
    tPoint a = anchor();
    Point world = turned({own.x - a.x, own.y - a.y}, angle_);
    return {a.x + world.x, a.y + world.y};
}

Bounds CElemText::bounds() const
{
    Bounds box;
    unsigned count = 0;
    tPoint *corners = boundary(&count);
    for (unsigned i = 0; i < count; i++)
        box.add(Point{corners[i].x, corners[i].y});
    delete[] corners;
    return box;
}

bool CElemText::contains(tPoint world) const
{
    tPoint a = anchor(), p = unturned(world);
    return betweend(a.x, p.x, a.x + boxWidth()) && betweend(a.y, p.y, a.y + boxHeight());
}

size_t CElemText::indexAt(tPoint world) const
{
    tPoint a = anchor(), p = unturned(world);
    double scale = layoutScale();
    double x = (p.x - a.x) / scale, y = (p.y - a.y) / scale; /* layout units */
    const std::vector<Block> &blocks = laidOut();
    size_t at = 0;
    while (at + 1 < blocks.size() && blocks[at].top + blocks[at].height <= y)
        at++;
    const Block &block = blocks[at];
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(block.measure, to_pango(x), to_pango(y - block.top), &index,
                             &trailing);
    /* trailing counts the characters to step over: the far half of one was hit. */
    size_t local = std::min(size_t(std::max(index, 0)), block.length);
    const char *place = text_.c_str() + character_start(text_, block.start + local);
    const char *end = text_.c_str() + block.start + block.length;
    for (; trailing > 0 && place < end; trailing--)
        place = g_utf8_next_char(place);
    return size_t(place - text_.c_str());
}

void CElemText::caretLine(size_t index, tPoint *top, tPoint *bottom) const
{
    const std::vector<Block> &blocks = laidOut();
    index = character_start(text_, index);
    size_t at = blocks.size() - 1;
    while (at > 0 && blocks[at].start > index)
        at--;
    const Block &block = blocks[at];
    PangoRectangle caret;
    int local = int(std::min(index - block.start, block.length));
    pango_layout_get_cursor_pos(block.measure, local, &caret, nullptr);
    tPoint a = anchor();
    double scale = layoutScale();
    tPoint own_top = {a.x + from_pango(caret.x) * scale,
                      a.y + (block.top + from_pango(caret.y)) * scale};
    *top = turnedToWorld(own_top);
    *bottom = turnedToWorld({own_top.x, own_top.y + from_pango(caret.height) * scale});
}

std::vector<double> CElemText::baselines() const
{
    std::vector<double> result;
    double scale = layoutScale(), top = anchor().y;
    for (const Block &block : laidOut()) {
        PangoLayoutIter *line = pango_layout_get_iter(block.measure);
        do
            result.push_back(top + (block.top + from_pango(pango_layout_iter_get_baseline(line))) *
                                       scale);
        while (pango_layout_iter_next_line(line));
        pango_layout_iter_free(line);
    }
    return result;
}

std::vector<CElemText::ShownBlock> CElemText::shownBlocks() const
{
    std::vector<ShownBlock> shown;
    PangoFontDescription *font = nullptr;
    laidOut();
    for (Block &block : blocks_) {
        if (block.shown == nullptr) {
            if (font == nullptr)
                font = newFontDescription();
            block.shown =
                new_layout(drawing_context(), text_.data() + block.start, block.length, font);
        }
        shown.push_back({block.shown, block.top});
    }
    if (font != nullptr)
        pango_font_description_free(font);
    return shown;
}

CElem::tPoint *CElemText::boundary(unsigned *count) const
{
    if (points == nullptr)
        return nullptr;
    tPoint a = anchor();
    double right = a.x + boxWidth(), bottom = a.y + boxHeight();
    tPoint *corners = new (std::nothrow) tPoint[4];
    if (corners == nullptr)
        error(2, "CElemText", 230);
    corners[0] = {a.x, a.y};
    corners[1] = turnedToWorld({right, a.y});
    corners[2] = turnedToWorld({right, bottom});
    corners[3] = turnedToWorld({a.x, bottom});
    *count = 4;
    return corners;
}

double CElemText::distance(tPoint p) const
{
    if (points == nullptr)
        return 1.0 / double_zero_zero;
    unsigned count = 0;
    tPoint *corners = boundary(&count);
    double nearest = 1.0 / double_zero_zero;
    for (unsigned i = 0; i < count; i++)
        nearest = std::min(nearest, (corners[i].x - p.x) * (corners[i].x - p.x) +
                                        (corners[i].y - p.y) * (corners[i].y - p.y));
    delete[] corners;
    return nearest; /* the anchor is the first corner */
}

/* The box is the text's outline: 0 inside it, the distance to its edge outside. */
double CElemText::outlineDistance(tPoint world) const
{
    if (points == nullptr)
        return 1.0 / double_zero_zero;
    tPoint a = anchor(), p = unturned(world);
    double dx = std::max({a.x - p.x, 0.0, p.x - (a.x + boxWidth())});
    double dy = std::max({a.y - p.y, 0.0, p.y - (a.y + boxHeight())});
    return dx * dx + dy * dy;
}

bool CElemText::fillContains(tPoint p) const
{
    return points != nullptr && contains(p);
}

/* Not whole: a corner of either lies in the other, or an edge of the box crosses the
 * rectangle. */
bool CElemText::inside(tPoint a, tPoint b, bool whole) const
{
    if (points == nullptr)
        return false;
    Bounds rectangle;
    rectangle.add(Point{a.x, a.y});
    rectangle.add(Point{b.x, b.y});
    unsigned count = 0;
    tPoint *corners = boundary(&count);
    bool all_in = true, any_meets = false;
    for (unsigned i = 0; i < count; i++) {
        Point corner = {corners[i].x, corners[i].y};
        Point next = {corners[(i + 1) % count].x, corners[(i + 1) % count].y};
        all_in = all_in && rectangle.contains(corner);
        any_meets = any_meets || segment_meets_bounds(corner, next, rectangle);
    }
    delete[] corners;
    if (whole)
        return all_in;
    return any_meets || contains({rectangle.min_x, rectangle.min_y});
}

/* ======== snapshot bytes ========
 *
 * After the anchor's point record, little-endian:
 *   4  family length f    f  family (UTF-8)
 *   8  size (IEEE double, world units)
 *   4  weight             4  style
 *   4  text length t      t  text (UTF-8)
 *   8  angle (IEEE double, degrees), only when it is not 0 or lines keep attributes
 * and then, only when some line keeps attributes, for each line of the text:
 *   4  length k           k  its kept attributes (kept_attributes_save()), none when 0
 */

using namespace snapshot_bytes;

namespace
{

size_t line_kept_size(const CElemText::LineKept &kept)
{
    size_t size = 0;
    for (const auto &list : kept)
        size += U32 + (list ? kept_attributes_snapshot_size(*list) : 0);
    return size;
}

void save_line_kept(const CElemText::LineKept &kept, unsigned char *&dst)
{
    for (const auto &list : kept) {
        uint32_t length = list ? uint32_t(kept_attributes_snapshot_size(*list)) : 0;
        put_u32(dst, length);
        if (list)
            kept_attributes_save(*list, dst);
        dst += length;
    }
}

/* One entry for each of `lines` lines, some of them a list, in exactly the source's bytes. */
bool load_line_kept(Source in, size_t lines, CElemText::LineKept *kept)
{
    CElemText::LineKept loaded;
    for (size_t line = 0; line < lines; line++) {
        uint32_t length = 0;
        if (!in.u32(&length) || in.left < length)
            return false;
        std::shared_ptr<KeptAttributes> list;
        if (length != 0) {
            list = std::make_shared<KeptAttributes>();
            if (!kept_attributes_load(in.at, length, list.get()))
                return false;
        }
        in.at += length;
        in.left -= length;
        loaded.push_back(list);
    }
    if (in.left != 0 || !any_kept(loaded))
        return false;
    *kept = std::move(loaded);
    return true;
}

} // namespace

size_t CElemText::extraSize() const
{
    bool with_angle = angle_ != 0 || !line_kept_.empty();
    return U32 + family_.size() + F64 + U32 + U32 + U32 + text_.size() + (with_angle ? F64 : 0) +
           line_kept_size(line_kept_);
}

void CElemText::saveExtra(unsigned char *dst) const
{
    put_bytes(dst, family_);
    put_f64(dst, size_);
    put_u32(dst, uint32_t(weight_));
    put_u32(dst, uint32_t(style_));
    put_bytes(dst, text_);
    if (angle_ != 0 || !line_kept_.empty())
        put_f64(dst, angle_);
    save_line_kept(line_kept_, dst);
}

/* A font and a text that the editor could have given a text; anything else is refused. */
static bool plausible_extra(double size, uint32_t weight, uint32_t style, const std::string &text)
{
    return size >= CElemText::MIN_SIZE && size <= CElemText::MAX_SIZE &&
           weight >= PANGO_WEIGHT_THIN && weight <= PANGO_WEIGHT_ULTRAHEAVY &&
           style <= PANGO_STYLE_ITALIC && text.size() <= CElemText::MAX_TEXT_BYTES;
}

bool CElemText::loadExtra(const unsigned char *src, size_t length)
{
    Source in = {src, length};
    std::string family, text;
    double size = 0;
    uint32_t weight = 0, style = 0;
    double angle = 0;
    if (!in.bytes(&family) || !in.f64(&size) || !in.u32(&weight) || !in.u32(&style) ||
        !in.bytes(&text) || !plausible_extra(size, weight, style, text))
        return false;
    if (in.left != 0 && (!in.f64(&angle) || !(angle > -180 && angle <= 180)))
        return false;
    std::string held = clean(text.data(), text.size()); /* as setText() keeps it */
    cut_to(held, MAX_TEXT_BYTES);
    LineKept line_kept;
    if (in.left != 0 && !load_line_kept(in, line_count(held), &line_kept))
        return false;
    setFont(family, size, PangoWeight(weight), PangoStyle(style));
    line_kept_.clear();
    setText(held);
    line_kept_ = std::move(line_kept);
    angle_ = angle;
    return true;
}
