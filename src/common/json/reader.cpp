// The strict JSON pull reader: the grammar of RFC 8259, UTF-8 checked inside strings, surrogate
// pairs joined, and a depth count over the containers that the caller reads.
#include "common/json/reader.hpp"

#include <cstdint>

#include "common/json/number.hpp"
#include "common/utf8.hpp"

namespace velmor::json {
namespace {

// Only the four white-space bytes of RFC 8259 are skipped; a form feed or vertical tab stops the
// skip and is then refused by whatever step looks at it.
bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The UTF-8 bytes of a code point into `bytes`; answers how many.
std::size_t encode_utf8(std::uint32_t code_point, char (&bytes)[4]) {
    // Example for U+00E9: 0xE9 is below 0x800, so the two bytes are 0xC0|(0xE9>>6) = 0xC3 and
    // 0x80|(0xE9&0x3F) = 0xA9.
    if (code_point < 0x80) {
        bytes[0] = static_cast<char>(code_point);
        return 1;
    }
    if (code_point < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (code_point >> 6));
        bytes[1] = static_cast<char>(0x80 | (code_point & 0x3F));
        return 2;
    }
    if (code_point < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (code_point >> 12));
        bytes[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (code_point & 0x3F));
        return 3;
    }
    // Reached for code points from 0x10000 up. Example U+1F600 gives F0 9F 98 80. From walk_escape
    // the largest input is 0x10FFFF, so the first byte is at most 0xF4.
    bytes[0] = static_cast<char>(0xF0 | (code_point >> 18));
    bytes[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 4;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Only the first failure sets the message and the byte position, as in "invalid number at byte 7";
// later failures return false but leave error() naming the first one.
bool JsonReader::fail(std::string_view why) {
    if (!failed_) {
        failed_ = true;
        error_ = std::string(why) + " at byte " + std::to_string(pos_);
    }
    return false;
}

void JsonReader::skip_white_space() {
    while (pos_ < text_.size() && is_white_space(text_[pos_])) ++pos_;
}

// Also moves pos_ past white space, so that the read_* calls can look at text_[pos_] as the
// value's first byte. The kind comes from that byte alone: "nul" passes as Null and fails later in
// expect_literal.
JsonKind JsonReader::peek() {
    if (failed_) return JsonKind::Invalid;
    skip_white_space();
    if (pos_ >= text_.size()) return JsonKind::Invalid;
    switch (text_[pos_]) {
        case 'n':
            return JsonKind::Null;
        case 't':
        case 'f':
            return JsonKind::Bool;
        case '"':
            return JsonKind::String;
        case '[':
            return JsonKind::Array;
        case '{':
            return JsonKind::Object;
        default:
            return (text_[pos_] == '-' || is_digit(text_[pos_])) ? JsonKind::Number
                                                                 : JsonKind::Invalid;
    }
}

// substr stops at the end of the text, so a cut-off "tru" compares unequal instead of reading past
// it. The byte after the word is not checked here; a following "x" is refused by the next step.
bool JsonReader::expect_literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return fail("invalid literal");
    pos_ += word.size();
    return true;
}

bool JsonReader::read_null() {
    if (peek() != JsonKind::Null) return fail("expected null");
    return expect_literal("null");
}

bool JsonReader::read_bool(bool& out) {
    if (peek() != JsonKind::Bool) return fail("expected a boolean");
    // `out` is set from the first letter before the rest of the literal is checked, so it may be
    // set even when the call fails.
    out = text_[pos_] == 't';
    return expect_literal(out ? "true" : "false");
}

bool JsonReader::read_string(std::string& out) {
    if (peek() != JsonKind::String) return fail("expected a string");
    // On failure `out` stays empty, because the first pass of scan_string measures without
    // writing.
    out.clear();
    return scan_string(&out);
}

// Gives the number's text only, checked against the grammar. Turning it into a value is the
// caller's task.
bool JsonReader::read_number(std::string& text) {
    if (peek() != JsonKind::Number) return fail("expected a number");
    text.clear();
    return scan_number(&text);
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool JsonReader::scan_number(std::string* out) {
    // Example "-0.5e+3": the sign, the single 0, ".5", then "e+3". In "01" only the 0 is taken,
    // and the 1 is left for the next step to refuse. A lone "-" and "1." both fail.
    const std::size_t start = pos_;
    const auto digits = [&] {
        const std::size_t from = pos_;
        while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
        return pos_ > from;
    };
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '0') {
        ++pos_;
    } else if (!digits()) {
        return fail("invalid number");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        if (!digits()) return fail("invalid number");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (!digits()) return fail("invalid number");
    }
    // `out` is null when skipping, and then nothing is copied.
    if (out != nullptr) out->assign(text_.substr(start, pos_ - start));
    return true;
}

// Where the bytes of a string go: counted, and appended when there is a text to append to.
struct JsonReader::StringSink {
    // Null during the measuring pass. `size` counts the bytes after decoding, and `escaped`
    // records whether any backslash was seen.
    std::string* out = nullptr;
    std::size_t size = 0;
    bool escaped = false;

