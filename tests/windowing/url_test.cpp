#include "windowing/url.h"

#include <gtest/gtest.h>

#include <string>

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
        // File URLs: the path's first segment stays in the path; "localhost" is no host.
        {"file:///home/a/x", "file:///home/a/x"},
        {"file:/home/a/x", "file:///home/a/x"},
        {"file:home", "file:///home"},
        {"file://localhost/etc/hosts", "file:///etc/hosts"},
        {"file://LOCALHOST/x", "file:///x"},
        {"file://server/share/x", "file://server/share/x"},
        {"file://C|/dir/../..", "file:///C:/"},
        {"file:\\\\host\\x", "file://host/x"},
        // Numeric IPv4 hosts in every form the Standard accepts.
        {"http://0x7f.1/", "http://127.0.0.1/"},
        {"http://2130706433/", "http://127.0.0.1/"},
        {"http://0177.0.0.01/", "http://127.0.0.1/"},
        {"http://192.168.257/", "http://192.168.1.1/"},
        {"http://1.2.3.4./", "http://1.2.3.4/"},
        // Percent-decoded hosts; IPv6 hosts written out in their shortest form.
        {"http://EX%41mple.com/", "http://example.com/"},
        {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
        {"http://[2001:DB8:0:0:1:0:0:1]:8080/", "http://[2001:db8::1:0:0:1]:8080/"},
        {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
        {"http://[1:0:0:2::3:0]/", "http://[1::2:0:0:3:0]/"},
        {"http://example.com:0080/", "http://example.com/"},
        {"http://example.com:/", "http://example.com/"},
        // Opaque hosts of other schemes are checked and encoded, not lowercased.
        {"foo://Host%20x:12/p", "foo://Host%20x:12/p"},
        {"foo://h\xc3\xa9/", "foo://h%C3%A9/"},
        {"foo://[::1]/", "foo://[::1]/"},
        {"foo:///x", "foo:///x"},
        {"foo:/a/..//b", "foo:/.//b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto url = Url::parse(row.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->as_str(), row.serialized);
    }
}

TEST(Url, RelativeTextAndBadHostsDoNotParse) {
    for (const char* text : {"not a url",
                             "/just/a/path",
                             "https://",
                             "https://exa mple.com/",
                             "http://h:99999/",
                             "http://1.2.3.256/",
                             "http://1.2.3.4.5/",
                             "http://0x100000000/",
                             "http://foo.0x/",
                             "http://%25/",
                             "http://ex%00.com/",
                             "http://[::1/",
                             "http://[1:2:3:4:5:6:7:8:9]/",
                             "http://[::1.2.3.04]/",
                             "http://[1::2::3]/",
                             "http://user@/",
                             "foo://h<st/",
                             "foo://a b/",
                             "http://h:1a/",
                             "http://%C0%80/"}) {
        std::string error;
        EXPECT_FALSE(Url::parse(text, &error).has_value()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(Url, DomainsAreMappedToAsciiAsTheUrlStandardSays) {
    const std::string long_label(70, 'a');
    struct Row {
        std::string text;
        std::string serialized;  // empty: the text does not parse
    } rows[] = {
        {"https://Bücher.example/", "https://xn--bcher-kva.example/"},
        {"https://Über.example/", "https://xn--ber-goa.example/"},
        {"https://B%C3%BCcher.example/", "https://xn--bcher-kva.example/"},
        {"https://faß.de/", "https://xn--fa-hia.de/"},                   // non-transitional: the sharp s stays
        {"https://ｅｘ.com/", "https://ex.com/"},                        // full-width letters
        {"https://bücher。example/", "https://xn--bcher-kva.example/"},  // ideographic full stop
        {"file://Bücher/x", "file://xn--bcher-kva/x"},
        // ASCII: lowercased; hyphens, underscores and long labels as they are.
        {"https://EX-AMPLE--X.Com/", "https://ex-ample--x.com/"},
        {"https://-Ex_Ample-.com/", "https://-ex_ample-.com/"},
        {"https://ü." + long_label + ".com/", "https://xn--tda." + long_label + ".com/"},
        {"https://XN--BCHER-KVA.example/", "https://xn--bcher-kva.example/"},
        // Empty labels stay; only an empty result is no host.
        {"https://a..b/", "https://a..b/"},
        {"https://Bücher..example./", "https://xn--bcher-kva..example./"},
        {"https://./", "https://./"},
        {"https://\u00AD/", ""},  // a soft hyphen alone maps to nothing
        // Hyphens anywhere and labels of any length, also in labels that are not ASCII.
        {"http://-é.com/", "http://xn----bga.com/"},
        {"http://ab--é.com/", "http://xn--ab---epa.com/"},
        {"https://é" + std::string(69, 'a') + ".com/", "https://xn--" + std::string(69, 'a') + "-98f.com/"},
        // Symbols and emoji are mapped like letters.
        {"http://☃.net/", "http://xn--n3h.net/"},
        {"http://💩.la/", "http://xn--ls8h.la/"},
        {"http://xn--ls8h.la/", "http://xn--ls8h.la/"},
        // In a domain written in ASCII an "xn--" label is only lowercased, whatever it decodes to;
        // in any other it must decode to a valid label that is not all ASCII.
        {"https://xn--a.example/", "https://xn--a.example/"},
        {"https://XN--ZZ-.example/", "https://xn--zz-.example/"},
        {"https://xn--.example/", "https://xn--.example/"},
        {"https://xn--a.ß/", ""},
        {"https://ü.xn--zz-.example/", ""},
        {"https://ü.xn--.example/", ""},
        {"https://ü.xn--xn---3ra.example/", ""},  // decodes to "xn--ü"
        // Joiners out of context, a label mixing right-to-left and left-to-right letters, and a
        // label that starts with a digit in a domain that holds a right-to-left label.
        {"https://a\u200Db.com/", ""},
        {"https://אa.com/", ""},
        {"https://0à.א/", ""},
        // Forbidden code points, before or after the mapping.
        {"https://ü%00.com/", ""},
        {"https://ü b.com/", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string error;
        auto url = Url::parse(row.text, &error);
        if (row.serialized.empty()) {
            EXPECT_FALSE(url.has_value());
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_TRUE(url.has_value()) << error;
        if (url) {
            EXPECT_EQ(url->as_str(), row.serialized);
        }
    }
}

}  // namespace
