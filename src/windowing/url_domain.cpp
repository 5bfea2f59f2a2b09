#include "windowing/url_domain.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <memory>

namespace kesh::event {
namespace {

// Errors that UTS #46 reports only with CheckHyphens or VerifyDnsLength on: the hyphen rules, the
// DNS lengths and empty labels.
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
                                    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x80; });
}

std::string ascii_lowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

struct IdnaClose {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// The UTS #46 processor, opened once; ICU's processors are immutable and may be shared by threads.
const UIDNA* processor() {
    static const std::unique_ptr<UIDNA, IdnaClose> idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UIDNA, IdnaClose> opened(uidna_openUTS46(
            UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ,
            &status));
        if (U_FAILURE(status)) opened.reset();
        return opened;
    }();
    return idna.get();
}

using Convert = int32_t (*)(const UIDNA*, const char*, int32_t, char*, int32_t, UIDNAInfo*, UErrorCode*);

// One of ICU's whole-name conversions, with its errors in *errors; nullopt when ICU itself fails.
std::optional<std::string> convert(Convert f, std::string_view name, uint32_t* errors) {
    std::string out(name.size() * 2 + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = f(processor(), name.data(), static_cast<int32_t>(name.size()), out.data(),
                      static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<size_t>(n));
            continue;
        }
        if (U_FAILURE(status)) return std::nullopt;
        out.resize(static_cast<size_t>(n));
        *errors = info.errors;
        return out;
    }
    return std::nullopt;
}

// With CheckHyphens off, a label decoded from Punycode still must not begin with "xn--"; ICU
// reports that only among the hyphen errors it ignores here, so the decoded labels are read.
bool decodes_to_ace_prefix(std::string_view ascii) {
    uint32_t errors = 0;
    auto unicode = convert(&uidna_nameToUnicodeUTF8, ascii, &errors);
    if (!unicode) return true;
    std::string_view rest = *unicode;
    while (true) {
        if (rest.substr(0, 4) == "xn--") return true;
        size_t dot = rest.find('.');
        if (dot == std::string_view::npos) return false;
        rest.remove_prefix(dot + 1);
    }
}

// What is wrong with a name, from the first of ICU's errors that counts here.
const char* reason(uint32_t errors) {
    if (errors & (UIDNA_ERROR_PUNYCODE | UIDNA_ERROR_INVALID_ACE_LABEL | UIDNA_ERROR_LABEL_HAS_DOT))
        return "invalid international domain name: an \"xn--\" label does not decode to a valid label";
    if (errors & UIDNA_ERROR_BIDI)
        return "invalid international domain name: a label breaks the right-to-left rules of its domain";
    if (errors & UIDNA_ERROR_CONTEXTJ) return "invalid international domain name: a joiner out of context";
    if (errors & UIDNA_ERROR_HYPHEN_3_4)
        return "invalid international domain name: a label decodes to one that begins with \"xn--\"";
    return "invalid international domain name: a code point that no domain may hold";
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain, std::string* error) {
    auto fail = [error](const char* why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::string ascii;
    if (is_ascii(domain)) {
        // A domain written in ASCII is taken as it is, lowercased, whatever UTS #46 would say of
        // an "xn--" label in it: names in use on the web depend on that.
        ascii = ascii_lowercase(domain);
    } else {
        if (!processor()) return fail("international domain names cannot be mapped: ICU has no UTS #46 data");
        uint32_t errors = 0;
        auto mapped = convert(&uidna_nameToASCII_UTF8, domain, &errors);
        if (!mapped) return fail("invalid international domain name");
        if ((errors & UIDNA_ERROR_HYPHEN_3_4) != 0 && !decodes_to_ace_prefix(*mapped))
            errors &= ~static_cast<uint32_t>(UIDNA_ERROR_HYPHEN_3_4);
        if ((errors & ~kIgnoredErrors) != 0 || (errors & UIDNA_ERROR_HYPHEN_3_4) != 0) return fail(reason(errors));
        ascii = std::move(*mapped);
    }
    if (ascii.empty()) return fail("empty host");
    return ascii;
}

}  // namespace kesh::event
