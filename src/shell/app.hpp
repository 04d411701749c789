// The application handle: what the program's code may ask of the running shell. Copyable and
// safe to hand to other threads and tasks; the backend behind it is the GTK shell or a test double.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/component.hpp"
#include "shell/state_registry.hpp"
#include "shell/task_pool.hpp"
#include "shell/window_definition.hpp"

namespace velmor::shell {

// The proof of a user's action that asks for a window to come forward: desktops give a window
// the focus only with it. Either part may be missing.
struct FocusProof {
    // X11 time of the action (a click's time stamp); 0 when unknown, then the time the request
    // arrived stands for it.
    std::uint32_t event_time = 0;
    // A startup id ("..._TIME<n>" on X11) or an xdg-activation token (Wayland); empty when none.
    std::string activation_token;
};

// Window operations by label, event delivery and the exit request, as a backend provides them.
class Backend {
  public:
    virtual ~Backend() = default;

    // Any thread. Runs `work` on the interface thread, later; never waits for it.
    virtual void post_to_interface(std::function<void()> work) = 0;
    // Any thread. Sends `event` with `payload` to every page of every window.
    virtual void emit_to_all(const std::string& event, const nlohmann::json& payload) = 0;
    // Any thread. Ends the event loop; the process exits with `code`.
    virtual void request_exit(int code) = 0;

    // Interface thread only. Each fails when no window has the label.
    virtual bool has_window(const std::string& label) = 0;
    virtual std::expected<void, std::string> show_window(const std::string& label) = 0;
    virtual std::expected<void, std::string> hide_window(const std::string& label) = 0;
    virtual std::expected<void, std::string> unminimize_window(const std::string& label) = 0;
    virtual std::expected<void, std::string> focus_window(const std::string& label) = 0;
    virtual std::expected<void, std::string> close_window(const std::string& label) = 0;
    // Interface thread only. Gives the window the focus with `proof` of the user's action; a
    // backend without a use for the proof focuses as focus_window does.
    virtual std::expected<void, std::string> focus_window_with(const std::string& label,
                                                               const FocusProof& proof) {
        (void)proof;
        return focus_window(label);
    }
    // Interface thread only. Iconifies the window: it stays reachable from the task bar.
    virtual std::expected<void, std::string> minimize_window(const std::string& label) {
        (void)label;
        return std::unexpected(std::string("this shell cannot minimise windows"));
    }

    // Interface thread only. The labels of all windows, in the order they were created.
    virtual std::vector<std::string> window_labels() { return {}; }
    // Interface thread only. Creates a window with its web view; fails when the label is taken.
    virtual std::expected<void, std::string> create_window(const WindowDefinition&) {
        return std::unexpected(std::string("this shell cannot create windows"));
    }
};

struct AppCore {
    std::string identifier;
    std::vector<std::string> arguments;  // the process's command line, its own path first
    StateRegistry states;
    TaskPool tasks;
    Backend* backend = nullptr;  // owned by the shell, lives until the process ends
    std::vector<std::unique_ptr<Component>> components;  // in the order they were added
    // The components whose initialise ran (set by the build); these are shut down at the end.
    std::size_t initialised_components = 0;
};

// Interface thread, when the process is about to end: shuts the initialised components down in
// reverse order (the single-instance lock and socket among them) and drops every shared state
// (the tray item among them). Each happens once, however often this is called.
void release_for_exit(AppCore& core);

class AppHandle {
  public:
    explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

    const std::string& identifier() const { return core_->identifier; }
    const std::vector<std::string>& arguments() const { return core_->arguments; }
    StateRegistry& states() const { return core_->states; }
    // Any thread. Starts `task` on a worker thread; its handle is dropped.
    void spawn(std::function<void()> task) const { core_->tasks.spawn(std::move(task)); }
    Backend& backend() const { return *core_->backend; }
    // Interface thread only. See release_for_exit.
    void release_for_exit() const { shell::release_for_exit(*core_); }

    // The added component of type T, or null. Any thread (the list is fixed after the build).
    template <typename T>
    T* component() const {
        for (auto& added : core_->components) {
            if (auto* found = dynamic_cast<T*>(added.get())) return found;
        }
        return nullptr;
    }

  private:
    std::shared_ptr<AppCore> core_;
};

}  // namespace velmor::shell
