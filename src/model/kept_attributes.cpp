/*
 * Kept attributes: their validity, the ids that copies give up, and their
 * snapshot bytes.
 */
#include "model/kept_attributes.h"

#include <glib.h>
#include <map>
#include <set>

#include "model/CElem.h"
#include "model/CElemText.h"
#include "model/snapshot_bytes.h"

const char XML_NAMESPACE[] = "http://www.w3.org/XML/1998/namespace";

namespace
{

/* The prefixes no kept attribute may take: namespace declarations, and the one the writer
 * binds to Pentari's namespace. */
const char *const RESERVED_PREFIXES[] = {"xmlns", "pentari"};

/* Letters, '_' and any byte of a non-ASCII character start a name part; digits, '-' and '.'
 * may follow. */
bool name_start(unsigned char c)
{
    return g_ascii_isalpha(c) || c == '_' || c >= 0x80;
}

bool name_part(const std::string &part)
{
    if (part.empty() || !name_start(part[0]))
        return false;
    for (unsigned char c : part)
        if (!name_start(c) && !g_ascii_isdigit(c) && c != '-' && c != '.')
            return false;
    return true;
}

bool qualified_name(const std::string &name)
{
    size_t colon = name.find(':');
    if (colon == std::string::npos)
        return name_part(name) && name != "xmlns";
    return name_part(name.substr(0, colon)) && name_part(name.substr(colon + 1));
}

bool plain_text(const std::string &text)
{
    return text.find('\0') == std::string::npos &&
           g_utf8_validate(text.data(), gssize(text.size()), nullptr);
}

/* A URI exactly for a prefix, the xml prefix's own one for it, none reserved. */
bool bound_as_written(const KeptAttribute &a)
{
    std::string prefix = kept_prefix(a.name);
    for (const char *reserved : RESERVED_PREFIXES)
        if (prefix == reserved)
            return false;
    if (prefix == "xml")
        return a.uri == XML_NAMESPACE;
    return prefix.empty() == a.uri.empty();
}

} // namespace

std::string kept_prefix(const std::string &name)
{
    size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon);
}

bool kept_attribute_valid(const KeptAttribute &a)
{
    return qualified_name(a.name) && plain_text(a.value) && plain_text(a.uri) &&
           bound_as_written(a);
}

bool kept_attributes_valid(const KeptAttributes &kept)
{
    std::set<std::string> names;
    std::map<std::string, std::string> uris; /* of each prefix */
    for (const KeptAttribute &a : kept) {
        if (!kept_attribute_valid(a) || !names.insert(a.name).second)
            return false;
        if (uris.emplace(kept_prefix(a.name), a.uri).first->second != a.uri)
            return false;
    }
    return true;
}

namespace
{

const std::string *id_in(const std::shared_ptr<const KeptAttributes> &kept)
{
    if (!kept)
        return nullptr;
    for (const KeptAttribute &a : *kept)
        if (a.name == "id")
            return &a.value;
    return nullptr;
}

std::shared_ptr<const KeptAttributes> without_id(const KeptAttributes &kept)
{
    auto rest = std::make_shared<KeptAttributes>();
    for (const KeptAttribute &a : kept)
        if (a.name != "id")
            rest->push_back(a);
    return rest->empty() ? nullptr : rest;
}

/* The incoming groups' ids, each decided once for all the members of its group. */
void drop_taken_group_ids(std::set<std::string> &taken, std::vector<CElem *> &incoming)
{
    std::map<int32_t, std::shared_ptr<const KeptAttributes>> decided; /* by group number */
    for (CElem *elem : incoming) {
        const std::string *id = id_in(elem->group_kept);
        if (!id)
            continue;
        auto found = decided.find(elem->group);
        if (found == decided.end()) {
            auto kept = taken.insert(*id).second ? elem->group_kept : without_id(*elem->group_kept);
            found = decided.emplace(elem->group, kept).first;
        }
        elem->group_kept = found->second;
    }
}

/* The kept ids of a text's lines. */
void note_line_ids(const CElem &elem, std::set<std::string> &taken)
{
    if (elem.kind != CElem::KIND_TEXT)
        return;
    for (const auto &list : static_cast<const CElemText &>(elem).lineKept())
        if (const std::string *id = id_in(list))
            taken.insert(*id);
}

/* Each line of an incoming text gives up a kept id that is taken, and takes the others. */
void drop_taken_line_ids(std::set<std::string> &taken, CElem &elem)
{
    if (elem.kind != CElem::KIND_TEXT)
        return;
    auto &text = static_cast<CElemText &>(elem);
    CElemText::LineKept lines = text.lineKept();
    bool dropped = false;
    for (auto &list : lines) {
        const std::string *id = id_in(list);
        if (id && !taken.insert(*id).second) {
            list = without_id(*list);
            dropped = true;
        }
    }
    if (dropped)
        text.setLineKept(std::move(lines));
}

} // namespace

const std::string *kept_id(const CElem &elem)
{
    return id_in(elem.kept);
}

const std::string *kept_group_id(const CElem &elem)
{
    return id_in(elem.group_kept);
}

void drop_taken_ids(const std::vector<CElem *> &drawing, std::vector<CElem *> &incoming)
{
    std::set<std::string> taken;
    for (const CElem *elem : drawing) {
        for (const std::string *id : {kept_id(*elem), kept_group_id(*elem)})
            if (id)
                taken.insert(*id);
        note_line_ids(*elem, taken);
    }
    for (CElem *elem : incoming) {
        const std::string *id = kept_id(*elem);
        if (id && !taken.insert(*id).second)
            elem->kept = without_id(*elem->kept);
        drop_taken_line_ids(taken, *elem);
    }
    drop_taken_group_ids(taken, incoming);
}

/* ---- snapshots ---- */

size_t kept_attributes_snapshot_size(const KeptAttributes &kept)
{
    size_t size = snapshot_bytes::U32;
    for (const KeptAttribute &a : kept)
        size += 3 * snapshot_bytes::U32 + a.name.size() + a.value.size() + a.uri.size();
    return size;
}

void kept_attributes_save(const KeptAttributes &kept, unsigned char *dst)
{
    snapshot_bytes::put_u32(dst, uint32_t(kept.size()));
    for (const KeptAttribute &a : kept) {
        snapshot_bytes::put_bytes(dst, a.name);
        snapshot_bytes::put_bytes(dst, a.value);
        snapshot_bytes::put_bytes(dst, a.uri);
    }
}

bool kept_attributes_load(const unsigned char *src, size_t length, KeptAttributes *kept)
{
    snapshot_bytes::Source source{src, length};
    uint32_t count = 0;
    if (!source.u32(&count))
        return false;
    KeptAttributes loaded;
    for (uint32_t i = 0; i < count; i++) {
        KeptAttribute a;
        if (!source.bytes(&a.name) || !source.bytes(&a.value) || !source.bytes(&a.uri))
            return false;
        loaded.push_back(std::move(a));
    }
    if (source.left != 0 || loaded.empty() || !kept_attributes_valid(loaded))
        return false;
    *kept = std::move(loaded);
    return true;
}
