// libcurl behind the transport. Every option that touches security is set on each request, after
// a reset of the borrowed handle, so nothing carries over from one request to the next.
#include "api/http_transport.hpp"

#include <curl/curl.h>
#include <malloc.h>
#include <openssl/ssl.h>
#include <string.h>

#include <array>
#include <cstdlib>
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

// What one exchange collects while libcurl runs it, and how it ended.
struct Exchange {
    explicit Exchange(std::size_t max_body) : max_body_bytes(max_body) {}
    CURL* easy = nullptr;
    std::size_t max_body_bytes = 0;
    bool head_complete = false;
    bool body_too_large = false;
    std::string body;
    std::array<char, CURL_ERROR_SIZE> error_text{};
    CURLcode result = CURLE_OK;
    long status = 0;
};

// libcurl's memory. It copies what it sends into buffers of its own (the request's head with a
// bearer token, a body with a password or a refresh token, even with CURLOPT_POSTFIELDS) and
// reads the answer into another, and would free them as they are: every block of libcurl's is
// wiped before it goes back. Nothing but libcurl allocates through these.
void release_wiped(void* block) {
    if (block == nullptr) return;
    wipe_secret(block, malloc_usable_size(block));
    std::free(block);
}

// A block that must grow moves here, so the one it leaves is wiped like any other.
void* resize_wiped(void* block, std::size_t size) {
    if (block == nullptr) return std::malloc(size);
    if (size == 0) {
        release_wiped(block);
        return nullptr;
    }
    const std::size_t held = malloc_usable_size(block);
    if (size <= held) return block;
    void* longer = std::malloc(size);
    if (longer == nullptr) return nullptr;
    memcpy(longer, block, held);
    release_wiped(block);
    return longer;
}

void* allocate(std::size_t size) {
    return std::malloc(size);
}
void* allocate_zeroed(std::size_t count, std::size_t size) {
    return std::calloc(count, size);
}
char* duplicate(const char* text) {
    return strdup(text);
}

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
    // The answer may hold tokens: no outgrown buffer of it is freed unwiped.
    common::append_secret(exchange->body, std::string_view(data, bytes));
    return bytes;
}

// Answers carry tokens: OpenSSL clears each decrypted record once curl has taken it, instead of
// keeping the last one in its read buffer until the next overwrites it.
CURLcode on_ssl_context(CURL*, void* context, void*) {
    SSL_CTX_set_options(static_cast<SSL_CTX*>(context), SSL_OP_CLEANSE_PLAINTEXT);
    return CURLE_OK;
}

// The request's header lines.
std::expected<void, std::string> add_headers(const HttpRequest& request, HeaderList& headers) {
    const std::string out_of_memory = "out of memory building the request";
    if (request.bearer_token) {
        std::string line;
        line.reserve(22 + request.bearer_token->size());
        line.append("Authorization: Bearer ").append(*request.bearer_token);
        const bool added = append_header(headers, line);
        wipe_secret(line);
        if (!added) return std::unexpected(out_of_memory);
    }
    if (request.json_body && !append_header(headers, "Content-Type: application/json"))
        return std::unexpected(out_of_memory);
    // No "Expect: 100-continue" pause before a larger body: the service answers whole requests.
    if (request.method == HttpMethod::Post && !append_header(headers, "Expect:"))
        return std::unexpected(out_of_memory);
    return {};
}

// Sets options in turn; once one fails the rest are skipped and its code is kept.
class Options {
  public:
    explicit Options(CURL* easy) : easy_(easy) {}
    template <typename Value>
    void set(CURLoption name, Value value) {
        if (result_ == CURLE_OK) result_ = curl_easy_setopt(easy_, name, value);
    }
    CURLcode result() const { return result_; }

  private:
    CURL* easy_;
    CURLcode result_ = CURLE_OK;
};

// Where the request goes and what the connection trusts.
void set_connection(Options& options, const TransportSettings& settings,
                    const HttpRequest& request) {
    // libcurl keeps a copy of the blob itself; the roots it points to live with the transport.
    const curl_blob roots{const_cast<char*>(settings.trusted_roots_pem.data()),
                          settings.trusted_roots_pem.size(), CURL_BLOB_NOCOPY};
    options.set(CURLOPT_URL, request.url.c_str());
    options.set(CURLOPT_PROTOCOLS_STR, "https");
    options.set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Only the given roots: no CA file or folder of the machine is read.
    options.set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    options.set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    options.set(CURLOPT_CAINFO_BLOB, &roots);
    options.set(CURLOPT_SSL_VERIFYPEER, 1L);
    options.set(CURLOPT_SSL_VERIFYHOST, 2L);
    options.set(CURLOPT_SSL_CTX_FUNCTION, on_ssl_context);
    options.set(CURLOPT_FOLLOWLOCATION, 0L);
    // Loopback never goes through a proxy from the environment.
    options.set(CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    options.set(CURLOPT_NOSIGNAL, 1L);
    options.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    options.set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings.request_timeout.count()));
}

