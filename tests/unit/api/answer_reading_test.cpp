// How each request reads (status, body): the status rules, the envelope, the payload records and
// the error texts, as tables of cases.
#include "api/answer_reading.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "commands/profile_from_me_user.hpp"

namespace velmor::api {
namespace {

// Selects which reader `outcome` calls. The tables show that each request sorts statuses its own
// way: sign-in never yields UNAUTHORIZED, the profile request does on 401 and 404, refresh only on
// 401, and app configs never.
enum class Request { SignIn, Me, Refresh, AppConfigs };

// A Network error comes out as the bare word "network"; every other kind goes through
// api_error_text, so the expected texts in the tables match those checked in ApiErrorText.
std::string describe_error(ApiError error) {
    if (std::holds_alternative<Network>(error)) return "network";
    return api_error_text(std::move(error));
}

// One line per outcome, so that every case states the whole result.
std::string outcome(Request request, const HttpAnswer& answer) {
    // Each branch calls one reader and flattens either its error or its record into a single line.
    // That way one string comparison covers the whole result, fields included.
    switch (request) {
        case Request::SignIn: {
            auto read = read_sign_in_answer(answer);
            if (!read) return describe_error(std::move(read.error()));
            return "tokens " + read->access_token + " " + read->refresh_token;
        }
        case Request::Me: {
            auto read = read_me_answer(answer);
            if (!read) return describe_error(std::move(read.error()));
            // id_text renders whatever JSON value came as the id. For example, 7 gives "7", null
            // gives "null", and nested arrays come out compact, as the depth cases expect.
            return "user " + commands::id_text(read->id) + " " + read->email + " " + read->role +
                   " " + (read->is_email_verified ? "verified" : "unverified");
        }
        case Request::Refresh: {
            auto read = read_refresh_answer(answer);
            if (!read) return describe_error(std::move(read.error()));
            return "token " + *read;
        }
        // Only a status from 200 to 299 reaches the payload. The cases with 199 and 300 go the
        // server-failure way even with a valid envelope.
        case Request::AppConfigs: {
            auto read = read_app_configs_answer(answer);
            if (!read) return describe_error(std::move(read.error()));
            return "configs " + read->latest_version + " " +
                   (read->show_notification ? "true" : "false");
        }
    }
    // Reached only if `request` holds a value outside the four enumerators, because every case
    // above returns.
    return "";
}

// One row of a table. `name` labels a failure, and `expected` is the full line that `outcome` must
// produce.
struct Case {
    const char* name;
    Request request;
    std::uint16_t status;
    std::optional<std::string> body;  // none: the body could not be read ("connection reset")
    std::string expected;
};

// Builds the HttpAnswer for each row and compares it. A missing body becomes an unexpected
// "connection reset". The success path reports that as "DECODE_ERROR: connection reset", while a
// failure status shows an empty text, as in "SERVER_ERROR_503: ".
void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // The body starts default-built and is then set to either the given text or the read
        // failure.
        HttpAnswer answer{.status = c.status, .body = {}};
        if (c.body) {
            answer.body = *c.body;
        } else {
            answer.body = std::unexpected(std::string("connection reset"));
        }
        // EXPECT rather than ASSERT, so every row runs even after one fails, and the streamed name
        // tells which row broke.
        EXPECT_EQ(outcome(c.request, answer), c.expected) << c.name;
    }
}

// A valid app-configs payload. `envelope` wraps any payload text in success true, message null and
// the given data, and does no escaping.
const std::string configs_data = R"({"latestVersion":"0.4.0","showNotification":true})";
std::string envelope(const std::string& data) {
    return R"({"success":true,"message":null,"data":)" + data + "}";
}

// Builds `levels` opening brackets, `inside`, then as many closing ones. For example, (3, "1")
// gives "[[[1]]]". It is used to probe the nesting limits.
std::string nested_arrays(int levels, const std::string& inside) {
    return std::string(static_cast<std::size_t>(levels), '[') + inside +
           std::string(static_cast<std::size_t>(levels), ']');
}

