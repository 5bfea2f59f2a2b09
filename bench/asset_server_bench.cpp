// Asset requests per second, for the main page and for the largest script of the embedded
// front end, beside plain brotli decompression of the same stream in the same run.
//
//   bench_asset_server_bench [seconds per measurement, default 1]

#include <brotli/decode.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "context/asset_server.h"
#include "context/generated_context.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double per_second(double seconds, F&& work) {
    size_t runs = 0;
    auto start = Clock::now();
    auto end = start + std::chrono::duration<double>(seconds);
    Clock::time_point now;
    do {
        for (int i = 0; i < 16; ++i) work();
        runs += 16;
        now = Clock::now();
    } while (now < end);
    return static_cast<double>(runs) / std::chrono::duration<double>(now - start).count();
}

// Decompression alone: one streaming decode into a buffer of the stored size that grows.
size_t decompress_only(std::string_view stream) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    std::string out(stream.size(), '\0');
    size_t in_left = stream.size();
    const auto* in = reinterpret_cast<const uint8_t*>(stream.data());
    size_t written = 0;
    for (;;) {
        size_t out_left = out.size() - written;
        auto* next = reinterpret_cast<uint8_t*>(out.data()) + written;
        auto r = BrotliDecoderDecompressStream(state, &in_left, &in, &out_left, &next, nullptr);
        written = out.size() - out_left;
        if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;
        out.resize(out.size() * 2);
    }
    BrotliDecoderDestroyInstance(state);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (seconds <= 0) seconds = 1.0;
    const shell::Context context = pellory_host::build_generated_context();

    std::string largest;
    size_t largest_size = 0;
    for (const auto& [key, stream] : context.assets->iter()) {
        if (!key.ends_with(".js")) continue;
        size_t size = context.assets->get(key)->size();
        if (size > largest_size) {
            largest = std::string(key);
            largest_size = size;
        }
    }

    std::printf("%-32s %14s %14s %8s\n", "asset", "requests/s", "decode/s", "ratio");
    for (const std::string& key : {std::string("/index.html"), largest}) {
        if (key.empty()) continue;
        const std::string uri = std::string(pellory_host::kAssetOrigin) + key;
        std::string_view stream = *context.assets->stored(key);
        volatile size_t sink = 0;
        double served =
            per_second(seconds, [&] { sink = sink + pellory_host::answer_asset_request(context, uri).body.size(); });
        double decoded = per_second(seconds, [&] { sink = sink + decompress_only(stream); });
        std::printf("%-32s %14.0f %14.0f %7.2fx\n", key.c_str(), served, decoded, served / decoded);
    }
    return 0;
}
