/*
 * A recording of the elements of an SVG document as they are read: their
 * names, attributes and character data in document order, and where each
 * element's content ends.  <use> copies an element by its id from it: the
 * reader plays the element's events again through an SvgTapeSink.  The
 * recording keeps at most SVG_TAPE_MAX_BYTES of text; past that it stops,
 * and the elements after it cannot be found.
 */
#ifndef PENTARI_SVG_TAPE_H
#define PENTARI_SVG_TAPE_H

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

enum { SVG_TAPE_MAX_BYTES = 32 * 1024 * 1024 };

/* What a played element is handed to. */
class SvgTapeSink
{
  public:
    virtual ~SvgTapeSink() = default;
    /* As GMarkup gives them: names and values end with a null. */
    virtual void start(const char *name, const char **names, const char **values) = 0;
    virtual void end() = 0;
    virtual void characters(const char *text, size_t length) = 0;
};

class SvgTape
{
  public:
    void start(const char *name, const char **names, const char **values);
    void end();
    void characters(const char *text, size_t length);

    /* Where the first element of that id starts, or NOT_FOUND. */
    static const size_t NOT_FOUND = size_t(-1);
    size_t find(const std::string &id) const;
    /* Whether the element's end has been read: its content is all there. */
    bool complete(size_t at) const;
    /* The elements of its subtree, itself counted. */
    size_t elements(size_t at) const;
    /* The bytes the recording keeps of its subtree. */
    size_t bytes_of(size_t at) const;
    /* Plays a complete element's events, its content included, into the sink. */
    void play(size_t at, SvgTapeSink &sink) const;

  private:
    enum Kind { START, END, TEXT };
    struct Event {
        Kind kind;
        std::string text;                    /* the name, or the characters */
        std::vector<std::string> attributes; /* name, value, name, value... */
        size_t end = 0;                      /* a start's end event; 0 while open */
        size_t elements = 0;                 /* a start's subtree, once complete */
        size_t bytes = 0;                    /* a start's subtree's, once complete */
    };
    std::vector<Event> events;
    std::unordered_map<std::string, size_t> ids;
    std::vector<size_t> open; /* the starts not ended yet */
    size_t bytes = 0;
    size_t started = 0; /* starts recorded */
    bool full = false;  /* past SVG_TAPE_MAX_BYTES: nothing more is recorded */

    bool room_for(size_t more);
};

#endif