// On failure, sign-in takes the reason only when the whole body is one object whose last "message"
// is a string. Otherwise the raw body is kept. The depth pair sets the limit: the object plus 126
// arrays is 127 levels and is read, while 127 arrays make 128 levels, so the whole body comes
// back.
TEST(AnswerStatusRules, EachRequestSortsStatusesAsItsOwn) {
    check_cases({
        {"sign-in refused with a reason", Request::SignIn, 401,
         R"({"message":"Invalid credentials"})", "SERVER_ERROR_401: Invalid credentials"},
        {"sign-in 500 with plain text", Request::SignIn, 500, "oops, not JSON",
         "SERVER_ERROR_500: oops, not JSON"},
        {"sign-in 500 with an empty body", Request::SignIn, 500, "", "SERVER_ERROR_500: "},
        {"sign-in reason that is a number", Request::SignIn, 400, R"({"message":42})",
         R"(SERVER_ERROR_400: {"message":42})"},
        {"sign-in without a reason", Request::SignIn, 400, R"({"error":"bad"})",
         R"(SERVER_ERROR_400: {"error":"bad"})"},
        {"sign-in reason given twice: the last counts", Request::SignIn, 400,
         R"({"message":"a","message":"b"})", "SERVER_ERROR_400: b"},
        {"sign-in reason whose last occurrence is no string", Request::SignIn, 400,
         R"({"message":"a","message":1})", R"(SERVER_ERROR_400: {"message":"a","message":1})"},
        {"sign-in reason in an array", Request::SignIn, 400, R"(["message"])",
         R"(SERVER_ERROR_400: ["message"])"},
        {"sign-in reason followed by text", Request::SignIn, 400, R"({"message":"a"} x)",
         R"(SERVER_ERROR_400: {"message":"a"} x)"},
        {"sign-in reason unescaped", Request::SignIn, 403, R"({"message":"caf\u00e9 \"closed\""})",
         "SERVER_ERROR_403: caf\xC3\xA9 \"closed\""},
        {"sign-in reason nested too deep", Request::SignIn, 400,
         "{\"message\":\"a\",\"x\":" + nested_arrays(127, "") + "}",
         "SERVER_ERROR_400: {\"message\":\"a\",\"x\":" + nested_arrays(127, "") + "}"},
        {"sign-in reason nested just deep enough", Request::SignIn, 400,
         "{\"message\":\"a\",\"x\":" + nested_arrays(126, "") + "}", "SERVER_ERROR_400: a"},
        {"sign-in never unauthorized, even on 404", Request::SignIn, 404, "", "SERVER_ERROR_404: "},
        {"profile 401", Request::Me, 401, R"({"message":"expired"})", "UNAUTHORIZED"},
        {"profile 404", Request::Me, 404, "", "UNAUTHORIZED"},
        {"profile 401 without a readable body", Request::Me, 401, std::nullopt, "UNAUTHORIZED"},
        {"profile 403 keeps the whole text", Request::Me, 403, R"({"message":"no"})",
         R"(SERVER_ERROR_403: {"message":"no"})"},
        {"refresh 401", Request::Refresh, 401, "", "UNAUTHORIZED"},
        {"refresh 404 is a server failure", Request::Refresh, 404, "gone",
         "SERVER_ERROR_404: gone"},
        {"configs 401 is a server failure", Request::AppConfigs, 401, "", "SERVER_ERROR_401: "},
        {"status 299 is success", Request::AppConfigs, 299, envelope(configs_data),
         "configs 0.4.0 true"},
        {"status 300 is a server failure", Request::AppConfigs, 300, envelope(configs_data),
         "SERVER_ERROR_300: " + envelope(configs_data)},
        {"status 199 is a server failure", Request::AppConfigs, 199, "", "SERVER_ERROR_199: "},
        {"status 204 without a body", Request::AppConfigs, 204, "",
         "DECODE_ERROR: error decoding response body"},
        {"invalid UTF-8 in a failure body", Request::AppConfigs, 502,
         "a\xFF"
         "b\xE2\x82"
         "c\xED\xA0\x80",
         "SERVER_ERROR_502: a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"
         "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"unreadable failure body", Request::SignIn, 503, std::nullopt, "SERVER_ERROR_503: "},
        {"unreadable success body", Request::AppConfigs, 200, std::nullopt,
         "DECODE_ERROR: connection reset"},
    });
}

