/*
 * The document's page: the size that its file gives (width and height as
 * written, with their units), the viewBox that maps world units onto that
 * size, and how the viewBox is fitted when the two differ in shape
 * (preserveAspectRatio).  World units are the user units of the file's root
 * element: the viewBox's units when there is one, CSS pixels otherwise.
 * Lengths use 96 pixels to the inch, as CSS and librsvg do.
 *
 * Start reading at page_map().
 */
#ifndef PENTARI_PAGE_H
#define PENTARI_PAGE_H

#include <string>

/* Pixels in one of a length's units: px (or none), pt, pc, mm, cm, in; 0 for another unit. */
double length_unit_pixels(const std::string &unit);

/* A length as written: its number and its unit ("" for none). */
struct PageLength {
    double value = 0;
    std::string unit;
    double pixels() const { return value * length_unit_pixels(unit); }
    bool operator==(const PageLength &o) const { return value == o.value && unit == o.unit; }
};

struct ViewBox {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ViewBox &o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

/* preserveAspectRatio: where the viewBox sits in each direction, and meet or slice. */
struct AspectRatio {
    enum Align { MIN, MID, MAX };
    bool none = false; /* stretched to fill the viewport in both directions */
    Align x = MID, y = MID;
    bool slice = false; /* cover the viewport (and overflow it) rather than fit in it */
    bool operator==(const AspectRatio &o) const
    {
        return none == o.none && x == o.x && y == o.y && slice == o.slice;
    }
    bool is_default() const { return *this == AspectRatio(); }
};

/* viewport = (scale_x * x + offset_x, scale_y * y + offset_y) */
struct ViewportMap {
    double scale_x = 1, scale_y = 1, offset_x = 0, offset_y = 0;
};

/* The map of the viewBox into a viewport of that size at the origin. */
ViewportMap viewport_map(const ViewBox &box, double width, double height,
                         const AspectRatio &aspect);

struct Page {
    PageLength width, height;
    bool has_view_box = false;
    ViewBox view_box;
    AspectRatio aspect;
    bool operator==(const Page &o) const
    {
        return width == o.width && height == o.height && has_view_box == o.has_view_box &&
               (!has_view_box || view_box == o.view_box) && aspect == o.aspect;
    }
};

/* The map from world units to the page's pixels. */
ViewportMap page_map(const Page &page);

/* The world rectangle that the page shows. */
struct WorldRect {
    double x0, y0, x1, y1;
};
WorldRect page_world_rect(const Page &page);

/*
 * The page resized to width by height in the unit, its world units kept
 * the same size: a viewBox grows with the page, from its corner.
 */
Page page_resized(const Page &page, double width, double height, const std::string &unit);

#endif
