#pragma once
// The two nonces that tie a companion connection to the parent process: the client's first
// frame must carry the parent's nonce, and the first successful reply on each connection
// carries the server's own nonce at data.data.options.nonce.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "support/expected.h"

namespace pellory_host::document_api::nonce {

inline constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!@#$%^&*()";
inline constexpr size_t kNonceLength = 32;

// 32 characters of the alphabet, each drawn uniformly (no modulo bias) from a
// cryptographically secure generator seeded by the operating system.
std::string generate_secure_nonce();

// An index below n (n > 0), uniform when `next` gives uniform 64-bit values: a value of the last,
// incomplete run of n values below 2^64 would favour the lower indexes, so it is drawn again.
template <class Source>
uint64_t uniform_index(uint64_t n, Source&& next) {
    constexpr uint64_t max = std::numeric_limits<uint64_t>::max();
    const uint64_t limit = max - (max % n + 1) % n;
    for (;;) {
        const uint64_t value = next();
        if (value <= limit) return value % n;
    }
}

// Constant-time comparison of a received nonce with the expected one; an empty expected
// nonce never matches.
bool nonces_equal(std::string_view received, std::string_view expected);

// Succeeds when text is a request whose data.options.nonce is a string equal to expected.
// Failures: "Failed to parse message", "Nonce mismatch", "No nonce in request".
support::Expected<void, std::string> expect_nonce_in_handshake(std::string_view text, std::string_view expected);

// Puts nonce at data.data.options.nonce of a success response and writes it again.
support::Expected<std::string, std::string> send_augmented_response(std::string_view text, std::string_view nonce);

}  // namespace pellory_host::document_api::nonce
