/*
 * The drawing elements: the abstract CElem with its point list, style, pick
 * and group fields, its three shape kinds, and the static operations over
 * a whole element list (pick, group, move, delete, copy, restack).
 * The text, the path and the foreign element have modules of their own (CElemText.h,
 * CElemPath.h, CElemForeign.h).
 *
 * Points are world coordinates; nothing here converts them.  The model only
 * describes the elements: render.h draws them.
 */
#ifndef PENTARI_CELEM_H
#define PENTARI_CELEM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/geometry.h"
#include "model/kept_attributes.h"

/* One node of an element's singly linked point list. */
struct tPointNode {
    double x, y; /* world coordinates */
    tPointNode *next;
};

/* A colour: three 16-bit channels. */
struct tColor {
    uint16_t red, green, blue;
};

struct Gradient;    /* model/paint_server.h */
struct DashLengths; /* model/dash_lengths.h */

class CElem
{
  public:
    /* A point in world coordinates; arrays of it are packed x, y, x, y... */
    struct tPoint {
        double x, y;
    };

    enum {
        KIND_LINES = 0,
        KIND_ELLIPSE = 1,
        KIND_TEXT = 2,
        KIND_POLYGON = 3,
        KIND_PATH = 4,
        KIND_FOREIGN = 5
    };
    enum { SNAPSHOT_HEADER = 64, SNAPSHOT_POINT = 20 };
    /* The outline's dash pattern; its lengths are multiples of the width (render.h). */
    enum Dash : uint8_t { DASH_SOLID = 0, DASH_DASHED = 1, DASH_DOTTED = 2 };
    enum Cap : uint8_t { CAP_BUTT = 0, CAP_ROUND = 1, CAP_SQUARE = 2 };
    enum Join : uint8_t { JOIN_MITER = 0, JOIN_ROUND = 1, JOIN_BEVEL = 2 };
    /* What an open element's end carries, sized by the width. */
    enum Arrowhead : uint8_t {
        ARROWHEAD_NONE = 0,
        ARROWHEAD_ARROW = 1,
        ARROWHEAD_OPEN = 2,
        ARROWHEAD_CIRCLE = 3
    };
    /* Outline widths, world units: from the finest the width field gives to the widest. */
    static constexpr double WIDTH_MIN = 0.1, WIDTH_MAX = 1000;
    /* SVG's initial miter limit, and the range of those an element takes. */
    static constexpr double MITER_LIMIT_DEFAULT = 4, MITER_LIMIT_MIN = 1, MITER_LIMIT_MAX = 1000;
    /* How far, in widths, an arrowhead reaches from its end point (arrowhead.h). */
    static constexpr double ARROWHEAD_REACH = 4.5;
    /* World coordinates lie within +-COORDINATE_LIMIT: far beyond any drawing made by hand,
     * and where a double still keeps fractions of a unit exact.  moveElems() stops points
     * there; snapshots with points beyond it are refused. */
    static constexpr double COORDINATE_LIMIT = 1e9;

    tPointNode *points; /* head: the newest point; null when empty */
    int32_t kind;
    uint32_t npoints;  /* nodes in the list */
    uint32_t reserved; /* carried in the snapshot, used by nothing */
    uint8_t selected;  /* picked: shows handles, commands act on it */
    uint8_t visible;   /* drawn and pickable */
    int32_t group;     /* 0: not grouped */
    tColor fg;         /* outline colour; a text's letters */
    tColor bg;         /* fill colour */
    double width;      /* outline width, world units: WIDTH_MIN to WIDTH_MAX */
    uint8_t stroked;   /* the outline is painted with fg */
    uint8_t filled;    /* interior painted with bg */
    uint8_t dash;      /* Dash */
    uint8_t cap;       /* Cap: the ends of open outlines and of dashes */
    uint8_t join;      /* Join: the corners */
    /* Arrowhead at the first point placed and at the last; only open outlines show them. */
    uint8_t arrow_start, arrow_end;
    /* A mitred corner reaching out more than this many widths from its point is bevelled:
     * MITER_LIMIT_DEFAULT unless a file gives another, MITER_LIMIT_MIN to MITER_LIMIT_MAX. */
    double miter_limit;
    double stroke_opacity; /* 0 to 1, the outline's and its arrowheads' */
    double fill_opacity;   /* 0 to 1 */
    /* When set, the fill or the outline is painted with the gradient instead of bg or fg
     * (which stay, for when the gradient goes).  Shared by copies: never changed in place. */
    std::shared_ptr<const Gradient> fill_gradient, stroke_gradient;
    /* With dash DASH_DASHED, the pattern drawn instead of the kind's: another program's,
     * in world units; null for the kind's.  Shared by copies: never changed in place. */
    std::shared_ptr<const DashLengths> dash_lengths;
    /* The file's attributes that Pentari does not interpret, written back on saving; null
     * when none.  Shared by copies: never changed in place. */
    std::shared_ptr<const KeptAttributes> kept;
    /* The attributes of the file's <g> that made the element's group, written back on the
     * <g> of the group; null when none, always null outside a group.  Every member directly
     * in that <g> holds the same list, shared and never changed in place (one inside a level
     * within it holds none: the <g> is then a level, which carries them). */
    std::shared_ptr<const KeptAttributes> group_kept;
    /* The file's <title>, <desc> and <metadata> inside the element, as XML, written back
     * inside it; null when none.  Shared by copies: never changed in place. */
    std::shared_ptr<const std::string> kept_content;
    /* The file's containers around the element that kept attributes (an Inkscape layer, a
     * link, a switch), outermost first, written back around it; null when none.  Shared
     * by the members of a level and never changed in place. */
    std::shared_ptr<const KeptLevels> levels;