    void add(std::string_view bytes) {
        size += bytes.size();
        if (out != nullptr) out->append(bytes);
    }
};

// A string may be a token or a password: its text is measured first and copied once into a buffer
// of its exact length, so that no outgrown buffer is freed holding a part of it. Most strings have
// no escape and are one copy of their bytes; the others are decoded a second time into the text.
bool JsonReader::scan_string(std::string* out) {
    // Callers have already seen the quotation mark at pos_, through peek or their own check.
    ++pos_;  // the opening quotation mark
    const std::size_t start = pos_;
    StringSink measured;
    if (!walk_string(measured)) return false;
    if (out == nullptr) return true;
    if (!measured.escaped) {
        // pos_ now stands after the closing mark. For the text "ab" in quotes, start is 1 and pos_
        // is 4, so substr(1, 2) takes ab.
        out->assign(text_.substr(start, pos_ - 1 - start));
        return true;
    }
    // The exact decoded size, so appending during the second pass never grows the buffer.
    out->reserve(measured.size);
    const std::size_t end = pos_;
    // The second pass must start from the body again, because the first pass left pos_ after the
    // closing mark.
    pos_ = start;
    StringSink decoded{.out = out};
    static_cast<void>(walk_string(decoded));  // the same text again: it cannot fail now
    pos_ = end;
    return true;
}

// One pass over a string's body from pos_ to after its closing quotation mark.
bool JsonReader::walk_string(StringSink& sink) {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            ++pos_;
            return true;
        }
        // JSON allows no raw byte below 0x20 inside a string; such bytes must be written as
        // escapes.
        if (byte < 0x20) return fail("control character in string");
        if (byte >= 0x80) {
            // The bytes of a valid multi-byte character are kept as they are, step.length of them.
            const common::Utf8Step step = common::decode_utf8_at(text_, pos_);
            if (!step.valid) return fail("invalid UTF-8 in string");
            sink.add(text_.substr(pos_, step.length));
            pos_ += step.length;
        } else if (c == '\\') {
            sink.escaped = true;
            ++pos_;
            if (!walk_escape(sink)) return false;
        } else {
            // The plain bytes up to the next one that needs a look of its own, at once.
            std::size_t end = pos_ + 1;
            while (end < text_.size()) {
                const auto next = static_cast<unsigned char>(text_[end]);
                if (next == '"' || next == '\\' || next < 0x20 || next >= 0x80) break;
                ++end;
            }
            sink.add(text_.substr(pos_, end - pos_));
            pos_ = end;
        }
    }
    // The text ended before a closing quotation mark.
    return fail("unterminated string");
}

