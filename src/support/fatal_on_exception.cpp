#include "support/fatal_on_exception.h"

#include "support/fatal.h"

namespace support {

void FatalOnException::operator()(std::exception_ptr error) const {
    if (!error) return;
    std::string what = "an exception of unknown type";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {}
    fatal("task '" + task_ + "' failed: " + what, location_);
}

}  // namespace support