    static int32_t elemcnt; /* live elements of every kind */

    CElem();
    CElem(const CElem &) = delete;
    CElem &operator=(const CElem &) = delete;
    virtual ~CElem();

    /* How near a click must come to an element to pick it. */
    struct tPickReach {
        double outline;        /* world units beyond the drawn outline's edge */
        double vertex_squared; /* squared world units to a pick point, as distance() measures */
    };

    /* Handle points, or null without points; the caller delete[]s the array. */
    virtual tPoint *boundary(unsigned *count) const = 0;
    /* Squared world distance to the nearest pick point; +inf without points. */
    virtual double distance(tPoint p) const = 0;
    /* Squared world distance to the line the outline is drawn along (a text: to its
     * box, 0 inside); +inf without points.  The outline's width does not count. */
    virtual double outlineDistance(tPoint p) const = 0;
    /* Whether p lies in the area the outline closes (a text: its box), filled or not;
     * never for an open polyline. */
    virtual bool fillContains(tPoint p) const = 0;
    virtual bool inside(tPoint a, tPoint b, bool whole) const = 0;

    void addPoint(unsigned index, double x, double y);
    bool delPoint(unsigned index);
    bool movePoint(unsigned index, double x, double y);
    bool getPoint(unsigned index, double *x, double *y) const;
    void allocPoints();
    void deallocPoints();

    /* Snapshot of SNAPSHOT_HEADER + SNAPSHOT_POINT * npoints bytes and then the
     * kind's extra bytes; free() it.  With dash lengths of its own, the dash byte
     * says so and their bytes and then their 4-byte length follow.  With gradients, a flag byte of
     * the header says which, and their bytes and then their 4-byte length follow; with kept
     * attributes, a bit of the same byte says so, and their bytes and then their
     * 4-byte length follow; the kept attributes of its group, flagged by another bit,
     * follow in the same form, its levels, flagged by a fifth, so too, and the kept content,
     * flagged by another, next: its bytes, then their 4-byte length; a miter limit other than
     * the default, flagged by another bit, comes last as a double. */
    unsigned char *save(int *length) const;
    void saveCommon(unsigned char *dst) const;
    void loadCommon(const unsigned char *src);
    /* Rebuilds this element from a snapshot of its own kind.  False, with the
     * element unchanged, when the kind differs, the length is short of the
     * point count the snapshot claims, the snapshot describes no element the
     * editor makes (too few points, a point beyond 1e9, a width outside
     * WIDTH_MIN..WIDTH_MAX, an opacity outside 0..1, a flag other than 0 or 1,
     * a dash, cap, join or arrowhead the enums do not name, a dash block that is not what
     * the dash byte says or holds a pattern that is not valid, a gradient block that is not
     * what the flags say or holds a gradient that is not valid, a block of kept attributes
     * or levels that is not what its flag says or holds a list that is not valid, a group level
     * outside a group, kept content that is empty, not valid UTF-8 or holds a NUL, a miter
     * limit out of range), or the points and what
     * follows them are not what the kind makes (acceptsPoints, loadExtra). */
    bool load(const unsigned char *snapshot, size_t length);
    /* How far paint may reach beyond the points, world units: half the outline
     * with its caps and mitred corners, and the arrowheads. */
    double paintReach() const;
    /* Whether the outline has two ends, which then carry the arrowheads. */
    virtual bool isOpen() const { return false; }

    /* A new element of the snapshot's kind, or null when the snapshot is not valid. */
    static CElem *fromSnapshot(const unsigned char *snapshot, size_t length);
    /* load() into the element in the slot or, when the snapshot is of another kind (a map
     * made an ellipse a path), a new element from it in the slot, the old one deleted.
     * False, the slot unchanged, when the snapshot is not valid. */
    static bool loadInto(CElem *&slot, const unsigned char *snapshot, size_t length);
    /* The bytes a kind adds after the point records of its snapshot (none for
     * the shapes).  loadExtra() checks all of them before it changes anything
     * and returns false, the element unchanged, when they do not make sense. */
    virtual size_t extraSize() const { return 0; }
    virtual void saveExtra(unsigned char * /* dst */) const {}
    virtual bool loadExtra(const unsigned char * /* src */, size_t length) { return length == 0; }
    /* Whether the count points a snapshot holds (a list in record order) go
     * with extra bytes of that length; load() asks before loadExtra().  Any
     * points do for a kind whose extra bytes say nothing about them. */
    virtual bool acceptsPoints(const tPointNode * /* points */, uint32_t /* count */,
                               size_t /* extra_length */) const
    {
        return true;
    }

