/*
 * The system clipboard.  clipboard_offer() serialises the copied elements at
 * once into both forms and hands them to the toolkit, which serves whichever
 * target a program asks for; clipboard_take() asks for the exact form first.
 * The exact form is read as outside input: every count and length in it is
 * checked before anything is built, and each element must be one that the
 * editor could have made, or the whole paste is refused.
 *
 * Start reading at clipboard_offer().
 */
#include "files/clipboard.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>

#include "model/CElem.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

const char EXACT_TARGET[] = "application/x-pentari-elements";
const char SVG_TARGET[] = "image/svg+xml";

namespace
{

const char MAGIC[8] = {'P', 'E', 'N', 'T', 'A', 'R', 'I', '1'};
const size_t HEADER = sizeof MAGIC + 4; /* magic, element count */
/* The most a paste reads, in either form: as much as File > Open reads of a file (64 MiB). */
const size_t PASTE_MAX_BYTES = SVG_MAX_BYTES;

enum { TARGET_EXACT = 1, TARGET_SVG = 2 };

/* What the toolkit serves while this process owns the clipboard. */
struct Offer {
    std::string exact;
    std::string svg;
};

void put_u32(std::string &out, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

uint32_t get_u32(const unsigned char *src)
{
    return uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16 |
           uint32_t(src[3]) << 24;
}

void release(std::vector<CElem *> &elements)
{
    for (CElem *elem : elements)
        delete elem;
    elements.clear();
}

/* The element whose length-prefixed snapshot starts at *at, which then moves past it; null
 * when the bytes do not hold an element that the editor could have made (fromSnapshot()). */
CElem *read_element(const unsigned char *bytes, size_t length, size_t *at)
{
    if (length - *at < 4)
        return nullptr;
    size_t size = get_u32(bytes + *at);
    if (length - *at - 4 < size)
        return nullptr;
    CElem *elem = CElem::fromSnapshot(bytes + *at + 4, size);
    *at += 4 + size;
    return elem;
}

/* SVG from other programs comes in as a file would: what cannot be represented is skipped,
 * and the message says what. */
bool read_svg_elements(const char *text, size_t length, std::vector<CElem *> *elements,
                       std::string *message)
{
    std::vector<CElem *> read;
    SvgReadResult result = svg_read(text, length, read);
    *message = result.ok ? result.skipped_summary() : result.error;
    if (!result.ok || read.empty()) {
        if (message->empty())
            *message = "the copied SVG holds no elements";
        svg_free_elements(read);
        return false;
    }
    elements->insert(elements->end(), read.begin(), read.end());
    return true;
}

void serve(GtkClipboard *, GtkSelectionData *selection, guint target, gpointer data)
{
    const Offer *offer = static_cast<const Offer *>(data);
    const std::string &bytes = target == TARGET_EXACT ? offer->exact : offer->svg;
    gtk_selection_data_set(selection, selection->target, 8,
                           reinterpret_cast<const guchar *>(bytes.data()),
                           static_cast<gint>(bytes.size()));
}

void forget(GtkClipboard *, gpointer data)
{
    delete static_cast<Offer *>(data);
}

} // namespace

void clipboard_offer(const std::vector<CElem *> &elements)
{
    static const GtkTargetEntry targets[] = {
        {const_cast<gchar *>(EXACT_TARGET), 0, TARGET_EXACT},
        {const_cast<gchar *>(SVG_TARGET), 0, TARGET_SVG},
    };
    Offer *offer = new Offer{elements_as_bytes(elements), elements_as_svg(elements)};
    GtkClipboard *clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!gtk_clipboard_set_with_data(clipboard, targets, G_N_ELEMENTS(targets), serve, forget,
                                     offer))
        delete offer;
}

std::string clipboard_take_text()
{
    gchar *text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string taken = text ? text : "";
    g_free(text);
    return taken;
}

/* The clipboard's bytes for the target, when its owner gives any. */
static GtkSelectionData *contents_for(GtkClipboard *clipboard, const char *target)
{
    GtkSelectionData *data =
        gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(target, FALSE));
    if (data != nullptr && data->length <= 0) {
        gtk_selection_data_free(data);
        return nullptr;
    }
    return data;
}

/*
 * The exact form when the owner lists it among its targets, else SVG.  Some
 * programs answer every target with what they hold, so the exact form is not
 * asked for unlisted; and one that is listed but refused is no reason to try
 * the SVG, which the same owner made from the same elements.
 */
bool clipboard_take(std::vector<CElem *> *elements, std::string *message)
{
    GtkClipboard *clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    bool exact_listed =
        gtk_clipboard_wait_is_target_available(clipboard, gdk_atom_intern(EXACT_TARGET, FALSE));
    const char *target = exact_listed ? EXACT_TARGET : SVG_TARGET;
    GtkSelectionData *data = contents_for(clipboard, target);
    if (data == nullptr) {
        *message = "the clipboard holds no drawing";
        return false;
    }
    bool taken = elements_from_offer(target, data->data, size_t(data->length), elements, message);
    gtk_selection_data_free(data);
    return taken;
}

bool elements_from_offer(const char *target, const unsigned char *bytes, size_t length,
                         std::vector<CElem *> *elements, std::string *message)
{
    if (length > PASTE_MAX_BYTES) {
        *message = "the clipboard holds more than Pentari pastes (" +
                   std::to_string(PASTE_MAX_BYTES >> 20) + " MiB)";
        return false;
    }
    if (strcmp(target, EXACT_TARGET) != 0)
        return read_svg_elements(reinterpret_cast<const char *>(bytes), length, elements, message);
    message->clear();
    size_t before = elements->size();
    if (elements_from_bytes(bytes, length, elements) && elements->size() > before)
        return true;
    *message = "the copied elements are no valid Pentari elements";
    return false;
}

std::string elements_as_bytes(const std::vector<CElem *> &elements)
{
    std::string bytes(MAGIC, sizeof MAGIC);
    put_u32(bytes, static_cast<uint32_t>(elements.size()));
    for (const CElem *elem : elements) {
        int length = 0;
        unsigned char *snapshot = elem->save(&length);
        put_u32(bytes, static_cast<uint32_t>(length));
        bytes.append(reinterpret_cast<const char *>(snapshot), static_cast<size_t>(length));
        free(snapshot);
    }
    return bytes;
}

bool elements_from_bytes(const unsigned char *bytes, size_t length, std::vector<CElem *> *elements)
{
    if (bytes == nullptr || length < HEADER || memcmp(bytes, MAGIC, sizeof MAGIC) != 0)
        return false;
    uint32_t count = get_u32(bytes + sizeof MAGIC);
    size_t at = HEADER;
    std::vector<CElem *> read;
    for (uint32_t i = 0; i < count; i++) {
        CElem *elem = read_element(bytes, length, &at);
        if (elem == nullptr) {
            release(read);
            return false;
        }
        read.push_back(elem);
    }
    if (at != length) {
        release(read);
        return false;
    }
    elements->insert(elements->end(), read.begin(), read.end());
    return true;
}

/* Plain SVG, as other programs read it; a paste between Pentari windows takes the exact form. */
std::string elements_as_svg(const std::vector<CElem *> &elements)
{
    return svg_write(elements, false);
}
