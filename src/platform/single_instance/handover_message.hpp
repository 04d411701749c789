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
//
// A second message may follow on the same connection, framed alike with the tag 1543: the
// activation token of the start (printable ASCII, 1 <= N <= 4 KiB with its NUL), with which the
// running instance may bring its window forward on the desktop's terms. A receiver that knows
// only the first message reads it and closes the connection, so both kinds of receivers and
// senders work together.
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
inline constexpr std::size_t handover_max_text = std::size_t{1024} * 1024;
inline constexpr std::uint32_t activation_token_tag = 1543;
inline constexpr std::size_t activation_token_max_text = 4096;

struct Handover {
    std::string cwd;
    std::vector<std::string> args;
    std::string activation_token;  // empty when none came
};

// Any thread. A working directory that is not valid UTF-8 is sent empty; invalid sequences in
// arguments are replaced. When the arguments would not fit, only the working directory is sent,
// so the running instance still comes forward.
std::vector<std::uint8_t> encode_handover(const std::string& cwd,
                                          const std::vector<std::string>& args);

// Any thread. The activation-token message; empty (nothing to send) when `token` is empty, too
// long or holds anything but printable ASCII.
std::vector<std::uint8_t> encode_activation_token(const std::string& token);

// Any thread. The tag of a header.
std::uint32_t header_tag(std::span<const std::uint8_t, handover_header_size> header);

// Any thread. The text length announced by a header; fails on a tag other than `tag` or a length
// outside 1 .. `max_text`.
std::expected<std::size_t, std::string> handover_text_length(
    std::span<const std::uint8_t, handover_header_size> header, std::uint32_t tag = handover_tag,
    std::size_t max_text = handover_max_text);

// Any thread. Reads the text that follows a header (NUL included). Fails unless it is valid UTF-8
// with exactly one NUL, at its end.
std::expected<Handover, std::string> decode_handover_text(std::span<const std::uint8_t> text);

// Any thread. Reads the text of an activation-token message (NUL included); fails unless it is
// printable ASCII with one NUL, at its end.
std::expected<std::string, std::string> decode_activation_token(std::span<const std::uint8_t> text);

}  // namespace velmor::single_instance
