// A sign-in round trip against the fake service on loopback: sign_in followed by fetch_me, over a
// pool that keeps its connection, and with a fresh client (new connection and TLS handshake) each
// time. Prints medians and the TLS handshakes that two consecutive requests cost.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "api/api_client.hpp"
#include "api/ca_bundle.hpp"
#include "fake_https_service.hpp"

namespace {

using namespace velmor;
using Clock = std::chrono::steady_clock;

constexpr int rounds = 300;

api::ApiClient make_client(const fakes::FakeHttpsService& service, const std::string& roots) {
    auto client = api::create_api_client(
        api::ClientSettings{.host = service.host(), .trusted_roots_pem = roots});
    if (!client) {
        std::fprintf(stderr, "%s\n", client.error().c_str());
        std::exit(1);
    }
    return *client;
}

bool round_trip(const api::ApiClient& client) {
    const auto tokens = api::sign_in(client, "bench@example.org", "correct horse battery staple");
    return tokens && api::fetch_me(client, tokens->access_token).has_value();
}

struct Figures {
    double median_ms;
    double p90_ms;
};

template <typename Run>
Figures measure(Run run) {
    std::vector<double> times;
    times.reserve(rounds);
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        if (!run()) {
            std::fprintf(stderr, "round trip failed\n");
            std::exit(1);
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 9 / 10]};
}

}  // namespace

int main() {
    fakes::FakeHttpsService service;
    service.script(
        "POST /api/v1/users/sign-in",
        {.status = 200,
         .body =
             R"({"success":true,"data":{"accessToken":"acc-bench","refreshToken":"ref-bench"}})"});
    service.script(
        "GET /api/v1/users/me",
        {.status = 200,
         .body =
             R"({"success":true,"data":{"userData":{"id":1,"email":"bench@example.org","role":"user"}}})"});

    // Two consecutive requests on one client: the second must ride the first one's connection.
    const api::ApiClient client = make_client(service, service.ca_pem());
    const long before = service.handshakes();
    if (!round_trip(client)) return 1;
    std::printf("TLS handshakes for two consecutive requests (sign_in, fetch_me): %ld\n",
                service.handshakes() - before);

    const Figures warm = measure([&] { return round_trip(client); });
    std::printf("sign-in round trip, pooled connection: median %.3f ms, p90 %.3f ms (%d rounds)\n",
                warm.median_ms, warm.p90_ms, rounds);
    const long before_cold = service.handshakes();
    const Figures cold =
        measure([&] { return round_trip(make_client(service, service.ca_pem())); });
    std::printf(
        "sign-in round trip, new client each time: median %.3f ms, p90 %.3f ms (%ld handshakes for "
        "%d rounds)\n",
        cold.median_ms, cold.p90_ms, service.handshakes() - before_cold, rounds);

    // The first request of a run: a new connection verified against the whole built-in list
    // (with the test CA added so that the fake passes), which is read for every new connection.
    const std::string full_roots =
        std::string(api::built_in_root_certificates()) + service.ca_pem();
    const Figures first = measure([&] { return round_trip(make_client(service, full_roots)); });
    std::printf(
        "sign-in round trip, new client with the built-in root list: median %.3f ms, p90 %.3f ms\n",
        first.median_ms, first.p90_ms);
    return 0;
}
