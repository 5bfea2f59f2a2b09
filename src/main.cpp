// The host's entry: everything lives in the app library so tests can assemble it in-process.
#include "app/entry.h"

int main(int argc, char** argv) { return pellory_host::main_entry(argc, argv); }
