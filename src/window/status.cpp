/*
 * The status bar.  At its left, a label of its own shows the pointer's
 * position: the one text that changes with nearly every motion, kept short
 * and apart.  The status bar's own text is either the state line, which
 * status_refresh() composes from the editor's state, or a message from a
 * command, which covers the state line for MESSAGE_SECONDS (the state line
 * catches up when it goes).  Every text goes to the toolkit only when it
 * reads differently, so a motion that changes nothing costs only the
 * composition.  The position changes at most every POSITION_INTERVAL_MS: a
 * label whose text changes is laid out again, which would cost a cached drag
 * motion more than the rest of its work; the newest position always shows
 * within that time.
 *
 * Start reading at compose_state_line().
 */
#include "window/status.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "model/CElem.h"
#include "window/callbacks.h"
#include "files/document.h"
#include "main.h"
#include "window/textedit.h"
#include "window/tools/tools.h"

static const guint MESSAGE_SECONDS = 8;
static const int POSITION_CHARS = 16; /* room for "X -1234.5  Y -1234.5"; longer ones widen it */
static const gint64 POSITION_INTERVAL_MS = 40; /* 25 changes a second at the most */

static GtkStatusbar *statusbar = nullptr;    /* where the text goes; null: nowhere */
static GtkLabel *position_label = nullptr;   /* the pointer's position, inside the status bar */
static guint state_context, message_context; /* the status bar's context ids */
static guint message_timeout = 0;            /* source that takes the message down; 0: none */
static std::string state_line;               /* the state line the status bar holds */
static std::string position_text;            /* what position_label shows */
static std::string newest_position;          /* the text for the pointer's latest position */
static guint position_timeout = 0;           /* source that shows newest_position; 0: none */
static gint64 position_changed_at = 0;       /* monotonic microseconds of the last change */

static const char TEXT_EDITING_HINT[] = "Text: type; Return starts a new line, Escape ends";

static const char *current_hint()
{
    if (text_edit_active())
        return TEXT_EDITING_HINT;
    const char *const *hints = current_tool().hints;
    int stage = MIN(MAX(clicked_points, 0), 2);
    while (stage > 0 && hints[stage] == nullptr)
        stage--;
    return hints[stage] != nullptr ? hints[stage] : "";
}

/* A number with at most two decimals and no trailing zeros. */
static std::string number(double value)
{
    char text[64];
    snprintf(text, sizeof text, "%.2f", value);
    std::string result = text;
    if (result.find('.') != std::string::npos) {
        result.erase(result.find_last_not_of('0') + 1);
        if (result.back() == '.')
            result.pop_back();
    }
    return result == "-0" ? "0" : result;
}

static std::string counts()
{
    size_t picked = 0;
    for (const CElem *elem : elems)
        picked += elem->selected ? 1 : 0;
    std::string text =
        std::to_string(elems.size()) + (elems.size() == 1 ? " element" : " elements");
    return text + ", " + std::to_string(picked) + " picked";
}

static std::string compose_state_line()
{
    std::string line = "Zoom " + number(zoom * 100) + "%  |  " + counts();
    if (document_imported_with_losses())
        line += "  |  Imported with losses";
    const char *hint = current_hint();
    if (hint[0] != '\0')
        line += std::string("  |  ") + hint;
    return line;
}

/* Replaces the state line when it reads differently now; a message showing
 * keeps the top of the status bar's stack until it goes. */
static void update_state_line()
{
    if (statusbar == nullptr || message_timeout != 0)
        return;
    std::string line = compose_state_line();
    if (line == state_line)
        return;
    gtk_statusbar_pop(statusbar, state_context);
    gtk_statusbar_push(statusbar, state_context, line.c_str());
    state_line = line;
}

static void forget_statusbar(GtkWidget *, gpointer)
{
    status_attach(nullptr);
}

/* The position label of a status bar, made at its first attachment. */
static GtkLabel *position_label_of(GtkStatusbar *bar)
{
    gpointer label = g_object_get_data(G_OBJECT(bar), "position-label");
    if (label != nullptr)
        return GTK_LABEL(label);
    GtkWidget *area = gtk_statusbar_get_message_area(bar);
    GtkWidget *separator = gtk_vseparator_new();
    label = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
    gtk_label_set_width_chars(GTK_LABEL(label), POSITION_CHARS);
    for (GtkWidget *child : {separator, GTK_WIDGET(label)}) {
        gtk_box_pack_start(GTK_BOX(area), child, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(area), child, 0);
        gtk_widget_show(child);
    }
    g_object_set_data(G_OBJECT(bar), "position-label", label);
    return GTK_LABEL(label);
}

void status_attach(GtkWidget *widget)
{
    if (message_timeout != 0)
        g_source_remove(message_timeout);
    message_timeout = 0;
    if (position_timeout != 0)
        g_source_remove(position_timeout);
    position_timeout = 0;
    state_line.clear();
    position_text.clear();
    statusbar = widget != nullptr ? GTK_STATUSBAR(widget) : nullptr;
    position_label = nullptr;
    if (statusbar == nullptr)
        return;
    position_label = position_label_of(statusbar);
    state_context = gtk_statusbar_get_context_id(statusbar, "state");
    message_context = gtk_statusbar_get_context_id(statusbar, "message");
    g_signal_connect(widget, "destroy", G_CALLBACK(forget_statusbar), nullptr);
    update_state_line();
}

static void show_newest_position()
{
    gtk_label_set_text(position_label, newest_position.c_str());
    position_text = newest_position;
    position_changed_at = g_get_monotonic_time();
}

static gboolean show_position_later(gpointer)
{
    position_timeout = 0;
    if (position_label != nullptr && newest_position != position_text)
        show_newest_position();
    return FALSE; /* runs once */
}

static void show_position_text(const std::string &text)
{
    if (position_label == nullptr)
        return;
    newest_position = text;
    if (newest_position == position_text || position_timeout != 0)
        return; /* shown already, or soon */
    gint64 waited_ms = (g_get_monotonic_time() - position_changed_at) / 1000;
    if (waited_ms >= POSITION_INTERVAL_MS)
        show_newest_position();
    else
        position_timeout =
            g_timeout_add(guint(POSITION_INTERVAL_MS - waited_ms), show_position_later, nullptr);
}

void status_show_pointer(double wx, double wy)
{
    show_position_text("X " + number(wx) + "  Y " + number(wy));
}

void status_show_size(double width, double height)
{
    show_position_text(number(width) + " x " + number(height));
}

void status_show_angle(double degrees)
{
    show_position_text(number(degrees) + "\u00b0");
}

void status_refresh()
{
    update_state_line();
}

static gboolean take_message_down(gpointer)
{
    message_timeout = 0;
    if (statusbar != nullptr)
        gtk_statusbar_pop(statusbar, message_context);
    update_state_line();
    return FALSE; /* runs once */
}

void status_show_message(const char *text)
{
    if (statusbar == nullptr)
        return;
    if (message_timeout != 0)
        g_source_remove(message_timeout);
    message_timeout = 0;
    gtk_statusbar_pop(statusbar, message_context);
    if (text[0] == '\0') {
        update_state_line();
        return;
    }
    gtk_statusbar_push(statusbar, message_context, text);
    message_timeout = g_timeout_add_seconds(MESSAGE_SECONDS, take_message_down, nullptr);
}
