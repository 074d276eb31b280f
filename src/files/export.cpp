/*
 * Export: the element list drawn with cairo onto an image or PDF surface
 * that writes into memory; SVG is the document writer's, without Pentari's
 * namespace.  The picture is the document's page, its viewBox fitted as
 * SVG fits it, or without one export_box(): the drawing's extent plus a
 * margin, with world (x0, y0) at the picture's top-left corner.
 * The elements are drawn by render.h, as on the canvas: a PNG at scale 1
 * shows the pixels that the canvas shows at zoom 1.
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
#include "model/arrange.h"
#include "files/png_encode.h"
#include "files/svg_write.h"
#include "picture/render.h"

namespace
{

const double PDF_POINTS_PER_PIXEL = 72.0 / 96;

/*
 * Where the picture's surface lies in the world: its size in device units
 * at scale 1, the device units per world unit across, and the world point
 * at its corner.  A page whose viewBox is stretched (preserveAspectRatio
 * none) has another scale downwards.
 */
struct Framing {
    double width, height;
    double scale_x, scale_y;
    double origin_x, origin_y;
};

Framing framing_of_box(const ExportBox &box)
{
    return {box.x1 - box.x0, box.y1 - box.y0, 1, 1, box.x0, box.y0};
}

Framing framing_of_page(const Page &page)
{
    ViewportMap map = page_map(page);
    return {page.width.pixels(), page.height.pixels(),        map.scale_x,
            map.scale_y,         -map.offset_x / map.scale_x, -map.offset_y / map.scale_y};
}

/* The framed world onto the surface at `scale` times the framing's. */
void draw_drawing(cairo_t *cr, const std::vector<CElem *> &list, const Framing &framing,
                  double scale, bool on_pixels)
{
    cairo_save(cr);
    bool stretched = framing.scale_y != framing.scale_x;
    if (stretched) /* the renderer's view has one scale: cairo's matrix stretches it */
        cairo_scale(cr, 1, framing.scale_y / framing.scale_x);
    RenderView view{scale * framing.scale_x, framing.origin_x, framing.origin_y,
                    on_pixels && !stretched};
    render_elements(cr, list, 0, list.size(), view, false);
    cairo_restore(cr);
}

cairo_status_t append_bytes(void *closure, const unsigned char *data, unsigned int length)
{
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

/* Draws onto a vector surface of one page and finishes it. */
bool render_vector(cairo_surface_t *surface, const std::vector<CElem *> &list,
                   const Framing &framing, double scale, std::string *why)
{
    cairo_t *cr = cairo_create(surface);
    draw_drawing(cr, list, framing, scale, false);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        *why = cairo_status_to_string(status);
    return status == CAIRO_STATUS_SUCCESS;
}

bool render_png(const std::vector<CElem *> &list, const Framing &framing, double scale,
                std::string *bytes, std::string *why)
{
    double width = std::ceil(framing.width * scale);
    double height = std::ceil(framing.height * scale);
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
    draw_drawing(cr, list, framing, scale, true);
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_status(surface);
    bool ok = status == CAIRO_STATUS_SUCCESS && png_encode_rgb24(surface, bytes, why);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        *why = cairo_status_to_string(status);
    return ok;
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

/* Ellipses and texts count with their whole (turned) outlines, a kept element that draws
 * nothing not at all. */
ExportBox export_box(const std::vector<CElem *> &list)
{
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    auto include = [&](double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    };
    double margin = EXPORT_MARGIN; /* and more where the paint reaches farther */
    for (const CElem *elem : list) {
        if (elem->kind == CElem::KIND_FOREIGN && !elem->visible)
            continue; /* kept as it came, it draws nothing */
        margin = std::max(margin, elem->paintReach());
        const tPointNode *node = elem->points;
        if (elem->kind == CElem::KIND_ELLIPSE || elem->kind == CElem::KIND_TEXT) {
            Bounds outline = element_box(*elem);
            if (!outline.empty()) {
                include(outline.min_x, outline.min_y);
                include(outline.max_x, outline.max_y);
            }
            continue;
        }
        for (unsigned i = 0; node && i < elem->npoints; i++, node = node->next)
            include(node->x, node->y);
    }
    if (x0 > x1)
        x0 = y0 = x1 = y1 = 0;
    return {x0 - margin, y0 - margin, x1 + margin, y1 + margin};
}

bool export_render(const std::vector<CElem *> &list, ExportFormat format, double scale,
                   std::string *bytes, std::string *why, const Page *page)
{
    bytes->clear();
    Framing framing = page ? framing_of_page(*page) : framing_of_box(export_box(list));
    /* A drawing without a page has a point for a world unit, a page its size in points. */
    double points = page ? PDF_POINTS_PER_PIXEL : 1;
    switch (format) {
    case ExportFormat::png:
        return render_png(list, framing, scale, bytes, why);
    case ExportFormat::pdf:
        return render_vector(cairo_pdf_surface_create_for_stream(append_bytes, bytes,
                                                                 framing.width * points,
                                                                 framing.height * points),
                             list, framing, points, why);
    case ExportFormat::svg: /* the document's own elements, so that texts stay texts */
        *bytes = svg_write_picture(list, page);
        return true;
    case ExportFormat::unknown:
        break;
    }
    *why = "the format is not known (use .png, .pdf or .svg)";
    return false;
}
