/*
 * The signal handlers.  The canvas handlers keep the back buffer and the
 * window in step and turn mouse input into elements; the tool buttons pick
 * the current tool; the commands and style controls act on the picked
 * elements.  Every handler that changes the drawing, the picks, a style or
 * the view ends with redraw(), which repaints the whole picture; a drag's
 * motions redraw through the cached layers of the layers module instead.
 *
 * A click takes effect at the release of the left button; start reading at
 * canvas_mouse_up().
 */
#include "window/callbacks.h"

#include <cassert>
#include <gdk/gdkkeysyms.h>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "model/CElem.h"
#include "model/CElemText.h"
#include "window/about.h"
#include "files/document.h"
#include "window/edit.h"
#include "window/interface.h"
#include "picture/layers.h"
#include "main.h"
#include "window/navigation.h"
#include "picture/paint.h"
#include "window/status.h"
#include "window/textedit.h"

double lx = -1.0, ly = -1.0; /* world anchor of a Select or Move drag */
int clicked_points = 0;      /* left releases for the element under construction */
int left_mouse_hold = 0;     /* 1 from a left press on the canvas to its release */
bool drag_anchored = false;  /* a Select or Move press set lx, ly; see callbacks.h */

enum {
    TOOL_SELECT = 0,
    TOOL_LINE = 1,
    TOOL_MULTILINE = 2,
    TOOL_TRIANGLE = 3,
    TOOL_RECTANGLE = 4,
    TOOL_ELLIPSE = 5,
    TOOL_TEXT = 6,
    TOOL_POLYGON = 7,
    TOOL_MOVE = 10
};

/* Squared world distances: a release closer than 3 units to its press is a
 * click, and a click picks what has a pick point closer than 10 units. */
static const double CLICK_BOUND = 9.0;
static const double PICK_TOLERANCE = 100.0;

/* ---- redraw cycle ---- */

void redraw_elements()
{
    CElem::drawElems(elems);
}

static bool is_construction_tool(int tool);

/* What a drag under the tool changes, so that a redraw keeps what lies below it. */
static DragChange anticipated_drag(int tool)
{
    if (is_construction_tool(tool))
        return clicked_points > 0 ? DRAG_CHANGES_LAST : DRAG_CHANGES_NOTHING;
    return tool == TOOL_MOVE ? DRAG_CHANGES_PICKED : DRAG_CHANGES_NOTHING;
}

static void show_style_of_picks();

static void redraw_before_drag(DragChange next)
{
    draw_picture(next); /* also ends the drag's cached layers */
    text_edit_draw_caret();
    repaint();
    status_refresh();
    show_style_of_picks();
}

void redraw()
{
    redraw_before_drag(anticipated_drag(pointer));
}

/* After a command that may have changed the drawing's extent: the scroll bars reach all of it. */
static void redraw_after_drawing_change()
{
    navigation_update_range();
    redraw();
}

gboolean canvas_configure(GtkWidget *widget, GdkEventConfigure *, gpointer)
{
    if (bbuf != nullptr)
        g_object_unref(bbuf);
    /* The allocation, not the event, gives the size; a pixmap needs at least 1 x 1. */
    int width = MAX(widget->allocation.width, 1);
    int height = MAX(widget->allocation.height, 1);
    bbuf = gdk_pixmap_new(widget->window, width, height, -1);
    can_width = width;
    can_height = height;
    navigation_canvas_resized();
    redraw();
    return TRUE;
}

gboolean canvas_expose(GtkWidget *widget, GdkEventExpose *event, gpointer)
{
    if (bbuf == nullptr)
        return FALSE;
    const GdkRectangle &area = event->area;
    gdk_draw_drawable(widget->window, widget->style->fg_gc[GTK_WIDGET_STATE(widget)], bbuf, area.x,
                      area.y, area.x, area.y, area.width, area.height);
    return FALSE; /* further handlers may run */
}

/* ---- tools ---- */

static bool is_construction_tool(int tool)
{
    return tool != TOOL_SELECT && tool != TOOL_MOVE;
}

bool construction_in_progress()
{
    return is_construction_tool(pointer) && clicked_points > 0;
}

/* What the Undo menu item says for each tool's element. */
static const char *const drawing_labels[TOOL_COUNT] = {
    nullptr, "Draw Line",    "Draw Multiline", "Draw Triangle", "Draw Rectangle", "Draw Ellipse",
    nullptr, "Draw Polygon", nullptr,          nullptr,         nullptr};

static void element_finished()
{
    if (drawing_labels[pointer] != nullptr)
        edit_element_finished(drawing_labels[pointer]);
}

/* The last element: while clicked_points is above 0 under a construction
 * tool, the element under construction. */
static CElem *last_element()
{
    assert(!elems.empty());
    return elems.back();
}

static void discard_last_element()
{
    delete last_element();
    elems.pop_back();
}

