/*
 * Samples the process's memory on a schedule and sends the figures as histograms, with a second
 * task watching the first. Set-up builds a sink, a start time and a token, then spawns both tasks;
 * a oneshot channel carries the sampling task's end to the supervisor. The token serves both: it
 * ends the sampling loop, and it tells the supervisor that a return was asked for. Due offsets and
 * uptimes are whole seconds counted from the start time.
 */
#include "app/monitoring/process_metrics.h"

#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "app/monitoring/default_monitoring_subtle.h"
#include "app/monitoring/process_metrics_schedule.h"
#include "native/process_memory.h"
#include "support/channels.h"
#include "support/log.h"
#include "support/spawn_task.h"

namespace pellory_host::monitoring {
namespace {

constexpr std::string_view kTarget = "pellory_host::monitoring";

std::string metric(std::string_view name) { return std::string(support::kMetricPrefix) + std::string(name); }

// A time before the start counts as 0; cast to unsigned, a negative difference would become a huge
// uptime. Fractions are cut off, so 59.9 s gives 59.
std::uint64_t elapsed_secs(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now) {
    if (now < start) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - start).count());
}

nlohmann::json optional_debug(const std::optional<std::uint32_t>& value) {
    return value ? "Some(" + std::to_string(*value) + ")" : std::string("None");
}

asio::awaitable<void> wait_or_cancelled(std::chrono::seconds duration, const CancellationToken& token) {
    auto executor = co_await asio::this_coro::executor;
    auto timer = std::make_shared<asio::steady_timer>(executor, duration);
    // The timer's cancel is posted to the executor, not run inside the cancelling call. The
    // callback shares ownership of the timer, so one that runs after this wait has ended still
    // finds it alive.
    auto registration = token.on_cancel([timer, executor] { asio::post(executor, [timer] { timer->cancel(); }); });
    std::error_code ignored;
    // Cancelling the timer completes the wait with an error. It is redirected into `ignored`,
    // since as an exception it would escape the sampling task; the caller checks the token
    // instead.
    co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
}

void report_failure(const SinkFactory& make_sink, std::string_view reason) {
    auto sink = make_sink();
    sink->increment_counter(metric("process_metrics_monitoring_failure"), {{"reason", std::string(reason)}}, 1.0);
}

// The sampling task's end as its supervisor learns it: a value when it returned; nothing when it
// was dropped before it finished (aborted). A failure inside it never gets here: it is a fatal
// error of the task, as it is of every task.
struct Returned {};

asio::awaitable<void> run_to_its_end(asio::awaitable<void> task, support::channel::OneshotSender<Returned> returned) {
    // The send below is reached only when the task returns. If this frame is destroyed earlier,
    // the sender goes with it unsent and the supervisor receives nothing.
    co_await std::move(task);
    (void)std::move(returned).send(Returned{});
}

asio::awaitable<void> supervise(support::channel::Receiver<Returned> ended, CancellationToken token,
                                SinkFactory make_sink) {
    const std::optional<Returned> returned = co_await ended.recv();
    // An aborted task is reported even when the token is cancelled; a normal return is reported
    // only without cancellation.
    if (!returned) {
        support::log::error(kTarget, "Process metrics monitoring panicked",
                            {{"panic", "the task was aborted before it finished"}});
        report_failure(make_sink, "panic");
    } else if (!token.is_cancelled()) {
        support::log::error(kTarget, "Process metrics monitoring exited unexpectedly without cancellation");
        report_failure(make_sink, "unexpected_exit");
    }
}

}  // namespace

std::optional<ProcessMemoryInfo> get_memory_info() {
    std::uint64_t record[3] = {0, 0, 0};
    if (get_process_memory_info(record) != 0) {
        support::log::error(kTarget, "Failed to get memory info");
        return std::nullopt;
    }
    return ProcessMemoryInfo{record[0], record[1], record[2], std::nullopt, std::nullopt};
}

SamplingEnvironment live_sampling_environment() {
    return {[] { return std::chrono::steady_clock::now(); }, wait_or_cancelled, get_memory_info};
}

