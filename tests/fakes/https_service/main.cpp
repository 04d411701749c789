// The fake service as a program, for tests that start the real binary. It makes its certificates,
// writes the CA to --ca-out, listens on 127.0.0.1, prints {"port":N} on one line and serves until
// SIGTERM or SIGINT. Answers come from --script FILE and from POST /__script; GET /__requests
// lists what arrived and GET /__handshakes counts the TLS handshakes.
//
// A script is a JSON object keyed by "METHOD path": {"status":200,"body":<text or any JSON value>,
// "headers":{..},"delayMs":0,"neverAnswer":false,"hugeBodyBytes":0,"stallBody":false}.
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fake_https_service.hpp"

namespace {

using velmor::fakes::FakeHttpsService;
using velmor::fakes::ScriptedAnswer;

// Fields left out of the entry keep the defaults given here. A string body is used as it stands,
// and any other JSON value is sent as its compact dump, so "body":{"ok":true} answers with the
// text {"ok":true}.
ScriptedAnswer answer_from_json(const nlohmann::json& entry) {
    ScriptedAnswer answer;
    answer.status = entry.value("status", 200);
    if (const auto body = entry.find("body"); body != entry.end()) {
        answer.body = body->is_string() ? body->get<std::string>() : body->dump();
    }
    if (const auto headers = entry.find("headers"); headers != entry.end()) {
        // Headers keep the object's iteration order, and nlohmann::json sorts object keys by name.
        for (const auto& [name, value] : headers->items())
            answer.headers.emplace_back(name, value.get<std::string>());
    }
    answer.delay = std::chrono::milliseconds(entry.value("delayMs", 0));
    answer.never_answer = entry.value("neverAnswer", false);
    answer.huge_body_bytes = entry.value("hugeBodyBytes", std::size_t{0});
    answer.stall_body = entry.value("stallBody", false);
    return answer;
}

// Each key is a route such as "GET /items" and is passed as it stands to service.script, together
// with the answer built from its value.
void apply_script(FakeHttpsService& service, const nlohmann::json& script) {
    for (const auto& [route, entry] : script.items())
        service.script(route, answer_from_json(entry));
}

// Each header becomes a two-element [name, value] array rather than an object member, so repeated
// header names and their order survive.
nlohmann::json requests_json(const FakeHttpsService& service) {
    auto list = nlohmann::json::array();
    for (const auto& request : service.requests()) {
        auto headers = nlohmann::json::array();
        for (const auto& [name, value] : request.headers) headers.push_back({name, value});
        list.push_back({{"method", request.method},
                        {"path", request.path},
                        {"headers", headers},
                        {"body", request.body},
                        {"remotePort", request.remote_port}});
    }
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    std::string script_path;
    std::string ca_out;
    // Any unknown argument, or --script or --ca-out given last with no value after it, ends the
    // program with the usage text and status 2.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--script" && i + 1 < argc) {
            script_path = argv[++i];
        } else if (argument == "--ca-out" && i + 1 < argc) {
            ca_out = argv[++i];
        } else {
            std::cerr << "usage: velmor-fake-https-service [--script FILE] [--ca-out FILE]\n";
            return 2;
        }
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Blocked before any thread starts, so only sigwait below sees them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        FakeHttpsService service;
        if (!script_path.empty()) {
            std::ifstream file(script_path);
            // A missing or malformed script file makes parse throw, and the catch below turns that
            // into exit status 1.
            apply_script(service, nlohmann::json::parse(file));
        }
        // The CA is written before the port line is printed, so a test that waits for that line
        // can already read the file.
        if (!ca_out.empty()) std::ofstream(ca_out) << service.ca_pem();
        service.set_control_hook([&service](const std::string& method, const std::string& path,
                                            const std::string& body, ScriptedAnswer& answer) {
            // Paths without the /__ prefix return false and are not answered here.
            if (!path.starts_with("/__")) return false;
            answer.status = 200;
            if (method == "GET" && path == "/__requests") {
                answer.body = requests_json(service).dump();
            } else if (method == "GET" && path == "/__handshakes") {
                answer.body = nlohmann::json{{"handshakes", service.handshakes()}}.dump();
            } else if (method == "POST" && path == "/__script") {
                // Parsing without exceptions gives a discarded value for bad JSON. That value, and
                // any body that is not an object (an array, for example), gets status 400.
                const auto script = nlohmann::json::parse(body, nullptr, false);
                if (script.is_discarded() || !script.is_object()) {
                    answer.status = 400;
                } else {
                    apply_script(service, script);
                }
            } else if (method == "POST" && path == "/__clear") {
                service.clear_requests();
            } else {
                answer.status = 404;
            }
            return true;
        });
        // std::endl flushes, so a parent reading the pipe sees the port at once instead of when
        // the buffer fills.
        std::cout << nlohmann::json{{"port", service.port()}}.dump() << std::endl;
        int received = 0;
        // Blocks until SIGTERM or SIGINT arrives; both stay pending because they were masked
        // above. stop runs before the service is destroyed at the end of the try block.
        sigwait(&signals, &received);
        service.stop();
    } catch (const std::exception& error) {
        std::cerr << "velmor-fake-https-service: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
