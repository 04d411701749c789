// The hand-over connection's reading, one part at a time.
#include "platform/single_instance/handover_reader.hpp"

#include <algorithm>

namespace velmor::single_instance {

std::size_t HandoverReader::wanted() const {
    return state_ == State::reading ? part_size_ - part_.size() : 0;
}

HandoverReader::State HandoverReader::feed(std::span<const std::uint8_t> bytes) {
    if (state_ != State::reading) return state_;
    if (bytes.size() > wanted()) {
        state_ = State::failed;
        std::vector<std::uint8_t>().swap(part_);
        return state_;
    }
    // Grown with the bytes that came, by doubling at most up to the part's size, so a header
    // that announces a large text costs nothing until the text arrives.
    const std::size_t needed = part_.size() + bytes.size();
    if (needed > part_.capacity()) {
        part_.reserve(std::min(part_size_, std::max(needed, part_.capacity() * 2)));
    }
    part_.insert(part_.end(), bytes.begin(), bytes.end());
    if (part_.size() < part_size_) return state_;
    return finish_part();
}

HandoverReader::State HandoverReader::finish_part() {
    auto next = [this](Part kind, std::size_t size) {
        part_kind_ = kind;
        part_size_ = size;
        // Released, not only cleared: a connection may stay open after a large text.
        std::vector<std::uint8_t>().swap(part_);
    };
    switch (part_kind_) {
        case Part::message_header: {
            auto length = handover_text_length(
                std::span<const std::uint8_t, handover_header_size>(part_.data(), part_.size()));
            if (!length) {
                state_ = State::failed;
                break;
            }
            next(Part::message_text, *length);
            break;
        }
        case Part::message_text: {
            auto handover = decode_handover_text(part_);
            if (!handover) {
                state_ = State::failed;
                break;
            }
            handover_ = std::move(*handover);
            next(Part::token_header, handover_header_size);
            break;
        }
        case Part::token_header: {
            auto length = handover_text_length(
                std::span<const std::uint8_t, handover_header_size>(part_.data(), part_.size()),
                activation_token_tag, activation_token_max_text);
            // Anything else after the message is for a later version: the message stands.
            if (!length) {
                state_ = State::done;
                break;
            }
            next(Part::token_text, *length);
            break;
        }
        case Part::token_text: {
            // A broken token is left out; the message stands. The token part only follows a
            // decoded message, so handover_ is always set here.
            if (auto token = decode_activation_token(part_); token && handover_) {
                handover_->activation_token = std::move(*token);
            }
            state_ = State::done;
            break;
        }
    }
    if (state_ != State::reading) std::vector<std::uint8_t>().swap(part_);
    return state_;
}

HandoverReader::State HandoverReader::end() {
    if (state_ != State::reading) return state_;
    state_ = handover_ ? State::done : State::failed;
    std::vector<std::uint8_t>().swap(part_);
    return state_;
}

}  // namespace velmor::single_instance
