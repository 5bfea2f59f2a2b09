#pragma once
// A small asset provider for tests: named files, compressed with brotli as the build does, and
// entries whose stored stream is damaged on purpose.

#include <brotli/encode.h>
#include <map>
#include <string>

#include "context/brotli_stream.h"
#include "shell/context.h"

namespace context_test {

inline std::string brotli(const std::string& bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    size_t size = out.size();
    BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                          &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

class FixtureAssets : public shell::AssetProvider {
public:
    FixtureAssets& add(const std::string& key, const std::string& bytes) {
        stored_[key] = brotli(bytes);
        return *this;
    }
    FixtureAssets& add_damaged(const std::string& key, const std::string& bytes) {
        std::string stream = brotli(bytes);
        stored_[key] = stream.substr(0, stream.size() / 2);
        return *this;
    }
    std::optional<std::string> get(std::string_view key) const override {
        auto s = stored(key);
        return s ? context::brotli_decompress(*s) : std::nullopt;
    }
    std::optional<std::string_view> stored(std::string_view key) const override {
        auto it = stored_.find(std::string(key));
        if (it == stored_.end()) return std::nullopt;
        return std::string_view(it->second);
    }
    std::vector<std::pair<std::string_view, std::string_view>> iter() const override {
        std::vector<std::pair<std::string_view, std::string_view>> out;
        for (const auto& [k, v] : stored_) out.emplace_back(k, v);
        return out;
    }
    std::vector<shell::CspHash> csp_hashes(std::string_view) const override { return {}; }

private:
    std::map<std::string, std::string, std::less<>> stored_;
};

}  // namespace context_test
