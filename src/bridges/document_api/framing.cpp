#include "bridges/document_api/framing.h"

#include "support/fatal.h"

namespace pellory_host::document_api::framing {

void encode_length(size_t body_size, unsigned char prefix[4]) {
    PELLORY_CHECK(body_size <= UINT32_MAX, "a frame body fits its length field");
    auto n = static_cast<uint32_t>(body_size);
    for (int i = 0; i < 4; ++i) prefix[i] = static_cast<unsigned char>((n >> (8 * i)) & 0xFF);
}

std::string encode_frame(std::string_view body) {
    unsigned char prefix[4];
    encode_length(body.size(), prefix);
    std::string frame;
    frame.reserve(4 + body.size());
    frame.append(reinterpret_cast<const char*>(prefix), 4);
    frame.append(body);
    return frame;
}

uint32_t decode_length(const unsigned char prefix[4]) {
    return uint32_t{prefix[0]} | uint32_t{prefix[1]} << 8 | uint32_t{prefix[2]} << 16 | uint32_t{prefix[3]} << 24;
}

}  // namespace pellory_host::document_api::framing
