#pragma once
// SipHash-1-3 with its 128-bit output: the hash of the asset table's perfect-hash map, shared by
// the table generator and the lookup.

#include <cstdint>
#include <string_view>

namespace context {

struct Hash128 {
    uint64_t h1;
    uint64_t h2;
};

Hash128 siphash13_128(uint64_t k0, uint64_t k1, std::string_view bytes);

// The three values a map lookup uses: g picks the displacement pair, f1 and f2 place the key.
struct MapHashes {
    uint32_t g;
    uint32_t f1;
    uint32_t f2;
};

inline MapHashes map_hashes(uint64_t seed, std::string_view key) {
    Hash128 h = siphash13_128(0, seed, key);
    return {static_cast<uint32_t>(h.h1 >> 32), static_cast<uint32_t>(h.h1), static_cast<uint32_t>(h.h2)};
}

inline uint32_t map_slot(const MapHashes& h, uint32_t d1, uint32_t d2, uint32_t slots) {
    return (d2 + h.f1 * d1 + h.f2) % slots;
}

}  // namespace context
