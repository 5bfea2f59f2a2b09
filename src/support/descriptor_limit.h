#pragma once
// How many descriptors the process may hold open. A server meets its clients one descriptor each,
// so the host raises its own soft limit to the hard one when it starts, as servers do; the
// processes it starts get the soft limit it was given, since the programs they run may not
// expect descriptors above the usual 1,023.

#include <sys/resource.h>
#include <sys/types.h>

namespace support {

struct DescriptorLimits {
    rlim_t given = 0;  // the soft limit the process was started with
    rlim_t now = 0;    // the soft limit it runs with
};

// Raises the soft limit to the hard one (to the system's largest descriptor count when the hard
// limit is unlimited), and makes every process forked from now on start with the given soft
// limit again. Call once, before other threads start.
DescriptorLimits raise_descriptor_limit();

// Gives the processes this one has started, and those they started, the soft limit this one was
// given, where they still have the raised one: for processes started without a fork of this
// one's own (a library's spawn), which the fork handler does not reach. Call after such starts.
void give_children_the_given_limit();

}  // namespace support
