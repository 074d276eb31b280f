/*
 * The command line: `pentari [FILE]` opens FILE, `pentari --export OUT FILE`
 * writes OUT and ends without a display, --help and --version print and end.
 * The toolkit's own options are parsed too.  Errors print one line on
 * standard error and end with status 2, but for a FILE to open that cannot
 * be read: the editor still starts, and tells the reason in a dialog.
 */
#ifndef PENTARI_CMDLINE_H
#define PENTARI_CMDLINE_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>

#include "model/page.h"

class CElem;

enum { CMDLINE_CONTINUE = -1, CMDLINE_NEEDS_EDITOR = -2, CMDLINE_USAGE_ERROR = 2 };

/* What the interactive editor is to start with. */
struct StartDocument {
    std::string path;                   /* "" for a new drawing */
    std::vector<CElem *> elems;         /* the file's elements, owned until adopted */
    std::map<std::string, int> skipped; /* what the reader left out, by reason */
    std::optional<Page> page;           /* the file's page, if it gives one */
    std::string kept_head;              /* the file's descriptions (SvgReadResult::kept_head) */
    /* A FILE that could not be read: the editor starts on a new drawing and says why. */
    std::string unread_path, unread_reason;
};

/*
 * Parses the options (removing them from argv), and for --version and
 * --export does all the work.  Returns an exit status, or CMDLINE_CONTINUE
 * with `start` filled in for the interactive editor.  toolkit_options is the
 * toolkit's option group, taken over; with null, only a well-formed
 * --version or --export is done, and anything else returns
 * CMDLINE_NEEDS_EDITOR before a file is read or a word printed.
 */
int cmdline_run(int *argc, char ***argv, StartDocument *start, GOptionGroup *toolkit_options);

#endif
