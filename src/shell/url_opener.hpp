// The URL-opener component: opens web addresses in the user's default browser and, when asked,
// makes every page hand link clicks meant for a new window to it.
#pragma once

#include <expected>
#include <string>

#include "shell/component.hpp"

namespace velmor::shell {

class UrlOpener : public Component {
  public:
    enum class LinkInterception { off, on };

    explicit UrlOpener(LinkInterception interception) : interception_(interception) {}

    std::expected<ComponentOutcome, std::string> initialise(const AppHandle&) override {
        return ComponentOutcome::go_on;
    }
    // Whether the shell adds the link-interception script to every page.
    bool intercepts_links() const { return interception_ == LinkInterception::on; }

  private:
    LinkInterception interception_;
};

// Interface thread only. Opens `url` with the default handler of its scheme (no shell is
// involved); the error is the system's description.
std::expected<void, std::string> open_in_default_browser(const std::string& url);

}  // namespace velmor::shell
