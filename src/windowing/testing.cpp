#include "windowing/testing.h"

#include "platform/macos/testing/testing.h"

namespace kesh::platform_impl::platform::testing_detail {
void reset_handler();
}

namespace kesh::testing {

void reset() {
    platform_impl::platform::testing_detail::reset_handler();
    macos::testing::reset();
}

}  // namespace kesh::testing

namespace kesh::testing {

void reset_live() {
    platform_impl::platform::testing_detail::reset_handler();
    macos::testing::reset_live();
}

}  // namespace kesh::testing
