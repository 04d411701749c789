// The prompt's wait: a main context of the thread's own, the Completed subscription and the timer,
// each owned by an object that takes it down on every way out.
#include "platform/credential_vault/secret_service_prompt.hpp"

#include <algorithm>
#include <optional>

#include "common/glib_ptr.hpp"
#include "platform/credential_vault/secret_service_calls.hpp"

namespace velmor::platform::secret_service {
namespace {

constexpr const char* prompt_interface = "org.freedesktop.Secret.Prompt";

// What the wait has seen so far; only the thread that waits touches it.
struct PromptWait {
    std::optional<bool> dismissed;  // set by Completed
    bool timed_out = false;

    bool over() const { return dismissed.has_value() || timed_out; }
};

// A new main context pushed as the thread's default while this lives: the subscription and the
// timer made meanwhile are dispatched there, by this thread, and nowhere else.
class OwnMainContext {
  public:
    OwnMainContext() : context_(g_main_context_new()) {
        g_main_context_push_thread_default(context_);
    }
    ~OwnMainContext() {
        // A signal queued after the wait ended is dispatched (and finds no subscription) here, so
        // nothing it holds is left behind in the context.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    OwnMainContext(const OwnMainContext&) = delete;
    OwnMainContext& operator=(const OwnMainContext&) = delete;

    GMainContext* get() const { return context_; }
    // Waits for the next source to be ready and dispatches it.
    void dispatch_next() const { g_main_context_iteration(context_, TRUE); }

  private:
    GMainContext* context_;
};

// The subscription to the prompt's Completed signal, delivered in the thread-default context of
// the thread that makes it.
class CompletedSubscription {
  public:
    CompletedSubscription(SecretService* service, const std::string& prompt_path, PromptWait& wait)
        : connection_(common::share_object(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)))),
          id_(g_dbus_connection_signal_subscribe(
              connection_.get(), g_dbus_proxy_get_name(G_DBUS_PROXY(service)), prompt_interface,
              "Completed", prompt_path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &on_completed,
              &wait, nullptr)) {}
    ~CompletedSubscription() { g_dbus_connection_signal_unsubscribe(connection_.get(), id_); }
    CompletedSubscription(const CompletedSubscription&) = delete;
    CompletedSubscription& operator=(const CompletedSubscription&) = delete;

  private:
    static void on_completed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant* parameters, gpointer data) {
        // A signal of another shape cannot say the user went through with it.
        gboolean dismissed = TRUE;
        if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bv)"))) {
            g_variant_get_child(parameters, 0, "b", &dismissed);
        }
        static_cast<PromptWait*>(data)->dismissed = dismissed != FALSE;
    }

    common::ObjectPtr<GDBusConnection> connection_;
    guint id_;
};

// A one-shot timer in `context` that marks the wait as timed out.
class WaitTimer {
  public:
    WaitTimer(GMainContext* context, std::chrono::milliseconds limit, PromptWait& wait)
        : source_(g_timeout_source_new(static_cast<guint>(
              std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, G_MAXUINT)))) {
        g_source_set_callback(source_, &on_time_out, &wait, nullptr);
        g_source_attach(source_, context);
    }
    ~WaitTimer() {
        g_source_destroy(source_);
        g_source_unref(source_);
    }
    WaitTimer(const WaitTimer&) = delete;
    WaitTimer& operator=(const WaitTimer&) = delete;

  private:
    static gboolean on_time_out(gpointer data) {
        static_cast<PromptWait*>(data)->timed_out = true;
        return G_SOURCE_REMOVE;
    }

    GSource* source_;
};

}  // namespace

std::expected<PromptOutcome, CredentialError> run_prompt(SecretService* service,
                                                         const std::string& prompt_path,
                                                         std::chrono::milliseconds limit) {
    // Declared in this order so they go in the reverse one: the timer and the subscription before
    // the wait they write to, and the context last.
    const OwnMainContext context;
    PromptWait wait;
    // Subscribed before the prompt is shown, so an answer that comes at once is not missed.
    const CompletedSubscription completed(service, prompt_path, wait);
    const WaitTimer timer(context.get(), limit, wait);

    // An empty window id: the program hands the desktop no window to place its prompt over.
    auto shown = call_service(service, prompt_path.c_str(), prompt_interface, "Prompt",
                              g_variant_new("(s)", ""), nullptr);
    if (!shown) return std::unexpected(shown.error());
    while (!wait.over()) context.dispatch_next();
    if (wait.dismissed)
        return *wait.dismissed ? PromptOutcome::dismissed : PromptOutcome::completed;
    // No Dismiss: gnome-keyring 42 aborts on a Dismiss of an unlock prompt that is still shown
    // (it starts the next unlock while this one is current), which would take every other
    // program's secrets down with it. The prompt stays with the desktop, where the user may still
    // answer it; its late Completed finds no subscription.
    return PromptOutcome::timed_out;
}

}  // namespace velmor::platform::secret_service
