// The HTTPS exchange under the service client: libcurl easy handles kept in a small pool so that
// connections (and their TLS sessions) are reused, HTTP/1.1 only, verified against a given root
// list.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/answer_reading.hpp"

namespace velmor::api {

struct TransportSettings {
    // PEM text of the root certificates that are trusted; nothing else is.
    std::string trusted_roots_pem;
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds request_timeout{30'000};
    std::size_t max_body_bytes = std::size_t{1024} * 1024;
};

enum class HttpMethod { Get, Post };

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    // Sent as "Authorization: Bearer <token>" when set.
    std::optional<std::string_view> bearer_token;
    // Sent with "Content-Type: application/json" when set.
    std::optional<std::string_view> json_body;
};

// Any thread, concurrently: each request borrows an easy handle of its own from the pool.
class HttpTransport {
  public:
    // Fails when libcurl cannot be set up or lacks what the client needs.
    static std::expected<std::shared_ptr<HttpTransport>, std::string> create(
        TransportSettings settings);

    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // The answer once its head has arrived, or the client's text when no head came (the request
    // refused before sending, no connection, TLS refused, a time-out before the head).
    std::expected<HttpAnswer, std::string> perform(const HttpRequest& request);

  private:
    struct Handle;
    class Lease;
    explicit HttpTransport(TransportSettings settings);
    std::unique_ptr<Handle> take_handle();
    void give_back(std::unique_ptr<Handle> handle);

    TransportSettings settings_;
    std::mutex pool_mutex_;
    std::vector<std::unique_ptr<Handle>> idle_;
};

// Whether text may stand in a header value: no control characters other than tab.
bool is_valid_header_value(std::string_view text);

}  // namespace velmor::api
