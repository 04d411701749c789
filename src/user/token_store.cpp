// Token store operations over the credential vault: the length limit, the order of the calls and
// the sign-in's unlock limit.
#include "user/token_store.hpp"

#include "platform/credential_vault/secret_service_vault.hpp"
#include "platform/credential_vault/secret_text.hpp"

namespace velmor::user {
namespace {

platform::CredentialError secret_too_long() {
    // The limit is told in bytes of UTF-16, as the platform counts it.
    return {platform::CredentialError::Kind::SecretTooLong,
            "Attribute 'password encoded as UTF-16' is longer than platform limit of " +
                std::to_string(max_token_units * 2) + " chars"};
}

}  // namespace

TokenStore TokenStore::on_platform(std::chrono::milliseconds unlock_limit) {
    return TokenStore(std::make_shared<platform::SecretServiceVault>(std::string(token_service)),
                      unlock_limit);
}

std::expected<void, platform::CredentialError> TokenStore::unlock_for_sign_in() const {
    return vault_->unlock_for_sign_in(unlock_limit_);
}

std::expected<void, platform::CredentialError> TokenStore::write_entry(
    std::string_view entry, std::string_view token) const {
    // Checked before anything is written, so a refused token leaves the entry as it was.
    if (platform::utf16_length(token) > max_token_units) return std::unexpected(secret_too_long());
    return vault_->write(entry, token);
}

std::expected<void, platform::CredentialError> TokenStore::save_tokens(
    const std::string& access_token, const std::string& refresh_token) const {
    if (auto written = write_entry(access_token_entry, access_token); !written) return written;
    return write_entry(refresh_token_entry, refresh_token);
}

std::optional<StoredTokens> TokenStore::load_tokens() const {
    // Every failure means "not signed in": none is reported or told apart from an empty store.
    auto access = vault_->read(access_token_entry);
    if (!access) return std::nullopt;
    auto refresh = vault_->read(refresh_token_entry);
    if (!refresh) return std::nullopt;
    return StoredTokens{std::move(*access), std::move(*refresh)};
}

std::expected<void, platform::CredentialError> TokenStore::save_access_token(
    const std::string& access_token) const {
    return write_entry(access_token_entry, access_token);
}

void TokenStore::delete_tokens() const {
    // Failures, a missing entry among them, are meant to be ignored: signing out always goes on.
    (void)vault_->remove(access_token_entry);
    (void)vault_->remove(refresh_token_entry);
}

std::string credential_error_text(const platform::CredentialError& error) {
    return error.text;
}

}  // namespace velmor::user
