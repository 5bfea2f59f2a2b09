#include "bridges/stdio_api/bridge_task.h"

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "bridges/stdio_api/line_reader.h"
#include "bridges/stdio_api/stdio_message.h"
#include "support/log.h"
#include "support/spawn_task.h"
#include "support/thread_name.h"

namespace pellory_host::stdio_api {
namespace {

constexpr std::string_view kTarget = "pellory_host::stdio_api";

// Runs the end action once, whichever half of the bridge stops first.
class LinkEnd {
public:
    explicit LinkEnd(std::function<void()> action) : action_(std::move(action)) {}
    void fire() {
        if (!fired_.exchange(true)) action_();
    }

private:
    std::atomic<bool> fired_{false};
    std::function<void()> action_;
};

void read_input(int fd, std::optional<ParentNonceSender> nonce, std::shared_ptr<LinkEnd> end) {
    LineReader reader(fd);
    for (;;) {
        LineRead read = reader.next_line();
        if (read.kind != LineRead::Kind::Line) break;
        if (!nonce) continue;
        auto record = parse_stdio_message(read.line);
        if (!record || record->type != StdioMessageType::Nonce) continue;
        ParentNonceSender sender = std::move(*nonce);
        nonce.reset();
        if (std::move(sender).send(std::move(record->value)).failed()) {
            support::log::error(kTarget, "failed to send nonce");
        }
    }
    // Giving up the nonce sender here lets a listener still waiting for it stop.
    nonce.reset();
    end->fire();
}

asio::awaitable<void> write_page_lines(LineWriter* output, support::channel::Receiver<std::string> lines,
                                       std::shared_ptr<LinkEnd> end) {
    // A page line that fails to be written ends the link at once, whether more lines come or not.
    output->on_page_line_failure([end] { end->fire(); });
    while (auto line = co_await lines.recv()) {
        if (!output->write_page_line(std::move(*line))) break;
    }
    output->on_page_line_failure(nullptr);
    end->fire();
}

}  // namespace

void start_bridge(asio::any_io_executor executor, BridgeStreams streams, ParentNonceSender nonce,
                  support::channel::Receiver<std::string> page_lines, std::function<void()> on_end) {
    auto end = std::make_shared<LinkEnd>(std::move(on_end));
    // The reader may block for the life of the process; nothing waits for it.
    std::thread([fd = streams.input_fd, nonce = std::move(nonce), end]() mutable {
        support::name_this_thread("stdin-reader");
        read_input(fd, std::move(nonce), std::move(end));
    }).detach();
    support::spawn_task(executor, "standard output writer",
                        write_page_lines(streams.output, std::move(page_lines), std::move(end)));
}

}  // namespace pellory_host::stdio_api
