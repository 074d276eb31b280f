/*
 * The text element: a block of UTF-8 text, one or more lines, whose box
 * hangs from its anchor (its one point, the top-left corner) and is drawn
 * in the outline colour, over a box of the fill colour when it is filled.
 * The text may be turned about its anchor by angle() degrees (clockwise on
 * the screen); the box, the caret and hits turn with it.
 *
 * The text is never trusted: whatever comes in is made valid UTF-8 first,
 * with '\n' for every line end, and is at most MAX_TEXT_BYTES long.
 * The font is a family, a size in world units, a weight and a style.  Pango
 * layouts are cached: those that give the box, the caret and hit positions
 * (the same at every zoom), and those that the render module draws, which
 * Pango lays out again when the zoom changes.
 * Width and dashes do not affect a text.
 *
 * Each line may keep the attributes of the file's <tspan> it was read from
 * (lineKept()); editing the text keeps those of the lines it leaves whole.
 */
#ifndef PENTARI_CELEMTEXT_H
#define PENTARI_CELEMTEXT_H

#include <pango/pango.h>
#include <string>
#include <vector>

#include "model/CElem.h"
#include "model/geometry.h"

class CElemText : public CElem
{
  public:
    /* The font a text takes when none is given. */
    static const char DEFAULT_FAMILY[];
    static constexpr double DEFAULT_SIZE = 16.0;
    /* Sizes in world units outside these are brought to the nearer one. */
    static constexpr double MIN_SIZE = 1.0, MAX_SIZE = 1000.0;
    /* The longest text, bytes of UTF-8: 1 MiB.  Pango lays out a text of this length in
     * well under a second, and a drawing of many such texts still fits in memory. */
    static constexpr size_t MAX_TEXT_BYTES = 1 << 20;

    /* An empty text in the default font with its anchor at (x, y). */
    CElemText(double x, double y);
    ~CElemText() override;

    /* The four corners of the turned box: top-left, top-right, bottom-right, bottom-left. */
    tPoint *boundary(unsigned *count) const override;
    /* Nearest of the anchor and the four box corners. */
    double distance(tPoint p) const override;
    double outlineDistance(tPoint p) const override;
    /* contains() */
    bool fillContains(tPoint p) const override;
    /* whole: the turned box lies in the rectangle; otherwise: the turned box meets it. */
    bool inside(tPoint a, tPoint b, bool whole) const override;

    size_t extraSize() const override;
    void saveExtra(unsigned char *dst) const override;
    bool loadExtra(const unsigned char *src, size_t length) override;

    const std::string &text() const { return text_; }
    /* Any bytes, as clean() makes them, cut at a character start to MAX_TEXT_BYTES; false
     * when they were cut. */
    bool setText(const char *bytes, size_t length);
    bool setText(const std::string &bytes) { return setText(bytes.data(), bytes.size()); }
    /* The bytes as a text holds them, of any length: NUL bytes dropped, invalid UTF-8
     * replaced, and each CR LF, CR, U+2028 and U+2029 made a '\n'. */
    static std::string clean(const char *bytes, size_t length);

    /* The kept attributes of each line's <tspan>, one list (or null) per line of the text,
     * first line first; empty when no line keeps any.  setText() carries the lists of the
     * lines before and after the bytes it changes, and of the line where the change begins;
     * the lines it makes anew keep none.  Shared by copies: never changed in place. */
    using LineKept = std::vector<std::shared_ptr<const KeptAttributes>>;
    const LineKept &lineKept() const { return line_kept_; }
    /* False, and nothing changes, unless `lines` holds one entry per line or no list at all. */
    bool setLineKept(LineKept lines);

    const std::string &family() const { return family_; }
    double size() const { return size_; }
    PangoWeight weight() const { return weight_; }
    PangoStyle style() const { return style_; }
    void setFont(const std::string &family, double size, PangoWeight weight, PangoStyle style);
    /* From a Pango font description string such as "Serif Bold Italic 24"; its size, in
     * points or pixels, is taken as world units, and a missing part keeps its value. */
    void setFontFromString(const char *description);
    /* The font as a Pango font description string, the size in world units. */
    std::string fontString() const;

    /* The anchor (world); (0, 0) before the element has its point. */
    tPoint anchor() const;
    /* The turn about the anchor, degrees in (-180, 180]. */
    double angle() const { return angle_; }
    /* Kept as the same turn within (-180, 180]. */
    void setAngle(double degrees);
    /* The smallest box around the turned box; empty without the anchor. */
    Bounds bounds() const;
    /* Box size in world units; an empty text is as tall as one line and 0 wide. */
    double boxWidth() const;
    double boxHeight() const;
    /* Whether the world point lies in the turned box, bounds included. */
    bool contains(tPoint p) const;
    /* The byte index of the caret place nearest to the world point. */
    size_t indexAt(tPoint p) const;
    /* The caret before byte index, as a world line from top to bottom; an index past the end
     * or inside a character stands for the character start before it. */
    void caretLine(size_t index, tPoint *top, tPoint *bottom) const;
    /* The y of each line's baseline, top to bottom, in the text's own frame: world
     * coordinates as they would be before the turn about the anchor. */
    std::vector<double> baselines() const;
    /* World units per unit of the layouts. */
    double layoutScale() const;
    /* A block of lines to draw: its layout (of the drawing context, which
     * pango_cairo_update_layout() brings to the target's transform) and its
     * top in layout units below the anchor. */
    struct ShownBlock {
        PangoLayout *layout;
        double top;
    };
    /* The blocks top to bottom, their layouts made on first use. */
    std::vector<ShownBlock> shownBlocks() const;

  private:
    std::string text_;
    std::string family_;
    double size_;
    PangoWeight weight_;
    PangoStyle style_;
    double angle_ = 0;
    LineKept line_kept_; /* empty, or one per line with at least one list */
    /* Some lines of the text, laid out. */
    struct Block {
        size_t start, length; /* bytes of the text, without the newline after the block */
        PangoLayout *measure; /* for the box, the caret and hits */
        PangoLayout *shown;   /* the one drawn; null until drawn */
        double top;           /* layout units below the anchor */
        double width, height; /* layout units */
    };
    mutable std::vector<Block> blocks_; /* empty until needed */

    const std::vector<Block> &laidOut() const;
    /* World points to the text's own frame, where the box hangs upright from the anchor,
     * and back. */
    tPoint unturned(tPoint world) const;
    tPoint turnedToWorld(tPoint own) const;
    void invalidateLayouts();
    PangoFontDescription *newFontDescription() const;
};

#endif
