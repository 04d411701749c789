// A desktop prompter for tests: owns org.gnome.keyring.SystemPrompter on a given bus, as the
// desktop's prompter does, and answers the keyring's prompts through gcr's system-prompter
// protocol the way the test chooses, without showing any window.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "peer_thread/peer_thread.hpp"

namespace velmor::fakes {

class PromptRecord;

enum class PromptAnswer {
    type_password,  // types the password it was given and goes on
    dismiss,        // cancels, as a user who closes the prompt
    never,          // leaves the prompt open until its caller withdraws it
};

class FakePrompter {
  public:
    // Connects to the bus at `bus_address`, owns the prompter's name and serves on a thread of its
    // own; every prompt is answered with `answer` (`password` is what type_password types).
    static std::expected<std::unique_ptr<FakePrompter>, std::string> start(
        const std::string& bus_address, PromptAnswer answer, std::string password = {});
    // Leaves the bus (an open prompt is closed first) and stops the thread.
    ~FakePrompter() = default;
    FakePrompter(const FakePrompter&) = delete;
    FakePrompter& operator=(const FakePrompter&) = delete;

    // Any thread. How many times a prompt has asked the user so far.
    int prompts_shown() const;
    // Any thread. Waits until a prompt has asked the user; false when `timeout` passed first.
    bool wait_for_shown(std::chrono::milliseconds timeout) const;
    // Any thread. Waits until a prompt has been closed (answered, withdrawn or stopped); false
    // when `timeout` passed first.
    bool wait_for_close(std::chrono::milliseconds timeout) const;

  private:
    FakePrompter(PromptAnswer answer, std::string password);
    // Prompter thread only.
    void serve(PeerThread& peer, const std::string& bus_address);
    // Closes every prompt still open and lets gcr answer its caller while the bus is still there.
    void close_open_prompts();
    static GObject* on_new_prompt(GObject* prompter, gpointer self);
    static void on_name_acquired(GDBusConnection*, const gchar*, gpointer self);
    static void on_name_lost(GDBusConnection*, const gchar*, gpointer self);

    PromptAnswer answer_;
    std::string password_;
    std::shared_ptr<PromptRecord> record_;
    // Prompter thread only: the thread serving, and a reference to every prompt made.
    PeerThread* serving_ = nullptr;
    std::vector<GObject*> prompts_;
    // Last, so that its thread has stopped before anything it uses goes.
    std::unique_ptr<PeerThread> peer_;
};

}  // namespace velmor::fakes
