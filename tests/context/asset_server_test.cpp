#include "context/asset_server.h"

#include <gtest/gtest.h>
#include <memory>

#include "context/asset_fixture.h"
#include "testing/log_capture.h"

namespace {

using context_test::FixtureAssets;
using Headers = shell::Headers;

constexpr const char* kIndex = "<!DOCTYPE html><html><body><div id=\"app\"></div></body></html>";
constexpr const char* kBackground = "\n <!doctype html><title>Pellory Background</title>";
constexpr const char* kScript = "export const answer = 42;\n";

shell::Context fixture_context(std::shared_ptr<FixtureAssets> assets) {
    shell::Context context;
    context.assets = std::move(assets);
    return context;
}

std::shared_ptr<FixtureAssets> standard_assets() {
    auto assets = std::make_shared<FixtureAssets>();
    assets->add("/index.html", kIndex)
        .add("/background.html", kBackground)
        .add("/assets/app-AbCd1234.js", kScript)
        .add("/assets/tool.js", "#!/usr/bin/env node\nrun();\n")
        .add("/assets/a b.js", kScript)
        .add("/assets/logo.svg", "<?xml version=\"1.0\"?><svg/>")
        .add("/assets/data.json", "<?xml version=\"1.0\"?><x/>")
        .add("/sub/index.html", "<p>sub</p>")
        .add("/about.html", "plain words")
        .add("/assets/module.mjs", "import './x.js';")
        .add_damaged("/assets/broken.js", kScript);
    return assets;
}

std::string header(const shell::SchemeResponse& r, const std::string& name) {
    for (const auto& [k, v] : r.headers)
        if (k == name) return v;
    return "<absent>";
}

TEST(AssetServerTest, RequestPathsResolveToTheirAnswers) {
    shell::Context context = fixture_context(standard_assets());
    struct Case {
        const char* uri;
        std::string body;
        const char* mime;
    };
    const Case cases[] = {
        {"vellorane://localhost", kIndex, "text/html"},
        {"vellorane://localhost/", kIndex, "text/html"},
        {"vellorane://localhost/?x=1", kIndex, "text/html"},
        {"vellorane://localhost/index.html?id=main&devToolsMode=enable", kIndex, "text/html"},
        {"vellorane://localhost/index.html#frag?x", kIndex, "text/html"},
        {"vellorane://localhost/background.html#frag", kBackground, "text/html"},
        {"vellorane://localhost/background", kBackground, "text/html"},
        {"vellorane://localhost/background.html/", kBackground, "text/html"},
        {"vellorane://localhost//background.html", kBackground, "text/html"},
        {"vellorane://localhost/assets/app-AbCd1234.js", kScript, "text/javascript"},
        {"vellorane://localhost/assets/module.mjs", "import './x.js';", "text/javascript"},
        {"vellorane://localhost/assets/a%20b.js", kScript, "text/javascript"},
        // A script that looks like a shell script is sent as one.
        {"vellorane://localhost/assets/tool.js", "#!/usr/bin/env node\nrun();\n", "text/x-shellscript"},
        // ".svg" skips the signatures; other paths are sniffed first.
        {"vellorane://localhost/assets/logo.svg", "<?xml version=\"1.0\"?><svg/>", "image/svg+xml"},
        {"vellorane://localhost/assets/data.json", "<?xml version=\"1.0\"?><x/>", "text/xml"},
        {"vellorane://localhost/sub/", "<p>sub</p>", "text/html"},
        {"vellorane://localhost/about", "plain words", "text/html"},
        // Unknown paths and other hosts end at the main page; the type comes from its bytes.
        {"vellorane://localhost/assets/x.js", kIndex, "text/html"},
        {"vellorane://other/index.html", kIndex, "text/html"},
        {"VELLORANE://localhost/background.html", kIndex, "text/html"},
        {"", kIndex, "text/html"},
        // A stream that does not decode counts as missing.
        {"vellorane://localhost/assets/broken.js", kIndex, "text/html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        auto r = pellory_host::answer_asset_request(context, c.uri);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.headers,
                  (Headers{{"Access-Control-Allow-Origin", "vellorane://localhost"}, {"Content-Type", c.mime}}));
    }
}

TEST(AssetServerTest, UnknownPathOverPlainBytesTakesTheExtensionRule) {
    auto assets = std::make_shared<FixtureAssets>();
    assets->add("/index.html", "just text");
    shell::Context context = fixture_context(assets);
    EXPECT_EQ(header(pellory_host::answer_asset_request(context, "vellorane://localhost/assets/x.js"), "Content-Type"),
              "text/javascript");
    EXPECT_EQ(header(pellory_host::answer_asset_request(context, "vellorane://localhost/x.woff2"), "Content-Type"),
              "text/html");
}

TEST(AssetServerTest, MissingOrDamagedMainPageGivesTheErrorAnswer) {
    auto log = testing_support::LogCapture::install();
    const Headers expected{{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "vellorane://localhost"}};

    auto damaged = std::make_shared<FixtureAssets>();
    damaged->add_damaged("/index.html", kIndex);
    auto r = pellory_host::answer_asset_request(fixture_context(damaged), "vellorane://localhost/nowhere");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.headers, expected);
    EXPECT_EQ(r.body, "Asset not found");
    auto broken = log->with_message("Asset `/index.html` does not decompress");
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].level, support::log::Level::Error);
    EXPECT_EQ(log->count("Asset `nowhere` not found"), 1u);

    auto empty = pellory_host::answer_asset_request(fixture_context(std::make_shared<FixtureAssets>()),
                                                    "vellorane://localhost/");
    EXPECT_EQ(empty.status, 500);
    EXPECT_EQ(empty.body, "Asset not found");
}

