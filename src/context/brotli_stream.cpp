#include "context/brotli_stream.h"

#include <brotli/decode.h>
#include <memory>

namespace context {

std::optional<std::string> brotli_decompress(std::string_view stream) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return std::nullopt;
    std::string out;
    out.resize(stream.size() < 64 ? 64 : stream.size());
    size_t in_left = stream.size();
    const auto* in = reinterpret_cast<const uint8_t*>(stream.data());
    size_t written = 0;
    for (;;) {
        size_t out_left = out.size() - written;
        auto* next_out = reinterpret_cast<uint8_t*>(out.data()) + written;
        BrotliDecoderResult r =
            BrotliDecoderDecompressStream(state.get(), &in_left, &in, &out_left, &next_out, nullptr);
        written = out.size() - out_left;
        if (r == BROTLI_DECODER_RESULT_SUCCESS) {
            if (in_left != 0) return std::nullopt;
            out.resize(written);
            return out;
        }
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            out.resize(out.size() * 2);
            continue;
        }
        return std::nullopt;  // damaged, or cut short (needs more input than there is)
    }
}

}  // namespace context
