/*
 * What the SVG reader keeps of the elements it cannot map onto Pentari's
 * kinds: each such element's subtree written back as XML from the parser's
 * events (XmlRecorder), the definitions that such elements refer to, found
 * by their ids (DefinitionTable), and the ids an XML text refers to
 * (referenced_ids()).  The reader decides what is kept; this module only
 * records it.
 */
#ifndef PENTARI_SVG_KEEP_H
#define PENTARI_SVG_KEEP_H

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/CElemForeign.h"

class CElemText;

/* The namespaces in scope: for each prefix ("" the default) its URI. */
using NamespaceBindings = std::map<std::string, std::string>;

/*
 * One element with its subtree as XML text, from the parser's events:
 * names as they were, attribute values and text escaped again, comments and
 * CDATA sections as they were.  The top element's start tag declares each
 * namespace that the subtree's names use and that it did not declare
 * itself, so that the text stands alone; so a recording of a recording is
 * the same text.
 */
class XmlRecorder
{
  public:
    /* Starts the recording at its top element, with the bindings in scope there. */
    XmlRecorder(const char *name, const char **names, const char **values,
                NamespaceBindings in_scope);
    void start(const char *name, const char **names, const char **values);
    void text(const char *text, size_t length);
    void raw(const char *text, size_t length);
    /* Ends the innermost open element; true when that was the top one. */
    bool end();
    /* The whole text, once the top element has ended. */
    std::string xml() const;
    /* Every id in the subtree, the top element's first. */
    const std::vector<std::string> &ids() const { return ids_; }
    const std::string &topName() const { return top_name_; }

  private:
    std::string top_name_, top_attributes_;
    std::set<std::string> declared_at_top_;
    NamespaceBindings in_scope_;
    std::set<std::string> used_prefixes_;
    std::vector<std::string> open_; /* names of the open elements below the top */
    std::vector<std::string> ids_;
    std::string body_;      /* everything after the top start tag */
    bool tag_open_ = false; /* the last start tag of body_ waits for its '>' or "/>" */
    bool top_empty_ = true; /* nothing inside the top element yet */
    bool ended_ = false;

    void attributes(std::string &out, const char *name, const char **names, const char **values,
                    bool top);
    void close_tag();
};

/* The definitions of a document, each the subtree of an element of <defs> (or an element
 * such as <clipPath> outside it) with the ids inside it. */
class DefinitionTable
{
  public:
    void add(const XmlRecorder &recording);
    /* The definitions that xml refers to, and those they refer to in turn, each once, in
     * the order they are first referred to; ids defined in xml itself need none. */
    std::vector<CElemForeign::Definition> referredBy(const std::string &xml) const;
    /* The local name of the definition's outermost element that defines id, "" if none. */
    std::string kindOf(const std::string &id) const;

  private:
    std::vector<CElemForeign::Definition> definitions_;
    std::vector<std::string> kinds_;       /* local names, one per definition */
    std::map<std::string, size_t> holder_; /* id: the definition holding it */
};

/* The kept element as it came, inside a <g> with its transform when it has one (a
 * translate when it only moved) and display="none" when it is hidden; `marker`, when not
 * null, is an attribute for that <g> that tells the reader the <g> is the element's own. */
void svg_append_kept(std::string &out, const CElemForeign &elem, const char *marker, bool hidden);
/* One <defs> of what the kept elements of the list refer to, each id once (the first
 * element's definition of it); nothing when they refer to nothing. */
void svg_append_kept_definitions(std::string &out, const std::vector<CElem *> &list);

/*
 * Writes the kept attributes of a document's mapped elements, of their groups and of their levels:
 * the root declares each namespace they use once (the first URI given for a prefix; an element
 * whose attribute gives the prefix another URI declares that one itself).  An attribute is left out
 * where the writer already wrote one of its name on the element, and a kept id where the document
 * already holds it: the writer's own ids, the kept elements' and their definitions', and a kept id
 * written before.
 */
class KeptAttributeWriter
{
  public:
    explicit KeptAttributeWriter(const std::vector<CElem *> &list);
    /* An id the writer gives one of its own definitions. */
    void reserveId(const std::string &id);
    /* The ids of kept XML that the writer writes besides the elements' (the document's head). */
    void reserveIdsIn(const std::string &xml);
    /* The root's declarations. */
    void appendDeclarations(std::string &out) const;
    /* The element's kept attributes, at the end of its start tag, which begins at tag_start. */
    void append(std::string &out, size_t tag_start, const CElem &elem);
    /* The kept attributes of the member's group, at the end of the start tag of its <g>. */
    void appendGroup(std::string &out, size_t tag_start, const CElem &member);
    /* Those of the text's line, at the end of the start tag of the line's <tspan>. */
    void appendLine(std::string &out, size_t tag_start, const CElemText &text, size_t line);
    /* The element's kept content (CElem::kept_content), inside it; an id in it that the
     * document already holds is left out. */
    void appendContent(std::string &out, const CElem &elem);
    /* The level's kept attributes, at the end of the start tag of its element. */
    void appendLevel(std::string &out, size_t tag_start, const KeptLevel &level);

  private:
    NamespaceBindings root_;
    std::unordered_set<std::string> ids_; /* as written, escaped */

    void declare(const std::shared_ptr<const KeptAttributes> &kept);
    void append(std::string &out, size_t tag_start, const KeptAttributes &kept);
};

/* The ids that url(#id) and href="#id" (in any namespace) name in an XML text, in order. */
std::vector<std::string> referenced_ids(const std::string &xml);

#endif
