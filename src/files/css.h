/*
 * CSS as SVG files use it: the rules of <style> elements, the declarations
 * of style attributes, and the cascade that picks the value of each property
 * for one element from those and from its presentation attributes.  Text in,
 * text out: what a value means is the SVG reader's business, and so is
 * inheritance from the parent element.
 *
 * The reader adds the text of every <style> element to one CssStylesheet,
 * keeps the path from the root to the element it is at as CssElements, and
 * asks cascade() once per element.  Start reading at CssStylesheet::add()
 * and CssStylesheet::cascade() in css.cpp.
 */
#ifndef PENTARI_CSS_H
#define PENTARI_CSS_H

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

/* Limits on what a stylesheet holds and how deep its text nests. */
enum {
    CSS_MAX_SELECTORS = 10000,      /* in all rules; the rules past it are ignored */
    CSS_MAX_DECLARATIONS = 100000,  /* in all rules; the rules past it are ignored */
    CSS_MAX_SELECTOR_LENGTH = 1024, /* bytes of one selector; a longer one never matches */
    CSS_MAX_COMPOUNDS = 16,         /* compounds in one selector; more never match */
    CSS_MAX_NESTING = 256,          /* brackets open at once; deeper, the rest is inside them */
};

/* One "name: value" pair. */
struct CssDeclaration {
    std::string name;  /* lower case */
    std::string value; /* trimmed, without "!important"; never empty */
    bool important = false;
};

/* "name: value; name: value", the text of a style attribute or a rule's
 * block.  Malformed declarations are left out, the others kept in order. */
std::vector<CssDeclaration> css_parse_declarations(std::string_view text);

/* What selectors see of an element. */
struct CssElement {
    std::string type; /* the local name, as in the file */
    std::string id;
    std::vector<std::string> classes;
};

/* An element's attribute, by name and value. */
using CssAttribute = std::pair<std::string_view, std::string_view>;

/* The winning value of each property that some declaration sets. */
using CssProperties = std::map<std::string, std::string>;

/* The order of precedence between selectors: ids, then classes, then types. */
struct CssSpecificity {
    int ids = 0, classes = 0, types = 0;
    bool operator<(const CssSpecificity &other) const;
};

/* One part of a selector between combinators, as "rect.a#b". */
struct CssCompound {
    std::string type; /* "" for any */
    std::string id;
    std::vector<std::string> classes;
    bool child = false; /* its element is a child of the previous compound's, not any descendant */
    bool matches(const CssElement &element) const;
};

struct CssSelector {
    std::vector<CssCompound> compounds; /* left to right */
    CssSpecificity specificity;
    size_t rule = 0; /* the index of its rule's block, which is also the rule's order */
    bool matches(const std::vector<CssElement> &ancestry) const;
};

class CssStylesheet
{
  public:
    /* Adds the rules of a stylesheet's text after those held.  @-rules are
     * skipped whole and malformed rules left out, as CSS recovers from errors. */
    void add(std::string_view text);

    /* The number of selectors that can match something. */
    size_t selector_count() const { return selectors.size(); }

    /*
     * The matching steps that the cascades so far could take: for each
     * selector tried, its compounds times the depth of the element.  One
     * cascade is bounded, but a document of many elements under many rules
     * is not: the reader caps the sum per document.
     */
    size_t matching_work() const { return work; }

    /*
     * The cascaded properties of the last element of `ancestry` (which runs
     * from the root to the element), given its style attribute and its
     * presentation attributes.  From lowest to highest precedence: the
     * presentation attributes, the rules by specificity then order, the style
     * attribute, the rules' !important declarations, and the style
     * attribute's !important ones.  It tries the selectors filed under the
     * element's id, classes and type and the universal ones, each in at most
     * compounds x depth steps.
     */
    CssProperties cascade(const std::vector<CssElement> &ancestry, std::string_view style_attribute,
                          const std::vector<CssAttribute> &presentation) const;

  private:
    std::vector<std::vector<CssDeclaration>> blocks; /* by rule */
    std::vector<CssSelector> selectors;
    size_t declaration_count = 0;
    bool full = false;       /* a limit was reached: later rules are ignored */
    mutable size_t work = 0; /* counts what the cascades cost; not part of the sheet's state */

    /* The selectors by their rightmost compound's id, else its first class,
     * else its type, else none of them. */
    std::unordered_map<std::string, std::vector<size_t>> by_id, by_class, by_type;
    std::vector<size_t> universal;

    size_t add_rule(std::string_view text, size_t start);
    void keep_rule(std::vector<CssSelector> group, std::vector<CssDeclaration> block);
    void index(size_t selector);
    std::vector<size_t> matching(const std::vector<CssElement> &ancestry) const;
};

#endif
