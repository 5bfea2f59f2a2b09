#pragma once
// The stand-in platform classes the runtime knows from the start (NSObject is the runtime's own).
// Each stand-in module declares its classes here; the runtime loads them once, on first use.

namespace objc::detail {

// Declares every platform class below NSObject; called once by the runtime.
void load_platform_classes();

}  // namespace objc::detail
