#pragma once
// The structured logging facility: records with a target, a level, a message and fields,
// nested spans, one process-wide filter and a list of layers that receive every record the
// filter lets through. A record's target is the module path of the code that writes it; its
// source location is where it was written, taken at the call.

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace support::log {

enum class Level : int { Trace = 0, Debug = 1, Info = 2, Warn = 3, Error = 4 };

// "TRACE", "DEBUG", "INFO", "WARN", "ERROR".
std::string_view level_name(Level level);

using Fields = std::vector<std::pair<std::string, nlohmann::json>>;

struct SpanData {
    std::string target;
    std::string name;
    Fields fields;
};
using SpanStack = std::vector<std::shared_ptr<const SpanData>>;  // outermost first

struct Record {
    Level level;
    std::string target;
    std::string message;
    Fields fields;
    SpanStack spans;
    std::chrono::system_clock::time_point time;
    std::source_location location;
};

class Layer {
public:
    virtual ~Layer() = default;
    // A layer may see fewer records than the filter lets through.
    virtual bool enabled(Level level, std::string_view target) const { return true; }
    virtual void on_record(const Record& record) = 0;
};

// Decides whether a record of this level and target is written at all.
using Filter = std::function<bool(Level, std::string_view target)>;

// Installs the filter and the layers; done once at start-up, but safe at any time.
void install(Filter filter, std::vector<std::shared_ptr<Layer>> layers);
// Removes every layer (records go nowhere).
void reset();

bool enabled(Level level, std::string_view target);
using Location = std::source_location;

void write(Level level, std::string_view target, std::string message, Fields fields = {},
           Location location = Location::current());

inline void trace(std::string_view t, std::string m, Fields f = {}, Location l = Location::current()) {
    write(Level::Trace, t, std::move(m), std::move(f), l);
}
inline void debug(std::string_view t, std::string m, Fields f = {}, Location l = Location::current()) {
    write(Level::Debug, t, std::move(m), std::move(f), l);
}
inline void info(std::string_view t, std::string m, Fields f = {}, Location l = Location::current()) {
    write(Level::Info, t, std::move(m), std::move(f), l);
}
inline void warn(std::string_view t, std::string m, Fields f = {}, Location l = Location::current()) {
    write(Level::Warn, t, std::move(m), std::move(f), l);
}
inline void error(std::string_view t, std::string m, Fields f = {}, Location l = Location::current()) {
    write(Level::Error, t, std::move(m), std::move(f), l);
}

// The spans entered on this thread.
const SpanStack& current_spans();

// A span: entered on construction on the constructing thread, left on destruction.
// For code that moves between threads (coroutines), keep the span's data and re-enter it
// with Span::Enter after each resumption.
class Span {
public:
    Span(std::string_view target, std::string name, Fields fields = {});
    ~Span();
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

    std::shared_ptr<const SpanData> data() const { return data_; }

    class Enter {
    public:
        explicit Enter(std::shared_ptr<const SpanData> data);
        ~Enter();
        Enter(const Enter&) = delete;
        Enter& operator=(const Enter&) = delete;
    };

private:
    std::shared_ptr<const SpanData> data_;
};

}  // namespace support::log
