#pragma once
// What a hub adds to every event it captures: its tags and its latest breadcrumbs.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace pellory_host::sentry {

enum class Level { Debug, Info, Warning, Error, Fatal };
std::string_view level_text(Level level);

struct Breadcrumb {
    std::chrono::system_clock::time_point time;
    Level level;
    std::string message;
    std::string category;
    nlohmann::json data;  // object
};

// A plain value: a thread's hub starts from a copy of the process-wide scope.
class Scope {
public:
    void set_tag(std::string_view key, std::string_view value);
    // Keeps the newest `limit` breadcrumbs.
    void add_breadcrumb(Breadcrumb breadcrumb, std::size_t limit);
    // Puts the tags and the breadcrumbs into `event`.
    void apply_to(nlohmann::json& event) const;

private:
    std::map<std::string, std::string> tags_;
    std::deque<Breadcrumb> breadcrumbs_;
};

}  // namespace pellory_host::sentry
