#pragma once
// The frame on the wire in both directions: a 4-byte little-endian body length, then the
// body, the UTF-8 JSON text of one message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellory_host::document_api::framing {

// Bodies the server accepts: small until the client has passed the handshake.
inline constexpr uint32_t kMaxFirstFrame = 64 * 1024;
inline constexpr uint32_t kMaxFrame = 64 * 1024 * 1024;

// Prefix and body in one buffer, so that a frame leaves in one write.
std::string encode_frame(std::string_view body);
// The 4-byte prefix of a body of this many bytes.
void encode_length(size_t body_size, unsigned char prefix[4]);
uint32_t decode_length(const unsigned char prefix[4]);

}  // namespace pellory_host::document_api::framing
