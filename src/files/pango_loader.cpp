/*
 * Pango in the quick start of pentari, which is linked without it: most
 * drawings hold no text, and Pango's libraries (with HarfBuzz, FriBidi, GIO
 * and theirs, a dozen in all) take a good part of a small export's time.
 * The Pango functions that the model, the reader and the renderer call are
 * defined here, each calling Pango's own, which the first call loads.  A
 * Pango function that those modules newly call needs its line here: the
 * link of pentari names it until it has one.
 */
#include <cstdio>
#include <cstdlib>
#include <gmodule.h>
#include <pango/pangocairo.h>

#include "files/cmdline.h"

namespace
{

/* pangocairo by its soname, the interface that the editor links; its dependencies bring
 * Pango itself, whose functions are found through it. */
const char PANGO_LIBRARY[] = "libpangocairo-1.0.so.0";

/* Without Pango a text cannot be read or drawn, as a program linked with it would not
 * start: the export ends with the reason. */
[[noreturn]] void cannot_use_pango(const char *why)
{
    fprintf(stderr, "pentari: cannot load Pango, which texts need: %s\n", why);
    exit(CMDLINE_USAGE_ERROR);
}

GModule *loaded_pango()
{
    static GModule *pango = [] {
        GModule *module =
            g_module_open(PANGO_LIBRARY, GModuleFlags(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
        if (module == nullptr)
            cannot_use_pango(g_module_error());
        return module;
    }();
    return pango;
}

gpointer pango_function(const char *name)
{
    gpointer function = nullptr;
    if (!g_module_symbol(loaded_pango(), name, &function) || function == nullptr)
        cannot_use_pango(g_module_error());
    return function;
}

} // namespace

/* Pango's own function of the name, looked up at its first call. */
#define PANGO_OWN(name)                                                                            \
    static const auto own = reinterpret_cast<decltype(&name)>(pango_function(#name))

extern "C" {

void pango_cairo_context_set_font_options(PangoContext *context,
                                          const cairo_font_options_t *options)
{
    PANGO_OWN(pango_cairo_context_set_font_options);
    own(context, options);
}

PangoFontMap *pango_cairo_font_map_get_default()
{
    PANGO_OWN(pango_cairo_font_map_get_default);
    return own();
}

void pango_cairo_layout_line_path(cairo_t *cr, PangoLayoutLine *line)
{
    PANGO_OWN(pango_cairo_layout_line_path);
    own(cr, line);
}

void pango_cairo_show_layout_line(cairo_t *cr, PangoLayoutLine *line)
{
    PANGO_OWN(pango_cairo_show_layout_line);
    own(cr, line);
}

void pango_cairo_update_layout(cairo_t *cr, PangoLayout *layout)
{
    PANGO_OWN(pango_cairo_update_layout);
    own(cr, layout);
}

void pango_context_set_round_glyph_positions(PangoContext *context, gboolean round_positions)
{
    PANGO_OWN(pango_context_set_round_glyph_positions);
    own(context, round_positions);
}

void pango_font_description_free(PangoFontDescription *desc)
{
    PANGO_OWN(pango_font_description_free);
    own(desc);
}

PangoFontDescription *pango_font_description_from_string(const char *str)
{
    PANGO_OWN(pango_font_description_from_string);
    return own(str);
}

const char *pango_font_description_get_family(const PangoFontDescription *desc)
{
    PANGO_OWN(pango_font_description_get_family);
    return own(desc);
}

PangoFontMask pango_font_description_get_set_fields(const PangoFontDescription *desc)
{
    PANGO_OWN(pango_font_description_get_set_fields);
    return own(desc);
}

gint pango_font_description_get_size(const PangoFontDescription *desc)
{
    PANGO_OWN(pango_font_description_get_size);
    return own(desc);
}

PangoStyle pango_font_description_get_style(const PangoFontDescription *desc)
{
    PANGO_OWN(pango_font_description_get_style);
    return own(desc);
}

PangoWeight pango_font_description_get_weight(const PangoFontDescription *desc)
{
    PANGO_OWN(pango_font_description_get_weight);
    return own(desc);
}

PangoFontDescription *pango_font_description_new()
{
    PANGO_OWN(pango_font_description_new);
    return own();
}

void pango_font_description_set_absolute_size(PangoFontDescription *desc, double size)
{
    PANGO_OWN(pango_font_description_set_absolute_size);
    own(desc, size);
}

void pango_font_description_set_family(PangoFontDescription *desc, const char *family)
{
    PANGO_OWN(pango_font_description_set_family);
    own(desc, family);
}

void pango_font_description_set_style(PangoFontDescription *desc, PangoStyle style)
{
    PANGO_OWN(pango_font_description_set_style);
    own(desc, style);
}

void pango_font_description_set_weight(PangoFontDescription *desc, PangoWeight weight)
{
    PANGO_OWN(pango_font_description_set_weight);
    own(desc, weight);
}

char *pango_font_description_to_string(const PangoFontDescription *desc)
{
    PANGO_OWN(pango_font_description_to_string);
    return own(desc);
}

PangoContext *pango_font_map_create_context(PangoFontMap *fontmap)
{
    PANGO_OWN(pango_font_map_create_context);
    return own(fontmap);
}

void pango_layout_get_cursor_pos(PangoLayout *layout, int index_, PangoRectangle *strong_pos,
                                 PangoRectangle *weak_pos)
{
    PANGO_OWN(pango_layout_get_cursor_pos);
    own(layout, index_, strong_pos, weak_pos);
}

void pango_layout_get_extents(PangoLayout *layout, PangoRectangle *ink_rect,
                              PangoRectangle *logical_rect)
{
    PANGO_OWN(pango_layout_get_extents);
    own(layout, ink_rect, logical_rect);
}

const PangoFontDescription *pango_layout_get_font_description(PangoLayout *layout)
{
    PANGO_OWN(pango_layout_get_font_description);
    return own(layout);
}

PangoLayoutIter *pango_layout_get_iter(PangoLayout *layout)
{
    PANGO_OWN(pango_layout_get_iter);
    return own(layout);
}

void pango_layout_iter_free(PangoLayoutIter *iter)
{
    PANGO_OWN(pango_layout_iter_free);
    own(iter);
}

int pango_layout_iter_get_baseline(PangoLayoutIter *iter)
{
    PANGO_OWN(pango_layout_iter_get_baseline);
    return own(iter);
}

void pango_layout_iter_get_line_extents(PangoLayoutIter *iter, PangoRectangle *ink_rect,
                                        PangoRectangle *logical_rect)
{
    PANGO_OWN(pango_layout_iter_get_line_extents);
    own(iter, ink_rect, logical_rect);
}

PangoLayoutLine *pango_layout_iter_get_line_readonly(PangoLayoutIter *iter)
{
    PANGO_OWN(pango_layout_iter_get_line_readonly);
    return own(iter);
}

gboolean pango_layout_iter_next_line(PangoLayoutIter *iter)
{
    PANGO_OWN(pango_layout_iter_next_line);
    return own(iter);
}

PangoLayout *pango_layout_new(PangoContext *context)
{
    PANGO_OWN(pango_layout_new);
    return own(context);
}

void pango_layout_set_font_description(PangoLayout *layout, const PangoFontDescription *desc)
{
    PANGO_OWN(pango_layout_set_font_description);
    own(layout, desc);
}

void pango_layout_set_text(PangoLayout *layout, const char *text, int length)
{
    PANGO_OWN(pango_layout_set_text);
    own(layout, text, length);
}

gboolean pango_layout_xy_to_index(PangoLayout *layout, int x, int y, int *index_, int *trailing)
{
    PANGO_OWN(pango_layout_xy_to_index);
    return own(layout, x, y, index_, trailing);
}

} // extern "C"
