#pragma once
// Helpers over the CoreGraphics geometry values.

#include "platform/macos/core_graphics/geometry.h"

namespace macos {

inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return {{x, y}, {w, h}}; }
inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return {{x, y}, {w, h}}; }
inline CGFloat CGRectGetMaxX(const CGRect& r) { return r.origin.x + r.size.width; }
inline CGFloat CGRectGetMaxY(const CGRect& r) { return r.origin.y + r.size.height; }

// Points on the minimum edges are inside, points on the maximum edges are not.
inline bool CGRectContainsPoint(const CGRect& r, CGPoint p) {
    return p.x >= r.origin.x && p.x < CGRectGetMaxX(r) && p.y >= r.origin.y && p.y < CGRectGetMaxY(r);
}

// The area two rectangles share (zero when they do not overlap).
inline CGFloat CGRectIntersectionArea(const CGRect& a, const CGRect& b) {
    CGFloat w = (CGRectGetMaxX(a) < CGRectGetMaxX(b) ? CGRectGetMaxX(a) : CGRectGetMaxX(b)) -
                (a.origin.x > b.origin.x ? a.origin.x : b.origin.x);
    CGFloat h = (CGRectGetMaxY(a) < CGRectGetMaxY(b) ? CGRectGetMaxY(a) : CGRectGetMaxY(b)) -
                (a.origin.y > b.origin.y ? a.origin.y : b.origin.y);
    return (w > 0 && h > 0) ? w * h : 0;
}

}  // namespace macos
