/*
 * What every element the editor holds must be, whatever it was read from: a point list of
 * its count within the coordinate limit, the point count its kind needs, a width, dash and
 * flags in their ranges, and for a text valid UTF-8 of one kind of line end in a font size
 * in range.  The fuzz tests check every element a reader accepts against it.
 */
#ifndef PENTARI_TEST_ELEMENT_CHECKS_H
#define PENTARI_TEST_ELEMENT_CHECKS_H

#include <cmath>
#include <cstdlib>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

#include "model/CElem.h"
#include "model/CElemText.h"

inline void expect_text_the_editor_makes(const CElemText &text)
{
    EXPECT_EQ(text.npoints, 1u);
    const std::string &content = text.text();
    EXPECT_TRUE(g_utf8_validate(content.data(), gssize(content.size()), nullptr));
    EXPECT_LE(content.size(), CElemText::MAX_TEXT_BYTES);
    EXPECT_EQ(content.find('\r'), std::string::npos);
    EXPECT_EQ(content.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_EQ(content.find("\xE2\x80\xA9"), std::string::npos);
    EXPECT_GE(text.size(), CElemText::MIN_SIZE);
    EXPECT_LE(text.size(), CElemText::MAX_SIZE);
}

/* The element's snapshot makes an element again, as the history and the clipboard need. */
inline void expect_snapshot_loads(const CElem &elem)
{
    int length = 0;
    unsigned char *snapshot = elem.save(&length);
    CElem *copy = CElem::fromSnapshot(snapshot, size_t(length));
    EXPECT_NE(copy, nullptr);
    delete copy;
    free(snapshot);
}

inline void expect_element_the_editor_makes(const CElem &elem)
{
    unsigned listed = 0;
    for (const tPointNode *node = elem.points; node; node = node->next, listed++) {
        ASSERT_LE(std::fabs(node->x), CElem::COORDINATE_LIMIT);
        ASSERT_LE(std::fabs(node->y), CElem::COORDINATE_LIMIT);
    }
    ASSERT_EQ(listed, elem.npoints);
    switch (elem.kind) {
    case CElem::KIND_LINES:
        EXPECT_GE(elem.npoints, 2u);
        break;
    case CElem::KIND_POLYGON:
        EXPECT_GE(elem.npoints, 3u);
        break;
    case CElem::KIND_ELLIPSE:
        EXPECT_EQ(elem.npoints, 2u);
        break;
    case CElem::KIND_TEXT:
        expect_text_the_editor_makes(static_cast<const CElemText &>(elem));
        break;
    case CElem::KIND_PATH:
        EXPECT_GE(elem.npoints, 1u);
        expect_snapshot_loads(elem); /* its roles make subpaths */
        break;
    case CElem::KIND_FOREIGN:
        EXPECT_EQ(elem.npoints, 4u);
        expect_snapshot_loads(elem); /* its corners make a parallelogram, its XML is UTF-8 */
        break;
    default:
        ADD_FAILURE() << "kind " << elem.kind;
    }
    EXPECT_GE(elem.width, CElem::WIDTH_MIN);
    EXPECT_LE(elem.width, CElem::WIDTH_MAX);
    EXPECT_GE(elem.stroke_opacity, 0);
    EXPECT_LE(elem.stroke_opacity, 1);
    EXPECT_GE(elem.fill_opacity, 0);
    EXPECT_LE(elem.fill_opacity, 1);
    EXPECT_LE(elem.dash, CElem::DASH_DOTTED);
    EXPECT_LE(elem.cap, CElem::CAP_SQUARE);
    EXPECT_LE(elem.join, CElem::JOIN_BEVEL);
    EXPECT_LE(elem.arrow_start, CElem::ARROWHEAD_CIRCLE);
    EXPECT_LE(elem.arrow_end, CElem::ARROWHEAD_CIRCLE);
    EXPECT_LE(elem.stroked, 1);
    EXPECT_LE(elem.filled, 1);
    EXPECT_LE(elem.selected, 1);
    EXPECT_LE(elem.visible, 1);
}

#endif
