#include "context/asset_store.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "context/asset_fixture.h"

namespace {

namespace fs = std::filesystem;

// The front end's build output that the table was generated from: key -> bytes.
std::map<std::string, std::string> build_output() {
    std::map<std::string, std::string> files;
    const fs::path root = PELLORY_FRONTEND_DIST;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files["/" + fs::relative(entry.path(), root).generic_string()] = bytes.str();
    }
    return files;
}

std::string csp_hash(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    unsigned char text[64];
    int n = EVP_EncodeBlock(text, digest, sizeof digest);
    return "'sha256-" + std::string(reinterpret_cast<char*>(text), static_cast<size_t>(n)) + "'";
}

TEST(AssetStoreTest, EveryBuiltFileIsFoundUnderItsExactKeyWithItsBytes) {
    auto files = build_output();
    ASSERT_TRUE(files.count("/index.html"));
    ASSERT_TRUE(files.count("/background.html"));
    const context::EmbeddedAssets assets(context::embedded_asset_store());
    for (const auto& [key, bytes] : files) {
        SCOPED_TRACE(key);
        EXPECT_EQ(assets.get(key), bytes);
    }
    // The listing holds every entry once, with its compressed stream.
    auto listing = assets.iter();
    ASSERT_EQ(listing.size(), files.size());
    for (const auto& [key, stream] : listing) {
        SCOPED_TRACE(std::string(key));
        ASSERT_TRUE(files.count(std::string(key)));
        EXPECT_EQ(context::brotli_decompress(stream), files[std::string(key)]);
    }
}

TEST(AssetStoreTest, KeysAreComparedExactly) {
    const context::AssetStore& store = context::embedded_asset_store();
    for (const char* key :
         {"index.html", "/INDEX.HTML", "/index.html?x=1", "/index.html/", "/", "", "/assets/", "/index.htm"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store.get(key), std::nullopt);
    }
    EXPECT_EQ(store.get(std::string_view("/index.html\0", 12)), std::nullopt);
}

TEST(AssetStoreTest, EveryScriptHasOneHashForEveryPage) {
    auto files = build_output();
    std::multiset<std::string> expected;
    for (const auto& [key, bytes] : files)
        if (key.ends_with(".js")) expected.insert(csp_hash(bytes));
    ASSERT_FALSE(expected.empty());
    const context::EmbeddedAssets assets(context::embedded_asset_store());
    for (const char* page : {"/index.html", "/background.html", "/nowhere"}) {
        SCOPED_TRACE(page);
        std::multiset<std::string> got;
        for (const auto& h : assets.csp_hashes(page)) {
            EXPECT_EQ(h.kind, shell::CspHash::Kind::Script);
            EXPECT_EQ(h.text.size(), 53u);
            got.insert(std::string(h.text));
        }
        EXPECT_EQ(got, expected);
    }
}

TEST(AssetStoreTest, DamagedStreamReportsTheKeyAbsent) {
    std::string stream = context_test::brotli(std::string(5000, 'x') + "end");
    const std::string truncated = stream.substr(0, stream.size() - 2);
    const std::string trailing = stream + "junk";
    for (const std::string* value : {&truncated, &trailing}) {
        const context::Displacement pairs[] = {{0, 0}};
        const context::AssetEntry entries[] = {{"/a.js", *value}};
        context::AssetStore store{{pairs, entries, 7}, {}, {{}, {}, 7}};
        EXPECT_EQ(store.get("/a.js"), std::nullopt);
    }
    const context::Displacement pairs[] = {{0, 0}};
    const context::AssetEntry entries[] = {{"/a.js", stream}};
    context::AssetStore store{{pairs, entries, 7}, {}, {{}, {}, 7}};
    EXPECT_EQ(store.get("/a.js"), std::string(5000, 'x') + "end");
}

}  // namespace
