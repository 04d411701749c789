// libnotify's one-time initialisation for the process, done as a shell component.
#include "platform/notifier/notification_component.hpp"

#include <libnotify/notify.h>

#include "platform/notifier/libnotify_notifier.hpp"
#include "shell/app.hpp"

namespace velmor::platform {

std::expected<shell::ComponentOutcome, std::string> NotificationComponent::initialise(
    const shell::AppHandle& app) {
    if (notify_init(app.identifier().c_str()) == FALSE) {
        return std::unexpected(std::string("desktop notifications cannot be initialised"));
    }
    notifier_ = std::make_shared<LibnotifyNotifier>(app.identifier());
    return shell::ComponentOutcome::go_on;
}

}  // namespace velmor::platform
