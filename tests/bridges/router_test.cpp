#include "bridges/document_api/router.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <functional>
#include <tuple>
#include <vector>

#include "bridges/counter_sink.h"
#include "support/queued_cost.h"
#include "testing/log_capture.h"

namespace pellory_host::document_api::router {
namespace {

using test_support::Counters;
using testing_support::LogCapture;

class RouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        logs = LogCapture::install();
        auto [tx, rx] = channel::unbounded<std::string>();
        client_tx = std::move(tx);
        client_rx = std::move(rx);
    }
    void TearDown() override { support::log::reset(); }

    // A client message passed through the listener as if its connection had sent it.
    void from_client(ChildRoute& route, const std::string& text) {
        route.send_to_listener(text);
        auto message = router.children_receiver().try_recv();
        ASSERT_TRUE(message);
        router.recv_from_child(std::move(*message), client_tx);
    }
    static std::optional<std::string> sent_to(ChildRoute& route) {
        auto action = route.messages_for_client().try_recv();
        if (!action) return std::nullopt;
        if (auto* send = std::get_if<SendAction>(&*action)) return send->text;
        return "<close>";
    }
    std::vector<test_support::CounterRecord> unroutable() {
        std::vector<test_support::CounterRecord> out;
        for (auto& r : counters.all())
            if (r.name == "pellory_shell_host_connection_unable_to_route") out.push_back(r);
        return out;
    }

    std::shared_ptr<LogCapture> logs;
    Counters counters;
    ConnectionRouter router{counters.monitoring().sink()};
    channel::Sender<std::string> client_tx;
    channel::Receiver<std::string> client_rx;
};

std::string request(const std::string& id, const std::string& data = "null", const std::string& action = "act") {
    return R"({"id":")" + id + R"(","action":")" + action + R"(","type":"request","data":)" + data + "}";
}
std::string response(const std::string& id) {
    return R"({"id":")" + id + R"(","action":"act","type":"response","data":{"status":"success"}})";
}

// A client that has ended its sending side cannot answer the page: the page's requests, by its
// document or as any connection, go to another client, while the answers to its own requests
// still reach it, and its connection closes once none is awaited.
TEST_F(RouterTest, AClientThatFinishedSendingGetsItsAnswersButNoMoreRequests) {
    auto finished = router.create_route();
    auto other = router.create_route();
    from_client(*finished, request("asked", R"({"documentID":"D"})"));
    from_client(*other, request("other"));
    finished->finished_sending();
    auto marker = router.children_receiver().try_recv();
    ASSERT_TRUE(marker);
    ASSERT_EQ(marker->first, kFinishedSending);
    router.finished_sending(marker->second);
    // Its document no longer counts as its own; its request still does.
    EXPECT_EQ(router.connection_map().cost_of(finished->id()), connection_map::ConnectionMap::entry_cost("asked"));

    router.send_to_client(request("p1", R"({"documentID":"D"})"));
    router.send_to_client(request("p2"));
    router.send_to_client(response("asked"));
    EXPECT_EQ(sent_to(*other), request("p1", R"({"documentID":"D"})"));
    EXPECT_EQ(sent_to(*other), request("p2"));
    EXPECT_EQ(sent_to(*finished), response("asked"));
    // Nothing it asked awaits an answer any more: its connection closes after the last one.
    EXPECT_EQ(sent_to(*finished), "<close>");
    EXPECT_EQ(sent_to(*finished), std::nullopt);
    EXPECT_EQ(router.connection_map().cost(), connection_map::ConnectionMap::entry_cost("other"));

    // One that finished with nothing awaiting an answer (a client that closed, as far as the host
    // can tell) is closed at once, so that what it noted goes with it.
    from_client(*other, request("o2", R"({"documentID":"E"})"));
    router.send_to_client(response("other"));
    router.send_to_client(response("o2"));
    other->finished_sending();
    auto other_marker = router.children_receiver().try_recv();
    ASSERT_TRUE(other_marker);
    router.finished_sending(other_marker->second);
    EXPECT_EQ(sent_to(*other), response("other"));
    EXPECT_EQ(sent_to(*other), response("o2"));
    EXPECT_EQ(sent_to(*other), "<close>");
    EXPECT_EQ(router.connection_map().cost(), 0u);
}

