// A strict pull reader for the service's JSON bodies: the caller walks the text value by value, so
// duplicate keys, the nesting limit of read values and trailing text are its own decisions to make.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/value.hpp"

namespace velmor::json {

// Nesting of read values: the outermost array or object is level 1, and this is the deepest level
// that is still read unless the reader is given another. Skipped values have no limit.
inline constexpr std::size_t max_read_depth = 127;

enum class JsonKind { Null, Bool, Number, String, Array, Object, Invalid };

// Any thread; one reader belongs to one thread at a time. Every failure is sticky: once a call
// returns false (or Step::Fail), every later call fails as well, and error() says why.
class JsonReader {
  public:
    enum class Step { Item, Done, Fail };

    // The reader keeps a view: the text must outlive it. read_value recurses once per level, so a
    // deeper `max_depth` is only for a caller that walks containers with its own loop.
    explicit JsonReader(std::string_view text, std::size_t max_depth = max_read_depth)
        : text_(text), max_depth_(max_depth) {}
    explicit JsonReader(const char* text, std::size_t max_depth = max_read_depth)
        : text_(text), max_depth_(max_depth) {}
    explicit JsonReader(std::string&&, std::size_t = max_read_depth) = delete;

    // The kind of the next value, after white space; Invalid at the end or before anything else.
    JsonKind peek();

    bool read_null();
    bool read_bool(bool& out);
    bool read_string(std::string& out);
    bool read_number(std::string& text);

    // '{' then next_member() until Done; the key comes unescaped and the colon is consumed.
    bool begin_object();
    Step next_member(std::string& key);
    // '[' then next_element() until Done.
    bool begin_array();
    Step next_element();

    // Reads one whole value of any kind within the nesting limit.
    bool read_value(JsonValue& out);
    // Steps over one whole value of any kind through the same steps, keeping nothing; checks the
    // grammar but not the nesting depth.
    bool skip_value();

    // True when only white space is left.
    bool at_end();

    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

  private:
    // Reading keeps what it scans and counts the nesting; skipping keeps nothing, has no limit
    // and words a few of its failures as a step over the whole value sees them.
    enum class Mode { Read, Skip };
    // An open container: the bracket that closes it and whether its first item is still to come.
    struct Open {
        char close;
        bool first_item;
    };

    bool fail(std::string_view why);
    void skip_white_space();
    bool expect_literal(std::string_view word);
    bool scan_number(std::string* out);
    struct StringSink;
    bool scan_string(std::string* out);
    bool walk_string(StringSink& sink);
    bool walk_escape(StringSink& sink);
    bool enter(char close, Mode mode);
    Step next_item(char close, Mode mode);
    Step expect_colon();
    bool skip_key();
    bool skip_scalar_or_enter();

    std::string_view text_;
    std::size_t max_depth_;
    std::size_t pos_ = 0;
    // The containers open on the way in, read or skipped; kept on the heap, so that a deeply
    // nested skipped value costs no stack.
    std::vector<Open> open_;
    bool failed_ = false;
    std::string error_;
};

}  // namespace velmor::json
