// The service client against a fake service on loopback: what goes over the wire, how answers
// come back, trust, time-outs, the body limit and the shared connection pool.
#include "api/api_client.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "api/answer_reading.hpp"
#include "api/http_transport.hpp"
#include "fake_https_service.hpp"

namespace velmor::api {
namespace {

using fakes::FakeHttpsService;
using fakes::ScriptedAnswer;
using namespace std::chrono_literals;

const std::string tokens_answer =
    R"({"success":true,"message":"ok","data":{"accessToken":"acc-1","refreshToken":"ref-1"}})";
const std::string me_answer =
    R"({"success":true,"data":{"userData":{"id":12345678901234567890,"email":"a@b.c","role":"user"}}})";
const std::string configs_answer =
    R"({"success":true,"data":{"latestVersion":"0.4.0","showNotification":true}})";

// Builds a client that trusts only the fake service's CA, with one value for both time-outs. It
// throws instead of using ASSERT because gtest's ASSERT macros only work in functions returning
// void, and this one returns a client and also runs in a member initializer.
ApiClient client_for(const FakeHttpsService& service, std::chrono::milliseconds timeout = 5000ms,
                     std::size_t max_body_bytes = 1024 * 1024) {
    auto client = create_api_client(ClientSettings{.host = service.host(),
                                                   .trusted_roots_pem = service.ca_pem(),
                                                   .connect_timeout = timeout,
                                                   .request_timeout = timeout,
                                                   .max_body_bytes = max_body_bytes});
    if (!client) throw std::runtime_error(client.error());
    return *client;
}

// Collapses every Network error to the word "network", so tests check only the kind of a transport
// failure. Every other error is compared by the full text from api_error_text.
std::string kind_of(const ApiError& error) {
    if (std::holds_alternative<Network>(error)) return "network";
    return api_error_text(error);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    // Remembers any earlier value before overwriting it (overwrite flag 1), so the destructor can
    // put it back.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // Puts back the earlier value, or removes the variable if it was unset when the object was
    // made.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, not a copy, so the name passed in must outlive the object; string
    // literals do.
    const char* name_;
    std::optional<std::string> old_;
};

// Adds the process id to the name so parallel test processes don't write the same file. Callers
// remove the file themselves.
std::filesystem::path write_temp(const std::string& name, const std::string& text) {
    const auto path =
        std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::ofstream(path) << text;
    return path;
}

// Each test gets a fresh service and a client with 5 s time-outs and a 1 MiB body limit. The
// service is declared first, so it exists before client_for reads its host and CA.
class ApiClientOnTheWire : public ::testing::Test {
  protected:
    FakeHttpsService service;
    ApiClient client = client_for(service);
};

TEST_F(ApiClientOnTheWire, SignInPostsTheCredentialsAsCompactJson) {
    service.script("POST /api/v1/users/sign-in", {.status = 200, .body = tokens_answer});
    const auto tokens = sign_in(client, "ann@example.org", "pa\"ss\\w\xC3\xB6rd");
    ASSERT_TRUE(tokens.has_value());
    EXPECT_EQ(tokens->access_token, "acc-1");
    EXPECT_EQ(tokens->refresh_token, "ref-1");

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests.front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/v1/users/sign-in");
    // The quote and the backslash come out escaped, the two non-ASCII bytes pass through
    // unchanged, and there is no whitespace between tokens.
    EXPECT_EQ(sent.body,
              "{\"email\":\"ann@example.org\",\"password\":\"pa\\\"ss\\\\w\xC3\xB6rd\"}");
    EXPECT_EQ(sent.header_count("Content-Type"), 1u);
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Content-Length"), std::to_string(sent.body.size()));
    // A sign-in sends no Authorization, Expect or User-Agent header. Only the JSON type and length
    // headers go with the body.
    EXPECT_EQ(sent.header_count("Authorization"), 0u);
    EXPECT_EQ(sent.header_count("Expect"), 0u);
    EXPECT_EQ(sent.header_count("User-Agent"), 0u);
}

TEST_F(ApiClientOnTheWire, RefreshPostsTheTokenWithoutAuthorization) {
    service.script("POST /api/v1/users/refresh-token",
                   {.status = 200, .body = R"({"success":true,"data":{"accessToken":"acc-2"}})"});
    const auto token = refresh_access_token(client, "ref-1");
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(*token, "acc-2");
    const auto sent = service.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, R"({"refreshToken":"ref-1"})");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header_count("Authorization"), 0u);
}

