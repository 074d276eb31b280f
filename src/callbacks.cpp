/*
 * The signal handlers.  The canvas handlers keep the back buffer and the
 * window in step and turn mouse input into elements; the tool buttons pick
 * the current tool; the commands and style controls act on the picked
 * elements.  Every handler that changes the drawing, the picks, a style or
 * the view ends with redraw(), which repaints the whole picture.
 *
 * A click takes effect at the release of the left button; start reading at
 * canvas_mouse_up().
 */
#include "callbacks.h"

#include <cassert>
#include <new>

#include "CElem.h"
#include "interface.h"
#include "main.h"
#include "paint.h"

double lx = -1.0, ly = -1.0; /* world anchor of a Select or Move drag */
int clicked_points = 0;      /* left releases for the element under construction */
int left_mouse_hold = 0;     /* 1 from a left press on the canvas to its release */

enum {
    TOOL_SELECT = 0,
    TOOL_LINE = 1,
    TOOL_MULTILINE = 2,
    TOOL_TRIANGLE = 3,
    TOOL_RECTANGLE = 4,
    TOOL_ELLIPSE = 5,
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

void redraw()
{
    draw_grid();
    redraw_elements();
    repaint();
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

void check_elem_completion()
{
    if (clicked_points > 0 && clicked_points < min_points[pointer])
        discard_last_element();
    /* Open-ended elements keep their clicked points; point 0 only followed the pointer. */
    if ((pointer == TOOL_MULTILINE || pointer == TOOL_POLYGON) &&
        clicked_points >= min_points[pointer])
        last_element()->delPoint(0);
    clicked_points = 0;
}

void tool_toggled(GtkToolButton *, gpointer data)
{
    check_elem_completion();
    redraw();
    pointer = GPOINTER_TO_INT(data);
    for (int tool = 0; tool < TOOL_COUNT; tool++) {
        if (togbut[tool] == nullptr)
            continue; /* tools 6, 8 and 9 have no button */
        /* Setting the state emits "clicked"; blocked, it cannot re-enter here. */
        g_signal_handler_block(togbut[tool], toghandlers[tool]);
        gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(togbut[tool]), tool == pointer);
        g_signal_handler_unblock(togbut[tool], toghandlers[tool]);
    }
    clicked_points = 0;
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
        break;
    case TOOL_RECTANGLE:
        clicked_points = c % 2;
        if (clicked_points == 1) {
            start_element(allocated(new (std::nothrow) CElemPolygon(0), 360), style, 4, wx, wy);
        } else if (!spread_rectangle(wx, wy)) {
            clicked_points = 0;
            discard_last_element();
        }
        break;
    case TOOL_ELLIPSE:
        clicked_points = c % 2;
        if (clicked_points == 1)
            start_element(allocated(new (std::nothrow) CElemEllipse(), 397), style, 2, wx, wy);
        else
            last_element()->movePoint(1, wx, wy);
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

/* A Select release: a click picks near the point, a drag picks by rectangle.
 * The Select tool never snaps. */
static void select_release(GdkEventButton *event, const CurrentStyle &style)
{
    GdkModifierType state;
    gdk_window_get_pointer(event->window, nullptr, nullptr, &state);
    bool shift = (state & GDK_SHIFT_MASK) != 0;
    double wx, wy;
    event_world_point(event, &wx, &wy);
    double d = (wx - lx) * (wx - lx) + (wy - ly) * (wy - ly);
    if (d < CLICK_BOUND)
        CElem::selectElems(elems, wx, wy, shift, PICK_TOLERANCE);
    else
        CElem::selectElemsInside(elems, lx, ly, wx, wy, shift, style.whole != 0);
    lx = ly = -1.0;
}

gboolean canvas_mouse_down(GtkWidget *, GdkEventButton *event, gpointer)
{
    if (event->button != 1)
        return FALSE;
    left_mouse_hold = 1;
    if (pointer == TOOL_SELECT) {
        event_world_point(event, &lx, &ly);
    } else if (pointer == TOOL_MOVE) {
        event_world_point(event, &lx, &ly);
        snap_if_on(&lx, &ly);
    }
    return TRUE;
}

gboolean canvas_mouse_up(GtkWidget *, GdkEventButton *event, gpointer)
{
    if (event->button == 3) {
        check_elem_completion();
        redraw();
        return TRUE;
    }
    if (event->button != 1)
        return FALSE;
    left_mouse_hold = 0;
    double wx, wy;
    event_world_point(event, &wx, &wy);
    snap_if_on(&wx, &wy);
    int c = ++clicked_points;
    CurrentStyle style = read_current_style();
    if (pointer == TOOL_SELECT)
        select_release(event, style);
    else if (pointer == TOOL_MOVE)
        lx = ly = -1.0;
    else
        construction_click(c, style, wx, wy);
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
    redraw();
    return TRUE;
}

/* The dashed rectangle from the press point to the pointer, over the picture. */
static void draw_selection_rectangle(double wx, double wy)
{
    const CElem::tPoint corners[4] = {{lx, ly}, {wx, ly}, {wx, wy}, {lx, wy}};
    draw_polygon(corners, 4, 0, 0, 0, 15000, 15000, 15000, 1, 0, 0);
}

static void drag_picked(double wx, double wy)
{
    snap_if_on(&wx, &wy);
    CElem::moveElems(elems, wx - lx, wy - ly);
    lx = wx;
    ly = wy;
    redraw();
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

    if (is_construction_tool(pointer))
        return follow_pointer(wx, wy);
    if (pointer == TOOL_SELECT && button1 && left_mouse_hold == 1) {
        redraw();
        draw_selection_rectangle(wx, wy);
    } else if (pointer == TOOL_MOVE && button1) {
        drag_picked(wx, wy);
    }
    return TRUE;
}

/* ---- commands ---- */

void menu_new_clicked(GtkWidget *, gpointer)
{
    for (CElem *elem : elems)
        delete elem;
    elems.clear();
    clicked_points = 0;
    redraw();
}

void menu_delete_clicked(GtkWidget *, gpointer)
{
    check_elem_completion();
    tool_toggled(nullptr, GINT_TO_POINTER(TOOL_SELECT));
    CElem::delElems(elems);
    redraw();
}

void menu_quit_clicked(GtkWidget *, gpointer)
{
    /* The window can also be destroyed when no main loop runs (at exit, in tests). */
    if (gtk_main_level() > 0)
        gtk_main_quit();
}

void menu_about_clicked(GtkWidget *, gpointer) {}

void tool_font_set(GtkFontButton *, gpointer) {}

void tool_grid_toggled(GtkToggleToolButton *button, gpointer)
{
    snap_to_grid = gtk_toggle_tool_button_get_active(button) ? 1 : 0;
}

void tool_group_clicked(GtkWidget *, gpointer data)
{
    if (GPOINTER_TO_INT(data) == 0)
        CElem::groupElems(elems);
    else
        CElem::ungroupElems(elems);
    redraw();
}

void zoom_clicked(GtkWidget *, gpointer data)
{
    switch (GPOINTER_TO_INT(data)) {
    case 0:
        zoom = 1.0;
        break;
    case 1:
        zoom /= 2;
        break;
    case 2:
        zoom *= 2;
        break;
    default:
        break;
    }
    check_zoom_gray();
    redraw();
}

/* ---- style controls: each restyles every picked element ---- */

void tool_color_set(GtkColorButton *, gpointer data)
{
    bool foreground = GPOINTER_TO_INT(data) == 0;
    GdkColor color;
    gtk_color_button_get_color(GTK_COLOR_BUTTON(foreground ? pick_color_fg : pick_color_bg),
                               &color);
    for (CElem *elem : elems) {
        if (!elem->selected)
            continue;
        if (foreground)
            elem->fg = to_color(color);
        else
            elem->bg = to_color(color);
    }
    redraw();
}

void toggle_filled(int flag)
{
    for (CElem *elem : elems)
        if (elem->selected)
            elem->filled = flag ? 1 : 0;
    redraw();
}

/* The active toggle means dashed; the element stores whether it is solid. */
void toggle_dashed(int flag)
{
    for (CElem *elem : elems)
        if (elem->selected)
            elem->solid = flag ? 0 : 1;
    redraw();
}

void spin_width_change(GtkSpinButton *button, gpointer)
{
    int width = (int)gtk_spin_button_get_value(button);
    for (CElem *elem : elems)
        if (elem->selected)
            elem->width = width;
    redraw();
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

/*
 * The window's accelerators are tried before the focused widget, so Delete
 * in the line-width field would delete the picked elements instead of a
 * character.  A focused text field gets its keys first; what it leaves
 * goes on to the accelerators as usual.
 */
gboolean main_window_key_press(GtkWidget *window, GdkEventKey *event, gpointer)
{
    GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(window));
    if (focus != nullptr && GTK_IS_EDITABLE(focus))
        return gtk_window_propagate_key_event(GTK_WINDOW(window), event);
    return FALSE;
}
