#pragma once
// The events each page listens to through "plugin:event|listen": what other pages emit reaches
// only the pages that listen to it. Bounded: a page holds at most kMaxPageListeners listeners,
// and an event name is at most kMaxEventNameBytes long. A page's listeners go with its page.
//
// A listen request is noted once it has passed its access check on the thread that reads the
// page's lines, and stays noted until the request is done on the main thread, where listeners
// are added: an emit that the page sends right after its listen finds the event listened to,
// although the listener is not there yet. Nothing is noted for a request that is refused.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/error.h"
#include "shell/event_targets.h"

namespace shell {

inline constexpr size_t kMaxPageListeners = 1000;
inline constexpr size_t kMaxEventNameBytes = 1024;

class PageListeners {
    struct State;

public:
    // A noted listen request: the note goes when the last copy of this goes.
    class Note {
    public:
        Note(std::shared_ptr<State> state, std::string event);
        ~Note();
        Note(const Note&) = delete;
        Note& operator=(const Note&) = delete;

    private:
        std::shared_ptr<State> state_;
        std::string event_;
    };

    PageListeners();

    // Notes a listen request for the event; nullptr when the name is not one a listener may have.
    std::shared_ptr<Note> note(std::string_view event);
    // Adds a listener of the page, for any target or one label's; its id, or the reason it is
    // refused (the name, or the page's bound).
    Result<uint64_t> add(const std::string& label, std::string event, ListenTarget target = std::nullopt);
    void remove(const std::string& label, uint64_t id);
    // Drops every listener of the page.
    void drop_page(const std::string& label);
    void clear();

    // Whether some page listens to the event, or a listen request for it is on its way.
    bool listened(std::string_view event) const;
    // The labels of the pages that listen to the event.
    std::vector<std::string> labels_listening(std::string_view event) const;
    // The labels of the pages with a listener of the event that hears an emission to `label`.
    std::vector<std::string> labels_hearing(std::string_view event, const std::string& label) const;

private:
    std::shared_ptr<State> state_;
};

}  // namespace shell
