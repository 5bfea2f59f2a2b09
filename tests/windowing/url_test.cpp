#include "windowing/url.h"

#include <gtest/gtest.h>

namespace {

using kesh::event::Url;

TEST(Url, SerializesAsTheUrlStandardDoes) {
    struct Row {
        const char* text;
        const char* serialized;
    } rows[] = {
        {"HTTPS://Example.COM:443", "https://example.com/"},
        {"https://example.com/a/./b/../c", "https://example.com/a/c"},
        {"https://example.com/a/%2E%2e/b/.", "https://example.com/b/"},
        {"https://example.com/../..", "https://example.com/"},
        {"https://example.com?q", "https://example.com/?q"},
        {"https://example.com/a b?c d'e#f g`", "https://example.com/a%20b?c%20d%27e#f%20g%60"},
        {"https://example.com/{x}^\xc3\xa9", "https://example.com/%7Bx%7D%5E%C3%A9"},
        {"https://us er:p@ss@example.com/", "https://us%20er:p%40ss@example.com/"},
        {"https://user:@example.com/", "https://user@example.com/"},
        {"https://@example.com/", "https://example.com/"},
        {"vellorane://localhost", "vellorane://localhost"},
        {"vellorane://localhost?x", "vellorane://localhost?x"},
        {"vellorane://localhost/a/../b c?d'e", "vellorane://localhost/b%20c?d'e"},
        {"mailto:some one@example.com", "mailto:some one@example.com"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto url = Url::parse(row.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->as_str(), row.serialized);
    }
}

TEST(Url, RelativeTextAndBadHostsDoNotParse) {
    for (const char* text : {"not a url", "/just/a/path", "https://", "https://exa mple.com/", "http://h:99999/"}) {
        std::string error;
        EXPECT_FALSE(Url::parse(text, &error).has_value()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
