/*
 * The levels of the elements read: the containers counted element by
 * element, then each element's chain built once per innermost container.
 */
#include "files/svg_levels.h"

#include <algorithm>

// Containers name their parent by number, so a walk from an element's innermost container to 0
// meets everything around it. Opening, marking and counting gather what isLevel() judges by;
// levelsOf() caches its chains, so all of that must be finished before its first call.
int SvgLevelTable::open(int parent, const std::string &tag,
                        std::shared_ptr<const KeptAttributes> attributes, int group_key,
                        bool group_attributes)
{
    // The reader also passes an inherited group key for an <a> or <switch>; dropping it leaves
    // only a <g> able to match its elements' group.
    bool g = tag == "g";
    containers_.push_back(
        {parent, tag, std::move(attributes), g ? group_key : 0, g && group_attributes});
    return int(containers_.size());
}

void SvgLevelTable::noteAlternative(int number)
{
    // The number can be that of a container around the <switch>, when the <switch> itself was not
    // opened here.
    if (number != 0 && at(number).tag == "switch")
        at(number).alternatives = true;
}

void SvgLevelTable::count(int innermost, int group_key, bool grouped)
{
    for (int number = innermost; number != 0; number = at(number).parent) {
        Container &c = at(number);
        c.elements++;
        // Two grouped elements directly in a <g> and a third in an <a> inside it give own 2 and
        // elements 3, so the <g> stays a level.
        if (number == innermost && grouped && c.group_key != 0 && c.group_key == group_key)
            c.own++;
    }
}

/* A <g> all of whose elements sit directly in it, in its group, is that group alone, when its
 * attributes are the group's. */
bool SvgLevelTable::isLevel(const Container &c) const
{
    if (c.attributes->empty())
        return c.alternatives;
    return !c.group_attributes || c.own == 0 || c.own != c.elements;
}

bool SvgLevelTable::keepsGroupAttributes(int innermost) const
{
    return innermost == 0 || at(innermost).tag == "g";
}

bool SvgLevelTable::isGroupLevel(int innermost, int group_key, bool grouped) const
{
    if (innermost == 0)
        return false;
    const Container &c = at(innermost);
    return grouped && c.tag == "g" && c.group_key != 0 && c.group_key == group_key && isLevel(c);
}

std::shared_ptr<const KeptLevels> SvgLevelTable::levelsOf(int innermost, int group_key,
                                                          bool grouped)
{
    bool group_level = isGroupLevel(innermost, group_key, grouped);
    // Elements of one container can differ in group_level, hence the flag in the key; a cached
    // null also counts as found.
    auto found = chains_.find({innermost, group_level});
    if (found != chains_.end())
        return found->second;
    auto chain = std::make_shared<KeptLevels>();
    for (int number = innermost; number != 0; number = at(number).parent) {
        const Container &c = at(number);
        if (isLevel(c))
            chain->levels.push_back({uint32_t(number), c.tag, c.attributes});
    }
    // The walk collected the innermost first; the chain is kept outermost first.
    std::reverse(chain->levels.begin(), chain->levels.end());
    chain->group_level = group_level;
    std::shared_ptr<const KeptLevels> levels = chain->levels.empty() ? nullptr : chain;
    chains_.emplace(std::make_pair(innermost, group_level), levels);
    return levels;
}

int SvgLevelTable::emptyContainers() const
{
    return int(std::count_if(containers_.begin(), containers_.end(), [](const Container &c) {
        return c.elements == 0 && !c.attributes->empty();
    }));
}
