/*
 * Mutations of a text for the fuzz tests of the readers: flipped bytes, tokens that steer
 * toward a reader's corners, pieces cut, repeated or cut off, digits changed.  Each fuzz test
 * gives the tokens of its own language; the same seed gives the same inputs.
 */
#ifndef PENTARI_TEST_TEXT_MUTATOR_H
#define PENTARI_TEST_TEXT_MUTATOR_H

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

class TextMutator
{
  public:
    TextMutator(unsigned seed, std::vector<std::string> steering_tokens)
        : random(seed), tokens(std::move(steering_tokens))
    {
    }

    /* One to six mutations of the text. */
    std::string mutate(std::string text)
    {
        for (int steps = uniform(1, 6); steps > 0; steps--)
            mutate_once(text);
        return text;
    }

  private:
    std::mt19937 random;
    std::vector<std::string> tokens;

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    size_t position(const std::string &text) { return size_t(uniform(0, int(text.size()))); }

    void mutate_once(std::string &text)
    {
        size_t at = position(text);
        switch (uniform(0, 5)) {
        case 0: /* flip a byte */
            if (at < text.size())
                text[at] = char(uniform(0, 255));
            break;
        case 1: /* insert a token */
            text.insert(at, tokens[size_t(uniform(0, int(tokens.size()) - 1))]);
            break;
        case 2: /* cut a piece */
            text.erase(at, size_t(uniform(0, 40)));
            break;
        case 3: /* repeat a piece */
            text.insert(at, text.substr(position(text), size_t(uniform(1, 80))));
            break;
        case 4: /* truncate */
            text.resize(at);
            break;
        default: /* a digit for a digit */
            if (at < text.size() && text[at] >= '0' && text[at] <= '9')
                text[at] = char('0' + uniform(0, 9));
            break;
        }
    }
};

/* The inputs a fuzz test tries per seed: the count in the environment variable, if set. */
inline long fuzz_inputs_per_seed(const char *variable, long fallback)
{
    const char *configured = getenv(variable);
    return configured ? atol(configured) : fallback;
}

#endif
