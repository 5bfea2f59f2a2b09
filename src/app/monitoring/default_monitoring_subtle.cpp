/*
 * Collects counters and histogram samples in memory and posts them together after a quiet period,
 * while remote log records are posted at once. Recording puts the data into a store and then
 * restarts the timer; when the timer fires, send_metrics empties both stores into one request.
 * Counters, histograms and the timer have a mutex each, and no two of them are held together. The
 * state is shared with the waiting timer handler, so it outlives the sink until the flush is done.
 */
#include "app/monitoring/default_monitoring_subtle.h"

#include <algorithm>
#include <asio/steady_timer.hpp>
#include <map>
#include <mutex>

#include "app/monitoring/metrics_failure_log.h"
#include "support/json_write.h"
#include "support/log.h"

namespace pellory_host::monitoring {
namespace {

constexpr std::string_view kTarget = "pellory_host::monitoring";

using CounterKey = std::pair<std::string, std::vector<MetricLabel>>;

// One scheduled flush. It may be cancelled only while it waits out its delay; once it has
// taken the stores it always finishes its request, so a later record never loses earlier ones.
struct FlushTask {
    explicit FlushTask(const asio::any_io_executor& ex) : timer(ex) {}
    asio::steady_timer timer;
    // Both flags are read and written under Shared's debounce_mutex.
    bool cancelled = false;
    bool sending = false;
};

bool is_success(long status) { return status >= 200 && status <= 299; }

}  // namespace

// Must be owned by a shared_ptr, because restart_flush calls shared_from_this. A sink that has
// been moved from no longer has one and must not record.
struct DefaultMonitoringSubtle::Shared : std::enable_shared_from_this<Shared> {
    asio::any_io_executor executor;
    TelemetryEndpoints endpoints;
    http::Client client;

    std::mutex metrics_mutex;
    std::map<CounterKey, MetricPayload> pending_metrics;

    std::mutex histograms_mutex;
    std::vector<MetricPayload> pending_histograms;

    std::mutex debounce_mutex;
    std::shared_ptr<FlushTask> scheduled;

    // Each record pushes the flush back by the full delay: with records at 0, 600 and 1200 ms and
    // a delay of 1000 ms, the one flush starts at about 2200 ms.
    void restart_flush() {
        std::lock_guard lock(debounce_mutex);
        if (scheduled && !scheduled->sending) {
            scheduled->cancelled = true;
            scheduled->timer.cancel();
        }
        auto task = std::make_shared<FlushTask>(executor);
        task->timer.expires_after(kFlushDelay);
        task->timer.async_wait([self = shared_from_this(), task](std::error_code) {
            {
                std::lock_guard lock(self->debounce_mutex);
                // The flag decides, not the error code: cancelling a timer does not recall a
                // handler that is already queued, and that handler arrives without an error.
                if (task->cancelled) return;
                // From here on restart_flush leaves this task alone and only schedules a new one
                // beside it.
                task->sending = true;
            }
            self->send_metrics();
        });
        scheduled = std::move(task);
    }

