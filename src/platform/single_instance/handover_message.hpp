// The hand-over message by which a second start passes its working directory and arguments to
// the running instance over the instance socket.
//
// Framing (all integers little-endian):
//   bytes 0-3  tag, always 1542
//   bytes 4-7  N, the length of the text that follows, its final NUL included (1 <= N <= 1 MiB)
//   bytes 8-   the text: UTF-8, the working directory, "|", the arguments joined by "|", then one
//              NUL; no NUL before the last byte
// The receiver splits the text at every "|": the first segment is the working directory, the rest
// are the arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace velmor::single_instance {

inline constexpr std::uint32_t handover_tag = 1542;
inline constexpr std::size_t handover_header_size = 8;
inline constexpr std::size_t handover_max_text = 1024 * 1024;

struct Handover {
    std::string cwd;
    std::vector<std::string> args;
};

// Any thread. A working directory that is not valid UTF-8 is sent empty; invalid sequences in
// arguments are replaced. When the arguments would not fit, only the working directory is sent,
// so the running instance still comes forward.
std::vector<std::uint8_t> encode_handover(const std::string& cwd,
                                          const std::vector<std::string>& args);

// Any thread. The text length announced by a header; fails on a wrong tag or a length outside
// 1 .. handover_max_text.
std::expected<std::size_t, std::string> handover_text_length(
    std::span<const std::uint8_t, handover_header_size> header);

// Any thread. Reads the text that follows a header (NUL included). Fails unless it is valid UTF-8
// with exactly one NUL, at its end.
std::expected<Handover, std::string> decode_handover_text(std::span<const std::uint8_t> text);

}  // namespace velmor::single_instance
