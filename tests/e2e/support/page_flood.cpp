#include "e2e/support/page_flood.h"

#include <string>

namespace e2e {

int flood_calls(PageConnection& page, const std::atomic<bool>& stop) {
    int sent = 0;
    while (!stop && page.send_text(R"({"kind":"invoke","id":)" + std::to_string(1000000 + sent) +
                                   R"(,"origin":"vellorane://localhost","command":"get_platform_type","args":{}})"))
        ++sent;
    return sent;
}

}  // namespace e2e
