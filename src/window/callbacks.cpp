/*
 * The signal handlers.  The canvas handlers keep the back buffer and the
 * window in step and hand the pointer and the keys to the current tool's
 * entry in the tool table (window/tools); the tool buttons pick the current
 * tool; the commands and style controls act on the picked elements.  Every
 * handler that changes the drawing, the picks, a style or the view ends with
 * redraw(), which repaints the whole picture; a drag's motions redraw
 * through the cached layers of the layers module instead.
 *
 * A click takes effect at the release of the left button; start reading at
 * canvas_mouse_up().
 */
#include "window/callbacks.h"

#include <gdk/gdkkeysyms.h>
#include <string>
#include <vector>

#include "model/CElem.h"
#include "model/CElemText.h"
#include "window/about.h"
#include "files/document.h"
#include "window/file_dialogs.h"
#include "window/edit.h"
#include "window/interface.h"
#include "picture/layers.h"
#include "main.h"
#include "window/navigation.h"
#include "picture/paint.h"
#include "window/status.h"
#include "window/style.h"
#include "window/page_dialog.h"
#include "window/style_dialog.h"
#include "window/textedit.h"
#include "window/tools/common.h"
#include "window/tools/tools.h"

/* ---- redraw cycle ---- */

void redraw_elements()
{
    draw_elements(elems);
}

static void show_style_of_picks();

/* The picture as the tool that acts next shows it. */
static void redraw_for_tool(int tool)
{
    draw_picture(anticipated_drag(tool)); /* also ends the drag's cached layers */
    draw_tool_furniture(tool);
    text_edit_draw_caret();
    repaint();
    status_refresh();
    show_style_of_picks();
}

void redraw()
{
    redraw_for_tool(pointer);
}

/* After a command that may have changed the drawing's extent: the scroll bars reach all of it. */
static void redraw_after_drawing_change()
{
    navigation_update_range();
    redraw();
}

gboolean canvas_configure(GtkWidget *widget, GdkEventConfigure *, gpointer)
{
    /* The allocation, not the event, gives the size; a buffer needs at least 1 x 1. */
    int width = MAX(widget->allocation.width, 1);
    int height = MAX(widget->allocation.height, 1);
    paint_resize_buffer(width, height);
    can_width = width;
    can_height = height;
    navigation_canvas_resized();
    redraw();
    return TRUE;
}

gboolean canvas_expose(GtkWidget *widget, GdkEventExpose *event, gpointer)
{
    paint_window(widget->window, event->area);
    return FALSE; /* further handlers may run */
}

void tool_toggled(GtkToolButton *, gpointer data)
{
    int chosen = GPOINTER_TO_INT(data);
    check_elem_completion();
    pointer = chosen;
    redraw_for_tool(chosen); /* the next drag is the chosen tool's */
    drag_anchored = false;
    for (int tool = 0; tool < TOOL_COUNT; tool++) {
        if (togbut[tool] == nullptr)
            continue; /* tool 9 has no button */
        /* Setting the state emits "clicked"; blocked, it cannot re-enter here. */
        g_signal_handler_block(togbut[tool], toghandlers[tool]);
        gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(togbut[tool]), tool == pointer);
        g_signal_handler_unblock(togbut[tool], toghandlers[tool]);
    }
    clicked_points = 0;
    navigation_update_range(); /* an unfinished element may be gone */
    status_refresh();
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
    if (current_tool().press != nullptr)
        current_tool().press(event);
    return TRUE;
}

/* The right button ends the element under construction, after the tool has dropped its drag. */
static void right_button_released()
{
    if (current_tool().cancel != nullptr)
        current_tool().cancel();
    check_elem_completion();
    navigation_update_range();
    redraw();
}

/* A click takes effect here, at the release of the left button. */
static void left_button_released(const GdkEventButton *event)
{
    left_mouse_hold = 0;
    end_drag_hold(event->time);
    edit_end_drag();
    ToolClick click;
    click.event = event;
    event_world_point(event, &click.raw_x, &click.raw_y);
    click.wx = click.raw_x;
    click.wy = click.raw_y;
    snap_if_on(&click.wx, &click.wy);
    click.clicks = ++clicked_points;
    if (current_tool().release != nullptr)
        current_tool().release(click);
    drag_anchored = false;
    navigation_update_range();
    redraw();
}

gboolean canvas_mouse_up(GtkWidget *, GdkEventButton *event, gpointer)
{
    if (event->button == 3)
        right_button_released();
    else if (event->button == 1)
        left_button_released(event);
    else
        return FALSE;
    return TRUE;
}

/* The status bar shows the point a click would place. */
static void show_pointer_position(double wx, double wy)
{
    if (current_tool().constructs)
        snap_if_on(&wx, &wy);
    status_show_pointer(wx, wy);
}

