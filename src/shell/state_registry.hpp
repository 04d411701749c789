// The registry of shared states: one value per type, registered once, found by type.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace velmor::shell {

class StateRegistry {
  public:
    // Any thread. Registers `value` under its type; a second registration of a type is refused
    // (returns false) and leaves the first value in place.
    template <typename T>
    bool manage(std::shared_ptr<T> value) {
        std::unique_lock guard(mutex_);
        return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
    }

    // Any thread. The registered value of type T, or null.
    template <typename T>
    std::shared_ptr<T> get() const {
        std::shared_lock guard(mutex_);
        auto found = values_.find(std::type_index(typeid(T)));
        if (found == values_.end()) return nullptr;
        return std::static_pointer_cast<T>(found->second);
    }

    // Any thread. Drops every registered value; a value still used elsewhere lives on there.
    void clear() {
        std::unordered_map<std::type_index, std::shared_ptr<void>> values;
        {
            std::unique_lock guard(mutex_);
            values.swap(values_);
        }
        // The values go here, outside the lock, so a destructor may use the registry.
    }

    // The refusal text for a command whose state `key` is not registered.
    static std::string missing_state_text(std::string_view key, std::string_view command) {
        return "state `" + std::string(key) + "` needed by command `" + std::string(command) +
               "` is not registered";
    }

  private:
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace velmor::shell