// The envelope needs `success` as a boolean and `data` as a non-null value. `message` may be
// absent, null or a string. Unknown keys are skipped however often they repeat and however deep
// they nest, here 400 arrays. A listed key given twice, trailing text or a non-object envelope all
// give the generic decode error.
TEST(AnswerEnvelope, OnlyTheExpectedShapeIsAccepted) {
    // The generic text for any body that does not fit the expected shape. Only absent or null data
    // gets the more specific "missing data".
    const std::string decode = "DECODE_ERROR: error decoding response body";
    check_cases({
        {"valid", Request::AppConfigs, 200, envelope(configs_data), "configs 0.4.0 true"},
        {"success false still carries data", Request::AppConfigs, 200,
         R"({"success":false,"message":"ignored","data":)" + configs_data + "}",
         "configs 0.4.0 true"},
        {"message and data absent", Request::AppConfigs, 200, R"({"success":true})",
         "DECODE_ERROR: missing data"},
        {"data null", Request::AppConfigs, 200, envelope("null"), "DECODE_ERROR: missing data"},
        {"data null then trailing text", Request::AppConfigs, 200, envelope("null") + "x", decode},
        {"no success", Request::AppConfigs, 200, R"({"data":)" + configs_data + "}", decode},
        {"success as text", Request::AppConfigs, 200,
         R"({"success":"true","data":)" + configs_data + "}", decode},
        {"message as a number", Request::AppConfigs, 200,
         R"({"success":true,"message":5,"data":)" + configs_data + "}", decode},
        {"success twice", Request::AppConfigs, 200,
         R"({"success":true,"success":true,"data":)" + configs_data + "}", decode},
        {"unknown key twice is skipped", Request::AppConfigs, 200,
         R"({"x":1,"success":true,"x":{"y":[1,2]},"data":)" + configs_data + "}",
         "configs 0.4.0 true"},
        {"deep unknown value is skipped", Request::AppConfigs, 200,
         R"({"success":true,"extra":)" + nested_arrays(400, "1") + R"(,"data":)" + configs_data +
             "}",
         "configs 0.4.0 true"},
        {"white space around", Request::AppConfigs, 200,
         " \t\r\n" + envelope(configs_data) + " \t\r\n", "configs 0.4.0 true"},
        {"text after the value", Request::AppConfigs, 200, envelope(configs_data) + " x", decode},
        {"two values", Request::AppConfigs, 200, envelope(configs_data) + envelope(configs_data),
         decode},
        {"empty body", Request::AppConfigs, 200, "", decode},
        {"not JSON", Request::AppConfigs, 200, "<html>", decode},
        {"envelope as an array", Request::AppConfigs, 200, "[true,null," + configs_data + "]",
         decode},
        {"key written with an escape", Request::AppConfigs, 200,
         envelope(R"({"latest\u0056ersion":"1.0","showNotification":false})"), "configs 1.0 false"},
    });
}

// Payload fields must already have their exact JSON kind, because no text-to-boolean or
// number-to-text conversion is done. Keys are matched case-sensitively after unescaping. A listed
// key repeated is refused, and isEmailVerified defaults to unverified when absent.
TEST(AnswerPayloads, ValuesAreNotConverted) {
    const std::string decode = "DECODE_ERROR: error decoding response body";
    // A raw tab inside a string fails here as malformed JSON. An escaped \t passes the reader and
    // is later allowed in tokens.
    check_cases({
        {"boolean as text", Request::AppConfigs, 200,
         envelope(R"({"latestVersion":"1.0","showNotification":"true"})"), decode},
        {"version as a number", Request::AppConfigs, 200,
         envelope(R"({"latestVersion":1,"showNotification":true})"), decode},
        {"version null", Request::AppConfigs, 200,
         envelope(R"({"latestVersion":null,"showNotification":true})"), decode},
        {"keys are case-sensitive", Request::AppConfigs, 200,
         envelope(R"({"LatestVersion":"1.0","showNotification":true})"), decode},
        {"listed key twice", Request::AppConfigs, 200,
         envelope(R"({"latestVersion":"1.0","latestVersion":"2.0","showNotification":true})"),
         decode},
        {"payload as an array", Request::AppConfigs, 200, envelope(R"(["1.0",true])"), decode},
        {"tokens", Request::SignIn, 200,
         envelope(R"({"accessToken":"a1","refreshToken":"r1","extra":0})"), "tokens a1 r1"},
        {"refresh token missing", Request::SignIn, 200, envelope(R"({"accessToken":"a1"})"),
         decode},
        {"token with escapes", Request::Refresh, 200, envelope(R"({"accessToken":"a\/b\u0041"})"),
         "token a/bA"},
        {"invalid UTF-8 inside a string", Request::Refresh, 200,
         envelope("{\"accessToken\":\"a\xC0\xAF\"}"), decode},
        {"lone surrogate", Request::Refresh, 200, envelope(R"({"accessToken":"\ud800"})"), decode},
        {"control character inside a string", Request::Refresh, 200,
         envelope("{\"accessToken\":\"a\tb\"}"), decode},
        {"user", Request::Me, 200,
         envelope(R"({"userData":{"id":7,"email":"a@b.c","role":"user","isEmailVerified":true}})"),
         "user 7 a@b.c user verified"},
        {"user without the verified flag", Request::Me, 200,
         envelope(R"({"userData":{"id":"u1","email":"a@b.c","role":"admin"}})"),
         "user u1 a@b.c admin unverified"},
        {"user id null", Request::Me, 200,
         envelope(R"({"userData":{"id":null,"email":"e","role":"r"}})"),
         "user null e r unverified"},
        {"user without an id", Request::Me, 200,
         envelope(R"({"userData":{"email":"e","role":"r"}})"), decode},
        {"user id twice", Request::Me, 200,
         envelope(R"({"userData":{"id":1,"id":2,"email":"e","role":"r"}})"), decode},
        {"user email null", Request::Me, 200,
         envelope(R"({"userData":{"id":1,"email":null,"role":"r"}})"), decode},
        {"payload without userData", Request::Me, 200,
         envelope(R"({"id":1,"email":"e","role":"r"})"), decode},
        {"id beyond the double range", Request::Me, 200,
         envelope(R"({"userData":{"id":1e400,"email":"e","role":"r"}})"), decode},
        {"skipped number beyond the double range", Request::Me, 200,
         envelope(R"({"userData":{"id":1,"big":1e400,"email":"e","role":"r"}})"),
         "user 1 e r unverified"},
        // Envelope, payload and userData are levels 1 to 3; the id's arrays come on top.
        {"id at the deepest level that is read", Request::Me, 200,
         envelope(R"({"userData":{"email":"e","role":"r","id":)" + nested_arrays(124, "") + "}}"),
         "user " + nested_arrays(124, "") + " e r unverified"},
        {"id one level deeper", Request::Me, 200,
         envelope(R"({"userData":{"email":"e","role":"r","id":)" + nested_arrays(125, "") + "}}"),
         decode},
    });
}

