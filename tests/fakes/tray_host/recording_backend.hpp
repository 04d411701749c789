// A shell backend for tests that records every window operation and exit request in order, and
// fails the operations it is told to fail.
#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "shell/app.hpp"

namespace velmor::fakes {

class RecordingBackend : public shell::Backend {
  public:
    // Windows that exist; operations on other labels fail like the real shell's.
    std::set<std::string> windows{"main", "about"};
    // Operations (by the names recorded below) that fail even on an existing window.
    std::set<std::string> failing;
    // "unminimize main", "show main", "hide main", "minimize main", "focus main", "close main",
    // "exit 0", ...
    std::vector<std::string> calls;
    // The proof each focus_window_with call was given, in order.
    std::vector<shell::FocusProof> proofs;

    void post_to_interface(std::function<void()> work) override { work(); }
    void emit_to_all(const std::string& event, const nlohmann::json&) override {
        calls.push_back("emit " + event);
    }
    void request_exit(int code) override { calls.push_back("exit " + std::to_string(code)); }

    bool has_window(const std::string& label) override { return windows.contains(label); }
    std::expected<void, std::string> show_window(const std::string& label) override {
        return record("show", label);
    }
    std::expected<void, std::string> hide_window(const std::string& label) override {
        return record("hide", label);
    }
    std::expected<void, std::string> unminimize_window(const std::string& label) override {
        return record("unminimize", label);
    }
    std::expected<void, std::string> focus_window(const std::string& label) override {
        return record("focus", label);
    }
    std::expected<void, std::string> close_window(const std::string& label) override {
        return record("close", label);
    }
    std::expected<void, std::string> focus_window_with(const std::string& label,
                                                       const shell::FocusProof& proof) override {
        proofs.push_back(proof);
        return record("focus", label);
    }
    std::expected<void, std::string> minimize_window(const std::string& label) override {
        return record("minimize", label);
    }

  private:
    std::expected<void, std::string> record(const std::string& operation,
                                            const std::string& label) {
        calls.push_back(operation + " " + label);
        if (!windows.contains(label)) return std::unexpected("window not found: " + label);
        if (failing.contains(operation)) return std::unexpected(operation + " failed");
        return {};
    }
};

// An application handle over `backend` with the program's identifier.
inline shell::AppHandle app_over(shell::Backend& backend,
                                 std::string identifier = "com.velmor.app") {
    auto core = std::make_shared<shell::AppCore>();
    core->identifier = std::move(identifier);
    core->backend = &backend;
    return shell::AppHandle(core);
}

}  // namespace velmor::fakes
