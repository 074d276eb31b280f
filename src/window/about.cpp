/*
 * The about dialog: name, description, version, licence and credits.  It is
 * not modal; any response (Close, Escape, the window's close button) destroys
 * it.
 */
#include "window/about.h"

// Set by about_show() and put back to null when the widget is destroyed, so the next call builds a
// new dialog instead of using a dead pointer.
static GtkWidget *about_dialog = nullptr; /* the open dialog; null when none */

static const char LICENSE_NOTICE[] =
    "Pentari is free software; you can redistribute it and/or modify it under the terms of "
    "the GNU General Public License as published by the Free Software Foundation; either "
    "version 2 of the License, or (at your option) any later version.\n\n"
    "Pentari is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; "
    "without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR "
    "PURPOSE.  See the GNU General Public License for more details.\n\n"
    "SPDX-License-Identifier: GPL-2.0-or-later";

static GtkWidget *new_about_dialog()
{
    // GTK reads names up to the null entry, so a further name goes before it.
    static const gchar *authors[] = {"The Pentari developers", nullptr};
    GtkAboutDialog *dialog = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
    gtk_about_dialog_set_program_name(dialog, "Pentari");
    gtk_about_dialog_set_version(dialog, PENTARI_VERSION);
    gtk_about_dialog_set_comments(dialog, "A small vector drawing editor for X11 desktops");
    gtk_about_dialog_set_copyright(dialog, "Copyright \xc2\xa9 The Pentari developers");
    gtk_about_dialog_set_license(dialog, LICENSE_NOTICE);
    // The notice has line breaks only between paragraphs; wrapping fits the long lines to the
    // window.
    gtk_about_dialog_set_wrap_license(dialog, TRUE);
    gtk_about_dialog_set_authors(dialog, authors);
    return GTK_WIDGET(dialog);
}

// The response id is ignored, since every answer just closes the dialog.
static void close_on_response(GtkDialog *dialog, gint /* response */, gpointer)
{
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void about_show(GtkWidget *parent)
{
    if (about_dialog == nullptr) {
        about_dialog = new_about_dialog();
        g_signal_connect(about_dialog, "response", G_CALLBACK(close_on_response), nullptr);
        // gtk_widget_destroyed() writes null through the address it is given, however the dialog
        // came to be destroyed.
        g_signal_connect(about_dialog, "destroy", G_CALLBACK(gtk_widget_destroyed), &about_dialog);
    }
    // Done on each call, so a dialog already open follows the latest parent; without a window it
    // keeps its previous one.
    if (parent != nullptr && GTK_IS_WINDOW(parent))
        gtk_window_set_transient_for(GTK_WINDOW(about_dialog), GTK_WINDOW(parent));
    gtk_window_present(GTK_WINDOW(about_dialog));
}
