/*
 * The PNG encoding of an export's picture, written with libpng for speed:
 * cairo's own writer chooses every row's filter and zlib's default level,
 * which takes most of the time of a small export.  Here the rows go
 * unfiltered at zlib's fastest level: a file some 15% larger, written in a
 * quarter of the time.
 */
#ifndef PENTARI_PNG_ENCODE_H
#define PENTARI_PNG_ENCODE_H

#include <cairo.h>
#include <string>

/* Appends the PNG of an RGB24 image surface (8-bit RGB, no alpha) to `bytes`; false
 * with libpng's reason in `why` when it fails. */
bool png_encode_rgb24(cairo_surface_t *image, std::string *bytes, std::string *why);

#endif
