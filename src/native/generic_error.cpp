#include "native/generic_error.h"

namespace native {

std::string GenericError::description() const {
    return message + " in `" + function + "` at `" + file + ":" + std::to_string(line) + "`";
}

std::string GenericError::errorDescription() const {
    return message + " in function = " + function + " at " + file + ":" + std::to_string(line);
}

}  // namespace native
