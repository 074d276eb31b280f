/*
 * librsvg's functions in the table that the foreign elements call them by.
 * This file is linked into the editor and is the whole of the module
 * pentari-rsvg.so that the quick start loads.
 */
#include <gmodule.h>

#include "model/librsvg.h"

extern "C" G_MODULE_EXPORT const LibrsvgCalls pentari_librsvg_calls = {
    rsvg_handle_new_from_data,
    rsvg_handle_get_geometry_for_layer,
    rsvg_handle_render_document,
};
