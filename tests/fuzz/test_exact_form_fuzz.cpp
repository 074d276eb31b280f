/*
 * Random and mutated exact clipboard forms through the reader that a paste
 * uses: no crash, no leak (in the sanitizer build), and either the whole form
 * is refused with nothing appended, or every element it gives is one that
 * the editor could have made.  PENTARI_EXACT_FUZZ_INPUTS sets the number of
 * inputs per seed; PENTARI_FUZZ_SEED replays one seed.
 */
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "model/CElem.h"
#include "model/CElemText.h"
#include "model/dash_lengths.h"
#include "files/clipboard.h"
#include "text_mutator.h"
#include "element_checks.h"

namespace
{

/* One element of each kind, with a text that has more than one line and letters beyond ASCII,
 * a polyline dashed with lengths of its own. */
std::string seed_form()
{
    std::vector<CElem *> elements = {new CElemLines(0), new CElemPolygon(0), new CElemEllipse(),
                                     new CElemText(-5, 7.5)};
    for (double x : {1.0, 2.5, -3.0})
        elements[0]->addPoint(0, x, x * 2);
    for (double x : {0.0, 10.0, 10.0, 0.0})
        elements[1]->addPoint(0, x, 20 - x);
    elements[2]->addPoint(0, 5, 5);
    elements[2]->addPoint(0, 9, 8);
    auto *text = static_cast<CElemText *>(elements[3]);
    text->setText("Gr\u00fc\u00dfe\nzwei");
    text->setFont("Serif", 24, PANGO_WEIGHT_BOLD, PANGO_STYLE_ITALIC);
    elements[1]->group = 3;
    elements[2]->width = 20;
    elements[2]->dash = CElem::DASH_DASHED;
    elements[2]->filled = 1;
    elements[0]->dash = CElem::DASH_DASHED;
    elements[0]->dash_lengths =
        std::make_shared<const DashLengths>(DashLengths{{3, 1, 0.5, 1}, -2});
    std::string bytes = elements_as_bytes(elements);
    for (CElem *elem : elements)
        delete elem;
    return bytes;
}

/* Values that sit at or just past the edges of what a field may hold. */
const uint32_t edge_words[] = {0,  1,  2,   3,    4,    7,          9,          20,
                               21, 99, 100, 1000, 1001, 0x7fffffff, 0x80000000, 0xffffffff};
const double edge_doubles[] = {0,        -0.0,      0.5, 1e9,  -1e9, 1e9 + 1, 1e300,
                               INFINITY, -INFINITY, NAN, 1000, 1001, 1e-300};

class Mutator
{
  public:
    explicit Mutator(unsigned seed) : random(seed) {}

    std::string mutate(std::string bytes)
    {
        for (int steps = uniform(1, 5); steps > 0; steps--)
            mutate_once(bytes);
        return bytes;
    }

    std::string random_form()
    {
        std::string bytes = "PENTARI1";
        for (int i = uniform(0, 200); i > 0; i--)
            bytes.push_back(char(uniform(0, 255)));
        return bytes;
    }

  private:
    std::mt19937 random;

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    size_t position(const std::string &bytes) { return size_t(uniform(0, int(bytes.size()))); }

    void put(std::string &bytes, size_t at, const void *value, size_t size)
    {
        if (at + size <= bytes.size())
            memcpy(&bytes[at], value, size);
    }

    void mutate_once(std::string &bytes)
    {
        size_t at = position(bytes);
        switch (uniform(0, 5)) {
        case 0: /* flip a byte */
            if (at < bytes.size())
                bytes[at] = char(uniform(0, 255));
            break;
        case 1: { /* a word at an edge */
            uint32_t word = edge_words[uniform(0, int(G_N_ELEMENTS(edge_words)) - 1)];
            put(bytes, at, &word, sizeof word);
            break;
        }
        case 2: { /* a double at an edge */
            double value = edge_doubles[uniform(0, int(G_N_ELEMENTS(edge_doubles)) - 1)];
            put(bytes, at, &value, sizeof value);
            break;
        }
        case 3: /* cut a piece */
            bytes.erase(at, size_t(uniform(0, 24)));
            break;
        case 4: /* repeat a piece */
            bytes.insert(at, bytes.substr(position(bytes), size_t(uniform(1, 60))));
            break;
        default: /* bytes that a text must not keep */
            bytes.insert(at, uniform(0, 1) ? "\r" : "\xE2\x80\xA8");
            break;
        }
    }
};

/* True when the form was taken. */
bool read_and_check(const std::string &form)
{
    std::vector<CElem *> read = {nullptr}; /* what was there stays */
    std::string message;
    bool taken =
        elements_from_offer(EXACT_TARGET, reinterpret_cast<const unsigned char *>(form.data()),
                            form.size(), &read, &message);
    EXPECT_EQ(read[0], nullptr);
    if (!taken) {
        EXPECT_EQ(read.size(), 1u) << "a refused form appends nothing";
        EXPECT_FALSE(message.empty());
    }
    for (size_t i = 1; i < read.size(); i++) {
        expect_element_the_editor_makes(*read[i]);
        delete read[i];
    }
    return taken;
}

class ExactFormFuzz : public testing::TestWithParam<unsigned>
{
};

} // namespace

TEST_P(ExactFormFuzz, every_form_is_refused_whole_or_gives_valid_elements)
{
    const char *replay = getenv("PENTARI_FUZZ_SEED");
    unsigned seed = replay ? unsigned(strtoul(replay, nullptr, 10)) : GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with PENTARI_FUZZ_SEED)");
    Mutator mutator(seed);
    const std::string seed_bytes = seed_form();
    ASSERT_TRUE(read_and_check(seed_bytes));
    int32_t live = CElem::elemcnt;
    long taken = 0;
    for (long i = 0; i < fuzz_inputs_per_seed("PENTARI_EXACT_FUZZ_INPUTS", 3000) && !HasFailure();
         i++) {
        taken += read_and_check(mutator.mutate(seed_bytes));
        read_and_check(mutator.random_form());
    }
    EXPECT_EQ(CElem::elemcnt, live) << "every element read was released";
    EXPECT_GT(taken, fuzz_inputs_per_seed("PENTARI_EXACT_FUZZ_INPUTS", 3000) / 50)
        << "mutations that keep a form valid were read";
    printf("%ld of %ld mutated forms taken\n", taken,
           fuzz_inputs_per_seed("PENTARI_EXACT_FUZZ_INPUTS", 3000));
}

INSTANTIATE_TEST_SUITE_P(Seeds, ExactFormFuzz, testing::Range(1u, 5u));
