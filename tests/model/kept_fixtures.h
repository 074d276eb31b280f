/*
 * What the tests of kept attributes share: reading a file that must lose
 * nothing, the attributes as text to compare, and an element's snapshot as
 * a string of bytes.
 */
#ifndef PENTARI_KEPT_FIXTURES_H
#define PENTARI_KEPT_FIXTURES_H

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "model/CElem.h"
#include "model/kept_attributes.h"
#include "files/svg_read.h"

inline const char INKSCAPE[] = "http://www.inkscape.org/namespaces/inkscape";

/* One line "name=value {uri}" per attribute, the uri only when there is one. */
inline std::string listed(const KeptAttributes &kept)
{
    std::string out;
    for (const KeptAttribute &a : kept)
        out += a.name + "=" + a.value + (a.uri.empty() ? "" : " {" + a.uri + "}") + "\n";
    return out;
}

/* Reads the text into the drawing, which must skip nothing. */
inline void read_into(const std::string &text, Drawing &drawing)
{
    SvgReadResult result = svg_read(text.data(), text.size(), drawing.list);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.skipped_count(), 0) << result.skipped_summary();
}

inline std::string snapshot_of(const CElem &elem)
{
    int length = 0;
    unsigned char *bytes = elem.save(&length);
    std::string snapshot(reinterpret_cast<char *>(bytes), size_t(length));
    free(bytes);
    return snapshot;
}

/* A snapshot refused whole: a polygon that loads it stays as it was, and no element is made of
 * it. */
inline void expect_snapshot_refused(const std::string &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    auto target = make_elem(Kind::polygon, {{5, 5}, {6, 6}, {7, 8}});
    std::string untouched = snapshot_of(*target);
    EXPECT_FALSE(target->load(data, bytes.size()));
    EXPECT_EQ(snapshot_of(*target), untouched);
    CElem *made = CElem::fromSnapshot(data, bytes.size());
    EXPECT_EQ(made, nullptr);
    delete made;
}

#endif
