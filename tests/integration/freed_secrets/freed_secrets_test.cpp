// No secret left in freed memory: the page's login message read on the program's path, and the
// sign-in and renewal answers read from a fake service on loopback, with every block the reading
// thread releases searched as it goes. Each case prints what freed blocks held.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/api_client.hpp"
#include "common/secret_string.hpp"
#include "dispatch/command_table.hpp"
#include "dispatch/dispatch.hpp"
#include "fake_https_service.hpp"
#include "released_blocks.hpp"
#include "shell/app.hpp"
#include "shell/call_router.hpp"

namespace velmor::freed_secrets {
namespace {

using namespace std::chrono_literals;

// A token as the service issues them: base64url text of a given length, the same on every run.
std::string token_text(std::size_t length, std::uint32_t seed) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1664525U + 1013904223U;
        text.push_back(alphabet[(seed >> 24) % alphabet.size()]);
    }
    return text;
}

const std::string email = "scan@example.org";
// Longer than a string keeps inside itself, as most passwords are.
const std::string password = "Pw-4c1e9a0b7d3f-only-here";
const std::string access_token = token_text(184, 1);
const std::string refresh_token = token_text(64, 2);

void expect_nothing_left(const char* what, const std::vector<SecretTrace>& traces) {
    for (const SecretTrace& trace : traces) {
        std::printf("[ freed    ] %s: %s\n", what, trace.text().c_str());
        EXPECT_EQ(trace.blocks, 0U) << what << ": " << trace.text();
    }
}

TEST(ReleaseWatch, SeesABlockReleasedHoldingASecret) {
    ReleasedBlockScan scan({{"password", password}});
    auto copy = std::make_unique<std::string>(password);
    EXPECT_EQ(copy->size(), password.size());
    copy.reset();
    const auto traces = scan.stop();
    ASSERT_EQ(traces.size(), 1U);
    EXPECT_EQ(traces[0].blocks, 1U);
    EXPECT_EQ(traces[0].bytes_found, password.size());
}

// The page's message on the road of the program's own: the bridge message reader, then dispatch,
// which reads the arguments of a row like the program's login row and wipes the call's tree.
TEST(FreedSecrets, NoneOfThePasswordAfterTheLoginMessage) {
    struct Case {
        const char* name;
        std::string password;
        std::string written;  // the password as JSON.stringify writes it
    };
    const Case cases[] = {
        {"plain", password, password},
        {"with escapes", "Pw-\"quoted\"-\\-\xC3\xA9-\xF0\x9F\x98\x80-only-here",
         R"(Pw-\"quoted\"-\\-\u00e9-\ud83d\ude00-only-here)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool password_arrived = false;
        const dispatch::CommandTable table({dispatch::command_row(
            "login", dispatch::RunsOn::interface_thread, dispatch::state_keys(),
            dispatch::argument_keys("email", "password"),
            [&](const std::string&,
                const common::SecretString& secret) -> std::expected<void, std::string> {
                password_arrived = secret.view() == c.password;
                return {};
            })});
        const dispatch::CommandRow* program_login = dispatch::program_command_table().find("login");
        ASSERT_NE(program_login, nullptr);
        ASSERT_EQ(program_login->arguments.size(), table.rows()[0].arguments.size());
        for (std::size_t i = 0; i < program_login->arguments.size(); ++i) {
            EXPECT_EQ(program_login->arguments[i].key, table.rows()[0].arguments[i].key);
            EXPECT_EQ(program_login->arguments[i].kind, table.rows()[0].arguments[i].kind);
        }

        const std::string message = R"({"command":"login","args":{"email":")" + email +
                                    R"(","password":")" + c.written + R"("}})";
        const shell::AppHandle app(std::make_shared<shell::AppCore>());
        auto answered = std::make_shared<std::optional<bool>>();
        auto target = std::make_shared<shell::ReplyTarget>(
            [answered](bool ok, const std::string&) { *answered = ok; });

        ReleasedBlockScan scan({{"password", c.password}});
        if (auto call = shell::parse_bridge_message(message)) {
            dispatch::dispatch_command(
                table, app,
                shell::CommandCall{std::move(call->name), std::move(call->args),
                                   shell::Reply(target)});
        }
        const auto traces = scan.stop();

        EXPECT_TRUE(password_arrived);
        EXPECT_EQ(*answered, std::optional<bool>(true));
        expect_nothing_left(("login message " + std::string(c.name)).c_str(), traces);
    }
}

