#include "platform/macos/window_server/window_server_calls.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/macos/desktop/system_log_control.h"

namespace macos {
namespace {

using internal::WindowServerCall;

constexpr CGSConnectionID kConnection = 0x5d03;

struct Server {
    std::mutex mu;
    std::array<bool, 4> present{true, true, true, true};
    bool tag_reads_fail = false;
    std::map<CGSWindowID, std::uint64_t> tags;
    std::map<std::string, bool> properties;
    std::vector<std::string> calls;
};

Server& server() {
    static auto* s = new Server();
    return *s;
}

bool present(WindowServerCall call) {
    auto& s = server();
    std::lock_guard lock(s.mu);
    return s.present[static_cast<std::size_t>(call)];
}

void record(std::string call) { server().calls.push_back(std::move(call)); }

CGSConnectionID main_connection_id() {
    auto& s = server();
    std::lock_guard lock(s.mu);
    record("CGSMainConnectionID");
    return kConnection;
}

CGError set_connection_property(CGSConnectionID cid, CGSConnectionID target, const char* key, bool value) {
    auto& s = server();
    std::lock_guard lock(s.mu);
    record("CGSSetConnectionProperty " + std::to_string(cid) + " " + std::to_string(target) + " " + key + " " +
           (value ? "true" : "false"));
    if (cid != kConnection || !key) return kCGErrorFailure;
    s.properties[key] = value;
    return kCGErrorSuccess;
}

CGError get_window_tags(CGSConnectionID cid, CGSWindowID window, std::uint64_t* tags, int width) {
    auto& s = server();
    std::lock_guard lock(s.mu);
    record("CGSGetWindowTags " + std::to_string(window) + " " + std::to_string(width));
    if (cid != kConnection || !tags || width != 64 || s.tag_reads_fail) return kCGErrorFailure;
    *tags = s.tags[window];
    return kCGErrorSuccess;
}

CGError set_window_tags(CGSConnectionID cid, CGSWindowID window, std::uint64_t* tags, int width) {
    auto& s = server();
    std::lock_guard lock(s.mu);
    record("CGSSetWindowTags " + std::to_string(window) + " " + std::to_string(tags ? *tags : 0) + " " +
           std::to_string(width));
    if (cid != kConnection || !tags || width != 64) return kCGErrorFailure;
    s.tags[window] = *tags;
    return kCGErrorSuccess;
}

}  // namespace

CGSMainConnectionIDFn weak_CGSMainConnectionID() {
    return present(WindowServerCall::MainConnectionID) ? &main_connection_id : nullptr;
}
CGSSetConnectionPropertyFn weak_CGSSetConnectionProperty() {
    return present(WindowServerCall::SetConnectionProperty) ? &set_connection_property : nullptr;
}
CGSGetWindowTagsFn weak_CGSGetWindowTags() {
    return present(WindowServerCall::GetWindowTags) ? &get_window_tags : nullptr;
}
CGSSetWindowTagsFn weak_CGSSetWindowTags() {
    return present(WindowServerCall::SetWindowTags) ? &set_window_tags : nullptr;
}

namespace internal {

void set_window_server_call_present(WindowServerCall call, bool is_present) {
    auto& s = server();
    std::lock_guard lock(s.mu);
    s.present[static_cast<std::size_t>(call)] = is_present;
}

void set_window_tags_read_fails(bool fails) {
    auto& s = server();
    std::lock_guard lock(s.mu);
    s.tag_reads_fail = fails;
}

std::uint64_t window_tags(std::int32_t window_number) {
    auto& s = server();
    std::lock_guard lock(s.mu);
    auto it = s.tags.find(window_number);
    return it == s.tags.end() ? 0 : it->second;
}

std::vector<std::string> take_window_server_calls() {
    auto& s = server();
    std::lock_guard lock(s.mu);
    return std::exchange(s.calls, {});
}

void reset_window_server() {
    auto& s = server();
    std::lock_guard lock(s.mu);
    s.present = {true, true, true, true};
    s.tag_reads_fail = false;
    s.tags.clear();
    s.properties.clear();
    s.calls.clear();
}

}  // namespace internal

}  // namespace macos
