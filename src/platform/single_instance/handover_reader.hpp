// Reading one hand-over connection as its bytes trickle in: the message, then an optional
// activation-token message. It asks for no more bytes than the part it is reading needs, and
// its buffer grows only with the bytes that arrived, whatever length a header announces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/single_instance/handover_message.hpp"

namespace velmor::single_instance {

// Used by one thread at a time.
class HandoverReader {
  public:
    enum class State { reading, done, failed };

    // How many bytes the part being read still needs (0 once done or failed).
    std::size_t wanted() const;
    // The bytes held for the part being read.
    std::size_t buffered() const { return part_.size(); }

    // Takes at most `wanted()` bytes (more are a fault of the caller and fail the reading).
    State feed(std::span<const std::uint8_t> bytes);
    // The peer stopped sending (end of stream, an error or its deadline): done when the message
    // itself is complete (a token cut short is dropped), failed otherwise.
    State end();

    State state() const { return state_; }
    // The received hand-over, once done.
    const std::optional<Handover>& handover() const { return handover_; }

  private:
    enum class Part { message_header, message_text, token_header, token_text };
    State finish_part();

    Part part_kind_ = Part::message_header;
    State state_ = State::reading;
    std::size_t part_size_ = handover_header_size;
    std::vector<std::uint8_t> part_;
    std::optional<Handover> handover_;
};

}  // namespace velmor::single_instance
