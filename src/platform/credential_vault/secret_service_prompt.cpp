// The prompt's wait: a main context of the thread's own, the Completed subscription, the watch on
// the service's name and the timer, each owned by an object that takes it down on every way out.
#include "platform/credential_vault/secret_service_prompt.hpp"

#include <algorithm>
#include <atomic>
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
    bool service_known = false;  // the name watch has given its first answer
    // Stays set once seen: a service that comes back is another process, which knows nothing of
    // this prompt.
    bool service_gone = false;

    bool over() const { return dismissed.has_value() || timed_out || service_gone; }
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
        dispatch_ready();
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    OwnMainContext(const OwnMainContext&) = delete;
    OwnMainContext& operator=(const OwnMainContext&) = delete;

    GMainContext* get() const { return context_; }
    // Waits for the next source to be ready and dispatches it.
    void dispatch_next() const { g_main_context_iteration(context_, TRUE); }
    // Dispatches what is ready now, without waiting.
    void dispatch_ready() const {
        while (g_main_context_iteration(context_, FALSE)) {
        }
    }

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

// Who owns the service's name, watched on the service's connection with its answers delivered in
// `context`: the first answer says whether the service is there at all (so one that left before
// the watch began is noticed too), and every later change is heard as it happens. An owner that
// leaves takes the prompt with it: its Completed can never come.
class ServiceWatch {
  public:
    ServiceWatch(GMainContext* context, SecretService* service, PromptWait& wait)
        : context_(context), wait_(wait) {
        id_ = g_bus_watch_name_on_connection(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)),
                                             g_dbus_proxy_get_name(G_DBUS_PROXY(service)),
                                             G_BUS_NAME_WATCHER_FLAGS_NONE, &on_appeared,
                                             &on_vanished, this, &on_released);
    }
    ~ServiceWatch() {
        g_bus_unwatch_name(id_);
        // GIO lets go of the watch only once an owner lookup still on its way has come back into
        // `context`; waiting for that leaves nothing of it queued in a context about to go.
        while (!released_.load()) g_main_context_iteration(context_, TRUE);
    }
    ServiceWatch(const ServiceWatch&) = delete;
    ServiceWatch& operator=(const ServiceWatch&) = delete;

  private:
    static void on_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<ServiceWatch*>(self)->wait_.service_known = true;
    }
    static void on_vanished(GDBusConnection*, const gchar*, gpointer self) {
        PromptWait& wait = static_cast<ServiceWatch*>(self)->wait_;
        wait.service_known = true;
        wait.service_gone = true;
    }
    // Any thread: GIO may drop its last hold on the watch from its own worker thread when the
    // connection closes, so the waiting thread is woken as well as told.
    static void on_released(gpointer self) {
        auto* watch = static_cast<ServiceWatch*>(self);
        watch->released_.store(true);
        g_main_context_wakeup(watch->context_);
    }

    GMainContext* context_;
    PromptWait& wait_;
    std::atomic<bool> released_ = false;
    guint id_ = 0;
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
    // Declared in this order so they go in the reverse one: the timer, the watch and the
    // subscription before the wait they write to, and the context last.
    const OwnMainContext context;
    PromptWait wait;
    // Subscribed and watching before the prompt is shown, so neither an answer that comes at once
    // nor a service that leaves at once is missed.
    const CompletedSubscription completed(service, prompt_path, wait);
    const ServiceWatch watch(context.get(), service, wait);
    const WaitTimer timer(context.get(), limit, wait);

    // An empty window id: the program hands the desktop no window to place its prompt over.
    auto shown = call_service(service, prompt_path.c_str(), prompt_interface, "Prompt",
                              g_variant_new("(s)", ""), nullptr);
    if (!shown) {
        // The call fails, among other reasons, when the service has just left the bus: the
        // watch's first answer tells, together with any change queued before the failure.
        while (!wait.service_known && !wait.timed_out) context.dispatch_next();
        context.dispatch_ready();
        if (wait.service_gone) return PromptOutcome::service_gone;
        return std::unexpected(shown.error());
    }
    while (!wait.over()) context.dispatch_next();
    if (wait.dismissed)
        return *wait.dismissed ? PromptOutcome::dismissed : PromptOutcome::completed;
    // Nothing is sent to a service that is gone: no Dismiss, and nothing for the caller to read.
    if (wait.service_gone) return PromptOutcome::service_gone;
    // No Dismiss: gnome-keyring 42 aborts on a Dismiss of an unlock prompt that is still shown
    // (it starts the next unlock while this one is current), which would take every other
    // program's secrets down with it. The prompt stays with the desktop, where the user may still
    // answer it; its late Completed finds no subscription.
    return PromptOutcome::timed_out;
}

}  // namespace velmor::platform::secret_service