TEST_F(RouterTest, RouteIdsCountUpAndAreNeverSharedByLiveRoutes) {
    auto r1 = router.create_route();
    auto r2 = router.create_route();
    EXPECT_EQ(r1->id(), "conn1");
    EXPECT_EQ(r2->id(), "conn2");
    r1.reset();
    router.cleanup();
    auto r3 = router.create_route();
    EXPECT_EQ(r3->id(), "conn3");

    // After the counter wraps, ids of live routes are skipped.
    router.set_route_counter_for_testing(UINT32_MAX - 1);
    auto last = router.create_route();
    EXPECT_EQ(last->id(), "conn4294967295");
    auto wrapped = router.create_route();
    EXPECT_EQ(wrapped->id(), "conn0");
    auto next = router.create_route();
    EXPECT_EQ(next->id(), "conn1");  // conn1 has closed and been forgotten
    auto skip = router.create_route();
    EXPECT_EQ(skip->id(), "conn4");  // conn2 and conn3 are still live
}

TEST_F(RouterTest, CleanupForgetsEveryClosedRouteAndItsEntries) {
    auto a = router.create_route();
    auto b = router.create_route();
    auto c = router.create_route();
    from_client(*a, request("r1", R"({"documentID":"D1"})"));
    from_client(*a, request("r2"));
    from_client(*a, request("r3"));
    from_client(*b, request("r4", R"({"documentID":"D2"})"));
    from_client(*c, request("r5"));
    EXPECT_EQ(router.connection_map().requests.size(), 5u);

    router.cleanup();  // nothing closed: nothing changes
    EXPECT_EQ(router.route_count(), 3u);

    a.reset();
    c.reset();
    router.cleanup();
    EXPECT_EQ(router.route_count(), 1u);
    const auto& map = router.connection_map();
    EXPECT_EQ(map.requests, (std::map<std::string, std::string>{{"r4", "conn2"}}));
    EXPECT_EQ(map.documents, (std::map<std::string, std::string>{{"D2", "conn2"}}));
    EXPECT_EQ(map.connections, (std::set<std::string>{"conn2"}));
}

TEST_F(RouterTest, ResponsesGoOnlyToTheirRequester) {
    auto r1 = router.create_route();
    auto r2 = router.create_route();
    auto r3 = router.create_route();
    from_client(*r1, request("1"));
    from_client(*r2, request("7"));
    from_client(*r3, request("3"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(client_rx.try_recv());

    router.send_to_client(response("7"));
    EXPECT_EQ(sent_to(*r2), response("7"));
    EXPECT_FALSE(sent_to(*r1));
    EXPECT_FALSE(sent_to(*r3));

    // A second answer to the same request has no requester any more: it is dropped and counted.
    router.send_to_client(response("7"));
    // So is the answer to a client that has gone.
    r3.reset();
    router.send_to_client(response("3"));
    EXPECT_FALSE(sent_to(*r1));
    EXPECT_FALSE(sent_to(*r2));
    auto counted = unroutable();
    ASSERT_EQ(counted.size(), 2u);
    EXPECT_EQ(counted[0].labels, (telemetry::Labels{{"action", "act"}}));
    EXPECT_EQ(logs->count("Failed to send message"), 2u);
}

TEST_F(RouterTest, RequestsFollowTheirDocumentThenAnyConnection) {
    auto r1 = router.create_route();
    auto r2 = router.create_route();
    from_client(*r2, request("a", R"({"documentID":"D"})"));
    from_client(*r1, request("b", R"({"documentID":"D"})"));  // D stays with its first announcer
    router.send_to_client(request("p1", R"({"documentID":"D"})"));
    EXPECT_EQ(sent_to(*r2), request("p1", R"({"documentID":"D"})"));
    EXPECT_FALSE(sent_to(*r1));

    // Any connection may destroy D; the text still reaches the page unchanged.
    const std::string destroy = request("c", R"({"documentID":"D"})", "documentDidDestroy");
    from_client(*r1, destroy);
    EXPECT_FALSE(router.connection_map().documents.count("D"));
    router.send_to_client(request("p2", R"({"documentID":"D"})"));
    EXPECT_EQ(sent_to(*r1), request("p2", R"({"documentID":"D"})"));  // the first of the set

    std::vector<std::string> page;
    while (auto t = client_rx.try_recv()) page.push_back(*t);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[2], destroy);
}

TEST_F(RouterTest, ARequestIdAnotherConnectionAwaitsIsAnsweredWithAFailureAndNotForwarded) {
    auto r1 = router.create_route();
    auto r2 = router.create_route();
    from_client(*r1, request("same"));
    from_client(*r2, request("same", R"({"documentID":"X"})"));
    from_client(*r1, request("same"));  // the same connection may reuse its own id
    ASSERT_TRUE(logs->wait_for("Failed to note a webview message", 1));
    EXPECT_EQ(LogCapture::field(logs->records()[0], "err"), "Request id already in use by another connection");
    EXPECT_EQ(router.connection_map().requests.at("same"), "conn1");
    EXPECT_FALSE(router.connection_map().documents.count("X"));
    EXPECT_EQ(client_rx.try_recv(), request("same"));
    EXPECT_EQ(client_rx.try_recv(), request("same"));
    EXPECT_FALSE(client_rx.try_recv());

    auto failure = sent_to(*r2);
    ASSERT_TRUE(failure);
    auto read = rpc_message::read_message(*failure);
    ASSERT_TRUE(read) << *failure;
    EXPECT_EQ(read->id, "same");
    auto* failed = std::get_if<rpc_message::Failure>(&read->data);
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->data.get<std::string>().find("`same`"), std::string::npos);
    EXPECT_FALSE(sent_to(*r1));

    // The page's answer still reaches the first client only.
    router.send_to_client(response("same"));
    EXPECT_EQ(sent_to(*r1), response("same"));
    EXPECT_FALSE(sent_to(*r2));
}

