/*
 * The attributes of an element that Pentari does not interpret but keeps
 * from the file it was read from (an id, a class, another program's
 * labels and data), so that saving writes them back.  The model only
 * carries them: files/svg_read decides which are kept, files/svg_write
 * writes them.
 *
 * An element holds them as one shared, never changed list (CElem::kept),
 * and those of the file's <g> that made its group as another
 * (CElem::group_kept), and each line of a text those of its <tspan>
 * (CElemText::lineKept()); its snapshot carries them in trailing blocks
 * (kept_attributes_save()), a text's lines in its own bytes.
 */
#ifndef PENTARI_KEPT_ATTRIBUTES_H
#define PENTARI_KEPT_ATTRIBUTES_H

#include <cstddef>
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

/* The element's kept id, or null when it keeps none. */
const std::string *kept_id(const CElem &elem);
/* The kept id of the element's group, or null. */
const std::string *kept_group_id(const CElem &elem);

/* Drops the kept id of each element (and of each line of a text) whose id another element of
 * the drawing, or one before it in `incoming`, already keeps, and then the kept id of each incoming
 * group that the drawing or the incoming elements hold (elements and groups share one set of ids):
 * copies pasted or duplicated into a drawing keep the ids that are still free and lose the others.
 * `incoming` has its own group numbers. */
void drop_taken_ids(const std::vector<CElem *> &drawing, std::vector<CElem *> &incoming);

/* ---- snapshots: a count, then each attribute's name, value and URI, each after its length ---- */
size_t kept_attributes_snapshot_size(const KeptAttributes &kept);
void kept_attributes_save(const KeptAttributes &kept, unsigned char *dst);
/* The list in exactly `length` bytes; false, *kept unchanged, when they hold anything else
 * or a list that is not valid. */
bool kept_attributes_load(const unsigned char *src, size_t length, KeptAttributes *kept);

#endif
