// Assembling the built-in application context: identity, the main window, package details,
// window icon, access grants and the embedded files.
#pragma once

#include <expected>
#include <string>

#include "shell/assets.hpp"
#include "shell/context.hpp"
#include "startup/app_identity.hpp"
#include "velmor/version.hpp"

namespace velmor::startup {

inline constexpr const char* product_name = "velmor";
inline constexpr const char* product_version = program_version;

// Any thread; called once, on the context thread. Touches no file. Fails only when one of its
// constant texts does not parse.
std::expected<shell::ShellContext, std::string> build_shell_context(
    const shell::EmbeddedFiles& files);

}  // namespace velmor::startup
