// One page command as the shell delivers it: name, arguments and a reply that settles once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace velmor::shell {

// Arguments of a call: a JSON value (normally an object), or raw bytes.
using CommandArgs = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// Where a reply goes. The shell creates one per call and keeps a reference, so that it can answer
// a call that nobody handled. Only the first settlement takes effect; later ones are ignored.
// Any thread: the sink decides how the answer reaches the page.
class ReplyTarget {
  public:
    // ok = true: resolve with `text`, a JSON text; ok = false: reject with `text`, the error text.
    using Sink = std::function<void(bool ok, std::string text)>;

    explicit ReplyTarget(Sink sink) : sink_(std::move(sink)) {}

    // Returns false when the call was already settled.
    bool settle(bool ok, std::string text) {
        if (settled_.exchange(true)) return false;
        sink_(ok, std::move(text));
        sink_ = nullptr;
        return true;
    }
    bool settled() const { return settled_.load(); }

  private:
    std::atomic<bool> settled_{false};
    Sink sink_;
};

// The reply handed to a command handler. Move-only; any thread.
class Reply {
  public:
    explicit Reply(std::shared_ptr<ReplyTarget> target) : target_(std::move(target)) {}
    Reply(Reply&&) noexcept = default;
    Reply& operator=(Reply&&) noexcept = default;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    void resolve(const nlohmann::json& value) { settle(true, value.dump()); }
    void resolve(const nlohmann::ordered_json& value) { settle(true, value.dump()); }
    // `json_text` must be one complete JSON value (written by a serialiser, never by hand).
    void resolve_text(std::string json_text) { settle(true, std::move(json_text)); }
    void reject(const std::string& text) { settle(false, text); }

  private:
    void settle(bool ok, std::string text) {
        if (target_) std::exchange(target_, nullptr)->settle(ok, std::move(text));
    }
    std::shared_ptr<ReplyTarget> target_;
};

struct CommandCall {
    std::string name;
    CommandArgs args;
    Reply reply;
};

}  // namespace velmor::shell
