#pragma once
// The companion message: a request or a response with an id and an action, exchanged as
// JSON text between companion clients and the page. The host reads messages only to route
// them and to check and rewrite the handshake; it writes one only for the handshake reply.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridges/document_api/json_text.h"
#include "support/expected.h"

namespace pellory_host::document_api::rpc_message {

using json_text::Value;

struct Request {
    std::optional<Value> data;  // absent when the request has no data ("data" missing or null)
};

// ResponseData::Success: every member of the response's "data" but "status" (an object), or
// the elements after the status in the array form (an array).
struct Success {
    Value body;
};

// ResponseData::Failure: the "data" member of the response's "data".
struct Failure {
    Value data;
};

struct RPCMessage {
    std::string id;
    std::string action;
    std::variant<Request, Success, Failure> data;

    bool is_request() const { return std::holds_alternative<Request>(data); }
    bool is_response() const { return !is_request(); }
};

// How much of a message is kept: all of it, or what routing needs. For routing, every value is
// still checked as for all, but of an object "data" only the members "documentID" and "status"
// keep their values; its other members are there as null.
enum class Keep { all, routing };

// How a text is read: by the rules of this reader, or as the page's own JSON reading
// (JavaScript's) takes it. The page's reading accepts besides what the strict one refuses only
// for an unpaired surrogate escape (kept as that code unit, see json_reader.h), a repeated member
// (the later one wins, "id", "type" and "data" included), nesting past 128 levels and a number
// past the floating-point range; everything else is read alike, a strictly readable text to the
// same message.
enum class Reading { strict, as_page };

// Reads one message; the error text ends with " at line L column C".
support::Expected<RPCMessage, std::string> read_message(std::string_view text, Keep keep = Keep::all,
                                                        Reading reading = Reading::strict);

// Writes a success response as compact JSON: "id", "action", "type", "data" in that order,
// "status" first inside "data", every other object's members sorted by name. Fails for
// requests, failure responses and array bodies, which have no written form here.
support::Expected<std::string, std::string> write_message(const RPCMessage& message);

}  // namespace pellory_host::document_api::rpc_message