// An id that another connection awaits, holding a surrogate's escape and a quote: the failure
// gives the id back as the page reads it, and names it in its reason as plain text, the surrogate
// as its escape's six characters.
TEST_F(RouterTest, ARepeatedIdHoldingASurrogateIsNamedInTheFailureAsText) {
    auto r1 = router.create_route();
    auto r2 = router.create_route();
    const std::string id = R"(q\"\ud800)";
    from_client(*r1, request(id));
    from_client(*r2, request(id));
    auto failure = sent_to(*r2);
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, R"({"id":"q\"\ud800","action":"act","type":"response","data":{"status":"failure","data":)"
                        R"("request id `q\"\\ud800` is already awaiting an answer for another connection"}})");
}

TEST_F(RouterTest, ClientTextsReachThePageEvenWhenTheyCannotBeNoted) {
    auto r2 = router.create_route();
    from_client(*r2, "not json");
    ASSERT_TRUE(logs->wait_for("Failed to note a webview message", 1));
    EXPECT_EQ(client_rx.try_recv(), "not json");

    // Unreadable texts do not add their connection; a message from a forgotten route is not noted.
    auto r3 = router.create_route();
    from_client(*r3, "{");
    EXPECT_FALSE(router.connection_map().connections.count("conn2"));
    EXPECT_EQ(client_rx.try_recv(), "{");
    r3->send_to_listener(request("late"));
    auto late = router.children_receiver().try_recv();
    router.drop_all_connections();
    router.recv_from_child(std::move(*late), client_tx);
    EXPECT_TRUE(router.connection_map().connections.empty());
    EXPECT_EQ(client_rx.try_recv(), request("late"));
}

// Each connection's notes are its own: answers, destroys by another connection and the end of a
// connection each take exactly their entries, and what the notes cost goes with them.
TEST_F(RouterTest, ForgettingAConnectionTakesItsOwnNotesAndTheirCost) {
    auto a = router.create_route();
    auto b = router.create_route();
    for (int i = 0; i < 50; ++i) {
        from_client(*a, request("a" + std::to_string(i), R"({"documentID":"A)" + std::to_string(i) + R"("})"));
        from_client(*b, request("b" + std::to_string(i), R"({"documentID":"B)" + std::to_string(i) + R"("})"));
    }
    const auto& map = router.connection_map();
    const size_t b_cost = map.cost_of("conn2");
    EXPECT_EQ(map.cost(), map.cost_of("conn1") + b_cost);
    router.send_to_client(response("a3"));                                          // answered
    from_client(*b, request("x", R"({"documentID":"A4"})", "documentDidDestroy"));  // destroyed by B
    a.reset();
    router.cleanup();
    EXPECT_EQ(map.requests.size(), 51u);  // B's 50 and "x"
    EXPECT_EQ(map.documents.size(), 50u);
    for (const auto& [key, owner] : map.requests) EXPECT_EQ(owner, "conn2") << key;
    for (const auto& [key, owner] : map.documents) EXPECT_EQ(owner, "conn2") << key;
    EXPECT_EQ(map.cost(), map.cost_of("conn2"));
    EXPECT_EQ(map.cost_of("conn1"), 0u);
    b.reset();
    router.cleanup();
    EXPECT_TRUE(map.requests.empty());
    EXPECT_TRUE(map.documents.empty());
    EXPECT_EQ(map.cost(), 0u);
}

