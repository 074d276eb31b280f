/*
 * Dash patterns: those of Pentari's kinds, and one that none of the kinds gives, as another
 * program's file may set it: the lengths of the dashes and the gaps in
 * world units, and how far into the pattern the outline starts.  The
 * element holds it as one shared, never changed pattern
 * (CElem::dash_lengths) and its snapshot carries it in a block of its own.
 */
#ifndef PENTARI_DASH_LENGTHS_H
#define PENTARI_DASH_LENGTHS_H

#include <cstddef>
#include <vector>

/* The patterns of Pentari's dash kinds, on and off, in outline widths. */
constexpr double DASHED_WIDTHS[2] = {4, 4};
constexpr double DOTTED_WIDTHS[2] = {1, 2};

struct DashLengths {
    std::vector<double> lengths; /* on, off, on, off...: an even count */
    double offset = 0;           /* where the outline starts in the pattern */
    bool operator==(const DashLengths &other) const
    {
        return lengths == other.lengths && offset == other.offset;
    }
};

/* Lengths and offsets within this many world units; a pattern holds at most DASH_LENGTHS_MAX. */
constexpr double DASH_LENGTH_LIMIT = 1e9;
constexpr size_t DASH_LENGTHS_MAX = 256;

/* Whether an outline can be drawn with the pattern: an even count from 2 to
 * DASH_LENGTHS_MAX, every length from 0 to DASH_LENGTH_LIMIT, their sum above 0,
 * and a finite offset within the limit. */
bool dash_lengths_valid(const DashLengths &dashes);

/*
 * The pattern SVG's stroke-dasharray gives with these lengths: an odd list
 * is repeated once to make it even.  False for a list that draws a solid
 * outline (empty, a negative length, all zero) or that holds more than
 * DASH_LENGTHS_MAX lengths once even.
 */
bool dash_lengths_from_list(const std::vector<double> &list, double offset, DashLengths *dashes);

/* ---- snapshots: the count, the lengths, then the offset ---- */
size_t dash_lengths_snapshot_size(const DashLengths &dashes);
void dash_lengths_save(const DashLengths &dashes, unsigned char *dst);
/* The pattern in exactly `length` bytes; false, *dashes unchanged, when they hold anything
 * else or a pattern that is not valid. */
bool dash_lengths_load(const unsigned char *src, size_t length, DashLengths *dashes);

#endif
