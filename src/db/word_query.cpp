// Building the word-list statement and its search text.
#include "db/word_query.hpp"

#include <glib.h>

#include <memory>

#include "common/glib_ptr.hpp"
#include "common/utf8.hpp"

namespace velmor::db {
namespace {

using common::decode_utf8_at;
using common::find_utf8_error;
using common::Utf8Step;

constexpr std::string_view word_query_prefix =
    "SELECT id, word, meaning, topic, times_shown, last_shown, created_at\n"
    "FROM words\n"
    "WHERE topic = (SELECT topic FROM topics WHERE id = ?1)\n"
    "AND word LIKE '%' || ?2 || '%'\n"
    "ORDER BY ";

// The code points of the Unicode White_Space property.
bool is_unicode_white_space(char32_t code_point) {
    return (code_point >= 0x09 && code_point <= 0x0D) || code_point == 0x20 || code_point == 0x85 ||
           code_point == 0xA0 || code_point == 0x1680 ||
           (code_point >= 0x2000 && code_point <= 0x200A) || code_point == 0x2028 ||
           code_point == 0x2029 || code_point == 0x202F || code_point == 0x205F ||
           code_point == 0x3000;
}

}  // namespace

std::string word_query_text(const GetWordsParams& params) {
    std::string text(word_query_prefix);
    text += params.sort_field == "meaning" ? "meaning" : "word";
    text += sorts_descending(params.sort_direction) ? " DESC" : " ASC";
    return text;
}

bool sorts_descending(std::string_view direction) {
    // Lower-casing never removes a character, so a NUL stays in the result, and a text that is
    // not UTF-8 has no lower-case form at all; neither can become "desc". Both are ruled out
    // first because the lower-casing stops at a NUL and expects valid UTF-8.
    if (direction.find('\0') != std::string_view::npos || find_utf8_error(direction)) {
        return false;
    }
    const common::CharPtr lowered(
        g_utf8_strdown(direction.data(), static_cast<gssize>(direction.size())));
    return lowered != nullptr && std::string_view(lowered.get()) == "desc";
}

std::string trimmed_search_text(const std::optional<std::string>& search) {
    if (!search) return {};
    const std::string_view text = *search;
    // Bytes that are not UTF-8 count as part of the text: only real white space is removed.
    std::size_t begin = 0;
    std::size_t end = 0;
    bool found = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Step step = decode_utf8_at(text, pos);
        if (!step.valid || !is_unicode_white_space(step.code_point)) {
            if (!found) begin = pos;
            found = true;
            end = pos + step.length;
        }
        pos += step.length;
    }
    return found ? std::string(text.substr(begin, end - begin)) : std::string();
}

}  // namespace velmor::db
