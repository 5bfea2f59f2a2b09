#pragma once
// Lays a one-line debug form out over several lines, one field per line, indented by nesting.

#include <string>
#include <string_view>

namespace kesh::platform_impl::platform::util {

std::string multi_line(std::string_view one_line);

}  // namespace kesh::platform_impl::platform::util
