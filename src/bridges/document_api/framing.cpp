#include "bridges/document_api/framing.h"

#include "support/fatal.h"

namespace pellory_host::document_api::framing {

std::string encode_frame(std::string_view body) {
    PELLORY_CHECK(body.size() <= UINT32_MAX, "a frame body fits its length field");
    auto n = static_cast<uint32_t>(body.size());
    std::string frame;
    frame.reserve(4 + body.size());
    for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>((n >> shift) & 0xFF));
    frame.append(body);
    return frame;
}

uint32_t decode_length(const unsigned char prefix[4]) {
    return uint32_t{prefix[0]} | uint32_t{prefix[1]} << 8 | uint32_t{prefix[2]} << 16 | uint32_t{prefix[3]} << 24;
}

}  // namespace pellory_host::document_api::framing