TEST_F(ApiClientOnTheWire, OnlyTheProfileCarriesTheBearerToken) {
    service.script("GET /api/v1/users/me", {.status = 200, .body = me_answer});
    service.script("GET /api/v1/app-configs", {.status = 200, .body = configs_answer});
    const auto user = fetch_me(client, "acc-1");
    ASSERT_TRUE(user.has_value());
    // The id is above the signed 64-bit range, so the check is that it survives as its exact digit
    // text rather than as a converted number.
    EXPECT_EQ(std::get<json::JsonNumber>(user->id.value).text, "12345678901234567890");
    const auto configs = fetch_app_configs(client);
    ASSERT_TRUE(configs.has_value());
    EXPECT_EQ(*configs, (AppConfigs{"0.4.0", true}));

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/api/v1/users/me");
    EXPECT_EQ(requests[0].header_count("Authorization"), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer acc-1");
    EXPECT_EQ(requests[1].path, "/api/v1/app-configs");
    // Neither GET carries a body or a Content-Type.
    for (const auto& sent : requests) {
        EXPECT_EQ(sent.body, "");
        EXPECT_EQ(sent.header_count("Content-Type"), 0u);
    }
    EXPECT_EQ(requests[1].header_count("Authorization"), 0u);
}

TEST_F(ApiClientOnTheWire, TokenThatCannotStandInAHeaderIsRefusedBeforeSending) {
    // Each token has CR, LF, NUL or DEL in it. The NUL case needs the length-taking constructor,
    // since a plain literal would stop the string at "Zq9".
    const std::string tokens[] = {"Zq9\r\nX-Injected: 1", "Zq9\n", "Zq9\r",
                                  std::string("Zq9\0b", 5), "Zq9\x7F"};
    for (const std::string& token : tokens) {
        const auto user = fetch_me(client, token);
        ASSERT_FALSE(user.has_value());
        EXPECT_EQ(kind_of(user.error()), "network");
        // The failure detail must not repeat the token, so the check looks for its common prefix
        // "Zq9".
        EXPECT_EQ(std::get<Network>(user.error()).detail.find("Zq9"), std::string::npos)
            << "the token must not appear in the failure text";
    }
    // Every refusal happens before any request reaches the service.
    EXPECT_TRUE(service.requests().empty());
}

// The same kind of status is read differently per request. A 401 on sign-in yields the server's
// message field, a 404 on /me becomes UNAUTHORIZED, a 404 on refresh keeps its raw body, and a 302
// ends with an empty text.
TEST_F(ApiClientOnTheWire, AnswersAreReadByEachRequestsRules) {
    service.script("POST /api/v1/users/sign-in",
                   {.status = 401, .body = R"({"message":"Invalid credentials"})"});
    service.script("GET /api/v1/users/me", {.status = 404, .body = "no such user"});
    service.script("POST /api/v1/users/refresh-token", {.status = 404, .body = "gone"});
    service.script("GET /api/v1/app-configs",
                   {.status = 302,
                    .body = "",
                    .headers = {{"Location", "https://" + service.host() + "/elsewhere"}}});
    EXPECT_EQ(kind_of(sign_in(client, "a", "b").error()), "SERVER_ERROR_401: Invalid credentials");
    EXPECT_EQ(kind_of(fetch_me(client, "t").error()), "UNAUTHORIZED");
    EXPECT_EQ(kind_of(refresh_access_token(client, "r").error()), "SERVER_ERROR_404: gone");
    EXPECT_EQ(kind_of(fetch_app_configs(client).error()), "SERVER_ERROR_302: ");
    // The redirect was not followed.
    EXPECT_EQ(service.requests().size(), 4u);

    // A 204 has no body at all, so reading configs fails as a decode error, not as a server error.
    service.script("GET /api/v1/app-configs", {.status = 204});
    EXPECT_EQ(kind_of(fetch_app_configs(client).error()),
              "DECODE_ERROR: error decoding response body");
}

TEST_F(ApiClientOnTheWire, BodiesBeyondTheLimitAreCutOff) {
    // A 64 MiB body against the fixture's 1 MiB limit (1024 × 1024 = 1048576 bytes) fails, and the
    // message names that limit.
    service.script("GET /api/v1/app-configs", {.status = 200, .huge_body_bytes = 64 * 1024 * 1024});
    EXPECT_EQ(kind_of(fetch_app_configs(client).error()),
              "DECODE_ERROR: response body larger than 1048576 bytes");
    service.script("POST /api/v1/users/sign-in",
                   {.status = 500, .huge_body_bytes = 64 * 1024 * 1024});
    // On an error status the oversized body is dropped, leaving the server message empty.
    EXPECT_EQ(kind_of(sign_in(client, "a", "b").error()), "SERVER_ERROR_500: ");

    // Exactly at the limit is still read; one byte more is not.
    const std::size_t limit = 200;
    const ApiClient small = client_for(service, 5000ms, limit);
    const std::string at_limit = configs_answer + std::string(limit - configs_answer.size(), ' ');
    service.script("GET /api/v1/app-configs", {.status = 200, .body = at_limit});
    EXPECT_TRUE(fetch_app_configs(small).has_value());
    service.script("GET /api/v1/app-configs", {.status = 200, .body = at_limit + " "});
    EXPECT_EQ(kind_of(fetch_app_configs(small).error()),
              "DECODE_ERROR: response body larger than 200 bytes");
}

TEST_F(ApiClientOnTheWire, WaitsAreBoundedBeforeAndAfterTheHead) {
    // With 300 ms time-outs, a service that never answers fails as "network", while a 50 ms delay
    // still succeeds.
    const ApiClient impatient = client_for(service, 300ms);
    service.script("GET /api/v1/app-configs",
                   {.status = 200, .body = configs_answer, .never_answer = true});
    EXPECT_EQ(kind_of(fetch_app_configs(impatient).error()), "network");
    service.script("GET /api/v1/app-configs",
                   {.status = 200, .body = configs_answer, .delay = 50ms});
    EXPECT_TRUE(fetch_app_configs(impatient).has_value());

    // Once the head is in, a body that stalls counts as a body that cannot be read.
    service.script("GET /api/v1/app-configs",
                   {.status = 200, .body = configs_answer, .stall_body = true});
    const auto stalled = fetch_app_configs(impatient);
    ASSERT_FALSE(stalled.has_value());
    EXPECT_TRUE(kind_of(stalled.error()).starts_with("DECODE_ERROR: Operation timed out"))
        << kind_of(stalled.error());
    service.script("POST /api/v1/users/sign-in",
                   {.status = 500, .body = R"({"message":"slow"})", .stall_body = true});
    // A stalled body on an error status doesn't become a decode error; the server message just
    // comes back empty.
    EXPECT_EQ(kind_of(sign_in(impatient, "a", "b").error()), "SERVER_ERROR_500: ");
    // The client still works after the earlier time-outs.
    service.script("GET /api/v1/app-configs", {.status = 200, .body = configs_answer});
    EXPECT_TRUE(fetch_app_configs(impatient).has_value());
}

// Three requests, a copy of the client, one TLS handshake and the same client port for the first
// and third request. Together these show that a 401 keeps the connection open and that copies
// share one pool.
TEST_F(ApiClientOnTheWire, ConsecutiveRequestsReuseOneConnection) {
    service.script("GET /api/v1/app-configs", {.status = 200, .body = configs_answer});
    service.script("GET /api/v1/users/me", {.status = 401});
    ASSERT_TRUE(fetch_app_configs(client).has_value());
    ASSERT_FALSE(fetch_me(client, "t").has_value());
    const ApiClient copy = client;
    ASSERT_TRUE(fetch_app_configs(copy).has_value());
    EXPECT_EQ(service.handshakes(), 1);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].remote_port, requests[2].remote_port);
}