/* True when every point of the element lies on its first one. */
static bool all_points_coincide(const CElem *elem)
{
    for (const tPointNode *node = elem->points; node != nullptr; node = node->next)
        if (node->x != elem->points->x || node->y != elem->points->y)
            return false;
    return true;
}

/* The element under construction is complete.  One whose points all coincide (a
 * double click) would show nothing but its handle, so it goes, and no step is recorded. */
static void complete_element()
{
    if (all_points_coincide(last_element()))
        discard_last_element();
    else
        element_finished();
}

void check_elem_completion()
{
    text_edit_end();
    if (clicked_points > 0 && clicked_points < min_points[pointer])
        discard_last_element();
    /* Open-ended elements keep their clicked points; point 0 only followed the pointer. */
    if ((pointer == TOOL_MULTILINE || pointer == TOOL_POLYGON) &&
        clicked_points >= min_points[pointer]) {
        last_element()->delPoint(0);
        complete_element();
    }
    clicked_points = 0;
}

void tool_toggled(GtkToolButton *, gpointer data)
{
    int chosen = GPOINTER_TO_INT(data);
    check_elem_completion();
    redraw_before_drag(anticipated_drag(chosen)); /* the next drag is the chosen tool's */
    pointer = chosen;
    drag_anchored = false;
    for (int tool = 0; tool < TOOL_COUNT; tool++) {
        if (togbut[tool] == nullptr)
            continue; /* tools 8 and 9 have no button */
        /* Setting the state emits "clicked"; blocked, it cannot re-enter here. */
        g_signal_handler_block(togbut[tool], toghandlers[tool]);
        gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(togbut[tool]), tool == pointer);
        g_signal_handler_unblock(togbut[tool], toghandlers[tool]);
    }
    clicked_points = 0;
    navigation_update_range(); /* an unfinished element may be gone */
    status_refresh();
}

void unselect_all()
{
    for (CElem *elem : elems)
        elem->selected = 0;
}

/* ---- canvas pointer interaction ---- */

/* The style controls as a left release reads them. */
struct CurrentStyle {
    GdkColor fg, bg;
    int filled;
    int width; /* world units */
    int dashed;
    int whole;
};

static int toggle_state(GtkWidget *toggle)
{
    return gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(toggle)) ? 1 : 0;
}

static CurrentStyle read_current_style()
{
    CurrentStyle style;
    gtk_color_button_get_color(GTK_COLOR_BUTTON(pick_color_fg), &style.fg);
    gtk_color_button_get_color(GTK_COLOR_BUTTON(pick_color_bg), &style.bg);
    style.filled = toggle_state(toolbutton_filled);
    style.width = (int)gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin_width));
    style.dashed = toggle_state(toolbutton_dashed);
    style.whole = toggle_state(toolbutton_whole);
    return style;
}

static tColor to_color(const GdkColor &color)
{
    return {color.red, color.green, color.blue};
}

/* The world point of a button event; the pixel position is truncated toward zero. */
static void event_world_point(const GdkEventButton *event, double *wx, double *wy)
{
    picture_to_world((int)event->x, (int)event->y, wx, wy);
}

static void snap_if_on(double *wx, double *wy)
{
    if (snap_to_grid)
        snapToGrid(*wx, *wy, wx, wy);
}

/* Un-picks the drawing, styles the new element, gives it `count` points at
 * (wx, wy) and appends it: it is the element under construction from now on. */
static void start_element(CElem *elem, const CurrentStyle &style, int count, double wx, double wy)
{
    edit_construction_started();
    unselect_all();
    elem->fg = to_color(style.fg);
    elem->width = style.width;
    elem->solid = style.dashed ? 0 : 1;
    if (elem->kind != CElem::KIND_LINES) {
        elem->bg = to_color(style.bg);
        elem->filled = (uint8_t)style.filled;
    }
    elem->selected = 1;
    for (int i = 0; i < count; i++)
        elem->addPoint(0, wx, wy);
    elems.push_back(elem);
}

/* A new element, or the end of the program when it could not be allocated;
 * `line` names the creation in the report. */
static CElem *allocated(CElem *elem, int line)
{
    if (elem == nullptr)
        error(2, "callbacks", line);
    return elem;
}

/* Places the rectangle's corners from its first click (point 3) and the
 * opposite corner (wx, wy).  False when the element has no point 3. */
static bool spread_rectangle(double wx, double wy)
{
    CElem *rect = last_element();
    double x0, y0;
    if (!rect->getPoint(3, &x0, &y0))
        return false;
    rect->movePoint(2, wx, y0);
    rect->movePoint(1, wx, wy);
    rect->movePoint(0, x0, wy);
    return true;
}

/* Fixes the floating point 0 at the click and, for open-ended tools, adds the next one. */
static void place_point(double wx, double wy, bool add_floating_point)
{
    CElem *elem = last_element();
    elem->movePoint(0, wx, wy);
    if (add_floating_point)
        elem->addPoint(0, wx, wy);
}