// One escape, from pos_ after its backslash.
bool JsonReader::walk_escape(StringSink& sink) {
    // Takes exactly four hex digits, in either case; "00e9" gives 0xE9. pos_ moves only on
    // success.
    const auto read_code_unit = [&](std::uint32_t& unit) {
        if (pos_ + 4 > text_.size()) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex_value(text_[pos_ + i]);
            if (digit < 0) return false;
            unit = unit * 16 + static_cast<std::uint32_t>(digit);
        }
        pos_ += 4;
        return true;
    };
    if (pos_ >= text_.size()) return fail("unterminated string");
    char plain = 0;
    switch (text_[pos_++]) {
        case '"':
            plain = '"';
            break;
        case '\\':
            plain = '\\';
            break;
        case '/':
            plain = '/';
            break;
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case 'u': {
            std::uint32_t unit = 0;
            if (!read_code_unit(unit)) return fail("invalid \\u escape");
            // A low surrogate may only follow a high one, which the branch below consumes.
            if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("lone low surrogate");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                std::uint32_t low = 0;
                if (text_.substr(pos_, 2) != "\\u") return fail("lone high surrogate");
                pos_ += 2;
                if (!read_code_unit(low)) return fail("invalid \\u escape");
                if (low < 0xDC00 || low > 0xDFFF) return fail("lone high surrogate");
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            char bytes[4];
            sink.add(std::string_view(bytes, encode_utf8(unit, bytes)));
            return true;
        }
        default:
            return fail("invalid escape");
    }
    sink.add(std::string_view(&plain, 1));
    return true;
}

bool JsonReader::enter(char close, Mode mode) {
    // open_.size() counts the levels already open. With a max_depth_ of 2, "[[[" enters at sizes 0
    // and 1 and fails at size 2, so the deepest level read is max_depth_.
    if (mode == Mode::Read && open_.size() >= max_depth_) return fail("nesting too deep");
    open_.push_back(Open{close, true});
    // Steps past the opening bracket, which the caller has already checked.
    ++pos_;
    return true;
}

bool JsonReader::begin_object() {
    if (peek() != JsonKind::Object) return fail("expected an object");
    return enter('}', Mode::Read);
}

bool JsonReader::begin_array() {
    if (peek() != JsonKind::Array) return fail("expected an array");
    return enter(']', Mode::Read);
}

JsonReader::Step JsonReader::next_item(char close, Mode mode) {
    // Failures are sticky here too. A call with no container begun also fails.
    if (failed_ || open_.empty()) {
        fail("no open container");
        return Step::Fail;
    }
    skip_white_space();
    if (pos_ >= text_.size()) {
        fail("unexpected end");
        return Step::Fail;
    }
    // The closing bracket is tested before the comma, so "[]" and "[1 ]" both end here.
    if (text_[pos_] == close) {
        ++pos_;
        open_.pop_back();
        return Step::Done;
    }
    // The first item needs no comma. After it, every item must start with one.
    if (open_.back().first_item) {
        open_.back().first_item = false;
        return Step::Item;
    }
    if (text_[pos_] != ',') {
        fail(mode == Mode::Read ? "expected a comma" : "expected a comma or a closing bracket");
        return Step::Fail;
    }
    // After a comma the item itself is not checked. In "[1,]" the value read then meets ']', sees
    // Invalid, and fails, which refuses a trailing comma.
    ++pos_;
    return Step::Item;
}

JsonReader::Step JsonReader::expect_colon() {
    skip_white_space();
    if (pos_ >= text_.size() || text_[pos_] != ':') {
        fail("expected a colon");
        return Step::Fail;
    }
    ++pos_;
    return Step::Item;
}

// The key goes through read_string, so a key that is not a string fails with "expected a string".
JsonReader::Step JsonReader::next_member(std::string& key) {
    const Step step = next_item('}', Mode::Read);
    if (step != Step::Item) return step;
    if (!read_string(key)) return Step::Fail;
    return expect_colon();
}

JsonReader::Step JsonReader::next_element() {
    return next_item(']', Mode::Read);
}

