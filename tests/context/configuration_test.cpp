#include "context/configuration.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "context/generated_context.h"

namespace {

TEST(ConfigurationTest, TheContextCarriesTheFixedSettings) {
    shell::Context c = pellory_host::build_generated_context();
    EXPECT_EQ(c.config["product_name"], "Vellorane Web UI");
    EXPECT_EQ(c.config["identifier"], "com.vellorane.web-client");
    EXPECT_TRUE(c.config["app"]["windows"].empty());
    EXPECT_TRUE(c.config["app"]["macos_private_api"].get<bool>());
    EXPECT_TRUE(c.global_api);
    // With the global API on, its four scripts go into every main frame, in the order in which
    // each builds on the one before: the global object first, then its three members.
    const std::string defines[] = {"defineProperty(window, '__PELLORY__'", "defineProperty(api, 'globalShortcut'",
                                   "defineProperty(api, 'opener'", "defineProperty(api, 'shell'"};
    ASSERT_EQ(c.page_scripts.size(), std::size(defines));
    for (size_t i = 0; i < std::size(defines); ++i) {
        SCOPED_TRACE(defines[i]);
        EXPECT_NE(c.page_scripts[i].find(defines[i]), std::string::npos);
    }
    EXPECT_EQ(c.security.csp, std::nullopt);
    EXPECT_EQ(c.security.dev_csp, std::nullopt);
    EXPECT_EQ(c.security.headers, std::nullopt);
    EXPECT_EQ(c.package_info.name, "Vellorane Web UI");
    EXPECT_EQ(c.package_info.version.major, 2u);
    EXPECT_EQ(c.package_info.version.minor, 9u);
    EXPECT_EQ(c.package_info.version.patch, 1u);
    EXPECT_TRUE(c.package_info.version.pre.empty());
    ASSERT_TRUE(c.default_window_icon);
    EXPECT_EQ(c.default_window_icon->width, 32u);
    EXPECT_EQ(c.default_window_icon->height, 32u);
    EXPECT_EQ(c.default_window_icon->rgba.size(), 4096u);
    ASSERT_TRUE(c.assets);
    EXPECT_TRUE(c.assets->get("/index.html").has_value());
    EXPECT_TRUE(c.access_control.has_value());
}

TEST(ConfigurationTest, SemanticVersionsParseStrictly) {
    struct Case {
        const char* text;
        bool ok;
        const char* pre;
        const char* build;
    };
    const Case cases[] = {
        {"2.9.1", true, "", ""},        {"1.0.0-beta.2", true, "beta.2", ""},
        {"1.0.0+abc", true, "", "abc"}, {"1.0.0-rc+b7", true, "rc", "b7"},
        {"1.0", false, "", ""},         {"1.0.0.0", false, "", ""},
        {"01.0.0", false, "", ""},      {"1.x.0", false, "", ""},
        {"1.0.0-", false, "", ""},      {"", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = context::parse_semantic_version(c.text);
        ASSERT_EQ(v.has_value(), c.ok);
        if (!v) continue;
        EXPECT_EQ(v->pre, c.pre);
        EXPECT_EQ(v->build, c.build);
    }
}

}  // namespace
