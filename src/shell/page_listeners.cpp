#include "shell/page_listeners.h"

namespace shell {

struct PageListeners::State {
    mutable std::mutex mutex;
    struct Listener {
        std::string event;
        ListenTarget target;
    };
    // label -> listener id -> what it listens to
    std::map<std::string, std::map<uint64_t, Listener>, std::less<>> pages;
    // event name -> how many listeners and noted requests it has; a name without either is gone.
    std::map<std::string, size_t, std::less<>> names;
    uint64_t next_id = 1;

    void count(const std::string& event) { ++names[event]; }
    void uncount(std::string_view event) {
        auto it = names.find(event);
        if (it != names.end() && --it->second == 0) names.erase(it);
    }
};

PageListeners::Note::Note(std::shared_ptr<State> state, std::string event)
    : state_(std::move(state)), event_(std::move(event)) {
    std::lock_guard lock(state_->mutex);
    state_->count(event_);
}

PageListeners::Note::~Note() {
    std::lock_guard lock(state_->mutex);
    state_->uncount(event_);
}

PageListeners::PageListeners() : state_(std::make_shared<State>()) {}

std::shared_ptr<PageListeners::Note> PageListeners::note(std::string_view event) {
    if (event.empty() || event.size() > kMaxEventNameBytes) return nullptr;
    return std::make_shared<Note>(state_, std::string(event));
}

Result<uint64_t> PageListeners::add(const std::string& label, std::string event, ListenTarget target) {
    if (event.empty()) return fail("invalid args `event` for command `listen`");
    if (event.size() > kMaxEventNameBytes)
        return fail("invalid args `event` for command `listen`: an event name is at most " +
                    std::to_string(kMaxEventNameBytes) + " bytes");
    std::lock_guard lock(state_->mutex);
    auto& listeners = state_->pages[label];
    if (listeners.size() >= kMaxPageListeners) {
        return fail("too many event listeners: a page listens to at most " + std::to_string(kMaxPageListeners) +
                    " at a time");
    }
    const uint64_t id = state_->next_id++;
    state_->count(event);
    listeners.emplace(id, State::Listener{std::move(event), std::move(target)});
    return id;
}

void PageListeners::remove(const std::string& label, uint64_t id) {
    std::lock_guard lock(state_->mutex);
    auto page = state_->pages.find(label);
    if (page == state_->pages.end()) return;
    auto listener = page->second.find(id);
    if (listener == page->second.end()) return;
    state_->uncount(listener->second.event);
    page->second.erase(listener);
    if (page->second.empty()) state_->pages.erase(page);
}

void PageListeners::drop_page(const std::string& label) {
    std::lock_guard lock(state_->mutex);
    auto page = state_->pages.find(label);
    if (page == state_->pages.end()) return;
    for (const auto& [id, listener] : page->second) state_->uncount(listener.event);
    state_->pages.erase(page);
}

void PageListeners::clear() {
    std::lock_guard lock(state_->mutex);
    for (const auto& [label, listeners] : state_->pages)
        for (const auto& [id, listener] : listeners) state_->uncount(listener.event);
    state_->pages.clear();
}

bool PageListeners::listened(std::string_view event) const {
    std::lock_guard lock(state_->mutex);
    return state_->names.find(event) != state_->names.end();
}

std::vector<std::string> PageListeners::labels_listening(std::string_view event) const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> out;
    for (const auto& [label, listeners] : state_->pages) {
        for (const auto& [id, listener] : listeners) {
            if (listener.event != event) continue;
            out.push_back(label);
            break;
        }
    }
    return out;
}

std::vector<std::string> PageListeners::labels_hearing(std::string_view event, const std::string& label) const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> out;
    for (const auto& [page, listeners] : state_->pages) {
        for (const auto& [id, listener] : listeners) {
            if (listener.event != event || !listener_hears(listener.target, label)) continue;
            out.push_back(page);
            break;
        }
    }
    return out;
}

}  // namespace shell
