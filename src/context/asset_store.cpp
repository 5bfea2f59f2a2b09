#include "context/asset_store.h"

#include "context/brotli_stream.h"
#include "context/siphash.h"

namespace context {

template <class Value>
const Value* PerfectMap<Value>::find(std::string_view key) const {
    if (pairs.empty() || entries.empty()) return nullptr;
    MapHashes h = map_hashes(seed, key);
    const Displacement& d = pairs[h.g % pairs.size()];
    const Value& entry = entries[map_slot(h, d.d1, d.d2, static_cast<uint32_t>(entries.size()))];
    return entry.key == key ? &entry : nullptr;
}

template struct PerfectMap<AssetEntry>;
template struct PerfectMap<PageHashes>;

std::optional<std::string> AssetStore::get(std::string_view key) const {
    const AssetEntry* entry = assets.find(key);
    if (!entry) return std::nullopt;
    return brotli_decompress(entry->value);
}

std::optional<std::string_view> EmbeddedAssets::stored(std::string_view key) const {
    const AssetEntry* entry = store_.assets.find(key);
    if (!entry) return std::nullopt;
    return entry->value;
}

std::vector<std::pair<std::string_view, std::string_view>> EmbeddedAssets::iter() const {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    out.reserve(store_.assets.entries.size());
    for (const AssetEntry& e : store_.assets.entries) out.emplace_back(e.key, e.value);
    return out;
}

std::vector<shell::CspHash> EmbeddedAssets::csp_hashes(std::string_view page_key) const {
    std::vector<shell::CspHash> out(store_.global_hashes.begin(), store_.global_hashes.end());
    if (const PageHashes* page = store_.page_hashes.find(page_key))
        out.insert(out.end(), page->hashes.begin(), page->hashes.end());
    return out;
}

}  // namespace context
