#include "shell/invoke.h"

#include <algorithm>

namespace shell {

Responder::Responder(Reply reply) : state_(std::make_shared<State>()) { state_->reply = std::move(reply); }

void Responder::resolve(nlohmann::json value) const {
    if (state_ && !state_->done.exchange(true) && state_->reply) state_->reply(true, std::move(value));
}

void Responder::reject(nlohmann::json error) const {
    if (state_ && !state_->done.exchange(true) && state_->reply) state_->reply(false, std::move(error));
}

bool Responder::answered() const { return state_ && state_->done.load(); }

void CommandTable::add(std::string name, Command command, Delivery delivery) {
    if (delivery == Delivery::page_thread) {
        page_thread_.insert(name);
    } else {
        page_thread_.erase(name);
    }
    auto it = std::find_if(commands_.begin(), commands_.end(), [&](const auto& c) { return c.first == name; });
    if (it != commands_.end()) {
        it->second = std::move(command);
    } else {
        commands_.emplace_back(std::move(name), std::move(command));
    }
}

bool CommandTable::contains(const std::string& name) const {
    return std::any_of(commands_.begin(), commands_.end(), [&](const auto& c) { return c.first == name; });
}

std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> out;
    for (const auto& c : commands_) out.push_back(c.first);
    return out;
}

std::set<std::string> CommandTable::page_thread_commands() const { return page_thread_; }

InvokeHandler CommandTable::handler() const {
    auto table = std::make_shared<const std::map<std::string, Command>>(commands_.begin(), commands_.end());
    return [table](Invoke invoke) {
        auto it = table->find(invoke.command);
        if (it == table->end()) {
            invoke.responder.reject(not_found(invoke.command));
            return;
        }
        it->second(std::move(invoke));
    };
}

}  // namespace shell