    void send_metrics() {
        std::vector<MetricPayload> records;
        {
            std::lock_guard lock(metrics_mutex);
            // Moving out and clearing happen under one lock, so a concurrent increment is either
            // part of this sum or starts a new entry for the next flush.
            for (auto& [key, payload] : pending_metrics) records.push_back(std::move(payload));
            pending_metrics.clear();
        }
        std::stable_sort(records.begin(), records.end(),
                         [](const MetricPayload& a, const MetricPayload& b) { return a.name < b.name; });
        {
            // Samples are appended after the sort, so they follow the counters and keep the order
            // in which they were recorded.
            std::lock_guard lock(histograms_mutex);
            for (auto& sample : pending_histograms) records.push_back(std::move(sample));
            pending_histograms.clear();
        }
        // Nothing may be left when an earlier flush took a record just before that record
        // restarted the timer. Without a metrics endpoint the records taken are dropped, which
        // keeps the stores from growing.
        if (records.empty() || endpoints.metrics.empty()) return;

        nlohmann::ordered_json body = nlohmann::ordered_json::array();
        for (const auto& record : records) body.push_back(to_json(record));
        // A label may hold what a client wrote, as the page read it: it is written well-formed.
        http::Request request{
            endpoints.metrics, {{"Content-Type", "application/json"}}, support::json_write::dump_well_formed(body)};
        // The completion captures nothing, so it does not depend on the sink being alive. A failed
        // post is only logged; its records do not go back into the stores.
        client.post(std::move(request), [](http::Outcome outcome) {
            if (auto* status = std::get_if<long>(&outcome)) {
                if (!is_success(*status)) log_metrics_failure(*status, std::nullopt);
            } else {
                log_metrics_failure(std::nullopt, http::debug_text(std::get<http::TransportError>(outcome)));
            }
        });
    }
};

std::vector<MetricLabel> record_labels(const Tags& tags) {
    std::vector<MetricLabel> labels;
    labels.reserve(tags.size() + 4);
    // A tag with the same key as a default label is not replaced: both labels appear.
    for (const auto& [key, value] : tags) labels.push_back({key, value});
    labels.push_back({"OS", std::string(kOs)});
    labels.push_back({"platform", std::string(kPlatform)});
    labels.push_back({std::string(kBuildVersionKey), std::string(kBuildVersion)});
    labels.push_back({"environment", std::string(kEnvironment)});
    return labels;
}

DefaultMonitoringSubtle DefaultMonitoringSubtle::make_default(asio::any_io_executor executor) {
    return DefaultMonitoringSubtle(std::move(executor), telemetry_endpoints());
}

DefaultMonitoringSubtle::DefaultMonitoringSubtle(asio::any_io_executor executor, TelemetryEndpoints endpoints,
                                                 http::Client client)
    : shared_(std::make_shared<Shared>()) {
    shared_->executor = std::move(executor);
    shared_->endpoints = std::move(endpoints);
    shared_->client = std::move(client);
}

void DefaultMonitoringSubtle::increment_counter(std::string name, Tags tags, double value) {
    {
        std::lock_guard lock(shared_->metrics_mutex);
        auto labels = record_labels(tags);
        auto sorted = labels;
        // Sorting only the key's copy makes the same tags in another order count as one counter,
        // while the payload keeps the label order of its first record.
        std::sort(sorted.begin(), sorted.end());
        CounterKey key{name, std::move(sorted)};
        auto it = shared_->pending_metrics.find(key);
        if (it != shared_->pending_metrics.end()) {
            it->second.value += value;
        } else {
            // Adding to 0.0 turns a first value of -0.0 into 0.0 and leaves other values as they
            // are.
            shared_->pending_metrics.emplace(
                std::move(key), MetricPayload{std::move(name), "counter", 0.0 + value, std::move(labels), "1m"});
        }
    }
    // The record must be stored before the timer restarts; otherwise a flush could run without it
    // and leave it waiting for the next record.
    shared_->restart_flush();
}

void DefaultMonitoringSubtle::record_histogram(std::string name, Tags tags, double value) {
    {
        std::lock_guard lock(shared_->histograms_mutex);
        shared_->pending_histograms.push_back(
            MetricPayload{std::move(name), "histogram_strikes_back", value, record_labels(tags), "1m"});
    }
    shared_->restart_flush();
}

void DefaultMonitoringSubtle::log_remote(LogPayload payload) {
    const auto& url = shared_->endpoints.log;
    // Without a log endpoint the payload is dropped before any JSON is built.
    if (url.empty()) return;
    http::Request request{
        url, {{"Content-Type", "application/json"}}, support::json_write::dump_well_formed(to_json(payload))};
    shared_->client.post(std::move(request), [](http::Outcome outcome) {
        if (auto* status = std::get_if<long>(&outcome)) {
            if (!is_success(*status))
                support::log::error(kTarget, "Failed to send log.", {{"http.status_code", *status}});
        } else {
            support::log::error(kTarget, "Failed to send log.",
                                {{"err", http::debug_text(std::get<http::TransportError>(outcome))}});
        }
    });
}

}  // namespace pellory_host::monitoring
