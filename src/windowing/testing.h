#pragma once
// Test hooks of the windowing layer. Tests only: production code never includes this header.

namespace kesh::testing {

// Puts the platform stand-in into test mode with fresh main-thread state (see
// platform/macos/testing/testing.h) and forgets the process-wide application state, so that a test
// can create an event loop of its own.
void reset();
// The same in the platform's live mode (real clock, blocking waits).
void reset_live();

}  // namespace kesh::testing
