/*
 * Recording kept elements as XML, the definitions they refer to, and the
 * references themselves.  Start reading at XmlRecorder's constructor.
 */
#include "files/svg_keep.h"

#include <cmath>
#include <cstring>

#include "model/CElemText.h"
#include "model/kept_attributes.h"
#include "files/svg_syntax.h"

namespace
{

/* The prefix of an element or attribute name; "" without one. */
std::string prefix_of(const char *name)
{
    // An element without a prefix is in the default namespace, whose binding has the key "" too;
    // an attribute without one is in no namespace, so attributes() asks only for names that have a
    // colon.
    const char *colon = strchr(name, ':');
    return colon ? std::string(name, colon) : std::string();
}

// "svg:clipPath" gives "clipPath"; a name without a colon comes back whole.
std::string local_of(const std::string &name)
{
    size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

/* A namespace declaration binds this prefix ("" the default); the other attributes none. */
bool declaration(const char *name, std::string *prefix)
{
    if (strcmp(name, "xmlns") == 0) {
        *prefix = "";
        return true;
    }
    // The six characters include the colon, so a name that merely begins with "xmlns" is no
    // declaration.
    if (strncmp(name, "xmlns:", 6) == 0) {
        *prefix = name + 6;
        return true;
    }
    return false;
}

// Works byte by byte, so multibyte UTF-8 passes through unchanged. In an attribute every '"'
// becomes &quot;, and the searches further down rely on that: the next '"' after an opening one
// ends the value.
void append_escaped(std::string &out, const char *text, size_t length, bool in_attribute)
{
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += in_attribute ? "&quot;" : "\"";
            break;
        case '\r': /* a raw CR would become a line end when read again */
            out += "&#13;";
            break;
        case '\t':
        case '\n': /* a raw one in an attribute would become a space when read again */
            if (in_attribute)
                out += c == '\t' ? "&#9;" : "&#10;";
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
}

} // namespace

/* ---- XmlRecorder ---- */

XmlRecorder::XmlRecorder(const char *name, const char **names, const char **values,
                         NamespaceBindings in_scope)
    : top_name_(name), in_scope_(std::move(in_scope))
{
    // The top element's own name counts as a use. Without a prefix it enters "", which makes xml()
    // declare the default namespace.
    used_prefixes_.insert(prefix_of(name));
    attributes(top_attributes_, name, names, values, true);
}

void XmlRecorder::attributes(std::string &out, const char *, const char **names,
                             const char **values, bool top)
{
    // names ends with a null pointer, and values runs parallel to it.
    for (int i = 0; names[i]; i++) {
        std::string prefix;
        if (declaration(names[i], &prefix)) {
            if (top)
                declared_at_top_.insert(prefix);
        } else if (strchr(names[i], ':') != nullptr) {
            // Only prefixed attributes count as a use of a namespace. A declaration is copied like
            // any other attribute but is no use in itself.
            used_prefixes_.insert(prefix_of(names[i]));
        }
        // Elements arrive in document order and the constructor handles the top one first, so ids_
        // begins with the top element's id if it has one.
        if (strcmp(names[i], "id") == 0)
            ids_.emplace_back(values[i]);
        // The space before each name is relied on later: collect_ids() and appendContent() look
        // for an id attribute by that space.
        out += ' ';
        out += names[i];
        out += "=\"";
        append_escaped(out, values[i], strlen(values[i]), true);
        out += '"';
    }
}

/* The start tag before this point gets its '>': it has content. */
void XmlRecorder::close_tag()
{
    // The top element's start tag is not in body_, so its first child finds tag_open_ false and
    // adds no '>'; xml() writes that one.
    if (tag_open_)
        body_ += '>';
    tag_open_ = false;
    top_empty_ = false;
}

void XmlRecorder::start(const char *name, const char **names, const char **values)
{
    // Must come before the '<', or the child would land inside its parent's unfinished start tag.
    close_tag();
    used_prefixes_.insert(prefix_of(name));
    body_ += '<';
    body_ += name;
    attributes(body_, name, names, values, false);
    tag_open_ = true;
    open_.emplace_back(name);
}

void XmlRecorder::text(const char *text, size_t length)
{
    // An empty run must not count as content: it would turn <a/> into <a></a>.
    if (length == 0)
        return;
    close_tag();
    append_escaped(body_, text, length, false);
}

void XmlRecorder::raw(const char *text, size_t length)
{
    close_tag();
    body_.append(text, length);
}

bool XmlRecorder::end()
{
    // The top element is never pushed on open_, so an empty stack means that this end is its own.
    // For <g><a/></g> recorded from g, the first call closes a and returns false, the second
    // returns true.
    if (open_.empty()) {
        ended_ = true;
        return true;
    }
    if (tag_open_)
        body_ += "/>";
    else
        body_ += "</" + open_.back() + ">";
    tag_open_ = false;
    open_.pop_back();
    return false;
}

// Declarations come first, in the sorted order of the prefixes, then the attributes as they came.
// When the result is recorded again these declarations are top attributes, so they are found in
// declared_at_top_ and not added twice.
std::string XmlRecorder::xml() const
{
    std::string out = "<" + top_name_;
    for (const std::string &prefix : used_prefixes_) {
        // The prefix xml is bound by the XML standard itself and needs no declaration.
        if (prefix == "xml" || declared_at_top_.count(prefix) != 0)
            continue;
        auto bound = in_scope_.find(prefix);
        // A prefix without a binding, or a default namespace that is unset, gets no declaration.
        if (bound == in_scope_.end() || bound->second.empty())
            continue;
        out += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
        append_escaped(out, bound->second.data(), bound->second.size(), true);
        out += '"';
    }
    out += top_attributes_;
    if (top_empty_)
        return out + "/>";
    return out + ">" + body_ + "</" + top_name_ + ">";
}

/* ---- DefinitionTable ---- */

void DefinitionTable::add(const XmlRecorder &recording)
{
    if (recording.ids().empty())
        return; /* nothing can refer to it */
    // definitions_ and kinds_ grow together, so one index serves both, and holder_ stores that
    // index for every id inside.
    size_t index = definitions_.size();
    // The definition goes by its first id, which is an inner element's when the outermost has
    // none.
    definitions_.push_back({recording.ids().front(), recording.xml()});
    kinds_.push_back(local_of(recording.topName()));
    for (const std::string &id : recording.ids())
        holder_.emplace(id, index); /* the first definition of an id wins, as in SVG */
}

std::string DefinitionTable::kindOf(const std::string &id) const
{
    // An id on an inner element gives the kind of the whole definition: one on a stop within a
    // linearGradient gives "linearGradient".
    auto holder = holder_.find(id);
    return holder == holder_.end() ? "" : kinds_[holder->second];
}

std::vector<CElemForeign::Definition> DefinitionTable::referredBy(const std::string &xml) const
{
    std::vector<CElemForeign::Definition> found;
    std::set<size_t> taken;
    std::vector<std::string> pending = referenced_ids(xml);
    // pending grows inside the loop, so it is walked by index; iterators would not survive the
    // push_back.
    for (size_t next = 0; next < pending.size(); next++) {
        auto holder = holder_.find(pending[next]);
        // taken holds definitions, not ids, so two ids within one definition bring it in once. It
        // also ends cycles: if a refers to b and b to a, the second visit to a is skipped.
        if (holder == holder_.end() || !taken.insert(holder->second).second)
            continue;
        const CElemForeign::Definition &definition = definitions_[holder->second];
        if (xml.find("id=\"" + definition.id + "\"") != std::string::npos)
            continue; /* the element defines it itself */
        found.push_back(definition);
        for (const std::string &id : referenced_ids(definition.xml))
            pending.push_back(id);
    }
    return found;
}

/* ---- references ---- */

namespace
{

/* The id after '#' at `at` up to the first character that ends it. */
std::string id_at(const std::string &xml, size_t at, const char *enders)
{
    size_t end = xml.find_first_of(enders, at);
    return xml.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

} // namespace

std::vector<std::string> referenced_ids(const std::string &xml)
{
    std::vector<std::string> ids;
    // Two passes: the ids from url() come first, then those from href, each in text order. Repeats
    // stay in the list; referredBy() drops them.
    for (size_t at = xml.find("url("); at != std::string::npos; at = xml.find("url(", at + 1)) {
        // Skips spaces and quotes after the bracket, so url( '#a' ) gives "a". A target that does
        // not start with '#' is not an id in this document and is passed over.
        size_t hash = xml.find_first_not_of(" \t\n'\"", at + 4);
        if (hash != std::string::npos && xml[hash] == '#')
            ids.push_back(id_at(xml, hash + 1, ")'\" \t\n&"));
    }
    for (size_t at = xml.find("href=\"#"); at != std::string::npos;
         at = xml.find("href=\"#", at + 1)) {
        // Accepts href and xlink:href but not a longer name such as data-href, where a '-' stands
        // before the match.
        char before = at > 0 ? xml[at - 1] : ' ';
        if (before == ' ' || before == ':')
            ids.push_back(id_at(xml, at + 7, "\""));
    }
    return ids;
}

/* ---- writing ---- */

namespace
{

bool is_identity(const Affine &m)
{
    // Compared exactly, without a tolerance: the slightest turn or shift is still written as a
    // transform.
    return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}

void append_numbers(std::string &out, std::initializer_list<double> values)
{
    const char *separator = "";
    for (double value : values) {
        out += separator;
        svg_append_number(out, value);
        separator = " ";
    }
}

} // namespace

void svg_append_kept(std::string &out, const CElemForeign &elem, const char *marker, bool hidden)
{
    Affine m = elem.transform();
    // A visible element that has not moved is written bare, without <g> or marker, so it gains no
    // wrapper by being saved.
    bool moved = !is_identity(m), wrapped = moved || hidden;
    if (wrapped) {
        out += "<g";
        if (marker != nullptr) {
            out += ' ';
            out += marker;
        }
        if (hidden)
            out += " display=\"none\"";
    }
    if (moved) {
        out += " transform=\"";
        // Only the linear part decides: (1, 0, 0, 1, 5, 7) is written as a translate with 5 and 7,
        // anything else as a matrix of all six numbers.
        if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1) {
            out += "translate(";
            append_numbers(out, {m.e, m.f});
        } else {
            out += "matrix(";
            append_numbers(out, {m.a, m.b, m.c, m.d, m.e, m.f});
        }
        out += ")\"";
    }
    if (wrapped)
        out += '>';
    // Goes in unescaped, since it is markup already.
    out += elem.xml();
    if (wrapped)
        out += "</g>";
    out += '\n';
}

void svg_append_kept_definitions(std::string &out, const std::vector<CElem *> &list)
{
    std::set<std::string> written;
    // Gathered apart from out, so that <defs> is written only when there is something to put in
    // it.
    std::string definitions;
    for (const CElem *elem : list) {
        if (elem->kind != CElem::KIND_FOREIGN)
            continue;
        for (const auto &definition : static_cast<const CElemForeign *>(elem)->definitions())
            if (written.insert(definition.id).second)
                definitions += definition.xml + "\n";
    }
    if (!definitions.empty())
        out += "<defs>\n" + definitions + "</defs>\n";
}

/* ---- the kept attributes of mapped elements ---- */

namespace
{

std::string escaped_value(const std::string &value)
{
    std::string out;
    append_escaped(out, value.data(), value.size(), true);
    return out;
}

/* Every value of an id attribute in recorded XML, as written there. */
void collect_ids(const std::string &xml, std::unordered_set<std::string> &ids)
{
    // The leading space keeps names such as xml:id and data-id from matching.
    const std::string opening = " id=\"";
    for (size_t at = xml.find(opening); at != std::string::npos; at = xml.find(opening, at + 1)) {
        size_t start = at + opening.size(), end = xml.find('"', start);
        if (end != std::string::npos)
            ids.insert(xml.substr(start, end - start));
    }
}

/* Whether the start tag from tag_start on (its name first) already has an attribute of the
 * name: the name after a space and before '="'; values hold no '"'. */
bool has_attribute(const std::string &out, size_t tag_start, const std::string &name)
{
    // The search runs to the end of out, so the start tag must be the last thing in it. For "id"
    // in <g data-id="a" id="b" the first hit has '-' before it and is passed over; the second
    // counts.
    for (size_t at = out.find(name, tag_start + 1); at != std::string::npos;
         at = out.find(name, at + 1))
        if (out[at - 1] == ' ' && out.compare(at + name.size(), 2, "=\"") == 0)
            return true;
    return false;
}

} // namespace

KeptAttributeWriter::KeptAttributeWriter(const std::vector<CElem *> &list)
{
    // The whole list is scanned before anything is written, because the root's declarations
    // precede all elements, and because an id in a foreign element must win over a kept id even if
    // it comes later in the list.
    for (const CElem *elem : list) {
        if (elem->kind == CElem::KIND_FOREIGN) {
            const auto *foreign = static_cast<const CElemForeign *>(elem);
            collect_ids(foreign->xml(), ids_);
            for (const auto &definition : foreign->definitions())
                collect_ids(definition.xml, ids_);
        }
        // Pointers, so that the shared pointers are not copied.
        for (const auto *kept : {&elem->kept, &elem->group_kept})
            declare(*kept);
        if (elem->kind == CElem::KIND_TEXT)
            for (const auto &line : static_cast<const CElemText *>(elem)->lineKept())
                declare(line);
        if (elem->levels)
            for (const KeptLevel &level : elem->levels->levels)
                declare(level.attributes);
    }
}

void KeptAttributeWriter::declare(const std::shared_ptr<const KeptAttributes> &kept)
{
    if (!kept)
        return;
    for (const KeptAttribute &a : *kept) {
        std::string prefix = kept_prefix(a.name);
        // emplace keeps the first URI of a prefix; append() deals with an attribute that has a
        // different one.
        if (!prefix.empty() && prefix != "xml")
            root_.emplace(prefix, a.uri);
    }
}

void KeptAttributeWriter::reserveId(const std::string &id)
{
    // Escaped, because ids_ also holds ids cut straight from XML text, and the two must compare
    // equal. It has to be called before the kept attributes are appended, or a kept id may already
    // have taken the name.
    ids_.insert(escaped_value(id));
}

void KeptAttributeWriter::reserveIdsIn(const std::string &xml)
{
    collect_ids(xml, ids_);
}

void KeptAttributeWriter::appendDeclarations(std::string &out) const
{
    for (const auto &[prefix, uri] : root_)
        out += " xmlns:" + prefix + "=\"" + escaped_value(uri) + '"';
}

void KeptAttributeWriter::append(std::string &out, size_t tag_start, const CElem &elem)
{
    if (elem.kept)
        append(out, tag_start, *elem.kept);
}

void KeptAttributeWriter::appendGroup(std::string &out, size_t tag_start, const CElem &member)
{
    if (member.group_kept)
        append(out, tag_start, *member.group_kept);
}

void KeptAttributeWriter::appendLine(std::string &out, size_t tag_start, const CElemText &text,
                                     size_t line)
{
    const CElemText::LineKept &lines = text.lineKept();
    // The list may be shorter than the text has lines, and an entry may be null; both mean that
    // nothing was kept for the line.
    if (line < lines.size() && lines[line])
        append(out, tag_start, *lines[line]);
}

void KeptAttributeWriter::appendContent(std::string &out, const CElem &elem)
{
    if (!elem.kept_content)
        return;
    const std::string &xml = *elem.kept_content;
    const std::string opening = " id=\"";
    // Everything before this position is already in out or was cut.
    size_t copied = 0;
    for (size_t at = xml.find(opening); at != std::string::npos; at = xml.find(opening, at + 1)) {
        size_t start = at + opening.size(), end = xml.find('"', start);
        // The insert both tests and claims the id. With <a id="x"/><b id="x"/> and x still free,
        // the first claims it and stays; the second is cut from its leading space to its closing
        // quote, giving <a id="x"/><b/>.
        if (end == std::string::npos || ids_.insert(xml.substr(start, end - start)).second)
            continue;
        out.append(xml, copied, at - copied); /* a copy's: the first holder keeps it */
        copied = end + 1;
    }
    // The rest after the last cut, or the whole content when nothing was cut.
    out.append(xml, copied, std::string::npos);
}

void KeptAttributeWriter::appendLevel(std::string &out, size_t tag_start, const KeptLevel &level)
{
    append(out, tag_start, *level.attributes);
}

void KeptAttributeWriter::append(std::string &out, size_t tag_start, const KeptAttributes &kept)
{
    std::set<std::string> declared_here;
    for (const KeptAttribute &a : kept) {
        // The order matters: an id that the tag already has is skipped before the insert, so the
        // unused value is not claimed. Attributes appended earlier in this loop are seen too, so a
        // repeated name is written once.
        if (has_attribute(out, tag_start, a.name) ||
            (a.name == "id" && !ids_.insert(escaped_value(a.value)).second))
            continue;
        if (!a.uri.empty()) {
            std::string prefix = kept_prefix(a.name);
            auto root = root_.find(prefix);
            // If the root binds p to one URI and p:x came with another, this tag declares p again
            // for itself, and declared_here keeps a second p attribute from repeating the
            // declaration, which would be malformed XML.
            if (root != root_.end() && root->second != a.uri && declared_here.insert(prefix).second)
                out += " xmlns:" + prefix + "=\"" + escaped_value(a.uri) + '"';
        }
        out += ' ';
        out += a.name;
        out += "=\"";
        append_escaped(out, a.value.data(), a.value.size(), true);
        out += '"';
    }
}
