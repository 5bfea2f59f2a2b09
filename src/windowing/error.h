#pragma once
// The windowing layer's errors: an operation this platform does not support, and an error of
// the operating system with the place where it was raised.

#include <string>

namespace kesh::error {

struct NotSupportedError {
    std::string debug_string() const { return "NotSupportedError"; }
    friend bool operator==(const NotSupportedError&, const NotSupportedError&) = default;
};

struct OsError {
    std::string file;
    unsigned line = 0;
    std::string message;

    // "os error at FILE:LINE: MESSAGE"
    std::string to_string() const { return "os error at " + file + ":" + std::to_string(line) + ": " + message; }
};

}  // namespace kesh::error

// An OsError raised here, with this file and line.
#define KESH_OS_ERROR(msg) (::kesh::error::OsError{__FILE__, static_cast<unsigned>(__LINE__), (msg)})
