// The four requests: build the request, exchange it, read the answer by the request's rules, and
// wipe every buffer that held a password or a token.
#include "api/api_client.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "api/answer_reading.hpp"
#include "api/ca_bundle.hpp"
#include "api/http_transport.hpp"
#include "api/request_bodies.hpp"
#include "common/secret_string.hpp"

namespace velmor::api {

using common::wipe_secret;

// Gives the request functions below access to the client's private shared transport through the
// friend declaration. It dereferences without a null check; the only ApiClient constructor is
// called from create_api_client with a transport returned by HttpTransport::create.
HttpTransport& transport_of(const ApiClient& client) {
    return *client.transport_;
}

namespace {

constexpr std::string_view api_prefix = "/api/v1";
// 4 * 1024 * 1024 = 4194304 bytes is the largest roots file that read_roots_file accepts.
constexpr std::size_t max_roots_file_bytes = std::size_t{4} * 1024 * 1024;

// host[:port]: a name or IPv4 address of letters, digits, dots and hyphens, or a bracketed IPv6
// address, then an optional decimal port. Nothing that could change the path or the scheme.
bool is_host_and_port(std::string_view text) {
    std::size_t pos = 0;
    // The bracketed IPv6 form: "[::1]:8443" finds the close at index 4, leaves pos at 5 and goes
    // on to check the port "8443".
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        // A missing ']' fails, and so does close == 1, which is the empty "[]".
        if (close == std::string_view::npos || close == 1) return false;
        for (const char c : text.substr(1, close - 1)) {
            const bool hex =
                (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex && c != ':' && c != '.') return false;
        }
        pos = close + 1;
    } else {
        // The name part ends at the first ':', so an unbracketed "::1" stops at pos 0 and is
        // rejected below.
        while (pos < text.size() && text[pos] != ':') {
            const char c = text[pos];
            const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                                 (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
            if (!allowed) return false;
            ++pos;
        }
        // An empty name fails here, whether the text is "" or starts with a colon, as in ":443".
        if (pos == 0) return false;
    }
    if (pos == text.size()) return true;
    if (text[pos] != ':') return false;
    const std::string_view port = text.substr(pos + 1);
    // The port must be 1 to 5 digits, so "host:" fails and "host:123456" fails.
    if (port.empty() || port.size() > 5) return false;
    for (const char c : port) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::expected<std::string, std::string> read_roots_file(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::unexpected(std::string("VELMOR_SERVICE_CA: cannot open ") + path);
    std::string text;
    char chunk[16384];
    // read() returns false on a short last chunk, but gcount() still holds its length, so the tail
    // is appended. The loop ends only when a read yields nothing.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(file.gcount()));
        // The size is checked after each append, so reading stops at most one chunk past the
        // limit.
        if (text.size() > max_roots_file_bytes)
            return std::unexpected(std::string("VELMOR_SERVICE_CA: file too large"));
    }
    // The loop always ends with eof or fail set, so only bad() marks a real read error.
    if (file.bad()) return std::unexpected(std::string("VELMOR_SERVICE_CA: cannot read ") + path);
    // Only the presence of one PEM marker is checked here; the certificates themselves are parsed
    // when the transport uses them.
    if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        return std::unexpected(std::string("VELMOR_SERVICE_CA: no PEM certificate in ") + path);
    }
    return text;
}

std::expected<HttpAnswer, ApiError> exchange(const ApiClient& client, const HttpRequest& request) {
    auto answer = transport_of(client).perform(request);
    // The transport fails only when no answer head arrived, and that failure becomes the Network
    // error.
    if (!answer) return std::unexpected(Network{std::move(answer.error())});
    return std::move(*answer);
}

void wipe_answer(HttpAnswer& answer) {
    // The body is an expected value, and it is wiped only when it holds text rather than an error.
    if (answer.body) wipe_secret(*answer.body);
}

}  // namespace

