#include "bridges/document_api/frame_reader.h"

#include <algorithm>
#include <asio/error.hpp>

namespace pellory_host::document_api::frame_reader {

asio::awaitable<std::error_code> read_body(byte_stream::ByteStream& stream, uint32_t length, std::string& body,
                                           Progress progressed) {
    body.clear();
    while (body.size() < length) {
        size_t at = body.size();
        body.resize(at + std::min<size_t>(kReadChunk, length - at));
        auto ec = co_await stream.read_exact(asio::buffer(body.data() + at, body.size() - at));
        if (ec) co_return ec;
        if (progressed && !progressed()) co_return asio::error::operation_aborted;
    }
    co_return std::error_code();
}

}  // namespace pellory_host::document_api::frame_reader