TEST(HttpTransportPool, ARequestLibcurlRefusesGivesItsHandleBack) {
    FakeHttpsService service;
    service.script("GET /api/v1/app-configs", {.status = 200, .body = configs_answer});
    auto transport =
        HttpTransport::create(TransportSettings{.trusted_roots_pem = service.ca_pem()});
    ASSERT_TRUE(transport) << transport.error();
    const HttpRequest fetch{.method = HttpMethod::Get,
                            .url = "https://" + service.host() + "/api/v1/app-configs",
                            .bearer_token = std::nullopt,
                            .json_body = std::nullopt};
    ASSERT_TRUE((*transport)->perform(fetch));
    // libcurl takes no text option longer than 8 000 000 bytes: this one is refused while the
    // handle is being set up, before anything is sent.
    HttpRequest refused = fetch;
    // The added query makes the URL longer than 8 000 000 bytes.
    refused.url += "?" + std::string(8'000'001, 'a');
    const auto answer = (*transport)->perform(refused);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "A libcurl function was given a bad argument");
    // The handle came back with its open connection: no second handshake.
    ASSERT_TRUE((*transport)->perform(fetch));
    // One handshake across the three calls. Only two requests arrive, because the refused one
    // never left the client.
    EXPECT_EQ(service.handshakes(), 1);
    EXPECT_EQ(service.requests().size(), 2u);
}

