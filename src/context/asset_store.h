#pragma once
// The embedded asset table: every file of the front end's build output as one brotli stream
// under its exact key ("/index.html", "/assets/..."), placed by a perfect-hash map that the
// build generates, and one content-security hash per script. Read-only data of the
// executable; lookups decompress into a fresh buffer each time and take no lock.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/context.h"

namespace context {

struct AssetEntry {
    std::string_view key;
    std::string_view value;  // one complete brotli stream
};

struct Displacement {
    uint32_t d1;
    uint32_t d2;
};

template <class Value>
struct PerfectMap {
    std::span<const Displacement> pairs;
    std::span<const Value> entries;  // in slot order
    uint64_t seed = 0;

    // The entry with exactly this key, or nullptr.
    const Value* find(std::string_view key) const;
};

struct PageHashes {
    std::string_view key;
    std::span<const shell::CspHash> hashes;
};

struct AssetStore {
    PerfectMap<AssetEntry> assets;
    std::span<const shell::CspHash> global_hashes;  // for every page
    PerfectMap<PageHashes> page_hashes;             // for one page alone

    // The decompressed bytes of the asset with exactly this key; nullopt when absent or when its
    // stream does not decode.
    std::optional<std::string> get(std::string_view key) const;
};

// The table generated from the front end at build time.
const AssetStore& embedded_asset_store();

// The store behind the shell's asset-provider interface.
class EmbeddedAssets : public shell::AssetProvider {
public:
    explicit EmbeddedAssets(const AssetStore& store) : store_(store) {}
    std::optional<std::string> get(std::string_view key) const override { return store_.get(key); }
    std::optional<std::string_view> stored(std::string_view key) const override;
    std::vector<std::pair<std::string_view, std::string_view>> iter() const override;
    std::vector<shell::CspHash> csp_hashes(std::string_view page_key) const override;
    const AssetStore& store() const { return store_; }

private:
    const AssetStore& store_;
};

}  // namespace context
