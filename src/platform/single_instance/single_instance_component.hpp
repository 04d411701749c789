// Keeps a single running instance per user. The first start holds a lock and serves the instance
// socket; a later start hands its working directory and arguments to it and ends.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/single_instance/handover_listener.hpp"
#include "platform/single_instance/unique_fd.hpp"
#include "shell/app.hpp"
#include "shell/component.hpp"

namespace velmor::single_instance {

class SingleInstanceComponent : public shell::Component {
  public:
    // Runs on the interface thread in the first instance, once per later start. The activation
    // token is the later start's proof of the user's action (empty when none came).
    using SecondInstanceCallback =
        std::function<void(const shell::AppHandle& app, std::string cwd,
                           std::vector<std::string> args, std::string activation_token)>;

    explicit SingleInstanceComponent(SecondInstanceCallback on_second_instance);
    ~SingleInstanceComponent() override;

    // Interface thread, during the build. Takes the lock in <runtime>/<identifier>-sic and serves
    // the socket there (go_on); when another process holds the lock, hands this process's working
    // directory and command line (`app.arguments()`) over to it (exit_now), or, when it cannot be reached within about
    // two seconds, goes on as an ordinary instance that serves nothing. Fails on paths that cannot
    // be used safely (too long, a folder of someone else) and when the socket cannot be served.
    // While serving, the component keeps a copy of `app` for the callback until shut_down.
    std::expected<shell::ComponentOutcome, std::string> initialise(
        const shell::AppHandle& app) override;

    // Interface thread. Stops serving, removes the socket and releases the lock. Safe to call
    // more than once.
    void shut_down() override;

  private:
    SecondInstanceCallback on_second_instance_;
    std::unique_ptr<HandoverListener> listener_;
    UniqueFd lock_;
};

}  // namespace velmor::single_instance
