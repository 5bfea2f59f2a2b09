#pragma once
// What the crash-reporting client sent, as a test's endpoint received it: the event of an
// envelope, checked against the envelope's own headers, and the messages of its breadcrumbs.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "testing/http_server.h"

namespace testing_support {

// The event of an envelope that holds one: the envelope header names the event's id and the
// item header gives its type and length.
inline nlohmann::json event_of(const HttpRequest& request) {
    using Json = nlohmann::json;
    std::istringstream lines(request.body);
    std::string header, item, payload;
    std::getline(lines, header);
    std::getline(lines, item);
    std::getline(lines, payload);
    EXPECT_EQ(Json::parse(item)["type"], "event");
    EXPECT_EQ(Json::parse(item)["length"], payload.size());
    auto event = Json::parse(payload);
    EXPECT_EQ(Json::parse(header)["event_id"], event["event_id"]);
    return event;
}

// The messages of the event's breadcrumbs, oldest first.
inline std::vector<std::string> crumb_messages(const nlohmann::json& event) {
    std::vector<std::string> out;
    for (const auto& crumb : event["breadcrumbs"]["values"]) out.push_back(crumb["message"]);
    return out;
}

}  // namespace testing_support