// Past a connection's bound, or all connections' bound, a new note is refused with a record and
// the text still reaches the page; what was noted keeps its routing, and room made by an answer
// or a destroy is noted again.
TEST(RouterNotesTest, NotesPastTheirBoundAreRefusedAndNothingNotedIsLost) {
    auto logs = LogCapture::install();
    Counters counters;
    const size_t entry = connection_map::ConnectionMap::entry_cost(std::string("D00"));  // short keys: one size
    ConnectionRouter router(counters.monitoring().sink(), outbox::kMaxPerConnection, outbox::kMaxTotal, 4 * entry,
                            6 * entry);
    auto [tx, rx] = channel::unbounded<std::string>();
    auto a = router.create_route();
    auto b = router.create_route();
    auto from = [&](ChildRoute& route, const std::string& text) {
        route.send_to_listener(text);
        router.recv_from_child(*router.children_receiver().try_recv(), tx);
        EXPECT_EQ(rx.try_recv(), text);  // always forwarded
    };
    from(*a, request("r01", R"({"documentID":"D01"})"));
    from(*a, request("r02", R"({"documentID":"D02"})"));  // A at its bound of four
    from(*a, request("r03", R"({"documentID":"D03"})"));
    const auto& map = router.connection_map();
    EXPECT_FALSE(map.requests.count("r03"));
    EXPECT_FALSE(map.documents.count("D03"));
    auto refused = logs->wait_for("Failed to note a webview message");
    ASSERT_TRUE(refused);
    EXPECT_NE(LogCapture::field(*refused, "err").find("conn1 would pass its bound"), std::string::npos);
    from(*b, request("r04", R"({"documentID":"D04"})"));  // all at six
    from(*b, request("r05"));
    EXPECT_FALSE(map.requests.count("r05"));
    EXPECT_EQ(logs->count("Failed to note a webview message"), 2u);
    EXPECT_NE(LogCapture::field(logs->records()[1], "err").find("all connections would pass"), std::string::npos);

    // What was noted routes as before.
    router.send_to_client(request("p", R"({"documentID":"D01"})"));
    EXPECT_EQ(a->messages_for_client().try_recv().has_value(), true);
    router.send_to_client(response("r04"));
    EXPECT_TRUE(b->messages_for_client().try_recv());
    from(*b, request("r06"));  // the answer made room
    EXPECT_EQ(map.requests.at("r06"), "conn2");
    support::log::reset();
}

// A text that only the page's reading takes keeps its record with the reader's error, reaches the
// page, and is noted as the page reads it: the answer under the id as the page writes it comes
// back to the asker, and not to the connection the any-connection choice would take.
TEST_F(RouterTest, TextsOnlyThePageReadsAreRecordedAndNotedAsThePageReadsThem) {
    struct Case {
        std::string text;
        std::string answer_id;  // as the page writes it
        std::string error;      // the start of the record's error
    };
    const Case cases[] = {
        {R"({"id":"\uD800","action":"act","type":"request"})", R"(\ud800)", "unexpected end of hex escape"},
        {R"({"id":"1","id":"2","action":"act","type":"request"})", "2", "duplicate field `id`"},
        {R"({"id":"3","action":"act","type":"request","data":{"n":1e400}})", "3", "number out of range"},
    };
    auto other = router.create_route();
    auto asker = router.create_route();
    from_client(*other, request("o"));
    ASSERT_EQ(client_rx.try_recv(), request("o"));
    size_t records = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        from_client(*asker, c.text);
        EXPECT_EQ(client_rx.try_recv(), c.text);
        auto record = logs->wait_for("Failed to note a webview message", ++records);
        ASSERT_TRUE(record);
        EXPECT_EQ(LogCapture::field(*record, "err").rfind(c.error, 0), 0u) << LogCapture::field(*record, "err");
        const std::string answer =
            R"({"id":")" + c.answer_id + R"(","action":"act","type":"response","data":{"status":"success"}})";
        router.send_to_client(answer);
        EXPECT_EQ(sent_to(*asker), answer);
        EXPECT_FALSE(sent_to(*other));
    }
}

