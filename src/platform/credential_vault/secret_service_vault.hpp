// The credential vault on the Secret Service (through libsecret): one item per entry in the
// default collection, labelled "<entry>.<service>", with the attributes service and account.
#pragma once

#include <string>

#include "platform/credential_vault/credential_vault.hpp"

namespace velmor::platform {

class SecretServiceVault final : public CredentialVault {
  public:
    // `service` is the value of every item's service attribute and the label's suffix.
    explicit SecretServiceVault(std::string service) : service_(std::move(service)) {}

    // Any thread; each call makes its D-Bus calls on the caller's thread and waits for them. The
    // default collection's lock state is read (never changed) before anything else, so a locked
    // collection answers StorageUnavailable at once instead of opening an unlock prompt, which
    // would wait forever without a prompter. `unlock_for_sign_in` is the one exception.
    std::expected<void, CredentialError> write(std::string_view entry,
                                               std::string_view secret) override;
    std::expected<SecretString, CredentialError> read(std::string_view entry) override;
    std::expected<void, CredentialError> remove(std::string_view entry) override;

    // Any thread; blocks it for up to `limit`. A locked default collection is unlocked with the
    // service's Unlock and the prompt it returns; the wait for the prompt's answer runs a main
    // context of its own on the caller's thread (never the GTK main loop). When `limit` passes
    // the call fails and the prompt stays open on the desktop (see secret_service_prompt.cpp for
    // why it is not dismissed); when the service leaves the bus meanwhile the call fails at once,
    // without a further call to it. The collection's state is read back before success is
    // answered.
    std::expected<void, CredentialError> unlock_for_sign_in(
        std::chrono::milliseconds limit) override;

  private:
    std::string service_;
};

}  // namespace velmor::platform
