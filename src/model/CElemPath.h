/*
 * The path element: one or more subpaths, each a start node and a run of
 * straight and cubic Bezier segments, open or closed, filled by the nonzero
 * or the even-odd rule, so that a subpath inside another can be a hole.
 *
 * Every point of a path, node or control point, is a point of CElem's list,
 * so that moving, copying and snapshots treat it as any kind's points.  Path
 * order is the order in which the outline runs: a subpath's start, then per
 * segment its end node for a line, or its two control points and its end
 * node for a curve.  The list holds the points newest first, as for the other
 * kinds: list index i is path position npoints - 1 - i.  roles() tells what
 * each point is, in path order; a start also says whether its subpath is
 * closed.  A subpath may have no segments yet (a lone start).
 *
 * The snapshot adds, after the point records, the fill rule (one byte: 0
 * nonzero, 1 even-odd) and one role byte per point record, in record order.
 * A snapshot is refused when its roles do not make subpaths (a first point
 * that is no start, a control point out of its pair, a curve end without
 * both), when their count is not the point count, or when a coordinate lies
 * beyond MAX_COORDINATE.
 *
 * Only the builders, transform(), moveElems and load change a path's points:
 * one added or removed through CElem's index operations would leave the
 * roles behind.
 */
#ifndef PENTARI_CELEMPATH_H
#define PENTARI_CELEMPATH_H

#include <cstdint>
#include <vector>

#include "model/CElem.h"
#include "model/geometry.h"

class CElemPath : public CElem
{
  public:
    enum Role : uint8_t {
        OPEN_START,
        CLOSED_START,
        LINE_END,
        FIRST_CONTROL,
        SECOND_CONTROL,
        CURVE_END,
    };
    /* The largest coordinate magnitude a snapshot may hold. */
    static constexpr double MAX_COORDINATE = 1e9;
    /* How far, in world units, the outline tests may stray from a curve. */
    static constexpr double OUTLINE_TOLERANCE = 0.01;

    /* An empty path filled by the nonzero rule. */
    CElemPath();
    ~CElemPath() override;
    /* The nodes in path order; the control points are no handles. */
    tPoint *boundary(unsigned *count) const override;
    /* Nearest of the nodes. */
    double distance(tPoint p) const override;
    /* whole: the tight bounding box lies in the rectangle; otherwise: the
     * outline meets it. */
    bool inside(tPoint a, tPoint b, bool whole) const override;
    /* One open subpath: its start and end carry the arrowheads. */
    bool isOpen() const override;

    size_t extraSize() const override;
    void saveExtra(unsigned char *dst) const override;
    bool loadExtra(const unsigned char *src, size_t length) override;
    bool acceptsPoints(const tPointNode *points, uint32_t count,
                       size_t extra_length) const override;

    /* Building, each call appending at the end of the path.  moveTo() starts a
     * new open subpath; the others continue the last subpath and return false,
     * changing nothing, when there is none or it is closed. */
    void moveTo(Point start);
    bool lineTo(Point end);
    bool cubicTo(Point control1, Point control2, Point end);
    bool close();

    FillRule fillRule() const { return fill_rule_; }
    void setFillRule(FillRule rule) { fill_rule_ = rule; }
    const std::vector<Role> &roles() const { return roles_; }

    Path subpaths() const;
    /* The smallest box around the outline, curves tightly; empty without points. */
    Bounds bounds() const;
    /* Squared world distance to the nearest point of the outline; +inf without points. */
    double outlineDistance(tPoint p) const override;
    /* Whether p lies in the fill under the fill rule, every subpath closed. */
    bool fillContains(tPoint p) const override;
    void transform(const Affine &m);

  private:
    std::vector<Role> roles_; /* path order */
    size_t last_start_;       /* path position of the last subpath's start */
    FillRule fill_rule_;

    void append(Point p, Role role);
    bool lastSubpathOpen() const;
    /* The points in path order. */
    std::vector<Point> pathPoints() const;
};

#endif
