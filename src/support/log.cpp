#include "support/log.h"

#include <algorithm>
#include <mutex>

namespace support::log {
namespace {

struct Dispatch {
    Filter filter;
    std::vector<std::shared_ptr<Layer>> layers;
};

std::mutex g_mutex;
std::shared_ptr<const Dispatch> g_dispatch = std::make_shared<Dispatch>();

std::shared_ptr<const Dispatch> dispatch() {
    std::lock_guard lock(g_mutex);
    return g_dispatch;
}

thread_local SpanStack t_spans;

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Trace:
            return "TRACE";
        case Level::Debug:
            return "DEBUG";
        case Level::Info:
            return "INFO";
        case Level::Warn:
            return "WARN";
        case Level::Error:
            return "ERROR";
    }
    return "INFO";
}

void install(Filter filter, std::vector<std::shared_ptr<Layer>> layers) {
    auto next = std::make_shared<Dispatch>(Dispatch{std::move(filter), std::move(layers)});
    std::lock_guard lock(g_mutex);
    g_dispatch = std::move(next);
}

void reset() { install(nullptr, {}); }

bool enabled(Level level, std::string_view target) {
    auto d = dispatch();
    if (d->layers.empty()) return false;
    if (d->filter && !d->filter(level, target)) return false;
    return std::any_of(d->layers.begin(), d->layers.end(),
                       [&](const auto& layer) { return layer->enabled(level, target); });
}

void write(Level level, std::string_view target, std::string message, Fields fields, Location location) {
    auto d = dispatch();
    if (d->layers.empty()) return;
    if (d->filter && !d->filter(level, target)) return;
    Record record{.level = level,
                  .target = std::string(target),
                  .message = std::move(message),
                  .fields = std::move(fields),
                  .spans = t_spans,
                  .time = std::chrono::system_clock::now(),
                  .location = location};
    for (const auto& layer : d->layers) {
        if (layer->enabled(level, target)) layer->on_record(record);
    }
}

const SpanStack& current_spans() { return t_spans; }

Span::Span(std::string_view target, std::string name, Fields fields)
    : data_(std::make_shared<SpanData>(SpanData{std::string(target), std::move(name), std::move(fields)})) {
    t_spans.push_back(data_);
}

Span::~Span() {
    auto it = std::find(t_spans.rbegin(), t_spans.rend(), data_);
    if (it != t_spans.rend()) t_spans.erase(std::next(it).base());
}

Span::Enter::Enter(std::shared_ptr<const SpanData> data) { t_spans.push_back(std::move(data)); }

Span::Enter::~Enter() {
    if (!t_spans.empty()) t_spans.pop_back();
}

}  // namespace support::log
