#include "bridges/document_api/nonce.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "bridges/document_api/rpc_message.h"
#include "support/fatal.h"

namespace pellory_host::document_api::nonce {
namespace {

uint64_t secure_random_u64() {
    // OpenSSL's generator: seeded from the operating system's source, reseeded periodically,
    // one instance per thread.
    std::array<unsigned char, 8> bytes{};
    if (RAND_priv_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        support::fatal("the secure random generator failed");
    uint64_t value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

}  // namespace

std::string generate_secure_nonce() {
    std::string nonce;
    nonce.reserve(kNonceLength);
    while (nonce.size() < kNonceLength) nonce.push_back(kAlphabet[uniform_index(kAlphabet.size(), secure_random_u64)]);
    return nonce;
}

bool nonces_equal(std::string_view received, std::string_view expected) {
    if (expected.empty() || received.size() != expected.size()) return false;
    return CRYPTO_memcmp(received.data(), expected.data(), expected.size()) == 0;
}

support::Expected<void, std::string> expect_nonce_in_handshake(std::string_view text, std::string_view expected) {
    auto message = rpc_message::read_message(text);
    if (!message) return support::unexpected(std::string("Failed to parse message"));
    const auto* request = std::get_if<rpc_message::Request>(&message->data);
    if (request && request->data && request->data->is_object()) {
        auto options = request->data->find("options");
        if (options != request->data->end() && options->is_object()) {
            auto nonce = options->find("nonce");
            if (nonce != options->end() && nonce->is_string()) {
                if (nonces_equal(nonce->get_ref<const std::string&>(), expected)) return {};
                return support::unexpected(std::string("Nonce mismatch"));
            }
        }
    }
    return support::unexpected(std::string("No nonce in request"));
}

support::Expected<std::string, std::string> send_augmented_response(std::string_view text, std::string_view nonce) {
    auto message = rpc_message::read_message(text);
    if (!message) return support::unexpected(std::move(message).error());
    auto* success = std::get_if<rpc_message::Success>(&message->data);
    if (!success) return support::unexpected(std::string("Expected Response::Success variant"));
    if (!success->body.is_object()) return support::unexpected(std::string("Response data is not an object"));
    auto inner = success->body.find("data");
    if (inner == success->body.end() || !inner->is_object())
        return support::unexpected(std::string("Response data is not an object"));
    auto options = inner->find("options");
    if (options == inner->end()) {
        (*inner)["options"] = rpc_message::Value::object();
        options = inner->find("options");
    } else if (!options->is_object()) {
        return support::unexpected(std::string("Failed to create/access options object"));
    }
    (*options)["nonce"] = std::string(nonce);
    return rpc_message::write_message(*message);
}

}  // namespace pellory_host::document_api::nonce
