// Showing one desktop notification: the narrow interface the reminder thread talks to, so its
// tests need no notification service.
#pragma once

#include <expected>
#include <string>

namespace velmor::platform {

class Notifier {
  public:
    virtual ~Notifier() = default;
    // Any thread. Shows `title` and `body` as plain text; the error says why nothing was shown.
    virtual std::expected<void, std::string> show(const std::string& title,
                                                  const std::string& body) = 0;
};

}  // namespace velmor::platform