/* A click of a construction tool; c is the click count after this click. */
static void construction_click(int c, const CurrentStyle &style, double wx, double wy)
{
    switch (pointer) {
    case TOOL_LINE:
        clicked_points = c % 2;
        if (clicked_points == 1)
            start_element(allocated(new (std::nothrow) CElemLines(0), 291), style, 2, wx, wy);
        place_point(wx, wy, false);
        if (clicked_points == 0)
            complete_element();
        break;
    case TOOL_MULTILINE:
        if (c == 1)
            start_element(allocated(new (std::nothrow) CElemLines(0), 311), style, 1, wx, wy);
        place_point(wx, wy, true);
        break;
    case TOOL_TRIANGLE:
        clicked_points = c % 3;
        if (clicked_points == 1)
            start_element(allocated(new (std::nothrow) CElemPolygon(0), 332), style, 2, wx, wy);
        place_point(wx, wy, clicked_points == 2);
        if (clicked_points == 0)
            complete_element();
        break;
    case TOOL_RECTANGLE:
        clicked_points = c % 2;
        if (clicked_points == 1) {
            start_element(allocated(new (std::nothrow) CElemPolygon(0), 360), style, 4, wx, wy);
        } else if (!spread_rectangle(wx, wy)) {
            clicked_points = 0;
            discard_last_element();
        } else {
            complete_element();
        }
        break;
    case TOOL_ELLIPSE:
        clicked_points = c % 2;
        if (clicked_points == 1)
            start_element(allocated(new (std::nothrow) CElemEllipse(), 397), style, 2, wx, wy);
        else {
            last_element()->movePoint(1, wx, wy);
            complete_element();
        }
        break;
    case TOOL_POLYGON:
        if (c == 1)
            start_element(allocated(new (std::nothrow) CElemPolygon(0), 425), style, 1, wx, wy);
        place_point(wx, wy, true);
        break;
    default:
        break; /* tools without a button do nothing */
    }
}

/* The font button's choice, for a new text or to restyle the picked ones. */
static const char *current_font()
{
    return gtk_font_button_get_font_name(GTK_FONT_BUTTON(pick_font));
}

/*
 * A Text release: on the text being edited it moves the caret; elsewhere it
 * ends that editing and edits the text under the pointer (raw_x, raw_y), or
 * else a new one whose top-left corner is the snapped point (wx, wy).
 */
static void text_click(const CurrentStyle &style, double raw_x, double raw_y, double wx, double wy)
{
    CElemText *text = text_at(raw_x, raw_y);
    if (text == nullptr || text != text_edit_target())
        text_edit_end();
    bool is_new = text == nullptr;
    if (is_new) {
        text = static_cast<CElemText *>(allocated(new (std::nothrow) CElemText(wx, wy), 470));
        text->setFontFromString(current_font());
        start_element(text, style, 0, wx, wy);
    } else {
        unselect_all();
        text->selected = 1;
    }
    text_edit_begin(text, text->indexAt({raw_x, raw_y}), is_new);
}

/* Unpicks the element near (wx, wy) with its group when every element near it is
 * picked already; false, with nothing changed, otherwise. */
static bool unpick_near(double wx, double wy)
{
    std::vector<CElem *> near;
    for (CElem *elem : elems)
        if (elem->visible && elem->distance({wx, wy}) < PICK_TOLERANCE)
            near.push_back(elem);
    if (near.empty())
        return false;
    for (const CElem *elem : near)
        if (!elem->selected)
            return false;
    for (const CElem *hit : near)
        for (CElem *elem : elems)
            if (elem == hit || (hit->group != 0 && elem->group == hit->group))
                elem->selected = 0;
    return true;
}

/* A Select release: a click picks near the point, a drag picks by rectangle; with
 * Shift, a click on what is picked unpicks it.  The Select tool never snaps. */
static void select_release(GdkEventButton *event, const CurrentStyle &style)
{
    if (!drag_anchored)
        return; /* the press belonged to another tool */
    GdkModifierType state;
    gdk_window_get_pointer(event->window, nullptr, nullptr, &state);
    bool shift = (state & GDK_SHIFT_MASK) != 0;
    double wx, wy;
    event_world_point(event, &wx, &wy);
    double d = (wx - lx) * (wx - lx) + (wy - ly) * (wy - ly);
    if (d < CLICK_BOUND) {
        if (!shift || !unpick_near(wx, wy))
            CElem::selectElems(elems, wx, wy, shift, PICK_TOLERANCE);
    } else
        CElem::selectElemsInside(elems, lx, ly, wx, wy, shift, style.whole != 0);
    lx = ly = -1.0;
}

