#include "windowing/control_flow.h"

#include <chrono>

namespace kesh::event_loop {

std::string ControlFlow::debug_string() const {
    switch (kind_) {
        case Kind::Poll:
            return "Poll";
        case Kind::Wait:
            return "Wait";
        case Kind::WaitUntil: {
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline_.time_since_epoch()).count();
            return "WaitUntil(Instant(" + std::to_string(ns) + "ns))";
        }
        case Kind::Exit:
            return "Exit(" + std::to_string(exit_code_) + ")";
    }
    return "Poll";
}

}  // namespace kesh::event_loop
