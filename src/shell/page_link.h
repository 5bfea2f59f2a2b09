#pragma once
// One webview's link to its page, hosted outside the process: a Unix socket connection to the
// path named by PELLORY_PAGE_CHANNEL carrying JSON lines. The host sends "load", "answer",
// "event" and "fetched" lines; a reader thread hands the text of each line the page sends
// ("invoke", "emit", "fetch") to a callback, which reads it with parse_page_line.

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

    // Connects to the socket path; nullptr when it cannot.
    static std::unique_ptr<PageLink> connect(const std::string& path);
    ~PageLink();
    PageLink(const PageLink&) = delete;
    PageLink& operator=(const PageLink&) = delete;

    // Starts the reader thread; each line (without its newline) goes to on_line.
    void start(OnLine on_line);
    // One line; false once the page is gone.
    bool send(const nlohmann::json& line);
    // One line already written as compact JSON text (without its newline).
    bool send_text(std::string line);
    // Closes the connection and stops the reader.
    void close();

private:
    explicit PageLink(int fd) : fd_(fd) {}
    void read_loop(OnLine on_line);

    int fd_;
    std::mutex write_mutex_;
    std::thread reader_;
};

}  // namespace shell