/* The picked elements follow the pointer's world point, snapped, from the drag's anchor. */
static void drag_picked(double wx, double wy)
{
    snap_if_on(&wx, &wy);
    edit_drag_picked(wx - lx, wy - ly);
    lx = wx;
    ly = wy;
    redraw_drag_motion(DRAG_CHANGES_PICKED, nullptr, 0);
}

/* ---- the Move drag: scrolling past the canvas edge, and cancelling ---- */

/* While the pointer is outside the canvas during a Move drag, the view scrolls
 * towards it by a step a tick, and the elements follow the pointer. */
static const guint EDGE_SCROLL_INTERVAL = 50; /* milliseconds */
static const int EDGE_SCROLL_STEP = 16;       /* canvas pixels */

static guint edge_scroll_timer = 0;
static bool keyboard_held = false; /* by the Move drag */

static bool move_drag_in_progress()
{
    return pointer == TOOL_MOVE && drag_anchored && left_mouse_hold == 1;
}

/* -1, 0 or 1: where the position lies against a canvas side of `size` pixels. */
static int beyond_edge(int position, int size)
{
    return position < 0 ? -1 : position >= size ? 1 : 0;
}

static void stop_edge_scroll()
{
    if (edge_scroll_timer != 0)
        g_source_remove(edge_scroll_timer);
    edge_scroll_timer = 0;
}

static gboolean edge_scroll_tick(gpointer)
{
    int px, py;
    GdkModifierType state;
    gdk_window_get_pointer(canvas->window, &px, &py, &state);
    int dx = beyond_edge(px, can_width), dy = beyond_edge(py, can_height);
    /* The release stops the timer; a release that never came (a lost grab) does too. */
    if ((dx == 0 && dy == 0) || !(state & GDK_BUTTON1_MASK) || !move_drag_in_progress()) {
        edge_scroll_timer = 0;
        return FALSE;
    }
    navigation_scroll_pixels(dx * EDGE_SCROLL_STEP, dy * EDGE_SCROLL_STEP);
    double wx, wy;
    picture_to_world(px, py, &wx, &wy);
    drag_picked(wx, wy);
    status_show_pointer(wx, wy);
    return TRUE;
}

/* The ticks go on while the pointer stays outside the canvas; the first one finds out. */
static void start_edge_scroll()
{
    if (edge_scroll_timer == 0)
        edge_scroll_timer = g_timeout_add(EDGE_SCROLL_INTERVAL, edge_scroll_tick, nullptr);
}

static void scroll_when_outside(int px, int py)
{
    if (beyond_edge(px, can_width) != 0 || beyond_edge(py, can_height) != 0)
        start_edge_scroll();
}

/* The toolkit gives the motion over the window's other parts to those parts, not to
 * the canvas, so the pointer leaving the canvas is what starts the scrolling there. */
gboolean canvas_pointer_left(GtkWidget *, GdkEventCrossing *, gpointer)
{
    if (move_drag_in_progress())
        start_edge_scroll();
    return FALSE;
}

/* A Move drag holds the keyboard until the release, so that Escape reaches the
 * canvas wherever the pointer is. */
static void hold_keyboard(guint32 time)
{
    keyboard_held = gdk_keyboard_grab(canvas->window, FALSE, time) == GDK_GRAB_SUCCESS;
}

/* At the left release: the drag's scrolling stops and the keyboard is let go. */
static void end_drag_hold(guint32 time)
{
    stop_edge_scroll();
    if (keyboard_held)
        gdk_keyboard_ungrab(time);
    keyboard_held = false;
}

/* Escape or the right button during a Move drag: the elements go back where the drag
 * found them, and the rest of the drag moves nothing. */
static void cancel_move_drag()
{
    stop_edge_scroll();
    edit_cancel_drag();
    drag_anchored = false;
}

/*
 * Work on the canvas gives it the keyboard back, so that Delete acts on the
 * drawing again.  Text typed into the width field is committed first, as
 * when the field loses the focus, so that the next element gets the width the
 * field shows.
 */
static void take_keyboard_focus(GtkWidget *widget)
{
    gtk_widget_grab_focus(widget);
    gtk_spin_button_update(GTK_SPIN_BUTTON(spin_width));
}

gboolean canvas_mouse_down(GtkWidget *widget, GdkEventButton *event, gpointer)
{
    take_keyboard_focus(widget);
    if (event->button != 1)
        return FALSE;
    gtk_widget_grab_focus(canvas); /* keys go to the canvas, also from the width field */
    left_mouse_hold = 1;
    if (pointer == TOOL_SELECT) {
        event_world_point(event, &lx, &ly);
        drag_anchored = true;
    } else if (pointer == TOOL_MOVE) {
        event_world_point(event, &lx, &ly);
        snap_if_on(&lx, &ly);
        drag_anchored = true;
        hold_keyboard(event->time);
    }
    return TRUE;
}

