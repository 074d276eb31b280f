/*
 * The page's geometry: units to pixels, and the viewBox fitted into the
 * viewport as SVG's preserveAspectRatio says.
 */
#include "model/page.h"

#include <algorithm>

double length_unit_pixels(const std::string &unit)
{
    static const struct {
        const char *name;
        double pixels;
    } units[] = {
        {"", 1},           {"px", 1},         {"pt", 96.0 / 72}, {"pc", 96.0 / 6},
        {"mm", 96 / 25.4}, {"cm", 96 / 2.54}, {"in", 96},
    };
    for (const auto &u : units)
        if (unit == u.name)
            return u.pixels;
    // An unknown unit gives no error: PageLength::pixels() then yields 0, which page_resized()
    // tests for before it divides.
    return 0;
}

namespace
{

/* Where a span of `content` sits in `room` for the alignment. */
double aligned_offset(AspectRatio::Align align, double room, double content)
{
    switch (align) {
    case AspectRatio::MIN:
        return 0;
    case AspectRatio::MID:
        return (room - content) / 2;
    case AspectRatio::MAX:
        return room - content;
    }
    return 0;
}

} // namespace

// For example, a viewBox 100 by 50 in a viewport 200 by 200 has scales 2 and 4. Meet takes 2, so
// the content is 100 high and MID puts it 50 down; slice takes 4, so the content is 400 wide and
// MID starts it at -100.
ViewportMap viewport_map(const ViewBox &box, double width, double height, const AspectRatio &aspect)
{
    ViewportMap map;
    // Written so that not a number fails too; the identity map is returned before anything is
    // divided by such a size.
    if (!(box.width > 0) || !(box.height > 0))
        return map;
    map.scale_x = width / box.width;
    map.scale_y = height / box.height;
    if (!aspect.none) {
        double uniform =
            aspect.slice ? std::max(map.scale_x, map.scale_y) : std::min(map.scale_x, map.scale_y);
        map.scale_x = map.scale_y = uniform;
    }
    // Subtracting the scaled corner brings the viewBox's own origin to the aligned place. When
    // stretched, content and room are equal, so the alignment adds nothing.
    map.offset_x = aligned_offset(aspect.x, width, box.width * map.scale_x) - box.x * map.scale_x;
    map.offset_y = aligned_offset(aspect.y, height, box.height * map.scale_y) - box.y * map.scale_y;
    return map;
}

ViewportMap page_map(const Page &page)
{
    if (!page.has_view_box)
        return ViewportMap();
    return viewport_map(page.view_box, page.width.pixels(), page.height.pixels(), page.aspect);
}

WorldRect page_world_rect(const Page &page)
{
    ViewportMap map = page_map(page);
    // The inverse of the map, applied to the viewport's corners (0, 0) and (width, height).
    return {-map.offset_x / map.scale_x, -map.offset_y / map.scale_y,
            (page.width.pixels() - map.offset_x) / map.scale_x,
            (page.height.pixels() - map.offset_y) / map.scale_y};
}

Page page_resized(const Page &page, double width, double height, const std::string &unit)
{
    Page resized = page;
    double old_width = page.width.pixels(), old_height = page.height.pixels();
    resized.width = {width, unit};
    resized.height = {height, unit};
    // A page 100 pixels wide with a viewBox 50 wide, resized to 200 pixels, gets a viewBox 100
    // wide: still 2 pixels to the unit.
    if (page.has_view_box && old_width > 0 && old_height > 0) {
        resized.view_box.width *= resized.width.pixels() / old_width;
        resized.view_box.height *= resized.height.pixels() / old_height;
    }
    return resized;
}
