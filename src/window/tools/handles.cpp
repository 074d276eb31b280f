/*
 * The handles of the Select tool.  The mode (scaling or turning) belongs to
 * the picks it was chosen for: once the picks differ, the handles scale
 * again, however the picks changed.  A drag maps the picks, at every
 * motion, from where the drag found them (edit_transform_drag), so the map
 * of the latest motion is the whole change and a mirrored or shrunk box
 * can always come back.
 */
#include "window/tools/handles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "main.h"
#include "model/arrange.h"
#include "model/box_handles.h"
#include "picture/layers.h"
#include "picture/paint.h"
#include "window/edit.h"
#include "window/interface.h"
#include "window/status.h"
#include "window/tools/common.h"

namespace
{

/* Canvas pixels from a handle's centre within which a press takes it. */
const int GRIP_PIXELS = 5;
/* Canvas pixels between the box and a handle's centre, outwards: the handles stay clear of
 * the corners and ends of the picks and of their own handles. */
const int HANDLE_GAP = 12;
/* Picture coordinates stop this far out, where a handle cannot show anyway. */
const int PIXEL_LIMIT = 1 << 20;
/* Degrees of one step of a turn with Ctrl. */
const double TURN_STEP = 15.0;
/* Canvas pixels that a scaled box keeps at least on each axis. */
const double MIN_SIZE_PIXELS = 1.0;

enum class Mode { scale, turn };
enum class Grip { none, scale, turn, centre };

/* The mode, for the picks it was chosen for. */
Mode mode = Mode::scale;
std::vector<const CElem *> mode_picks;
Point turn_centre; /* world; where the picks turn about in the turn mode */

/* The drag in progress. */
Grip grip = Grip::none;
int grip_handle = 0;
Bounds drag_box;   /* the picks' common box as the drag found it */
Point grip_start;  /* world: the handle's or the cross's point at the press */
Point press_point; /* world, unsnapped */

std::vector<const CElem *> current_picks()
{
    std::vector<const CElem *> picks;
    for (const CElem *elem : elems)
        if (elem->selected)
            picks.push_back(elem);
    return picks;
}

/* The mode, back to scaling when the picks are no longer those it was chosen for. */
Mode current_mode()
{
    if (mode == Mode::turn && current_picks() != mode_picks)
        mode = Mode::scale;
    return mode;
}

CElem::tPoint as_tpoint(Point p)
{
    return {p.x, p.y};
}

GdkPoint pixel_of(Point p)
{
    int px, py;
    world_to_picture(p.x, p.y, &px, &py);
    return {std::clamp(px, -PIXEL_LIMIT, PIXEL_LIMIT), std::clamp(py, -PIXEL_LIMIT, PIXEL_LIMIT)};
}

/* Where a handle shows: out from its point on the box. */
GdkPoint handle_pixel(const Bounds &box, int handle)
{
    GdkPoint pixel = pixel_of(box_handle_point(box, handle));
    Point outward = box_handle_outward(handle);
    return {pixel.x + int(outward.x) * HANDLE_GAP, pixel.y + int(outward.y) * HANDLE_GAP};
}

bool handle_shown(Mode shown, int handle)
{
    return shown == Mode::scale || box_handle_is_corner(handle);
}

/* The pixels of the handles: all eight to scale, the four corners to turn. */
std::vector<GdkPoint> handle_pixels(const Bounds &box, Mode shown)
{
    std::vector<GdkPoint> pixels;
    for (int handle = 0; handle < BOX_HANDLE_COUNT; handle++)
        if (handle_shown(shown, handle))
            pixels.push_back(handle_pixel(box, handle));
    return pixels;
}

bool scale_widths()
{
    return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(scale_widths1));
}

bool within_grip(GdkPoint centre, int px, int py)
{
    return std::abs(centre.x - px) <= GRIP_PIXELS && std::abs(centre.y - py) <= GRIP_PIXELS;
}

/* The handle under the pixel, the topmost (last drawn) first; -1 for none. */
int handle_at(const Bounds &box, Mode shown, int px, int py)
{
    for (int handle = BOX_HANDLE_COUNT - 1; handle >= 0; handle--)
        if (handle_shown(shown, handle) && within_grip(handle_pixel(box, handle), px, py))
            return handle;
    return -1;
}

/* Where the pointer takes the gripped handle or cross: as far as it moved since the
 * press, snapped. */
Point dragged_point(double wx, double wy)
{
    double x = grip_start.x + (wx - press_point.x), y = grip_start.y + (wy - press_point.y);
    snap_if_on(&x, &y);
    return {x, y};
}

