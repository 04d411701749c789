// The wording of credential errors, shared by every vault so the user sees the same texts.
#include "platform/credential_vault/credential_vault.hpp"

namespace velmor::platform {

CredentialError storage_failure(std::string_view detail) {
    return {CredentialError::Kind::StorageFailure,
            "Platform secure storage failure: " + std::string(detail)};
}

CredentialError storage_unavailable(std::string_view reason) {
    return {CredentialError::Kind::StorageUnavailable,
            "Couldn't access platform secure storage: " + std::string(reason)};
}

CredentialError entry_missing() {
    return {CredentialError::Kind::EntryMissing, "No matching entry found in secure storage"};
}

CredentialError bad_secret() {
    return {CredentialError::Kind::BadSecret, "Secret in secure storage is not UTF-8 text"};
}

}  // namespace velmor::platform
