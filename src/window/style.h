/*
 * The style that the controls give: the current style, which the next
 * elements take; the style the picked elements share, which the controls
 * show; and the restyling of the picks, one field at a time, each change one
 * step.  The toolbar (interface) and the Style dialog (style_dialog) both
 * show the current style and change it through style_apply().
 */
#ifndef PENTARI_STYLE_H
#define PENTARI_STYLE_H

#include <cstdint>

#include "model/CElem.h"

/* Every style field of an element but the font of a text. */
struct ElementStyle {
    tColor outline = {0, 0, 0};
    tColor fill = {65535, 65535, 65535};
    bool stroked = true, filled = false;
    double width = 1;
    uint8_t dash = CElem::DASH_SOLID;
    uint8_t cap = CElem::CAP_ROUND, join = CElem::JOIN_ROUND;
    uint8_t arrow_start = CElem::ARROWHEAD_NONE, arrow_end = CElem::ARROWHEAD_NONE;
    double stroke_opacity = 1, fill_opacity = 1;
};

enum StyleField {
    STYLE_OUTLINE_COLOUR,
    STYLE_FILL_COLOUR,
    STYLE_STROKED,
    STYLE_FILLED,
    STYLE_WIDTH,
    STYLE_DASH,
    STYLE_CAP,
    STYLE_JOIN,
    STYLE_ARROW_START,
    STYLE_ARROW_END,
    STYLE_STROKE_OPACITY,
    STYLE_FILL_OPACITY,
    STYLE_FIELD_COUNT
};

constexpr unsigned style_field_bit(StyleField field)
{
    return 1u << field;
}

/* A new main window starts from the default style. */
void style_start();
/* The style the next element takes. */
const ElementStyle &style_current();
/* Gives a new element each field of the style that it shows. */
void style_give(CElem &elem, const ElementStyle &style);

/* The field of `values` becomes the current style's and every picked element's that shows
 * it, as one step named for the field; the controls then show the current style. */
void style_apply(StyleField field, const ElementStyle &values);

/* The current style takes each field that the picks showing it agree on, and the controls
 * show it.  A field the picks differ on, or no pick shows, keeps its value. */
void style_follow_picks();

/* Whether the element shows the field: a polyline has no fill, a text no outline of its
 * own (its letters take the outline colour), and only open elements carry arrowheads. */
bool style_field_shown(StyleField field, const CElem &elem);

#endif
