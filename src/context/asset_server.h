#pragma once
// The server of the custom scheme: every request is answered from the embedded asset table
// with the decompressed asset, its content type and the allow-origin header, or with a 500
// plain-text error. No state between requests and no cache.

#include <optional>
#include <string>
#include <string_view>

#include "shell/app_handle.h"
#include "shell/context.h"
#include "shell/scheme.h"

namespace pellory_host {

inline constexpr std::string_view kAssetOrigin = "vellorane://localhost";

// Called by the shell on the main thread: starts one serve_asset_protocol_request task on the
// runtime and returns at once. Without a runtime the process stops.
void handle_asset_protocol_request(shell::SchemeContext context, shell::SchemeRequest request,
                                   shell::SchemeResponder responder);

// Builds the one response for the request and hands it to the responder.
void serve_asset_protocol_request(shell::AppHandle app, shell::SchemeRequest request, shell::SchemeResponder responder);

// The pieces, in the order a request meets them.

// The URI's path below the origin, cut at the first "?" or "#"; empty for any other origin.
std::string_view asset_request_path(std::string_view uri);

// Drops one trailing "/", percent-decodes, "index.html" when empty, else drops one leading "/".
std::string normalize_asset_path(std::string_view path);

struct ResolvedAsset {
    std::string key;  // the key that finally hit
    std::string body;
    std::string mime_type;
    std::optional<std::string> csp;
};

// Looks up the normalized path, then path + ".html", path + "/index.html", then "/index.html".
std::optional<ResolvedAsset> resolve_asset(const shell::Context& context, const std::string& path);

shell::SchemeResponse answer_asset_request(const shell::Context& context, std::string_view uri);

}  // namespace pellory_host