gboolean canvas_mouse_move(GtkWidget *, GdkEventMotion *event, gpointer)
{
    /* Asking for the pointer is what lets the next motion hint through. */
    ToolMotion motion;
    GdkModifierType state;
    gdk_window_get_pointer(event->window, &motion.px, &motion.py, &state);
    picture_to_world(motion.px, motion.py, &motion.wx, &motion.wy);
    motion.button1 = (state & GDK_BUTTON1_MASK) != 0;
    show_pointer_position(motion.wx, motion.wy);
    if (current_tool().motion == nullptr)
        return TRUE;
    return current_tool().motion(motion);
}

gboolean canvas_pointer_left(GtkWidget *, GdkEventCrossing *, gpointer)
{
    if (current_tool().leave != nullptr)
        current_tool().leave();
    return FALSE;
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
    if (delete_picked_points()) {
        redraw_after_drawing_change();
        return;
    }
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

void menu_arrange_clicked(GtkWidget *, gpointer data)
{
    check_elem_completion();
    bool to_first = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(align_to_first1));
    edit_arrange(GPOINTER_TO_INT(data), to_first);
    redraw_after_drawing_change();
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

void menu_document_properties(GtkWidget *, gpointer)
{
    check_elem_completion();
    if (page_dialog_run(gtk_widget_get_toplevel(canvas)))
        redraw_after_drawing_change();
    else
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

/* The controls show the style the picks agree on, so that a click on one applies
 * what it shows; where they differ, or nothing is picked, a control keeps its value. */
static void show_style_of_picks()
{
    if (pick_color_fg != nullptr) /* null until the window is built */
        style_follow_picks();
}

void tool_color_set(GtkColorButton *, gpointer data)
{
    bool foreground = GPOINTER_TO_INT(data) == 0;
    GdkColor color;
    gtk_color_button_get_color(GTK_COLOR_BUTTON(foreground ? pick_color_fg : pick_color_bg),
                               &color);
    ElementStyle values;
    values.outline = values.fill = to_color(color);
    style_apply(foreground ? STYLE_OUTLINE_COLOUR : STYLE_FILL_COLOUR, values);
    redraw();
}

void toggle_stroked(int flag)
{
    ElementStyle values;
    values.stroked = flag != 0;
    style_apply(STYLE_STROKED, values);
    redraw();
}

void toggle_filled(int flag)
{
    ElementStyle values;
    values.filled = flag != 0;
    style_apply(STYLE_FILLED, values);
    redraw();
}

/* The toggle's two states are solid and dashed; the Style dialog also offers dotted. */
void toggle_dashed(int flag)
{
    ElementStyle values;
    values.dash = flag ? CElem::DASH_DASHED : CElem::DASH_SOLID;
    style_apply(STYLE_DASH, values);
    redraw();
}

void spin_width_change(GtkSpinButton *button, gpointer)
{
    ElementStyle values;
    values.width = gtk_spin_button_get_value(button);
    /* The steps of one spin or one typed number merge into one. */
    style_apply(STYLE_WIDTH, values);
    redraw();
}

void menu_style_clicked(GtkMenuItem *, gpointer)
{
    style_dialog_open(gtk_widget_get_toplevel(canvas));
    show_style_of_picks();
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
    for (int tool = 0; tool < TOOL_COUNT; tool++) {
        guint key = tool_at(tool).key_choosing;
        if (key != 0 && key == gdk_keyval_to_lower(keyval))
            return tool;
    }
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

static bool arrow_direction(guint keyval, int *dx, int *dy)
{
    *dx = keyval == GDK_Left ? -1 : keyval == GDK_Right ? 1 : 0;
    *dy = keyval == GDK_Up ? -1 : keyval == GDK_Down ? 1 : 0;
    return *dx != 0 || *dy != 0;
}

/* The keys every tool shares, after the tool's own: Escape unpicks everything,
 * the arrows nudge the picks.  Return is taken, so that it never reaches a button. */
static bool common_canvas_key(const GdkEventKey *event)
{
    int dx, dy;
    if (event->keyval == GDK_Escape) {
        unselect_all();
        clicked_points = 0;
    } else if (arrow_direction(event->keyval, &dx, &dy)) {
        check_elem_completion();
        edit_nudge(dx, dy, (event->state & GDK_SHIFT_MASK) != 0);
    } else if (event->keyval != GDK_Return && event->keyval != GDK_KP_Enter) {
        return false;
    }
    return true;
}

static bool tool_key(const GdkEventKey *event)
{
    return current_tool().key != nullptr && current_tool().key(event);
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
    if (event->keyval == GDK_space || tool_key_press(event) || zoom_key_press(event))
        return TRUE;
    if (!tool_key(event) && !common_canvas_key(event))
        return FALSE;
    redraw_after_drawing_change();
    return TRUE;
}
