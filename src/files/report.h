/*
 * How the files layer tells the window what a file operation changed,
 * without knowing the window: the window sets these at start-up, and until
 * it does (or in a program without a window) nothing is shown.
 */
#ifndef PENTARI_REPORT_H
#define PENTARI_REPORT_H

struct FileReport {
    void (*refresh)();                  /* the counts or the document may have changed */
    void (*show_message)(const char *); /* a message for a while; "" takes an older one down */
};

void file_report_set(const FileReport &report);

void file_report_refresh();
void file_report_message(const char *text);

#endif
