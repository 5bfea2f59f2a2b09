#pragma once
// The window server's private calls. Each is a weak import: the function that resolves it
// answers nullptr on a system that lacks the call, and the caller must check before calling.

#include <cstdint>

#include "platform/macos/core_graphics/display.h"

namespace macos {

using CGSConnectionID = std::int32_t;
using CGSWindowID = std::int32_t;

using CGSMainConnectionIDFn = CGSConnectionID (*)();
// (connection, target connection, key, value); the key and value are CoreFoundation objects,
// here the key's text and a boolean.
using CGSSetConnectionPropertyFn = CGError (*)(CGSConnectionID, CGSConnectionID, const char* key, bool value);
// (connection, window, pointer to the tag word, tag width in bits).
using CGSGetWindowTagsFn = CGError (*)(CGSConnectionID, CGSWindowID, std::uint64_t* tags, int width);
using CGSSetWindowTagsFn = CGError (*)(CGSConnectionID, CGSWindowID, std::uint64_t* tags, int width);

CGSMainConnectionIDFn weak_CGSMainConnectionID();
CGSSetConnectionPropertyFn weak_CGSSetConnectionProperty();
CGSGetWindowTagsFn weak_CGSGetWindowTags();
CGSSetWindowTagsFn weak_CGSSetWindowTags();

}  // namespace macos