std::expected<ClientSettings, std::string> client_settings_from_environment() {
    ClientSettings settings;
    settings.host = VELMOR_SERVICE_HOST_DEFAULT;
    // An empty value counts as unset and keeps the built-in host.
    if (const char* host = std::getenv("VELMOR_SERVICE_HOST"); host != nullptr && *host != '\0') {
        settings.host = host;
    }
    if (const char* roots = std::getenv("VELMOR_SERVICE_CA"); roots != nullptr && *roots != '\0') {
        auto text = read_roots_file(roots);
        if (!text) return std::unexpected(std::move(text.error()));
        settings.trusted_roots_pem = std::move(*text);
    } else {
        settings.trusted_roots_pem = std::string(built_in_root_certificates());
    }
    return settings;
}

std::expected<ApiClient, std::string> create_api_client() {
    auto settings = client_settings_from_environment();
    // Settings errors get the same prefix as the build errors of the other overload.
    if (!settings) return std::unexpected("HTTP client failed to build: " + settings.error());
    return create_api_client(std::move(*settings));
}

std::expected<ApiClient, std::string> create_api_client(ClientSettings settings) {
    if (!is_host_and_port(settings.host)) {
        return std::unexpected("HTTP client failed to build: service host is not host[:port]: " +
                               settings.host);
    }
    // The roots are moved into the transport, and only the host is read from the settings
    // afterwards.
    auto transport = HttpTransport::create(TransportSettings{
        .trusted_roots_pem = std::move(settings.trusted_roots_pem),
        .connect_timeout = settings.connect_timeout,
        .request_timeout = settings.request_timeout,
        .max_body_bytes = settings.max_body_bytes,
    });
    if (!transport) return std::unexpected("HTTP client failed to build: " + transport.error());
    return ApiClient(std::move(*transport), "https://" + settings.host + std::string(api_prefix));
}

std::expected<SignInData, ApiError> sign_in(const ApiClient& client, std::string_view email,
                                            std::string_view password) {
    std::string body = sign_in_body(email, password);
    auto answer = exchange(client, {.method = HttpMethod::Post,
                                    .url = client.base_url() + "/users/sign-in",
                                    .bearer_token = std::nullopt,
                                    .json_body = body});
    // The body holds the password. It is wiped right after the exchange, before the error return,
    // so it is wiped on both paths.
    wipe_secret(body);
    if (!answer) return std::unexpected(std::move(answer.error()));
    auto result = read_sign_in_answer(*answer);
    // The answer can carry tokens. Its body is wiped once the result has been read from it,
    // whether that read succeeded or not.
    wipe_answer(*answer);
    return result;
}

std::expected<MeUserData, ApiError> fetch_me(const ApiClient& client,
                                             std::string_view access_token) {
    auto answer = exchange(client, {.method = HttpMethod::Get,
                                    .url = client.base_url() + "/users/me",
                                    .bearer_token = access_token,
                                    .json_body = std::nullopt});
    if (!answer) return std::unexpected(std::move(answer.error()));
    return read_me_answer(*answer);
}

std::expected<std::string, ApiError> refresh_access_token(const ApiClient& client,
                                                          std::string_view refresh_token) {
    std::string body = refresh_token_body(refresh_token);
    auto answer = exchange(client, {.method = HttpMethod::Post,
                                    .url = client.base_url() + "/users/refresh-token",
                                    .bearer_token = std::nullopt,
                                    .json_body = body});
    wipe_secret(body);
    if (!answer) return std::unexpected(std::move(answer.error()));
    // The answer holds the new access token, so its body is wiped after reading, as in sign_in.
    auto result = read_refresh_answer(*answer);
    wipe_answer(*answer);
    return result;
}

std::expected<AppConfigs, ApiError> fetch_app_configs(const ApiClient& client) {
    // This is the one request that sends neither a token nor a body.
    auto answer = exchange(client, {.method = HttpMethod::Get,
                                    .url = client.base_url() + "/app-configs",
                                    .bearer_token = std::nullopt,
                                    .json_body = std::nullopt});
    if (!answer) return std::unexpected(std::move(answer.error()));
    return read_app_configs_answer(*answer);
}

}  // namespace velmor::api
