// libcurl behind the transport. Every option that touches security is set on each request, after
// a reset of the borrowed handle, so nothing carries over from one request to the next.
#include "api/http_transport.hpp"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <mutex>

#include "common/secret_string.hpp"

namespace velmor::api {

using common::wipe_secret;
namespace {

constexpr std::size_t max_idle_handles = 8;

struct SlistDeleter {
    void operator()(curl_slist* list) const {
        // The Authorization line holds a token: wipe every line before it is freed.
        for (curl_slist* item = list; item != nullptr; item = item->next) {
            wipe_secret(item->data, std::char_traits<char>::length(item->data));
        }
        curl_slist_free_all(list);
    }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

bool append_header(HeaderList& list, const std::string& line) {
    curl_slist* longer = curl_slist_append(list.get(), line.c_str());
    if (longer == nullptr) return false;
    // The old head is the first node of the longer list, which now owns it.
    static_cast<void>(list.release());
    list.reset(longer);
    return true;
}

// What one exchange collects while libcurl runs it.
struct Exchange {
    CURL* easy = nullptr;
    std::size_t max_body_bytes = 0;
    bool head_complete = false;
    bool body_too_large = false;
    std::string body;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    const std::string_view line(data, size * count);
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(exchange->easy, CURLINFO_RESPONSE_CODE, &status);
        // An interim 1xx head is followed by the real one.
        if (status >= 200) exchange->head_complete = true;
    }
    return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    if (exchange->body.size() + bytes > exchange->max_body_bytes) {
        exchange->body_too_large = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    exchange->body.append(data, bytes);
    return bytes;
}

// Answers carry tokens: OpenSSL clears each decrypted record once curl has taken it, instead of
// keeping the last one in its read buffer until the next overwrites it.
CURLcode on_ssl_context(CURL*, void* context, void*) {
    SSL_CTX_set_options(static_cast<SSL_CTX*>(context), SSL_OP_CLEANSE_PLAINTEXT);
    return CURLE_OK;
}

}  // namespace

struct HttpTransport::Handle {
    struct Deleter {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    std::unique_ptr<CURL, Deleter> easy;
};

bool is_valid_header_value(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) return false;
    }
    return true;
}

std::expected<std::shared_ptr<HttpTransport>, std::string> HttpTransport::create(
    TransportSettings settings) {
    static std::once_flag global_init_once;
    static CURLcode global_init = CURLE_OK;
    std::call_once(global_init_once, [] { global_init = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (global_init != CURLE_OK)
        return std::unexpected(std::string("libcurl: ") + curl_easy_strerror(global_init));

    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if ((info->features & CURL_VERSION_SSL) == 0)
        return std::unexpected(std::string("libcurl has no TLS support"));
    if (settings.trusted_roots_pem.empty())
        return std::unexpected(std::string("no trusted root certificates"));

    std::shared_ptr<HttpTransport> transport(new HttpTransport(std::move(settings)));
    auto first = transport->take_handle();
    if (!first) return std::unexpected(std::string("libcurl could not make a handle"));
    transport->give_back(std::move(first));
    return transport;
}

HttpTransport::HttpTransport(TransportSettings settings) : settings_(std::move(settings)) {}

HttpTransport::~HttpTransport() = default;

std::unique_ptr<HttpTransport::Handle> HttpTransport::take_handle() {
    {
        const std::lock_guard lock(pool_mutex_);
        if (!idle_.empty()) {
            // The most recently used handle first: its connection is the likeliest to be alive.
            auto handle = std::move(idle_.back());
            idle_.pop_back();
            return handle;
        }
    }
    auto handle = std::make_unique<Handle>();
    handle->easy.reset(curl_easy_init());
    if (!handle->easy) return nullptr;
    return handle;
}

void HttpTransport::give_back(std::unique_ptr<Handle> handle) {
    const std::lock_guard lock(pool_mutex_);
    if (idle_.size() < max_idle_handles) idle_.push_back(std::move(handle));
}

std::expected<HttpAnswer, std::string> HttpTransport::perform(const HttpRequest& request) {
    if (request.bearer_token && !is_valid_header_value(*request.bearer_token)) {
        return std::unexpected(std::string("the access token cannot stand in a header value"));
    }
    auto handle = take_handle();
    if (!handle) return std::unexpected(std::string("libcurl could not make a handle"));
    CURL* easy = handle->easy.get();
    curl_easy_reset(easy);

    HeaderList headers;
    bool headers_ok = true;
    if (request.bearer_token) {
        std::string line;
        line.reserve(22 + request.bearer_token->size());
        line.append("Authorization: Bearer ").append(*request.bearer_token);
        headers_ok = append_header(headers, line);
        wipe_secret(line);
    }
    if (request.json_body)
        headers_ok = headers_ok && append_header(headers, "Content-Type: application/json");
    // No "Expect: 100-continue" pause before a larger body: the service answers whole requests.
    if (request.method == HttpMethod::Post)
        headers_ok = headers_ok && append_header(headers, "Expect:");
    if (!headers_ok) return std::unexpected(std::string("out of memory building the request"));

    const curl_blob roots{const_cast<char*>(settings_.trusted_roots_pem.data()),
                          settings_.trusted_roots_pem.size(), CURL_BLOB_NOCOPY};
    Exchange exchange{.easy = easy, .max_body_bytes = settings_.max_body_bytes, .body = {}};
    char error_text[CURL_ERROR_SIZE] = {};

    CURLcode set = CURLE_OK;
    const auto option = [&](CURLoption name, auto value) {
        if (set == CURLE_OK) set = curl_easy_setopt(easy, name, value);
    };
    option(CURLOPT_URL, request.url.c_str());
    option(CURLOPT_PROTOCOLS_STR, "https");
    option(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Only the given roots: no CA file or folder of the machine is read.
    option(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    option(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    option(CURLOPT_CAINFO_BLOB, &roots);
    option(CURLOPT_SSL_VERIFYPEER, 1L);
    option(CURLOPT_SSL_VERIFYHOST, 2L);
    option(CURLOPT_SSL_CTX_FUNCTION, on_ssl_context);
    option(CURLOPT_FOLLOWLOCATION, 0L);
    // Loopback never goes through a proxy from the environment.
    option(CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    option(CURLOPT_NOSIGNAL, 1L);
    option(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
    option(CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.request_timeout.count()));
    option(CURLOPT_ERRORBUFFER, error_text);
    option(CURLOPT_HEADERFUNCTION, on_header);
    option(CURLOPT_HEADERDATA, &exchange);
    option(CURLOPT_WRITEFUNCTION, on_body);
    option(CURLOPT_WRITEDATA, &exchange);
    if (headers) option(CURLOPT_HTTPHEADER, headers.get());
    if (request.method == HttpMethod::Post) {
        const std::string_view body = request.json_body.value_or(std::string_view());
        option(CURLOPT_POST, 1L);
        option(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        option(CURLOPT_POSTFIELDS, body.data());
    } else {
        option(CURLOPT_HTTPGET, 1L);
    }
    if (set != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(set)));

    const CURLcode result = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Nothing of this request may stay on the handle once it is back in the pool.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
    give_back(std::move(handle));

    const std::string failure =
        error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(result));
    if (result != CURLE_OK) wipe_secret(exchange.body);
    if (!exchange.head_complete) {
        return std::unexpected(result == CURLE_OK ? std::string("no answer head") : failure);
    }
    HttpAnswer answer{.status = static_cast<std::uint16_t>(status), .body = {}};
    if (result == CURLE_OK) {
        answer.body = std::move(exchange.body);
    } else if (exchange.body_too_large) {
        answer.body = std::unexpected("response body larger than " +
                                      std::to_string(settings_.max_body_bytes) + " bytes");
    } else {
        answer.body = std::unexpected(failure);
    }
    return answer;
}

}  // namespace velmor::api
