#pragma once
// Plain TCP as a ByteStream.

#include <memory>

#include "bridges/document_api/byte_stream.h"

namespace pellory_host::document_api::plain_stream {

std::unique_ptr<byte_stream::ByteStream> make_plain_stream(asio::ip::tcp::socket socket);

}  // namespace pellory_host::document_api::plain_stream
