/*
 * The calls of librsvg in the quick start of pentari, which is linked
 * without it: the module pentari-rsvg.so, loaded with GModule at the first
 * need and kept until the process ends.  The module lies beside the
 * program, in a build as installed.
 */
#include <glib.h>
#include <gmodule.h>
#include <mutex>

#include "model/librsvg.h"

namespace
{

const char MODULE_NAME[] = "pentari-rsvg.so";
const char CALLS_SYMBOL[] = "pentari_librsvg_calls";

/* The folder of the running program, "." when the system does not tell. */
std::string program_folder()
{
    gchar *self = g_file_read_link("/proc/self/exe", nullptr);
    if (self == nullptr)
        return ".";
    gchar *folder = g_path_get_dirname(self);
    std::string text = folder;
    g_free(folder);
    g_free(self);
    return text;
}

/* The module's table, or null with GModule's reason (which names the file). */
const LibrsvgCalls *load_from(const std::string &path, std::string *why)
{
    /* Resolved lazily, and local: librsvg's symbols stay out of the program's. */
    GModule *module =
        g_module_open(path.c_str(), GModuleFlags(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
    if (module == nullptr) {
        *why = g_module_error();
        return nullptr;
    }
    gpointer calls = nullptr;
    if (!g_module_symbol(module, CALLS_SYMBOL, &calls) || calls == nullptr) {
        *why = g_module_error();
        g_module_close(module);
        return nullptr;
    }
    g_module_make_resident(module);
    return static_cast<const LibrsvgCalls *>(calls);
}

} // namespace

const LibrsvgCalls *librsvg(std::string *why)
{
    static std::once_flag once;
    static const LibrsvgCalls *calls = nullptr;
    static std::string failure;
    std::call_once(once, [] { calls = load_from(program_folder() + "/" + MODULE_NAME, &failure); });
    if (calls == nullptr && why != nullptr)
        *why = failure;
    return calls;
}
