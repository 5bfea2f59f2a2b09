#include "bridges/document_api/rpc_message.h"

#include <vector>

#include "support/json_read.h"

namespace pellory_host::document_api::rpc_message {
namespace {

using json_text::Members;
using json_text::Reader;

std::string in_graves(std::string_view name) { return "`" + std::string(name) + "`"; }

using support::json_read::missing_field;
std::string duplicate_field(std::string_view name) { return "duplicate field " + in_graves(name); }

// Reads a tag given as one of two names or as the index 0 or 1.
support::Expected<int, std::string> read_tag(const Value& value, std::string_view first, std::string_view second) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == first) return 0;
        if (text == second) return 1;
        return support::unexpected("unknown variant " + in_graves(text) + ", expected " + in_graves(first) + " or " +
                                   in_graves(second));
    }
    if (value.is_number_unsigned() && value.get<uint64_t>() < 2) return static_cast<int>(value.get<uint64_t>());
    if (value.is_number_integer())
        return support::unexpected("invalid value: integer `" + json_text::to_text(value) +
                                   "`, expected variant index 0 <= i < 2");
    return support::unexpected("invalid type: " + json_text::describe_found(value) + ", expected variant identifier");
}

using DataVariant = std::variant<Request, Success, Failure>;

// Takes the values out of members. As the page reads it, a later member wins.
support::Expected<DataVariant, std::string> read_response_members(Members& members, bool as_page) {
    const Value* status = nullptr;
    for (const auto& [name, value] : members) {
        if (name == "status") {
            if (status && !as_page) return support::unexpected(duplicate_field("status"));
            status = &value;
        }
    }
    if (!status) return support::unexpected(missing_field("status"));
    auto tag = read_tag(*status, "success", "failure");
    if (!tag) return support::unexpected(tag.error());
    if (*tag == 0) {
        Value body = Value::object();
        for (auto& [name, value] : members)
            if (name != "status") body[name] = std::move(value);
        return DataVariant(Success{std::move(body)});
    }
    Value* failure_data = nullptr;
    for (auto& [name, value] : members) {
        if (name != "data") continue;
        if (failure_data && !as_page) return support::unexpected(duplicate_field("data"));
        failure_data = &value;
    }
    if (!failure_data) return support::unexpected(missing_field("data"));
    return DataVariant(Failure{std::move(*failure_data)});
}

support::Expected<DataVariant, std::string> read_response_array(const Value& array) {
    if (array.empty())
        return support::unexpected(std::string("invalid length 0, expected internally tagged enum ResponseData"));
    auto tag = read_tag(array[0], "success", "failure");
    if (!tag) return support::unexpected(tag.error());
    if (*tag == 0) {
        Value body = Value::array();
        for (size_t i = 1; i < array.size(); ++i) body.push_back(array[i]);
        return DataVariant(Success{std::move(body)});
    }
    if (array.size() != 2)
        return support::unexpected("invalid length " + std::to_string(array.size() - 1) +
                                   ", expected struct variant ResponseData::Failure with 1 element");
    return DataVariant(Failure{array[1]});
}

// A member set aside for the tag and content of the message's kind.
struct SetAside {
    bool is_type;
    Value value;                     // unset when members holds the value
    std::optional<Members> members;  // the object form of "data", duplicates kept
};

// As the page reads it, the last "type" and the last "data" are the ones.
support::Expected<DataVariant, std::string> read_kind(std::vector<SetAside>& items, bool as_page) {
    std::optional<int> kind;
    SetAside* data = nullptr;
    const SetAside* type = nullptr;
    for (auto& item : items) {
        if (item.is_type) {
            if (type && !as_page) return support::unexpected(duplicate_field("type"));
            type = &item;
            if (as_page) continue;
            auto tag = read_tag(item.value, "request", "response");
            if (!tag) return support::unexpected(tag.error());
            kind = *tag;
        } else {
            if (data && !as_page) return support::unexpected(duplicate_field("data"));
            data = &item;
        }
    }
    if (as_page && type) {
        auto tag = read_tag(type->value, "request", "response");
        if (!tag) return support::unexpected(tag.error());
        kind = *tag;
    }
    if (!kind) return support::unexpected(missing_field("type"));
    if (*kind == 0) {
        if (data && data->members) {
            Value object = Value::object();  // a later duplicate wins
            for (auto& [name, member] : *data->members) object[name] = std::move(member);
            return DataVariant(Request{std::move(object)});
        }
        if (!data || data->value.is_null()) return DataVariant(Request{});
        return DataVariant(Request{std::move(data->value)});
    }
    if (!data) return support::unexpected(missing_field("data"));
    if (data->members) return read_response_members(*data->members, as_page);
    if (data->value.is_array()) return read_response_array(data->value);
    return support::unexpected("invalid type: " + json_text::describe_found(data->value) +
                               ", expected internally tagged enum ResponseData");
}

