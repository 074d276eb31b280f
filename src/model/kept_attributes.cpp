/*
 * Kept attributes and levels: their validity, the ids and identities that
 * copies give up, and their snapshot bytes.
 */
#include "model/kept_attributes.h"

#include <algorithm>
#include <glib.h>
#include <map>
#include <optional>
#include <set>

#include "model/CElem.h"
#include "model/CElemText.h"
#include "model/snapshot_bytes.h"

// The xml prefix is bound to this URI by the XML namespaces standard, without a declaration.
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
    // The parameter is unsigned so that bytes from 0x80 up compare as such; as a signed char they
    // would be negative.
    return g_ascii_isalpha(c) || c == '_' || c >= 0x80;
}

// A colon is not accepted here, which lets qualified_name() rely on it to refuse a second one.
bool name_part(const std::string &part)
{
    if (part.empty() || !name_start(part[0]))
        return false;
    for (unsigned char c : part)
        if (!name_start(c) && !g_ascii_isdigit(c) && c != '-' && c != '.')
            return false;
    return true;
}

// "xlink:href" passes as two parts, ":x" fails on its empty prefix, and "a:b:c" fails because the
// part after the first colon is "b:c". Bare "xmlns" declares the default namespace, so it is
// refused here; the prefixed form falls to bound_as_written().
bool qualified_name(const std::string &name)
{
    size_t colon = name.find(':');
    if (colon == std::string::npos)
        return name_part(name) && name != "xmlns";
    return name_part(name.substr(0, colon)) && name_part(name.substr(colon + 1));
}

// The length is passed explicitly, so the check covers the whole string; empty text is accepted.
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
    // Both empty or neither: "width" with a URI is refused, and so is "xlink:href" without one.
    return prefix.empty() == a.uri.empty();
}

} // namespace

// An empty result means an unprefixed name.
std::string kept_prefix(const std::string &name)
{
    size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon);
}

// The name's form is checked first, so the prefix test works on a well-formed name.
bool kept_attribute_valid(const KeptAttribute &a)
{
    return qualified_name(a.name) && plain_text(a.value) && plain_text(a.uri) &&
           bound_as_written(a);
}

// An empty list passes here; kept_attributes_load() is stricter and refuses it.
bool kept_attributes_valid(const KeptAttributes &kept)
{
    std::set<std::string> names;
    std::map<std::string, std::string> uris; /* of each prefix */
    for (const KeptAttribute &a : kept) {
        if (!kept_attribute_valid(a) || !names.insert(a.name).second)
            return false;
        // emplace() leaves an existing entry alone and returns it, so each URI is compared with
        // the first one seen for its prefix. "a:x" and "a:y" with different URIs make the list
        // invalid, as one prefix cannot be bound twice on an element.
        if (uris.emplace(kept_prefix(a.name), a.uri).first->second != a.uri)
            return false;
    }
    return true;
}

const char *const LEVEL_TAGS[] = {"g", "a", "switch"};

// Identity 0 is never valid, and no identity may occur twice in one chain. The attribute list must
// exist, and may be empty only for a switch.
bool kept_levels_valid(const KeptLevels &levels)
{
    std::set<uint32_t> identities;
    for (const KeptLevel &level : levels.levels) {
        bool known_tag = false;
        for (const char *tag : LEVEL_TAGS)
            known_tag = known_tag || level.tag == tag;
        if (!known_tag || level.identity == 0 || !identities.insert(level.identity).second ||
            !level.attributes || (level.attributes->empty() && level.tag != "switch") ||
            !kept_attributes_valid(*level.attributes))
            return false;
    }
    // An empty chain is refused, so an element without levels holds a null pointer instead.
    // group_level speaks of the last level, which must then be a "g".
    return !levels.levels.empty() && (!levels.group_level || levels.levels.back().tag == "g");
}

// The levels may be shared with other elements, so the flag is cleared on a copy. Null, or a chain
// without the flag, comes back as the same pointer.
std::shared_ptr<const KeptLevels>
levels_outside_group(const std::shared_ptr<const KeptLevels> &levels)
{
    if (!levels || !levels->group_level)
        return levels;
    auto outside = std::make_shared<KeptLevels>(*levels);
    outside->group_level = false;
    return outside;
}

