/*
 * The recording of an SVG document's elements for <use>: events in
 * document order, an index of ids, and each element's end.
 */
#include "files/svg_tape.h"

#include <cstring>

#include "files/svg_syntax.h"

/* Counts the bytes an event keeps; false, and nothing more recorded, past the bound. */
bool SvgTape::room_for(size_t more)
{
    if (full || bytes + more > SVG_TAPE_MAX_BYTES) {
        full = true;
        return false;
    }
    bytes += more;
    return true;
}

void SvgTape::start(const char *name, const char **names, const char **values)
{
    size_t size = strlen(name) + sizeof(Event);
    for (int i = 0; names[i]; i++)
        size += strlen(names[i]) + strlen(values[i]) + 2 * sizeof(std::string);
    if (!room_for(size))
        return;
    Event event{START, name, {}};
    event.elements = started;   /* until its end: the starts before it */
    event.bytes = bytes - size; /* until its end: the bytes before it */
    for (int i = 0; names[i]; i++) {
        event.attributes.emplace_back(names[i]);
        event.attributes.emplace_back(values[i]);
        if (strcmp(names[i], "id") == 0)
            ids.emplace(svg_trimmed(values[i]), events.size());
    }
    open.push_back(events.size());
    events.push_back(std::move(event));
    started++;
}

void SvgTape::end()
{
    if (full || open.empty() || !room_for(sizeof(Event)))
        return;
    Event &start = events[open.back()];
    start.end = events.size();
    /* The starts since this one's, itself among them. */
    start.elements = started - start.elements;
    start.bytes = bytes - start.bytes;
    open.pop_back();
    events.push_back({END, "", {}});
}

void SvgTape::characters(const char *text, size_t length)
{
    if (open.empty() || !room_for(length + sizeof(Event)))
        return;
    events.push_back({TEXT, std::string(text, length), {}});
}

size_t SvgTape::find(const std::string &id) const
{
    auto found = ids.find(id);
    return found == ids.end() ? NOT_FOUND : found->second;
}

bool SvgTape::complete(size_t at) const
{
    return at < events.size() && events[at].end != 0;
}

size_t SvgTape::elements(size_t at) const
{
    return complete(at) ? events[at].elements : 0;
}

size_t SvgTape::bytes_of(size_t at) const
{
    return complete(at) ? events[at].bytes : 0;
}

void SvgTape::play(size_t at, SvgTapeSink &sink) const
{
    if (!complete(at))
        return;
    std::vector<const char *> names, values;
    for (size_t i = at; i <= events[at].end; i++) {
        const Event &event = events[i];
        if (event.kind == END) {
            sink.end();
        } else if (event.kind == TEXT) {
            sink.characters(event.text.data(), event.text.size());
        } else {
            names.clear();
            values.clear();
            for (size_t k = 0; k + 1 < event.attributes.size(); k += 2) {
                names.push_back(event.attributes[k].c_str());
                values.push_back(event.attributes[k + 1].c_str());
            }
            names.push_back(nullptr);
            values.push_back(nullptr);
            sink.start(event.text.c_str(), names.data(), values.data());
        }
    }
}
