/*
 * Image lookup in the registered image directories, and the registry of
 * named widgets kept in the object data of their top-level window.
 */
#ifndef PENTARI_SUPPORT_H
#define PENTARI_SUPPORT_H

#include <gtk/gtk.h>

void add_pixmap_directory(const gchar *directory);
/*
 * Adds the directories of an installed copy of the program, to be searched
 * after any added later: installed_directory, the one compiled in from the
 * install prefix, and, before it, the directory at relative_to_executable
 * from the running executable's own directory, which a relocated install
 * keeps.  Either may be null.
 */
void add_installed_pixmap_directories(const gchar *installed_directory,
                                      const gchar *relative_to_executable);
/* Never null: an empty image when the file is not found. */
GtkWidget *create_pixmap(GtkWidget *widget, const gchar *filename);
/* Null when the file is not found or cannot be loaded. */
GdkPixbuf *create_pixbuf(const gchar *filename);

void register_widget(GtkWidget *window, GtkWidget *widget, const gchar *name);
void register_widget_no_ref(GtkWidget *window, gpointer object, const gchar *name);
GtkWidget *lookup_widget(GtkWidget *widget, const gchar *name);

void glade_set_atk_action_description(AtkAction *action, const gchar *action_name,
                                      const gchar *description);

#endif
