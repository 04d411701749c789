// What the account tests share: a fake service on loopback, a client that trusts only its test
// CA, a token store over an in-memory vault, the count of the user's sign-in writes that the
// restore gives way to, and the service's answers the cases use.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "api/api_client.hpp"
#include "dispatch/dispatch.hpp"
#include "fake_https_service.hpp"
#include "platform/credential_vault/memory_vault.hpp"
#include "user/sign_in_writes.hpp"
#include "user/token_store.hpp"
#include "user/user_state.hpp"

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
    std::shared_ptr<user::SignInWrites> sign_in_writes = std::make_shared<user::SignInWrites>();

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

// The service's paths once it has seen `count` requests, or after 20 s whatever it saw.
inline std::vector<std::string> routes_once_there(const AccountWorld& world, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (world.routes().size() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return world.routes();
}

// Who `state` holds, as "id email", "none" or "poisoned".
inline std::string profile_text(user::UserState& state) {
    auto held = state.lock();
    if (!held) return "poisoned";
    if (!**held) return "none";
    return (**held)->id + " " + (**held)->email;
}

struct Answer {
    bool ok;
    std::string text;
};

// One dispatched command's answer, settled on whichever thread answers it.
class PendingAnswer {
  public:
    using Clock = std::chrono::steady_clock;

    void settle(bool ok, std::string text) {
        const std::lock_guard guard(mutex_);
        answer_ = Answer{ok, std::move(text)};
        settled_at_ = Clock::now();
        settled_.notify_all();
    }
    // The answer, or none when it did not come within `limit`.
    std::optional<Answer> wait(std::chrono::milliseconds limit) {
        std::unique_lock guard(mutex_);
        settled_.wait_for(guard, limit, [&] { return answer_.has_value(); });
        return answer_;
    }
    // When the answer came; only meaningful once wait() gave one.
    Clock::time_point settled_at() {
        const std::lock_guard guard(mutex_);
        return settled_at_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable settled_;
    std::optional<Answer> answer_;
    Clock::time_point settled_at_{};
};

// Interface thread (the test's own). Dispatches `name` through the program's command table.
inline std::shared_ptr<PendingAnswer> start_call(const shell::AppHandle& app,
                                                 const std::string& name,
                                                 nlohmann::json args = nlohmann::json::object()) {
    auto pending = std::make_shared<PendingAnswer>();
    auto target = std::make_shared<shell::ReplyTarget>(
        [pending](bool ok, std::string text) { pending->settle(ok, std::move(text)); });
    if (!dispatch::dispatch_command(app, {name, std::move(args), shell::Reply(target)}))
        pending->settle(false, "not dispatched");
    return pending;
}

}  // namespace velmor::account_tests
