#include "support/fatal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "support/thread_name.h"

namespace support {
namespace {

using namespace std::chrono_literals;

// How long a fatal error waits for the reports of others to move on: well past what one report
// takes (crash reporting flushes for at most 2 s), so only a report that hangs is given up.
constexpr auto kReportWait = 5s;

std::atomic<FatalHook> g_hook{nullptr};

// Reports of fatal errors, made one at a time: each runs the hook and writes its line while
// later ones wait, and the process aborts once no report is waiting or being made. A fatal error
// that comes while another one's report is being made loses neither report.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    int unfinished = 0;       // reports begun whose line is not written yet
    bool busy = false;        // a report is running the hook or writing its line
    unsigned long moves = 0;  // counts each report that starts or ends
};

Reports& reports() {
    static auto* r = new Reports();  // never destroyed: a thread may fail while the process exits
    return *r;
}

// This thread's line while its report runs the hook; its fatal calls so far.
thread_local const std::string* t_pending_line = nullptr;
thread_local int t_fatal_calls = 0;

// Waits until `done` holds; false when the reports made no move for kReportWait.
template <class Done>
bool wait_while_reports_move(Reports& r, std::unique_lock<std::mutex>& lock, Done done) {
    while (!done()) {
        const unsigned long seen = r.moves;
        if (!r.changed.wait_for(lock, kReportWait, [&] { return done() || r.moves != seen; })) return false;
    }
    return true;
}

// Ends this thread's report: the reports waiting are made first, and the last to end aborts.
[[noreturn]] void end_report() {
    auto& r = reports();
    std::unique_lock lock(r.mutex);
    r.busy = false;
    --r.unfinished;
    ++r.moves;
    r.changed.notify_all();
    wait_while_reports_move(r, lock, [&] { return r.unfinished == 0; });
    std::abort();
}

std::string exception_message(std::exception_ptr error) {
    if (!error) return "terminate called without an active exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return std::string("uncaught exception: ") + e.what();
    } catch (...) {}
    return "uncaught exception of unknown type";
}

void on_terminate() { fatal(exception_message(std::current_exception())); }

std::string report_line(std::string_view message, const std::source_location& location) {
    std::string line = "thread '";
    line += current_thread_name();
    line += "' panicked at ";
    // The build gives file names from the top of the source tree.
    line += location.file_name();
    line += ':';
    line += std::to_string(location.line());
    line += ": ";
    line += message;
    line += '\n';
    return line;
}

}  // namespace

void set_fatal_hook(FatalHook hook) { g_hook.store(hook); }

void fatal(std::string_view message, std::source_location location) {
    // One write per line, so that it stays whole next to other threads' output.
    const std::string line = report_line(message, location);
    if (++t_fatal_calls > 2) {
        // Failing again while ending a report that failed: nothing more is tried.
        write_stderr(line);
        std::abort();
    }
    if (t_pending_line) {
        // The hook of this thread's own report failed: the hook is not run again; the report's
        // line comes first, then this one's.
        write_stderr(*t_pending_line);
        t_pending_line = nullptr;
        write_stderr(line);
        end_report();
    }
    auto& r = reports();
    std::unique_lock lock(r.mutex);
    ++r.unfinished;
    if (!wait_while_reports_move(r, lock, [&] { return !r.busy; })) {
        // The report being made hangs: this one goes without the hook.
        lock.unlock();
        write_stderr(line);
        std::abort();
    }
    r.busy = true;
    ++r.moves;
    lock.unlock();
    t_pending_line = &line;
    if (auto hook = g_hook.load()) hook(message);
    t_pending_line = nullptr;
    write_stderr(line);
    end_report();
}

void install_terminate_handler() { std::set_terminate(on_terminate); }

}  // namespace support
