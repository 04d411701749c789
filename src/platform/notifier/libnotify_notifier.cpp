// Builds and sends one notification with libnotify; every GLib resource is owned for the call.
#include "platform/notifier/libnotify_notifier.hpp"

#include <libnotify/notify.h>

#include <cstring>
#include <memory>

#include "common/glib_ptr.hpp"

namespace velmor::platform {
namespace {

using common::CharPtr;
using common::ErrorPtr;
using common::ObjectPtr;
using common::TextListPtr;

bool is_utf8(const std::string& text) {
    // With an explicit length g_utf8_validate also refuses embedded NUL bytes, which the C
    // interface would otherwise cut the text at.
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) != FALSE;
}

// True when the server's capability list names body-markup. It is fetched anew on every show, so a
// server that changed on the bus is seen at the next call. An empty list gives false.
bool server_reads_markup() {
    TextListPtr caps(notify_get_server_caps());
    for (GList* cap = caps.get(); cap != nullptr; cap = cap->next) {
        if (std::strcmp(static_cast<const char*>(cap->data), "body-markup") == 0) return true;
    }
    return false;
}

// Turns &, <, > and quotes into entities, so text that looks like markup shows literally. The
// length is passed explicitly, and the text was already checked as UTF-8.
std::string escape_markup(const std::string& text) {
    CharPtr escaped(g_markup_escape_text(text.data(), static_cast<gssize>(text.size())));
    return escaped.get();
}

}  // namespace

std::expected<void, std::string> LibnotifyNotifier::show(const std::string& title,
                                                         const std::string& body) {
    if (!is_utf8(title) || !is_utf8(body)) {
        return std::unexpected(std::string("notification text is not valid UTF-8"));
    }
    // The lock is taken only after the UTF-8 check, so a refused text never waits on another show.
    // From here on, the capability query, the escaping and the send run one call at a time.
    std::lock_guard guard(showing_);
    const std::string shown_body = server_reads_markup() ? escape_markup(body) : body;

    ObjectPtr<NotifyNotification> notification(
        notify_notification_new(title.c_str(), shown_body.c_str(), nullptr));
    notify_notification_set_app_name(notification.get(), identifier_.c_str());
    notify_notification_set_hint(notification.get(), "suppress-sound", g_variant_new_boolean(TRUE));
    notify_notification_set_hint(notification.get(), "desktop-entry",
                                 g_variant_new_string(identifier_.c_str()));

    GError* raw_error = nullptr;
    // The show may fail with or without an error set. The error is wrapped before the result is
    // tested, so it is freed on every path.
    const bool shown = notify_notification_show(notification.get(), &raw_error) != FALSE;
    ErrorPtr error(raw_error);
    if (shown) return {};
    if (error) return std::unexpected(std::string(error->message));
    return std::unexpected(std::string("the notification server did not show the notification"));
}

}  // namespace velmor::platform
