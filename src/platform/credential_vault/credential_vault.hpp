// Keeping small secrets in the platform's secure storage: the narrow interface the token store
// talks to, so its users can be tested without a keyring, and the error every operation reports.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "common/secret_string.hpp"

namespace velmor::platform {

using common::SecretString;

struct CredentialError {
    enum class Kind {
        StorageFailure,      // the storage answered with an error of its own
        StorageUnavailable,  // no storage service, or it is locked
        EntryMissing,        // nothing stored under the entry name
        BadSecret,           // a stored secret (or one to be stored) that is not UTF-8 text
        SecretTooLong,       // a secret over the length the storage takes
    };
    Kind kind;
    // What reaches the user; never holds any part of a secret.
    std::string text;

    bool operator==(const CredentialError&) const = default;
};

// Errors with the fixed wording every vault uses.
CredentialError storage_failure(std::string_view detail);
CredentialError storage_unavailable(std::string_view reason);
CredentialError entry_missing();
CredentialError bad_secret();

class CredentialVault {
  public:
    virtual ~CredentialVault() = default;

    // Each call runs on the caller's thread and waits for the storage; any thread may call.
    // Only `unlock_for_sign_in` ever asks the user anything: where the storage would need to
    // prompt, every other call fails at once with StorageUnavailable.

    // Creates the entry or replaces its secret. `secret` must be UTF-8 text (else BadSecret).
    virtual std::expected<void, CredentialError> write(std::string_view entry,
                                                       std::string_view secret) = 0;
    // The entry's secret; EntryMissing when there is none, BadSecret when it is not UTF-8 text.
    virtual std::expected<SecretString, CredentialError> read(std::string_view entry) = 0;
    // Removes the entry; EntryMissing when there was none.
    virtual std::expected<void, CredentialError> remove(std::string_view entry) = 0;
    // For an explicit sign-in only, before anything is sent: when the storage is locked, asks
    // the desktop to unlock it (the desktop shows its own prompt) and waits at most `limit` for
    // the answer. Unlocked storage answers at once, without a prompt. StorageUnavailable when the
    // storage cannot be reached or stays locked (the prompt dismissed or not shown, no answer
    // within `limit`, or the storage service gone meanwhile, which ends the wait at once).
    virtual std::expected<void, CredentialError> unlock_for_sign_in(
        std::chrono::milliseconds limit) = 0;
};

}  // namespace velmor::platform
