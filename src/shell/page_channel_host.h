#pragma once
// Pages on the page channel: each webview connects to the Unix socket path and plays its page
// over JSON lines (page_link.h).

#include <memory>
#include <string>

#include "shell/page_endpoint.h"

namespace shell {

std::shared_ptr<PageHost> page_channel_host(std::string path);

}  // namespace shell
