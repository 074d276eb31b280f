/*
 * Export: the element list drawn with cairo onto an image or PDF surface
 * that writes into memory; SVG is the document writer's, without Pentari's
 * namespace.  The page is export_box(): the drawing's extent plus a
 * margin, with world (x0, y0) at the page's top-left corner.
 * Each kind is drawn by draw_element(), the one place here that knows them;
 * outlines are round-capped and round-joined and dashed 4 on 4, as on the
 * canvas at zoom 1.
 *
 * Start reading at export_render().
 */
#include "files/export.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <glib.h>

#include "model/CElem.h"
#include "model/CElemText.h"
#include "files/svg_write.h"

namespace
{

const double DASH[2] = {4, 4}; /* world units: the canvas's dash pattern at zoom 1 */

void set_color(cairo_t *cr, tColor c)
{
    cairo_set_source_rgb(cr, c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0);
}

void set_pen(cairo_t *cr, const CElem &elem)
{
    cairo_set_line_width(cr, std::max(elem.width, 1));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_dash(cr, DASH, elem.solid ? 0 : 2, 0);
    set_color(cr, elem.fg);
}

void trace_points(cairo_t *cr, const CElem &elem)
{
    const tPointNode *node = elem.points;
    for (unsigned i = 0; node && i < elem.npoints; i++, node = node->next) {
        if (i == 0)
            cairo_move_to(cr, node->x, node->y);
        else
            cairo_line_to(cr, node->x, node->y);
    }
}

/* An ellipse with a zero radius is the line between its ends. */
void trace_ellipse(cairo_t *cr, const CElem &elem)
{
    const tPointNode *centre = elem.points, *corner = centre->next;
    double rx = std::fabs(corner->x - centre->x), ry = std::fabs(corner->y - centre->y);
    if (rx == 0 || ry == 0) {
        cairo_move_to(cr, centre->x - rx, centre->y - ry);
        cairo_line_to(cr, centre->x + rx, centre->y + ry);
        return;
    }
    cairo_save(cr);
    cairo_translate(cr, centre->x, centre->y);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_close_path(cr);
}

/* The fill first, the outline over it, as the canvas draws them. */
void fill_and_stroke(cairo_t *cr, const CElem &elem)
{
    if (elem.filled) {
        set_color(cr, elem.bg);
        cairo_fill_preserve(cr);
    }
    set_pen(cr, elem);
    cairo_stroke(cr);
}

/* The one place that knows how each kind looks on a page. */
void draw_element(cairo_t *cr, const CElem &elem)
{
    if (!elem.visible)
        return;
    switch (elem.kind) {
    case CElem::KIND_LINES:
        if (elem.npoints < 2)
            return;
        trace_points(cr, elem);
        set_pen(cr, elem);
        cairo_stroke(cr);
        break;
    case CElem::KIND_POLYGON:
        if (elem.npoints < 3)
            return;
        trace_points(cr, elem);
        cairo_close_path(cr);
        fill_and_stroke(cr, elem);
        break;
    case CElem::KIND_ELLIPSE:
        if (elem.npoints < 2)
            return;
        trace_ellipse(cr, elem);
        fill_and_stroke(cr, elem);
        break;
    case CElem::KIND_TEXT:
        static_cast<const CElemText &>(elem).render(cr);
        break;
    default:
        break;
    }
}

void draw_drawing(cairo_t *cr, const std::vector<CElem *> &list, const ExportBox &box)
{
    cairo_translate(cr, -box.x0, -box.y0);
    for (const CElem *elem : list)
        draw_element(cr, *elem);
}

cairo_status_t append_bytes(void *closure, const unsigned char *data, unsigned int length)
{
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

/* Draws onto a vector surface of one page and finishes it. */
bool render_vector(cairo_surface_t *surface, const std::vector<CElem *> &list, const ExportBox &box,
                   std::string *why)
{
    cairo_t *cr = cairo_create(surface);
    draw_drawing(cr, list, box);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        *why = cairo_status_to_string(status);
    return status == CAIRO_STATUS_SUCCESS;
}

bool render_png(const std::vector<CElem *> &list, const ExportBox &box, double scale,
                std::string *bytes, std::string *why)
{
    double width = std::ceil((box.x1 - box.x0) * scale);
    double height = std::ceil((box.y1 - box.y0) * scale);
    if (!(scale > 0) || !(width >= 1 && width <= EXPORT_MAX_PIXELS) ||
        !(height >= 1 && height <= EXPORT_MAX_PIXELS)) {
        *why = "the picture would be larger than " + std::to_string(EXPORT_MAX_PIXELS) +
               " pixels on a side; choose a smaller scale";
        return false;
    }
    /* Checked before the image is made: at four bytes a pixel, at most 1 GiB. */
    if (width * height > double(EXPORT_MAX_AREA)) {
        *why = "the picture would have more than " + std::to_string(EXPORT_MAX_AREA) +
               " pixels; choose a smaller scale";
        return false;
    }
    cairo_surface_t *surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(width), int(height));
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_scale(cr, scale, scale);
    draw_drawing(cr, list, box);
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_write_to_png_stream(surface, append_bytes, bytes);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        *why = cairo_status_to_string(status);
    return status == CAIRO_STATUS_SUCCESS;
}

} // namespace

ExportFormat export_format_of(const std::string &path)
{
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return ExportFormat::unknown;
    gchar *extension = g_ascii_strdown(path.c_str() + dot + 1, -1);
    std::string ext = extension;
    g_free(extension);
    if (ext == "png")
        return ExportFormat::png;
    if (ext == "pdf")
        return ExportFormat::pdf;
    if (ext == "svg")
        return ExportFormat::svg;
    return ExportFormat::unknown;
}

/* Ellipses and texts count with their whole boxes. */
ExportBox export_box(const std::vector<CElem *> &list)
{
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    auto include = [&](double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    };
    for (const CElem *elem : list) {
        const tPointNode *node = elem->points;
        if (elem->kind == CElem::KIND_ELLIPSE && node && node->next) {
            double rx = std::fabs(node->next->x - node->x), ry = std::fabs(node->next->y - node->y);
            include(node->x - rx, node->y - ry);
            include(node->x + rx, node->y + ry);
            continue;
        }
        if (elem->kind == CElem::KIND_TEXT && node) {
            auto *text = static_cast<const CElemText *>(elem);
            include(node->x, node->y);
            include(node->x + text->boxWidth(), node->y + text->boxHeight());
            continue;
        }
        for (unsigned i = 0; node && i < elem->npoints; i++, node = node->next)
            include(node->x, node->y);
    }
    if (x0 > x1)
        x0 = y0 = x1 = y1 = 0;
    return {x0 - EXPORT_MARGIN, y0 - EXPORT_MARGIN, x1 + EXPORT_MARGIN, y1 + EXPORT_MARGIN};
}

bool export_render(const std::vector<CElem *> &list, ExportFormat format, double scale,
                   std::string *bytes, std::string *why)
{
    bytes->clear();
    ExportBox box = export_box(list);
    double width = box.x1 - box.x0, height = box.y1 - box.y0;
    switch (format) {
    case ExportFormat::png:
        return render_png(list, box, scale, bytes, why);
    case ExportFormat::pdf:
        return render_vector(
            cairo_pdf_surface_create_for_stream(append_bytes, bytes, width, height), list, box,
            why);
    case ExportFormat::svg: /* the document's own elements, so that texts stay texts */
        *bytes = svg_write_picture(list);
        return true;
    case ExportFormat::unknown:
        break;
    }
    *why = "the format is not known (use .png, .pdf or .svg)";
    return false;
}
