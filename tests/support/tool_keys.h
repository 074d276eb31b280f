/* The key that chooses each tool on the canvas, as the tooltips name it. */
#ifndef PENTARI_TEST_TOOL_KEYS_H
#define PENTARI_TEST_TOOL_KEYS_H

#include <X11/keysym.h>

/* The keysym of a tool's key; 0 for the tools without a button. */
inline unsigned tool_key(int tool)
{
    switch (tool) {
    case 0:
        return XK_s;
    case 1:
        return XK_l;
    case 2:
        return XK_u;
    case 3:
        return XK_t;
    case 4:
        return XK_r;
    case 5:
        return XK_e;
    case 6:
        return XK_x;
    case 7:
        return XK_p;
    case 10:
        return XK_m;
    default:
        return 0;
    }
}

#endif
