/*
 * Other programs' drawings as Debian ships them: a fixed sample of the SVG
 * files of an icon theme or two and a clip art collection, each opened
 * (which must succeed or refuse with a reason, never crash) and exported as
 * PNG, and the picture compared with rsvg-convert's of the same file.  The
 * test passes when every file opens and exports; how many pictures agree is
 * printed, with the files that disagree and what their reading left out.
 *
 * The sample is split into shards, each a test of its own, so that ctest runs
 * them side by side.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "rsvg_compare.h"
#include "svg_corpus.h"
#include "files/export.h"
#include "files/svg_read.h"

namespace
{

/* The shards of the sample, each a test that ctest may run beside the others. */
const int CORPUS_SHARDS = 6;

/* Why our picture of the file disagrees with rsvg-convert's, or "" when they agree. */
std::string disagreement(const std::string &path, const std::vector<CElem *> &list,
                         const std::string &png, const SvgReadResult &read)
{
    Picture reference = rsvg_picture_of_file(path);
    if (reference.width == 0)
        return "rsvg-convert drew nothing";
    ExportBox box = read.page ? ExportBox{0, 0, 0, 0} : export_box(list);
    double share = differing_share(reference, decode_png(png), box);
    if (share <= MOST_DIFFERING_SHARE)
        return "";
    char figure[64];
    snprintf(figure, sizeof figure, "%.0f%% of the pixels differ", share * 100);
    std::string why = figure;
    if (read.skipped_count() > 0)
        why += "; " + read.skipped_summary();
    return why;
}

class Corpus : public testing::TestWithParam<int>
{
};

} // namespace

TEST_P(Corpus, every_file_opens_and_exports_and_the_pictures_agreeing_are_counted)
{
    if (svg_corpus_sample().empty())
        GTEST_SKIP() << "no corpus installed (scripts/install-deps.sh test)";
    int files = 0, agreeing = 0, refused = 0;
    for (size_t i = size_t(GetParam()); i < svg_corpus_sample().size(); i += CORPUS_SHARDS) {
        const std::string &path = svg_corpus_sample()[i];
        SCOPED_TRACE(path);
        Drawing drawing;
        SvgReadResult read = svg_read_file(path.c_str(), drawing.list);
        files++;
        if (!read.ok) {
            EXPECT_FALSE(read.error.empty()) << "a refusal names its reason";
            printf("refused %s: %s\n", path.c_str(), read.error.c_str());
            refused++;
            continue;
        }
        std::string png, why;
        ASSERT_TRUE(export_render(drawing.list, ExportFormat::png, 1, &png, &why,
                                  read.page ? &*read.page : nullptr))
            << why;
        std::string reason = disagreement(path, drawing.list, png, read);
        if (reason.empty())
            agreeing++;
        else
            printf("differs %s: %s\n", path.c_str(), reason.c_str());
    }
    printf("shard %d: %d of %d files agree with rsvg-convert (%.0f%%), %d refused\n", GetParam(),
           agreeing, files, files ? 100.0 * agreeing / files : 0.0, refused);
}

INSTANTIATE_TEST_SUITE_P(SvgCorpus, Corpus, testing::Range(0, CORPUS_SHARDS));
