// Generates the embedded asset table from the front end's build output: every file as one
// brotli stream under its key ("/" + its path below the folder), placed by a hash-and-displace
// perfect-hash map, and the content-security hash of every script.
//
//   asset_table_generator <build output folder> <output .cpp>

#include <brotli/encode.h>
#include <openssl/sha.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "context/siphash.h"

namespace fs = std::filesystem;

namespace {

struct File {
    std::string key;
    std::string stream;
    std::optional<std::string> script_hash;
};

struct Map {
    uint64_t seed = 0;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::vector<size_t> slots;  // slot -> file index
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    if (!in && !in.eof()) throw std::runtime_error("cannot read " + path.string());
    return out.str();
}

std::string compress(const std::string& bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    size_t size = out.size();
    if (!BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                               &size, reinterpret_cast<uint8_t*>(out.data())))
        throw std::runtime_error("brotli compression failed");
    out.resize(size);
    return out;
}

std::string base64(const unsigned char* data, size_t size) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < size; i += 3) {
        uint32_t n = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < size) n |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < size) n |= data[i + 2];
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < size ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < size ? kAlphabet[n & 63] : '=');
    }
    return out;
}

std::string script_hash(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return "'sha256-" + base64(digest, sizeof digest) + "'";
}

// A fixed sequence of seeds, so that the same input always gives the same table.
uint64_t next_seed(uint64_t& state) {
    state += 0x9e3779b97f4a7c15ULL;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::optional<Map> try_seed(const std::vector<File>& files, uint64_t seed) {
    const auto n = static_cast<uint32_t>(files.size());
    const size_t bucket_count = (files.size() + 4) / 5;
    std::vector<context::MapHashes> hashes;
    for (const File& f : files) hashes.push_back(context::map_hashes(seed, f.key));
    std::vector<std::vector<size_t>> buckets(bucket_count);
    for (size_t i = 0; i < files.size(); ++i) buckets[hashes[i].g % bucket_count].push_back(i);
    std::vector<size_t> order(bucket_count);
    for (size_t i = 0; i < bucket_count; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return buckets[a].size() > buckets[b].size(); });

    Map map;
    map.seed = seed;
    map.pairs.assign(bucket_count, {0, 0});
    constexpr size_t kFree = SIZE_MAX;
    map.slots.assign(files.size(), kFree);
    std::vector<uint32_t> placed;
    for (size_t b : order) {
        const auto& members = buckets[b];
        if (members.empty()) continue;
        bool done = false;
        for (uint32_t d1 = 0; d1 < n && !done; ++d1) {
            for (uint32_t d2 = 0; d2 < n && !done; ++d2) {
                placed.clear();
                bool fits = true;
                for (size_t m : members) {
                    uint32_t slot = context::map_slot(hashes[m], d1, d2, n);
                    if (map.slots[slot] != kFree || std::find(placed.begin(), placed.end(), slot) != placed.end()) {
                        fits = false;
                        break;
                    }
                    placed.push_back(slot);
                }
                if (!fits) continue;
                for (size_t k = 0; k < members.size(); ++k) map.slots[placed[k]] = members[k];
                map.pairs[b] = {d1, d2};
                done = true;
            }
        }
        if (!done) return std::nullopt;
    }
    return map;
}

Map build_map(const std::vector<File>& files) {
    if (files.empty()) return Map{};
    uint64_t state = 0x5eed;
    for (int attempt = 0; attempt < 1000; ++attempt)
        if (auto map = try_seed(files, next_seed(state))) return *map;
    throw std::runtime_error("no perfect hash found for the asset keys");
}

// A C++ string literal of the bytes: printable ASCII as is, everything else in octal.
std::string literal(std::string_view bytes, size_t line = 120) {
    std::string out = "\"";
    size_t width = 0;
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (width >= line) {
            out += "\"\n    \"";
            width = 0;
        }
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out.push_back(ch);
            ++width;
        } else {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
            width += 4;
        }
    }
    return out + "\"";
}

std::vector<File> collect(const fs::path& root) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<File> files;
    for (const fs::path& path : paths) {
        std::string bytes = read_file(path);
        File f;
        f.key = "/" + fs::relative(path, root).generic_string();
        f.stream = compress(bytes);
        if (f.key.ends_with(".js") || f.key.ends_with(".mjs")) f.script_hash = script_hash(bytes);
        files.push_back(std::move(f));
    }
    return files;
}

std::string render(const std::vector<File>& files, const Map& map) {
    std::ostringstream out;
    out << "// Generated by asset_table_generator from the front end's build output. Do not edit.\n"
           "#include \"context/asset_store.h\"\n\n"
           "namespace context {\nnamespace {\n\n";
    std::vector<size_t> offsets;
    std::string blob;
    for (size_t slot = 0; slot < map.slots.size(); ++slot) {
        offsets.push_back(blob.size());
        blob += files[map.slots[slot]].stream;
    }
    out << "constexpr char kBlob[] =\n    " << literal(blob) << ";\n\n";
    out << "constexpr Displacement kPairs[] = {\n";
    for (auto [d1, d2] : map.pairs) out << "    {" << d1 << "u, " << d2 << "u},\n";
    out << "    {0, 0}};\n\n";
    out << "constexpr AssetEntry kEntries[] = {\n";
    for (size_t slot = 0; slot < map.slots.size(); ++slot) {
        const File& f = files[map.slots[slot]];
        out << "    {std::string_view(" << literal(f.key) << ", " << f.key.size() << "), std::string_view(kBlob + "
            << offsets[slot] << ", " << f.stream.size() << ")},\n";
    }
    out << "    {}};\n\n";
    out << "constexpr shell::CspHash kScriptHashes[] = {\n";
    for (const File& f : files)
        if (f.script_hash) out << "    {shell::CspHash::Kind::Script, " << literal(*f.script_hash) << "},\n";
    out << "    {}};\n\n";
    // Each array carries one unused last element, so that none is empty.
    out << "constexpr uint64_t kSeed = " << map.seed << "ull;\n"
        << "constexpr size_t kAssetCount = " << files.size() << ";\n";
    size_t hash_count =
        std::count_if(files.begin(), files.end(), [](const File& f) { return f.script_hash.has_value(); });
    out << "constexpr size_t kHashCount = " << hash_count << ";\n"
        << "constexpr size_t kPairCount = " << map.pairs.size() << ";\n\n"
        << "const AssetStore kStore{\n"
           "    {std::span<const Displacement>(kPairs, kPairCount), std::span<const AssetEntry>(kEntries, "
           "kAssetCount), kSeed},\n"
           "    std::span<const shell::CspHash>(kScriptHashes, kHashCount),\n"
           "    {{}, {}, kSeed}};\n\n"
           "}  // namespace\n\n"
           "const AssetStore& embedded_asset_store() { return kStore; }\n\n"
           "}  // namespace context\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: asset_table_generator <build output folder> <output .cpp>\n";
        return 2;
    }
    try {
        fs::path root = argv[1];
        if (!fs::is_directory(root)) throw std::runtime_error("not a folder: " + root.string());
        std::vector<File> files = collect(root);
        std::string text = render(files, build_map(files));
        fs::path target = argv[2];
        fs::create_directories(target.parent_path());
        fs::path temporary = target;
        temporary += ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary);
            out << text;
            if (!out) throw std::runtime_error("cannot write " + temporary.string());
        }
        fs::rename(temporary, target);
    } catch (const std::exception& e) {
        std::cerr << "asset_table_generator: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
