// Answers to the page travel as JSON text (the bridge parses it) or as the error text.
#include "shell/gtk/page_reply.hpp"

#include "common/glib_ptr.hpp"

namespace velmor::shell::gtk {

namespace {

struct Answer {
    WebKitScriptMessageReply* reply;  // owned reference
    JSCContext* context;              // owned reference
    bool ok;
    std::string text;
};

gboolean deliver(gpointer data) {
    std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    if (answer->ok) {
        auto value = common::ObjectPtr<JSCValue>(
            jsc_value_new_string(answer->context, answer->text.c_str()));
        webkit_script_message_reply_return_value(answer->reply, value.get());
    } else {
        webkit_script_message_reply_return_error_message(answer->reply, answer->text.c_str());
    }
    webkit_script_message_reply_unref(answer->reply);
    g_object_unref(answer->context);
    return G_SOURCE_REMOVE;
}

class PageReply {
  public:
    PageReply(WebKitScriptMessageReply* reply, JSCContext* context, std::string command)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(static_cast<JSCContext*>(g_object_ref(context))),
          command_(std::move(command)) {}
    PageReply(const PageReply&) = delete;
    PageReply& operator=(const PageReply&) = delete;
    // Any thread: the last owner may be a worker task that dropped the call.
    ~PageReply() {
        if (reply_ != nullptr) finish(false, "command " + command_ + " ended without an answer");
    }

    // Any thread. Posting even from the interface thread keeps the GObjects on that thread only.
    void finish(bool ok, std::string text) {
        auto* answer = new Answer{std::exchange(reply_, nullptr), std::exchange(context_, nullptr),
                                  ok, std::move(text)};
        g_idle_add_full(G_PRIORITY_DEFAULT, deliver, answer, nullptr);
    }

  private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::string command_;
};

}  // namespace

std::shared_ptr<ReplyTarget> make_page_reply(WebKitScriptMessageReply* reply, JSCValue* message,
                                             std::string command) {
    auto page =
        std::make_shared<PageReply>(reply, jsc_value_get_context(message), std::move(command));
    return std::make_shared<ReplyTarget>(
        [page](bool ok, std::string text) { page->finish(ok, std::move(text)); });
}

}  // namespace velmor::shell::gtk
