#include <gtest/gtest.h>

#include <asio/async_result.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <stdexcept>

#include "app/monitoring/process_metrics.h"
#include "app/monitoring/process_metrics_schedule.h"
#include "testing/log_capture.h"

namespace pellory_host::monitoring {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(ProcessMetricsSchedule, DueOffsetsAndUptimeBuckets) {
    std::vector<std::uint64_t> dues{0};
    while (dues.back() < 1200) dues.push_back(next_due_offset(dues.back()));
    EXPECT_EQ(dues, (std::vector<std::uint64_t>{0, 30, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600, 900, 1200}));

    struct Row {
        std::uint64_t elapsed;
        std::string_view bucket;
    };
    const Row rows[] = {{0, "0-1m"},       {60, "0-1m"},      {61, "1m-10m"},   {600, "1m-10m"},    {601, "10m-1h"},
                        {3600, "10m-1h"},  {3601, "1h-1d"},   {86400, "1h-1d"}, {86401, "1d-3d"},   {259200, "1d-3d"},
                        {259201, "3d-1w"}, {604800, "3d-1w"}, {604801, "1w+"},  {10'000'000, "1w+"}};
    for (const auto& row : rows) EXPECT_EQ(uptime_bucket(row.elapsed), row.bucket) << row.elapsed;
}

struct Sample {
    std::string name;
    std::string bucket;
    double value;
};

class RecordingSink : public MonitoringSubtle {
public:
    explicit RecordingSink(std::vector<Sample>& out) : out_(out) {}
    // A counter's reason goes where a histogram's bucket goes.
    void increment_counter(std::string name, Tags tags, double value) override {
        out_.push_back({name, tags.at("reason"), value});
    }
    void record_histogram(std::string name, Tags tags, double value) override {
        out_.push_back({name, tags.at("uptime_bucket"), value});
    }
    void log_remote(LogPayload) override {}

private:
    std::vector<Sample>& out_;
};

// A fake clock: waiting moves it on. The memory reader sees the elapsed second of each report.
class SamplingOnFakeClock : public ::testing::Test {
protected:
    void SetUp() override { logs = testing_support::LogCapture::install(); }
    void TearDown() override { support::log::reset(); }

    void run(std::function<std::optional<ProcessMemoryInfo>(std::uint64_t elapsed)> reader) {
        SamplingEnvironment env;
        env.now = [this] { return now; };
        env.wait = [this](std::chrono::seconds d, const CancellationToken& t) -> asio::awaitable<void> {
            waits.push_back(d.count());
            if (!cancel_at_wait) now += d;
            if (cancel_at_wait && waits.size() == *cancel_at_wait) t.cancel();
            co_return;
        };
        env.read_memory = [this, reader] {
            return reader(std::chrono::duration_cast<std::chrono::seconds>(now - start).count());
        };
        asio::io_context context;
        asio::co_spawn(context,
                       start_process_metrics_monitoring(std::make_unique<RecordingSink>(samples), start, token, env),
                       asio::detached);
        context.run_for(5s);
        ASSERT_TRUE(context.stopped()) << "sampling did not end";
    }

    std::vector<std::string> buckets_of(std::string_view histogram) {
        std::vector<std::string> out;
        for (const auto& s : samples)
            if (s.name == histogram) out.push_back(s.bucket);
        return out;
    }

    Clock::time_point start = Clock::time_point() + 1000s;
    Clock::time_point now = start;
    CancellationToken token;
    std::optional<size_t> cancel_at_wait;
    std::vector<Sample> samples;
    std::vector<long> waits;
    std::shared_ptr<testing_support::LogCapture> logs;
};

ProcessMemoryInfo figures() { return {100, 200, 50, std::nullopt, std::nullopt}; }

TEST_F(SamplingOnFakeClock, ReportsOnScheduleWithTheirBucketsUntilCancelledDuringAReport) {
    run([this](std::uint64_t elapsed) -> std::optional<ProcessMemoryInfo> {
        if (elapsed == 30) return std::nullopt;  // one failed reading: no histograms for that slot
        if (elapsed == 3900) token.cancel();     // the report in progress still finishes
        return figures();
    });
    std::vector<std::string> expected{"0-1m", "0-1m"};                    // 0, 60
    for (int t = 120; t <= 600; t += 60) expected.push_back("1m-10m");    // 120 .. 600
    for (int t = 900; t <= 3600; t += 300) expected.push_back("10m-1h");  // 900 .. 3600
    expected.push_back("1h-1d");                                          // 3900
    EXPECT_EQ(buckets_of("pellory_shell_process_working_set_bytes"), expected);
    EXPECT_EQ(buckets_of("pellory_shell_process_private_bytes").size(), expected.size());

    // Three histograms per report, in order, and never the two absent counts.
    ASSERT_EQ(samples.size(), expected.size() * 3);
    EXPECT_EQ(samples[0].name, "pellory_shell_process_working_set_bytes");
    EXPECT_EQ(samples[0].value, 100.0);
    EXPECT_EQ(samples[1].name, "pellory_shell_process_peak_working_set_bytes");
    EXPECT_EQ(samples[1].value, 200.0);
    EXPECT_EQ(samples[2].name, "pellory_shell_process_private_bytes");
    EXPECT_EQ(samples[2].value, 50.0);

    EXPECT_EQ(logs->with_message("Failed to get memory info").size(), 0u);  // the fake reader does not log
    EXPECT_EQ(logs->with_message("Process metrics reported").size(), expected.size());
    EXPECT_EQ(logs->with_message("Process metrics monitoring cancelled").size(), 1u);
    EXPECT_EQ(waits.front(), 30);
}

TEST_F(SamplingOnFakeClock, SlowReadingMakesOverdueReportsWithoutWaiting) {
    run([this](std::uint64_t elapsed) -> std::optional<ProcessMemoryInfo> {
        if (elapsed == 0) now += 130s;  // the first reading takes 130 s
        if (elapsed >= 180) token.cancel();
        return figures();
    });
    // 0 (read at 130 s), then 30, 60, 120 overdue at once, then a wait of 50 s for 180.
    EXPECT_EQ(buckets_of("pellory_shell_process_working_set_bytes"),
              (std::vector<std::string>{"1m-10m", "1m-10m", "1m-10m", "1m-10m", "1m-10m"}));
    EXPECT_EQ(waits, (std::vector<long>{50}));
}

TEST_F(SamplingOnFakeClock, CancellationDuringAWaitEndsAtOnce) {
    cancel_at_wait = 1;
    run([](std::uint64_t) { return figures(); });
    EXPECT_EQ(buckets_of("pellory_shell_process_working_set_bytes"), (std::vector<std::string>{"0-1m"}));
    EXPECT_EQ(logs->with_message("Process metrics monitoring cancelled").size(), 1u);
}

// A task parked on an operation whose completion the test holds: dropping the held completion
// drops the task unfinished, as a runtime that aborts a task does.
class HeldCompletion {
public:
    asio::awaitable<void> park() {
        co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
            [this](auto handler) { held_ = std::make_unique<Holding<decltype(handler)>>(std::move(handler)); },
            asio::use_awaitable);
    }
    bool parked() const { return held_ != nullptr; }
    void drop() { held_.reset(); }

private:
    struct Held {
        virtual ~Held() = default;
    };
    template <class Handler>
    struct Holding : Held {
        explicit Holding(Handler h) : handler(std::move(h)) {}
        Handler handler;
    };
    std::unique_ptr<Held> held_;
};

