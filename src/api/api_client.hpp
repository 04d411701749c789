// The client of the maker's service: one connection pool for the whole run and the four requests.
// Every request is a plain blocking call meant for a worker thread; none retries.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "api/records.hpp"

namespace velmor::api {

class HttpTransport;

// Bounded waits and sizes, so that a sign-in never hangs and no answer can exhaust memory: a
// request whose head has not arrived within the time-outs ends as Network; once the head is in,
// a body that stalls past the request time-out or grows beyond max_body_bytes counts as a body
// that cannot be read (Decode on 2xx, an empty message otherwise). Redirects are not followed.
struct ClientSettings {
    // host[:port] of the service; the base address is https://<host>/api/v1.
    std::string host;
    // PEM text of the trusted root certificates.
    std::string trusted_roots_pem;
    std::chrono::milliseconds connect_timeout{10'000};
    // The whole exchange, connection included.
    std::chrono::milliseconds request_timeout{30'000};
    std::size_t max_body_bytes = std::size_t{1024} * 1024;
};

// The shared state. Copies are cheap and share one pool; every copy may be used from any thread.
class ApiClient {
  public:
    const std::string& base_url() const { return base_url_; }

  private:
    friend std::expected<ApiClient, std::string> create_api_client(ClientSettings settings);
    friend HttpTransport& transport_of(const ApiClient& client);
    ApiClient(std::shared_ptr<HttpTransport> transport, std::string base_url)
        : transport_(std::move(transport)), base_url_(std::move(base_url)) {}

    std::shared_ptr<HttpTransport> transport_;
    std::string base_url_;
};

// The settings of this run: the host built into the program and the built-in root list, replaced
// by VELMOR_SERVICE_HOST (host[:port]) and VELMOR_SERVICE_CA (a PEM file) when those are set.
// Reads the environment; call once, during setup on the interface thread.
std::expected<ClientSettings, std::string> client_settings_from_environment();

// Builds the client of the run from client_settings_from_environment(). The error says why the
// client cannot be built; setup ends the start with it.
std::expected<ApiClient, std::string> create_api_client();
std::expected<ApiClient, std::string> create_api_client(ClientSettings settings);

// POST /users/sign-in with {"email","password"}.
std::expected<SignInData, ApiError> sign_in(const ApiClient& client, std::string_view email,
                                            std::string_view password);
// GET /users/me with the bearer access token; the user inside the payload.
std::expected<MeUserData, ApiError> fetch_me(const ApiClient& client,
                                             std::string_view access_token);
// POST /users/refresh-token with {"refreshToken"}; the new access token.
std::expected<std::string, ApiError> refresh_access_token(const ApiClient& client,
                                                          std::string_view refresh_token);
// GET /app-configs.
std::expected<AppConfigs, ApiError> fetch_app_configs(const ApiClient& client);

}  // namespace velmor::api
