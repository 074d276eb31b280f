/*
 * Forwards refreshes and messages to the callbacks last registered.
 */
#include "files/report.h"

static FileReport current = {nullptr, nullptr};

void file_report_set(const FileReport &report)
{
    // Both callbacks are replaced together; a null one silences its call.
    current = report;
}

void file_report_refresh()
{
    if (current.refresh)
        current.refresh();
}

void file_report_message(const char *text)
{
    if (current.show_message)
        current.show_message(text);
}
