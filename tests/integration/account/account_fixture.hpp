// What the account tests share: a fake service on loopback, a client that trusts only its test
// CA, a token store over an in-memory vault, and the service's answers the cases use.
#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "api/api_client.hpp"
#include "fake_https_service.hpp"
#include "platform/credential_vault/memory_vault.hpp"
#include "user/token_store.hpp"

namespace velmor::account_tests {

inline const std::string sign_in_route = "POST /api/v1/users/sign-in";
inline const std::string me_route = "GET /api/v1/users/me";
inline const std::string refresh_route = "POST /api/v1/users/refresh-token";
inline const std::string configs_route = "GET /api/v1/app-configs";

inline std::string tokens_body(const std::string& access, const std::string& refresh) {
    return R"({"success":true,"data":{"accessToken":")" + access + R"(","refreshToken":")" +
           refresh + R"("}})";
}
inline std::string refreshed_body(const std::string& access) {
    return R"({"success":true,"data":{"accessToken":")" + access + R"("}})";
}
inline std::string me_body(const std::string& id_json, const std::string& email) {
    return R"({"success":true,"data":{"userData":{"id":)" + id_json + R"(,"email":")" + email +
           R"(","role":"user","isEmailVerified":true}}})";
}
inline std::string configs_body(const std::string& version, bool notify) {
    return R"({"success":true,"data":{"latestVersion":")" + version + R"(","showNotification":)" +
           (notify ? "true" : "false") + "}}";
}

struct AccountWorld {
    fakes::FakeHttpsService service;
    std::shared_ptr<platform::MemoryVault> vault = std::make_shared<platform::MemoryVault>();
    user::TokenStore tokens{vault};
    api::ApiClient client = make_client();

    api::ApiClient make_client() {
        using namespace std::chrono_literals;
        auto built =
            api::create_api_client(api::ClientSettings{.host = service.host(),
                                                       .trusted_roots_pem = service.ca_pem(),
                                                       .connect_timeout = 5000ms,
                                                       .request_timeout = 5000ms});
        if (!built) throw std::runtime_error(built.error());
        return *built;
    }

    // The paths the service saw, in order, as "METHOD path".
    std::vector<std::string> routes() const {
        std::vector<std::string> seen;
        for (const auto& request : service.requests())
            seen.push_back(request.method + " " + request.path);
        return seen;
    }
};

}  // namespace velmor::account_tests
