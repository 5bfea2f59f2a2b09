#include "bridges/document_api/rpc_message.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace pellory_host::document_api::rpc_message {
namespace {

struct Accepted {
    const char* name;
    const char* text;
    const char* kind;       // "request", "success", "failure"
    const char* data_json;  // the request's data, the success body or the failure data; "" for none
};

TEST(RpcMessageReader, AcceptsTheDocumentedForms) {
    const Accepted cases[] = {
        {"request without data", R"({"id":"1","action":"a","type":"request"})", "request", ""},
        {"request with null data", R"({"id":"1","action":"a","type":"request","data":null})", "request", ""},
        {"data before type, id last", R"({"action":"a","data":{"x":1},"type":"request","id":"1"})", "request",
         R"({"x":1})"},
        {"extra member ignored", R"({"id":"1","action":"a","type":"request","meta":{"k":[1,2]}})", "request", ""},
        {"type given as index", R"({"id":"1","action":"a","type":1,"data":{"status":0}})", "success", "{}"},
        {"success with inner data",
         R"({"id":"1","action":"a","type":"response","data":{"status":"success","data":{"d":true}}})", "success",
         R"({"data":{"d":true}})"},
        {"status after the body",
         R"({"id":"1","action":"a","type":"response","data":{"b":2,"a":1,"status":"success"}})", "success",
         R"({"a":1,"b":2})"},
        {"failure drops other members",
         R"({"id":"1","action":"a","type":"response","data":{"status":"failure","data":"no","reason":"r"}})", "failure",
         R"("no")"},
        {"array form success", R"({"id":"1","action":"a","type":"response","data":["success",1,2]})", "success",
         "[1,2]"},
        {"array form failure", R"({"id":"1","action":"a","type":"response","data":[1,{"e":1}]})", "failure",
         R"({"e":1})"},
        {"whitespace around", " \t\r\n{\"id\":\"1\",\"action\":\"a\",\"type\":\"request\"}\n ", "request", ""},
        {"later duplicate wins inside data", R"({"id":"1","action":"a","type":"request","data":{"k":1,"k":2}})",
         "request", R"({"k":2})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto message = read_message(c.text);
        ASSERT_TRUE(message) << message.error();
        EXPECT_EQ(message->id, "1");
        EXPECT_EQ(message->action, "a");
        std::string data;
        std::string kind;
        if (auto* r = std::get_if<Request>(&message->data)) {
            kind = "request";
            if (r->data) data = json_text::to_text(*r->data);
        } else if (auto* s = std::get_if<Success>(&message->data)) {
            kind = "success";
            data = json_text::to_text(s->body);
        } else {
            kind = "failure";
            data = json_text::to_text(std::get<Failure>(message->data).data);
        }
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(data, c.data_json);
    }
}

TEST(RpcMessageReader, RejectsWithTheReadersMessageAndPosition) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {R"({"id":5,"action":"a","type":"request"})",
         "invalid type: integer `5`, expected a string at line 1 column 7"},
        {R"({"id":"1","action":"a","type":"response"})", "missing field `data` at line 1 column 41"},
        {R"({"id":"1","action":"a","type":"response","data":{"x":1}})", "missing field `status` at line 1 column 56"},
        {R"({"action":"a","type":"request"})", "missing field `id` at line 1 column 31"},
        {R"({"id":"1","type":"request"})", "missing field `action` at line 1 column 27"},
        {R"({"id":"1","action":"a","data":{}})", "missing field `type` at line 1 column 33"},
        {R"({"id":"1","id":"2","action":"a","type":"request"})", "duplicate field `id` at line 1 column 15"},
        {R"({"id":"1","action":"a","type":"request","type":"request"})", "duplicate field `type` at line 1 column 57"},
        {R"({"id":"1","action":"a","type":"Request"})",
         "unknown variant `Request`, expected `request` or `response` at line 1 column 40"},
        {R"({"id":"1","action":"a","type":2})",
         "invalid value: integer `2`, expected variant index 0 <= i < 2 at line 1 column 32"},
        {R"({"id":"1","action":"a","type":"response","data":{"status":"ok"}})",
         "unknown variant `ok`, expected `success` or `failure` at line 1 column 64"},
        {R"({"id":"1","action":"a","type":"response","data":{"status":"success","status":"failure"}})",
         "duplicate field `status` at line 1 column 88"},
        {R"({"id":"1","action":"a","type":"response","data":{"status":"failure"}})",
         "missing field `data` at line 1 column 69"},
        {R"({"id":"1","action":"a","type":"response","data":["failure"]})",
         "invalid length 0, expected struct variant ResponseData::Failure with 1 element at line 1 column 60"},
        {R"({"id":"1","action":"a","type":"response","data":"x"})",
         "invalid type: string \"x\", expected internally tagged enum ResponseData at line 1 column 52"},
        {"[1]", "invalid type: a sequence, expected struct RPCMessage at line 1 column 3"},
        {"null", "invalid type: null, expected struct RPCMessage at line 1 column 4"},
        {R"({"id":"1","action":"a","type":"request"} x)", "trailing characters at line 1 column 42"},
        {R"({"id":"1")", "EOF while parsing an object at line 1 column 9"},
        {"{\"id\":\"1\n", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"{\"id\":\"1", "EOF while parsing a string at line 1 column 8"},
        {R"({"id":"1",})", "trailing comma at line 1 column 11"},
        {R"({1:2})", "key must be a string at line 1 column 2"},
        {R"({"id":x})", "expected value at line 1 column 7"},
        {R"({"id":"\q"})", "invalid escape at line 1 column 9"},
        {R"({"id":"\ud800"})", "unexpected end of hex escape at line 1 column 14"},
        {"{\"id\":\"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
        {R"({"id":"1","action":"a","type":"request","data":01})", "invalid number at line 1 column 49"},
        {"{\"a\":\n\n  x}", "expected value at line 3 column 3"},
        {R"({"id":"1","action":"a","type":"request","data":{"x":[1,]}})", "trailing comma at line 1 column 56"},
        {R"({"id":"1","action":"a","type":"request","data":{"x":{"y":tru}}})", "expected ident at line 1 column 61"},
        {R"({"id":"1","action":"a","type":"request","meta":[1 2]})", "expected `,` or `]` at line 1 column 51"},
    };
    // Reading for routing keeps less but refuses exactly what a full read refuses.
    for (Keep keep : {Keep::all, Keep::routing}) {
        for (const auto& [text, expected] : cases) {
            SCOPED_TRACE(text);
            auto message = read_message(text, keep);
            ASSERT_FALSE(message);
            EXPECT_EQ(message.error(), expected);
        }
    }
}

std::string nested(int levels);

TEST(RpcMessageReader, ReadingForRoutingKeepsTheDocumentAndTheStatus) {
    auto request = read_message(R"({"id":"1","action":"a","type":"request","data":{"documentID":"d","big":"xyz"}})",
                                Keep::routing);
    ASSERT_TRUE(request) << request.error();
    EXPECT_EQ(json_text::to_text(*std::get<Request>(request->data).data), R"({"big":null,"documentID":"d"})");
    auto failure = read_message(R"({"id":"2","action":"a","type":"response","data":{"status":"failure","data":[1]}})",
                                Keep::routing);
    ASSERT_TRUE(failure) << failure.error();
    EXPECT_EQ(failure->id, "2");
    EXPECT_TRUE(std::holds_alternative<Failure>(failure->data));
    EXPECT_FALSE(read_message(nested(128), Keep::routing));
}

std::string nested(int levels) {
    std::string inner = std::string(static_cast<size_t>(levels), '[') + std::string(static_cast<size_t>(levels), ']');
    return R"({"id":"1","action":"a","type":"request","data":)" + inner + "}";
}

TEST(RpcMessageReader, NestingIsLimitedTo128Levels) {
    // The message object is level 1, so 127 arrays inside reach 128 levels.
    EXPECT_TRUE(read_message(nested(127)));
    auto deeper = read_message(nested(128));
    ASSERT_FALSE(deeper);
    EXPECT_EQ(deeper.error().rfind("recursion limit exceeded at line 1 column ", 0), 0u) << deeper.error();
    // Very deep input fails the same way without exhausting the stack.
    auto huge = read_message(nested(100000));
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().rfind("recursion limit exceeded", 0), 0u);
}

