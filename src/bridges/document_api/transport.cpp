#include "bridges/document_api/transport.h"

namespace pellory_host::document_api {

std::optional<Transport> parse_transport(std::string_view text) {
    if (text == "tcp") return Transport::Tcp;
    if (text == "tls") return Transport::Tls;
    if (text == "portable-tls") return Transport::PortableTls;
    return std::nullopt;
}

}  // namespace pellory_host::document_api
