// The account commands against a service that takes requests and never answers, through the real
// command table and worker pool, with the client's own time-outs: how long a sign-out waits after
// a start whose two requests hang, and behind fifty hanging sign-ins, and when those end.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/api_client.hpp"
#include "dispatch/dispatch.hpp"
#include "fake_https_service.hpp"
#include "platform/credential_vault/memory_vault.hpp"
#include "startup/startup_tasks.hpp"
#include "user/sign_in_writes.hpp"
#include "user/token_store.hpp"
#include "user/user_state.hpp"

namespace {

using namespace velmor;
using Clock = std::chrono::steady_clock;

// The end time defaults to the moment of the call, and the result is fractional milliseconds: two
// points 1.5 s apart give 1500.0.
double ms_since(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// A shell without windows: events are dropped, work for the interface thread runs at once.
class SilentBackend final : public shell::Backend {
  public:
    // Work runs inline on the calling thread, with no queue, so anything a command posts for the
    // interface thread runs on the worker that posted it.
    void post_to_interface(std::function<void()> work) override { work(); }
    void emit_to_all(const std::string&, const nlohmann::json&) override {}
    void request_exit(int) override {}
    bool has_window(const std::string&) override { return false; }
    std::expected<void, std::string> show_window(const std::string&) override { return {}; }
    std::expected<void, std::string> hide_window(const std::string&) override { return {}; }
    std::expected<void, std::string> unminimize_window(const std::string&) override { return {}; }
    std::expected<void, std::string> focus_window(const std::string&) override { return {}; }
    std::expected<void, std::string> close_window(const std::string&) override { return {}; }
};

// When one call was answered, and with what.
class Answer {
  public:
    // Stores the outcome and its time under the lock and wakes every waiter. A second call
    // overwrites the first call's text and time.
    void settle(bool ok, std::string text) {
        const std::lock_guard guard(mutex_);
        ok_ = ok;
        text_ = std::move(text);
        at_ = Clock::now();
        settled_.notify_all();
    }
    // Gives the settle time, or an empty optional if nothing settled within `limit`. The predicate
    // also covers a settle that happened before the wait began.
    std::optional<Clock::time_point> wait(std::chrono::seconds limit) {
        std::unique_lock guard(mutex_);
        settled_.wait_for(guard, limit, [&] { return at_.has_value(); });
        return at_;
    }
    // Empty until the call is settled.
    std::string text() {
        const std::lock_guard guard(mutex_);
        return text_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable settled_;
    bool ok_ = false;
    std::string text_;
    std::optional<Clock::time_point> at_;
};

// The shared pointer keeps the Answer alive for the reply target even after the caller drops it.
// If dispatch refuses the command, the answer is settled at once as a failure with "not
// dispatched", so a wait on it returns immediately.
std::shared_ptr<Answer> call(const shell::AppHandle& app, const std::string& name,
                             nlohmann::json args = nlohmann::json::object()) {
    auto answer = std::make_shared<Answer>();
    auto target = std::make_shared<shell::ReplyTarget>(
        [answer](bool ok, std::string text) { answer->settle(ok, std::move(text)); });
    if (!dispatch::dispatch_command(app, {name, std::move(args), shell::Reply(target)}))
        answer->settle(false, "not dispatched");
    return answer;
}

// Members are built in declaration order, so `service` exists before `client` is built from its
// host and CA. `core` is filled only in the constructor body, after every member exists.
struct World {
    fakes::FakeHttpsService service;
    SilentBackend backend;
    std::shared_ptr<platform::MemoryVault> vault = std::make_shared<platform::MemoryVault>();
    user::TokenStore tokens{vault};
    api::ApiClient client;
    std::shared_ptr<shell::AppCore> core = std::make_shared<shell::AppCore>();
    std::shared_ptr<user::UserState> user = std::make_shared<user::UserState>();
    std::shared_ptr<user::SignInWrites> sign_in_writes = std::make_shared<user::SignInWrites>();

    // The client and the token store are registered as new objects copied from the members, while
    // the user state and the sign-in writes are shared by pointer. `core->backend` is a raw
    // pointer to the member backend.
    explicit World(const api::ClientSettings& defaults) : client(make_client(defaults)) {
        core->identifier = "com.velmor.app";
        core->backend = &backend;
        app().states().manage(std::make_shared<api::ApiClient>(client));
        app().states().manage(std::make_shared<user::TokenStore>(tokens));
        app().states().manage(user);
        app().states().manage(sign_in_writes);
    }
    shell::AppHandle app() const { return shell::AppHandle(core); }

    // Only the host and the trusted roots are overridden, so the client talks to the fake and
    // trusts its CA. The time-outs stay as the settings give them. If the client cannot be built,
    // the error is printed and the program exits with 1.
    api::ApiClient make_client(api::ClientSettings settings) {
        settings.host = service.host();
        settings.trusted_roots_pem = service.ca_pem();
        auto built = api::create_api_client(std::move(settings));
        if (!built) {
            std::fprintf(stderr, "%s\n", built.error().c_str());
            std::exit(1);
        }
        return *built;
    }
    // Polls every millisecond until the fake has seen `count` requests or 20 s have passed. Either
    // way it returns silently, so a timing may start with fewer requests in flight.
    void wait_for_requests(std::size_t count) const {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (service.requests().size() < count && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

const nlohmann::json sign_in_args = {{"email", "ann@example.org"}, {"password", "pw"}};

// The stored tokens give the restore a session to check, and both scripted routes hang. Both
// start-up tasks run on spawned threads with copies of the client and token store, and they settle
// their Answers when they return.
void after_a_start(const api::ClientSettings& defaults) {
    World world(defaults);
    world.vault->put("access_token", "acc-old");
    world.vault->put("refresh_token", "ref-old");
    world.service.script("GET /api/v1/users/me", {.never_answer = true});
    world.service.script("GET /api/v1/app-configs", {.never_answer = true});
    auto pending = std::make_shared<commands::PendingUpdate>();
    const auto app = world.app();
    auto restored = std::make_shared<Answer>();
    app.spawn([app, client = world.client, user = world.user, writes = world.sign_in_writes,
               tokens = world.tokens, restored] {
        startup::restore_session(app, client, user, writes, tokens);
        restored->settle(true, "");
    });
    auto checked = std::make_shared<Answer>();
    app.spawn([app, client = world.client, pending, checked] {
        startup::check_for_update(app, client, pending);
        checked->settle(true, "");
    });
    // The clock starts only once both hanging requests have reached the service, so the logout is
    // measured behind them.
    world.wait_for_requests(2);

    const auto start = Clock::now();
    // If there is no answer within 120 s, -1 is printed.
    const auto logout = call(app, "logout")->wait(std::chrono::seconds(120));
    std::printf("logout after a start whose two requests hang: %.2f ms (goal 100 ms)\n",
                logout ? ms_since(start, *logout) : -1.0);
    // Reported from the same start, and only if the restore ended within 120 s.
    if (const auto ended = restored->wait(std::chrono::seconds(120)))
        std::printf("  the hanging restore ended by its time-out after %.1f s\n",
                    ms_since(start, *ended) / 1000);
    // Waited for before `world` goes out of scope along with the fake service the check is using.
    checked->wait(std::chrono::seconds(120));
}

void behind_hanging_sign_ins(const api::ClientSettings& defaults) {
    World world(defaults);
    world.service.script("POST /api/v1/users/sign-in", {.never_answer = true});
    const auto app = world.app();
    const auto start = Clock::now();
    std::vector<std::shared_ptr<Answer>> hanging;
    // Each call returns as soon as it is dispatched, while the hanging sign-in requests stay open.
    for (int i = 0; i < 50; ++i) hanging.push_back(call(app, "login", sign_in_args));
    const auto sent = Clock::now();
    // Two figures are printed: from the logout's own call (`sent`), and from before the first
    // login (`start`).
    const auto logout = call(app, "logout")->wait(std::chrono::seconds(120));
    std::printf(
        "logout behind 50 hanging logins: %.2f ms from its own call (goal 100 ms), %.2f ms "
        "from the first login's\n",
        logout ? ms_since(sent, *logout) : -1.0, logout ? ms_since(start, *logout) : -1.0);

    std::vector<double> ended;
    std::size_t network_errors = 0;
    for (auto& login : hanging) {
        // A login that has not ended within 120 s is left out of the times. Its text is still
        // checked, and an unsettled text is empty.
        if (const auto at = login->wait(std::chrono::seconds(120)))
            ended.push_back(ms_since(start, *at));
        if (login->text() == "NETWORK_ERROR") ++network_errors;
    }
    // Sorted so that the front and back give the earliest and latest end.
    std::sort(ended.begin(), ended.end());
    if (ended.empty()) return;
    // The time-out counts are divided by 1000 in integer arithmetic and shown as seconds: 1500
    // would print as 1.
    std::printf(
        "  the 50 logins ended after %.1f s to %.1f s, %zu with NETWORK_ERROR (time-outs: "
        "connect %lld s, whole request %lld s)\n",
        ended.front() / 1000, ended.back() / 1000, network_errors,
        static_cast<long long>(defaults.connect_timeout.count() / 1000),
        static_cast<long long>(defaults.request_timeout.count() / 1000));
}

}  // namespace

int main() {
    // The program's own time-outs, as a user's run has them.
    const api::ClientSettings defaults;
    // The two cases run one after the other, each with its own World and its own fake service.
    after_a_start(defaults);
    behind_hanging_sign_ins(defaults);
    return 0;
}