    /*
     * The element a click at (x, y) picks, or null: the topmost visible element
     * drawn there, whose outline passes within reach.outline of the point (half
     * its width added) or whose paint inside the outline holds it (a filled
     * shape, a text's box); but a pick point of any visible element within
     * reach.vertex_squared that lies nearer than that outline wins.
     */
    static CElem *elemAt(const std::vector<CElem *> &list, double x, double y,
                         const tPickReach &reach);
    /* The next element below at (x, y): of the elements there, top to bottom, the
     * first unpicked one below the lowest picked one, from the top again past the
     * bottom; elemAt() when none of them is picked, null when there are none. */
    static CElem *elemBelowPicks(const std::vector<CElem *> &list, double x, double y,
                                 const tPickReach &reach);
    /* Picks elem with its group, after unpicking everything unless add; a null elem
     * picks nothing.  Returns one marking per element picked. */
    static int selectElem(std::vector<CElem *> &list, CElem *elem, bool add);
    /* Unpicks elem with its group; returns how many elements that unpicked. */
    static int unselectElem(std::vector<CElem *> &list, const CElem *elem);
    /* selectElem() of elemAt(). */
    static int selectElems(std::vector<CElem *> &list, double x, double y, bool add,
                           const tPickReach &reach);
    static int selectElemsInside(std::vector<CElem *> &list, double x1, double y1, double x2,
                                 double y2, bool add, bool whole);
    static int groupElems(std::vector<CElem *> &list);
    static int ungroupElems(std::vector<CElem *> &list);
    static int moveElems(std::vector<CElem *> &list, double dx, double dy);
    static int delElems(std::vector<CElem *> &list);
    static int selectAllElems(std::vector<CElem *> &list);
    /* Appends to copies a new element equal to each picked one, in list order. */
    static int copyElems(const std::vector<CElem *> &list, std::vector<CElem *> &copies);
    static int32_t largestGroup(const std::vector<CElem *> &list);
    /* The stacking commands keep the picked elements in their relative order,
     * and the others in theirs; each returns 0 when no element changed place. */
    static int raiseElemsToTop(std::vector<CElem *> &list);
    static int lowerElemsToBottom(std::vector<CElem *> &list);
    /* Each picked element moves one place up (or down), past the nearest
     * unpicked element above (or below) it. */
    static int raiseElems(std::vector<CElem *> &list);
    static int lowerElems(std::vector<CElem *> &list);
};

/* Open polyline: the Line and Multiline tools. */
class CElemLines : public CElem
{
  public:
    explicit CElemLines(unsigned n);
    ~CElemLines() override;
    bool isOpen() const override { return true; }
    tPoint *boundary(unsigned *count) const override;
    double distance(tPoint p) const override;
    double outlineDistance(tPoint p) const override;
    bool fillContains(tPoint p) const override;
    bool inside(tPoint a, tPoint b, bool whole) const override;
};

/*
 * Ellipse: point 0 the centre, point 1 a corner of its box as it stands before
 * its turn, so that the corner's offsets from the centre are the radii.  The
 * ellipse is turned by angle() degrees about its centre (clockwise on the
 * screen, as SVG's rotate()); its snapshot adds the angle, an 8-byte double,
 * when it is not 0.
 */
class CElemEllipse : public CElem
{
  public:
    CElemEllipse();
    ~CElemEllipse() override;
    /* The centre, then once around the turned box from the corner opposite point 1, a
     * corner and an edge middle in turn. */
    tPoint *boundary(unsigned *count) const override;
    double distance(tPoint p) const override;
    double outlineDistance(tPoint p) const override;
    bool fillContains(tPoint p) const override;
    /* Tests the centre and the four axis ends; with whole set, the ellipse is inside when
     * its bounds are. */
    bool inside(tPoint a, tPoint b, bool whole) const override;

    size_t extraSize() const override;
    void saveExtra(unsigned char *dst) const override;
    /* An angle that is not finite or lies outside (-180, 180] is refused. */
    bool loadExtra(const unsigned char *src, size_t length) override;

    double angle() const { return angle_; }
    /* Kept as the same turn within (-180, 180]. */
    void setAngle(double degrees);
    /* Centre, radii (signed, as point 1 gives them) and angle; radii 0 without point 1. */
    TurnedEllipse shape() const;
    /* The smallest box around the outline; empty without points. */
    Bounds bounds() const;

  private:
    double angle_ = 0;
};

/* Closed polygon: the Triangle, Rectangle and Polygon tools. */
class CElemPolygon : public CElem
{
  public:
    explicit CElemPolygon(unsigned n);
    ~CElemPolygon() override;
    tPoint *boundary(unsigned *count) const override;
    double distance(tPoint p) const override;
    double outlineDistance(tPoint p) const override;
    bool fillContains(tPoint p) const override;
    bool inside(tPoint a, tPoint b, bool whole) const override;
};

#endif
