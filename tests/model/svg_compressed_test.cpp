/*
 * Compressed drawings (.svgz): gzip made by the gzip tool opens as the plain
 * file does, from a file and from memory; a damaged or cut stream and one
 * that inflates beyond the size bound are refused with their reason.
 */
#include <cstdlib>
#include <fstream>
#include <string>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "scratch_files.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

namespace
{

/* A drawing large enough that its text spans many read and inflate buffers. */
void fill(Drawing &drawing, int count)
{
    for (int i = 0; i < count; i++) {
        double x = i * 3.25, y = -i * 0.5;
        Kind kind = i % 3 == 0 ? Kind::lines : i % 3 == 1 ? Kind::polygon : Kind::ellipse;
        Points points = kind == Kind::ellipse ? Points{{x, y}, {x + 7, y + 4}}
                                              : Points{{x, y}, {x + 10, y}, {x + 5, y + 9}};
        CElem &elem = drawing.add(kind, points, i % 5);
        elem.fg = {uint16_t(i * 37), uint16_t(i * 101), uint16_t(i * 7)};
        elem.width = 1 + i % 20;
    }
}

/* The file compressed by the gzip tool, beside it as path.gz. */
std::string gzip_file(const std::string &path)
{
    std::string command = "gzip -k -f '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path + ".gz";
}

/* The bytes compressed in memory, in gzip format. */
std::string gzip_bytes(const std::string &text)
{
    GConverter *compressor = G_CONVERTER(g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, -1));
    std::string out;
    char buffer[65536];
    const char *in = text.data();
    size_t left = text.size();
    for (GConverterResult result = G_CONVERTER_CONVERTED; result != G_CONVERTER_FINISHED;) {
        gsize used = 0, made = 0;
        result = g_converter_convert(compressor, in, left, buffer, sizeof buffer,
                                     G_CONVERTER_INPUT_AT_END, &used, &made, nullptr);
        EXPECT_NE(result, G_CONVERTER_ERROR);
        if (result == G_CONVERTER_ERROR)
            break;
        out.append(buffer, made);
        in += used;
        left -= used;
    }
    g_object_unref(compressor);
    return out;
}

const char SMALL[] = "<svg xmlns='http://www.w3.org/2000/svg'>"
                     "<line x1='0' y1='0' x2='5' y2='5' stroke='red'/></svg>";

} // namespace

TEST(SvgCompressed, a_file_compressed_by_gzip_opens_as_the_plain_file_does)
{
    Drawing original;
    fill(original, 3000);
    std::string plain = svg_write(original.list, true);
    ASSERT_GT(plain.size(), 200000u);
    std::string path = fresh_dir("pentari-svgz-") + "/plan.svg";
    std::ofstream(path, std::ios::binary) << plain;

    Drawing reread;
    SvgReadResult read = svg_read_file(gzip_file(path).c_str(), reread.list);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(read.compressed);
    EXPECT_EQ(svg_write(reread.list, true), plain);
}

TEST(SvgCompressed, compressed_text_in_memory_is_read_and_plain_text_is_not_marked)
{
    std::string packed = gzip_bytes(SMALL);
    Drawing from_packed, from_plain;
    SvgReadResult packed_read = svg_read(packed.data(), packed.size(), from_packed.list);
    SvgReadResult plain_read = svg_read(SMALL, strlen(SMALL), from_plain.list);
    ASSERT_TRUE(packed_read.ok) << packed_read.error;
    ASSERT_TRUE(plain_read.ok) << plain_read.error;
    EXPECT_TRUE(packed_read.compressed);
    EXPECT_FALSE(plain_read.compressed);
    EXPECT_EQ(svg_write(from_packed.list, true), svg_write(from_plain.list, true));
    EXPECT_EQ(from_packed.list.size(), 1u);
}

namespace
{

struct BadStream {
    const char *name;
    std::string (*make)();
    const char *error; /* the start of the message; GIO words the rest */
};

/* A few hundred kilobytes that inflate past the bound: white space inside the root. */
std::string bomb()
{
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg'>";
    text.append(size_t(SVG_MAX_BYTES), ' ');
    return gzip_bytes(text + "</svg>");
}

const BadStream bad_streams[] = {
    {"cut_short", [] { return gzip_bytes(SMALL).substr(0, 30); }, "the compressed file ends early"},
    {"only_the_magic_bytes", [] { return std::string("\x1f\x8b"); },
     "the compressed file ends early"},
    {"damaged_header",
     [] {
         std::string packed = gzip_bytes(SMALL);
         packed[2] = 9; /* no compression method but deflate exists */
         return packed;
     },
     "the compressed file is damaged ("},
    {"inflates_beyond_the_bound", bomb, "the file is larger than Pentari reads once decompressed"},
};

class BadCompressedStream : public testing::TestWithParam<BadStream>
{
};

} // namespace

TEST_P(BadCompressedStream, is_refused_with_its_reason_from_memory_and_from_a_file)
{
    std::string packed = GetParam().make();
    Drawing drawing;
    SvgReadResult read = svg_read(packed.data(), packed.size(), drawing.list);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error.rfind(GetParam().error, 0), 0u) << read.error;
    EXPECT_TRUE(drawing.list.empty());

    std::string path = fresh_dir("pentari-svgz-") + "/bad.svgz";
    std::ofstream(path, std::ios::binary) << packed;
    read = svg_read_file(path.c_str(), drawing.list);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error.rfind(GetParam().error, 0), 0u) << read.error;
    EXPECT_TRUE(drawing.list.empty());
}

INSTANTIATE_TEST_SUITE_P(SvgCompressed, BadCompressedStream, testing::ValuesIn(bad_streams),
                         [](const testing::TestParamInfo<BadStream> &case_info) {
                             return std::string(case_info.param.name);
                         });