gboolean canvas_mouse_up(GtkWidget *, GdkEventButton *event, gpointer)
{
    if (event->button == 3) {
        if (move_drag_in_progress())
            cancel_move_drag();
        check_elem_completion();
        navigation_update_range();
        redraw();
        return TRUE;
    }
    if (event->button != 1)
        return FALSE;
    left_mouse_hold = 0;
    end_drag_hold(event->time);
    edit_end_drag();
    double raw_x, raw_y; /* the text tool places its caret where the click was, unsnapped */
    event_world_point(event, &raw_x, &raw_y);
    double wx = raw_x, wy = raw_y;
    snap_if_on(&wx, &wy);
    int c = ++clicked_points;
    CurrentStyle style = read_current_style();
    if (pointer == TOOL_SELECT) {
        select_release(event, style);
    } else if (pointer == TOOL_MOVE) {
        lx = ly = -1.0;
    } else if (pointer == TOOL_TEXT) {
        clicked_points = 0; /* a text is never under construction: it is edited */
        text_click(style, raw_x, raw_y, wx, wy);
    } else {
        construction_click(c, style, wx, wy);
    }
    drag_anchored = false;
    navigation_update_range();
    redraw();
    return TRUE;
}

/* Motion under a construction tool: the free point or corners follow the
 * snapped pointer.  FALSE for a rectangle that lost its corners. */
static gboolean follow_pointer(double wx, double wy)
{
    snap_if_on(&wx, &wy);
    if (clicked_points == 0)
        return TRUE;
    if (pointer == TOOL_ELLIPSE) {
        last_element()->movePoint(1, wx, wy);
    } else if (pointer == TOOL_RECTANGLE) {
        if (!spread_rectangle(wx, wy))
            return FALSE;
    } else {
        last_element()->movePoint(0, wx, wy);
    }
    redraw_drag_motion(DRAG_CHANGES_LAST, nullptr, 0);
    return TRUE;
}

/* The dashed rectangle from the press point to the pointer, over the picture. */
static void draw_selection_rectangle(double wx, double wy)
{
    const CElem::tPoint corners[4] = {{lx, ly}, {wx, ly}, {wx, wy}, {lx, wy}};
    draw_polygon(corners, 4, 0, 0, 0, 15000, 15000, 15000, 1, 0, 0);
}

/* The status bar shows the point a click would place. */
static void show_pointer_position(double wx, double wy)
{
    if (is_construction_tool(pointer))
        snap_if_on(&wx, &wy);
    status_show_pointer(wx, wy);
}

gboolean canvas_mouse_move(GtkWidget *, GdkEventMotion *event, gpointer)
{
    /* Asking for the pointer is what lets the next motion hint through. */
    int px, py;
    GdkModifierType state;
    gdk_window_get_pointer(event->window, &px, &py, &state);
    double wx, wy;
    picture_to_world(px, py, &wx, &wy);
    bool button1 = (state & GDK_BUTTON1_MASK) != 0;
    show_pointer_position(wx, wy);

    if (is_construction_tool(pointer))
        return follow_pointer(wx, wy);
    if (!drag_anchored)
        return TRUE; /* a drag that began under another tool */
    if (pointer == TOOL_SELECT && button1 && left_mouse_hold == 1) {
        const CElem::tPoint band[2] = {{lx, ly}, {wx, wy}};
        redraw_drag_motion(DRAG_CHANGES_NOTHING, band, 2);
        draw_selection_rectangle(wx, wy);
    } else if (pointer == TOOL_MOVE && button1) {
        drag_picked(wx, wy);
        scroll_when_outside(px, py);
    }
    return TRUE;
}

/* ---- commands ---- */

void menu_new_clicked(GtkWidget *, gpointer)
{
    check_elem_completion();
    edit_new();
    clicked_points = 0;
    navigation_update_range();
    redraw();
}

void menu_delete_clicked(GtkWidget *, gpointer)
{
    check_elem_completion();
    tool_toggled(nullptr, GINT_TO_POINTER(TOOL_SELECT));
    edit_delete_picked();
    redraw_after_drawing_change();
}

/* Undo and redo first end a construction, as another tool would. */
void menu_undo_clicked(GtkWidget *, gpointer)
{
    check_elem_completion();
    edit_undo();
    redraw_after_drawing_change();
}

void menu_redo_clicked(GtkWidget *, gpointer)
{
    check_elem_completion();
    edit_redo();
    redraw_after_drawing_change();
}

void menu_copy_clicked(GtkWidget *, gpointer)
{
    check_elem_completion();
    edit_copy();
    redraw();
}

void menu_cut_clicked(GtkWidget *, gpointer)
{
    check_elem_completion();
    edit_cut();
    redraw_after_drawing_change();
}

void menu_paste_clicked(GtkWidget *, gpointer)
{
    /* Into a text being edited, a paste brings the clipboard's text, as typing would. */
    if (text_edit_active()) {
        edit_paste_into_text();
        redraw();
        return;
    }
    check_elem_completion();
    std::vector<CElem *> incoming = edit_read_clipboard();
    /* Events handled while the clipboard was read may have begun an element. */
    check_elem_completion();
    edit_paste(incoming);
    redraw_after_drawing_change();
}

