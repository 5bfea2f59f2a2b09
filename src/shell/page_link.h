#pragma once
// One webview's link to its page, hosted outside the process: a Unix socket connection to the
// path named by PELLORY_PAGE_CHANNEL carrying JSON lines. The host sends "load", "answer",
// "event" and "fetched" lines; a reader thread hands the text of each line the page sends
// ("invoke", "emit", "fetch") to a callback, which reads it with parse_page_line.
//
// Sending never waits on the page: a line goes out at once as far as the socket takes it, and
// the rest waits for a writer thread of the link's own. The lines waiting behind the one under
// way are counted by what they cost in memory (support/queued_cost.h); a line of any size joins
// them while that is below kMaxWaitingCost. A page that stops reading is dropped once it is not:
// its connection closes (the page sees its end, the host stops reading its lines) and what
// waited is let go, its memory given back.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace shell {

inline constexpr const char* kPageChannelVariable = "PELLORY_PAGE_CHANNEL";

class PageLink {
public:
    using OnLine = std::function<void(std::string_view line)>;

    static constexpr size_t kMaxWaitingCost = 64 * 1024 * 1024;

    // Connects to the socket path; nullptr when it cannot.
    static std::unique_ptr<PageLink> connect(const std::string& path);
    ~PageLink();
    PageLink(const PageLink&) = delete;
    PageLink& operator=(const PageLink&) = delete;

    // Starts the reader thread; each line (without its newline) goes to on_line.
    void start(OnLine on_line);
    // One line; false once the page is gone or has been dropped.
    bool send(const nlohmann::json& line);
    // One line already written as compact JSON text (without its newline).
    bool send_text(std::string line);
    // Closes the connection and stops the reader.
    void close();
    // True once the page is gone or has been dropped.
    bool gone() const;

private:
    explicit PageLink(int fd) : fd_(fd) {}
    void read_loop(OnLine on_line);
    void write_loop();

    int fd_;
    std::thread reader_;

    mutable std::mutex write_mutex_;  // guards the fields below
    std::condition_variable write_wake_;
    // Lines that did not go out at once, each with its newline; the writer thread writes the
    // front one, whose first `front_sent_` bytes went out already.
    std::deque<std::string> waiting_;
    size_t front_sent_ = 0;
    size_t waiting_cost_ = 0;  // what the lines behind the front one cost
    bool broken_ = false;      // the page is gone or dropped: nothing more goes out
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace shell