TEST(AssetServerTest, FallbacksAreLoggedWithTheDecodedPathEscaped) {
    auto log = testing_support::LogCapture::install();
    shell::Context context = fixture_context(standard_assets());
    pellory_host::answer_asset_request(context, "vellorane://localhost/sub%20dir/");
    std::vector<std::string> debug;
    for (const auto& r : log->records())
        if (r.level == support::log::Level::Debug) debug.push_back(r.message);
    EXPECT_EQ(debug, (std::vector<std::string>{"Asset `sub dir` not found; fallback to sub dir.html",
                                               "Asset `sub dir` not found; fallback to sub dir/index.html",
                                               "Asset `sub dir` not found; fallback to index.html"}));

    // A decoded line break cannot start a forged log line.
    pellory_host::answer_asset_request(context, "vellorane://localhost/x%0AERROR%20forged");
    EXPECT_EQ(log->count("Asset `x\\nERROR forged` not found; fallback to index.html"), 1u);
    for (const auto& r : log->records()) EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
}

TEST(AssetServerTest, ConfiguredHeadersLeadAndAPolicyFollowsHtmlOnly) {
    shell::Context context = fixture_context(standard_assets());
    context.security.headers = Headers{{"X-Extra", "1"}};
    context.security.csp = "default-src 'self'";
    auto page = pellory_host::answer_asset_request(context, "vellorane://localhost/index.html");
    EXPECT_EQ(page.headers, (Headers{{"X-Extra", "1"},
                                     {"Access-Control-Allow-Origin", "vellorane://localhost"},
                                     {"Content-Type", "text/html"},
                                     {"Content-Security-Policy", "default-src 'self'"}}));
    auto script = pellory_host::answer_asset_request(context, "vellorane://localhost/assets/app-AbCd1234.js");
    EXPECT_EQ(header(script, "Content-Security-Policy"), "<absent>");

    // A configured value that is no valid header value turns the answer into the error answer.
    context.security.headers = Headers{{"X-Bad", "a\r\nb"}};
    auto bad = pellory_host::answer_asset_request(context, "vellorane://localhost/index.html");
    EXPECT_EQ(bad.status, 500);
    EXPECT_EQ(bad.body, "failed to parse header value");
}

TEST(AssetServerTest, HtmlBodiesAreMadeValidUtf8AndScriptsPassUnchanged) {
    auto assets = std::make_shared<FixtureAssets>();
    assets->add("/index.html", "<p>caf\xC3\xA9 \xFF</p>").add("/assets/raw.js", "x\xFFy");
    shell::Context context = fixture_context(assets);
    EXPECT_EQ(pellory_host::answer_asset_request(context, "vellorane://localhost/").body,
              "<p>caf\xC3\xA9 \xEF\xBF\xBD</p>");
    EXPECT_EQ(pellory_host::answer_asset_request(context, "vellorane://localhost/assets/raw.js").body, "x\xFFy");
}

}  // namespace
