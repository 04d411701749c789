// The in-memory credential vault: a map, a call log, injected failures and a lock behind one
// mutex.
#include "platform/credential_vault/memory_vault.hpp"

#include "platform/credential_vault/secret_text.hpp"

namespace velmor::platform {

// Goes straight to the map without begin: no call log, no injected failure, no lock and no UTF-8
// check, so a test can store any bytes.
void MemoryVault::put(std::string entry, std::string secret) {
    std::lock_guard lock(mutex_);
    secrets_.insert_or_assign(std::move(entry), std::move(secret));
}

// Also bypasses begin, so inspecting the map leaves the call log unchanged; returns a copy of the
// secret.
std::optional<std::string> MemoryVault::stored(const std::string& entry) const {
    std::lock_guard lock(mutex_);
    const auto found = secrets_.find(entry);
    if (found == secrets_.end()) return std::nullopt;
    return found->second;
}

void MemoryVault::fail(Operation operation, std::string entry, CredentialError error) {
    std::lock_guard lock(mutex_);
    // Keyed by operation and entry together; a second failure for the same pair replaces the
    // first.
    failures_.insert_or_assign({operation, std::move(entry)}, std::move(error));
}

void MemoryVault::heal() {
    std::lock_guard lock(mutex_);
    // Clears only injected failures; a locked vault stays locked until unlock_for_sign_in
    // succeeds.
    failures_.clear();
}

void MemoryVault::lock() {
    std::lock_guard lock(mutex_);
    locked_ = true;
}

std::vector<MemoryVault::Call> MemoryVault::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::chrono::milliseconds> MemoryVault::unlock_limits() const {
    std::lock_guard lock(mutex_);
    return unlock_limits_;
}

// Callers must already hold mutex_. Every call is logged, even a failing one; an injected failure
// wins over the lock, and the lock never refuses an unlock.
std::optional<CredentialError> MemoryVault::begin(Operation operation, std::string_view entry) {
    calls_.push_back({operation, std::string(entry)});
    const auto failure = failures_.find({operation, std::string(entry)});
    if (failure != failures_.end()) return failure->second;
    if (locked_ && operation != Operation::unlock_for_sign_in) {
        return storage_unavailable("the default collection is locked");
    }
    return std::nullopt;
}

std::expected<void, CredentialError> MemoryVault::write(std::string_view entry,
                                                        std::string_view secret) {
    std::lock_guard lock(mutex_);
    if (auto failure = begin(Operation::write, entry)) return std::unexpected(std::move(*failure));
    // Checked after begin, so a rejected secret still appears in the call log.
    if (!is_utf8(secret)) return std::unexpected(bad_secret());
    secrets_.insert_or_assign(std::string(entry), std::string(secret));
    return {};
}

std::expected<SecretString, CredentialError> MemoryVault::read(std::string_view entry) {
    std::lock_guard lock(mutex_);
    if (auto failure = begin(Operation::read, entry)) return std::unexpected(std::move(*failure));
    const auto found = secrets_.find(entry);
    if (found == secrets_.end()) return std::unexpected(entry_missing());
    // A secret stored through put may not be UTF-8, so read checks it again.
    if (!is_utf8(found->second)) return std::unexpected(bad_secret());
    return SecretString(found->second);
}

std::expected<void, CredentialError> MemoryVault::remove(std::string_view entry) {
    std::lock_guard lock(mutex_);
    if (auto failure = begin(Operation::remove, entry)) return std::unexpected(std::move(*failure));
    const auto found = secrets_.find(entry);
    if (found == secrets_.end()) return std::unexpected(entry_missing());
    secrets_.erase(found);
    return {};
}

std::expected<void, CredentialError> MemoryVault::unlock_for_sign_in(
    std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    // Recorded before begin, so failed unlock attempts keep their limit too.
    unlock_limits_.push_back(limit);
    // Unlock has no entry; a failure for it is injected under the empty entry.
    if (auto failure = begin(Operation::unlock_for_sign_in, "")) {
        return std::unexpected(std::move(*failure));
    }
    // The only place that clears the lock.
    locked_ = false;
    return {};
}

}  // namespace velmor::platform