// What the request sends, and where the answer and the error text go.
void set_exchange(Options& options, const HttpRequest& request, const HeaderList& headers,
                  Exchange& exchange) {
    options.set(CURLOPT_ERRORBUFFER, exchange.error_text.data());
    options.set(CURLOPT_HEADERFUNCTION, on_header);
    options.set(CURLOPT_HEADERDATA, &exchange);
    options.set(CURLOPT_WRITEFUNCTION, on_body);
    options.set(CURLOPT_WRITEDATA, &exchange);
    if (headers) options.set(CURLOPT_HTTPHEADER, headers.get());
    if (request.method == HttpMethod::Post) {
        const std::string_view body = request.json_body.value_or(std::string_view());
        options.set(CURLOPT_POST, 1L);
        options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        options.set(CURLOPT_POSTFIELDS, body.data());
    } else {
        options.set(CURLOPT_HTTPGET, 1L);
    }
}

// Readies a borrowed handle for the request: a reset first, so nothing carries over.
std::expected<void, std::string> configure_handle(CURL* easy, const TransportSettings& settings,
                                                  const HttpRequest& request,
                                                  const HeaderList& headers, Exchange& exchange) {
    curl_easy_reset(easy);
    exchange.easy = easy;
    Options options(easy);
    set_connection(options, settings, request);
    set_exchange(options, request, headers, exchange);
    if (options.result() != CURLE_OK)
        return std::unexpected(std::string(curl_easy_strerror(options.result())));
    return {};
}

void run_exchange(Exchange& exchange) {
    exchange.result = curl_easy_perform(exchange.easy);
    curl_easy_getinfo(exchange.easy, CURLINFO_RESPONSE_CODE, &exchange.status);
    // The handle goes back to the pool after this; nothing may reach it through the exchange.
    exchange.easy = nullptr;
}

// The answer once its head has arrived. A body that a failure cut short is wiped, not kept.
std::expected<HttpAnswer, std::string> read_answer(Exchange& exchange) {
    const std::string failure = exchange.error_text[0] != '\0'
                                    ? std::string(exchange.error_text.data())
                                    : std::string(curl_easy_strerror(exchange.result));
    if (exchange.result != CURLE_OK) wipe_secret(exchange.body);
    if (!exchange.head_complete) {
        return std::unexpected(exchange.result == CURLE_OK ? std::string("no answer head")
                                                           : failure);
    }
    HttpAnswer answer{.status = static_cast<std::uint16_t>(exchange.status), .body = {}};
    if (exchange.result == CURLE_OK) {
        answer.body = std::move(exchange.body);
    } else if (exchange.body_too_large) {
        answer.body = std::unexpected("response body larger than " +
                                      std::to_string(exchange.max_body_bytes) + " bytes");
    } else {
        answer.body = std::unexpected(failure);
    }
    return answer;
}

}  // namespace

struct HttpTransport::Handle {
    struct Deleter {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    std::unique_ptr<CURL, Deleter> easy;
};

// A handle borrowed from the pool for one request. It goes back on every way out, and nothing of
// the request (its header lines, its body, its error buffer) stays on it in the pool.
class HttpTransport::Lease {
  public:
    explicit Lease(HttpTransport& pool) : pool_(pool), handle_(pool.take_handle()) {}
    ~Lease() {
        if (!handle_) return;
        CURL* easy = handle_->easy.get();
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
        pool_.give_back(std::move(handle_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    // False when libcurl could not make a handle.
    explicit operator bool() const { return handle_ != nullptr; }
    CURL* easy() const { return handle_->easy.get(); }

  private:
    HttpTransport& pool_;
    std::unique_ptr<Handle> handle_;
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
    std::call_once(global_init_once, [] {
        global_init = curl_global_init_mem(CURL_GLOBAL_DEFAULT, allocate, release_wiped,
                                           resize_wiped, duplicate, allocate_zeroed);
    });
    if (global_init != CURLE_OK)
        return std::unexpected(std::string("libcurl: ") + curl_easy_strerror(global_init));

    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if ((info->features & CURL_VERSION_SSL) == 0)
        return std::unexpected(std::string("libcurl has no TLS support"));
    if (settings.trusted_roots_pem.empty())
        return std::unexpected(std::string("no trusted root certificates"));

    std::shared_ptr<HttpTransport> transport(new HttpTransport(std::move(settings)));
    if (const Lease first(*transport); !first)
        return std::unexpected(std::string("libcurl could not make a handle"));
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
    Exchange exchange(settings_.max_body_bytes);
    // Declared before the lease, so the handle lets go of the lines before they are wiped.
    HeaderList headers;
    {
        const Lease lease(*this);
        if (!lease) return std::unexpected(std::string("libcurl could not make a handle"));
        if (auto added = add_headers(request, headers); !added)
            return std::unexpected(added.error());
        if (auto configured = configure_handle(lease.easy(), settings_, request, headers, exchange);
            !configured) {
            return std::unexpected(configured.error());
        }
        run_exchange(exchange);
    }  // the handle is back in the pool before the answer is read
    return read_answer(exchange);
}

}  // namespace velmor::api