// What only the page's own JSON reading takes: the strict reader refuses each text with its
// error, the page's reading gives the id and the documentID the page sees (the later of two
// members; a lone surrogate kept as its code unit, in either case of its hexadecimal digits).
// Texts that neither reading takes stay refused, and so does an id that is no string.
TEST(RpcMessageReader, ThePagesReadingTakesWhatOnlyJavaScriptAccepts) {
    const std::string lone = "\xED\xA0\x80";  // the code unit D800
    const std::string deep = std::string(130, '[') + std::string(130, ']');
    const std::string deeper = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        std::string text;
        std::string strict_error;  // how the strict reading's error starts
        std::optional<std::string> id;
        std::string document = "";
    };
    const Case cases[] = {
        {R"({"id":"\ud800","action":"a","type":"request"})", "unexpected end of hex escape", lone},
        {R"({"id":"\uD800","action":"a","type":"request","data":{"documentID":"d\udc00"}})",
         "unexpected end of hex escape", lone, "d\xED\xB0\x80"},
        {R"({"id":"1","action":"a","type":"request","data":{"documentID":"\ud83d\ude00"},"x":"\ud800"})",
         "unexpected end of hex escape", "1", "\xF0\x9F\x98\x80"},
        {R"({"id":"1","id":"2","action":"a","type":"request"})", "duplicate field `id`", "2"},
        {R"({"id":7,"id":"2","action":"a","type":"request"})", "invalid type: integer `7`", "2"},
        {R"({"id":"1","action":"a","type":"response","type":"request","data":{"documentID":"D"},"data":{}})",
         "duplicate field `type`", "1"},
        {R"({"id":"1","action":"a","action":"b","type":"request","data":{"documentID":"D"}})",
         "duplicate field `action`", "1", "D"},
        {R"({"id":"1","action":"a","type":"response","data":{"status":"failure","status":"success"}})",
         "duplicate field `status`", "1"},
        {R"({"id":"1","action":"a","type":"request","data":{"documentID":"D","n":)" + deep + "}}",
         "recursion limit exceeded", "1", "D"},
        {R"({"id":"1","action":"a","type":"request","data":)" + deeper + "}", "recursion limit exceeded", "1"},
        {R"({"id":"1","action":"a","type":"request","data":{"documentID":"D","n":1e400}})", "number out of range", "1",
         "D"},
        // Neither reading takes these.
        {R"({"id":"1","id":5,"action":"a","type":"request"})", "duplicate field `id`", std::nullopt},
        {R"({"id":"1","action":"a","type":"request","data":)" + std::string(200, '[') + "}", "recursion limit exceeded",
         std::nullopt},
        {R"({"id":"\ud800","action":"a","type":"request",})", "unexpected end of hex escape", std::nullopt},
        {R"({"id":"1","id":"2","action":"a","type":"request"} x)", "duplicate field `id`", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 160));
        auto strict = read_message(c.text, Keep::routing);
        ASSERT_FALSE(strict);
        EXPECT_EQ(strict.error().rfind(c.strict_error, 0), 0u) << strict.error();
        auto as_page = read_message(c.text, Keep::routing, Reading::as_page);
        ASSERT_EQ(as_page.has_value(), c.id.has_value());
        if (!as_page) continue;
        EXPECT_EQ(as_page->id, *c.id);
        const auto* request = std::get_if<Request>(&as_page->data);
        const std::string document =
            request && request->data && request->data->is_object() && request->data->contains("documentID")
                ? (*request->data)["documentID"].get<std::string>()
                : "";
        EXPECT_EQ(document, c.document);
    }
    // A text the strict reading takes reads alike both ways.
    const std::string plain = R"({"id":"\u00e9","action":"a","type":"request","data":{"documentID":"D"}})";
    EXPECT_EQ(read_message(plain, Keep::routing)->id, read_message(plain, Keep::routing, Reading::as_page)->id);
}