void scale_to(Point to, GdkModifierType state)
{
    ScaleHold hold;
    hold.keep_aspect = (state & GDK_SHIFT_MASK) != 0;
    hold.about_centre = (state & GDK_CONTROL_MASK) != 0;
    Affine m = box_handle_scale(drag_box, grip_handle, to, hold, MIN_SIZE_PIXELS / zoom);
    edit_transform_drag("Scale", m, scale_widths());
    status_show_size(std::fabs(m.a) * (drag_box.max_x - drag_box.min_x),
                     std::fabs(m.d) * (drag_box.max_y - drag_box.min_y));
}

/* The picks turn as the pointer has turned about the centre since the press. */
void turn_to(Point pointer_at, GdkModifierType state)
{
    double step = (state & GDK_CONTROL_MASK) != 0 ? TURN_STEP : 0;
    double degrees = turn_degrees(turn_centre, press_point, pointer_at, step);
    edit_transform_drag("Rotate", affine_rotate_about(degrees, turn_centre), scale_widths());
    status_show_angle(degrees);
}

/* The picture of this motion: the picks redrawn over the cached rest, the handles on top. */
void redraw_motion(DragChange change)
{
    std::vector<CElem::tPoint> overlay = handles_overlay();
    redraw_drag_motion(change, overlay.data(), int(overlay.size()));
    handles_draw();
}

} // namespace

void handles_draw()
{
    Bounds box = picked_box(elems);
    if (box.empty())
        return;
    Mode shown = current_mode();
    std::vector<GdkPoint> pixels = handle_pixels(box, shown);
    draw_box_handles(pixels.data(), int(pixels.size()),
                     shown == Mode::scale ? BOX_HANDLE_SQUARE : BOX_HANDLE_RING);
    if (shown == Mode::turn)
        draw_centre_cross(as_tpoint(turn_centre));
}

std::vector<CElem::tPoint> handles_overlay()
{
    Bounds box = picked_box(elems);
    if (box.empty())
        return {};
    Mode shown = current_mode();
    std::vector<GdkPoint> pixels = handle_pixels(box, shown);
    if (shown == Mode::turn)
        pixels.push_back(pixel_of(turn_centre));
    std::vector<CElem::tPoint> corners;
    for (GdkPoint pixel : pixels)
        for (int dx : {-BOX_HANDLE_REACH, BOX_HANDLE_REACH})
            for (int dy : {-BOX_HANDLE_REACH, BOX_HANDLE_REACH}) {
                CElem::tPoint corner;
                picture_to_world(pixel.x + dx, pixel.y + dy, &corner.x, &corner.y);
                corners.push_back(corner);
            }
    return corners;
}

bool handles_press(int px, int py, double wx, double wy)
{
    Bounds box = picked_box(elems);
    if (box.empty())
        return false;
    Mode shown = current_mode();
    int handle = handle_at(box, shown, px, py);
    if (shown == Mode::turn && within_grip(pixel_of(turn_centre), px, py)) {
        grip = Grip::centre;
        grip_start = turn_centre;
    } else if (handle >= 0) {
        grip = shown == Mode::scale ? Grip::scale : Grip::turn;
        grip_handle = handle;
        grip_start = box_handle_point(box, handle);
    } else {
        return false;
    }
    drag_box = box;
    press_point = {wx, wy};
    return true;
}

bool handles_held()
{
    return grip != Grip::none;
}

void handles_drag_to(double wx, double wy, GdkModifierType state)
{
    switch (grip) {
    case Grip::none:
        return;
    case Grip::scale:
        scale_to(dragged_point(wx, wy), state);
        break;
    case Grip::turn:
        turn_to({wx, wy}, state);
        break;
    case Grip::centre:
        turn_centre = dragged_point(wx, wy);
        redraw_motion(DRAG_CHANGES_NOTHING);
        return;
    }
    redraw_motion(DRAG_RESHAPES_PICKED);
}

void handles_release()
{
    grip = Grip::none;
}

void handles_cancel()
{
    if (grip == Grip::centre)
        turn_centre = grip_start;
    else if (grip != Grip::none)
        edit_cancel_drag();
    grip = Grip::none;
}

void handles_switch_mode()
{
    Bounds box = picked_box(elems);
    if (box.empty())
        return;
    bool to_turn = current_mode() == Mode::scale;
    mode = to_turn ? Mode::turn : Mode::scale;
    mode_picks = current_picks();
    if (to_turn)
        turn_centre = box_centre(box);
}
