// Pages in the web engine: time from building the host to the main page's first script
// running, and command round trips from a page script, beside the same round trips over the
// page channel. Goal: a page command round trip under 1 ms at p50. Needs a display; without
// one it runs itself again under xvfb-run.
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "shell/builder.h"
#include "shell/page_scripts.h"
#include "shell/runtime.h"
#include "support/runtime.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Timed trips per run. The page's loop, the slice taken from the host's arrival list and the
// channel loop all use this count, so the three sets of figures have equal sample sizes.
constexpr int kRoundTrips = 2000;

// This is a printf format whose one conversion, %d, receives kRoundTrips, so a literal percent
// sign added to the script must be doubled. The load handler awaits each invoke before making the
// next, which keeps one command in flight at a time. The first 200 calls are left out of the
// times.
const char* kPage = R"HTML(<!doctype html><html><head><script>
  window.__PELLORY__.core.invoke('first_script');
</script></head><body><script>
  window.addEventListener('load', async () => {
    const invoke = window.__PELLORY__.core.invoke;
    for (let i = 0; i < 200; ++i) await invoke('get_platform_type');  // warm-up
    const times = [];
    const start = performance.now();
    for (let i = 0; i < %d; ++i) {
      const t = performance.now();
      await invoke('get_platform_type');
      times.push(performance.now() - t);
    }
    const total = performance.now() - start;
    await invoke('report', { times: times, total: total });
  });
</script></body></html>)HTML";

struct Figures {
    double p50_ms = 0, p99_ms = 0, per_second = 0;
};

// Takes the samples by value because it sorts them. There must be at least one, since the indexing
// has no check for an empty list. With 2000 samples p50 is element 1000 and p99 element 1980 of
// the sorted list. A total of 500 ms gives 2000 / 0.5 = 4000 per second.
Figures figures(std::vector<double> times_ms, double total_ms) {
    std::sort(times_ms.begin(), times_ms.end());
    Figures f;
    f.p50_ms = times_ms[times_ms.size() / 2];
    f.p99_ms = times_ms[times_ms.size() * 99 / 100];
    f.per_second = static_cast<double>(times_ms.size()) / (total_ms / 1000.0);
    return f;
}

// The channel run's table. Its one command gives the same constant answer as the one in
// engine_run, so both runs measure the trip and not the work behind it.
shell::CommandTable commands() {
    shell::CommandTable table;
    table.add("get_platform_type", [](shell::Invoke invoke) { invoke.responder.resolve("macos"); });
    return table;
}

shell::SetupHook main_window(std::string url) {
    // The url is captured by value because the hook is called after main_window has returned. A
    // window that cannot be created becomes the hook's error result.
    return [url](shell::AppHandle& app) -> shell::Result<void> {
        shell::WindowAttributes w;
        w.label = "main";
        w.url = url;
        w.visible = false;
        w.inner_width = 0;
        w.inner_height = 0;
        auto window = app.create_webview_window(w);
        if (!window) return support::unexpected(window.error());
        return {};
    };
}

