/*
 * The calls of librsvg in a program linked with it: always there.
 */
#include "model/librsvg.h"

const LibrsvgCalls *librsvg(std::string *)
{
    return &pentari_librsvg_calls;
}
