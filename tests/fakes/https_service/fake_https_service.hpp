// A fake of the maker's service for tests: HTTPS on loopback with a test-time certificate,
// answers scripted per "METHOD path", and a record of every request as it arrived.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_certificates.hpp"

namespace httplib {
class SSLServer;
}

namespace velmor::fakes {

struct ScriptedAnswer {
    int status = 200;
    std::string body{};
    std::vector<std::pair<std::string, std::string>> headers{};
    // Wait this long before answering.
    std::chrono::milliseconds delay{0};
    // Never answer: hold the request until the service stops.
    bool never_answer = false;
    // When non-zero: stream a body of this many bytes instead of `body`.
    std::size_t huge_body_bytes = 0;
    // Send the head and the start of `body`, then hold the rest until the service stops.
    bool stall_body = false;
};

struct RecordedRequest {
    std::string method;
    std::string path;
    // Header names as sent, in the server's (case-insensitive, sorted) order.
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};
    int remote_port = 0;

    // The value of the header `name` (any case), or "" when it is absent; `count` says how often.
    std::string header(const std::string& name) const;
    std::size_t header_count(const std::string& name) const;
};

class FakeHttpsService {
  public:
    // Listens on 127.0.0.1 on a free port and serves on threads of its own.
    explicit FakeHttpsService(TestCertificates certificates = TestCertificates::make());
    ~FakeHttpsService();
    FakeHttpsService(const FakeHttpsService&) = delete;
    FakeHttpsService& operator=(const FakeHttpsService&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:<port>".
    std::string host() const;
    const std::string& ca_pem() const { return ca_pem_; }

    // Any thread. `route` is "METHOD path" with the full path ("POST /api/v1/users/sign-in"), or
    // that followed by the Authorization header's value ("GET /api/v1/users/me Bearer abc"), which
    // then answers only requests that carry it.
    // Unscripted routes answer 404 with an empty body.
    void script(const std::string& route, ScriptedAnswer answer);
    std::vector<RecordedRequest> requests() const;
    void clear_requests();
    // TLS handshakes the service has completed: one per new connection.
    long handshakes() const;

    // Ends the service; requests held by never_answer are let go first.
    void stop();

    // Any thread, before the first request. Asked first for every request; when it fills in an
    // answer, that answer goes out and the request is not recorded (the program's /__ endpoints).
    using ControlHook = std::function<bool(const std::string& method, const std::string& path,
                                           const std::string& body, ScriptedAnswer& answer)>;
    void set_control_hook(ControlHook hook);

  private:
    void serve(const std::string& method, const std::string& path, const void* request,
               void* response);

    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::string ca_pem_;
    TestCertificates certificates_;

    mutable std::mutex mutex_;
    std::condition_variable stopping_changed_;
    bool stopping_ = false;
    std::map<std::string, ScriptedAnswer> answers_;
    ControlHook control_hook_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace velmor::fakes
