/*
 * The attributes of an element that Pentari does not interpret but keeps
 * from the file it was read from (an id, a class, another program's
 * labels and data), so that saving writes them back.  The model only
 * carries them: files/svg_read decides which are kept, files/svg_write
 * writes them.
 *
 * An element holds them as one shared, never changed list (CElem::kept),
 * and those of the file's <g> that made its group as another
 * (CElem::group_kept), each line of a text those of its <tspan>
 * (CElemText::lineKept()), and the containers around it that kept
 * attributes (<g>, <a>, <switch>) as its levels (CElem::levels); its
 * snapshot carries them in trailing blocks (kept_attributes_save(),
 * kept_levels_save()), a text's lines in its own bytes.
 */
#ifndef PENTARI_KEPT_ATTRIBUTES_H
#define PENTARI_KEPT_ATTRIBUTES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CElem;

/* One attribute as it was written. */
struct KeptAttribute {
    std::string name;  /* qualified: "id", "inkscape:label" */
    std::string value; /* unescaped */
    std::string uri;   /* the namespace the prefix stands for; "" without a prefix */
    bool operator==(const KeptAttribute &other) const
    {
        return name == other.name && value == other.value && uri == other.uri;
    }
};

using KeptAttributes = std::vector<KeptAttribute>;

/* The namespace the prefix "xml" always stands for; it is never declared. */
extern const char XML_NAMESPACE[];

/* The prefix of a qualified name, "" for none. */
std::string kept_prefix(const std::string &name);

/* Whether a list may hold the attribute: its name a qualified XML name (at most one colon),
 * no namespace declaration nor in Pentari's prefix, a URI exactly where there is a prefix
 * (the xml prefix's own), and its texts valid UTF-8 without a NUL. */
bool kept_attribute_valid(const KeptAttribute &a);

/*
 * Whether an element could hold the list: every name a qualified XML name
 * (at most one colon), none twice, none a namespace declaration or in
 * Pentari's prefix, a URI exactly where there is a prefix (the xml prefix's
 * own, one URI for each prefix), and every text valid UTF-8 without a NUL.
 */
bool kept_attributes_valid(const KeptAttributes &kept);

/* One container an element sat in, with the attributes it kept: every element inside the
 * same container holds the same identity. */
struct KeptLevel {
    uint32_t identity; /* never 0; one per container of the drawing */
    std::string tag;   /* "g", "a" or "switch" */
    /* Never null, empty only for a <switch> (kept for the children it did not take); shared by
     * every chain the level is in, never changed in place. */
    std::shared_ptr<const KeptAttributes> attributes;
    bool operator==(const KeptLevel &other) const
    {
        return identity == other.identity && tag == other.tag && *attributes == *other.attributes;
    }
};

/* The levels around an element, outermost first.  When `group_level` is set, the innermost
 * one (a <g>) is also the <g> of the element's group, which is then written as that level. */
struct KeptLevels {
    std::vector<KeptLevel> levels;
    bool group_level = false;
    bool operator==(const KeptLevels &other) const
    {
        return levels == other.levels && group_level == other.group_level;
    }
};

/* Whether an element could hold the levels: at least one, each with a tag of the three, an
 * identity not 0 nor twice, and attributes kept_attributes_valid() takes, none only on a
 * <switch>; a group level is a <g>. */
bool kept_levels_valid(const KeptLevels &levels);

/* The levels without the mark that the innermost is the element's group, for an element
 * leaving its group; the same list when it has no such mark. */
std::shared_ptr<const KeptLevels>
levels_outside_group(const std::shared_ptr<const KeptLevels> &levels);

/* The element's kept id, or null when it keeps none. */
const std::string *kept_id(const CElem &elem);
/* The kept id of the element's group, or null. */
const std::string *kept_group_id(const CElem &elem);

/* Drops the kept id of each element (and of each line of a text) whose id another element of
 * the drawing, or one before it in `incoming`, already keeps, and then the kept id of each
 * incoming group and level that the drawing or the incoming elements hold (elements, groups
 * and levels share one set of ids): copies pasted or duplicated into a drawing keep the ids
 * that are still free and lose the others.  `incoming` has its own group numbers; its levels
 * get identities above the drawing's, so that a copy is never taken for a member of the level
 * it was copied from. */
void drop_taken_ids(const std::vector<CElem *> &drawing, std::vector<CElem *> &incoming);

/* ---- snapshots: a count, then each attribute's name, value and URI, each after its length ---- */
size_t kept_attributes_snapshot_size(const KeptAttributes &kept);
void kept_attributes_save(const KeptAttributes &kept, unsigned char *dst);
/* The list in exactly `length` bytes; false, *kept unchanged, when they hold anything else
 * or a list that is not valid. */
bool kept_attributes_load(const unsigned char *src, size_t length, KeptAttributes *kept);
/* Levels: their count, each one's identity, tag and attributes (after their length, in the form
 * above), and last group_level as 0 or 1. */
size_t kept_levels_snapshot_size(const KeptLevels &levels);
void kept_levels_save(const KeptLevels &levels, unsigned char *dst);
/* The levels in exactly `length` bytes; false, *levels unchanged, when they hold anything else
 * or levels that are not valid. */
bool kept_levels_load(const unsigned char *src, size_t length, KeptLevels *levels);

#endif
