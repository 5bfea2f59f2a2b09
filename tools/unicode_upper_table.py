#!/usr/bin/env python3
"""Writes src/support/unicode_upper_table.h: the full upper-case mapping of every code point, as
the Unicode character database that this Python carries gives it (str.upper: the simple
mappings and the unconditional special ones, no language-specific rule).

Usage: tools/unicode_upper_table.py > src/support/unicode_upper_table.h
"""
import unicodedata


def main():
    singles, specials = [], []
    for c in range(0x110000):
        if 0xD800 <= c <= 0xDFFF:
            continue
        upper = chr(c).upper()
        if upper == chr(c):
            continue
        if len(upper) == 1:
            singles.append((c, ord(upper) - c))
        else:
            specials.append((c, [ord(u) for u in upper]))

    # Runs of code points one or two apart that move by the same distance.
    ranges, i = [], 0
    while i < len(singles):
        first, delta = singles[i]
        ends = {}
        for stride in (1, 2):
            j = i
            while j + 1 < len(singles) and singles[j + 1][0] == singles[j][0] + stride and singles[j + 1][1] == delta:
                j += 1
            ends[stride] = j
        stride = 1 if ends[1] >= ends[2] else 2
        ranges.append((first, singles[ends[stride]][0], delta, stride))
        i = ends[stride] + 1
    for a, b in zip(ranges, ranges[1:]):
        assert a[1] < b[0], "ranges must not overlap"
    assert max(len(to) for _, to in specials) <= 3

    print("#pragma once")
    print("// The full upper-case mapping of every code point, from the Unicode character database")
    print(f"// {unicodedata.unidata_version}. Written by tools/unicode_upper_table.py; do not edit.")
    print()
    print("#include <cstdint>")
    print()
    print("namespace support::unicode::detail {")
    print()
    print("// Every stride-th code point from first to last maps to itself plus delta.")
    print("struct UpperRange {")
    print("    char32_t first, last;")
    print("    std::int32_t delta;")
    print("    std::uint8_t stride;")
    print("};")
    print("// A code point whose upper case is two or three code points (0 ends a shorter one).")
    print("struct UpperSpecial {")
    print("    char32_t from;")
    print("    char32_t to[3];")
    print("};")
    print()
    print("// clang-format off")
    print("inline constexpr UpperRange kUpperRanges[] = {")
    for first, last, delta, stride in ranges:
        print(f"    {{0x{first:X}, 0x{last:X}, {delta}, {stride}}},")
    print("};")
    print()
    print("inline constexpr UpperSpecial kUpperSpecials[] = {")
    for c, to in specials:
        to = to + [0] * (3 - len(to))
        print(f"    {{0x{c:X}, {{{', '.join(f'0x{t:X}' for t in to)}}}}},")
    print("};")
    print("// clang-format on")
    print()
    print("}  // namespace support::unicode::detail")


if __name__ == "__main__":
    main()
