// The reply to one page call: whichever thread settles it, the answer reaches the page on the
// interface thread; a call dropped without an answer is rejected, so no page waits forever.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/command_call.hpp"

namespace velmor::shell::gtk {

// Interface thread only. `message` is the call's message value (its context makes the answer).
std::shared_ptr<ReplyTarget> make_page_reply(WebKitScriptMessageReply* reply, JSCValue* message,
                                             std::string command);

}  // namespace velmor::shell::gtk