void menu_duplicate_clicked(GtkWidget *, gpointer)
{
    check_elem_completion();
    edit_duplicate();
    redraw_after_drawing_change();
}

void menu_select_all_clicked(GtkWidget *, gpointer)
{
    check_elem_completion();
    edit_select_all();
    redraw();
}

void menu_stack_clicked(GtkWidget *, gpointer data)
{
    check_elem_completion();
    edit_restack(GPOINTER_TO_INT(data));
    redraw();
}

void menu_quit_clicked(GtkWidget *, gpointer)
{
    /* The window can also be destroyed when no main loop runs (at exit, in tests). */
    if (gtk_main_level() > 0)
        gtk_main_quit();
}

/* What would be saved is the finished element, and the picture shows it while the
 * question is asked (and after a Cancel). */
static void finish_construction_before_asking()
{
    check_elem_completion();
    redraw();
}

/* Ctrl+Q and File > Quit: the question about unsaved changes comes first. */
void menu_quit_activate(GtkWidget *, gpointer)
{
    finish_construction_before_asking();
    if (document_confirm_close())
        menu_quit_clicked(nullptr, nullptr);
}

/* The window manager's close button; TRUE keeps the window. */
gboolean main_window_delete(GtkWidget *, GdkEvent *, gpointer)
{
    finish_construction_before_asking();
    return document_confirm_close() ? FALSE : TRUE;
}

/* File > New and the toolbar's New: a new untitled drawing once the old one may go. */
void menu_file_new(GtkWidget *, gpointer)
{
    finish_construction_before_asking();
    if (!document_confirm_close())
        return;
    menu_new_clicked(nullptr, nullptr);
    document_start_untitled();
}

void menu_file_open(GtkWidget *, gpointer)
{
    check_elem_completion();
    document_open();
    redraw_after_drawing_change();
}

void menu_file_save(GtkWidget *, gpointer data)
{
    check_elem_completion();
    if (GPOINTER_TO_INT(data) == 0)
        document_save();
    else
        document_save_as();
    redraw();
}

void menu_file_export(GtkWidget *, gpointer)
{
    check_elem_completion();
    document_export();
    redraw();
}

void menu_about_clicked(GtkWidget *, gpointer)
{
    about_show(gtk_widget_get_toplevel(canvas));
}

/* Restyles the picked texts; the next texts take the font when they are made. */
void tool_font_set(GtkFontButton *, gpointer)
{
    edit_begin_picked_change("Font");
    for (CElem *elem : elems)
        if (elem->selected && elem->kind == CElem::KIND_TEXT)
            static_cast<CElemText *>(elem)->setFontFromString(current_font());
    edit_end_picked_change();
    redraw();
}

void tool_grid_toggled(GtkToggleToolButton *button, gpointer)
{
    snap_to_grid = gtk_toggle_tool_button_get_active(button) ? 1 : 0;
}

void tool_group_clicked(GtkWidget *, gpointer data)
{
    bool group = GPOINTER_TO_INT(data) == 0;
    edit_begin_picked_change(group ? "Group" : "Ungroup");
    if (group)
        CElem::groupElems(elems);
    else
        CElem::ungroupElems(elems);
    edit_end_picked_change();
    redraw();
}

/* The zoom after one step of the zoom controls; any other value keeps it. */
static double zoom_after(int step)
{
    switch (step) {
    case ZOOM_RESET:
        return 1.0;
    case ZOOM_OUT:
        return zoom / 2;
    case ZOOM_IN:
        return zoom * 2;
    default:
        return zoom;
    }
}

/* The zoom controls keep the centre of the view where it is. */
void zoom_clicked(GtkWidget *, gpointer data)
{
    navigation_zoom_centred(zoom_after(GPOINTER_TO_INT(data)));
    redraw();
}

void zoom_fit_clicked(GtkWidget *, gpointer)
{
    navigation_zoom_to_fit();
    redraw();
}

/* ---- style controls: each restyles every picked element ---- */