asio::awaitable<void> start_process_metrics_monitoring(std::unique_ptr<MonitoringSubtle> sink,
                                                       std::chrono::steady_clock::time_point start,
                                                       CancellationToken token, SamplingEnvironment environment) {
    // An offset from `start`, not from the last report, so delays do not add up. Offsets already
    // passed are not skipped: with due 120 and elapsed 400, the samples for 120 to 360 follow one
    // another without waiting, then due 420 waits 20 s.
    std::uint64_t due = 0;
    for (;;) {
        auto elapsed = elapsed_secs(start, environment.now());
        if (due > elapsed) {
            co_await environment.wait(std::chrono::seconds(due - elapsed), token);
            // A cancelled wait ends early, so this check comes before sampling and no extra report
            // is sent on the way out.
            if (token.is_cancelled()) {
                support::log::info(kTarget, "Process metrics monitoring cancelled");
                co_return;
            }
        }
        // A failed read only loses this offset's report; the loop goes on to the next one.
        if (auto info = environment.read_memory()) {
            // The clock is read again because `elapsed` dates from before the wait: for due 120 it
            // may be 60, bucket "0-1m", while the sample belongs to "1m-10m".
            std::string bucket(uptime_bucket(elapsed_secs(start, environment.now())));
            Tags tags{{"uptime_bucket", bucket}};
            sink->record_histogram(metric("process_working_set_bytes"), tags,
                                   static_cast<double>(info->working_set_bytes));
            sink->record_histogram(metric("process_peak_working_set_bytes"), tags,
                                   static_cast<double>(info->peak_working_set_bytes));
            sink->record_histogram(metric("process_private_bytes"), tags, static_cast<double>(info->private_bytes));
            if (info->page_fault_count)
                sink->record_histogram(metric("process_page_faults"), tags,
                                       static_cast<double>(*info->page_fault_count));
            if (info->handle_count)
                sink->record_histogram(metric("process_handle_count"), tags, static_cast<double>(*info->handle_count));
            support::log::info(kTarget, "Process metrics reported",
                               {{"uptime_bucket", bucket},
                                {"working_set_bytes", info->working_set_bytes},
                                {"peak_working_set_bytes", info->peak_working_set_bytes},
                                {"private_bytes", info->private_bytes},
                                {"page_fault_count", optional_debug(info->page_fault_count)},
                                {"handle_count", optional_debug(info->handle_count)}});
        }
        // Catches a cancel that came during sampling, and is the only check on a pass that did not
        // wait.
        if (token.is_cancelled()) {
            support::log::info(kTarget, "Process metrics monitoring cancelled");
            co_return;
        }
        due = next_due_offset(due);
    }
}

void process_metrics_supervisor(asio::any_io_executor executor, asio::awaitable<void> task, CancellationToken token,
                                SinkFactory make_sink) {
    auto [returned, ended] = support::channel::oneshot<Returned>();
    support::spawn_task(executor, "process metrics monitoring", run_to_its_end(std::move(task), std::move(returned)));
    support::spawn_task(executor, "process metrics supervisor",
                        supervise(std::move(ended), std::move(token), std::move(make_sink)));
}

CancellationToken monitoring_plugin_setup(asio::any_io_executor executor) {
    auto sink = std::make_unique<DefaultMonitoringSubtle>(DefaultMonitoringSubtle::make_default(executor));
    auto start = std::chrono::steady_clock::now();
    CancellationToken token;
    // The coroutine does not run until it is spawned, but `start` is already fixed, so offsets
    // count from set-up.
    auto task = start_process_metrics_monitoring(std::move(sink), start, token, live_sampling_environment());
    // The first sink is owned by the sampling task, so the supervisor makes a fresh one when it
    // has an end to report.
    process_metrics_supervisor(executor, std::move(task), token, [executor] {
        return std::make_unique<DefaultMonitoringSubtle>(DefaultMonitoringSubtle::make_default(executor));
    });
    return token;
}

// Null means there is no token to cancel, and nothing is logged. This does not wait for the
// sampling task to end.
void monitoring_plugin_drop(const CancellationToken* managed) {
    if (!managed) return;
    support::log::info(kTarget, "Cancelling process metrics monitoring on app shutdown");
    managed->cancel();
}

}  // namespace pellory_host::monitoring