// The engine: start time and round trips measured by the page itself, and the same round trips
// timed by the host's steady clock, between one call's arrival and the next (the page's loop
// makes its next call as soon as the answer arrives).
void engine_run(double& start_ms, Figures& trips, Figures& host_timed) {
    support::Runtime runtime(2);
    shell::async_runtime::set(runtime.executor());
    char page[4096];
    // snprintf cuts off whatever exceeds the buffer, so a longer script needs a larger array or
    // the page loses its end.
    std::snprintf(page, sizeof page, kPage, kRoundTrips);
    std::string html = page;

    // The clock starts after the runtime exists and the page text is formatted, so start_ms covers
    // neither of them.
    auto began = Clock::now();
    std::vector<Clock::time_point> arrivals;  // main thread
    // The run records 200 warm-up calls, 2000 timed ones and the report, 2201 in all. The reserve
    // of 2300 keeps the vector from reallocating in the middle of a measurement.
    arrivals.reserve(kRoundTrips + 300);
    shell::CommandTable table;
    table.add("get_platform_type", [&](shell::Invoke invoke) {
        arrivals.push_back(Clock::now());
        invoke.responder.resolve("macos");
    });
    table.add("first_script", [&](shell::Invoke invoke) {
        start_ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        invoke.responder.resolve(nullptr);
    });
    table.add("report", [&](shell::Invoke invoke) {
        trips = figures(invoke.args.at("times").get<std::vector<double>>(), invoke.args.at("total").get<double>());
        // The last kRoundTrips calls; the last one's trip ends with this report's arrival.
        arrivals.push_back(Clock::now());
        std::vector<double> gaps;
        // With 2201 arrivals i runs from 201 to 2200. Index 200 is the first timed call, so the
        // first gap is the trip from it to the second one, and no warm-up trip is counted.
        for (size_t i = arrivals.size() - kRoundTrips; i < arrivals.size(); ++i)
            gaps.push_back(std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
        // The total spans the same trips as the gaps, here arrivals[2200] - arrivals[200], so the
        // rate and the percentiles describe one set.
        host_timed = figures(gaps, std::chrono::duration<double, std::milli>(
                                       arrivals.back() - arrivals[arrivals.size() - 1 - kRoundTrips])
                                       .count());
        invoke.responder.resolve(nullptr);
        // Ends run_return below. The figures are written to the caller's references before this,
        // so they are complete when engine_run returns.
        invoke.app.exit(0);
    });
    shell::Builder builder;
    builder.register_asynchronous_uri_scheme_protocol(
        "vellorane", [html](shell::SchemeContext, shell::SchemeRequest, shell::SchemeResponder responder) {
            // Every request on the scheme gets this same page, whatever its path. The handler
            // holds its own copy of the text.
            responder.respond({200, {{"Content-Type", "text/html"}}, html});
        });
    builder.invoke_handler(table.handler());
    builder.setup(main_window("vellorane://localhost/index.html"));
    shell::Context context;
    context.page_scripts = shell::global_api_scripts();
    auto app = builder.build(std::move(context));
    if (!app) std::exit(1);
    app->run_return(nullptr);
}

// Returns the next line without its newline and leaves any bytes after it in buffer for the next
// call, so one buffer must stay with one descriptor. End of stream and a read error both give an
// empty string, just as an empty line does.
std::string read_line(int fd, std::string& buffer) {
    for (;;) {
        size_t nl = buffer.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            return line;
        }
        char chunk[4096];
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return {};
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

// The page channel: the same round trips played by a page on the other end of the socket.
Figures channel_run() {
    std::string path = "/tmp/pellory-bench-page-" + std::to_string(::getpid()) + ".sock";
    int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // copy adds no terminator. The zero-filled addr supplies it, as long as the path stays shorter
    // than sun_path.
    path.copy(addr.sun_path, path.size());
    ::unlink(path.c_str());
    // The socket listens before the application is built, so a connection made during the build
    // waits in the backlog until the page thread accepts it.
    if (::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(server, 4) != 0) std::exit(1);
    ::unsetenv("DISPLAY");
    ::setenv("PELLORY_PAGE_CHANNEL", path.c_str(), 1);

    // The environment changes above come before the runtime, because setenv must not run while
    // other threads may read the environment.
    support::Runtime runtime(2);
    shell::async_runtime::set(runtime.executor());
    shell::Builder builder;
    builder.invoke_handler(commands().handler());
    builder.setup(main_window("vellorane://localhost/index.html"));
    auto app = builder.build(shell::Context{});
    if (!app) std::exit(1);
    shell::AppHandle handle = app->handle();

    // The page side needs its own thread because run_return occupies this one. It captures locals
    // by reference, which holds because page.get() waits for it before they go out of scope.
    auto page = std::async(std::launch::async, [&] {
        int fd = ::accept(server, nullptr, nullptr);
        std::string buffer;
        read_line(fd, buffer);  // "load"
        // One trip: write a request line, then block until one line comes back. Warm-up ids are 0
        // to 199 and timed ids 1000 to 2999, so no id is used twice.
        auto call = [&](int id) {
            std::string line = json{{"kind", "invoke"}, {"id", id}, {"command", "get_platform_type"}}.dump() + "\n";
            (void)!::write(fd, line.data(), line.size());
            read_line(fd, buffer);
        };
        for (int i = 0; i < 200; ++i) call(i);
        std::vector<double> times;
        auto start = Clock::now();
        for (int i = 0; i < kRoundTrips; ++i) {
            auto t = Clock::now();
            call(1000 + i);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        }
        double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Lets run_return on the main thread come back, after which the result is collected.
        handle.exit(0);
        ::close(fd);
        return figures(times, total);
    });
    app->run_return(nullptr);
    ::unlink(path.c_str());
    return page.get();
}

}  // namespace

int main(int argc, char** argv) {
    // execvp replaces this process and returns only on failure. The new run finds DISPLAY set by
    // xvfb-run and goes on past this block.
    if (!std::getenv("DISPLAY")) {
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("--auto-servernum")};
        for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("xvfb-run", args.data());
        std::perror("no display, and xvfb-run cannot start");
        return 1;
    }
    // The page channel's run goes first, in a child process of its own: one event loop per process.
    int fds[2];
    if (::pipe(fds) != 0) return 1;
    // The fork happens before this process starts a runtime, as only the forking thread survives
    // in a child. The child's changes to DISPLAY and the channel variable do not reach the parent,
    // which still needs its display.
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        Figures f = channel_run();
        std::string out = json{{"p50", f.p50_ms}, {"p99", f.p99_ms}, {"rate", f.per_second}}.dump();
        (void)!::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char chunk[256];
    // The loop ends at end of file, which arrives only when every write end is closed. That is why
    // the parent closes its own copy first.
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    ::waitpid(child, nullptr, 0);
    // Parsing without exceptions turns bad text into a discarded value. A child that exits early
    // leaves the text empty, which ends here with status 1.
    json channel = json::parse(text, nullptr, false);
    if (!channel.is_object()) return 1;

    double start_ms = 0;
    Figures engine;
    Figures host_timed;
    engine_run(start_ms, engine, host_timed);

    std::printf("host build to the main page's first script: %.1f ms\n", start_ms);
    std::printf("%d command round trips from a page script (web engine): p50 %.3f ms, p99 %.3f ms, %.0f per second\n",
                kRoundTrips, engine.p50_ms, engine.p99_ms, engine.per_second);
    std::printf("the same trips timed by the host between calls:         p50 %.3f ms, p99 %.3f ms\n", host_timed.p50_ms,
                host_timed.p99_ms);
    std::printf("%d command round trips over the page channel:          p50 %.3f ms, p99 %.3f ms, %.0f per second\n",
                kRoundTrips, channel["p50"].get<double>(), channel["p99"].get<double>(), channel["rate"].get<double>());
    // 1000 divided by trips per second is the mean trip in milliseconds: 4000 per second is 0.25
    // ms.
    std::printf("ratio web engine (host-timed) / page channel at p50: %.2f; mean per trip %.3f ms / %.3f ms\n",
                host_timed.p50_ms / channel["p50"].get<double>(), 1000.0 / engine.per_second,
                1000.0 / channel["rate"].get<double>());
    std::printf(
        "(a page's clock counts whole milliseconds at best, so its p50 and p99 are coarse; the host's are not)\n");
    std::printf("goal, a page round trip under 1 ms at p50 (host-timed): %s\n",
                host_timed.p50_ms < 1.0 ? "met" : "not met");
    // _exit does not flush stdio, so without this the figures could be lost when the output is a
    // pipe or a file.
    std::fflush(stdout);
    ::_exit(0);
}
