// Reading a JSON number's text as a double without depending on the process locale.
#pragma once

#include <locale.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velmor::json {

// The double nearest to a JSON number's text; none when its magnitude is beyond the largest
// double. A value too small for a double reads as zero of its sign, as strtod rounds it.
inline std::optional<double> json_number_as_double(std::string_view text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc{} && end == text.data() + text.size()) return value;
    if (ec != std::errc::result_out_of_range) return std::nullopt;
    // from_chars reports both overflow and underflow alike; strtod under the "C" locale tells
    // them apart (the GTK program may have switched the decimal point of the process locale).
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (c_locale == locale_t{}) return std::nullopt;
    const std::string copy(text);
    const double rounded = strtod_l(copy.c_str(), nullptr, c_locale);
    if (std::isinf(rounded)) return std::nullopt;
    return rounded;
}

}  // namespace velmor::json
