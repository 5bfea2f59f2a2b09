#pragma once
// The desktop of two displays that several window tests play on: the default one and, right of
// it, a second display (id 2) of 1000 × 800 points at scale 1.

#include "platform/macos/testing/testing_windows.h"

namespace kesh::test {

inline macos::testing::DisplaySpec second_display() {
    macos::testing::DisplaySpec second;
    second.id = 2;
    second.bounds = macos::CGRectMake(1440, 0, 1000, 800);
    second.scale = 1;
    return second;
}

inline void use_two_displays() { macos::testing::set_displays({macos::testing::default_display(), second_display()}); }

}  // namespace kesh::test
