// The digest text of one script module, in the form a content security policy names it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace velmor::embed {

// "'sha256-" + standard base64 of the SHA-256 of `plain` + "'": 53 characters.
std::string script_digest(std::span<const std::uint8_t> plain);

}  // namespace velmor::embed