TEST_F(ApiClientOnTheWire, ConcurrentRequestsShareThePool) {
    // The 2 ms delays keep requests from different threads in flight together.
    service.script("GET /api/v1/app-configs",
                   {.status = 200, .body = configs_answer, .delay = 2ms});
    service.script("POST /api/v1/users/sign-in",
                   {.status = 200, .body = tokens_answer, .delay = 2ms});
    constexpr int threads = 6;
    constexpr int rounds = 15;
    std::atomic<int> succeeded{0};
    std::vector<std::thread> workers;
    // Each worker captures its own copy of the client, and all copies share one pool. Alternating
    // on (i + t) % 2 makes even threads start with configs and odd ones with sign-in.
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, copy = client, t] {
            for (int i = 0; i < rounds; ++i) {
                const bool ok = (i + t) % 2 == 0
                                    ? fetch_app_configs(copy).has_value()
                                    : sign_in(copy, "u" + std::to_string(t), "p").has_value();
                if (ok) ++succeeded;
            }
        });
    }
    for (auto& worker : workers) worker.join();
    // Six threads times 15 rounds means all 90 calls must succeed and reach the service.
    EXPECT_EQ(succeeded.load(), threads * rounds);
    EXPECT_EQ(service.requests().size(), static_cast<std::size_t>(threads * rounds));
    // Never more connections than requests in flight at once.
    EXPECT_LE(service.handshakes(), threads);
}

TEST(ApiClientTrust, OnlyTheGivenRootsAreTrusted) {
    FakeHttpsService service;
    service.script("GET /api/v1/app-configs", {.status = 200, .body = configs_answer});

    // The built-in roots do not know the test CA, and the machine's store is not asked even when
    // OpenSSL's own variables point at it.
    const auto ca_file = write_temp("velmor-test-ca.pem", service.ca_pem());
    // These point OpenSSL's and curl's CA variables at the test CA, so success here would mean the
    // machine's store was consulted.
    const ScopedEnv cert_file("SSL_CERT_FILE", ca_file.string());
    const ScopedEnv cert_dir("SSL_CERT_DIR", ca_file.parent_path().string());
    const ScopedEnv curl_bundle("CURL_CA_BUNDLE", ca_file.string());
    const ScopedEnv host("VELMOR_SERVICE_HOST", service.host());
    // Unset without restoring, so create_api_client() with no settings falls back to the built-in
    // roots. The variable stays unset after the test.
    unsetenv("VELMOR_SERVICE_CA");
    // With no settings given, the host comes from VELMOR_SERVICE_HOST, set just above to the fake
    // service.
    const auto built_in = create_api_client();
    ASSERT_TRUE(built_in.has_value()) << built_in.error();
    const auto refused = fetch_app_configs(*built_in);
    ASSERT_FALSE(refused.has_value());
    ASSERT_EQ(kind_of(refused.error()), "network");
    // Refused for the unknown issuer, which shows that the built-in list itself was loaded.
    EXPECT_NE(
        std::get<Network>(refused.error()).detail.find("unable to get local issuer certificate"),
        std::string::npos)
        << std::get<Network>(refused.error()).detail;

    // The same service named by VELMOR_SERVICE_CA is trusted.
    {
        // The trusting client exists only inside this block. Leaving the block restores the unset
        // variable before the file is removed.
        const ScopedEnv roots("VELMOR_SERVICE_CA", ca_file.string());
        const auto trusting = create_api_client();
        ASSERT_TRUE(trusting.has_value()) << trusting.error();
        EXPECT_EQ(trusting->base_url(), "https://" + service.host() + "/api/v1");
        EXPECT_TRUE(fetch_app_configs(*trusting).has_value());
    }
    std::filesystem::remove(ca_file);
    // Only the trusted fetch reached the service; the refused handshake carried no request.
    EXPECT_EQ(service.requests().size(), 1u);
}

