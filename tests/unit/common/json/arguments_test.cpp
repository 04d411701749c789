// A call's argument tree after the wipe: every string value is empty and its bytes are zeros,
// nested ones included; keys, numbers, booleans and null stay as they were.
#include "common/json/arguments.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace velmor::json {
namespace {

TEST(WipeStrings, EmptiesEveryStringValueAndKeepsTheRest) {
    struct Case {
        const char* args;
        const char* after;
    };
    const Case cases[] = {
        {R"({"email":"ann@example.org","password":"correct horse battery staple"})",
         R"({"email":"","password":""})"},
        {R"({"params":{"topicId":3,"search":"lé","tags":["a",["b"],null,true,1.5]}})",
         R"({"params":{"search":"","tags":["",[""],null,true,1.5],"topicId":3}})"},
        {R"("alone")", R"("")"},
        {R"(7)", R"(7)"},
        {R"({})", R"({})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto args = nlohmann::json::parse(c.args);
        wipe_strings(args);
        EXPECT_EQ(args, nlohmann::json::parse(c.after));
    }
}

TEST(WipeStrings, OverwritesTheBytesWhereTheSecretStood) {
    // Longer than any text kept inside the string object itself, so the buffer is on the heap.
    auto args = nlohmann::json::parse(R"({"password":"a password well over sixteen bytes"})");
    std::string& password = args["password"].get_ref<std::string&>();
    const char* buffer = password.data();
    const std::size_t length = password.size();
    wipe_strings(args);
    // The string is empty but still owns its buffer, which now holds only zeros.
    ASSERT_EQ(password.data(), buffer);
    EXPECT_EQ(std::string(buffer, length), std::string(length, '\0'));
}

TEST(WipeStrings, ReachesAStringNestedDeeperThanTheStackWouldAllow) {
    constexpr int levels = 100000;
    auto args = nlohmann::json::parse(std::string(levels, '[') + R"("the secret")" +
                                      std::string(levels, ']'));
    wipe_strings(args);
    const nlohmann::json* innermost = &args;
    while (innermost->is_array()) innermost = &innermost->front();
    EXPECT_EQ(*innermost, "");
}

}  // namespace
}  // namespace velmor::json