TEST_F(RouterTest, UnreadablePageTextIsCountedAndLoggedByLengthOnly) {
    auto r1 = router.create_route();
    router.send_to_client(request("nobody"));  // no connection has passed a message yet
    const std::string secret = R"({"token":"hunter2")";
    router.send_to_client(secret);
    from_client(*r1, request("1"));
    router.send_to_client(request("next"));
    EXPECT_EQ(sent_to(*r1), request("next"));

    auto counted = unroutable();
    ASSERT_EQ(counted.size(), 2u);
    EXPECT_EQ(counted[0].labels, (telemetry::Labels{{"action", "act"}}));
    EXPECT_EQ(counted[1].labels, (telemetry::Labels{{"action", "unknown"}}));
    auto records = logs->records();
    std::vector<std::string> errs;
    for (auto& r : records)
        if (r.message == "Failed to send message") errs.push_back(LogCapture::field(r, "err"));
    ASSERT_EQ(errs.size(), 2u);
    EXPECT_EQ(errs[0], "Connection not found");
    EXPECT_EQ(errs[1], "Unable to parse message: " + std::to_string(secret.size()) + " bytes");
    for (auto& r : records)
        for (auto& [name, value] : r.fields) EXPECT_EQ(value.dump().find("hunter2"), std::string::npos);
}

TEST_F(RouterTest, DropAllClosesEveryConnectionAndEmptiesTheMap) {
    std::vector<std::unique_ptr<ChildRoute>> routes;
    for (int i = 0; i < 3; ++i) {
        routes.push_back(router.create_route());
        from_client(*routes.back(),
                    request("q" + std::to_string(i), R"({"documentID":"D)" + std::to_string(i) + R"("})"));
    }
    router.drop_all_connections();
    auto closing = logs->wait_for("Closing TCP connections.");
    ASSERT_TRUE(closing);
    EXPECT_EQ(LogCapture::field(*closing, "connections.count"), "3");
    for (auto& r : routes) EXPECT_EQ(sent_to(*r), "<close>");
    EXPECT_TRUE(router.connection_map().requests.empty());
    EXPECT_TRUE(router.connection_map().documents.empty());
    EXPECT_TRUE(router.connection_map().connections.empty());
    EXPECT_EQ(router.route_count(), 0u);
    router.send_to_client(request("p"));
    EXPECT_EQ(unroutable().size(), 1u);
    routes.clear();
    router.cleanup();  // the late closings find nothing left to forget
}

// Two clients, A and B, each owning a document; the page sends requests for either document.
// A never reads; B reads only when `b_reads`.
TEST(RouterUnsentTest, AClientThatLeavesTooMuchUnreadIsCutAndItsQueueLetGo) {
    struct Case {
        const char* situation;
        size_t per_connection;
        size_t total;
        bool b_reads;
    };
    const Case cases[] = {
        {"A passes its own bound", 1000, 1000000, true},
        {"the two pass the total; A has left the more unread", 1000000, 1500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        auto logs = LogCapture::install();
        test_support::Counters counters;
        ConnectionRouter router(counters.monitoring().sink(), c.per_connection, c.total);
        auto [page_tx, page_rx] = channel::unbounded<std::string>();
        auto a = router.create_route();
        auto b = router.create_route();
        int a_cut = 0;
        a->outbox()->on_cut([&a_cut] { ++a_cut; });
        b->outbox()->on_cut([] { ADD_FAILURE() << "B was cut"; });
        for (auto [route, document] : {std::pair{a.get(), "DA"}, std::pair{b.get(), "DB"}}) {
            route->send_to_listener(
                request(std::string("hello-") + document, R"({"documentID":")" + std::string(document) + "\"}"));
            router.recv_from_child(*router.children_receiver().try_recv(), page_tx);
        }
        const std::string filler(90, 'f');
        auto for_document = [&](const char* document, int i) {
            return request("p" + std::to_string(i),
                           R"({"documentID":")" + std::string(document) + R"(","f":")" + filler + "\"}");
        };
        // B gets less than A, so that A is always the one with the most unread.
        for (int i = 0; i < 30 && a_cut == 0; ++i) {
            router.send_to_client(for_document("DA", i));
            if (i % 2 == 0) router.send_to_client(for_document("DB", i));
            if (c.b_reads) {
                while (auto action = b->messages_for_client().try_recv())
                    b->outbox()->taken(support::queued_cost(std::get<SendAction>(*action).text));
            }
        }
        EXPECT_EQ(a_cut, 1);
        EXPECT_EQ(router.route_count(), 1u);
        EXPECT_FALSE(router.connection_map().documents.count("DA"));
        EXPECT_TRUE(logs->wait_for("Closing a connection whose client does not read what is sent to it."));
        // What A's client left unread no longer counts, and A gets nothing more.
        EXPECT_EQ(router.unsent_cost(), b->outbox()->cost());
        EXPECT_LE(router.unsent_cost(), c.total);
        router.send_to_client(for_document("DB", 99));
        a.reset();
        router.cleanup();
        EXPECT_EQ(router.unsent_cost(), b->outbox()->cost());
        b.reset();
        EXPECT_EQ(router.unsent_cost(), 0u);
        support::log::reset();
    }
}

