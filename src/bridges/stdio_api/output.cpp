#include "bridges/stdio_api/output.h"

#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "support/log.h"
#include "support/queued_cost.h"
#include "support/thread_name.h"

namespace pellory_host::stdio_api {
namespace {

constexpr std::string_view kTarget = "pellory_host::stdio_api";

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A parent may hand over a non-blocking pipe: wait until it takes more.
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
            continue;
        }
        return false;
    }
    return true;
}

void log_drops_reported(uint64_t count) {
    support::log::warn(kTarget, "Page lines were dropped while the parent did not read standard output",
                       {{"dropped", count}});
}

}  // namespace

LineWriter::LineWriter(int fd, size_t max_waiting_page_cost)
    : fd_(fd), max_waiting_(max_waiting_page_cost), thread_([this] { run(); }) {}

LineWriter::~LineWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

LineWriter& LineWriter::standard_output() {
    // Lives as long as the process: its thread may be waiting on the parent when the host exits.
    static auto* writer = new LineWriter(STDOUT_FILENO);
    return *writer;
}

uint64_t LineWriter::take_drop_report() { return std::exchange(unreported_drops_, 0); }

void LineWriter::write_record(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(Line{std::move(text), false});
    }
    wake_.notify_one();
}

bool LineWriter::write_page_line(std::string text) {
    uint64_t reported = 0;
    bool first_drop = false;
    {
        std::lock_guard lock(mutex_);
        if (page_line_failed_) return false;
        text.reserve(text.size() + 1);  // exactly: a full buffer would double for the line feed
        text.push_back('\n');
        // What the line costs while it waits (its memory, not only its bytes); the line under way
        // does not count: a line of any length goes when nothing else waits.
        const size_t cost = support::queued_cost(text);
        if (!lines_.empty() && cost > max_waiting_ - std::min(max_waiting_, waiting_page_cost_)) {
            first_drop = unreported_drops_ == 0;
            ++unreported_drops_;
            ++dropped_;
        } else {
            if (unreported_drops_ > 0) reported = take_drop_report();
            if (!lines_.empty()) waiting_page_cost_ += cost;
            lines_.push_back(Line{std::move(text), true});
        }
    }
    wake_.notify_one();
    if (first_drop)
        support::log::warn(kTarget, "The parent does not read standard output; page lines are dropped until it does",
                           {{"bound_cost", max_waiting_}});
    if (reported > 0) log_drops_reported(reported);
    return true;
}

void LineWriter::on_page_line_failure(std::function<void()> action) {
    std::function<void()> old;
    std::lock_guard lock(mutex_);
    old.swap(on_failure_);
    on_failure_ = std::move(action);
    // The old action goes once the lock is released: it may hold what its owner waits to see go.
}

bool LineWriter::flush(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, limit, [this] { return lines_.empty(); });
}

uint64_t LineWriter::dropped_page_lines() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void LineWriter::run() {
    support::name_this_thread("stdout-writer");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !lines_.empty(); });
        if (stop_) return;
        // The front line stays queued while it is written: later lines only go behind it.
        const Line& line = lines_.front();
        lock.unlock();
        const bool written = write_all(fd_, line.text);
        lock.lock();
        const bool page = line.page;
        lines_.pop_front();
        if (!lines_.empty() && lines_.front().page)
            waiting_page_cost_ -= support::queued_cost(lines_.front().text);  // under way
        std::function<void()> failed;
        if (!written && page && !page_line_failed_) {
            page_line_failed_ = true;
            failed = on_failure_;
        }
        // Lines dropped at the end of a burst are reported as soon as the parent has read up.
        uint64_t reported = 0;
        if (unreported_drops_ > 0 && lines_.empty()) reported = take_drop_report();
        if (lines_.empty()) idle_.notify_all();
        if (failed || reported > 0) {
            lock.unlock();
            if (reported > 0) log_drops_reported(reported);
            if (failed) failed();
            failed = nullptr;  // whatever it holds goes before the lock is taken again
            lock.lock();
        }
    }
}

void output_to_parent(const StdioMessage& message) { LineWriter::standard_output().write_record(serialize(message)); }

}  // namespace pellory_host::stdio_api
