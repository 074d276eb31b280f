/*
 * The foreign element: an SVG element that no other kind can hold (an image,
 * a filtered or masked group, a clip path's shape, an element of another
 * program's namespace), kept as its XML text, with the XML of the
 * definitions it refers to (url(#id), href="#id"), and drawn by librsvg.
 *
 * The XML is the element with its whole subtree, its start tag declaring
 * every namespace the subtree uses; it sits in the coordinates of its
 * parents (`parent`, their accumulated transform).  When it was read, its
 * box in world units was measured (`home`); its four points are that box's
 * corners, top-left, top-right, bottom-right, bottom-left in path order, as
 * moving, flipping and turning have mapped them.  The placement, the map
 * from where it was read to where it is, is the affine map that takes the
 * home box's corners to the points: a move translates, an affine map of the
 * points maps the picture the same way.  An element whose box is empty (one
 * that draws nothing, such as another program's settings) has its corners
 * at its parents' origin and only ever moves.
 *
 * The snapshot adds, after the point records, the parent transform and the
 * home box (ten doubles), the XML and then the definitions (a count, then
 * for each its id and its XML), each text as a 32-bit length and its bytes.
 * A snapshot is refused when the texts are not valid UTF-8, hold a NUL,
 * exceed MAX_XML_BYTES together, when the numbers are not finite, or when
 * the four points are no parallelogram.
 */
#ifndef PENTARI_CELEMFOREIGN_H
#define PENTARI_CELEMFOREIGN_H

#include <librsvg/rsvg.h>
#include <mutex>
#include <string>
#include <vector>

#include "model/CElem.h"
#include "model/geometry.h"

class CElemForeign : public CElem
{
  public:
    /* The most bytes of XML an element holds with its definitions: 16 MiB, room for a
     * photograph embedded as a data: URI, a quarter of the largest document read. */
    static constexpr size_t MAX_XML_BYTES = 16u << 20;

    /* A definition the element refers to: the id of its outermost element and its XML. */
    struct Definition {
        std::string id, xml;
        bool operator==(const Definition &other) const
        {
            return id == other.id && xml == other.xml;
        }
    };

    /* An element that draws nothing, placed at its parents' origin. */
    CElemForeign(const std::string &xml, const Affine &parent);
    ~CElemForeign() override;

    /* The four corners. */
    tPoint *boundary(unsigned *count) const override;
    /* Nearest of the four corners. */
    double distance(tPoint p) const override;
    /* To the box's edges. */
    double outlineDistance(tPoint p) const override;
    /* The box holds p. */
    bool fillContains(tPoint p) const override;
    /* whole: every corner in the rectangle; otherwise: the box meets it. */
    bool inside(tPoint a, tPoint b, bool whole) const override;

    size_t extraSize() const override;
    void saveExtra(unsigned char *dst) const override;
    bool loadExtra(const unsigned char *src, size_t length) override;
    bool acceptsPoints(const tPointNode *points, uint32_t count,
                       size_t extra_length) const override;

    const std::string &xml() const { return xml_; }
    const Affine &parent() const { return parent_; }
    const Bounds &home() const { return home_; }
    const std::vector<Definition> &definitions() const { return definitions_; }
    void setDefinitions(std::vector<Definition> definitions);
    /* Sets the box of the element where it was read and puts the corners on it; an empty
     * box becomes a box of no size at the parents' origin. */
    void setHome(const Bounds &box);

    /* The map from where the element was read to where its points are now. */
    Affine placement() const;
    /* The transform of the element's own coordinates: the placement after the parents'. */
    Affine transform() const { return placement() * parent_; }

    /* A document of the element alone: its definitions, then the element inside a <g>
     * carrying the parent transform.  Its root shows the world box `view`: drawn into a
     * viewport of that box, every user unit lands where it is in the world. */
    std::string document(const Bounds &view) const;
    /* The world box of what the element draws where it was read, as librsvg measures its
     * ink; an empty box when it draws nothing or librsvg refuses it. */
    Bounds measured() const;
    /* The part of the world that document() shows: the home box with room for the effects
     * that reach beyond it (blurs, shadows). */
    Bounds shownBox() const;

    /* The parsed document(shownBox()) for drawing, made on first use and kept until the XML
     * changes; null when librsvg refuses it.  Hold handleLock() while using it: a handle is used by
     * one thread at a time. */
    RsvgHandle *handle() const;
    static std::mutex &handleLock();

  private:
    std::string xml_;
    Affine parent_;
    Bounds home_;
    std::vector<Definition> definitions_;
    mutable RsvgHandle *handle_ = nullptr;
    mutable bool handle_tried_ = false;

    void dropHandle();
    std::vector<Point> corners() const;
};

#endif