namespace
{

// The pointer leads into the list and lasts only as long as the list does.
const std::string *id_in(const KeptAttributes &kept)
{
    for (const KeptAttribute &a : kept)
        if (a.name == "id")
            return &a.value;
    return nullptr;
}

const std::string *id_in(const std::shared_ptr<const KeptAttributes> &kept)
{
    return kept ? id_in(*kept) : nullptr;
}

// Builds a new list, as the old one may be shared. When the id was the only attribute the result
// is null, not an empty list.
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
    // Without this map the first member would claim the group's id and the second would find it
    // taken, leaving one group with differing attributes.
    std::map<int32_t, std::shared_ptr<const KeptAttributes>> decided; /* by group number */
    for (CElem *elem : incoming) {
        const std::string *id = id_in(elem->group_kept);
        if (!id)
            continue;
        auto found = decided.find(elem->group);
        if (found == decided.end()) {
            // insert() tests and claims in one step: its second is true only when the id was still
            // free.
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
    // Works on a copy of the lines' lists and hands it back only if an id was dropped.
    CElemText::LineKept lines = text.lineKept();
    bool dropped = false;
    for (auto &list : lines) {
        const std::string *id = id_in(list);
        // Claiming while testing also settles clashes within the text: of two lines with the same
        // free id, the first keeps it.
        if (id && !taken.insert(*id).second) {
            list = without_id(*list);
            dropped = true;
        }
    }
    if (dropped)
        text.setLineKept(std::move(lines));
}

// Gives 0 when there are no levels, so numbering from the next value up starts at 1, the smallest
// valid identity.
uint32_t largest_identity(const std::vector<CElem *> &list)
{
    uint32_t largest = 0;
    for (const CElem *elem : list)
        if (elem->levels)
            for (const KeptLevel &level : elem->levels->levels)
                largest = std::max(largest, level.identity);
    return largest;
}

/* A level of the copies as it goes into the drawing: an identity above the drawing's, and its
 * id only while free; a level left with no attributes goes (copies are never the children a
 * switch did not take). */
std::optional<KeptLevel> incoming_level(const KeptLevel &level, uint32_t identity,
                                        std::set<std::string> &taken)
{
    const std::string *id = id_in(*level.attributes);
    // A level without an id keeps its shared list as it is; a taken id leads to without_id(),
    // which may give null, hence the test that follows.
    KeptLevel placed{identity, level.tag,
                     !id || taken.insert(*id).second ? level.attributes
                                                     : without_id(*level.attributes)};
    if (!placed.attributes || placed.attributes->empty()) /* a switch's, for what it did not take */
        return std::nullopt;
    return placed;
}

/* The incoming levels, each decided once for all the copies that share it. */
void renumber_incoming_levels(const std::vector<CElem *> &drawing, std::set<std::string> &taken,
                              std::vector<CElem *> &incoming)
{
    // If the drawing's largest identity is 7, the levels of the copies get 8, 9 and so on, in the
    // order first met.
    uint32_t next = largest_identity(drawing) + 1;
    // Copies that shared a level before find the same entry here, so they still share one level
    // afterwards. An entry without a value marks a level that is dropped for all of them.
    std::map<uint32_t, std::optional<KeptLevel>> decided; /* by identity among the copies */
    for (CElem *elem : incoming) {
        if (!elem->levels)
            continue;
        // A new chain is built for each copy, because the old one may also be held by the elements
        // it was copied from.
        auto placed = std::make_shared<KeptLevels>();
        placed->group_level = elem->levels->group_level;
        for (const KeptLevel &level : elem->levels->levels) {
            auto found = decided.find(level.identity);
            // A number is used up even when the level is dropped; gaps do no harm, since
            // identities need only differ.
            if (found == decided.end())
                found = decided.emplace(level.identity, incoming_level(level, next++, taken)).first;
            // When the innermost level is dropped, the flag has to go too, or it would point at
            // the level outside it.
            if (found->second)
                placed->levels.push_back(*found->second);
            else if (&level == &elem->levels->levels.back())
                placed->group_level = false;
        }
        // A chain that lost all its levels becomes null, as kept_levels_valid() refuses an empty
        // one.
        elem->levels = placed->levels.empty() ? nullptr : placed;
    }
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

// Gathers the ids of the drawing, then lets the incoming elements claim theirs in order, so copies
// cannot clash with each other either. If two copies bring "b" and the drawing has none, the first
// keeps it. Ids of elements and lines are claimed before those of groups, and those of levels come
// last, so the later kinds lose a clash.
void drop_taken_ids(const std::vector<CElem *> &drawing, std::vector<CElem *> &incoming)
{
    std::set<std::string> taken;
    for (const CElem *elem : drawing) {
        for (const std::string *id : {kept_id(*elem), kept_group_id(*elem)})
            if (id)
                taken.insert(*id);
        note_line_ids(*elem, taken);
        // Levels shared by several elements are visited repeatedly, which the set absorbs.
        if (elem->levels)
            for (const KeptLevel &level : elem->levels->levels)
                if (const std::string *id = id_in(*level.attributes))
                    taken.insert(*id);
    }
    for (CElem *elem : incoming) {
        const std::string *id = kept_id(*elem);
        // The id points into the list being replaced, so it must not be used after this.
        if (id && !taken.insert(*id).second)
            elem->kept = without_id(*elem->kept);
        drop_taken_line_ids(taken, *elem);
    }
    drop_taken_group_ids(taken, incoming);
    renumber_incoming_levels(drawing, taken, incoming);
}

/* ---- snapshots ---- */

size_t kept_attributes_snapshot_size(const KeptAttributes &kept)
{
    // One word for the count, then three length words per attribute beside its text. With
    // four-byte words, a single id="a" without a URI takes 4 + 12 + 3 = 19 bytes.
    size_t size = snapshot_bytes::U32;
    for (const KeptAttribute &a : kept)
        size += 3 * snapshot_bytes::U32 + a.name.size() + a.value.size() + a.uri.size();
    return size;
}

// The buffer must hold kept_attributes_snapshot_size() bytes. The pointer is passed by value, so
// the caller's own does not move.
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
    // Nothing is reserved from the count, so one that is too large merely ends at the first read
    // that fails.
    for (uint32_t i = 0; i < count; i++) {
        KeptAttribute a;
        if (!source.bytes(&a.name) || !source.bytes(&a.value) || !source.bytes(&a.uri))
            return false;
        loaded.push_back(std::move(a));
    }
    // Bytes left over, an empty list and invalid attributes all refuse the block, and the caller's
    // list is written only after this test.
    if (source.left != 0 || loaded.empty() || !kept_attributes_valid(loaded))
        return false;
    *kept = std::move(loaded);
    return true;
}

size_t kept_levels_snapshot_size(const KeptLevels &levels)
{
    // The two words are the count in front and the group flag at the end; the three per level are
    // its identity, the tag's length and the block's length.
    size_t size = 2 * snapshot_bytes::U32;
    for (const KeptLevel &level : levels.levels)
        size += 3 * snapshot_bytes::U32 + level.tag.size() +
                kept_attributes_snapshot_size(*level.attributes);
    return size;
}

void kept_levels_save(const KeptLevels &levels, unsigned char *dst)
{
    snapshot_bytes::put_u32(dst, uint32_t(levels.levels.size()));
    for (const KeptLevel &level : levels.levels) {
        snapshot_bytes::put_u32(dst, level.identity);
        snapshot_bytes::put_bytes(dst, level.tag);
        size_t block = kept_attributes_snapshot_size(*level.attributes);
        snapshot_bytes::put_u32(dst, uint32_t(block));
        kept_attributes_save(*level.attributes, dst);
        // kept_attributes_save() moved only its own copy of the pointer, so the block is skipped
        // here.
        dst += block;
    }
    snapshot_bytes::put_u32(dst, levels.group_level ? 1 : 0);
}

namespace
{

bool load_level(snapshot_bytes::Source &source, KeptLevel *level)
{
    uint32_t block = 0;
    auto attributes = std::make_shared<KeptAttributes>();
    // The block's length is checked against what is left before anything reads inside it.
    if (!source.u32(&level->identity) || !source.bytes(&level->tag) || !source.u32(&block) ||
        source.left < block)
        return false;
    /* An empty list is a count of 0 alone, which kept_attributes_load() refuses. */
    bool empty = block == snapshot_bytes::U32 && snapshot_bytes::get_le(source.at, 4) == 0;
    if (!empty && !kept_attributes_load(source.at, block, attributes.get()))
        return false;
    level->attributes = attributes;
    // The attributes were read through a separate Source, so this one has to be moved past the
    // block by hand.
    source.at += block;
    source.left -= block;
    return true;
}

} // namespace

bool kept_levels_load(const unsigned char *src, size_t length, KeptLevels *levels)
{
    snapshot_bytes::Source source{src, length};
    uint32_t count = 0, group_level = 0;
    if (!source.u32(&count))
        return false;
    KeptLevels loaded;
    for (uint32_t i = 0; i < count; i++) {
        KeptLevel level;
        if (!load_level(source, &level))
            return false;
        loaded.levels.push_back(std::move(level));
    }
    // The flag must be exactly 0 or 1 and must end the data, so a chain has just one accepted
    // form.
    if (!source.u32(&group_level) || group_level > 1 || source.left != 0)
        return false;
    loaded.group_level = group_level == 1;
    // Checks what the byte layout cannot show, such as repeated identities, unknown tags or no
    // levels at all; the caller's object stays untouched on failure.
    if (!kept_levels_valid(loaded))
        return false;
    *levels = std::move(loaded);
    return true;
}
