#include "app/entry.h"

namespace pellory_host {

int main_entry(int, char**) { return 0; }

}  // namespace pellory_host
