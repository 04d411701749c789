// Desktop notifications through libnotify (the org.freedesktop.Notifications service on the
// session bus): silent, without icon or actions, sent under the application identifier.
#pragma once

#include <expected>
#include <mutex>
#include <string>

#include "platform/notifier/notifier.hpp"

namespace velmor::platform {

class LibnotifyNotifier final : public Notifier {
  public:
    // `identifier` is the app name and the desktop entry the notifications carry. libnotify must
    // have been initialised (NotificationComponent does that) before the first show.
    explicit LibnotifyNotifier(std::string identifier) : identifier_(std::move(identifier)) {}

    // Any thread; calls are serialised. The body is escaped only for a server that reads markup,
    // so the user's text always shows as typed. Fails when the texts are not UTF-8 or when no
    // server accepts the notification (for example none on the bus).
    std::expected<void, std::string> show(const std::string& title,
                                          const std::string& body) override;

  private:
    std::string identifier_;
    std::mutex showing_;
};

}  // namespace velmor::platform