static bool operator==(const tColor &a, const tColor &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

/* One value that several elements may agree on: empty when none gave one or two differ. */
template <typename T> class Agreement
{
  public:
    void take(const T &value)
    {
        if (!seen_)
            value_ = value;
        else if (!(value_ == value))
            agreed_ = false;
        seen_ = true;
    }
    std::optional<T> agreed() const
    {
        return seen_ && agreed_ ? std::optional<T>(value_) : std::nullopt;
    }

  private:
    T value_{};
    bool seen_ = false, agreed_ = true;
};

static std::optional<GdkColor> to_gdk(const std::optional<tColor> &colour)
{
    if (!colour)
        return std::nullopt;
    return GdkColor{0, colour->red, colour->green, colour->blue};
}

/* A text's font as the font button names it, whose size stands for world units. */
static std::string font_button_name(const CElemText &text)
{
    PangoFontDescription *font = pango_font_description_from_string(text.fontString().c_str());
    pango_font_description_set_size(font, pango_font_description_get_size(font));
    char *name = pango_font_description_to_string(font);
    std::string result = name;
    g_free(name);
    pango_font_description_free(font);
    return result;
}

/* A picked text, compared with another by its font alone, without building names. */
struct FontOf {
    const CElemText *text = nullptr;
    bool operator==(const FontOf &other) const
    {
        return text->family() == other.text->family() && text->size() == other.text->size() &&
               text->weight() == other.text->weight() && text->style() == other.text->style();
    }
};

/* Each part of the style comes from the picked elements that show it: a polyline has
 * no fill, a text no outline width or dashes, and only a text has a font. */
static ShownStyle style_of_picks()
{
    Agreement<tColor> outline, fill;
    Agreement<bool> filled, dashed;
    Agreement<int> width;
    Agreement<FontOf> font;
    for (const CElem *elem : elems) {
        if (!elem->selected)
            continue;
        outline.take(elem->fg);
        if (elem->kind != CElem::KIND_LINES) {
            fill.take(elem->bg);
            filled.take(elem->filled != 0);
        }
        if (elem->kind == CElem::KIND_TEXT) {
            font.take({static_cast<const CElemText *>(elem)});
        } else {
            dashed.take(elem->solid == 0);
            width.take(elem->width);
        }
    }
    std::optional<FontOf> shared_font = font.agreed();
    std::optional<std::string> font_name;
    if (shared_font)
        font_name = font_button_name(*shared_font->text);
    return {to_gdk(outline.agreed()), to_gdk(fill.agreed()), filled.agreed(),
            dashed.agreed(),          width.agreed(),        font_name};
}

/* The controls show the style the picks agree on, so that a click on one applies
 * what it shows; where they differ, or nothing is picked, a control keeps its value. */
static void show_style_of_picks()
{
    if (pick_color_fg != nullptr) /* null until the window is built */
        show_style_in_controls(style_of_picks());
}

void tool_color_set(GtkColorButton *, gpointer data)
{
    bool foreground = GPOINTER_TO_INT(data) == 0;
    GdkColor color;
    gtk_color_button_get_color(GTK_COLOR_BUTTON(foreground ? pick_color_fg : pick_color_bg),
                               &color);
    edit_begin_picked_change(foreground ? "Outline Colour" : "Fill Colour");
    for (CElem *elem : elems) {
        if (!elem->selected)
            continue;
        if (foreground)
            elem->fg = to_color(color);
        else
            elem->bg = to_color(color);
    }
    edit_end_picked_change();
    redraw();
}

void toggle_filled(int flag)
{
    edit_begin_picked_change("Fill");
    for (CElem *elem : elems)
        if (elem->selected)
            elem->filled = flag ? 1 : 0;
    edit_end_picked_change();
    redraw();
}

/* The active toggle means dashed; the element stores whether it is solid. */
void toggle_dashed(int flag)
{
    edit_begin_picked_change("Dash");
    for (CElem *elem : elems)
        if (elem->selected)
            elem->solid = flag ? 0 : 1;
    edit_end_picked_change();
    redraw();
}

void spin_width_change(GtkSpinButton *button, gpointer)
{
    int width = (int)gtk_spin_button_get_value(button);
    /* The steps of one spin or one typed number merge into one. */
    edit_begin_picked_change("Width", true);
    for (CElem *elem : elems)
        if (elem->selected)
            elem->width = width;
    edit_end_picked_change();
    redraw();
}

/* Return in the width field: the field has taken its value, and the keys go back to the
 * canvas, so that the next tool key works. */
void spin_width_activate(GtkEntry *, gpointer)
{
    gtk_widget_grab_focus(canvas);
}

/*
 * Scroll bar positions are world coordinates of the view origin.  The
 * toolkit hands over unclamped values (a page step near the end goes past
 * it) and clamps the bar itself, so the view is clamped the same way to keep
 * both in agreement.
 */
gboolean scroll_change(GtkRange *range, GtkScrollType, gdouble value, gpointer data)
{
    GtkAdjustment *adjustment = gtk_range_get_adjustment(range);
    value = CLAMP(value, adjustment->lower, adjustment->upper - adjustment->page_size);
    scroll[GPOINTER_TO_INT(data) == 0 ? 0 : 1] = value;
    redraw();
    return FALSE; /* the scroll bar's own handling moves the bar */
}

/* After the bar has moved: its range follows the new view. */
void scroll_settled(GtkAdjustment *, gpointer)
{
    navigation_update_range();
}

gboolean canvas_scroll(GtkWidget *, GdkEventScroll *event, gpointer)
{
    int px = (int)event->x, py = (int)event->y;
    navigation_wheel(event->direction, event->state, px, py);
    double wx, wy;
    picture_to_world(px, py, &wx, &wy);
    show_pointer_position(wx, wy); /* the view moved under the pointer */
    redraw();
    return TRUE;
}

/* Offers the key to the text being edited and shows what it did. */
static gboolean edit_text_by_key(GdkEventKey *event)
{
    if (!text_edit_key(event))
        return FALSE;
    redraw();
    return TRUE;
}

/* The tool chosen by a plain key, or -1. */
static int tool_of_key(guint keyval)
{
    static const struct {
        guint keyval;
        int tool;
    } tool_keys[] = {
        {GDK_s, TOOL_SELECT},    {GDK_m, TOOL_MOVE},     {GDK_l, TOOL_LINE},
        {GDK_u, TOOL_MULTILINE}, {GDK_t, TOOL_TRIANGLE}, {GDK_r, TOOL_RECTANGLE},
        {GDK_e, TOOL_ELLIPSE},   {GDK_x, TOOL_TEXT},     {GDK_p, TOOL_POLYGON},
    };
    for (const auto &key : tool_keys)
        if (key.keyval == gdk_keyval_to_lower(keyval))
            return key.tool;
    return -1;
}

/* The zoom step of a plain key, as the zoom buttons make it, or -1. */
static int zoom_step_of_key(guint keyval)
{
    switch (keyval) {
    case GDK_plus:
    case GDK_equal:
    case GDK_KP_Add:
        return ZOOM_IN;
    case GDK_minus:
    case GDK_KP_Subtract:
        return ZOOM_OUT;
    case GDK_1:
        return ZOOM_RESET;
    default:
        return -1;
    }
}

/* A zoom key acts as a click on its zoom button, within the same limits. */
static gboolean zoom_key_press(const GdkEventKey *event)
{
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return FALSE;
    int step = zoom_step_of_key(event->keyval);
    if (step < 0)
        return FALSE;
    zoom_clicked(nullptr, GINT_TO_POINTER(step));
    return TRUE;
}

/* A tool key acts as a click on the tool's button. */
static gboolean tool_key_press(const GdkEventKey *event)
{
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return FALSE;
    int tool = tool_of_key(event->keyval);
    if (tool < 0)
        return FALSE;
    tool_toggled(GTK_TOOL_BUTTON(togbut[tool]), GINT_TO_POINTER(tool));
    return TRUE;
}

/*
 * The window's accelerators are tried before the focused widget, so Delete
 * in the line-width field would delete the picked elements instead of a
 * character.  A focused text field gets its keys first; what it leaves
 * goes on to the accelerators as usual.  So does a text being edited on the
 * canvas: it takes every key but the shortcuts.
 */
gboolean main_window_key_press(GtkWidget *window, GdkEventKey *event, gpointer)
{
    GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(window));
    if (focus != nullptr && GTK_IS_EDITABLE(focus))
        return gtk_window_propagate_key_event(GTK_WINDOW(window), event);
    if (text_edit_active())
        return edit_text_by_key(event);
    return FALSE;
}

