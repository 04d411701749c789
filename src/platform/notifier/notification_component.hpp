// The desktop-notification component of the shell: initialises libnotify under the application
// identifier and offers the notifier the reminder thread shows its words with.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "platform/notifier/notifier.hpp"
#include "shell/component.hpp"

namespace velmor::platform {

class NotificationComponent final : public shell::Component {
  public:
    // Interface thread, during the build.
    std::expected<shell::ComponentOutcome, std::string> initialise(
        const shell::AppHandle& app) override;

    // Any thread once the build is done: the notifier, or null before initialise succeeded.
    std::shared_ptr<Notifier> notifier() const { return notifier_; }

    // No shut_down: the reminder thread may still be inside a show when the event loop ends, and
    // the process ends right after, so libnotify is left initialised.

  private:
    std::shared_ptr<Notifier> notifier_;
};

}  // namespace velmor::platform
