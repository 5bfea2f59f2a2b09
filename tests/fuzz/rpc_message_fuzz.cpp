// A client's or the page's message text: read, written back, read as the page reads it (a text
// the strict reading takes reads the same), and the handshake's nonce check and reply rewrite.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridges/document_api/nonce.h"
#include "bridges/document_api/rpc_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pellory_host::document_api;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto as_page = rpc_message::read_message(text, rpc_message::Keep::routing, rpc_message::Reading::as_page);
    if (auto message = rpc_message::read_message(text)) {
        (void)rpc_message::write_message(*message);
        if (!as_page || as_page->id != message->id || as_page->action != message->action ||
            as_page->is_request() != message->is_request())
            __builtin_trap();
    }
    (void)nonce::expect_nonce_in_handshake(text, "PARENTnonce0123456789abcdefghij!");
    (void)nonce::send_augmented_response(text, "SERVERnonce0123456789abcdefghij!");
    return 0;
}
