// One Secret Service prompt run on the calling thread: Prompt without a parent window, then a
// wait for its Completed signal that gives up when its limit runs out or the service leaves.
#pragma once

#include <libsecret/secret.h>

#include <chrono>
#include <expected>
#include <string>

#include "platform/credential_vault/credential_vault.hpp"

namespace velmor::platform::secret_service {

enum class PromptOutcome {
    completed,     // the user went through with it; what it changed is for the caller to read back
    dismissed,     // dismissed by the user, or the desktop could not show it
    timed_out,     // no answer within the limit; the prompt is left to the desktop
    service_gone,  // the service left the bus before answering; its prompt went with it
};

// Any thread; blocks it until the prompt ends, the service's name loses its owner or `limit` has
// passed. The wait runs a main context of its own, the thread's default only meanwhile, so it
// neither runs nor needs the GTK main loop (or any other loop of the thread). A failed Prompt call
// is the error, unless the service had left the bus by then.
std::expected<PromptOutcome, CredentialError> run_prompt(SecretService* service,
                                                         const std::string& prompt_path,
                                                         std::chrono::milliseconds limit);

}  // namespace velmor::platform::secret_service