TEST(RpcMessageReader, NumbersKeepTheirKinds) {
    auto message = read_message(
        R"({"id":"1","action":"a","type":"request","data":[18446744073709551615,-9223372036854775808,18446744073709551616,1e2,-1]})");
    ASSERT_TRUE(message) << message.error();
    const auto& data = *std::get<Request>(message->data).data;
    EXPECT_TRUE(data[0].is_number_unsigned());
    EXPECT_TRUE(data[1].is_number_integer() && !data[1].is_number_unsigned());
    EXPECT_TRUE(data[2].is_number_float());
    EXPECT_TRUE(data[3].is_number_float());
    EXPECT_EQ(json_text::to_text(data), "[18446744073709551615,-9223372036854775808,1.8446744073709552e19,100.0,-1]");
}

TEST(RpcMessageWriter, WritesSortedCompactSuccessResponses) {
    auto message = read_message(
        "{ \"data\": {\"z\": 1, \"data\": {\"b\": \"\\u0001\\/é\", \"a\": [1.5, 1e2, 0.0001, 1e-7, 1e16]}, \"status\": "
        "\"success\"},"
        " \"type\": \"response\", \"action\": \"act\", \"id\": \"7\" }");
    ASSERT_TRUE(message) << message.error();
    auto text = write_message(*message);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text,
              "{\"id\":\"7\",\"action\":\"act\",\"type\":\"response\",\"data\":{\"status\":\"success\","
              "\"data\":{\"a\":[1.5,100.0,0.0001,1e-7,1e16],\"b\":\"\\u0001/é\"},\"z\":1}}");

    auto empty = read_message(R"({"id":"1","action":"a","type":"response","data":{"status":"success"}})");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*write_message(*empty), R"({"id":"1","action":"a","type":"response","data":{"status":"success"}})");

    auto array = read_message(R"({"id":"1","action":"a","type":"response","data":["success",1]})");
    ASSERT_TRUE(array);
    EXPECT_FALSE(write_message(*array));
}

}  // namespace
}  // namespace pellory_host::document_api::rpc_message
