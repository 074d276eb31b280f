/*
 * Checks dash patterns, builds them from a plain list of lengths and packs them into snapshot
 * bytes and back. Both ways of making a pattern fill a local one and copy it to the caller only
 * once dash_lengths_valid() accepts it, so a failure leaves the caller's pattern untouched.
 */
#include "model/dash_lengths.h"

#include <cmath>

#include "model/snapshot_bytes.h"

namespace
{

bool within_limit(double value)
{
    return std::fabs(value) <= DASH_LENGTH_LIMIT; /* false for NaN */
}

} // namespace

bool dash_lengths_valid(const DashLengths &dashes)
{
    size_t count = dashes.lengths.size();
    if (count < 2 || count % 2 != 0 || count > DASH_LENGTHS_MAX || !within_limit(dashes.offset))
        return false;
    double sum = 0;
    for (double length : dashes.lengths) {
        // Negated so that NaN, which fails every comparison, is refused too; a single zero length
        // passes.
        if (!(length >= 0) || !within_limit(length))
            return false;
        sum += length;
    }
    return sum > 0;
}

bool dash_lengths_from_list(const std::vector<double> &list, double offset, DashLengths *dashes)
{
    DashLengths made;
    made.lengths = list;
    // Copies from list, as a vector can't insert a range of itself: 5, 3, 2 becomes 5, 3, 2, 5, 3,
    // 2.
    if (list.size() % 2 != 0)
        made.lengths.insert(made.lengths.end(), list.begin(), list.end());
    made.offset = offset;
    if (!dash_lengths_valid(made))
        return false;
    *dashes = made;
    return true;
}

size_t dash_lengths_snapshot_size(const DashLengths &dashes)
{
    // The extra F64 is the offset: two lengths take one U32 and three F64.
    return snapshot_bytes::U32 + snapshot_bytes::F64 * (dashes.lengths.size() + 1);
}

void dash_lengths_save(const DashLengths &dashes, unsigned char *dst)
{
    snapshot_bytes::put_u32(dst, uint32_t(dashes.lengths.size()));
    for (double length : dashes.lengths)
        snapshot_bytes::put_f64(dst, length);
    snapshot_bytes::put_f64(dst, dashes.offset);
}

bool dash_lengths_load(const unsigned char *src, size_t length, DashLengths *dashes)
{
    snapshot_bytes::Source source = {src, length};
    uint32_t count = 0;
    // The count is bounded before the resize, so damaged bytes can't demand a huge allocation.
    if (!source.u32(&count) || count > DASH_LENGTHS_MAX)
        return false;
    DashLengths loaded;
    loaded.lengths.resize(count);
    for (double &dash : loaded.lengths)
        if (!source.f64(&dash))
            return false;
    if (!source.f64(&loaded.offset) || source.left != 0 || !dash_lengths_valid(loaded))
        return false;
    *dashes = loaded;
    return true;
}
