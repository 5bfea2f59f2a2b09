#include "context/asset_server.h"

#include <array>

#include "context/brotli_stream.h"
#include "context/mime_type.h"
#include "context/percent_decode.h"
#include "shell/runtime.h"
#include "support/log.h"

namespace pellory_host {
namespace {

constexpr std::string_view kTarget = "pellory_host";

std::string lookup_key(std::string_view text) {
    if (text.starts_with('/')) return std::string(text);
    return "/" + std::string(text);
}

// The decompressed asset under the key; a stream that does not decode counts as missing.
std::optional<std::string> load(const shell::AssetProvider& assets, const std::string& key) {
    auto stream = assets.stored(key);
    if (!stream) return std::nullopt;
    auto body = context::brotli_decompress(*stream);
    if (!body) support::log::error(kTarget, "Asset `" + context::escape_for_log(key) + "` does not decompress");
    return body;
}

// Visible ASCII, space, tab and bytes from 0x80 up.
bool valid_header_value(std::string_view value) {
    for (char ch : value) {
        auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    }
    return true;
}

bool valid_header_name(std::string_view name) {
    if (name.empty()) return false;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || std::string_view("\"(),/:;<=>?@[\\]{}").find(ch) != std::string_view::npos)
            return false;
    }
    return true;
}

shell::SchemeResponse error_answer(std::string text) {
    return shell::SchemeResponse{
        500,
        {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", std::string(kAssetOrigin)}},
        std::move(text)};
}

}  // namespace

std::string_view asset_request_path(std::string_view uri) {
    std::string_view kept = uri.substr(0, uri.find_first_of("?#"));
    if (!kept.starts_with(kAssetOrigin)) return {};
    return kept.substr(kAssetOrigin.size());
}

std::string normalize_asset_path(std::string_view path) {
    if (path.ends_with('/')) path.remove_suffix(1);
    std::string decoded = context::percent_decode_lossy(path);
    if (decoded.empty()) return "index.html";
    if (decoded.starts_with('/')) decoded.erase(0, 1);
    return decoded;
}

std::optional<ResolvedAsset> resolve_asset(const shell::Context& context, const std::string& path) {
    if (!context.assets) {
        support::log::error(kTarget, "Asset `" + context::escape_for_log(path) + "` not found; no assets are embedded");
        return std::nullopt;
    }
    const shell::AssetProvider& assets = *context.assets;
    // Every fallback key begins with "/", so an unknown path ends at the main page.
    enum class Try { Exact, Html, Folder, Main };
    for (Try attempt : {Try::Exact, Try::Html, Try::Folder, Try::Main}) {
        std::string key;
        const char* suffix = "";
        switch (attempt) {
            case Try::Exact:
                key = lookup_key(path);
                break;
            case Try::Html:
                key = lookup_key(path + ".html"), suffix = ".html";
                break;
            case Try::Folder:
                key = lookup_key(path + "/index.html"), suffix = "/index.html";
                break;
            case Try::Main:
                key = "/index.html";
                break;
        }
        if (attempt != Try::Exact && support::log::enabled(support::log::Level::Debug, kTarget)) {
            const std::string shown = context::escape_for_log(path);
            support::log::debug(kTarget, "Asset `" + shown + "` not found; fallback to " +
                                             (attempt == Try::Main ? std::string("index") : shown) +
                                             (attempt == Try::Main ? ".html" : suffix));
        }
        auto body = load(assets, key);
        if (!body) continue;
        ResolvedAsset out;
        const bool html = key.ends_with(".html");
        out.key = std::move(key);
        out.body = html ? context::utf8_lossy(std::move(*body)) : std::move(*body);
        if (html && context.security.csp) out.csp = *context.security.csp;
        out.mime_type = std::string(context::asset_mime_type(path, out.body));
        return out;
    }
    support::log::error(kTarget, "Asset `" + context::escape_for_log(path) + "` not found");
    return std::nullopt;
}

shell::SchemeResponse answer_asset_request(const shell::Context& context, std::string_view uri) {
    shell::SchemeResponse response;
    response.status = 200;
    if (context.security.headers)
        for (const auto& header : *context.security.headers) response.headers.push_back(header);
    response.headers.emplace_back("Access-Control-Allow-Origin", std::string(kAssetOrigin));

    std::string path = normalize_asset_path(asset_request_path(uri));
    auto asset = resolve_asset(context, path);
    if (!asset) return error_answer("Asset not found");

    response.headers.emplace_back("Content-Type", std::move(asset->mime_type));
    if (asset->csp) response.headers.emplace_back("Content-Security-Policy", std::move(*asset->csp));
    for (const auto& [name, value] : response.headers) {
        if (!valid_header_name(name)) return error_answer("invalid HTTP header name");
        if (!valid_header_value(value)) return error_answer("failed to parse header value");
    }
    response.body = std::move(asset->body);
    return response;
}

void serve_asset_protocol_request(shell::AppHandle app, shell::SchemeRequest request,
                                  shell::SchemeResponder responder) {
    responder.respond(answer_asset_request(app.context(), request.uri));
}

void handle_asset_protocol_request(shell::SchemeContext context, shell::SchemeRequest request,
                                   shell::SchemeResponder responder) {
    shell::async_runtime::spawn(
        [app = context.app, request = std::move(request), responder = std::move(responder)]() mutable {
            serve_asset_protocol_request(std::move(app), std::move(request), std::move(responder));
        });
}

}  // namespace pellory_host
