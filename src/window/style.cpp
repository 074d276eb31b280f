/*
 * The current style, the style the picks share, and restyling the picks.
 * A field moves between an element, a style and the controls through
 * copy_field(), the one place that knows every field.
 */
#include "window/style.h"

#include <optional>
#include <string>

#include "model/CElemText.h"
#include "main.h"
#include "window/edit.h"
#include "window/interface.h"
#include "window/style_dialog.h"

namespace
{

ElementStyle current;

const char *const STEP_LABELS[STYLE_FIELD_COUNT] = {
    "Outline Colour", "Fill Colour",     "Outline",
    "Fill",           "Width",           "Dash",
    "Caps",           "Joins",           "Start Arrowhead",
    "End Arrowhead",  "Outline Opacity", "Fill Opacity",
};

/* Steps of a field that a spin button changes: one spin or one typed number is one step. */
bool merges_steps(StyleField field)
{
    return field == STYLE_WIDTH || field == STYLE_STROKE_OPACITY || field == STYLE_FILL_OPACITY;
}

void copy_field(StyleField field, const ElementStyle &from, ElementStyle &to)
{
    switch (field) {
    case STYLE_OUTLINE_COLOUR:
        to.outline = from.outline;
        break;
    case STYLE_FILL_COLOUR:
        to.fill = from.fill;
        break;
    case STYLE_STROKED:
        to.stroked = from.stroked;
        break;
    case STYLE_FILLED:
        to.filled = from.filled;
        break;
    case STYLE_WIDTH:
        to.width = from.width;
        break;
    case STYLE_DASH:
        to.dash = from.dash;
        break;
    case STYLE_CAP:
        to.cap = from.cap;
        break;
    case STYLE_JOIN:
        to.join = from.join;
        break;
    case STYLE_ARROW_START:
        to.arrow_start = from.arrow_start;
        break;
    case STYLE_ARROW_END:
        to.arrow_end = from.arrow_end;
        break;
    case STYLE_STROKE_OPACITY:
        to.stroke_opacity = from.stroke_opacity;
        break;
    case STYLE_FILL_OPACITY:
    case STYLE_FIELD_COUNT:
        to.fill_opacity = from.fill_opacity;
        break;
    }
}

ElementStyle style_of(const CElem &elem)
{
    ElementStyle s;
    s.outline = elem.fg;
    s.fill = elem.bg;
    s.stroked = elem.stroked != 0;
    s.filled = elem.filled != 0;
    s.width = elem.width;
    s.dash = elem.dash;
    s.cap = elem.cap;
    s.join = elem.join;
    s.arrow_start = elem.arrow_start;
    s.arrow_end = elem.arrow_end;
    s.stroke_opacity = elem.stroke_opacity;
    s.fill_opacity = elem.fill_opacity;
    return s;
}

void set_style(CElem &elem, const ElementStyle &s)
{
    elem.fg = s.outline;
    elem.bg = s.fill;
    elem.stroked = s.stroked ? 1 : 0;
    elem.filled = s.filled ? 1 : 0;
    elem.width = s.width;
    elem.dash = s.dash;
    elem.cap = s.cap;
    elem.join = s.join;
    elem.arrow_start = s.arrow_start;
    elem.arrow_end = s.arrow_end;
    elem.stroke_opacity = s.stroke_opacity;
    elem.fill_opacity = s.fill_opacity;
}

/* A colour given to a fill or an outline replaces its gradient, a dash kind the file's
 * dash lengths. */
void set_field(CElem &elem, StyleField field, const ElementStyle &values)
{
    ElementStyle s = style_of(elem);
    copy_field(field, values, s);
    set_style(elem, s);
    if (field == STYLE_FILL_COLOUR)
        elem.fill_gradient.reset();
    else if (field == STYLE_OUTLINE_COLOUR)
        elem.stroke_gradient.reset();
    else if (field == STYLE_DASH)
        elem.dash_lengths.reset();
}

bool same_colour(tColor a, tColor b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool same_style(const ElementStyle &a, const ElementStyle &b)
{
    return same_colour(a.outline, b.outline) && same_colour(a.fill, b.fill) &&
           a.stroked == b.stroked && a.filled == b.filled && a.width == b.width &&
           a.dash == b.dash && a.cap == b.cap && a.join == b.join &&
           a.arrow_start == b.arrow_start && a.arrow_end == b.arrow_end &&
           a.stroke_opacity == b.stroke_opacity && a.fill_opacity == b.fill_opacity;
}

bool same_field(StyleField field, const ElementStyle &a, const ElementStyle &b)
{
    ElementStyle a_with_b = a;
    copy_field(field, b, a_with_b);
    return same_style(a_with_b, a);
}

/* A pick takes every field, shown or not, so that it comes back if the element ever shows
 * it (a polyline's fill, a text's width); only the arrowheads stay with open outlines. */
bool field_applies(StyleField field, const CElem &elem)
{
    bool arrowhead = field == STYLE_ARROW_START || field == STYLE_ARROW_END;
    return !arrowhead || elem.isOpen();
}

/* A text's font as the font button names it, whose size stands for world units. */
std::string font_button_name(const CElemText &text)
{
    PangoFontDescription *font = pango_font_description_from_string(text.fontString().c_str());
    pango_font_description_set_size(font, pango_font_description_get_size(font));
    char *name = pango_font_description_to_string(font);
    std::string result = name;
    g_free(name);
    pango_font_description_free(font);
    return result;
}

bool same_font(const CElemText &a, const CElemText &b)
{
    return a.family() == b.family() && a.size() == b.size() && a.weight() == b.weight() &&
           a.style() == b.style();
}

/* The font the picked texts share, if any. */
std::optional<std::string> picked_font()
{
    const CElemText *first = nullptr;
    for (const CElem *elem : elems) {
        if (!elem->selected || elem->kind != CElem::KIND_TEXT)
            continue;
        auto *text = static_cast<const CElemText *>(elem);
        if (first == nullptr)
            first = text;
        else if (!same_font(*first, *text))
            return std::nullopt;
    }
    if (first == nullptr)
        return std::nullopt;
    return font_button_name(*first);
}

/* The fields that every pick showing them agrees on, with the picks' values in `agreed`. */
unsigned agreed_fields(ElementStyle &agreed)
{
    unsigned seen = 0, differ = 0;
    for (const CElem *elem : elems) {
        if (!elem->selected)
            continue;
        ElementStyle style = style_of(*elem);
        for (int i = 0; i < STYLE_FIELD_COUNT; i++) {
            StyleField field = StyleField(i);
            if (!style_field_shown(field, *elem))
                continue;
            if (!(seen & style_field_bit(field)))
                copy_field(field, style, agreed);
            else if (!same_field(field, agreed, style))
                differ |= style_field_bit(field);
            seen |= style_field_bit(field);
        }
    }
    return seen & ~differ;
}

/* The toolbar shows the fields of the current style that changed, each control keeping
 * its value otherwise; the dialog shows all of it. */
void show_current(unsigned fields, const std::optional<std::string> &font)
{
    show_style_in_controls(current, fields, font);
    style_dialog_show(current);
}

} // namespace

void style_start()
{
    current = ElementStyle();
}

const ElementStyle &style_current()
{
    return current;
}

void style_give(CElem &elem, const ElementStyle &style)
{
    for (int field = 0; field < STYLE_FIELD_COUNT; field++)
        if (style_field_shown(StyleField(field), elem))
            set_field(elem, StyleField(field), style);
}

bool style_field_shown(StyleField field, const CElem &elem)
{
    switch (field) {
    case STYLE_OUTLINE_COLOUR:
        return true;
    case STYLE_FILL_COLOUR:
    case STYLE_FILLED:
        return elem.kind != CElem::KIND_LINES;
    case STYLE_FILL_OPACITY:
        return elem.kind != CElem::KIND_LINES && elem.kind != CElem::KIND_TEXT;
    case STYLE_ARROW_START:
    case STYLE_ARROW_END:
        return elem.isOpen();
    default:
        return elem.kind != CElem::KIND_TEXT;
    }
}

void style_apply(StyleField field, const ElementStyle &values)
{
    copy_field(field, values, current);
    edit_begin_picked_change(STEP_LABELS[field], merges_steps(field));
    for (CElem *elem : elems)
        if (elem->selected && field_applies(field, *elem))
            set_field(*elem, field, current);
    edit_end_picked_change();
    show_current(style_field_bit(field), std::nullopt);
}

void style_follow_picks()
{
    ElementStyle agreed;
    unsigned fields = agreed_fields(agreed);
    for (int field = 0; field < STYLE_FIELD_COUNT; field++)
        if (fields & style_field_bit(StyleField(field)))
            copy_field(StyleField(field), agreed, current);
    show_current(fields, picked_font());
}