// A router with one client and a queue toward it that holds little, so that the page's texts cut
// it soon.
struct OneClient {
    test_support::Counters counters;
    ConnectionRouter router;
    channel::Sender<std::string> page_tx;
    channel::Receiver<std::string> page_rx;
    std::unique_ptr<ChildRoute> client;

    explicit OneClient(size_t notes_bound = connection_map::kMaxPerConnection)
        : router(counters.monitoring().sink(), 1000, 1000000, notes_bound, notes_bound) {
        std::tie(page_tx, page_rx) = channel::unbounded<std::string>();
        client = router.create_route();
    }
    void from_client(const std::string& text) {
        client->send_to_listener(text);
        router.recv_from_child(*router.children_receiver().try_recv(), page_tx);
        EXPECT_EQ(page_rx.try_recv(), text);
    }
    // The page answers the request, and the client reads what it is sent.
    void page_answers(const std::string& id) {
        router.send_to_client(response(id));
        while (auto action = client->messages_for_client().try_recv())
            if (auto* sent = std::get_if<SendAction>(&*action))
                client->outbox()->taken(support::queued_cost(sent->text));
    }
    void finish_sending() {
        client->finished_sending();
        auto marker = router.children_receiver().try_recv();
        ASSERT_TRUE(marker);
        router.finished_sending(marker->second);
    }
};

std::string repeated(const std::string& part, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += part;
    return out;
}

// What the entries the map holds cost, reckoned from its own keys.
size_t cost_of_entries(const ConnectionMap& map) {
    size_t cost = 0;
    for (const auto& [key, route] : map.requests) cost += ConnectionMap::entry_cost(key);
    for (const auto& [key, route] : map.documents) cost += ConnectionMap::entry_cost(key);
    return cost;
}

// An id and a documentID, however long and however written, cost what the map's own copy of it
// does, and each way an entry goes takes away exactly what was counted when it was noted.
TEST(RouterNotesTest, EveryWayANoteGoesTakesAwayWhatItWasCounted) {
    auto logs = LogCapture::install();
    struct Key {
        const char* kind;
        std::string written;  // inside the JSON string's quotes
    };
    const Key keys[] = {
        {"empty", ""},
        {"1 character", "k"},
        {"15 characters", std::string(15, 'k')},
        {"16 characters", std::string(16, 'k')},
        {"18 characters", std::string(18, 'k')},
        {"36 characters", "0f8fad5b-d9cb-469f-a165-70867728950e"},
        {"64 KiB", std::string(64 * 1024, 'k')},
        {"escaped solidus", repeated(R"(ab\/)", 750)},
        {"every escape", repeated(R"(\"\\\/\b\f\n\r\t\u0041)", 40)},
        {"non-ASCII", repeated("caf\xC3\xA9-\xE6\x96\x87\xE6\x9B\xB8-\xF0\x9F\x93\x84", 20)},
        {"escaped non-ASCII", repeated(R"(\u00e9\u6587\ud83d\udcc4)", 20)},
        {"a lone surrogate", R"(\ud800)" + std::string(20, 's')},
    };
    struct Way {
        const char* way;
        std::function<void(OneClient&, const std::string& written)> let_go;
    };
    auto naming = [](const std::string& written, const char* action = "open") {
        return request(written, R"({"documentID":")" + written + R"("})", action);
    };
    const Way ways[] = {
        {"answer taken, then document destroyed",
         [&](OneClient& one, const std::string& written) {
             one.page_answers(written);
             one.from_client(naming(written, "documentDidDestroy"));
             one.page_answers(written);
         }},
        {"finished sending, then answer taken",
         [](OneClient& one, const std::string& written) {
             one.finish_sending();
             one.page_answers(written);
         }},
        {"connection's end",
         [](OneClient& one, const std::string&) {
             one.client.reset();
             one.router.cleanup();
         }},
        {"every connection dropped", [](OneClient& one, const std::string&) { one.router.drop_all_connections(); }},
        {"cut for leaving too much unread",
         [](OneClient& one, const std::string& written) {
             const std::string filler(1000, 'f');
             for (int i = 0; i < 2; ++i)  // the first text always fits its queue
                 one.router.send_to_client(
                     request("p" + std::to_string(i), R"({"documentID":")" + written + R"(","f":")" + filler + "\"}"));
             EXPECT_EQ(one.router.route_count(), 0u);
         }},
    };
    for (const auto& key : keys) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(key.kind) + ", " + way.way);
            OneClient one;
            one.from_client(naming(key.written));
            const auto& map = one.router.connection_map();
            ASSERT_EQ(map.requests.size(), 1u);
            ASSERT_EQ(map.documents.size(), 1u);
            EXPECT_EQ(map.cost(), cost_of_entries(map));
            EXPECT_EQ(map.cost_of(one.client->id()), map.cost());
            const std::string route = one.client->id();
            way.let_go(one, key.written);
            EXPECT_TRUE(map.requests.empty());
            EXPECT_TRUE(map.documents.empty());
            EXPECT_EQ(map.cost(), 0u);
            EXPECT_EQ(map.cost_of(route), 0u);
        }
    }
    support::log::reset();
}

