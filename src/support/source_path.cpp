#include "support/source_path.h"

#include <source_location>

namespace support {
namespace {

constexpr std::string_view kThisFile = "src/support/source_path.cpp";

// How the build spells the source tree's top: this file's own name without its place in the
// tree. Every file of one build is compiled from the same directory, so they share it.
std::string_view tree_prefix() {
    std::string_view own = std::source_location::current().file_name();
    if (own.size() < kThisFile.size() || own.substr(own.size() - kThisFile.size()) != kThisFile) return {};
    return own.substr(0, own.size() - kThisFile.size());
}

}  // namespace

std::string_view source_path(std::string_view file) {
    static const std::string_view prefix = tree_prefix();
    if (!prefix.empty() && file.substr(0, prefix.size()) == prefix) file.remove_prefix(prefix.size());
    return file;
}

}  // namespace support
