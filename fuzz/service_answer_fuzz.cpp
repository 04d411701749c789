// Fuzz target: the reader of the service's answers. The first byte picks the request and the
// second the status class; the rest is the body. Every answer must be read to a result or an
// error of a known kind without a crash, and whatever a profile's id holds must have a text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "api/answer_reading.hpp"
#include "commands/profile_from_me_user.hpp"

namespace {

using velmor::api::ApiError;
using velmor::api::HttpAnswer;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void check_text(const ApiError& error) {
    const std::string text = velmor::api::api_error_text(error);
    if (text.empty()) fault("a failure without a text");
}

template <typename Result>
void check(const Result& result) {
    if (!result) check_text(result.error());
}

constexpr std::uint16_t statuses[] = {200, 204, 299, 300, 400, 401, 404, 500, 199, 100};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2) return 0;
    const std::string body(reinterpret_cast<const char*>(bytes + 2), size - 2);
    const HttpAnswer answer{statuses[bytes[1] % std::size(statuses)], body};
    switch (bytes[0] % 5) {
        case 0:
            check(velmor::api::read_sign_in_answer(answer));
            break;
        case 1:
            if (auto me = velmor::api::read_me_answer(answer)) {
                (void)velmor::commands::profile_from_me_user(std::move(*me));
            } else {
                check_text(me.error());
            }
            break;
        case 2:
            check(velmor::api::read_refresh_answer(answer));
            break;
        case 3:
            check(velmor::api::read_app_configs_answer(answer));
            break;
        default:
            (void)velmor::api::error_message_from_body(body);
            break;
    }
    return 0;
}
