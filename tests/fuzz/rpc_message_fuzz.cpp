// A client's or the page's message text: read, written back (or, refused for unpaired surrogates,
// its head found as written), and the handshake's nonce check and reply rewrite.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridges/document_api/nonce.h"
#include "bridges/document_api/rpc_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pellory_host::document_api;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto message = rpc_message::read_message(text)) {
        (void)rpc_message::write_message(*message);
    } else if (auto head = rpc_message::request_with_lone_surrogates(text)) {
        // A request refused for its unpaired surrogates is answered under its id and action as
        // written: each the whole text of a string.
        for (const auto& written : {head->id, head->action})
            if (written.size() < 2 || written.front() != '"' || written.back() != '"') __builtin_trap();
    }
    (void)nonce::expect_nonce_in_handshake(text, "PARENTnonce0123456789abcdefghij!");
    (void)nonce::send_augmented_response(text, "SERVERnonce0123456789abcdefghij!");
    return 0;
}
