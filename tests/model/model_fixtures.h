/*
 * Small helpers for the element model tests: build elements from points in
 * list order, read their points and handles back, and own a drawing.
 */
#ifndef PENTARI_MODEL_FIXTURES_H
#define PENTARI_MODEL_FIXTURES_H

#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include "model/CElem.h"
#include "model/CElemText.h"

inline bool operator==(const CElem::tPoint &a, const CElem::tPoint &b)
{
    return a.x == b.x && a.y == b.y;
}

inline bool operator==(const tColor &a, const tColor &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

/* Readable failure messages in GoogleTest. */
inline std::ostream &operator<<(std::ostream &out, const CElem::tPoint &p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

inline std::ostream &operator<<(std::ostream &out, const tColor &c)
{
    return out << "rgb(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

using Points = std::vector<CElem::tPoint>;

enum class Kind { lines, polygon, ellipse, text };

inline const char *kind_name(Kind kind)
{
    switch (kind) {
    case Kind::lines:
        return "lines";
    case Kind::polygon:
        return "polygon";
    case Kind::ellipse:
        return "ellipse";
    case Kind::text:
        return "text";
    }
    return "?";
}

/* Appends each point, so points[0] ends up at index 0. */
inline void add_in_list_order(CElem &elem, const Points &points)
{
    for (const CElem::tPoint &p : points)
        elem.addPoint(elem.npoints, p.x, p.y);
}

/* The text that make_elem() gives a text element. */
const char SAMPLE_TEXT[] = "Hello";

/* A new element of the kind with the points in list order; a text has its
 * anchor at the first point (at (0, 0) without one) and SAMPLE_TEXT. */
inline std::unique_ptr<CElem> make_elem(Kind kind, const Points &points = {})
{
    if (kind == Kind::text) {
        CElem::tPoint anchor = points.empty() ? CElem::tPoint{0, 0} : points[0];
        auto text = std::make_unique<CElemText>(anchor.x, anchor.y);
        text->setText(SAMPLE_TEXT);
        return text;
    }
    std::unique_ptr<CElem> elem;
    switch (kind) {
    case Kind::lines:
        elem = std::make_unique<CElemLines>(0);
        break;
    case Kind::polygon:
        elem = std::make_unique<CElemPolygon>(0);
        break;
    case Kind::ellipse:
        elem = std::make_unique<CElemEllipse>();
        break;
    case Kind::text:
        break;
    }
    add_in_list_order(*elem, points);
    return elem;
}

/* The list, node by node, whatever npoints says. */
/* The element's snapshot, as its bytes. */
inline std::vector<unsigned char> snapshot_bytes_of(const CElem &elem)
{
    int length = 0;
    unsigned char *bytes = elem.save(&length);
    std::vector<unsigned char> copy(bytes, bytes + length);
    free(bytes);
    return copy;
}

inline Points list_points(const CElem &elem)
{
    Points points;
    for (const tPointNode *node = elem.points; node; node = node->next)
        points.push_back({node->x, node->y});
    return points;
}

/* The handles, copied out of the array boundary() hands over. */
inline Points handles_of(const CElem &elem)
{
    unsigned count = 0;
    CElem::tPoint *handles = elem.boundary(&count);
    if (!handles)
        return {};
    Points copy(handles, handles + count);
    delete[] handles;
    return copy;
}

/* A drawing that owns its elements, like elems. */
struct Drawing {
    std::vector<CElem *> list;

    Drawing() = default;
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;
    ~Drawing()
    {
        for (CElem *elem : list)
            delete elem;
    }

    CElem &add(Kind kind, const Points &points, int32_t group = 0, bool selected = false)
    {
        CElem *elem = make_elem(kind, points).release();
        elem->group = group;
        elem->selected = selected;
        list.push_back(elem);
        return *elem;
    }

    std::vector<bool> picks() const
    {
        std::vector<bool> flags;
        for (const CElem *elem : list)
            flags.push_back(elem->selected != 0);
        return flags;
    }

    std::vector<int32_t> groups() const
    {
        std::vector<int32_t> numbers;
        for (const CElem *elem : list)
            numbers.push_back(elem->group);
        return numbers;
    }
};

#endif