// The answers' two shapes: a short one arrives in one piece; one with a long member after the
// payload (which the reader skips) arrives in several, so the transport's buffer grows while it
// already holds the tokens.
struct AnswerShape {
    const char* name;
    std::size_t notes_bytes;
};
constexpr AnswerShape answer_shapes[] = {{"in one piece", 0}, {"in pieces", 40000}};

std::string answer_body(const AnswerShape& shape, const std::string& data) {
    std::string body = R"({"success":true,"data":)" + data;
    if (shape.notes_bytes != 0) body += R"(,"notes":")" + std::string(shape.notes_bytes, 'n') + '"';
    return body + "}";
}

class FreedSecretsOnTheWire : public ::testing::Test {
  protected:
    // Runs `exchange` on a new client, watched; then the client's end, when libcurl lets go of
    // what its handles kept, watched apart. `exchange` answers whether the secrets arrived whole.
    void watch_exchange(const std::string& what, const std::vector<Secret>& secrets,
                        const std::function<bool(const api::ApiClient&)>& exchange) {
        auto made = api::create_api_client({.host = service.host(),
                                            .trusted_roots_pem = service.ca_pem(),
                                            .connect_timeout = 5000ms,
                                            .request_timeout = 5000ms});
        ASSERT_TRUE(made) << made.error();
        std::optional<api::ApiClient> client(std::move(*made));

        ReleasedBlockScan scan(secrets);
        const bool arrived = exchange(*client);
        const auto traces = scan.stop();

        ReleasedBlockScan ending(secrets);
        client.reset();
        const auto ending_traces = ending.stop();

        EXPECT_TRUE(arrived) << what;
        expect_nothing_left(what.c_str(), traces);
        expect_nothing_left((what + ", the client's end").c_str(), ending_traces);
    }

    fakes::FakeHttpsService service;
};

TEST_F(FreedSecretsOnTheWire, NoneOfThePasswordOrTheTokensAfterASignIn) {
    for (const AnswerShape& shape : answer_shapes) {
        service.script(
            "POST /api/v1/users/sign-in",
            {.status = 200,
             .body = answer_body(shape, R"({"accessToken":")" + access_token +
                                            R"(","refreshToken":")" + refresh_token + R"("})")});
        watch_exchange("sign-in answer " + std::string(shape.name),
                       {{"password", password},
                        {"access token", access_token},
                        {"refresh token", refresh_token}},
                       [](const api::ApiClient& client) {
                           auto signed_in = api::sign_in(client, email, password);
                           if (!signed_in) return false;
                           const bool arrived = signed_in->access_token == access_token &&
                                                signed_in->refresh_token == refresh_token;
                           // What the caller does once it holds them (the sign-in command keeps
                           // its own copies, which wipe themselves).
                           common::wipe_secret(signed_in->access_token);
                           common::wipe_secret(signed_in->refresh_token);
                           return arrived;
                       });
    }
}

TEST_F(FreedSecretsOnTheWire, NoneOfTheTokensAfterARenewal) {
    for (const AnswerShape& shape : answer_shapes) {
        service.script(
            "POST /api/v1/users/refresh-token",
            {.status = 200,
             .body = answer_body(shape, R"({"accessToken":")" + access_token + R"("})")});
        watch_exchange("renewal answer " + std::string(shape.name),
                       {{"access token", access_token}, {"refresh token", refresh_token}},
                       [](const api::ApiClient& client) {
                           auto renewed = api::refresh_access_token(client, refresh_token);
                           if (!renewed) return false;
                           const bool arrived = *renewed == access_token;
                           common::wipe_secret(*renewed);
                           return arrived;
                       });
    }
}

}  // namespace
}  // namespace velmor::freed_secrets
