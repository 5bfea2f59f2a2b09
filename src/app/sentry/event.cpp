#include "app/sentry/event.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

#include "support/json_write.h"

namespace pellory_host::sentry {
namespace {

std::string hex_address(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
    return buf;
}

std::string demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !out) return name;
    std::string text(out);
    std::free(out);
    return text;
}

std::string rfc3339_now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace

std::string new_event_id() {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    std::uint64_t hi = rng(), lo = rng();
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant
    char buf[33];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(hi),
                  static_cast<unsigned long long>(lo));
    return buf;
}

double unix_timestamp(std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

const std::string& server_name() {
    static const std::string name = [] {
        char buf[256] = {};
        if (gethostname(buf, sizeof buf - 1) != 0) return std::string();
        return std::string(buf);
    }();
    return name;
}

const nlohmann::json& default_contexts() {
    static const nlohmann::json contexts = [] {
        nlohmann::json c = nlohmann::json::object();
        utsname u{};
        if (uname(&u) == 0) {
            c["os"] = {{"name", u.sysname}, {"version", u.release}, {"kernel_version", u.version}};
            c["device"] = {{"arch", u.machine}};
        }
        c["runtime"] = {{"name", "c++"}, {"version", std::to_string(__cplusplus)}};
        return c;
    }();
    return contexts;
}

nlohmann::json current_stacktrace(int skip) {
    void* addresses[128];
    int count = backtrace(addresses, 128);
    nlohmann::json frames = nlohmann::json::array();
    for (int i = count - 1; i >= skip; --i) {
        nlohmann::json frame = {{"instruction_addr", hex_address(addresses[i])}};
        Dl_info info{};
        if (dladdr(addresses[i], &info) != 0) {
            if (info.dli_sname) frame["function"] = demangle(info.dli_sname);
            if (info.dli_fname) frame["package"] = info.dli_fname;
        }
        frames.push_back(std::move(frame));
    }
    return {{"frames", std::move(frames)}};
}

std::string event_envelope(const nlohmann::json& event) {
    // Records' messages and fields may hold what a client or a page wrote: written well-formed.
    std::string payload = support::json_write::dump_well_formed(event);
    nlohmann::json header = {{"event_id", event.value("event_id", "")}, {"sent_at", rfc3339_now()}};
    nlohmann::json item = {{"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}};
    return header.dump() + "\n" + item.dump() + "\n" + payload + "\n";
}

}  // namespace pellory_host::sentry