/* ---- keys on the canvas ---- */

/* Escape cancels a Move drag, drops the element under construction, or else every pick. */
static void escape_pressed()
{
    if (move_drag_in_progress())
        cancel_move_drag();
    else if (construction_in_progress())
        discard_last_element();
    else
        unselect_all();
    clicked_points = 0;
}

/* Return ends a polyline or polygon as the right button does. */
static void return_pressed()
{
    if (pointer == TOOL_MULTILINE || pointer == TOOL_POLYGON)
        check_elem_completion();
}

static bool arrow_direction(guint keyval, int *dx, int *dy)
{
    *dx = keyval == GDK_Left ? -1 : keyval == GDK_Right ? 1 : 0;
    *dy = keyval == GDK_Up ? -1 : keyval == GDK_Down ? 1 : 0;
    return *dx != 0 || *dy != 0;
}

/*
 * Keys on the canvas.  Space has no meaning there; it is taken so that it can
 * never reach a button.  TRUE when a key was used.
 */
gboolean canvas_key_press(GtkWidget *, GdkEventKey *event, gpointer)
{
    /* While a text is being edited, the text editor takes the key. */
    if (text_edit_active())
        return edit_text_by_key(event);
    int dx, dy;
    if (event->keyval == GDK_space || tool_key_press(event) || zoom_key_press(event))
        return TRUE;
    if (event->keyval == GDK_Escape) {
        escape_pressed();
    } else if (event->keyval == GDK_Return || event->keyval == GDK_KP_Enter) {
        return_pressed();
    } else if (arrow_direction(event->keyval, &dx, &dy)) {
        check_elem_completion();
        edit_nudge(dx, dy, (event->state & GDK_SHIFT_MASK) != 0);
    } else {
        return FALSE;
    }
    redraw_after_drawing_change();
    return TRUE;
}
