#include "context/siphash.h"

#include <cstring>

namespace context {
namespace {

constexpr uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
    uint64_t v0, v1, v2, v3;
    void round() {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
    void compress(uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
    uint64_t finish_half() {
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }
};

uint64_t load_le(const unsigned char* p, size_t n) {
    uint64_t out = 0;
    for (size_t i = 0; i < n; ++i) out |= static_cast<uint64_t>(p[i]) << (8 * i);
    return out;
}

}  // namespace

Hash128 siphash13_128(uint64_t k0, uint64_t k1, std::string_view bytes) {
    State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL ^ 0xee, k0 ^ 0x6c7967656e657261ULL,
            k1 ^ 0x7465646279746573ULL};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    size_t full = n - n % 8;
    for (size_t i = 0; i < full; i += 8) s.compress(load_le(p + i, 8));
    uint64_t last = (static_cast<uint64_t>(n & 0xff) << 56) | load_le(p + full, n - full);
    s.compress(last);
    s.v2 ^= 0xee;
    uint64_t h1 = s.finish_half();
    s.v1 ^= 0xdd;
    uint64_t h2 = s.finish_half();
    return {h1, h2};
}

}  // namespace context