TEST(ApiClientTrust, CertificateForAnotherNameIsRefused) {
    // The certificate names only service.example while the client connects to the service's own
    // host, so the name check fails before any request.
    FakeHttpsService service(fakes::TestCertificates::make({"DNS:service.example"}));
    service.script("GET /api/v1/app-configs", {.status = 200, .body = configs_answer});
    EXPECT_EQ(kind_of(fetch_app_configs(client_for(service)).error()), "network");
    EXPECT_TRUE(service.requests().empty());
}

TEST(ApiClientTrust, NoServiceListeningIsANetworkFailure) {
    std::string host;
    std::string roots;
    {
        FakeHttpsService gone;
        host = gone.host();
        roots = gone.ca_pem();
    }
    // Creating the client succeeds because no connection is made until the first request.
    const auto client = create_api_client(ClientSettings{.host = host, .trusted_roots_pem = roots});
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(kind_of(fetch_app_configs(*client).error()), "network");
}

TEST(ApiClientSettings, HostAndRootsComeFromTheBuildOrTheEnvironment) {
    // With both variables unset, the host compiled into the build is used.
    unsetenv("VELMOR_SERVICE_HOST");
    unsetenv("VELMOR_SERVICE_CA");
    const auto built = create_api_client();
    ASSERT_TRUE(built.has_value()) << built.error();
    EXPECT_EQ(built->base_url(), "https://api.velmor.app/api/v1");

    for (const char* bad :
         {"evil.example/path", "host:port", "a b", "host:123456", "user@host", ":443", "[::1"}) {
        const ScopedEnv host("VELMOR_SERVICE_HOST", bad);
        const auto refused = create_api_client();
        ASSERT_FALSE(refused.has_value()) << bad;
        EXPECT_TRUE(refused.error().starts_with("HTTP client failed to build")) << refused.error();
    }
    for (const char* good : {"127.0.0.1:8443", "[::1]:8443", "service.example", "localhost"}) {
        const ScopedEnv host("VELMOR_SERVICE_HOST", good);
        const auto accepted = create_api_client();
        ASSERT_TRUE(accepted.has_value()) << good;
        EXPECT_EQ(accepted->base_url(), std::string("https://") + good + "/api/v1");
    }

    // A CA path that doesn't exist makes creation fail.
    const ScopedEnv missing("VELMOR_SERVICE_CA", "/nonexistent/velmor-ca.pem");
    EXPECT_FALSE(create_api_client().has_value());
    const auto not_pem = write_temp("velmor-not-pem", "hello");
    // Overrides the missing path while it is still in scope. The destructors run in reverse order,
    // so this value reverts to the missing path and then to the original.
    const ScopedEnv junk("VELMOR_SERVICE_CA", not_pem.string());
    EXPECT_FALSE(create_api_client().has_value());
    std::filesystem::remove(not_pem);
}

}  // namespace
}  // namespace velmor::api
