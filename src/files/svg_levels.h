/*
 * The containers of a file that the reader keeps as levels: each <g>, <a>
 * and <switch> with attributes to keep, as the reader opens them, and, once
 * every element is read, the levels each element ends up in.  A <g> whose
 * elements are all its own and form its group needs no level: its
 * attributes stay with the group (CElem::group_kept).  Every other kept
 * container is a level of all the elements inside it (so is a second <g>
 * with attributes of a group that Pentari wrote in several); when it is a
 * <g> that also makes the group of elements directly in it, those elements
 * know the level is their group's <g> (KeptLevels::group_level).  A <switch> that
 * kept children it did not take is a level without attributes of its own
 * too, so that they are written back inside it.
 */
#ifndef PENTARI_SVG_LEVELS_H
#define PENTARI_SVG_LEVELS_H

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/kept_attributes.h"

class SvgLevelTable
{
  public:
    /* A container opened inside container `parent` (0: none); its number, never 0.
     * group_key is the group key its <g> gives the elements directly in it, 0 for none;
     * group_attributes whether its attributes are those its group keeps (the first <g> of a
     * group written in several keeps them). */
    int open(int parent, const std::string &tag, std::shared_ptr<const KeptAttributes> attributes,
             int group_key, bool group_attributes);
    /* The <switch> of the number kept a child it did not take: it is a level, with or without
     * attributes. */
    void noteAlternative(int number);
    /* Counts an element read directly in container `innermost` (0: none), with its group
     * key and whether it ended in a group.  Every element is counted before levelsOf(). */
    void count(int innermost, int group_key, bool grouped);
    /* The levels of an element counted so; null when none. */
    std::shared_ptr<const KeptLevels> levelsOf(int innermost, int group_key, bool grouped);
    /* Whether an element directly in the container (0: none) may keep its group's attributes:
     * not when it sits in an <a> or a <switch> inside its group's <g>, which is then a level. */
    bool keepsGroupAttributes(int innermost) const;
    /* The containers with attributes that hold no element read, which lose them. */
    int emptyContainers() const;

  private:
    struct Container {
        int parent;
        std::string tag;
        std::shared_ptr<const KeptAttributes> attributes;
        int group_key;
        bool group_attributes;
        bool alternatives = false; /* a <switch> that kept children it did not take */
        size_t elements = 0;       /* inside it, at any depth */
        size_t own = 0;            /* directly inside it and in its group */
    };
    std::vector<Container> containers_; /* container n at n - 1 */
    std::map<std::pair<int, bool>, std::shared_ptr<const KeptLevels>> chains_;

    Container &at(int number) { return containers_[size_t(number) - 1]; }
    const Container &at(int number) const { return containers_[size_t(number) - 1]; }
    bool isLevel(const Container &c) const;
    bool isGroupLevel(int innermost, int group_key, bool grouped) const;
};

#endif