support::Expected<RPCMessage, std::string> read_with(Reader& reader, std::string_view text, Keep keep) {
    const bool as_page = reader.as_page();
    auto failed = [&]() { return support::unexpected(json_text::describe_error(text, reader.error())); };
    auto fail_now = [&](std::string message) {
        reader.fail_consumed(std::move(message), reader.position());
        return failed();
    };

    reader.skip_whitespace();
    if (reader.at_end()) {
        reader.fail_at_end("EOF while parsing a value");
        return failed();
    }
    if (reader.peek() != '{') {
        Value other;
        if (!reader.read_value(other, 0)) return failed();
        return fail_now("invalid type: " + json_text::describe_found(other) + ", expected struct RPCMessage");
    }

    std::optional<std::string> id;
    std::optional<std::string> action;
    std::optional<Value> not_a_string;  // as the page reads it: the last id or action, when it is no string
    std::vector<SetAside> set_aside;
    auto read_member = [&](std::string name) {
        auto fail = [&](std::string message) { return reader.fail_consumed(std::move(message), reader.position()); };
        if (name == "id" || name == "action") {
            auto& slot = name == "id" ? id : action;
            if (slot && !as_page) return fail(duplicate_field(name));
            Value value;
            if (!reader.read_value(value, 1)) return false;
            if (!value.is_string()) {
                if (!as_page) return fail("invalid type: " + json_text::describe_found(value) + ", expected a string");
                slot = std::nullopt;
                not_a_string = std::move(value);
                return true;
            }
            slot = value.get<std::string>();
        } else if (name == "data") {
            reader.skip_whitespace();
            SetAside item{false, Value(), std::nullopt};
            if (!reader.at_end() && reader.peek() == '{') {
                Members members;
                bool read = keep == Keep::all ? reader.read_object_members(members, 1)
                                              : reader.read_object(1, [&](std::string member) {
                                                    Value value;
                                                    bool kept = member == "documentID" || member == "status";
                                                    if (!(kept ? reader.read_value(value, 2) : reader.skip_value(2)))
                                                        return false;
                                                    members.emplace_back(std::move(member), std::move(value));
                                                    return true;
                                                });
                if (!read) return false;
                item.members = std::move(members);
            } else if (!reader.read_value(item.value, 1)) {
                return false;
            }
            set_aside.push_back(std::move(item));
        } else if (name == "type") {
            Value value;
            if (!reader.read_value(value, 1)) return false;
            set_aside.push_back(SetAside{true, std::move(value), std::nullopt});
        } else if (!reader.skip_value(1)) {
            return false;
        }
        return true;
    };
    if (!reader.read_object(0, read_member)) return failed();

    if (not_a_string && (!id || !action))
        return fail_now("invalid type: " + json_text::describe_found(*not_a_string) + ", expected a string");
    if (!id) return fail_now(missing_field("id"));
    if (!action) return fail_now(missing_field("action"));
    auto kind = read_kind(set_aside, as_page);
    if (!kind) return fail_now(std::move(kind).error());

    reader.skip_whitespace();
    if (!reader.at_end()) {
        reader.fail_here("trailing characters");
        return failed();
    }
    return RPCMessage{std::move(*id), std::move(*action), std::move(*kind)};
}

}  // namespace

support::Expected<RPCMessage, std::string> read_message(std::string_view text, Keep keep, Reading reading) {
    Reader reader(text);
    if (reading == Reading::as_page) reader.read_as_page();
    return read_with(reader, text, keep);
}

support::Expected<std::string, std::string> write_message(const RPCMessage& message) {
    const auto* success = std::get_if<Success>(&message.data);
    if (!success) return support::unexpected(std::string("only success responses are written"));
    if (!success->body.is_object()) return support::unexpected(std::string("an array body has no written form"));
    std::string out;
    out.reserve(128);
    out += "{\"id\":";
    json_text::write_string(out, message.id);
    out += ",\"action\":";
    json_text::write_string(out, message.action);
    out += ",\"type\":\"response\",\"data\":{\"status\":\"success\"";
    for (const auto& [name, member] : success->body.items()) {
        out.push_back(',');
        json_text::write_string(out, name);
        out.push_back(':');
        json_text::write_value(out, member);
    }
    out += "}}";
    return out;
}

}  // namespace pellory_host::document_api::rpc_message
