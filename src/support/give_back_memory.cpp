#include "support/give_back_memory.h"

#include <malloc.h>

namespace support {

void give_back_memory() { ::malloc_trim(0); }

}  // namespace support
