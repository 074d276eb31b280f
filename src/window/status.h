/*
 * The status bar's text: the pointer's world position, the zoom, the number
 * of elements and of picked ones, and a hint for the current tool and click
 * count.  Messages from commands show above that line for a while.
 */
#ifndef PENTARI_STATUS_H
#define PENTARI_STATUS_H

#include <gtk/gtk.h>

/* The status bar to write into; null detaches it (nothing is shown then). */
void status_attach(GtkWidget *statusbar);
/* The pointer is at world (wx, wy): snapped already where clicks snap.  Shown at once, or
 * within 40 ms when the position changed just before. */
void status_show_pointer(double wx, double wy);
/* During a drag of the handles, in place of the pointer's position (and as promptly): the
 * box's new width and height in world units, or the angle of the turn in degrees. */
void status_show_size(double width, double height);
void status_show_angle(double degrees);
/* The zoom, the counts or the tool may have changed. */
void status_refresh();
/* Shows a message in place of the state line (the position stays) for a few seconds; an
 * empty text takes down the message shown, so that a file opened without complaint does not
 * leave an older file's message, or a blank, in place of the state line. */
void status_show_message(const char *text);

#endif
