/*
 * Holds two maps from key to route and, beside them, an index for each route that points at the
 * maps' own keys and sums their cost. New entries go through note(), which checks the bounds
 * before it touches a map. Single removals undo an entry through unindex(); removals for a whole
 * route walk its index instead. The pointers stay valid because std::map nodes do not move, so an
 * index entry must never be followed once its node is erased.
 */
#include "bridges/document_api/connection_map.h"

#include <algorithm>

namespace pellory_host::document_api::connection_map {

ConnectionMap::Noted ConnectionMap::note(Entries& entries, bool request, const std::string& key,
                                         const std::string& route_id) {
    // A key already present costs nothing more, so noting it again succeeds even for a route at
    // its bound.
    if (auto it = entries.find(key); it != entries.end())
        return it->second == route_id ? Noted::unchanged : Noted::held_by_another;
    const size_t cost = entry_cost(key);
    auto& own = own_[route_id];
    // Taking the clamped use from the bound keeps the unsigned arithmetic from wrapping. With a
    // bound of 1000 and 900 in use, a key of 10 characters costs 234, more than the 100 left, and
    // is refused.
    if (cost > per_connection_ - std::min(per_connection_, own.cost) ||
        cost > total_cap_ - std::min(total_cap_, total_)) {
        // The lookup above may have just created this record; a refused first entry must not leave
        // an empty one behind.
        if (own.cost == 0 && own.requests.empty() && own.documents.empty()) own_.erase(route_id);
        return Noted::over_bound;
    }
    auto it = entries.emplace(key, route_id).first;
    (request ? own.requests : own.documents).insert(&it->first);
    own.cost += cost;
    total_ += cost;
    return Noted::noted;
}

ConnectionMap::Noted ConnectionMap::note_request(const std::string& id, const std::string& route_id) {
    return note(requests, true, id, route_id);
}

ConnectionMap::Noted ConnectionMap::note_document(const std::string& document, const std::string& route_id) {
    auto noted = note(documents, false, document, route_id);
    // The first connection that announces a document keeps it.
    return noted == Noted::held_by_another ? Noted::unchanged : noted;
}

// Reads both the key and the route from the entry, so callers run it before they move the route
// out or erase the node.
void ConnectionMap::unindex(Entries::iterator entry, bool request) {
    auto owner = own_.find(entry->second);
    if (owner == own_.end()) return;
    const size_t cost = entry_cost(entry->first);
    (request ? owner->second.requests : owner->second.documents).erase(&entry->first);
    owner->second.cost -= std::min(owner->second.cost, cost);
    total_ -= std::min(total_, cost);
    if (owner->second.requests.empty() && owner->second.documents.empty()) own_.erase(owner);
}

std::optional<std::string> ConnectionMap::take_request(const std::string& id) {
    auto it = requests.find(id);
    if (it == requests.end()) return std::nullopt;
    unindex(it, true);
    std::string route = std::move(it->second);
    requests.erase(it);
    return route;
}

void ConnectionMap::forget_document(const std::string& document) {
    auto it = documents.find(document);
    if (it == documents.end()) return;
    unindex(it, false);
    documents.erase(it);
}

void ConnectionMap::remove_connection(std::string_view route_id) {
    const std::string id(route_id);
    connections.erase(id);
    auto owner = own_.find(id);
    if (owner == own_.end()) return;
    for (const std::string* key : owner->second.requests) requests.erase(requests.find(*key));
    for (const std::string* key : owner->second.documents) documents.erase(documents.find(*key));
    // The route's whole cost goes in one step, since none of its entries remain.
    total_ -= std::min(total_, owner->second.cost);
    own_.erase(owner);
}

void ConnectionMap::forget_documents_of(const std::string& route_id) {
    connections.erase(route_id);
    auto owner = own_.find(route_id);
    if (owner == own_.end()) return;
    // Moved out and then cleared, so that a record kept for its requests holds no pointers to
    // erased document keys.
    const auto keys = std::move(owner->second.documents);
    owner->second.documents.clear();
    for (const std::string* key : keys) {
        auto it = documents.find(*key);
        const size_t cost = entry_cost(it->first);
        owner->second.cost -= std::min(owner->second.cost, cost);
        total_ -= std::min(total_, cost);
        documents.erase(it);
    }
    if (owner->second.requests.empty()) own_.erase(owner);
}

bool ConnectionMap::awaits_answer(const std::string& route_id) const {
    auto it = own_.find(route_id);
    return it != own_.end() && !it->second.requests.empty();
}

size_t ConnectionMap::cost_of(const std::string& route_id) const {
    auto it = own_.find(route_id);
    return it == own_.end() ? 0 : it->second.cost;
}

// Repeats note()'s first test to tell which bound refused the key, so it fits only while the
// counts are still those of the refusal. The shift rounds down to whole MiB.
std::string ConnectionMap::over_bound_reason(const std::string& key, const std::string& route_id) const {
    const size_t cost = entry_cost(key);
    if (cost > per_connection_ - std::min(per_connection_, cost_of(route_id)))
        return "not noted: what the host notes for " + route_id + " would pass its bound of " +
               std::to_string(per_connection_ >> 20) + " MiB";
    return "not noted: what the host notes for all connections would pass their bound of " +
           std::to_string(total_cap_ >> 20) + " MiB";
}

}  // namespace pellory_host::document_api::connection_map
