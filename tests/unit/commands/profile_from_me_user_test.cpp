// The profile's id text for every kind of JSON value the service may send as the id.
#include "commands/profile_from_me_user.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/json/reader.hpp"

namespace velmor::commands {
namespace {

std::string id_text_of(const std::string& json) {
    json::JsonReader reader(json);
    json::JsonValue value;
    EXPECT_TRUE(reader.read_value(value) && reader.at_end()) << json;
    return id_text(value);
}

TEST(ProfileIdText, FollowsTheJsonValueThatWasSent) {
    const std::pair<const char*, const char*> cases[] = {
        // strings: unescaped, no quotation marks
        {R"("u-42")", "u-42"},
        {R"("a\"b\\c\u00e9\n")", "a\"b\\c\xC3\xA9\n"},
        {R"("")", ""},
        // integers within 64 bits keep their digits, beyond 2^53 included
        {"42", "42"},
        {"-7", "-7"},
        {"0", "0"},
        {"9007199254740993", "9007199254740993"},
        {"18446744073709551615", "18446744073709551615"},
        {"-9223372036854775808", "-9223372036854775808"},
        // every other number: the shortest text of its double, with a fraction or an exponent
        {"18446744073709551616", "1.8446744073709552e19"},
        {"-9223372036854775809", "-9.223372036854776e18"},
        {"123456789012345678901234567890", "1.2345678901234568e29"},
        {"1.5", "1.5"},
        {"2.0", "2.0"},
        {"1e2", "100.0"},
        {"1E2", "100.0"},
        {"-0", "-0.0"},
        {"-0.0", "-0.0"},
        {"0.1", "0.1"},
        {"1e300", "1e300"},
        {"1e-7", "1e-7"},
        {"1e21", "1e21"},
        {"1e20", "1e20"},
        {"1e16", "1e16"},
        {"1e15", "1000000000000000.0"},
        {"0.00001", "0.00001"},
        {"0.000001", "1e-6"},
        {"1.5e-7", "1.5e-7"},
        {"-2.5e300", "-2.5e300"},
        {"12345678.9", "12345678.9"},
        {"123456.0e-3", "123.456"},
        {"1e-400", "0.0"},
        {"-1e-400", "-0.0"},
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        // arrays and objects: compact, keys sorted byte-wise, the last of a repeated key counts
        {"[]", "[]"},
        {"{}", "{}"},
        {R"([ 1, "a", null, [ true, -0, 1e2 ] ])", R"([1,"a",null,[true,-0.0,100.0]])"},
        {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
        {R"({"a":1,"a":2})", R"({"a":2})"},
        {"{\"\xC3\xA9\":1,\"z\":2,\"A\":3}", "{\"A\":3,\"z\":2,\"\xC3\xA9\":1}"},
        {R"({"x":{"b":[1,{"d":1,"c":2,"d":[3]}],"a":null},"x":{"k":{"k":0,"j":1}}})",
         R"({"x":{"k":{"j":1,"k":0}}})"},
        {R"([{"b":[{"z":1,"y":2,"y":3}],"a":0}])", R"([{"a":0,"b":[{"y":3,"z":1}]}])"},
        // inside arrays and objects strings are quoted: quote, backslash and control characters
        // escaped, everything else (DEL and "/" included) unchanged
        {R"(["a\"b\\c\u0001\u001F\u007f\/\t\u00e9"])",
         "[\"a\\\"b\\\\c\\u0001\\u001f\x7F/\\t\xC3\xA9\"]"},
        {R"({"k\n":"v"})", R"({"k\n":"v"})"},
    };
    for (const auto& [json, expected] : cases) EXPECT_EQ(id_text_of(json), expected) << json;
}

TEST(ProfileFromMeUser, MovesTheOtherFieldsUnchanged) {
    api::MeUserData user{.id = json::JsonValue{json::JsonNumber{"5"}},
                         .email = "Ann@Example.org ",
                         .role = "admin",
                         .is_email_verified = true};
    const user::UserProfile profile = profile_from_me_user(std::move(user));
    EXPECT_EQ(profile.id, "5");
    EXPECT_EQ(profile.email, "Ann@Example.org ");
    EXPECT_EQ(profile.role, "admin");
    EXPECT_TRUE(profile.is_email_verified);
}

}  // namespace
}  // namespace velmor::commands
