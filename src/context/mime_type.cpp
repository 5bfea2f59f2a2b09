#include "context/mime_type.h"

#include <array>
#include <initializer_list>

namespace context {
namespace {

using Bytes = std::string_view;

bool at(Bytes b, size_t offset, std::string_view magic) {
    return b.size() >= offset + magic.size() && b.substr(offset, magic.size()) == magic;
}
bool starts(Bytes b, std::string_view magic) { return at(b, 0, magic); }
bool starts_any(Bytes b, std::initializer_list<std::string_view> magics) {
    for (auto m : magics)
        if (starts(b, m)) return true;
    return false;
}
bool contains_within(Bytes b, size_t limit, std::string_view needle) {
    return b.substr(0, limit).find(needle) != std::string_view::npos;
}
unsigned char byte(Bytes b, size_t i) { return static_cast<unsigned char>(b[i]); }

using namespace std::string_view_literals;

constexpr std::string_view kOle = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv;
constexpr std::string_view kMatroska = "\x1A\x45\xDF\xA3"sv;

bool is_zip(Bytes b) {
    return b.size() > 3 && b[0] == 'P' && b[1] == 'K' && (b[2] == 3 || b[2] == 5 || b[2] == 7) &&
           (b[3] == 4 || b[3] == 6 || b[3] == 8);
}
bool zip_mimetype(Bytes b, std::string_view mime) { return is_zip(b) && at(b, 30, "mimetype") && at(b, 38, mime); }
bool zip_holds(Bytes b, std::string_view folder) { return is_zip(b) && contains_within(b, 8192, folder); }

bool ftyp_brand(Bytes b, std::initializer_list<std::string_view> brands) {
    if (!at(b, 4, "ftyp") || b.size() < 12) return false;
    for (auto brand : brands)
        if (at(b, 8, brand)) return true;
    return false;
}

bool is_tiff(Bytes b) { return starts_any(b, {"II*\0"sv, "MM\0*"sv}); }

bool ole_with(Bytes b, std::initializer_list<std::string_view> at512) {
    if (!starts(b, kOle)) return false;
    for (auto m : at512)
        if (at(b, 512, m)) return true;
    return false;
}

bool is_space(unsigned char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool starts_ci(Bytes b, size_t offset, std::string_view token) {
    if (b.size() < offset + token.size()) return false;
    for (size_t i = 0; i < token.size(); ++i)
        if (upper(b[offset + i]) != token[i]) return false;
    return true;
}

bool is_html(Bytes b) {
    size_t i = 0;
    while (i < b.size() && is_space(byte(b, i))) ++i;
    static constexpr std::array<std::string_view, 17> kTokens{
        "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
        "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
    for (auto token : kTokens) {
        if (!starts_ci(b, i, token)) continue;
        size_t next = i + token.size();
        if (next < b.size() && (b[next] == '>' || b[next] == ' ')) return true;
    }
    return false;
}

bool is_xml(Bytes b) {
    size_t i = 0;
    while (i < b.size() && is_space(byte(b, i))) ++i;
    for (bool more = true; more;) {
        more = false;
        for (auto bom : {"\xEF\xBB\xBF"sv, "\xFF\xFE"sv, "\xFE\xFF"sv}) {
            if (at(b, i, bom)) {
                i += bom.size();
                more = true;
            }
        }
    }
    return starts_ci(b, i, "<?XML");
}

struct Signature {
    std::string_view extension;
    std::string_view mime;
    bool (*matches)(Bytes);
};

// Tested in this order; the first match decides.
constexpr Signature kSignatures[] = {
    {"wasm", "application/wasm", [](Bytes b) { return starts(b, "\0asm\x01\0\0\0"sv); }},
    {"elf", "application/x-executable",
     [](Bytes b) {
         return starts(b,
                       "\x7F"
                       "ELF"sv);
     }},
    {"exe", "application/vnd.microsoft.portable-executable", [](Bytes b) { return starts(b, "MZ"); }},
    {"dll", "application/vnd.microsoft.portable-executable", [](Bytes b) { return starts(b, "MZ"); }},
    {"class", "application/java", [](Bytes b) { return starts(b, "\xCA\xFE\xBA\xBE"sv); }},
    {"bc", "application/x-llvm", [](Bytes b) { return starts(b, "BC\xC0\xDE"sv); }},
    {"mach", "application/x-mach-binary",
     [](Bytes b) {
         return starts_any(b, {"\xFE\xED\xFA\xCE"sv, "\xFE\xED\xFA\xCF"sv, "\xCE\xFA\xED\xFE"sv, "\xCF\xFA\xED\xFE"sv});
     }},
    {"dex", "application/vnd.android.dex", [](Bytes b) { return starts(b, "dex\n"sv) && b.size() > 36 && b[7] == 0; }},
    {"dey", "application/vnd.android.dey", [](Bytes b) { return starts(b, "dey\n"sv) && at(b, 40, "dex\n"sv); }},
    {"der", "application/x-x509-ca-cert", [](Bytes b) { return starts(b, "\x30\x82"sv); }},
    {"obj", "application/x-executable",
     [](Bytes b) {
         return starts_any(b, {"\x4C\x01"sv, "\x64\x86"sv});
     }},
    {"pem", "application/x-x509-ca-cert", [](Bytes b) { return starts(b, "-----BEGIN "); }},
    {"epub", "application/epub+zip", [](Bytes b) { return zip_mimetype(b, "application/epub+zip"); }},
    {"mobi", "application/x-mobipocket-ebook", [](Bytes b) { return at(b, 60, "BOOKMOBI"); }},
    {"jpg", "image/jpeg", [](Bytes b) { return starts(b, "\xFF\xD8\xFF"sv); }},
    {"jp2", "image/jp2",
     [](Bytes b) {
         return starts(b,
                       "\0\0\0\x0C"
                       "jP  \r\n\x87\n"sv);
     }},
    {"png", "image/png", [](Bytes b) { return starts(b, "\x89PNG"sv); }},
    {"gif", "image/gif", [](Bytes b) { return starts(b, "GIF8"); }},
    {"webp", "image/webp", [](Bytes b) { return starts(b, "RIFF") && at(b, 8, "WEBP"); }},
    {"cr2", "image/x-canon-cr2", [](Bytes b) { return is_tiff(b) && at(b, 8, "CR"); }},
    {"tif", "image/tiff", is_tiff},
    {"bmp", "image/bmp", [](Bytes b) { return starts(b, "BM"); }},
    {"jxr", "image/vnd.ms-photo", [](Bytes b) { return starts(b, "II\xBC"sv); }},
    {"psd", "image/vnd.adobe.photoshop", [](Bytes b) { return starts(b, "8BPS"); }},
    {"ico", "image/vnd.microsoft.icon", [](Bytes b) { return starts(b, "\0\0\x01\0"sv); }},
    {"heif", "image/heif",
     [](Bytes b) {
         return ftyp_brand(b, {"heic", "heix", "hevc", "hevx", "mif1", "msf1"});
     }},
    {"avif", "image/avif",
     [](Bytes b) {
         return ftyp_brand(b, {"avif", "avis"});
     }},
    {"jxl", "image/jxl",
     [](Bytes b) {
         return starts_any(b, {"\xFF\x0A"sv,
                               "\0\0\0\x0C"
                               "JXL \r\n\x87\n"sv});
     }},
    {"ora", "image/openraster", [](Bytes b) { return zip_mimetype(b, "image/openraster"); }},
    {"djvu", "image/vnd.djvu", [](Bytes b) { return starts(b, "AT&TFORM") && at(b, 12, "DJV"); }},
    {"mp4", "video/mp4",
     [](Bytes b) {
         return ftyp_brand(b, {"avc1", "dash", "iso2", "iso3", "iso4", "iso5", "iso6", "isom", "mmp4", "mp41",
                               "mp42", "mp4v", "mp71", "MSNV", "NDAS", "NDSC", "NSDC", "NSDH", "NDSM", "NDSP",
                               "NDSS", "NDXC", "NDXH", "NDXM", "NDXP", "NDXS", "F4V ", "F4P "});
     }},
    {"m4v", "video/x-m4v",
     [](Bytes b) {
         return ftyp_brand(b, {"M4V ", "M4VH", "M4VP"});
     }},
    {"mkv", "video/x-matroska", [](Bytes b) { return starts(b, kMatroska) && contains_within(b, 64, "matroska"); }},
    {"webm", "video/webm", [](Bytes b) { return starts(b, kMatroska) && contains_within(b, 64, "webm"); }},
    {"mov", "video/quicktime",
     [](Bytes b) { return ftyp_brand(b, {"qt  "}) || at(b, 4, "moov") || at(b, 4, "mdat") || at(b, 4, "wide"); }},
    {"avi", "video/x-msvideo", [](Bytes b) { return starts(b, "RIFF") && at(b, 8, "AVI"); }},
    {"wmv", "video/x-ms-wmv", [](Bytes b) { return starts(b, "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9"sv); }},
    {"mpg", "video/mpeg",
     [](Bytes b) { return starts(b, "\0\0\x01"sv) && b.size() > 3 && (byte(b, 3) & 0xF0) == 0xB0; }},
    {"flv", "video/x-flv", [](Bytes b) { return starts(b, "FLV\x01"sv); }},
    {"midi", "audio/midi", [](Bytes b) { return starts(b, "MThd"); }},
    {"mp3", "audio/mpeg",
     [](Bytes b) {
         return starts_any(b, {"ID3"sv, "\xFF\xFB"sv, "\xFF\xF3"sv, "\xFF\xF2"sv});
     }},
    {"m4a", "audio/m4a", [](Bytes b) { return ftyp_brand(b, {"M4A "}); }},
    {"opus", "audio/opus", [](Bytes b) { return starts(b, "OggS") && at(b, 28, "OpusHead"); }},
    {"ogg", "audio/ogg", [](Bytes b) { return starts(b, "OggS"); }},
    {"flac", "audio/x-flac", [](Bytes b) { return starts(b, "fLaC"); }},
    {"wav", "audio/x-wav", [](Bytes b) { return starts(b, "RIFF") && at(b, 8, "WAVE"); }},
    {"amr", "audio/amr", [](Bytes b) { return starts(b, "#!AMR\n"); }},
    {"aac", "audio/aac",
     [](Bytes b) {
         return starts_any(b, {"\xFF\xF1"sv, "\xFF\xF9"sv});
     }},
    {"aiff", "audio/x-aiff", [](Bytes b) { return starts(b, "FORM") && at(b, 8, "AIFF"); }},
    {"dsf", "audio/x-dsf", [](Bytes b) { return starts(b, "DSD "); }},
    {"ape", "audio/x-ape", [](Bytes b) { return starts(b, "MAC "); }},
    {"woff", "application/font-woff", [](Bytes b) { return starts(b, "wOFF"); }},
    {"woff2", "application/font-woff", [](Bytes b) { return starts(b, "wOF2"); }},
    {"ttf", "application/font-sfnt", [](Bytes b) { return starts(b, "\0\x01\0\0\0"sv); }},
    {"otf", "application/font-sfnt", [](Bytes b) { return starts(b, "OTTO"); }},
    {"doc", "application/msword", [](Bytes b) { return ole_with(b, {"\xEC\xA5\xC1\0"sv}); }},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
     [](Bytes b) { return zip_holds(b, "word/"); }},
    {"xls", "application/vnd.ms-excel",
     [](Bytes b) {
         return ole_with(b, {"\x09\x08\x10\0\0\x06\x05\0"sv, "\xFD\xFF\xFF\xFF"sv});
     }},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
     [](Bytes b) { return zip_holds(b, "xl/"); }},
    {"ppt", "application/vnd.ms-powerpoint",
     [](Bytes b) {
         return ole_with(b, {"\0\x6E\x1E\xF0"sv, "\x0F\0\xE8\x03"sv, "\xA0\x46\x1D\xF0"sv});
     }},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation",
     [](Bytes b) { return zip_holds(b, "ppt/"); }},
    {"odt", "application/vnd.oasis.opendocument.text",
     [](Bytes b) { return zip_mimetype(b, "application/vnd.oasis.opendocument.text"); }},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet",
     [](Bytes b) { return zip_mimetype(b, "application/vnd.oasis.opendocument.spreadsheet"); }},
    {"odp", "application/vnd.oasis.opendocument.presentation",
     [](Bytes b) { return zip_mimetype(b, "application/vnd.oasis.opendocument.presentation"); }},
    {"epub", "application/epub+zip", [](Bytes b) { return zip_mimetype(b, "application/epub+zip"); }},
    {"zip", "application/zip", is_zip},
    {"tar", "application/x-tar", [](Bytes b) { return at(b, 257, "ustar"); }},
    {"par2", "application/x-par2", [](Bytes b) { return starts(b, "PAR2\0PKT"sv); }},
    {"rar", "application/vnd.rar", [](Bytes b) { return starts(b, "Rar!\x1A\x07"sv); }},
    {"gz", "application/gzip", [](Bytes b) { return starts(b, "\x1F\x8B\x08"sv); }},
    {"bz2", "application/x-bzip2", [](Bytes b) { return starts(b, "BZh"); }},
    {"bz3", "application/vnd.bzip3", [](Bytes b) { return starts(b, "BZ3v1"); }},
    {"7z", "application/x-7z-compressed", [](Bytes b) { return starts(b, "7z\xBC\xAF\x27\x1C"sv); }},
    {"xz", "application/x-xz",
     [](Bytes b) {
         return starts(b,
                       "\xFD"
                       "7zXZ\0"sv);
     }},
    {"pdf", "application/pdf", [](Bytes b) { return starts(b, "%PDF"); }},
    {"swf", "application/x-shockwave-flash",
     [](Bytes b) {
         return starts_any(b, {"CWS", "FWS", "ZWS"});
     }},
    {"rtf", "application/rtf", [](Bytes b) { return starts(b, "{\\rtf"); }},
    {"eot", "application/octet-stream",
     [](Bytes b) {
         return at(b, 34, "LP") && (at(b, 8, "\0\0\x01"sv) || at(b, 8, "\x01\0\x02"sv) || at(b, 8, "\x02\0\x02"sv));
     }},
    {"ps", "application/postscript", [](Bytes b) { return starts(b, "%!"); }},
    {"sqlite", "application/vnd.sqlite3", [](Bytes b) { return starts(b, "SQLite format 3\0"sv); }},
    {"nes", "application/x-nintendo-nes-rom", [](Bytes b) { return starts(b, "NES\x1A"sv); }},
    {"crx", "application/x-google-chrome-extension", [](Bytes b) { return starts(b, "Cr24"); }},
    {"cab", "application/vnd.ms-cab-compressed",
     [](Bytes b) {
         return starts_any(b, {"MSCF", "ISc("});
     }},
    {"deb", "application/vnd.debian.binary-package", [](Bytes b) { return starts(b, "!<arch>\ndebian-binary"); }},
    {"ar", "application/x-unix-archive", [](Bytes b) { return starts(b, "!<arch>"); }},
    {"Z", "application/x-compress",
     [](Bytes b) {
         return starts_any(b, {"\x1F\xA0"sv, "\x1F\x9D"sv});
     }},
    {"lz", "application/x-lzip", [](Bytes b) { return starts(b, "LZIP"); }},
    {"rpm", "application/x-rpm", [](Bytes b) { return starts(b, "\xED\xAB\xEE\xDB"sv); }},
    {"dcm", "application/dicom", [](Bytes b) { return at(b, 128, "DICM"); }},
    {"zst", "application/zstd", [](Bytes b) { return starts(b, "\x28\xB5\x2F\xFD"sv); }},
    {"lz4", "application/x-lz4", [](Bytes b) { return starts(b, "\x04\x22\x4D\x18"sv); }},
    {"msi", "application/x-ole-storage", [](Bytes b) { return starts(b, kOle); }},
    {"cpio", "application/x-cpio",
     [](Bytes b) {
         return starts_any(b, {"\x71\xC7"sv, "\xC7\x71"sv, "070707"sv, "070701"sv, "070702"sv});
     }},
    {"html", "text/html", is_html},
    {"xml", "text/xml", is_xml},
    {"sh", "text/x-shellscript", [](Bytes b) { return b.size() >= 3 && starts(b, "#!"); }},
};
static_assert(std::size(kSignatures) == 96);

struct ExtensionType {
    std::string_view extension;
    std::string_view mime;
};

constexpr ExtensionType kExtensions[] = {
    {"bin", "application/octet-stream"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
};

}  // namespace

std::string_view sniff_mime_type(std::string_view body) {
    for (const Signature& s : kSignatures)
        if (s.matches(body)) return s.mime;
    return {};
}

std::string_view mime_type_by_extension(std::string_view path) {
    size_t dot = path.rfind('.');
    std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
    for (const ExtensionType& e : kExtensions)
        if (e.extension == extension) return e.mime;
    return "text/html";
}

std::string_view asset_mime_type(std::string_view path, std::string_view body) {
    if (!path.ends_with(".svg")) {
        if (auto sniffed = sniff_mime_type(body); !sniffed.empty()) return sniffed;
    }
    return mime_type_by_extension(path);
}

}  // namespace context