// Notes bounded to a few entries: a client asks many times what they hold at once, each request
// answered before the next, and opens and destroys a document as often. Every request and every
// document is noted, the answers all reach it, and nothing stays counted after the last.
TEST(RouterNotesTest, AnsweredRequestsAndDestroyedDocumentsAreNotedForAsLongAsAClientAsks) {
    struct Case {
        const char* client;
        std::string data;
        std::vector<std::string> actions;  // the requests sent under each id, each answered
    };
    const Case cases[] = {
        {"requests by 18-character ids", "null", {"act"}},
        {"each opening and destroying a 3,000-character documentID written with escapes",
         R"({"documentID":")" + repeated(R"(d\/)", 1000) + "\"}",
         {"open", "documentDidDestroy"}},
    };
    constexpr int kRequests = 20000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        auto logs = LogCapture::install();
        OneClient one(16 * ConnectionMap::entry_cost(std::string(3000, 'd')));  // room for a few entries
        const auto& map = one.router.connection_map();
        for (int i = 0; i < kRequests; ++i) {
            std::string id = std::to_string(i);
            id = "request-" + std::string(10 - id.size(), '0') + id;  // 18 characters
            for (const auto& action : c.actions) {
                one.from_client(request(id, c.data, action));
                ASSERT_EQ(map.requests.count(id), 1u)
                    << "refused after " << i << " answered requests; the count stood at " << map.cost();
                if (action == "open") {
                    ASSERT_EQ(map.documents.size(), 1u) << "refused after " << i << " destroyed";
                }
                one.page_answers(id);
            }
        }
        EXPECT_EQ(logs->count("Failed to note a webview message"), 0u);
        EXPECT_EQ(logs->count("Failed to send message"), 0u);  // every answer found its client
        EXPECT_TRUE(map.requests.empty());
        EXPECT_TRUE(map.documents.empty());
        EXPECT_EQ(map.cost(), 0u);
        support::log::reset();
    }
}

