#include "app/http/http_client.h"

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "support/fatal.h"
#include "support/thread_name.h"

namespace pellory_host::http {
namespace {

size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) support::fatal("Client::new()");
    });
}

bool is_https(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("HTTPS://", 0) == 0; }

// One transfer: the request stays alive as long as curl reads from it.
struct Transfer {
    Request request;
    ClientOptions options;
    std::function<void(Outcome)> done;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    bool prepare() {
        easy = curl_easy_init();
        if (!easy) return false;
        for (const auto& [name, value] : request.headers)
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        // The body is always sent at once, never after a 100-continue round trip.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard_body);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        if (options.timeout_ms > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.timeout_ms);
        const auto& proxy = is_https(request.url) ? options.https_proxy : options.http_proxy;
        if (proxy) {
            curl_easy_setopt(easy, CURLOPT_PROXY, proxy->c_str());
        } else if (options.proxies_from_options_only) {
            curl_easy_setopt(easy, CURLOPT_PROXY, "");
        }
        if (options.accept_invalid_certs) {
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
        }
        return true;
    }

    Outcome outcome(CURLcode code) const {
        if (code != CURLE_OK) {
            std::string message = error[0] ? std::string(error) : std::string(curl_easy_strerror(code));
            return TransportError{std::move(message)};
        }
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }
};

// The process-wide transfer thread. It is never torn down: the process ends without
// destructors, and tests leave it idle.
class Engine {
public:
    static Engine& instance() {
        static Engine* engine = new Engine();
        return *engine;
    }

    void submit(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi_);
    }

private:
    Engine() {
        init_curl_once();
        multi_ = curl_multi_init();
        if (!multi_) support::fatal("Client::new()");
        thread_ = std::thread([this] {
            support::name_this_thread("http-client");
            run();
        });
        thread_.detach();
    }

    void run() {
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> fresh;
            {
                std::lock_guard lock(mutex_);
                fresh.swap(incoming_);
            }
            for (auto& t : fresh) {
                if (!t->prepare()) {
                    t->done(TransportError{"could not create a transfer"});
                    continue;
                }
                curl_multi_add_handle(multi_, t->easy);
                t.release();  // owned by the multi handle until it completes
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* raw = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
                std::unique_ptr<Transfer> t(raw);
                CURLcode code = msg->data.result;
                curl_multi_remove_handle(multi_, t->easy);
                auto outcome = t->outcome(code);
                auto done = std::move(t->done);
                t.reset();
                if (done) done(std::move(outcome));
            }
            int ready = 0;
            curl_multi_poll(multi_, nullptr, 0, 1000, &ready);
        }
    }

    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::deque<std::unique_ptr<Transfer>> incoming_;
    std::thread thread_;
};

}  // namespace

Client::Client(ClientOptions options) : options_(std::move(options)) { init_curl_once(); }

void Client::post(Request request, std::function<void(Outcome)> done) const {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->options = options_;
    transfer->done = std::move(done);
    Engine::instance().submit(std::move(transfer));
}

Outcome Client::post_blocking(const Request& request) const {
    Transfer transfer;
    transfer.request = request;
    transfer.options = options_;
    if (!transfer.prepare()) return TransportError{"could not create a transfer"};
    return transfer.outcome(curl_easy_perform(transfer.easy));
}

std::string debug_text(const TransportError& error) {
    std::string out = "TransportError { message: \"";
    for (char c : error.message) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\" }";
}

}  // namespace pellory_host::http