// After decoding, each token is checked for control characters, and the access token is checked
// before the refresh token. NUL, line feed, carriage return, U+001F and DEL are refused, while
// tab, space and non-ASCII text pass unchanged.
TEST(AnswerTokens, OneThatCouldNeverBeSentIsRefusedBeforeAnyoneStoresIt) {
    // When both tokens hold a control character, only this access-token text is reported, as the
    // "both tokens" row shows.
    const std::string access = "DECODE_ERROR: accessToken holds a control character";
    const std::string refresh = "DECODE_ERROR: refreshToken holds a control character";
    check_cases({
        {"line feed in the access token", Request::SignIn, 200,
         envelope(R"({"accessToken":"a\nb","refreshToken":"r1"})"), access},
        {"carriage return in the refresh token", Request::SignIn, 200,
         envelope(R"({"accessToken":"a1","refreshToken":"r\r"})"), refresh},
        {"NUL in the refresh token", Request::SignIn, 200,
         envelope(R"({"accessToken":"a1","refreshToken":"\u0000r"})"), refresh},
        {"both tokens, the access token named first", Request::SignIn, 200,
         envelope(R"({"accessToken":"\u001fa","refreshToken":"\u007f"})"), access},
        {"DEL in a renewed token", Request::Refresh, 200, envelope(R"({"accessToken":"a\u007f"})"),
         access},
        {"line feed in a renewed token", Request::Refresh, 200, envelope(R"({"accessToken":"\n"})"),
         access},
        {"tab, spaces and text beyond ASCII are sent as they are", Request::SignIn, 200,
         envelope(R"({"accessToken":"a\tb c","refreshToken":"\u00e9"})"), "tokens a\tb c \u00e9"},
    });
}

// One check per error kind. The Server status prints in decimal across the whole 16-bit range, and
// an empty text still keeps the colon and space.
TEST(ApiErrorText, EachKindHasItsText) {
    EXPECT_EQ(api_error_text(Network{"Could not resolve host"}), "NETWORK_ERROR");
    // Unauthorized carries no detail, so its text is fixed whatever the status or body was.
    EXPECT_EQ(api_error_text(Unauthorized{}), "UNAUTHORIZED");
    EXPECT_EQ(api_error_text(Server{7, "x"}), "SERVER_ERROR_7: x");
    EXPECT_EQ(api_error_text(Server{65535, ""}), "SERVER_ERROR_65535: ");
    // Decode errors prefix their detail. Readers use the details "missing data", "connection
    // reset" and the control-character texts.
    EXPECT_EQ(api_error_text(Decode{"missing data"}), "DECODE_ERROR: missing data");
}

}  // namespace
}  // namespace velmor::api
