/* The recording stand-in: see recording_paint.h. */
#include "recording_paint.h"

#include "picture/paint.h"

// Each drawing function turns its arguments into one PaintCall and appends it to this shared list.
// make_call() sets the parts common to all primitives, and the caller adds the colours, sizes and
// flags it was given. Nothing here empties the list, so a test must clear it before counting its
// own calls.
std::vector<PaintCall> paint_calls;

static PaintCall make_call(Primitive primitive, const CElem::tPoint *points, int count)
{
    PaintCall call;
    call.primitive = primitive;
    call.count = count;
    // A count of zero or less leaves the list empty, so a null array is never read; the count is
    // still recorded as passed, -1 as -1.
    if (count > 0)
        call.points.assign(points, points + count);
    return call;
}

void draw_points(const CElem::tPoint *points, int count, guint16 red, guint16 green, guint16 blue)
{
    PaintCall call = make_call(Primitive::points, points, count);
    call.outline = {red, green, blue};
    paint_calls.push_back(call);
}

void draw_multiline(const CElem::tPoint *points, int count, guint16 red, guint16 green,
                    guint16 blue, int width, int solid)
{
    PaintCall call = make_call(Primitive::multiline, points, count);
    call.outline = {red, green, blue};
    call.width = width;
    call.solid = solid;
    paint_calls.push_back(call);
}

void draw_polygon(const CElem::tPoint *points, int count, guint16 fill_red, guint16 fill_green,
                  guint16 fill_blue, guint16 red, guint16 green, guint16 blue, int width, int solid,
                  int filled)
{
    PaintCall call = make_call(Primitive::polygon, points, count);
    // The fill colour comes before the outline in the parameters, and both are plain guint16
    // triples, so a swap would still compile.
    call.fill = {fill_red, fill_green, fill_blue};
    call.outline = {red, green, blue};
    call.width = width;
    call.solid = solid;
    call.filled = filled;
    paint_calls.push_back(call);
}

void draw_ellipse(double cx, double cy, double rx, double ry, guint16 fill_red, guint16 fill_green,
                  guint16 fill_blue, guint16 red, guint16 green, guint16 blue, int width, int solid,
                  int filled)
{
    PaintCall call = make_call(Primitive::ellipse, nullptr, 0);
    call.cx = cx;
    call.cy = cy;
    call.rx = rx;
    call.ry = ry;
    call.fill = {fill_red, fill_green, fill_blue};
    call.outline = {red, green, blue};
    call.width = width;
    call.solid = solid;
    call.filled = filled;
    paint_calls.push_back(call);
}

// The unnamed double is not recorded, so tests cannot check it.
void draw_text(PangoLayout *layout, double, double x, double y, double width, double height,
               guint16 fill_red, guint16 fill_green, guint16 fill_blue, guint16 red, guint16 green,
               guint16 blue, int filled)
{
    const CElem::tPoint anchor = {x, y};
    PaintCall call = make_call(Primitive::text, &anchor, 1);
    // Copies the layout's own string, so the record outlives the layout.
    call.text = pango_layout_get_text(layout);
    call.box_width = width;
    call.box_height = height;
    call.fill = {fill_red, fill_green, fill_blue};
    call.outline = {red, green, blue};
    call.filled = filled;
    paint_calls.push_back(call);
}
