#pragma once
// Custom URI schemes: a handler per scheme name, called on the main thread with the requesting
// webview's label, the request and a responder that takes the response later.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_handle.h"

namespace shell {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct SchemeRequest {
    std::string method = "GET";
    std::string uri;
    Headers headers;
    std::string body;
};

struct SchemeResponse {
    int status = 200;
    Headers headers;
    std::string body;
};

struct SchemeContext {
    std::string webview_label;
    AppHandle app;
};

class SchemeResponder {
public:
    explicit SchemeResponder(std::function<void(SchemeResponse)> reply) : reply_(std::move(reply)) {}
    void respond(SchemeResponse response) {
        if (auto reply = std::exchange(reply_, nullptr)) reply(std::move(response));
    }

private:
    std::function<void(SchemeResponse)> reply_;
};

using SchemeHandler = std::function<void(SchemeContext, SchemeRequest, SchemeResponder)>;

}  // namespace shell
