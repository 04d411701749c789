// A credential vault in memory for tests of the vault's users: it keeps secrets in a map, records
// every call in order, fails the calls a test chooses and can be locked, with the same texts as
// the real vault.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/credential_vault/credential_vault.hpp"

namespace velmor::platform {

class MemoryVault final : public CredentialVault {
  public:
    enum class Operation { write, read, remove, unlock_for_sign_in };
    struct Call {
        Operation operation;
        std::string entry;
        bool operator==(const Call&) const = default;
    };

    // Every member is safe on any thread.

    // Stores `secret` as another program could, unchecked (it may be any bytes).
    void put(std::string entry, std::string secret);
    // What is stored under `entry`, without recording a call.
    std::optional<std::string> stored(const std::string& entry) const;
    // Every later `operation` on `entry` fails with `error` (until `heal`). An unlock for sign-in
    // is a call on the entry "".
    void fail(Operation operation, std::string entry, CredentialError error);
    void heal();
    // Locks the vault as a locked keyring is: write, read and remove answer StorageUnavailable
    // until an unlock for sign-in that is not made to fail unlocks it again.
    void lock();
    // The calls made so far, oldest first.
    std::vector<Call> calls() const;
    // The limit of each unlock for sign-in so far, oldest first.
    std::vector<std::chrono::milliseconds> unlock_limits() const;

    std::expected<void, CredentialError> write(std::string_view entry,
                                               std::string_view secret) override;
    std::expected<SecretString, CredentialError> read(std::string_view entry) override;
    std::expected<void, CredentialError> remove(std::string_view entry) override;
    std::expected<void, CredentialError> unlock_for_sign_in(
        std::chrono::milliseconds limit) override;

  private:
    // Records the call; the injected failure for it, if any, else the lock's.
    std::optional<CredentialError> begin(Operation operation, std::string_view entry);

    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> secrets_;
    std::map<std::pair<Operation, std::string>, CredentialError> failures_;
    std::vector<Call> calls_;
    std::vector<std::chrono::milliseconds> unlock_limits_;
    bool locked_ = false;
};

}  // namespace velmor::platform
