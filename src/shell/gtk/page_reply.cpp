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

// A page string made from the text's bytes and length: a NUL inside stays part of it.
common::ObjectPtr<JSCValue> page_string(JSCContext* context, const std::string& text) {
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    common::ObjectPtr<JSCValue> value(jsc_value_new_string_from_bytes(context, bytes));
    g_bytes_unref(bytes);
    return value;
}

gboolean deliver(gpointer data) {
    std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    auto text = page_string(answer->context, answer->text);
    if (answer->ok) {
        webkit_script_message_reply_return_value(answer->reply, text.get());
    } else {
        // WebKit's error reply takes a C string, which would end the text at its first NUL; the
        // bridge script turns this object into the rejection with the whole text.
        common::ObjectPtr<JSCValue> failure(
            jsc_value_new_object(answer->context, nullptr, nullptr));
        jsc_value_object_set_property(failure.get(), "error", text.get());
        webkit_script_message_reply_return_value(answer->reply, failure.get());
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
