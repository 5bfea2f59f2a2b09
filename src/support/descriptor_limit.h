#pragma once
// How many descriptors the process may hold open. A server meets its clients one descriptor each,
// so the host raises its own soft limit to the hard one when it starts, as servers do; the
// processes it starts get the soft limit it was given, since the programs they run may not
// expect descriptors above the usual 1,023.
//
// Every process begins with the limit it was given, however it is started: a fork of this one
// sets it in the child; a library's spawn (posix_spawn, posix_spawnp, which the web engine's
// process launcher uses from whichever thread it likes) is taken by this program's own spawn
// functions, which start the program through kGivenLimitProgram, a small program beside the
// executable that sets the limit and then becomes the program asked for, in the same process.

#include <sys/resource.h>
#include <sys/types.h>

namespace support {

// The program beside the executable that starts others with the given limit:
//   pellory-given-limit SOFT PATH ARGV0 ARGS...
// sets its soft limit on open descriptors to SOFT (a decimal number; the hard limit stays) and
// runs PATH with the arguments ARGV0 ARGS... and its own environment.
inline constexpr const char* kGivenLimitProgram = "pellory-given-limit";

struct DescriptorLimits {
    rlim_t given = 0;  // the soft limit the process was started with
    rlim_t now = 0;    // the soft limit it runs with
};

// Raises the soft limit to the hard one (to the system's largest descriptor count when the hard
// limit is unlimited), and makes every process forked or spawned from now on start with the given
// soft limit again. Call once, before other threads start.
DescriptorLimits raise_descriptor_limit();

// Gives the processes this one has started, and those they started, the soft limit this one was
// given, where they still have the raised one: for processes that neither the fork handler nor
// the spawn functions reached (a start inside the C library's own calls, or one made while the
// program beside the executable is missing). Call after such starts.
void give_children_the_given_limit();

}  // namespace support
