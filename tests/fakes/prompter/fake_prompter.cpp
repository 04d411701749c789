// The fake prompter's bus side: a private connection, gcr's GcrSystemPrompter exported on it and
// the prompter's well-known name, served by a main loop on the prompter's own thread.
#include "prompter/fake_prompter.hpp"

#include "prompter/fake_prompt.hpp"
#include "prompter/prompt_record.hpp"

namespace velmor::fakes {
namespace {

// The name gnome-keyring-daemon asks for its prompts.
constexpr const char* prompter_name = "org.gnome.keyring.SystemPrompter";

}  // namespace

FakePrompter::FakePrompter(PromptAnswer answer, std::string password)
    : answer_(answer), password_(std::move(password)), record_(std::make_shared<PromptRecord>()) {}

std::expected<std::unique_ptr<FakePrompter>, std::string> FakePrompter::start(
    const std::string& bus_address, PromptAnswer answer, std::string password) {
    std::unique_ptr<FakePrompter> prompter(new FakePrompter(answer, std::move(password)));
    prompter->peer_ = std::make_unique<PeerThread>(
        [self = prompter.get(), bus_address](PeerThread& peer) { self->serve(peer, bus_address); });
    if (auto failure = prompter->peer_->wait_for_start(); !failure.empty()) {
        return std::unexpected("fake prompter: " + failure);
    }
    return prompter;
}

int FakePrompter::prompts_shown() const {
    return record_->shown();
}

bool FakePrompter::wait_for_shown(std::chrono::milliseconds timeout) const {
    return record_->wait_for_shown(timeout);
}

bool FakePrompter::wait_for_close(std::chrono::milliseconds timeout) const {
    return record_->wait_for_close(timeout);
}

void FakePrompter::serve(PeerThread& peer, const std::string& bus_address) {
    serving_ = &peer;
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        bus_address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    GcrSystemPrompter* prompter = nullptr;
    guint owner = 0;
    if (connection == nullptr) {
        peer.report_start(error->message);
        g_error_free(error);
    } else {
        // One prompt at a time, as the desktop's prompter shows them.
        prompter = gcr_system_prompter_new(GCR_SYSTEM_PROMPTER_SINGLE, fake_prompt_type());
        g_signal_connect(prompter, "new-prompt", G_CALLBACK(on_new_prompt), this);
        gcr_system_prompter_register(prompter, connection);
        // The start is reported once the name is owned (or lost to another owner).
        owner = g_bus_own_name_on_connection(connection, prompter_name,
                                             G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_name_acquired,
                                             on_name_lost, this, nullptr);
    }

    peer.run_loop();

    close_open_prompts();
    if (owner != 0) g_bus_unown_name(owner);
    if (prompter != nullptr) {
        gcr_system_prompter_unregister(prompter, FALSE);
        g_object_unref(prompter);
    }
    if (connection != nullptr) {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    peer.drain();
    for (GObject* prompt : prompts_) g_object_unref(prompt);
}

void FakePrompter::close_open_prompts() {
    for (GObject* prompt : prompts_) close_fake_prompt(GCR_PROMPT(prompt));
    // gcr answers a closed prompt's caller from callbacks queued here; they must run while its
    // connection is still registered.
    serving_->drain();
}

GObject* FakePrompter::on_new_prompt(GObject*, gpointer self) {
    auto* prompter = static_cast<FakePrompter*>(self);
    GcrPrompt* prompt = new_fake_prompt(prompter->answer_, prompter->password_, prompter->record_);
    prompter->prompts_.push_back(G_OBJECT(g_object_ref(prompt)));
    return G_OBJECT(prompt);
}

void FakePrompter::on_name_acquired(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<FakePrompter*>(self)->serving_->report_start({});
}

void FakePrompter::on_name_lost(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<FakePrompter*>(self)->serving_->report_start(std::string(prompter_name) +
                                                             " is not ours to own");
}

}  // namespace velmor::fakes
