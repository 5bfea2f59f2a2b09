// A test-only build of the host: the real process entry and the real front end, whose pages also
// carry the acceptance app (frontend/acceptance). The build links this program with its own
// asset table (the front end built with --acceptance), which takes the place of the shipped one;
// nothing else differs from pellory-host.

#include "app/entry.h"

int main(int argc, char** argv) { return pellory_host::main_entry(argc, argv); }