TEST(ProcessMetricsSupervisor, ReportsAnAbortedTaskAndAReturnWithoutCancellationOnly) {
    struct Case {
        const char* name;
        bool cancelled;
        bool aborted;  // the task is dropped while parked instead of returning
        const char* report;
        const char* reason;
    };
    const Case cases[] = {
        {"returns after cancellation", true, false, nullptr, nullptr},
        {"returns without cancellation", false, false,
         "Process metrics monitoring exited unexpectedly without cancellation", "unexpected_exit"},
        {"aborted", false, true, "Process metrics monitoring panicked", "panic"},
        {"aborted after cancellation", true, true, "Process metrics monitoring panicked", "panic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto logs = testing_support::LogCapture::install();
        asio::io_context context;
        std::vector<Sample> counters;
        auto make_sink = [&] { return std::make_unique<RecordingSink>(counters); };
        CancellationToken token;
        if (c.cancelled) token.cancel();
        HeldCompletion held;
        auto task = [](HeldCompletion& held, bool aborted) -> asio::awaitable<void> {
            if (aborted) co_await held.park();
        };
        process_metrics_supervisor(context.get_executor(), task(held, c.aborted), token, make_sink);
        if (c.aborted) {
            while (!held.parked() && context.run_one()) {}
            ASSERT_TRUE(held.parked());
            context.poll();
            EXPECT_TRUE(counters.empty()) << "a report while the task still runs";
            held.drop();
        }
        context.run_for(5s);
        ASSERT_TRUE(context.stopped()) << "the supervisor did not end";

        std::vector<std::string> errors;
        for (const auto& record : logs->records())
            if (record.level == support::log::Level::Error) errors.push_back(record.message);
        if (!c.report) {
            EXPECT_TRUE(errors.empty());
            EXPECT_TRUE(counters.empty());
            continue;
        }
        EXPECT_EQ(errors, std::vector<std::string>{c.report});
        ASSERT_EQ(counters.size(), 1u);
        EXPECT_EQ(counters[0].name, "pellory_shell_process_metrics_monitoring_failure");
        EXPECT_EQ(counters[0].bucket, c.reason);
        EXPECT_EQ(counters[0].value, 1.0);
    }
    support::log::reset();
}

TEST(ProcessMetricsSupervisor, AFailureInsideTheSamplingTaskEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            asio::io_context context;
            std::vector<Sample> counters;
            auto throws = []() -> asio::awaitable<void> {
                throw std::runtime_error("boom");
                co_return;
            };
            process_metrics_supervisor(context.get_executor(), throws(), CancellationToken(),
                                       [&] { return std::make_unique<RecordingSink>(counters); });
            context.run();
        },
        "task 'process metrics monitoring' failed: boom");
}

TEST(ProcessMetricsLive, FirstReportComesRightAfterSetUpAndDropCancels) {
    auto logs = testing_support::LogCapture::install();
    ::unsetenv("PELLORY_TELEMETRY_METRICS_URL");
    asio::io_context context;
    auto token = monitoring_plugin_setup(context.get_executor());
    context.run_one();  // the sampling task's first step: the report due at 0 s
    while (logs->with_message("Process metrics reported").empty() && context.run_one()) {}
    auto reported = logs->with_message("Process metrics reported");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].fields.at(0).second, "0-1m");
    EXPECT_EQ(reported[0].fields.at(4).second, "None");
    monitoring_plugin_drop(&token);
    context.run_for(5s);
    EXPECT_TRUE(context.stopped());
    EXPECT_EQ(logs->with_message("Process metrics monitoring cancelled").size(), 1u);
    EXPECT_TRUE(logs->with_message("Process metrics monitoring exited unexpectedly without cancellation").empty());
    support::log::reset();
}

}  // namespace
}  // namespace pellory_host::monitoring
