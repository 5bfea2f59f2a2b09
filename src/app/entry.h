#pragma once

namespace pellory_host {

// Process entry: prepares the process, sets up crash reporting and logging, runs the host.
int main_entry(int argc, char** argv);

}  // namespace pellory_host
