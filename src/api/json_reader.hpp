// A strict pull reader for the service's JSON bodies: the caller walks the text value by value, so
// duplicate keys, the nesting limit of read values and trailing text are its own decisions to make.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "api/json_value.hpp"

namespace velmor::api {

// Nesting of read values: the outermost array or object is level 1, and this is the deepest level
// that is still read. Skipped values have no limit.
inline constexpr int max_read_depth = 127;

enum class JsonKind { Null, Bool, Number, String, Array, Object, Invalid };

// Any thread; one reader belongs to one thread at a time. Every failure is sticky: once a call
// returns false (or Step::Fail), every later call fails as well, and error() says why.
class JsonReader {
  public:
    enum class Step { Item, Done, Fail };

    // The reader keeps a view: the text must outlive it.
    explicit JsonReader(std::string_view text) : text_(text) {}
    explicit JsonReader(const char* text) : text_(text) {}
    explicit JsonReader(std::string&&) = delete;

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
    // Steps over one whole value of any kind; checks the grammar but not the nesting depth.
    bool skip_value();

    // True when only white space is left.
    bool at_end();

    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

  private:
    bool fail(std::string_view why);
    void skip_white_space();
    bool expect_literal(std::string_view word);
    bool scan_number(std::string* out);
    bool scan_string(std::string* out);
    bool enter();
    Step next_item(char close);

    std::string_view text_;
    std::size_t pos_ = 0;
    // One entry per open container of the read path: whether its first item is still to come.
    std::vector<bool> first_item_;
    bool failed_ = false;
    std::string error_;
};

}  // namespace velmor::api
