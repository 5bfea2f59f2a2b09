#pragma once
// The listener's record of which connection owns which request and which document, so that the
// page's answers and requests find their client. Each connection's own entries are indexed, so
// forgetting a connection costs in proportion to what it noted, and what the entries hold is
// counted per connection and in all against bounds: past them a new entry is refused, and
// nothing already noted is touched.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "bridges/document_api/backlog.h"

namespace pellory_host::document_api::connection_map {

// What one entry costs beyond its key's characters: the map's node with the route id it holds,
// the index's node and bucket, the allocator's headers.
inline constexpr size_t kEntryOverhead = 224;
// The bounds on what a connection's entries hold, and all connections' together: those on what a
// client's texts waiting for the page cost.
inline constexpr size_t kMaxPerConnection = backlog::kMaxPerConnection;
inline constexpr size_t kMaxTotal = backlog::kMaxTotal;

class ConnectionMap {
public:
    explicit ConnectionMap(size_t per_connection = kMaxPerConnection, size_t total = kMaxTotal)
        : per_connection_(per_connection), total_cap_(total) {}

    // Read only: entries change through the calls below.
    std::map<std::string, std::string> requests;   // request id -> route id
    std::map<std::string, std::string> documents;  // documentID -> route id
    std::set<std::string> connections;             // routes whose messages reached the page

    enum class Noted { noted, unchanged, held_by_another, over_bound };
    // A request's id for the route, unless another route holds it or the entry would pass a bound.
    Noted note_request(const std::string& id, const std::string& route_id);
    // A document for the route, unless some route holds it already or the entry would pass a bound.
    Noted note_document(const std::string& document, const std::string& route_id);
    // Removes the request's entry and gives its route.
    std::optional<std::string> take_request(const std::string& id);
    void forget_document(const std::string& document);
    // Removes every entry of the route and the route from `connections`.
    void remove_connection(std::string_view route_id);
    // Removes the route's documents and the route from `connections`; its requests stay, so the
    // answers to them still find it.
    void forget_documents_of(const std::string& route_id);

    // Whether a request of the route awaits the page's answer.
    bool awaits_answer(const std::string& route_id) const;

    // What the entries cost, in all and for one route.
    size_t cost() const { return total_; }
    size_t cost_of(const std::string& route_id) const;
    // Why an entry for the key was refused as over a bound.
    std::string over_bound_reason(const std::string& key, const std::string& route_id) const;

    // Reckoned from the key's length alone, which the map's copy shares with the text it was read
    // from (whose buffer may be larger), so that an entry takes away exactly what noting it added,
    // whichever way it goes.
    static size_t entry_cost(std::string_view key) { return key.size() + kEntryOverhead; }

private:
    using Entries = std::map<std::string, std::string>;
    struct Own {
        std::unordered_set<const std::string*> requests;  // keys of `requests`
        std::unordered_set<const std::string*> documents;
        size_t cost = 0;
    };
    Noted note(Entries& entries, bool request, const std::string& key, const std::string& route_id);
    // Removes one entry from its owner's index and count.
    void unindex(Entries::iterator entry, bool request);

    size_t per_connection_;
    size_t total_cap_;
    size_t total_ = 0;
    std::unordered_map<std::string, Own> own_;
};

}  // namespace pellory_host::document_api::connection_map
