// The two tokens of the signed-in user (access and refresh) in the platform's credential vault,
// written, read and deleted one entry at a time in a fixed order, and the unlock a sign-in asks
// for first.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/credential_vault/credential_vault.hpp"

namespace velmor::user {

// The service every entry belongs to; equals the application identifier but is fixed here, since
// tokens stored by earlier runs are found only under it.
inline constexpr std::string_view token_service = "com.velmor.app";
inline constexpr std::string_view access_token_entry = "access_token";
inline constexpr std::string_view refresh_token_entry = "refresh_token";

// Longest token accepted, in UTF-16 code units (the storage takes 2560 bytes of UTF-16).
inline constexpr std::size_t max_token_units = 1280;

// How long a sign-in waits at most for the user to answer the desktop's unlock prompt.
inline constexpr std::chrono::milliseconds default_unlock_limit = std::chrono::seconds(120);

struct StoredTokens {
    common::SecretString access_token;
    common::SecretString refresh_token;
};

// Holds no data of its own: every value with the same vault reaches the same two entries.
// All members may be called on any thread; each waits for the vault on the caller's thread and
// they are not serialised against each other.
class TokenStore {
  public:
    // `unlock_limit`: the longest wait of `unlock_for_sign_in`.
    explicit TokenStore(std::shared_ptr<platform::CredentialVault> vault,
                        std::chrono::milliseconds unlock_limit = default_unlock_limit)
        : vault_(std::move(vault)), unlock_limit_(unlock_limit) {}

    // The store on the desktop's Secret Service.
    static TokenStore on_platform(std::chrono::milliseconds unlock_limit = default_unlock_limit);

    // For an explicit sign-in, before anything is sent: makes sure the vault can take the tokens,
    // asking the desktop to unlock it when it is locked (the vault's unlock_for_sign_in) and
    // waiting at most the unlock limit. The only member that may show the user a prompt; the
    // sign-in restore and sign-out never call it.
    std::expected<void, platform::CredentialError> unlock_for_sign_in() const;

    // Writes the access token, then the refresh token. The first failure is returned; when the
    // second write fails the new access token stays written.
    std::expected<void, platform::CredentialError> save_tokens(
        const std::string& access_token, const std::string& refresh_token) const;
    // Both tokens, or none when either cannot be read for any reason (the refresh token is not
    // read when the access token failed).
    std::optional<StoredTokens> load_tokens() const;
    // Rewrites only the access token.
    std::expected<void, platform::CredentialError> save_access_token(
        const std::string& access_token) const;
    // Deletes the access token, then the refresh token, whatever the first gave; reports nothing.
    void delete_tokens() const;

  private:
    std::expected<void, platform::CredentialError> write_entry(std::string_view entry,
                                                               std::string_view token) const;

    std::shared_ptr<platform::CredentialVault> vault_;
    std::chrono::milliseconds unlock_limit_;
};

// The text shown after "KEYRING_ERROR: " and in the restore's line on standard error.
std::string credential_error_text(const platform::CredentialError& error);

}  // namespace velmor::user
