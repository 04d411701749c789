// The fake service on cpp-httplib: one catch-all handler per method that records the request and
// plays the scripted answer.
#include "fake_https_service.hpp"

#include <httplib.h>
#include <openssl/ssl.h>
#include <strings.h>

#include <algorithm>
#include <stdexcept>

namespace velmor::fakes {

// Gives the first match in any case. An absent header and an empty value both give "".
std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return "";
}

std::size_t RecordedRequest::header_count(const std::string& name) const {
    return static_cast<std::size_t>(std::count_if(
        headers.begin(), headers.end(),
        [&](const auto& entry) { return strcasecmp(entry.first.c_str(), name.c_str()) == 0; }));
}

// ca_pem_ is declared before certificates_, so it is copied from the parameter before that
// parameter is moved from.
FakeHttpsService::FakeHttpsService(TestCertificates certificates)
    : ca_pem_(certificates.ca_pem), certificates_(std::move(certificates)) {
    server_ = std::make_unique<httplib::SSLServer>(certificates_.server.get(),
                                                   certificates_.server_key.get());
    if (!server_->is_valid()) throw std::runtime_error("fake service: TLS set-up failed");
    // Up to 1000 requests per connection, so handshakes() counts connections rather than requests.
    server_->set_keep_alive_max_count(1000);
    // Head and body go out in separate writes; without this, Nagle and delayed ACKs add 40 ms.
    server_->set_tcp_nodelay(true);
    // Makes one handler per method. The method name is a string literal and lives for the whole
    // program.
    const auto handler = [this](const char* method) {
        return [this, method](const httplib::Request& request, httplib::Response& response) {
            serve(method, request.path, &request, &response);
        };
    };
    // The pattern ".*" matches every path, so each request of these five methods reaches serve().
    server_->Get(".*", handler("GET"));
    server_->Post(".*", handler("POST"));
    server_->Put(".*", handler("PUT"));
    server_->Delete(".*", handler("DELETE"));
    server_->Patch(".*", handler("PATCH"));
    // Binds to a free port chosen by the system; a value of zero or below means binding failed.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("fake service: cannot listen on 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpsService::~FakeHttpsService() {
    stop();
}

std::string FakeHttpsService::host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

void FakeHttpsService::script(const std::string& route, ScriptedAnswer answer) {
    const std::lock_guard lock(mutex_);
    answers_[route] = std::move(answer);
}

std::vector<RecordedRequest> FakeHttpsService::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void FakeHttpsService::clear_requests() {
    const std::lock_guard lock(mutex_);
    requests_.clear();
}

// OpenSSL's counter of server handshakes completed on this context.
long FakeHttpsService::handshakes() const {
    return SSL_CTX_sess_accept_good(server_->ssl_context());
}

void FakeHttpsService::set_control_hook(ControlHook hook) {
    const std::lock_guard lock(mutex_);
    control_hook_ = std::move(hook);
}

// The flag makes stop() run once; a second call, such as the destructor's after an explicit stop,
// returns at once.
void FakeHttpsService::stop() {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    // Wakes handlers held by never_answer, delay or stall_body before server_->stop(), so their
    // threads can finish and the join below returns.
    stopping_changed_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

// The request and response are passed as void pointers so the header needs no httplib types.
void FakeHttpsService::serve(const std::string& method, const std::string& path,
                             const void* request_ptr, void* response_ptr) {
    const auto& request = *static_cast<const httplib::Request*>(request_ptr);
    auto& response = *static_cast<httplib::Response*>(response_ptr);
    RecordedRequest recorded{.method = method,
                             .path = path,
                             .headers = {},
                             .body = request.body,
                             .remote_port = request.remote_port};
    for (const auto& [name, value] : request.headers) {
        // cpp-httplib adds the peer's address as headers of its own; they were not sent.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
            name == "LOCAL_PORT")
            continue;
        recorded.headers.emplace_back(name, value);
    }
    ScriptedAnswer answer{.status = 404,
                          .body = {},
                          .headers = {},
                          .delay = {},
                          .never_answer = false,
                          .huge_body_bytes = 0,
                          .stall_body = false};
    // The hook is copied under the lock and then called without holding it.
    ControlHook hook;
    {
        const std::lock_guard lock(mutex_);
        hook = control_hook_;
    }
    // A hook's answer uses only its status and body, sent as application/json; its headers, delay
    // and other fields are ignored.
    if (hook && hook(method, path, request.body, answer)) {
        response.status = answer.status;
        response.set_content(answer.body, "application/json");
        return;
    }
    {
        std::unique_lock lock(mutex_);
        // An answer scripted for the request's bearer token comes before the one for the route.
        const std::string route = method + " " + path;
        const std::string bearer = recorded.header("Authorization");
        auto found = bearer.empty() ? answers_.end() : answers_.find(route + " " + bearer);
        if (found == answers_.end()) found = answers_.find(route);
        if (found != answers_.end()) answer = found->second;
        // Recorded before any wait, so a test can see a request that is still held.
        requests_.push_back(std::move(recorded));
        if (answer.never_answer) {
            // Returns only once stop() sets the flag, leaving the response as httplib built it.
            stopping_changed_.wait(lock, [this] { return stopping_; });
            return;
        }
        if (answer.delay.count() > 0) {
            // The predicate ends the wait early on stop; the scripted answer is still sent
            // afterwards.
            stopping_changed_.wait_for(lock, answer.delay, [this] { return stopping_; });
        }
    }
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    // The full length is declared, but only the first half is sent; for a 10-byte body, 5 bytes go
    // out. The next call waits for stop and returns false, which ends the stream short.
    if (answer.stall_body) {
        const std::string start = answer.body.substr(0, answer.body.size() / 2);
        response.set_content_provider(
            answer.body.size(), "application/json",
            [this, start](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset == 0) return sink.write(start.data(), start.size());
                std::unique_lock lock(mutex_);
                stopping_changed_.wait(lock, [this] { return stopping_; });
                return false;
            });
        return;
    }
    // Streams spaces in pieces of at most 64 KiB, each piece as long as httplib asks for. The
    // offset is not needed because every byte is the same.
    if (answer.huge_body_bytes > 0) {
        const std::size_t total = answer.huge_body_bytes;
        response.set_content_provider(
            total, "application/json",
            [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                static const std::string block(64 * 1024, ' ');
                (void)offset;
                return sink.write(block.data(), std::min(length, block.size()));
            });
        return;
    }
    // Set directly, so the answer carries exactly the scripted headers and no added content type.
    response.body = answer.body;
}

}  // namespace velmor::fakes