bool JsonReader::read_value(JsonValue& out) {
    switch (peek()) {
        case JsonKind::Null:
            out.value = JsonNull{};
            return read_null();
        case JsonKind::Bool: {
            bool flag = false;
            if (!read_bool(flag)) return false;
            out.value = flag;
            return true;
        }
        case JsonKind::Number: {
            JsonNumber number;
            if (!read_number(number.text)) return false;
            // A number beyond the double range cannot be represented; refuse it as unreadable.
            if (!json_number_as_double(number.text)) return fail("number out of range");
            out.value = std::move(number);
            return true;
        }
        case JsonKind::String: {
            std::string text;
            if (!read_string(text)) return false;
            out.value = std::move(text);
            return true;
        }
        case JsonKind::Array: {
            if (!begin_array()) return false;
            JsonArray items;
            Step step;
            // Each element is read by recursion, one call per level, within the depth limit
            // checked in enter.
            while ((step = next_element()) == Step::Item) {
                items.emplace_back();
                // On failure `out` is left without the partial array.
                if (!read_value(items.back())) return false;
            }
            if (step == Step::Fail) return false;
            out.value = std::move(items);
            return true;
        }
        case JsonKind::Object: {
            if (!begin_object()) return false;
            JsonObject members;
            std::string key;
            Step step;
            while ((step = next_member(key)) == Step::Item) {
                // Members are appended in the order of the text. This loop does not look for
                // repeated keys; the reused `key` is cleared by read_string before each new key.
                members.push_back(JsonMember{std::move(key), JsonValue{}});
                if (!read_value(members.back().value)) return false;
            }
            if (step == Step::Fail) return false;
            out.value = std::move(members);
            return true;
        }
        case JsonKind::Invalid:
            break;
    }
    // Reached for Invalid: the end of the text, or a byte that starts no value.
    return fail("expected a value");
}

bool JsonReader::skip_key() {
    skip_white_space();
    if (pos_ >= text_.size()) return fail("unexpected end");
    if (text_[pos_] != '"') return fail("expected a key");
    // Checks the key's grammar and UTF-8 and keeps nothing.
    return scan_string(nullptr);
}

// The start of a skipped value: a scalar scanned whole, or a container entered.
bool JsonReader::skip_scalar_or_enter() {
    skip_white_space();
    if (pos_ >= text_.size()) return fail("unexpected end");
    // Works from the first byte without peek. Literals are checked whole here, and numbers go
    // through the same grammar as reading.
    switch (text_[pos_]) {
        case '{':
            return enter('}', Mode::Skip);
        case '[':
            return enter(']', Mode::Skip);
        case '"':
            return scan_string(nullptr);
        case 't':
            return expect_literal("true");
        case 'f':
            return expect_literal("false");
        case 'n':
            return expect_literal("null");
        default:
            if (text_[pos_] == '-' || is_digit(text_[pos_])) return scan_number(nullptr);
            return fail("expected a value");
    }
}

// A loop over the steps rather than a recursion: each turn starts one value, then closes every
// container that ends after it, until the next item begins or the skipped value is done.
bool JsonReader::skip_value() {
    if (failed_) return false;
    // The depth at entry. The skip is done once the containers it opened are closed again; for a
    // scalar that is true at once.
    const std::size_t outer = open_.size();
    for (;;) {
        // Example [1,{"a":2}]: '[' is entered; 1 is scanned; the comma leads on to '{', which is
        // entered; the key and colon are taken, then 2 is scanned; '}' and then ']' give Done, and
        // the depth is back at `outer`.
        if (!skip_scalar_or_enter()) return false;
        for (;;) {
            if (open_.size() == outer) return true;
            const char close = open_.back().close;
            const Step step = next_item(close, Mode::Skip);
            if (step == Step::Fail) return false;
            // A container closed, so the loop checks whether that ended the skipped value or
            // whether its parent has more items.
            if (step == Step::Done) continue;
            // An item of an object is a key and a colon before its value.
            if (close == '}' && (!skip_key() || expect_colon() == Step::Fail)) return false;
            break;
        }
    }
}

bool JsonReader::at_end() {
    // False while any container is still open, so the caller must close each one before asking.
    if (failed_ || !open_.empty()) return false;
    skip_white_space();
    return pos_ == text_.size();
}

}  // namespace velmor::json
