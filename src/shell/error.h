#pragma once
// The shell's error: a description, shown as is.

#include <string>

#include "support/expected.h"

namespace shell {

struct Error {
    std::string message;
    const std::string& to_string() const { return message; }
};

template <class T>
using Result = support::Expected<T, Error>;

inline support::Unexpected<Error> fail(std::string message) { return support::unexpected(Error{std::move(message)}); }

}  // namespace shell
