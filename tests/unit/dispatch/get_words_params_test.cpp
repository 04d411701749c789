// Reading `params` of the word list: the object and array forms and every refusal text.
#include "dispatch/get_words_params.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmor::dispatch {
namespace {

struct ParamsCase {
    const char* json_text;
    db::GetWordsParams accepted;  // ignored when `refusal` is set
    std::string refusal;
};

bool same(const db::GetWordsParams& a, const db::GetWordsParams& b) {
    return a.topic_id == b.topic_id && a.sort_field == b.sort_field &&
           a.sort_direction == b.sort_direction && a.search == b.search;
}

TEST(GetWordsParamsReading, AcceptsTheObjectAndArrayFormsAndRefusesTheRest) {
    const std::vector<ParamsCase> cases = {
        {R"({"topicId":3,"sortField":"word","sortDirection":"asc"})",
         {3, "word", "asc", std::nullopt},
         ""},
        {R"({"sortDirection":"DESC","search":" ab ","topicId":-1,"sortField":"meaning"})",
         {-1, "meaning", "DESC", " ab "},
         ""},
        {R"({"topicId":3,"sortField":"","sortDirection":"","search":null})",
         {3, "", "", std::nullopt},
         ""},
        {R"({"topicId":3,"sortField":"word","sortDirection":"asc","search":"",)"
         R"("TopicId":"x","extra":[1]})",
         {3, "word", "asc", ""},
         ""},
        {R"([4,"word","desc",null])", {4, "word", "desc", std::nullopt}, ""},
        {R"([4,"word","desc","x"])", {4, "word", "desc", "x"}, ""},

        {R"({})", {}, "missing field `topicId`"},
        {R"({"topicid":1,"sortField":"word","sortDirection":"asc"})",
         {},
         "missing field `topicId`"},
        {R"({"topicId":1,"sortDirection":"asc"})", {}, "missing field `sortField`"},
        {R"({"topicId":1,"sortField":"word"})", {}, "missing field `sortDirection`"},
        {R"({"topicId":"1","sortField":"word"})", {}, "missing field `sortDirection`"},
        {R"({"topicId":"1","sortField":"word","sortDirection":"asc"})",
         {},
         R"(invalid type: string "1", expected i64)"},
        {R"({"topicId":1.5,"sortField":"word","sortDirection":"asc"})",
         {},
         "invalid type: floating point `1.5`, expected i64"},
        {R"({"topicId":1e2,"sortField":"word","sortDirection":"asc"})",
         {},
         "invalid type: floating point `100.0`, expected i64"},
        {R"({"topicId":null,"sortField":"word","sortDirection":"asc"})",
         {},
         "invalid type: null, expected i64"},
        {R"({"topicId":9223372036854775808,"sortField":"word","sortDirection":"asc"})",
         {},
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"topicId":1,"sortField":1,"sortDirection":2})",
         {},
         "invalid type: integer `1`, expected a string"},
        {R"({"topicId":1,"sortField":"word","sortDirection":null})",
         {},
         "invalid type: null, expected a string"},
        {R"({"topicId":1,"sortField":"word","sortDirection":"asc","search":5})",
         {},
         "invalid type: integer `5`, expected a string or null"},

        {R"([])", {}, "invalid length 0, expected struct GetWordsParams with 4 elements"},
        {R"([1,"word","asc"])",
         {},
         "invalid length 3, expected struct GetWordsParams with 4 elements"},
        {R"([1,"word","asc",null,null])", {}, "invalid length 5, expected fewer elements in array"},
        {R"(["1","word","asc",null])", {}, R"(invalid type: string "1", expected i64)"},
        {R"([1,"word",false,null])", {}, "invalid type: boolean `false`, expected a string"},

        {R"("topicId")", {}, R"(invalid type: string "topicId", expected struct GetWordsParams)"},
        {"7", {}, "invalid type: integer `7`, expected struct GetWordsParams"},
        {"null", {}, "invalid type: null, expected struct GetWordsParams"},
        {"true", {}, "invalid type: boolean `true`, expected struct GetWordsParams"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json_text);
        auto read = extract_get_words_params(nlohmann::json::parse(c.json_text));
        if (c.refusal.empty()) {
            ASSERT_TRUE(read.has_value()) << read.error();
            EXPECT_TRUE(same(*read, c.accepted));
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error(), c.refusal);
        }
    }
}

}  // namespace
}  // namespace velmor::dispatch