// However a connection goes, what its notes held counts toward handing memory back to the
// system.
TEST(RouterGiveBackTest, EveryWayAConnectionGoesCountsWhatItsNotesHeld) {
    const std::string long_id(64 * 1024, 'd');
    auto for_document = [&](int i) {
        return request("r" + std::to_string(i), R"({"documentID":")" + long_id + std::to_string(i) + "\"}");
    };
    struct Case {
        const char* way;
        std::function<void(ConnectionRouter&, ChildRoute&)> let_go;
    };
    const Case cases[] = {
        {"every connection dropped", [](ConnectionRouter& router, ChildRoute&) { router.drop_all_connections(); }},
        {"cut for leaving too much unread",
         [&](ConnectionRouter& router, ChildRoute&) {
             router.send_to_client(for_document(0));  // the first text always fits its queue
             router.send_to_client(for_document(1));
         }},
        {"finished sending",
         [](ConnectionRouter& router, ChildRoute& route) {
             route.finished_sending();
             auto marker = router.children_receiver().try_recv();
             ASSERT_TRUE(marker);
             router.finished_sending(marker->second);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        auto logs = LogCapture::install();
        test_support::Counters counters;
        ConnectionRouter router(counters.monitoring().sink(), 1000, 1000000);
        auto [page_tx, page_rx] = channel::unbounded<std::string>();
        auto route = router.create_route();
        for (int i = 0; i < 20; ++i) {
            route->send_to_listener(for_document(i));
            router.recv_from_child(*router.children_receiver().try_recv(), page_tx);
        }
        ASSERT_GT(router.connection_map().cost(), 1024u * 1024u);
        EXPECT_FALSE(router.give_back_due_in());
        c.let_go(router, *route);
        EXPECT_TRUE(router.connection_map().documents.empty());
        EXPECT_TRUE(router.give_back_due_in());
        support::log::reset();
    }
}

// What was let go goes back to the system at most a second after it adds up, whichever call let
// it go and with no route closing after it: notes a client dropped when it finished sending, a
// route that a cleanup before routing forgot while the once-a-second rate held the give-back off,
// texts of a client that had gone which the page took.
TEST(RouterGiveBackTest, AGiveBackOwedComesInItsTurnWhoeverLetTheMemoryGo) {
    const std::string long_id(64 * 1024, 'd');
    auto for_document = [&](int i) {
        return request("r" + std::to_string(i), R"({"documentID":")" + long_id + std::to_string(i) + "\"}");
    };
    asio::io_context io;
    struct Fixture {
        test_support::Counters counters;
        ConnectionRouter router{counters.monitoring().sink()};
        std::shared_ptr<backlog::Backlog> texts = std::make_shared<backlog::Backlog>();
        channel::Sender<std::string> page_tx;
        channel::Receiver<std::string> page_rx;
        std::unique_ptr<ChildRoute> open_route;  // a route still open, released before the router
    };
    // A route whose client named 20 documents of 64 KiB, each text forwarded to the page.
    auto named = [&](Fixture& f) {
        auto route = f.router.create_route();
        f.texts->open(route->id(), io.get_executor());
        for (int i = 0; i < 20; ++i) {
            route->send_to_listener(for_document(i));
            f.router.recv_from_child(*f.router.children_receiver().try_recv(), f.page_tx);
        }
        return route;
    };
    struct Case {
        const char* way;
        std::function<void(Fixture&)> let_go;
    };
    const Case cases[] = {
        {"finished sending",
         [&](Fixture& f) {
             auto route = named(f);
             route->finished_sending();
             f.router.finished_sending(f.router.children_receiver().try_recv()->second);
             f.open_route = std::move(route);  // it awaits its answers
         }},
        {"forgotten by a cleanup before routing, within a second of a give-back",
         [&](Fixture& f) {
             named(f).reset();
             f.router.cleanup();  // gives back at once
             named(f).reset();
             f.router.send_to_client("not a message");  // its cleanup forgets the route; the rate holds
             ASSERT_GT(*f.router.give_back_due_in(), std::chrono::steady_clock::duration::zero());
         }},
        {"texts of a client that has gone, taken by the page",
         [&](Fixture& f) {
             auto route = named(f);
             f.texts->close(route->id());  // its connection has ended
             ASSERT_FALSE(f.router.give_back_due_in());
             for (int i = 0; i < 20; ++i) f.texts->taken();
             f.open_route = std::move(route);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        auto logs = LogCapture::install();
        Fixture f;
        auto [page_tx, page_rx] = channel::unbounded<std::string>();
        f.page_tx = std::move(page_tx);
        f.page_rx = std::move(page_rx);
        f.router.set_backlog(f.texts);
        // The give-back waits before anything is let go, as the listener's does.
        auto given_back = asio::co_spawn(io, f.router.give_back_when_owed(), asio::use_future);
        io.restart();
        io.poll();
        ASSERT_NE(given_back.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        c.let_go(f);
        io.run_for(std::chrono::seconds(10));
        ASSERT_EQ(given_back.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        EXPECT_TRUE(given_back.get());
        EXPECT_FALSE(f.router.give_back_due_in());
        support::log::reset();
    }
}

TEST(ChildRouteTest, ReleasingDiscardsQueuedActionsAndOutlivesTheRouter) {
    test_support::Counters counters;
    std::unique_ptr<ChildRoute> orphan;
    {
        ConnectionRouter router(counters.monitoring().sink());
        orphan = router.create_route();
        router.drop_all_connections();  // queues a close order that nobody will read
    }
    // The router is gone: releasing the route reports nothing and fails nothing.
    EXPECT_TRUE(orphan->messages_for_client().try_recv());
    EXPECT_FALSE(orphan->send_to_listener("x"));
    orphan.reset();
}

}  // namespace
}  // namespace pellory_host::document_api::router
